// Readers of one media file: video frames at given times and audio as 16-bit PCM.
#pragma once

#include "Scaler.h"

#include <cstdint>
#include <string>
#include <vector>

extern "C" {
struct AVFormatContext;
struct AVCodecContext;
struct AVFrame;
struct AVPacket;
struct SwsContext;
struct SwrContext;
}

namespace QELVE {

// Largest picture side the engine accepts from a file.
constexpr int kMaxPictureSide = 16384;

struct CFitSize {
    int width, height;
};
// Fits (w, h) into a box, scaling down only; a box side of 0 does not limit.
CFitSize FitInto(int w, int h, int boxW, int boxH);

// Converts a decoded frame to B, G, R, A bytes of w x h; negative stride writes bottom-up. The
// library writes only into the converter's padded buffer (see CScaler).
class CFrameConverter {
public:
    ~CFrameConverter();
    bool Convert(const AVFrame* src, int w, int h, uint8_t* dst, int dstStride);
    // The converted picture in the converter's own buffer, top-down, rows stride bytes apart;
    // valid until the next conversion.
    const uint8_t* ConvertPadded(const AVFrame* src, int w, int h, int& stride);

private:
    CScaler m_sws;
};

// Rotates a packed 32-bit picture by 90, 180 or 270 degrees clockwise (top-down coordinates).
void RotatePicture(const uint8_t* src, int w, int h, int srcStride, int degrees, uint8_t* dst, int dstStride);

class CVideoSource {
public:
    ~CVideoSource();
    // threads: the decoder's threads, 0 for as many as suit the processors. A reader of single
    // pictures (thumbnails, watermark, the frames beside a transition) asks for 1: frame threads
    // would each decode and hold a picture before the first comes out.
    bool Open(const std::string& path, int threads = 0);
    // The same of a file already opened and its streams read (avformat_find_stream_info), which
    // the source takes over (and closes) whether or not it opens.
    bool Open(AVFormatContext* probed, int threads = 0);
    // The frame shown at time t (seconds from the first frame); null when none can be decoded.
    const AVFrame* FrameAt(double t);
    // Frame at t as BGRA, fitted into the box, rotated, rows bottom-up or top-down.
    bool PictureAt(double t, int boxW, int boxH, int rotation, bool bottomUp, std::vector<uint8_t>& out,
                   int& outW, int& outH);
    // The same of a frame this source returned.
    bool PictureOf(const AVFrame* frame, int boxW, int boxH, int rotation, bool bottomUp, std::vector<uint8_t>& out,
                   int& outW, int& outH);
    int Width() const { return m_width; }
    int Height() const { return m_height; }
    double FrameRate() const { return m_fps; }
    double Duration() const { return m_duration; }
    int Rotation() const { return m_rotation; }
    bool IsStill() const { return m_still; }

private:
    bool OpenedVideo();  // the opened stream's properties and the decoding frames
    bool Seek(double t);
    // The next decoded frame on the way to the one shown at t.
    bool DecodeNext(AVFrame* into, double t);
    double FrameTime(const AVFrame* f) const;

    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_dec = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_cur = nullptr;
    AVFrame* m_pending = nullptr;
    CFrameConverter m_conv;
    int m_stream = -1, m_width = 0, m_height = 0, m_rotation = 0;
    double m_fps = 30, m_duration = 0, m_start = 0, m_tb = 0;
    double m_curTime = 0, m_pendingTime = 0;
    double m_latestSent = -1;  // latest time of a packet sent since the last seek, -1 for none
    bool m_haveCur = false, m_havePending = false, m_eof = false, m_still = false, m_drain = false;
};

class CAudioSource {
public:
    ~CAudioSource();
    bool Open(const std::string& path, int sampleRate, int channels);
    bool Seek(double t);
    // Fills frames x channels samples; silence after the end. Returns the frames of real audio.
    int Read(int16_t* out, int frames);
    double Duration() const { return m_duration; }
    int InputRate() const { return m_inRate; }
    int InputChannels() const { return m_inChannels; }

private:
    bool DecodeMore();

    AVFormatContext* m_fmt = nullptr;
    AVCodecContext* m_dec = nullptr;
    AVPacket* m_pkt = nullptr;
    AVFrame* m_frame = nullptr;
    SwrContext* m_swr = nullptr;
    int m_stream = -1, m_rate = 44100, m_channels = 2, m_inRate = 0, m_inChannels = 0;
    double m_duration = 0, m_start = 0, m_tb = 0, m_seekTarget = 0;
    bool m_eof = false, m_drain = false, m_afterSeek = false;
    std::vector<int16_t> m_buf;  // decoded, converted, not yet read
    size_t m_bufPos = 0;
};

// Reads the rotation of a stream (display matrix or "rotate" tag), clockwise degrees 0..359.
int StreamRotation(AVFormatContext* fmt, int stream);

}  // namespace QELVE
