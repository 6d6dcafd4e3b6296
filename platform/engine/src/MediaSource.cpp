/*
 * Decodes media files into 32-bit pictures and interleaved 16-bit audio at requested times. Both
 * sources open a file through the same helpers, turn stream time stamps into seconds from the
 * stream's start, and decode forward from the seek point to the wanted time. CVideoSource keeps
 * the picture being shown and the one decoded after it; FrameAt moves between them and PictureOf
 * fits, converts and turns the result. CAudioSource resamples into a buffer that Read empties and
 * DecodeMore refills. Open has to succeed before a source is used.
 */
#include "MediaSource.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/display.h>
#include <libavutil/imgutils.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>

namespace QELVE {

// Shrinks to the box with the shape kept, and does not enlarge; a box side of 0 or less sets no
// limit. For 3000 x 2000 in 1920 x 1080 the scale is min(0.64, 0.54), giving 1620 x 1080. A very
// flat picture keeps at least one pixel per side.
CFitSize FitInto(int w, int h, int boxW, int boxH)
{
    if (w <= 0 || h <= 0) return {0, 0};
    double s = 1.0;
    if (boxW > 0 && w > boxW) s = std::min(s, double(boxW) / w);
    if (boxH > 0 && h > boxH) s = std::min(s, double(boxH) / h);
    if (s >= 1.0) return {w, h};
    return {std::max(1, int(w * s + 0.5)), std::max(1, int(h * s + 0.5))};
}

CFrameConverter::~CFrameConverter() = default;

bool CFrameConverter::Convert(const AVFrame* src, int w, int h, uint8_t* dst, int dstStride)
{
    if (!src || w <= 0 || h <= 0) return false;
    return m_sws.ToBgra(src->data, src->linesize, src->width, src->height, src->format, w, h, dst, dstStride);
}

// The rows may be wider than w * 4, so the caller has to step by the stride returned here.
const uint8_t* CFrameConverter::ConvertPadded(const AVFrame* src, int w, int h, int& stride)
{
    if (!src || w <= 0 || h <= 0) return nullptr;
    const uint8_t* pic = m_sws.ToPaddedBgra(src->data, src->linesize, src->width, src->height, src->format, w, h);
    stride = m_sws.Stride();
    return pic;
}

// Turns clockwise, and treats a value other than 90 or 180 as 270. For quarter turns the target is
// h wide and w high: with w = 4 and h = 3 at 90 degrees, source pixel (0, 0) lands at column 2,
// row 0. A negative dstStride works if dst points at the last row in memory.
void RotatePicture(const uint8_t* src, int w, int h, int srcStride, int degrees, uint8_t* dst, int dstStride)
{
    for (int y = 0; y < h; ++y) {
        const uint32_t* row = reinterpret_cast<const uint32_t*>(src + size_t(y) * srcStride);
        for (int x = 0; x < w; ++x) {
            int dx, dy;
            if (degrees == 90) dx = h - 1 - y, dy = x;
            else if (degrees == 180) dx = w - 1 - x, dy = h - 1 - y;
            else dx = y, dy = w - 1 - x;
            reinterpret_cast<uint32_t*>(dst + size_t(dy) * dstStride)[dx] = row[x];
        }
    }
}

int StreamRotation(AVFormatContext* fmt, int stream)
{
    if (!fmt || stream < 0) return 0;
    AVStream* st = fmt->streams[stream];
    double angle = 0;
    bool found = false;
    // The tag wins over the display matrix, even when its value is 0.
    if (AVDictionaryEntry* e = av_dict_get(st->metadata, "rotate", nullptr, 0)) {
        angle = atof(e->value);
        found = true;
    }
    if (!found) {
        size_t size = 0;
        const uint8_t* m = av_stream_get_side_data(st, AV_PKT_DATA_DISPLAYMATRIX, &size);
        if (m && size >= 9 * sizeof(int32_t)) {
            double a = av_display_rotation_get(reinterpret_cast<const int32_t*>(m));
            // The matrix angle counts counter-clockwise while the result is clockwise, hence the
            // sign. An angle of 90 becomes -90 and leaves below as 270.
            if (!std::isnan(a)) angle = -a;
        }
    }
    int deg = int(std::lround(angle)) % 360;
    if (deg < 0) deg += 360;
    return deg;
}

// The decoder of the file's best stream of the type, the file opened and its streams read.
static bool OpenStreamDecoder(AVMediaType type, AVFormatContext* fmt, AVCodecContext*& dec, int& stream, int threads)
{
    const AVCodec* codec = nullptr;
    stream = av_find_best_stream(fmt, type, -1, -1, &codec, 0);
    if (stream < 0 || !codec) return false;
    // On a later failure the context stays in dec, and the destructor of the source that passed it
    // in frees it.
    dec = avcodec_alloc_context3(codec);
    if (!dec) return false;
    if (avcodec_parameters_to_context(dec, fmt->streams[stream]->codecpar) < 0) return false;
    dec->thread_count = threads;
    // Frame threading delays output, so the decoder may take several packets before it returns its
    // first picture.
    if (type == AVMEDIA_TYPE_VIDEO) dec->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    return avcodec_open2(dec, codec, nullptr) >= 0;
}

static bool OpenDecoder(const std::string& path, AVMediaType type, AVFormatContext*& fmt, AVCodecContext*& dec,
                        int& stream, int threads)
{
    if (avformat_open_input(&fmt, path.c_str(), nullptr, nullptr) < 0) return false;
    if (avformat_find_stream_info(fmt, nullptr) < 0) return false;
    return OpenStreamDecoder(type, fmt, dec, stream, threads);
}

CVideoSource::~CVideoSource()
{
    // These calls accept null pointers, so a source whose Open stopped halfway is released the
    // same way.
    av_frame_free(&m_cur);
    av_frame_free(&m_pending);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_dec);
    avformat_close_input(&m_fmt);
}

bool CVideoSource::Open(const std::string& path, int threads)
{
    if (!OpenDecoder(path, AVMEDIA_TYPE_VIDEO, m_fmt, m_dec, m_stream, threads)) return false;
    return OpenedVideo();
}

// Takes ownership of probed whatever the outcome: it is either kept until the destructor or closed
// here because a file is already open.
bool CVideoSource::Open(AVFormatContext* probed, int threads)
{
    if (m_fmt) {
        avformat_close_input(&probed);
        return false;
    }
    m_fmt = probed;
    if (!m_fmt || !OpenStreamDecoder(AVMEDIA_TYPE_VIDEO, m_fmt, m_dec, m_stream, threads)) return false;
    return OpenedVideo();
}

bool CVideoSource::OpenedVideo()
{
    AVStream* st = m_fmt->streams[m_stream];
    m_width = st->codecpar->width;
    m_height = st->codecpar->height;
    if (m_width <= 0 || m_height <= 0 || m_width > kMaxPictureSide || m_height > kMaxPictureSide) return false;
    AVRational r = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    m_fps = r.num > 0 && r.den > 0 ? av_q2d(r) : 30.0;
    // Frame times and tolerances divide by m_fps, so a missing or absurd rate is replaced by 30.
    if (m_fps <= 0 || m_fps > 1000) m_fps = 30.0;
    m_tb = av_q2d(st->time_base);
    m_start = st->start_time != AV_NOPTS_VALUE ? st->start_time * m_tb : 0.0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) m_duration = st->duration * m_tb;
    else if (m_fmt->duration > 0) m_duration = m_fmt->duration / double(AV_TIME_BASE);
    // Image files are recognised by their demuxer or a frame count of one. FrameAt then returns
    // the one decoded picture for any t.
    m_still = (m_fmt->iformat->flags & AVFMT_NOTIMESTAMPS) || strstr(m_fmt->iformat->name, "image2") ||
              strstr(m_fmt->iformat->name, "_pipe") || st->nb_frames == 1;
    m_rotation = StreamRotation(m_fmt, m_stream);
    m_pkt = av_packet_alloc();
    m_cur = av_frame_alloc();
    m_pending = av_frame_alloc();
    return m_pkt && m_cur && m_pending;
}

double CVideoSource::FrameTime(const AVFrame* f) const
{
    int64_t ts = f->best_effort_timestamp != AV_NOPTS_VALUE ? f->best_effort_timestamp : f->pts;
    // Without a time stamp the picture is placed one frame period after the current one: at 25
    // fps, 1.00 is followed by 1.04. FrameAt therefore has to call this before the new picture
    // becomes current.
    if (ts == AV_NOPTS_VALUE) return m_haveCur ? m_curTime + 1.0 / m_fps : 0.0;
    return ts * m_tb - m_start;
}

bool CVideoSource::Seek(double t)
{
    // FrameTime subtracts the stream's start, so it is added back here. The backward flag lands on
    // a key frame at or before t, and the caller decodes on from there.
    int64_t ts = int64_t((t + m_start) / m_tb);
    if (av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0 &&
        av_seek_frame(m_fmt, m_stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_ANY) < 0)
        return false;
    // Reached only after a successful seek, so a failed one leaves the current picture usable. The
    // flush drops pictures of the old position that are still inside the decoder.
    avcodec_flush_buffers(m_dec);
    m_haveCur = m_havePending = m_eof = m_drain = false;
    m_latestSent = -1;
    return true;
}

bool CVideoSource::DecodeNext(AVFrame* into, double t)
{
    const double eps = std::min(0.25 / m_fps, 0.002);
    for (;;) {
        // Pictures are taken out before a packet is sent, so the decoder has room for the packet
        // when one is due.
        int r = avcodec_receive_frame(m_dec, into);
        if (r == 0) return true;
        if (r == AVERROR_EOF || (r != AVERROR(EAGAIN))) {
            m_eof = true;
            return false;
        }
        if (m_drain) {
            m_eof = true;
            return false;
        }
        r = av_read_frame(m_fmt, m_pkt);
        if (r < 0) {
            m_drain = true;
            // A null packet makes the decoder release the pictures it still holds; the loop goes
            // on receiving them until it reports the end.
            avcodec_send_packet(m_dec, nullptr);
            continue;
        }
        if (m_pkt->stream_index == m_stream) {
            // A picture earlier than one already sent that is itself no later than t is never
            // shown; if nothing refers to it either (a B-frame after its anchor, on the way from
            // a seek's key frame), the decoder need not decode it.
            const double time = m_pkt->pts != AV_NOPTS_VALUE ? m_pkt->pts * m_tb - m_start : -1;
            // After a seek with t = 0.2, a packet for 0.16 followed by one for 0.08 marks the
            // second as passed. With t = 0.1 it is not, since 0.16 lies after t and the 0.08
            // picture may be the one to show. A packet without a time stamp has time -1 and is
            // decoded normally.
            const bool passed = time >= 0 && m_latestSent >= 0 && time < m_latestSent && m_latestSent <= t + eps;
            m_dec->skip_frame = passed ? AVDISCARD_NONREF : AVDISCARD_DEFAULT;
            m_latestSent = std::max(m_latestSent, time);
            // A damaged packet is skipped; the decoder goes on with the next one.
            avcodec_send_packet(m_dec, m_pkt);
        }
        av_packet_unref(m_pkt);
    }
}

// Returns the last picture that starts no later than t. At 25 fps with 0.00 current and t = 0.08,
// the pictures 0.04 and 0.08 become current in turn, and 0.12 stays pending. The frame belongs to
// the source and can be replaced by the next call.
const AVFrame* CVideoSource::FrameAt(double t)
{
    if (!m_dec) return nullptr;
    if (m_still && m_haveCur) return m_cur;
    const double eps = std::min(0.25 / m_fps, 0.002);
    bool seekNeeded = !m_haveCur && !m_havePending ? (t > 0.5 || m_eof) : false;
    if (m_haveCur && !m_still) {
        // Going back needs a seek, since decoding runs forward. Going ahead by more than 1.5 s
        // also seeks, unless the pending picture already starts after t, which means the current
        // one is simply shown for long. After the end no forward seek is tried, and the last
        // picture stays.
        if (t + eps < m_curTime) seekNeeded = true;
        else if (!m_eof && t - m_curTime > 1.5 && !(m_havePending && m_pendingTime > t + eps)) seekNeeded = true;
    }
    if (seekNeeded) {
        if (!Seek(std::max(0.0, t))) return m_haveCur ? m_cur : nullptr;
    }
    for (;;) {
        if (m_havePending) {
            // With no current picture the first decoded one is taken even if it starts after t, so
            // a time before the first picture still shows something.
            if (m_pendingTime <= t + eps || !m_haveCur) {
                // The swap moves the new picture without copying it and leaves the old one in
                // m_pending, where it is released for the next decode.
                std::swap(m_cur, m_pending);
                m_curTime = m_pendingTime;
                m_haveCur = true;
                m_havePending = false;
                av_frame_unref(m_pending);
                if (m_still) break;
                continue;
            }
            break;
        }
        if (m_eof) break;
        if (!DecodeNext(m_pending, t)) break;
        m_pendingTime = FrameTime(m_pending);
        m_havePending = true;
    }
    return m_haveCur ? m_cur : nullptr;
}

bool CVideoSource::PictureAt(double t, int boxW, int boxH, int rotation, bool bottomUp, std::vector<uint8_t>& out,
                             int& outW, int& outH)
{
    return PictureOf(FrameAt(t), boxW, boxH, rotation, bottomUp, out, outW, outH);
}

bool CVideoSource::PictureOf(const AVFrame* f, int boxW, int boxH, int rotation, bool bottomUp,
                             std::vector<uint8_t>& out, int& outW, int& outH)
{
    if (!f || f->width <= 0 || f->height <= 0) return false;
    rotation = ((rotation % 360) + 360) % 360;
    if (rotation % 90) rotation = 0;
    bool swap = rotation == 90 || rotation == 270;
    // For a quarter turn the box applies to the turned shape. A 1920 x 1080 frame at 90 degrees in
    // a 1920 x 1080 box gives 608 x 1080, so it is converted to 1080 x 608 first and then turned.
    CFitSize fit = swap ? FitInto(f->height, f->width, boxW, boxH) : FitInto(f->width, f->height, boxW, boxH);
    outW = fit.width;
    outH = fit.height;
    out.resize(size_t(outW) * outH * 4);
    int stride = outW * 4;
    if (rotation == 0) return m_conv.Convert(f, outW, outH, out.data(), bottomUp ? -stride : stride);
    int cw = swap ? outH : outW, ch = swap ? outW : outH, padStride = 0;
    const uint8_t* upright = m_conv.ConvertPadded(f, cw, ch, padStride);
    if (!upright) return false;
    // RotatePicture steps from the address it is given, so bottom-up output starts at the last row
    // and walks back.
    if (bottomUp)
        RotatePicture(upright, cw, ch, padStride, rotation, out.data() + size_t(outH - 1) * stride, -stride);
    else
        RotatePicture(upright, cw, ch, padStride, rotation, out.data(), stride);
    return true;
}

CAudioSource::~CAudioSource()
{
    swr_free(&m_swr);
    av_frame_free(&m_frame);
    av_packet_free(&m_pkt);
    avcodec_free_context(&m_dec);
    avformat_close_input(&m_fmt);
}

bool CAudioSource::Open(const std::string& path, int sampleRate, int channels)
{
    if (sampleRate <= 0 || sampleRate > 384000 || channels <= 0 || channels > 8) return false;
    m_rate = sampleRate;
    m_channels = channels;
    if (!OpenDecoder(path, AVMEDIA_TYPE_AUDIO, m_fmt, m_dec, m_stream, 1)) return false;
    AVStream* st = m_fmt->streams[m_stream];
    m_tb = av_q2d(st->time_base);
    m_start = st->start_time != AV_NOPTS_VALUE ? st->start_time * m_tb : 0.0;
    if (st->duration != AV_NOPTS_VALUE && st->duration > 0) m_duration = st->duration * m_tb;
    else if (m_fmt->duration > 0) m_duration = m_fmt->duration / double(AV_TIME_BASE);
    m_inRate = m_dec->sample_rate;
    m_inChannels = m_dec->ch_layout.nb_channels;
    if (m_inRate <= 0 || m_inChannels <= 0) return false;
    AVChannelLayout outLayout{};
    av_channel_layout_default(&outLayout, channels);
    AVChannelLayout inLayout{};  // zeroed: a copy into it first releases what it holds
    // A layout that states just a channel count gives the resampler no speaker positions, so the
    // default layout for that count is used.
    if (m_dec->ch_layout.order == AV_CHANNEL_ORDER_UNSPEC) av_channel_layout_default(&inLayout, m_inChannels);
    else av_channel_layout_copy(&inLayout, &m_dec->ch_layout);
    int r = swr_alloc_set_opts2(&m_swr, &outLayout, AV_SAMPLE_FMT_S16, m_rate, &inLayout, m_dec->sample_fmt,
                                m_inRate, 0, nullptr);
    av_channel_layout_uninit(&inLayout);
    av_channel_layout_uninit(&outLayout);
    if (r < 0 || swr_init(m_swr) < 0) return false;
    m_pkt = av_packet_alloc();
    m_frame = av_frame_alloc();
    // The first block is aligned as after a seek to 0, so a late first time stamp becomes leading
    // silence.
    m_afterSeek = true;
    m_seekTarget = 0;
    return m_pkt && m_frame;
}

bool CAudioSource::Seek(double t)
{
    if (!m_dec) return false;
    if (t < 0) t = 0;
    int64_t ts = int64_t((t + m_start) / m_tb);
    if (av_seek_frame(m_fmt, m_stream, ts, AVSEEK_FLAG_BACKWARD) < 0) return false;
    avcodec_flush_buffers(m_dec);
    // Initialising again drops the samples the resampler still holds from the old position, which
    // would otherwise sound at the start of the new one.
    swr_init(m_swr);
    m_buf.clear();
    m_bufPos = 0;
    m_eof = m_drain = false;
    m_afterSeek = true;
    // The seek usually lands before t; DecodeMore uses this target to cut the surplus.
    m_seekTarget = t;
    return true;
}

// Adds the output of one decoded frame to m_buf. True does not promise new samples, since the
// whole block may lie before the seek target, so Read checks the buffer again.
bool CAudioSource::DecodeMore()
{
    for (;;) {
        int r = avcodec_receive_frame(m_dec, m_frame);
        if (r == 0) break;
        if (r != AVERROR(EAGAIN) || m_drain) {
            m_eof = true;
            return false;
        }
        r = av_read_frame(m_fmt, m_pkt);
        if (r < 0) {
            m_drain = true;
            avcodec_send_packet(m_dec, nullptr);
            continue;
        }
        if (m_pkt->stream_index == m_stream) avcodec_send_packet(m_dec, m_pkt);
        av_packet_unref(m_pkt);
    }
    int maxOut = swr_get_out_samples(m_swr, m_frame->nb_samples);
    if (maxOut < 0) maxOut = 0;
    std::vector<int16_t> tmp(size_t(maxOut + 32) * m_channels);
    uint8_t* outPlanes[1] = {reinterpret_cast<uint8_t*>(tmp.data())};
    int n = swr_convert(m_swr, outPlanes, maxOut + 32, const_cast<const uint8_t**>(m_frame->extended_data),
                        m_frame->nb_samples);
    // Read before the unref, which resets the frame's fields.
    int64_t ts = m_frame->best_effort_timestamp;
    av_frame_unref(m_frame);
    if (n <= 0) return true;
    size_t skip = 0, pad = 0;
    if (m_afterSeek) {
        m_afterSeek = false;
        if (ts != AV_NOPTS_VALUE) {
            double ft = ts * m_tb - m_start;
            double diff = m_seekTarget - ft;
            // At 48000 Hz with a target of 1.000, a block at 0.990 loses its first 480 frames, and
            // one at 1.010 gets 480 frames of silence in front.
            if (diff > 0) skip = size_t(std::llround(diff * m_rate));
            else pad = size_t(std::llround(-diff * m_rate));
            if (pad > size_t(m_rate) * 10) pad = 0;  // a gap this long is a broken time stamp
        }
    }
    if (m_bufPos > 0 && m_bufPos == m_buf.size()) {
        m_buf.clear();
        m_bufPos = 0;
    }
    m_buf.insert(m_buf.end(), pad * m_channels, 0);
    if (skip < size_t(n))
        m_buf.insert(m_buf.end(), tmp.begin() + skip * m_channels, tmp.begin() + size_t(n) * m_channels);
    else
        m_afterSeek = true;  // still before the target: keep skipping
    return true;
}

// Fills out completely: what the stream cannot supply becomes silence, and the return value counts
// the real frames. m_bufPos counts single samples, so it moves by frames times channels.
int CAudioSource::Read(int16_t* out, int frames)
{
    int got = 0;
    while (got < frames && m_dec) {
        size_t avail = (m_buf.size() - m_bufPos) / m_channels;
        if (avail == 0) {
            if (m_eof || !DecodeMore()) break;
            continue;
        }
        size_t n = std::min<size_t>(avail, size_t(frames - got));
        std::memcpy(out + size_t(got) * m_channels, m_buf.data() + m_bufPos, n * m_channels * sizeof(int16_t));
        m_bufPos += n * m_channels;
        got += int(n);
    }
    // Bounds the consumed part of the buffer to 1048576 samples, about 11 s of stereo at 48000 Hz,
    // without moving the rest on every read.
    if (m_bufPos > 1 << 20) {
        m_buf.erase(m_buf.begin(), m_buf.begin() + m_bufPos);
        m_bufPos = 0;
    }
    std::memset(out + size_t(got) * m_channels, 0, size_t(frames - got) * m_channels * sizeof(int16_t));
    return got;
}

}  // namespace QELVE
