/*
 * Turns layers of timed cells into one picture per layer and one mixed 16-bit audio chunk for a
 * timeline time. Build has to come first: it copies times, types and paths out of the cells but
 * opens no file. VideoAt and AudioAt then open a cell's reader when the cell is first needed,
 * remember the attempt, and ask the reader for the media time that matches the timeline time. A
 * layer's sample is reused while nobody else holds it. With forward-only set, both calls also
 * close the readers of cells already passed.
 */
#include "LayerTimeline.h"

extern "C" {
#include <libavutil/frame.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QELVE {

CLayerTimeline::~CLayerTimeline()
{
    for (auto& l : m_layers) {
        SafeRelease(l.sample);
        for (auto& c : l.cells) SafeRelease(c.cell);
    }
}

void CLayerTimeline::Build(const std::vector<QELVELayer*>& layers, int boxW, int boxH, int sampleRate, int channels)
{
    m_boxW = boxW;
    m_boxH = boxH;
    m_rate = sampleRate > 0 ? sampleRate : 44100;
    m_channels = channels > 0 ? channels : 2;
    for (QELVELayer* ql : layers) {
        Layer layer;
        auto* l = static_cast<CLayer*>(ql);
        for (QELVECell* qc : l->cells) {
            auto* c = static_cast<CCell*>(qc);
            auto* m = static_cast<CCellMedia*>(c->media);
            // A cell without media has nothing to open and is left out. Its layer is still added
            // below, even if empty, so that an index into VideoAt's result matches the caller's
            // list.
            if (!m) continue;
            Cell cell;
            // The reference is held until the destructor, because rotation, volume and volumeData
            // are read from the object during later requests instead of being copied here.
            c->AddRef();
            cell.cell = c;
            cell.start = TimeToSeconds(c->start);
            cell.duration = TimeToSeconds(c->duration);
            cell.sourceStart = TimeToSeconds(m->sourceStart);
            cell.sourceDuration = TimeToSeconds(m->sourceDuration);
            cell.type = m->type;
            cell.path = ToUtf8(m->path);
            layer.cells.push_back(std::move(cell));
        }
        m_layers.push_back(std::move(layer));
    }
}

bool CLayerTimeline::HasAudio() const
{
    // Goes by the declared types and opens nothing, so a cell counts even if its file later fails
    // to open.
    for (auto& l : m_layers)
        for (auto& c : l.cells)
            if (c.type == MediaAudio || c.type == MediaVideoAudio) return true;
    return false;
}

CLayerTimeline::Cell* CLayerTimeline::CellAt(Layer& layer, double t, bool wantAudio)
{
    // Absorbs rounding in t at a cut: with cells [0, 3) and [3, 5), t = 2.9999995 already selects
    // the second one, and no time falls between them.
    const double eps = 1e-6;
    // Later cells of a layer win where cells overlap.
    for (auto it = layer.cells.rbegin(); it != layer.cells.rend(); ++it) {
        bool kind = wantAudio ? (it->type == MediaAudio || it->type == MediaVideoAudio)
                              : (it->type == MediaVideo || it->type == MediaVideoAudio || it->type == MediaImage);
        if (kind && t + eps >= it->start && t + eps < it->start + it->duration) return &*it;
    }
    return nullptr;
}

bool CLayerTimeline::KeepsAsDecoded(const AVFrame* f, int rotation) const
{
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation % 90) rotation = 0;
    // The encoder's conversion from B, G, R, A is the inverse of the one to it (the same matrix
    // and range), so such a picture stands for its converted rows.
    if (rotation != 0 || f->format != AV_PIX_FMT_YUV420P || !f->buf[0] || f->hw_frames_ctx) return false;
    // FitInto does not enlarge, so 640 x 360 passes in a 1920 x 1080 box, while 3840 x 2160 would
    // have to be scaled and fails.
    const CFitSize fit = FitInto(f->width, f->height, m_boxW, m_boxH);
    return fit.width == f->width && fit.height == f->height;
}

bool CLayerTimeline::HasNoAlpha(const AVFrame* f)
{
    const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(AVPixelFormat(f->format));
    return d && !(d->flags & (AV_PIX_FMT_FLAG_ALPHA | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_HWACCEL));
}

double CLayerTimeline::MediaTime(const Cell& c, double t) const
{
    // A cell at 10 s with sourceStart 4 gives 6.5 for t = 12.5. The clamp covers a t that lies
    // just before the start, which CellAt's tolerance lets through.
    return c.sourceStart + std::max(0.0, t - c.start);
}

void CLayerTimeline::VideoAt(double t, std::vector<QELVEMediaSample*>& out)
{
    out.assign(m_layers.size(), nullptr);
    for (size_t i = 0; i < m_layers.size(); ++i) {
        Layer& layer = m_layers[i];
        // videoTried stays set on a closed cell, so asking for an earlier time afterwards yields
        // no picture instead of opening the file again.
        if (m_forwardOnly)
            for (Cell& passed : layer.cells)
                if (passed.video && passed.start + passed.duration <= t) passed.video.reset();
        Cell* c = CellAt(layer, t, false);
        if (!c) continue;
        if (!c->videoTried) {
            c->videoTried = true;
            auto v = std::make_unique<CVideoSource>();
            if (v->Open(c->path)) c->video = std::move(v);
            else m_openFailure = true;
        }
        if (!c->video) continue;
        int rotation = c->cell->rotation;
        // The picture goes straight into the layer's sample when nobody else holds it.
        if (layer.sample) {
            // AddRef gives the new count: one for the timeline and one for this call make 2, so
            // more means an outside holder. The timeline then drops its reference and fills a new
            // sample, leaving the holder's picture unchanged.
            bool shared = layer.sample->AddRef() > 2;
            layer.sample->Release();
            if (shared) SafeRelease(layer.sample);
        }
        const AVFrame* f = c->video->FrameAt(MediaTime(*c, t));
        if (!f) continue;
        const bool keep = m_forwardOnly && KeepsAsDecoded(f, rotation);
        std::shared_ptr<std::atomic<bool>> read = keep ? std::make_shared<std::atomic<bool>>(false) : nullptr;
        // A picture after one that went unread (to the encoder as decoded) is converted only if
        // someone reads it; until then it holds no buffer of 32-bit rows.
        bool later = keep && layer.read[0] && !layer.read[0]->load(std::memory_order_relaxed);
        if (!layer.sample) layer.sample = CMediaSample::NewVideo(layer.lastW, layer.lastH, !later);
        if (!layer.sample) continue;
        // The flags move up one place per picture. The first three pictures find read[0] null and
        // are converted at once; the fourth is the first that can be put off, depending on the
        // flag of picture one.
        layer.read[0] = std::move(layer.read[1]);
        layer.read[1] = std::move(layer.read[2]);
        layer.read[2] = read;
        const bool opaque = HasNoAlpha(f);
        int w = 0, h = 0;
        if (later) {
            w = f->width;
            h = f->height;
            layer.sample->GiveBuffer();
            // If the sample does not take the frame, later turns false and the conversion below
            // runs after all, replacing w and h.
            later = layer.sample->SetPicture(f, true, opaque, read);
        }
        if (!later) {
            if (!c->video->PictureOf(f, m_boxW, m_boxH, rotation, true, layer.sample->m_buffer, w, h)) continue;
            if (!layer.sample->SetPicture(keep ? f : nullptr, false, opaque, read))
                layer.sample->SetPicture(nullptr, false, opaque, nullptr);
        }
        layer.sample->m_width = w;
        layer.sample->m_height = h;
        layer.lastW = w;
        layer.lastH = h;
        layer.sample->SetDataRange(0, layer.sample->GetSize());
        layer.sample->SetTime(t);
        out[i] = layer.sample;
    }
}

void CLayerTimeline::AudioAt(double t, int frames, int16_t* out)
{
    size_t n = size_t(frames) * m_channels;
    // Sums are kept in 32 bits, since two loud 16-bit samples already exceed the output range;
    // clamping waits until all cells are added.
    m_acc.assign(n, 0);
    m_tmp.resize(n);
    bool any = false;
    for (auto& layer : m_layers) {
        for (auto& c : layer.cells) {
            if (c.type != MediaAudio && c.type != MediaVideoAudio) continue;
            double chunkEnd = t + double(frames) / m_rate;
            if (m_forwardOnly && c.audio && t >= c.start + c.duration) c.audio.reset();
            if (chunkEnd <= c.start || t >= c.start + c.duration) continue;
            if (!c.audioTried) {
                c.audioTried = true;
                auto a = std::make_unique<CAudioSource>();
                if (a->Open(c.path, m_rate, m_channels)) c.audio = std::move(a);
            }
            if (!c.audio) continue;
            // Only the part of the chunk inside the cell sounds.
            int from = t < c.start ? int(std::lround((c.start - t) * m_rate)) : 0;
            // At 44100 Hz with t = 1.0 and 1024 frames, a cell from 1.01 to 1.02 gives from = 441
            // and to = 882.
            int to = chunkEnd > c.start + c.duration ? int(std::lround((c.start + c.duration - t) * m_rate)) : frames;
            from = std::clamp(from, 0, frames);
            to = std::clamp(to, from, frames);
            if (to <= from) continue;
            double mediaT = MediaTime(c, t + double(from) / m_rate);
            // Consecutive chunks read straight on; a seek happens on the first use (audioNext is
            // -1) or when the wanted time is more than about half a sample away from the reader's.
            if (c.audioNext < 0 || std::fabs(c.audioNext - mediaT) > 0.5 / m_rate + 1e-6) c.audio->Seek(mediaT);
            c.audio->Read(m_tmp.data(), to - from);
            c.audioNext = mediaT + double(to - from) / m_rate;
            float gain = 1.0f;
            if (c.cell->volume) {
                QELVETime mt = SecondsToTime(mediaT, 30);
                gain = c.cell->volume(reinterpret_cast<const CTimeStamp*>(&mt), c.cell->volumeData);
                // Written as a negation so that a NaN from the callback is silenced along with
                // negative gains.
                if (!(gain >= 0.0f)) gain = 0.0f;
                gain = std::min(gain, 8.0f);
            }
            int32_t* acc = m_acc.data() + size_t(from) * m_channels;
            size_t cnt = size_t(to - from) * m_channels;
            if (gain == 1.0f)
                for (size_t k = 0; k < cnt; ++k) acc[k] += m_tmp[k];
            else
                for (size_t k = 0; k < cnt; ++k) acc[k] += int32_t(m_tmp[k] * gain);
            any = true;
        }
    }
    if (!any) {
        std::memset(out, 0, n * sizeof(int16_t));
        return;
    }
    for (size_t k = 0; k < n; ++k) out[k] = int16_t(std::clamp(m_acc[k], -32768, 32767));
}

}  // namespace QELVE
