// The recording encoder: 32-bit top-down frames with times in seconds into a video file.
#pragma once

#include "EngineObjects.h"
#include "OutputFile.h"

#include <memory>
#include <mutex>

namespace QELVE {

class CEncoder : public CRefCounted<QELVEEncoder> {
public:
    bool Open(QELVEEncoderOption* option) override;
    bool WriteSample(int stream, QELVEMediaSample* sample) override;
    bool Finish() override;

private:
    std::mutex m_mutex;
    std::unique_ptr<COutputFile> m_out;
    int m_width = 0, m_height = 0;
    double m_fps = 30;
    int64_t m_lastSlot = -1;
};

}  // namespace QELVE
