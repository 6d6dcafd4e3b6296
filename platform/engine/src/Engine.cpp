// The engine instances, one per engine model, and their file services.
#include "Camera.h"
#include "Encoder.h"
#include "EngineObjects.h"
#include "MediaInfo.h"
#include "MediaSource.h"
#include "Player.h"
#include "Transcoder.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace QELVE {

namespace {

// Each engine model owns one instance, which bundles a transcoder, a camera and a cached
// single-frame reader with stateless file services that open and close their own source on each
// call. Only GetVideoFrame keeps a file open between calls, under m_frameMutex, until another path
// is asked for or Shutdown drops it.
class CEngine : public IQELVideoEngine {
public:
    virtual ~CEngine() = default;
    QELVETranscoder* GetTranscoder() override { return &m_transcoder; }
    // Makes a new encoder per call, and the one reference it starts with belongs to the caller,
    // who must Release it. The transcoder and the camera are members instead, so their addresses
    // stay valid as long as the engine does.
    QELVEEncoder* GetEncoder() override { return new CEncoder; }
    QELVECamera* GetCamera() override { return &m_camera; }
    QELVEPlayer* CreatePlayer() override { return new CPlayer; }
    bool EnumHardwareEncoders(std::vector<QELVEHardwareEncoderInfo>* list) override
    {
        // Encoding runs on the CPU here; there is no hardware encoder to offer.
        if (list) list->clear();
        return false;
    }
    QELVEMediaInfo* OpenMediaInfo(const char16_t* path, int /*flag*/) override
    {
        return path ? CMediaInfo::Open(ToUtf8(path)) : nullptr;
    }
    bool GetMetadata(const char16_t* path, const char16_t* key, char16_t* buffer, int capacity) override;
    bool DecodeAudioPeaks(const char16_t* path, int points, QELVETranscoderCallback* callback, std::mutex* mutex,
                          std::vector<uint32_t>* levels) override;
    bool GetVideoFrame(const char16_t* path, const CTimeStamp* time, int* pixelFormat, QELVESize* size,
                       QELVEMediaSample** frame) override;
    bool DecodeAudio(const char16_t* path, double start, double duration, int sampleRate, int channels,
                     std::vector<int16_t>* pcm) override;
    void Shutdown()
    {
        m_camera.Close();
        // PictureAt runs under this same mutex, so the reader is not destroyed in the middle of a
        // frame request.
        std::lock_guard<std::mutex> lock(m_frameMutex);
        m_frameSource.reset();
        m_framePath.clear();
    }

private:
    CTranscoder m_transcoder;
    CCamera m_camera;
    std::mutex m_frameMutex;  // the single-frame reader is kept for the next request of the same file
    std::unique_ptr<CVideoSource> m_frameSource;
    std::string m_framePath;
    // They start at 1 rather than 0 because NewVideo refuses a zero size, which would make the
    // first request fail.
    int m_lastW = 1, m_lastH = 1;  // size of the last frame, so the next sample takes a pooled buffer of it
};

// Looks in the container's tags first, then in each stream's in order, and the first match wins.
// False means bad arguments, an unreadable file or no such key, and the buffer is then left
// untouched.
bool CEngine::GetMetadata(const char16_t* path, const char16_t* key, char16_t* buffer, int capacity)
{
    if (!path || !key || !buffer || capacity <= 0) return false;
    std::string k = ToUtf8(key);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, ToUtf8(path).c_str(), nullptr, nullptr) < 0) return false;
    std::string value;
    bool found = false;
    if (avformat_find_stream_info(fmt, nullptr) >= 0) {
        // The value is copied into a string because the dictionary entry belongs to fmt and goes
        // when the input is closed below.
        if (AVDictionaryEntry* e = av_dict_get(fmt->metadata, k.c_str(), nullptr, 0)) value = e->value, found = true;
        for (unsigned i = 0; !found && i < fmt->nb_streams; ++i)
            if (AVDictionaryEntry* e = av_dict_get(fmt->streams[i]->metadata, k.c_str(), nullptr, 0))
                value = e->value, found = true;
        // A rotation that no tag names is still answered, from what StreamRotation reports for the
        // best video stream. An upright picture, 0 degrees, counts as not found.
        if (!found && k == "rotate") {
            int v = av_find_best_stream(fmt, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
            int deg = StreamRotation(fmt, v);
            if (v >= 0 && deg != 0) value = std::to_string(deg), found = true;
        }
    }
    avformat_close_input(&fmt);
    if (!found) return false;
    std::u16string v16 = ToUtf16(value);
    // One unit is kept back for the closing zero, so a longer value is cut: with capacity 5,
    // "landscape" arrives as "land".
    size_t n = std::min<size_t>(v16.size(), size_t(capacity - 1));
    std::memcpy(buffer, v16.data(), n * sizeof(char16_t));
    buffer[n] = 0;
    return true;
}

// Reads the file as 8 kHz mono and appends one peak from 0 to 100 per window to levels. Results go
// out in batches, so another thread can draw them while this runs if it takes the same mutex.
bool CEngine::DecodeAudioPeaks(const char16_t* path, int points, QELVETranscoderCallback* callback, std::mutex* mutex,
                               std::vector<uint32_t>* levels)
{
    if (!path || points <= 0 || !levels) return false;
    const int rate = 8000;
    CAudioSource src;
    if (!src.Open(ToUtf8(path), rate, 1)) return false;
    double duration = src.Duration();
    // The window width is derived from the duration, so a file without one cannot be measured. The
    // negated test turns away NaN as well.
    if (!(duration > 0)) return false;
    int64_t total = std::llround(duration * rate);
    // Ten seconds give 80000 samples, so 200 points take 400 samples each. The minimum of 1 keeps
    // a very short file from getting empty windows.
    int64_t per = std::max<int64_t>(1, total / points);
    // The buffer is capped at 1048576 samples. A wider window is read in several passes of the
    // loop below, with peak carried across them.
    std::vector<int16_t> buf(size_t(std::min<int64_t>(per, 1 << 20)));
    std::vector<uint32_t> batch;
    for (int p = 0; p < points; ++p) {
        if (callback && !callback->ShouldContinue()) break;
        int peak = 0;
        int64_t left = per;
        int got = 0;
        while (left > 0) {
            int n = int(std::min<int64_t>(left, int64_t(buf.size())));
            got = src.Read(buf.data(), n);
            // Widening to int before abs matters: -32768 has no positive counterpart in 16 bits.
            for (int k = 0; k < got; ++k) peak = std::max(peak, std::abs(int(buf[k])));
            left -= n;
            if (got < n) break;
        }
        // Full scale, 32768, gives 100 and 16384 gives 50; the division rounds down.
        batch.push_back(uint32_t(peak * 100 / 32768));
        if (batch.size() >= 64 || p + 1 == points || got == 0) {
            // The lock is held only for the append and is released before OnProgress, so a
            // callback may take the same mutex.
            if (mutex) mutex->lock();
            levels->insert(levels->end(), batch.begin(), batch.end());
            if (mutex) mutex->unlock();
            batch.clear();
            if (callback) callback->OnProgress(p + 1, points);
        }
        if (got == 0 && left > 0) break;  // the file ended early
    }
    if (!batch.empty()) {
        // A stopped decode keeps what it measured.
        if (mutex) mutex->lock();
        levels->insert(levels->end(), batch.begin(), batch.end());
        if (mutex) mutex->unlock();
    }
    return true;
}

// Here size is both input and output: it brings the box the picture should fit and leaves with the
// real size. On success the caller owns the one reference of *frame.
bool CEngine::GetVideoFrame(const char16_t* path, const CTimeStamp* time, int* pixelFormat, QELVESize* size,
                            QELVEMediaSample** frame)
{
    if (!path || !frame) return false;
    *frame = nullptr;
    if (pixelFormat && *pixelFormat != PixelFormatBGRA) return false;
    double t = time ? TimeToSeconds(ReadTime(time)) : 0.0;
    if (t < 0) t = 0;
    std::string p = ToUtf8(path);
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (!m_frameSource || m_framePath != p) {
        auto src = std::make_unique<CVideoSource>();
        // The old reader goes before the new file is opened, so a failed open leaves no reader and
        // no path, and the next request starts afresh.
        m_frameSource.reset();
        m_framePath.clear();
        if (!src->Open(p, 1)) return false;
        m_frameSource = std::move(src);
        m_framePath = p;
    }
    int w = 0, h = 0;
    int boxW = size ? size->width : 0, boxH = size ? size->height : 0;
    // The picture is converted straight into the sample's (pooled) buffer.
    CMediaSample* s = CMediaSample::NewVideo(m_lastW, m_lastH);
    if (!s) return false;
    if (!m_frameSource->PictureAt(t, boxW, boxH, 0, true, s->m_buffer, w, h)) {
        // Dropping the only reference destroys the sample. The reader itself stays cached for the
        // next request.
        s->Release();
        return false;
    }
    m_lastW = w;
    m_lastH = h;
    s->m_width = w;
    s->m_height = h;
    // NewVideo set the data length for the previous frame's size, so it has to be set again for
    // the picture that really came.
    s->SetDataRange(0, int(s->m_buffer.size()));
    s->SetTime(t);
    if (size) size->width = w, size->height = h;
    if (pixelFormat) *pixelFormat = PixelFormatBGRA;
    *frame = s;
    return true;
}

bool CEngine::DecodeAudio(const char16_t* path, double start, double duration, int sampleRate, int channels,
                          std::vector<int16_t>* pcm)
{
    if (!path || !pcm || start < 0) return false;
    CAudioSource src;
    if (!src.Open(ToUtf8(path), sampleRate, channels)) return false;
    if (start > 0 && !src.Seek(start)) return false;
    // A duration of zero or less means everything from start to the end of the file.
    if (!(duration > 0)) duration = std::max(0.0, src.Duration() - start);
    int64_t frames = std::llround(duration * sampleRate);
    if (frames > int64_t(sampleRate) * 3600 * 6) return false;  // more than six hours at once
    // Room for every frame asked for: 2.5 seconds at 44100 Hz stereo are 110250 frames and 220500
    // values. Read counts frames, not values, so the vector is then cut to got times channels.
    pcm->assign(size_t(frames) * channels, 0);
    int got = src.Read(pcm->data(), int(frames));
    pcm->resize(size_t(got) * channels);
    return got > 0;
}

std::mutex g_enginesMutex;
std::unique_ptr<CEngine> g_engines[3];

}  // namespace

// The engine is made on first request and stays owned by g_engines, so callers must not delete the
// pointer. A model outside 0 to 2 gives null.
IQELVideoEngine* GetQELVedioEngine(EngineModel::Enum model)
{
    int m = int(model);
    if (m < 0 || m > 2) return nullptr;
    std::lock_guard<std::mutex> lock(g_enginesMutex);
    if (!g_engines[m]) {
        // Done before the engine exists, so FFmpeg's messages are routed from its first use on;
        // later calls do nothing.
        RouteFFmpegLog();
        g_engines[m] = std::make_unique<CEngine>();
    }
    return g_engines[m].get();
}

void ShutdownQELVedioEngine()
{
    // The engines stay usable: several parts of a program shut down their own use at exit.
    std::lock_guard<std::mutex> lock(g_enginesMutex);
    // Slots never asked for are still null. An engine that was shut down opens its frame reader
    // again at the next GetVideoFrame.
    for (auto& e : g_engines)
        if (e) e->Shutdown();
}

}  // namespace QELVE
