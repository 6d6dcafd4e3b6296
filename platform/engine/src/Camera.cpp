/*
 * Lists cameras, opens one through libavformat and libavcodec, and scales its pictures into the
 * caller's samples. Open sets up demuxer and decoder, DecodeNext pulls pictures from them into
 * m_work, and ReadFrame moves each one into m_frame, where ScaleInto reads it. m_readMutex is held
 * through reading and decoding, m_frameMutex only briefly, so GetCurrentFrame need not wait for a
 * blocking device. Where both are needed, m_readMutex comes first.
 */
#include "Camera.h"

#include "KernelClock.h"
#include "MediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
#include <libavutil/macros.h>
}

#include <dlfcn.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace QELVE {

namespace {

QELVECameraDevice MakeDevice(const std::u16string& name, const std::u16string& device)
{
    QELVECameraDevice d{};
    // At most 259 UTF-16 units of two bytes each are copied; longer text is cut, and the zeroed
    // struct supplies the terminator.
    std::memcpy(d.name, name.c_str(), std::min<size_t>(name.size(), 259) * 2);
    std::memcpy(d.device, device.c_str(), std::min<size_t>(device.size(), 259) * 2);
    return d;
}

// "lavfi:<graph>" names a lavfi graph, anything else a media file.
constexpr char kLavfiPrefix[] = "lavfi:";

// The capture devices' library (and the many it needs) is loaded with the first camera opened, not
// with every program that links the engine; it stays loaded, as its formats stay registered.
void RegisterCaptureDevices()
{
    // The static runs this once, even with several threads, and remembers a failure too: without
    // the library, "video4linux2" is not found by OpenInput, while plain media files still open.
    static const bool registered = [] {
        void* library = dlopen("libavdevice.so." AV_STRINGIFY(LIBAVDEVICE_VERSION_MAJOR), RTLD_NOW | RTLD_GLOBAL);
        auto* registerAll = library ? reinterpret_cast<void (*)()>(dlsym(library, "avdevice_register_all")) : nullptr;
        if (registerAll) registerAll();
        return registerAll != nullptr;
    }();
    (void)registered;
}

}  // namespace

CCamera::~CCamera()
{
    Close();
}

bool CCamera::EnumDevices(std::vector<QELVECameraDevice>* devices)
{
    if (!devices) return false;
    devices->clear();
    const char* source = std::getenv("ORVANE_CAMERA_SOURCE");
    if (source && *source) {
        std::string s = source, name;
        if (s.rfind(kLavfiPrefix, 0) == 0) {
            name = "lavfi camera";
        } else {
            // "/clips/a.mp4" is listed as "a.mp4". Without a slash, npos + 1 wraps to 0 and keeps
            // the whole text.
            name = s.substr(s.find_last_of('/') + 1);
            if (name.empty()) name = s;
        }
        std::u16string device = std::u16string(kCameraSourcePrefix) + ToUtf16(s);
        // A cut source would name something else, so one that does not fit is left out. The prefix
        // takes 7 of the 259 units, leaving 252.
        if (device.size() < 260) devices->push_back(MakeDevice(ToUtf16(name), device));
    }
    for (int i = 0; i < 64; ++i) {
        std::string node = "/dev/video" + std::to_string(i);
        struct stat st;
        // Node numbers can have gaps, so a missing one does not end the scan.
        if (stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        std::string name;
        std::ifstream f("/sys/class/video4linux/video" + std::to_string(i) + "/name");
        if (!std::getline(f, name) || name.empty()) name = node;
        devices->push_back(MakeDevice(ToUtf16(name), ToUtf16(node)));
    }
    return !devices->empty();
}

bool CCamera::OpenInput(const std::string& url, const char* format)
{
    const AVInputFormat* input = format ? av_find_input_format(format) : nullptr;
    // A null format lets libavformat probe the input. On failure avformat_open_input frees the
    // context itself, so nothing is closed here.
    if ((format && !input) || avformat_open_input(&m_fmt, url.c_str(), input, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    if (avformat_find_stream_info(m_fmt, nullptr) < 0 ||
        (m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) < 0 || !codec) {
        avformat_close_input(&m_fmt);
        return false;
    }
    const AVCodecParameters* par = m_fmt->streams[m_stream]->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > kMaxPictureSide || par->height > kMaxPictureSide) {
        avformat_close_input(&m_fmt);
        return false;
    }
    m_dec = avcodec_alloc_context3(codec);
    if (!m_dec || avcodec_parameters_to_context(m_dec, par) < 0 || avcodec_open2(m_dec, codec, nullptr) < 0) {
        // Both calls also null their pointers; a null m_fmt is how ReadFrame knows that no camera
        // is open.
        avcodec_free_context(&m_dec);
        avformat_close_input(&m_fmt);
        return false;
    }
    return true;
}

bool CCamera::Open(const char16_t* device)
{
    // Close locks m_readMutex itself, so it must run before the lock below. A failed Open
    // therefore still leaves the previous camera closed.
    Close();
    if (!device || !*device) return false;
    std::lock_guard<std::mutex> lock(m_readMutex);
    RegisterCaptureDevices();
    std::u16string d = device;
    const std::u16string prefix = kCameraSourcePrefix;
    bool ok;
    if (d.rfind(prefix, 0) == 0) {
        std::string source = ToUtf8(d.substr(prefix.size()));
        bool lavfi = source.rfind(kLavfiPrefix, 0) == 0;
        // "source:lavfi:testsrc" arrives here as "lavfi:testsrc" and opens "testsrc"; the - 1
        // discounts the terminating zero in sizeof.
        ok = !source.empty() && OpenInput(lavfi ? source.substr(sizeof kLavfiPrefix - 1) : source,
                                          lavfi ? "lavfi" : nullptr);
        m_bSource = ok;
    } else {
        ok = OpenInput(ToUtf8(d), "video4linux2");
    }
    if (!ok) return false;
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_work = av_frame_alloc();
    const AVRational rate = m_fmt->streams[m_stream]->avg_frame_rate;
    // A rate of 25/1 gives 0.04 s; an unknown rate counts as 30 pictures a second.
    m_frameDuration = rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30;
    m_startNs = KernelClockNanoseconds();
    m_device = device;
    return true;
}

void CCamera::Close()
{
    // Waits for a ReadFrame in progress, which holds m_readMutex to its end. The free calls accept
    // null, so closing twice is harmless.
    std::scoped_lock lock(m_readMutex, m_frameMutex);
    av_frame_free(&m_frame);
    av_frame_free(&m_work);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_dec);
    avformat_close_input(&m_fmt);
    m_haveFrame = false;
    m_bSource = m_bPending = m_bEnded = m_bDraining = false;
    m_device.clear();
}

const char16_t* CCamera::GetOpenDevice()
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return m_device.empty() ? nullptr : m_device.c_str();
}

QELVESize CCamera::GetFrameSize()
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    if (!m_dec) return {};
    return {m_dec->width, m_dec->height};
}

// The caller must hold m_frameMutex, since m_frame is read throughout the conversion.
bool CCamera::ScaleInto(QELVEMediaSample* sample)
{
    if (!sample || !m_haveFrame || sample->GetMediaType() != SampleVideo) return false;
    CFrameConverter conv;
    return conv.Convert(m_frame, sample->GetWidth(), sample->GetHeight(), sample->GetBuffer(), sample->GetStride()) &&
           sample->SetDataRange(0, sample->GetStride() * sample->GetHeight());
}

bool CCamera::DecodeNext(AVFrame* into)
{
    for (;;) {
        // The decoder is asked first and fed only when it wants more: one picture may need several
        // packets, and one packet may yield several pictures.
        int got = avcodec_receive_frame(m_dec, into);
        if (got == 0) return true;
        if (got != AVERROR(EAGAIN) || m_bDraining) return false;
        if (av_read_frame(m_fmt, m_pkt) < 0) {
            // The end of a source: what the decoder still holds comes out first.
            m_bDraining = true;
            avcodec_send_packet(m_dec, nullptr);
            continue;
        }
        if (m_pkt->stream_index == m_stream) avcodec_send_packet(m_dec, m_pkt);
        // Packets of other streams are dropped, but their data must be released as well before the
        // next read.
        av_packet_unref(m_pkt);
    }
}

double CCamera::FrameTime(const AVFrame* frame) const
{
    const AVStream* stream = m_fmt->streams[m_stream];
    int64_t pts = frame->best_effort_timestamp;
    if (pts == AV_NOPTS_VALUE) return m_frameTime + m_frameDuration;
    int64_t start = stream->start_time == AV_NOPTS_VALUE ? 0 : stream->start_time;
    // With a time base of 1/90000 and a start of 9000, a pts of 99000 gives 1.0 s.
    return av_q2d(stream->time_base) * double(pts - start);
}

// Decodes ahead to the picture due now; m_frameMutex is taken only to swap it in.
bool CCamera::ReadSourceFrame()
{
    const double now = double(KernelClockNanoseconds() - m_startNs) / 1e9;
    for (;;) {
        if (!m_bPending && !m_bEnded) {
            if (DecodeNext(m_work)) {
                m_bPending = true;
                m_pendingTime = FrameTime(m_work);
            } else {
                m_bEnded = true;
            }
        }
        // The first picture is taken whatever its time. At 25 pictures a second, a call at 0.10 s
        // passes over 0.04, shows 0.08 and keeps 0.12 pending.
        if (!m_bPending || (m_haveFrame && m_pendingTime > now)) break;
        std::lock_guard<std::mutex> frameLock(m_frameMutex);
        // av_frame_move_ref overwrites its target without freeing it, so the old picture must be
        // released first.
        av_frame_unref(m_frame);
        av_frame_move_ref(m_frame, m_work);
        m_frameTime = m_pendingTime;
        m_haveFrame = true;
        m_bPending = false;
    }
    // Past its last picture the source is gone.
    return m_haveFrame && !(m_bEnded && !m_bPending && now >= m_frameTime + m_frameDuration);
}

bool CCamera::ReadFrame(QELVEMediaSample* sample)
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_fmt) return false;
    if (m_bSource) {
        if (!ReadSourceFrame()) return false;
    } else {
        // Decoded before m_frameMutex is taken, because this can block until the device delivers.
        if (!DecodeNext(m_work)) return false;  // the camera is gone
        std::lock_guard<std::mutex> frameLock(m_frameMutex);
        av_frame_unref(m_frame);
        av_frame_move_ref(m_frame, m_work);
        m_haveFrame = true;
    }
    std::lock_guard<std::mutex> frameLock(m_frameMutex);
    return ScaleInto(sample);
}

// Scales the latest picture again without reading on; false until ReadFrame has brought in a first
// one.
bool CCamera::GetCurrentFrame(QELVEMediaSample* sample)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return ScaleInto(sample);
}

}  // namespace QELVE
