#include "EngineObjects.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/log.h>
}

#include <climits>
#include <cstdarg>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <cmath>

#include "KernelExtras.h"
#include "MediaSource.h"

namespace QELVE {

void EngineTrace(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    KernelTraceV("QELVE", format, args);
    va_end(args);
}

namespace {

void FFmpegLogLine(void* object, int level, const char* format, va_list args)
{
    static const bool everything = std::getenv("ORVANE_ENGINE_LOG") != nullptr;
    if (level > (everything ? AV_LOG_DEBUG : AV_LOG_WARNING) || !KernelTraceEnabled()) return;
    char line[1024];
    int prefix = 1;
    av_log_format_line(object, level, format, args, line, sizeof line, &prefix);
    size_t n = strlen(line);
    while (n > 0 && (line[n - 1] == '\n' || line[n - 1] == '\r')) line[--n] = 0;
    if (n > 0) EngineTrace("ffmpeg: %s", line);
}

}  // namespace

void RouteFFmpegLog()
{
    static std::once_flag once;
    std::call_once(once, [] { av_log_set_callback(&FFmpegLogLine); });
}

QELVETime SecondsToTime(double seconds, int rate)
{
    if (rate <= 0) rate = 30;
    long long frames = llround(seconds * rate);
    QELVETime t;
    t.seconds = int32_t(frames / rate);
    t.frame = int32_t(frames % rate);
    t.rate = rate;
    return t;
}

std::string ToUtf8(const char16_t* s)
{
    return s ? ToUtf8(std::u16string(s)) : std::string();
}

std::string ToUtf8(const std::u16string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        uint32_t c = s[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (s[++i] - 0xDC00);
        if (c < 0x80) out += char(c);
        else if (c < 0x800) out += char(0xC0 | (c >> 6)), out += char(0x80 | (c & 0x3F));
        else if (c < 0x10000)
            out += char(0xE0 | (c >> 12)), out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
        else
            out += char(0xF0 | (c >> 18)), out += char(0x80 | ((c >> 12) & 0x3F)),
                out += char(0x80 | ((c >> 6) & 0x3F)), out += char(0x80 | (c & 0x3F));
    }
    return out;
}

std::u16string ToUtf16(const std::string& s)
{
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char b = s[i];
        uint32_t c;
        int n;
        if (b < 0x80) c = b, n = 1;
        else if ((b >> 5) == 6) c = b & 0x1F, n = 2;
        else if ((b >> 4) == 14) c = b & 0x0F, n = 3;
        else if ((b >> 3) == 30) c = b & 0x07, n = 4;
        else { out += u'\uFFFD'; ++i; continue; }
        if (i + n > s.size()) { out += u'\uFFFD'; break; }
        for (int k = 1; k < n; ++k) c = (c << 6) | (s[i + k] & 0x3F);
        i += n;
        if (c >= 0x10000) {
            c -= 0x10000;
            out += char16_t(0xD800 + (c >> 10));
            out += char16_t(0xDC00 + (c & 0x3FF));
        } else {
            out += char16_t(c);
        }
    }
    return out;
}

namespace {
// Buffers of released video samples, kept for the next samples of the same size: a produce or a
// playback asks for one frame buffer after another. A buffer no sample has taken while the
// samples asked for kPoolIdleAsks more goes (a picture read once, a layer that now goes on as
// decoded), so the pool holds what the frames in flight take in turn, not what they once took.
struct CPooledBuffer {
    std::vector<uint8_t> bytes;
    uint64_t since = 0;  // g_poolAsks when it came back
};
std::mutex g_poolMutex;
std::vector<CPooledBuffer> g_pool;
uint64_t g_poolAsks = 0;
constexpr size_t kPoolBuffers = 4;
constexpr uint64_t kPoolIdleAsks = 8;

// A pooled buffer of `bytes`, or an empty one; counts the ask and lets idle buffers go into
// `gone` (freed by the caller, outside the lock).
std::vector<uint8_t> TakePooled(size_t bytes, std::vector<CPooledBuffer>& gone)
{
    std::vector<uint8_t> out;
    std::lock_guard<std::mutex> lock(g_poolMutex);
    ++g_poolAsks;
    if (bytes > 0)
        for (auto it = g_pool.rbegin(); it != g_pool.rend(); ++it)
            if (it->bytes.size() == bytes) {
                out = std::move(it->bytes);
                g_pool.erase(std::next(it).base());
                break;
            }
    for (auto it = g_pool.begin(); it != g_pool.end();) {
        if (g_poolAsks - it->since > kPoolIdleAsks) {
            gone.push_back(std::move(*it));
            it = g_pool.erase(it);
        } else {
            ++it;
        }
    }
    return out;
}
}  // namespace

CMediaSample::~CMediaSample()
{
    av_frame_free(&m_picture);
    if (m_type == SampleVideo) GiveBuffer();
}

void CMediaSample::GiveBuffer()
{
    if (m_buffer.size() < (1u << 20)) {
        std::vector<uint8_t>().swap(m_buffer);
        return;
    }
    CPooledBuffer oldest;  // freed after the lock
    std::lock_guard<std::mutex> lock(g_poolMutex);
    if (g_pool.size() >= kPoolBuffers) {
        oldest = std::move(g_pool.front());
        g_pool.erase(g_pool.begin());
    }
    g_pool.push_back(CPooledBuffer{std::move(m_buffer), g_poolAsks});
    m_buffer = std::vector<uint8_t>();
}

CMediaSample* CMediaSample::NewVideo(int width, int height, bool rows)
{
    // 16384 x 16384 x 4 bytes is the largest frame the engine hands out.
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return nullptr;
    auto* s = new CMediaSample;
    s->m_type = SampleVideo;
    s->m_width = width;
    s->m_height = height;
    size_t bytes = size_t(width) * height * 4;
    std::vector<CPooledBuffer> gone;
    s->m_buffer = TakePooled(rows ? bytes : 0, gone);
    // A reused buffer keeps its last picture: every caller writes the whole frame, and clearing
    // 8 MB per frame is a good share of a produce's time.
    if (rows && s->m_buffer.size() != bytes) s->m_buffer.assign(bytes, 0);
    s->m_length = rows ? int(bytes) : 0;
    return s;
}

bool CMediaSample::SetPicture(const AVFrame* picture, bool later, bool opaque,
                              std::shared_ptr<std::atomic<bool>> read)
{
    av_frame_free(&m_picture);
    if (picture) m_picture = av_frame_clone(picture);
    m_opaque = opaque;
    m_read = std::move(read);
    m_convertLater.store(later && m_picture, std::memory_order_release);
    return !picture || m_picture;
}

void CMediaSample::ConvertPicture()
{
    std::lock_guard<std::mutex> lock(m_convertMutex);
    if (!m_convertLater.load(std::memory_order_relaxed)) return;
    // One converter per reading thread: the decoding thread keeps its own for the pictures it
    // converts at once.
    thread_local CFrameConverter converter;
    const int stride = m_width * 4;
    const size_t bytes = size_t(stride) * m_height;
    if (m_buffer.size() != bytes) {
        std::vector<CPooledBuffer> gone;
        m_buffer = TakePooled(bytes, gone);
        m_buffer.resize(bytes);
    }
    // A picture that cannot be converted shows black, as opaque as the sample says it is.
    if (m_buffer.size() < bytes ||
        !converter.Convert(m_picture, m_width, m_height, m_buffer.data(), -stride))
        for (size_t i = 0; i + 4 <= m_buffer.size(); i += 4) m_buffer[i] = m_buffer[i + 1] = m_buffer[i + 2] = 0, m_buffer[i + 3] = 255;
    m_convertLater.store(false, std::memory_order_release);
}

CMediaSample* CMediaSample::NewAudio(int bytes, int sampleRate, int channels)
{
    if (bytes < 0 || bytes > (1 << 28)) return nullptr;
    auto* s = new CMediaSample;
    s->m_type = SampleAudio;
    s->m_sampleRate = sampleRate;
    s->m_channels = channels;
    s->m_buffer.assign(size_t(bytes), 0);
    s->m_length = bytes;
    return s;
}

bool CMediaSample::SetDataRange(int offset, int length)
{
    if (offset < 0 || length < 0 || size_t(offset) + size_t(length) > PixelBytes()) return false;
    m_offset = offset;
    m_length = length;
    return true;
}

CLayer::~CLayer()
{
    for (auto* c : cells) c->Release();
}

void CLayer::SetCells(const std::vector<QELVECell*>& list)
{
    for (auto* c : list)
        if (c) c->AddRef();
    for (auto* c : cells) c->Release();
    cells.clear();
    for (auto* c : list)
        if (c) cells.push_back(c);
}

void AssignLayers(std::vector<QELVELayer*>& slot, const std::vector<QELVELayer*>& list)
{
    for (auto* l : list)
        if (l) l->AddRef();
    for (auto* l : slot) l->Release();
    slot.clear();
    for (auto* l : list)
        if (l) slot.push_back(l);
}

CLayerMergeOption::~CLayerMergeOption()
{
    SetComposeCallback(nullptr);
    SafeRelease(video);
    SafeRelease(audio);
    AssignLayers(layers, {});
}

void CLayerMergeOption::SetComposeCallback(const QELVEComposeCallback* cb)
{
    if (hasCompose && compose.owned && compose.release && (!cb || cb->user != compose.user))
        compose.release(compose.user);
    hasCompose = cb != nullptr;
    compose = cb ? *cb : QELVEComposeCallback{};
}

void QELVELayerFrames::GetTime(CTimeStamp* out) const { WriteTime(out, time); }
void QELVELayerFrames::SetTime(const CTimeStamp* in) { time = ReadTime(in); }

QELVELayerPlayOption* CreateLayerPlayOption() { return new CLayerPlayOption; }
QELVESinglePlayOption* CreateSinglePlayOption() { return new CSinglePlayOption; }
QELVELayerMergeOption* CreateLayerMergeOption() { return new CLayerMergeOption; }
QELVEMixAudioOption* CreateMixAudioOption() { return new CMixAudioOption; }
QELVEMuxVideoAudioOption* CreateMuxVideoAudioOption() { return new CMuxVideoAudioOption; }
QELVEEncoderOption* CreateEncoderOption() { return new CEncoderOption; }
QELVELayer* CreateLayer() { return new CLayer; }
QELVECell* CreateCell() { return new CCell; }
QELVECellMedia* CreateCellMedia() { return new CCellMedia; }
QELVEVideoStreamInfo* CreateVideoStreamInfo() { return new CVideoStreamInfo; }
QELVEAudioStreamInfo* CreateAudioStreamInfo() { return new CAudioStreamInfo; }

QELVEMediaSample* CreateVideoSample(int width, int height, int bitsPerPixel, int /*model*/)
{
    if (bitsPerPixel != 32) return nullptr;
    return CMediaSample::NewVideo(width, height);
}

QELVEMediaSample* CreateVideoSampleOver(int width, int height, int bitsPerPixel, int stride, uint8_t* data,
                                        QELVESampleMemoryRelease release, void* user)
{
    // The same frame sizes as the engine's own samples, and a byte count an int can answer.
    if (bitsPerPixel != 32 || !data || width <= 0 || height <= 0 || width > 16384 || height > 16384 ||
        stride < width * 4 || int64_t(stride) * height > INT_MAX)
        return nullptr;
    return new CMediaSampleOver(width, height, stride, data, release, user);
}

bool SampleIsOpaque(QELVEMediaSample* sample)
{
    auto* own = dynamic_cast<CMediaSample*>(sample);
    return own && own->IsOpaque();
}

QELVEMediaSample* CreateAudioSample(int bytes, int sampleRate, int channels)
{
    return CMediaSample::NewAudio(bytes, sampleRate, channels);
}

}  // namespace QELVE
