// Camera access through V4L2 devices; no camera is a normal answer.
#pragma once

#include "EngineObjects.h"

#include <mutex>
#include <string>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
}

namespace QELVE {

class CCamera : public QELVECamera {
public:
    virtual ~CCamera();
    bool EnumDevices(std::vector<QELVECameraDevice>* devices) override;
    bool Open(const char16_t* device) override;
    void Close() override;
    const char16_t* GetOpenDevice() override;
    QELVESize GetFrameSize() override;
    bool ReadFrame(QELVEMediaSample* sample) override;
    bool GetCurrentFrame(QELVEMediaSample* sample) override;

private:
    bool ScaleInto(QELVEMediaSample* sample);

    std::mutex m_readMutex, m_frameMutex;
    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_dec = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;  // latest picture, guarded by m_frameMutex
    AVFrame* m_work = nullptr;
    int m_stream = -1;
    bool m_haveFrame = false;
    std::u16string m_device;
};

}  // namespace QELVE
