// The transcoder of one engine: produce (merge), audio mixing and muxing, run synchronously.
#pragma once

#include "EngineObjects.h"

#include <map>
#include <mutex>
#include <thread>

namespace QELVE {

class CLayerMergeOption;
class CMixAudioOption;
class CMuxVideoAudioOption;

class CTranscoder : public QELVETranscoder {
public:
    virtual ~CTranscoder() = default;
    void SetCallback(QELVETranscoderCallback* callback) override;
    bool Run(QELVEOption* option) override;

private:
    // Takes this thread's callback out of the map, or returns null when none was set.
    QELVETranscoderCallback* CallbackForThisThread();
    int RunMerge(CLayerMergeOption* option, QELVETranscoderCallback* cb);
    int RunMix(CMixAudioOption* option, QELVETranscoderCallback* cb);
    int RunMux(CMuxVideoAudioOption* option, QELVETranscoderCallback* cb);

    // Guards the map alone and is not held while a job runs, so jobs on different threads can
    // overlap.
    std::mutex m_mutex;
    // Keyed by the thread that called SetCallback; the pointers are not owned.
    std::map<std::thread::id, QELVETranscoderCallback*> m_callbacks;
};

}  // namespace QELVE
