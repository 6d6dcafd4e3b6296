// The engine player: a layer play option (per-layer frames and mixed audio) or one file.
#pragma once

#include "EngineObjects.h"
#include "LayerTimeline.h"

#include <memory>
#include <mutex>

namespace QELVE {

class CPlayer : public CRefCounted<QELVEPlayer> {
public:
    ~CPlayer() override;
    bool Play(QELVELayerPlayOption* option) override;
    bool Play(QELVESinglePlayOption* option) override;
    void Stop() override;
    bool Seek(const CTimeStamp* time) override;
    bool SetPlayLength(const CTimeStamp* length) override;
    bool ReadLayerFrames(QELVELayerFrames* frames) override;
    bool ReadAudio(QELVELayerFrames* frames) override;
    bool ReadFrame(QELVEFrameItem* item) override;
    bool ReadAudioFrame(QELVEFrameItem* item) override;

private:
    void Reset();
    QELVEMediaSample* NextAudioBuffer(double& time, double length);

    std::mutex m_videoMutex, m_audioMutex;
    int m_mode = 0;  // 0 none, 1 layers, 2 single file
    double m_fps = 30, m_length = 0;
    int m_rate = 44100, m_channels = 2, m_boxW = 0, m_boxH = 0, m_rotation = 0, m_streams = 3;
    int64_t m_videoIndex = 0, m_audioPos = 0;
    std::unique_ptr<CLayerTimeline> m_videoTimeline, m_audioTimeline;
    std::unique_ptr<CVideoSource> m_video;
    std::unique_ptr<CAudioSource> m_audio;
    double m_videoDuration = 0, m_audioDuration = 0;
    bool m_audioSeek = false;
    CMediaSample* m_frame = nullptr;        // last single-file frame handed out
    CMediaSample* m_audioBuffer = nullptr;  // last audio buffer handed out
    std::vector<uint8_t> m_pic;
};

}  // namespace QELVE
