#include "Encoder.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace QELVE {

bool CEncoder::Open(QELVEEncoderOption* option)
{
    auto* o = static_cast<CEncoderOption*>(option);
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!o || m_out || !o->output) return false;
    auto* in = static_cast<CVideoStreamInfo*>(o->input);
    auto* outInfo = static_cast<CVideoStreamInfo*>(o->output);
    CVideoOutParams p;
    p.codec = outInfo->codec ? outInfo->codec : CodecH264;
    p.width = outInfo->width > 0 ? outInfo->width : (in ? in->width : 0);
    p.height = outInfo->height > 0 ? outInfo->height : (in ? in->height : 0);
    p.fps = outInfo->frameRate > 0 ? outInfo->frameRate : (in && in->frameRate > 0 ? in->frameRate : 30.0);
    p.bitRate = outInfo->bitRate;
    m_width = in && in->width > 0 ? in->width : p.width;
    m_height = in && in->height > 0 ? in->height : p.height;
    m_fps = p.fps;
    // The encoder works on even sizes; an odd input loses its last column or row.
    p.width &= ~1;
    p.height &= ~1;
    if (m_width < p.width || m_height < p.height) return false;
    auto out = std::make_unique<COutputFile>();
    std::string path = ToUtf8(o->outputPath);
    // Written in pieces: a recording whose program dies still plays up to its last piece.
    if (!out->Open(path, MuxerForContainer(ContainerMP4, path) ? ContainerMP4 : 0, &p, nullptr, true)) {
        EngineTrace("encoder open failed: %s", out->Error().c_str());
        return false;
    }
    m_out = std::move(out);
    return true;
}

bool CEncoder::WriteSample(int stream, QELVEMediaSample* sample)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_out || stream != 0 || !sample) return false;
    if (sample->GetMediaType() != SampleVideo || sample->GetWidth() != m_width || sample->GetHeight() != m_height)
        return false;
    double t = sample->GetTime();
    if (!(t >= 0)) return false;
    // A frame that came late leaves the slots before it to the last picture (at most 10 s of
    // them), so that the file keeps its frame rate.
    int64_t slot = std::llround(t * m_fps);
    if (!m_out->RepeatVideo(std::min<int64_t>(slot, m_lastSlot + 1 + std::llround(m_fps * 10)))) return false;
    if (slot > m_lastSlot) m_lastSlot = slot;
    return m_out->WriteVideo(sample->GetBuffer(), sample->GetStride(), slot);
}

bool CEncoder::Finish()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_out) return false;
    bool ok = m_out->Finish();
    m_out.reset();
    return ok;
}

}  // namespace QELVE
