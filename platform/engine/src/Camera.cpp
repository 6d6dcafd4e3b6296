#include "Camera.h"

#include "MediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
}

#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace QELVE {

CCamera::~CCamera()
{
    Close();
}

bool CCamera::EnumDevices(std::vector<QELVECameraDevice>* devices)
{
    if (!devices) return false;
    devices->clear();
    for (int i = 0; i < 64; ++i) {
        std::string node = "/dev/video" + std::to_string(i);
        struct stat st;
        if (stat(node.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) continue;
        std::string name;
        std::ifstream f("/sys/class/video4linux/video" + std::to_string(i) + "/name");
        if (!std::getline(f, name) || name.empty()) name = node;
        QELVECameraDevice d{};
        std::u16string n16 = ToUtf16(name), d16 = ToUtf16(node);
        std::memcpy(d.name, n16.c_str(), std::min<size_t>(n16.size(), 259) * 2);
        std::memcpy(d.device, d16.c_str(), std::min<size_t>(d16.size(), 259) * 2);
        devices->push_back(d);
    }
    return !devices->empty();
}

bool CCamera::Open(const char16_t* device)
{
    Close();
    if (!device || !*device) return false;
    std::lock_guard<std::mutex> lock(m_readMutex);
    avdevice_register_all();
    const AVInputFormat* v4l2 = av_find_input_format("video4linux2");
    std::string path = ToUtf8(device);
    if (!v4l2 || avformat_open_input(&m_fmt, path.c_str(), v4l2, nullptr) < 0) return false;
    const AVCodec* codec = nullptr;
    if (avformat_find_stream_info(m_fmt, nullptr) < 0 ||
        (m_stream = av_find_best_stream(m_fmt, AVMEDIA_TYPE_VIDEO, -1, -1, &codec, 0)) < 0 || !codec) {
        avformat_close_input(&m_fmt);
        return false;
    }
    m_dec = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(m_dec, m_fmt->streams[m_stream]->codecpar);
    if (avcodec_open2(m_dec, codec, nullptr) < 0) {
        avcodec_free_context(&m_dec);
        avformat_close_input(&m_fmt);
        return false;
    }
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
    m_work = av_frame_alloc();
    m_device = device;
    return true;
}

void CCamera::Close()
{
    std::scoped_lock lock(m_readMutex, m_frameMutex);
    av_frame_free(&m_frame);
    av_frame_free(&m_work);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_dec);
    avformat_close_input(&m_fmt);
    m_haveFrame = false;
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

bool CCamera::ScaleInto(QELVEMediaSample* sample)
{
    if (!sample || !m_haveFrame || sample->GetMediaType() != SampleVideo) return false;
    CFrameConverter conv;
    return conv.Convert(m_frame, sample->GetWidth(), sample->GetHeight(), sample->GetBuffer(), sample->GetStride()) &&
           sample->SetDataRange(0, sample->GetStride() * sample->GetHeight());
}

bool CCamera::ReadFrame(QELVEMediaSample* sample)
{
    std::lock_guard<std::mutex> lock(m_readMutex);
    if (!m_fmt) return false;
    for (;;) {
        if (av_read_frame(m_fmt, m_pkt) < 0) return false;  // the camera is gone
        bool mine = m_pkt->stream_index == m_stream;
        if (mine) avcodec_send_packet(m_dec, m_pkt);
        av_packet_unref(m_pkt);
        if (mine && avcodec_receive_frame(m_dec, m_work) == 0) break;
    }
    std::lock_guard<std::mutex> frameLock(m_frameMutex);
    av_frame_unref(m_frame);
    av_frame_move_ref(m_frame, m_work);
    m_haveFrame = true;
    return ScaleInto(sample);
}

bool CCamera::GetCurrentFrame(QELVEMediaSample* sample)
{
    std::lock_guard<std::mutex> lock(m_frameMutex);
    return ScaleInto(sample);
}

}  // namespace QELVE
