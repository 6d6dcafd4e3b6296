// Camera access through V4L2 devices, and a camera made of a media file or a lavfi graph named by
// $ORVANE_CAMERA_SOURCE (for machines without one, and for tests). No camera is a normal answer.
#pragma once

#include "EngineObjects.h"

#include <cstdint>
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

// The device text of the camera named by $ORVANE_CAMERA_SOURCE: this prefix and the source.
inline constexpr char16_t kCameraSourcePrefix[] = u"source:";

class CCamera : public QELVECamera {
public:
    virtual ~CCamera();
    // The source camera first (when $ORVANE_CAMERA_SOURCE is set), then /dev/videoN.
    bool EnumDevices(std::vector<QELVECameraDevice>* devices) override;
    bool Open(const char16_t* device) override;
    void Close() override;
    const char16_t* GetOpenDevice() override;
    QELVESize GetFrameSize() override;
    // A device: blocks for its next picture. A source: the picture due at the time since Open on
    // the kernel clock (the same one again until the next is due); false once the source has
    // ended, as a camera that was unplugged.
    bool ReadFrame(QELVEMediaSample* sample) override;
    bool GetCurrentFrame(QELVEMediaSample* sample) override;

private:
    bool OpenInput(const std::string& url, const char* format);
    // The next decoded picture of the stream into `into`; false at its end or on a read error.
    bool DecodeNext(AVFrame* into);
    double FrameTime(const AVFrame* frame) const;
    bool ReadSourceFrame();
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
    // A source camera: its start on the kernel clock, the picture decoded ahead, the end.
    bool m_bSource = false;
    uint64_t m_startNs = 0;
    bool m_bPending = false, m_bEnded = false, m_bDraining = false;
    double m_pendingTime = 0, m_frameTime = 0, m_frameDuration = 0;
};

}  // namespace QELVE
