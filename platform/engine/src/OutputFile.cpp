/*
 * Encodes pictures and 16-bit PCM into a media file through FFmpeg. Open sets up the encoders and
 * writes the header to a hidden temporary file beside the target; pictures then pass through
 * conversion, and audio through a resampler and a sample queue, into Drain, which hands the
 * packets to the muxer. Finish flushes the encoders, writes the trailer and renames the file to
 * its target, while Abort deletes it. A recording in pieces is first copied into an ordinary file.
 * The first error sticks, and later writes are refused.
 */
#include "OutputFile.h"

#include "EngineObjects.h"
#include "PictureConvert.h"

#include "QelVideoEngine.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/audio_fifo.h>
#include <libavutil/opt.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace QELVE {

// The names are looked up in the linked FFmpeg, so a known codec can still fail later if that
// library was built without its encoder. Null means an unknown id.
const char* EncoderNameForCodec(int codec)
{
    switch (codec) {
    case CodecH264: return "libx264";
    case CodecMPEG4: return "mpeg4";
    case CodecVP8: return "libvpx";
    case CodecAAC: return "aac";
    case CodecAC3: return "ac3";
    case CodecVorbis: return "libvorbis";
    case CodecMP3: return "libmp3lame";
    default: return nullptr;
    }
}

// Returns the extension without its dot, in lower case: "clip.MP4" gives "mp4". A dot in a folder
// name does not count, so "/a.b/clip" gives an empty string.
static std::string LowerExtension(const std::string& path)
{
    size_t dot = path.find_last_of('.');
    size_t slash = path.find_last_of("/\\");
    if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return {};
    std::string e = path.substr(dot + 1);
    // The cast matters because tolower is undefined for negative values, which the bytes of
    // non-ASCII names have where char is signed.
    for (auto& c : e) c = char(tolower(static_cast<unsigned char>(c)));
    return e;
}

// The muxer is chosen by name from the final path, because the temporary file ends in a process
// number and FFmpeg could not guess a format from it. The two video containers win over the
// extension, except that MP4 with ".mov" becomes "mov".
const char* MuxerForContainer(int container, const std::string& path)
{
    std::string ext = LowerExtension(path);
    if (container == ContainerMP4) return ext == "mov" ? "mov" : "mp4";
    if (container == ContainerWEBM) return "webm";
    // Audio containers and unknown ids follow the file's extension.
    if (ext == "mp3") return "mp3";
    if (ext == "aac") return "adts";
    if (ext == "m4a" || ext == "mp4") return "mp4";
    if (ext == "ac3") return "ac3";
    if (ext == "ogg" || ext == "oga") return "ogg";
    if (ext == "wav") return "wav";
    if (ext == "mkv") return "matroska";
    if (ext == "webm") return "webm";
    if (ext == "avi") return "avi";
    if (ext == "mov") return "mov";
    if (container == CodecMP3) return "mp3";
    return nullptr;
}

bool IsWritableTarget(const std::string& path)
{
    // Only a new file or an existing regular file is replaced; never a device or a folder.
    struct stat st;
    // lstat looks at the link itself, so a symbolic link is refused even when it points to a
    // regular file. A missing folder also reports ENOENT and passes here; creating the temporary
    // file fails then.
    if (lstat(path.c_str(), &st) != 0) return errno == ENOENT;
    return S_ISREG(st.st_mode);
}

// The file stays in the target's folder so that the final rename stays on one file system and
// replaces the target in one step. With process 1234, "/a/b.mp4" becomes "/a/.b.mp4.part1234". Two
// outputs to one target in the same process would share this name.
std::string TempPathFor(const std::string& path)
{
    size_t slash = path.find_last_of('/');
    std::string dir = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    char tag[32];
    snprintf(tag, sizeof tag, ".part%d", int(getpid()));
    return dir + "." + name + tag;
}

// An output destroyed without Finish leaves no file behind: Abort deletes the temporary one, also
// for a recording in pieces.
COutputFile::~COutputFile()
{
    if (!m_finished) Abort();
}

// Keeps the first reason, since later errors are usually its consequences. It returns false so
// that callers can fail in one statement.
bool COutputFile::Fail(const std::string& why)
{
    if (m_error.empty()) m_error = why;
    m_failed = true;
    return false;
}

// Copies the packets into a new container without decoding them. Each failure leaves the loop by
// break to reach the shared cleanup, which deletes the file at "to"; callers therefore pass a
// temporary name, not a file worth keeping.
bool RemuxFile(const std::string& from, const std::string& to, const char* muxer)
{
    AVFormatContext* in = nullptr;
    AVFormatContext* out = nullptr;
    AVPacket* pkt = av_packet_alloc();
    bool ok = false;
    int64_t packets = 0;
    std::vector<int> map;
    do {
        if (!pkt || avformat_open_input(&in, from.c_str(), nullptr, nullptr) < 0 ||
            avformat_find_stream_info(in, nullptr) < 0)
            break;
        if (avformat_alloc_output_context2(&out, nullptr, muxer, to.c_str()) < 0 || !out) break;
        bool streams = true;
        for (unsigned i = 0; i < in->nb_streams && streams; ++i) {
            AVStream* is = in->streams[i];
            AVStream* os = avformat_new_stream(out, nullptr);
            streams = os && avcodec_parameters_copy(os->codecpar, is->codecpar) >= 0;
            if (!streams) break;
            // The tag belongs to the source container and may be invalid in the new one; 0 lets
            // the muxer choose its own.
            os->codecpar->codec_tag = 0;
            // Only a proposal: writing the header may change the time base, so packets are
            // rescaled below to the one the stream really has.
            os->time_base = is->time_base;
            os->avg_frame_rate = is->avg_frame_rate;
            map.push_back(os->index);
        }
        if (!streams || map.empty()) break;
        if (avio_open(&out->pb, to.c_str(), AVIO_FLAG_WRITE) < 0) break;
        if (avformat_write_header(out, nullptr) < 0) break;
        bool failed = false;
        // Pieces carry no edit list, so the encoder's delay shows as a late start: the copy
        // begins at 0 again, as the whole file would have.
        const int64_t start = in->start_time != AV_NOPTS_VALUE && in->start_time > 0 ? in->start_time : 0;
        // A piece cut short at the end (the writer died, the disk filled) ends the copy there.
        while (!failed && av_read_frame(in, pkt) >= 0) {
            const int index = pkt->stream_index;
            // Streams that turn up only while reading have no entry in the map, and their packets
            // are dropped.
            if (index >= 0 && index < int(map.size())) {
                // The start is in microseconds and is converted for each stream: 23220 becomes
                // 1024 ticks at 1/44100. All streams move by the same time, so sound and picture
                // keep their offset.
                const int64_t shift = av_rescale_q(start, AV_TIME_BASE_Q, in->streams[index]->time_base);
                if (pkt->pts != AV_NOPTS_VALUE) pkt->pts -= shift;
                if (pkt->dts != AV_NOPTS_VALUE) pkt->dts -= shift;
                av_packet_rescale_ts(pkt, in->streams[index]->time_base, out->streams[map[index]]->time_base);
                pkt->stream_index = map[index];
                // The byte position was that of the input file and means nothing in the output.
                pkt->pos = -1;
                failed = av_interleaved_write_frame(out, pkt) < 0;
                ++packets;
            }
            // The muxer has already taken the data of a written packet, so this matters for the
            // skipped ones.
            av_packet_unref(pkt);
        }
        // A copy without a single packet counts as failed, so an empty file does not replace the
        // pieces.
        if (failed || packets == 0 || av_write_trailer(out) < 0 || out->pb->error < 0) break;
        // Closing writes out what is still buffered, so a full disk may show only here.
        ok = avio_closep(&out->pb) >= 0;
    } while (false);
    // Freeing the context does not close its file, so this must come first. After the successful
    // close above pb is null and this is skipped.
    if (out && out->pb) avio_closep(&out->pb);
    if (out) avformat_free_context(out);
    avformat_close_input(&in);
    av_packet_free(&pkt);
    if (!ok) unlink(to.c_str());
    return ok;
}

// The target is replaced only by the rename after a complete copy; on failure an existing file
// there stays as it was. The input is closed by then, so both paths may be the same. The pieces
// are not deleted under their own name.
bool MakeRecordingWhole(const char16_t* pieces, const char16_t* whole)
{
    if (!pieces || !whole) return false;
    const std::string from = ToUtf8(pieces), to = ToUtf8(whole);
    if (to.empty() || !IsWritableTarget(to)) return false;
    const std::string temp = TempPathFor(to);
    if (!RemuxFile(from, temp, "mp4")) return false;
    if (rename(temp.c_str(), to.c_str()) == 0) return true;
    unlink(temp.c_str());
    return false;
}

// The steps have a fixed order: streams must exist before the header is written, and the file is
// created only after the encoders have accepted their settings. After a failure, Finish or the
// destructor cleans up.
bool COutputFile::Open(const std::string& path, int container, const CVideoOutParams* video,
                       const CAudioOutParams* audio, bool fragmented)
{
    m_path = path;
    if (path.empty()) return Fail("no output path");
    if (!IsWritableTarget(path)) return Fail("the output path is not a regular file");
    if (!video && !audio) return Fail("no stream to write");
    const char* muxer = MuxerForContainer(container, path);
    if (!muxer) return Fail("unsupported container");
    m_temp = TempPathFor(path);
    if (avformat_alloc_output_context2(&m_out, nullptr, muxer, m_temp.c_str()) < 0 || !m_out)
        return Fail("unsupported container");
    m_pkt = av_packet_alloc();
    if (video && !AddVideo(*video)) return false;
    if (audio && !AddAudio(*audio)) return false;
    if (avio_open(&m_out->pb, m_temp.c_str(), AVIO_FLAG_WRITE) < 0) return Fail("cannot create the output file");
    AVDictionary* options = nullptr;
    // Only the mp4 and mov muxers are asked for pieces. For others the request is dropped and
    // Finish takes its ordinary path.
    m_fragmented = fragmented && (std::strcmp(muxer, "mp4") == 0 || std::strcmp(muxer, "mov") == 0);
    if (m_fragmented) {
        // A piece at every key frame and at least every second, each written out as soon as it
        // is complete: a program killed while recording loses little more than a second.
        av_dict_set(&options, "movflags", "frag_keyframe+empty_moov+default_base_moof", 0);
        av_dict_set(&options, "frag_duration", "1000000", 0);
        m_out->flush_packets = 1;
    }
    const int header = avformat_write_header(m_out, &options);
    // The muxer removes the options it used and leaves the rest in the dictionary, which must be
    // freed whether or not the header was written.
    av_dict_free(&options);
    if (header < 0) return Fail("cannot write the file header");
    m_headerWritten = true;
    return true;
}

bool COutputFile::AddVideo(const CVideoOutParams& p)
{
    if (p.width < 2 || p.height < 2 || p.width > 8192 || p.height > 8192) return Fail("unsupported frame size");
    const char* name = EncoderNameForCodec(p.codec);
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec) return Fail("unsupported video codec");
    // Only 0 is a clear no. A negative answer means the muxer cannot tell, and the attempt goes
    // on.
    if (avformat_query_codec(m_out->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
        return Fail("the container cannot hold this video codec");
    m_venc = avcodec_alloc_context3(codec);
    // 4:2:0 stores one colour sample for 2 x 2 pixels, so the sides are rounded down to even: 1281
    // becomes 1280 and the last column is left out.
    m_venc->width = p.width & ~1;
    m_venc->height = p.height & ~1;
    double fps = p.fps > 0 && p.fps <= 240 ? p.fps : 30.0;
    AVRational rate = av_d2q(fps, 100000);
    // One tick is one frame, which lets frame indices serve directly as time stamps. For 29.97 the
    // rate is 2997/100 and the tick 100/2997 s.
    m_venc->time_base = av_inv_q(rate);
    m_venc->framerate = rate;
    m_venc->pix_fmt = AV_PIX_FMT_YUV420P;
    // A key frame at least about every two seconds: 29.97 gives 60 frames.
    m_venc->gop_size = std::max(1, int(std::lround(fps * 2)));
    if (p.bitRate > 0) m_venc->bit_rate = p.bitRate;
    else if (codec->id != AV_CODEC_ID_H264) m_venc->bit_rate = int64_t(m_venc->width) * m_venc->height * 4;
    if (codec->id == AV_CODEC_ID_H264) {
        av_opt_set(m_venc->priv_data, "preset", "veryfast", 0);
        if (p.bitRate <= 0) av_opt_set(m_venc->priv_data, "crf", "23", 0);
    } else if (codec->id == AV_CODEC_ID_VP8) {
        av_opt_set(m_venc->priv_data, "deadline", "realtime", 0);
        av_opt_set(m_venc->priv_data, "cpu-used", "8", 0);
    }
    // libvpx's VP8 threads wait for each other by spinning: on a busy machine every thread more
    // burns time (one second of 720p took 7 s on one thread, 49 s on eight at a load of 32).
    m_venc->thread_count = codec->id == AV_CODEC_ID_VP8 ? 1 : 0;
    // Such containers keep the codec's setup data in their own header. The flag must be set before
    // the encoder opens, and the parameters are copied to the stream after it, when that data
    // exists.
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_venc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_venc, codec, nullptr) < 0) return Fail("the video encoder refused its settings");
    m_vst = avformat_new_stream(m_out, nullptr);
    avcodec_parameters_from_context(m_vst->codecpar, m_venc);
    m_vst->time_base = m_venc->time_base;
    m_vst->avg_frame_rate = rate;
    m_vframe = av_frame_alloc();
    m_vframe->format = m_venc->pix_fmt;
    m_vframe->width = m_venc->width;
    m_vframe->height = m_venc->height;
    if (av_frame_get_buffer(m_vframe, 0) < 0) return Fail("out of memory");
    return true;
}

bool COutputFile::AddAudio(const CAudioOutParams& p)
{
    if (p.sampleRate < 8000 || p.sampleRate > 192000 || p.channels < 1 || p.channels > 8)
        return Fail("unsupported audio format");
    const char* name = EncoderNameForCodec(p.codec);
    const AVCodec* codec = name ? avcodec_find_encoder_by_name(name) : nullptr;
    if (!codec) return Fail("unsupported audio codec");
    if (avformat_query_codec(m_out->oformat, codec->id, FF_COMPLIANCE_NORMAL) == 0)
        return Fail("the container cannot hold this audio codec");
    m_aenc = avcodec_alloc_context3(codec);
    int rate = p.sampleRate;
    if (codec->supported_samplerates) {
        int best = codec->supported_samplerates[0];
        // The list ends with 0. The nearest rate wins, the earlier one on a tie: of 48000, 44100
        // and 32000, a request for 22050 takes 32000, and the resampler bridges the difference.
        for (const int* r = codec->supported_samplerates; *r; ++r)
            if (std::abs(*r - p.sampleRate) < std::abs(best - p.sampleRate)) best = *r;
        rate = best;
    }
    m_aenc->sample_rate = rate;
    m_aenc->sample_fmt = codec->sample_fmts ? codec->sample_fmts[0] : AV_SAMPLE_FMT_FLTP;
    // MP3 holds at most two channels; more are mixed down by the resampler, whose input layout
    // below keeps the caller's count.
    av_channel_layout_default(&m_aenc->ch_layout, std::min(p.channels, codec->id == AV_CODEC_ID_MP3 ? 2 : 8));
    m_aenc->bit_rate = p.bitRate > 0 ? p.bitRate : 128000;
    m_aenc->time_base = AVRational{1, rate};
    if (m_out->oformat->flags & AVFMT_GLOBALHEADER) m_aenc->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
    if (avcodec_open2(m_aenc, codec, nullptr) < 0) return Fail("the audio encoder refused its settings");
    m_ast = avformat_new_stream(m_out, nullptr);
    avcodec_parameters_from_context(m_ast->codecpar, m_aenc);
    m_ast->time_base = m_aenc->time_base;
    AVChannelLayout inLayout{};
    av_channel_layout_default(&inLayout, p.channels);
    if (swr_alloc_set_opts2(&m_swr, &m_aenc->ch_layout, m_aenc->sample_fmt, rate, &inLayout, AV_SAMPLE_FMT_S16,
                            p.sampleRate, 0, nullptr) < 0 ||
        swr_init(m_swr) < 0)
        return Fail("audio conversion failed");
    av_channel_layout_uninit(&inLayout);
    // The queue counts samples per channel and grows when more are written, so 4096 is only its
    // first size.
    m_fifo = av_audio_fifo_alloc(m_aenc->sample_fmt, m_aenc->ch_layout.nb_channels, 4096);
    m_aframe = av_frame_alloc();
    return m_fifo && m_aframe;
}

// Sends one frame and writes every packet the encoder has ready. A null frame ends the stream and
// brings out the delayed packets; no frame may follow it. Since packets are fetched until none is
// left, the next send is not turned away for a full output.
bool COutputFile::Drain(AVCodecContext* enc, AVStream* st, AVFrame* frame)
{
    if (avcodec_send_frame(enc, frame) < 0) return Fail("encoding failed");
    for (;;) {
        int r = avcodec_receive_packet(enc, m_pkt);
        // EAGAIN means the encoder wants more input, EOF that it is empty after the final null
        // frame. Neither is an error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return true;
        if (r < 0) return Fail("encoding failed");
        // The muxer may have changed the stream's time base: frame 3 at 1/30 becomes 1536 at
        // 1/15360.
        av_packet_rescale_ts(m_pkt, enc->time_base, st->time_base);
        m_pkt->stream_index = st->index;
        if (av_interleaved_write_frame(m_out, m_pkt) < 0) return Fail("writing the file failed (disk full?)");
        if (m_out->pb && m_out->pb->error < 0) return Fail("writing the file failed (disk full?)");
    }
}

bool COutputFile::WriteVideo(const uint8_t* bgra, int stride, int64_t frameIndex)
{
    if (m_failed || !m_venc) return false;
    // Checked before the conversion to spare its cost, and reported as success although nothing is
    // written.
    if (frameIndex <= m_lastVideoPts) return true;  // two frames for one time: the first one stays
    // The encoder may still hold a reference to the previous picture; writing into the shared
    // buffer would change frames not yet encoded.
    if (av_frame_make_writable(m_vframe) < 0) return Fail("out of memory");
    if (!ConvertVideo(bgra, stride, m_vframe)) return Fail("conversion failed");
    return WriteVideoFrame(m_vframe, frameIndex);
}

// Gives a frame in the encoder's format and size, to be filled by ConvertVideo and passed to
// WriteVideoFrame. The caller owns and frees it. When its buffer cannot be had, av_frame_free sets
// the pointer to null, which is then returned.
AVFrame* COutputFile::NewVideoFrame() const
{
    if (!m_venc) return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    frame->format = m_venc->pix_fmt;
    frame->width = m_venc->width;
    frame->height = m_venc->height;
    if (av_frame_get_buffer(frame, 0) < 0) av_frame_free(&frame);
    return frame;
}

// Lets a decoded picture go to the encoder without copying or converting. Null means that format
// or size differ, that the planes are not reference counted or not in ordinary memory, or that
// memory ran out; the caller must then convert. The caller owns the returned frame.
AVFrame* COutputFile::FrameOverPicture(const AVFrame* picture) const
{
    if (!m_venc || !picture || picture->format != m_venc->pix_fmt || picture->width != m_venc->width ||
        picture->height != m_venc->height || !picture->buf[0] || picture->nb_extended_buf > 0 ||
        picture->hw_frames_ctx)
        return nullptr;
    AVFrame* frame = av_frame_alloc();
    if (!frame) return nullptr;
    // The planes only: the decoder's picture type, time stamps and side data are no business of
    // the encoder (a picture type would force the encoder's choice of frame).
    frame->format = picture->format;
    frame->width = picture->width;
    frame->height = picture->height;
    for (int i = 0; i < AV_NUM_DATA_POINTERS; ++i) {
        frame->data[i] = picture->data[i];
        frame->linesize[i] = picture->linesize[i];
        // Each reference keeps the planes alive after the decoder lets go of its picture. On
        // failure, freeing the frame returns those already taken.
        if (picture->buf[i] && !(frame->buf[i] = av_buffer_ref(picture->buf[i]))) {
            av_frame_free(&frame);
            return nullptr;
        }
    }
    return frame;
}

bool COutputFile::ConvertVideo(const uint8_t* bgra, int stride, AVFrame* frame)
{
    if (!m_venc || !bgra || !frame || frame->width != m_venc->width || frame->height != m_venc->height ||
        frame->format != m_venc->pix_fmt || av_frame_make_writable(frame) < 0)
        return false;
    int w = m_venc->width, h = m_venc->height;
    // With a negative stride the buffer begins with the bottom row and the top row comes last. For
    // 720 rows and a stride of -5120 the top lies 719 x 5120 = 3681280 bytes in, and the
    // converters step backwards from there.
    const uint8_t* top = stride < 0 ? bgra + size_t(h - 1) * size_t(-stride) : bgra;
    // When the direct conversion declines, the general scaler does the work.
    if (m_venc->pix_fmt == AV_PIX_FMT_YUV420P && BgraToYuv420(top, stride, w, h, frame->data, frame->linesize))
        return true;
    return m_sws.ConvertBgra(top, stride, w, h, m_venc->pix_fmt, frame->data, frame->linesize);
}

// Indices must rise, but may skip: the time stamps keep the gap. The frame stays the caller's, as
// the encoder takes its own reference.
bool COutputFile::WriteVideoFrame(AVFrame* frame, int64_t frameIndex)
{
    if (m_failed || !m_venc || !frame) return false;
    if (frameIndex <= m_lastVideoPts) return true;
    frame->pts = frameIndex;
    m_lastVideoPts = frameIndex;
    return Drain(m_venc, m_vst, frame);
}

// Fills the slots between the last written frame and frameIndex, which is left for the next
// picture: after 4, a call with 8 writes 5, 6 and 7. It sends m_vframe again, the frame WriteVideo
// converts into. Before the first picture there is nothing to repeat, which is no error.
bool COutputFile::RepeatVideo(int64_t frameIndex)
{
    if (m_failed || !m_venc || m_lastVideoPts < 0) return !m_failed;
    for (int64_t slot = m_lastVideoPts + 1; slot < frameIndex; ++slot) {
        m_vframe->pts = slot;
        m_lastVideoPts = slot;
        if (!Drain(m_venc, m_vst, m_vframe)) return false;
    }
    return true;
}

bool COutputFile::EncodeAudioFifo(bool flush)
{
    // An encoder that takes any number of samples reports 0; 1024 is used then.
    int frameSize = m_aenc->frame_size > 0 ? m_aenc->frame_size : 1024;
    while (av_audio_fifo_size(m_fifo) >= frameSize || (flush && av_audio_fifo_size(m_fifo) > 0)) {
        int n = std::min(frameSize, av_audio_fifo_size(m_fifo));
        // Each round gets a new buffer, because the encoder may still hold the last one. The unref
        // also clears the format and layout, so they are set again.
        av_frame_unref(m_aframe);
        // Only the last block can be short. With 300 samples left and blocks of 1024, an encoder
        // of fixed size gets 1024, the rest being silence; one of variable size gets 300.
        m_aframe->nb_samples = (m_aenc->codec->capabilities & AV_CODEC_CAP_VARIABLE_FRAME_SIZE) ? n : frameSize;
        m_aframe->format = m_aenc->sample_fmt;
        m_aframe->sample_rate = m_aenc->sample_rate;
        av_channel_layout_copy(&m_aframe->ch_layout, &m_aenc->ch_layout);
        if (av_frame_get_buffer(m_aframe, 0) < 0) return Fail("out of memory");
        av_samples_set_silence(m_aframe->extended_data, 0, m_aframe->nb_samples, m_aframe->ch_layout.nb_channels,
                               m_aenc->sample_fmt);
        av_audio_fifo_read(m_fifo, reinterpret_cast<void**>(m_aframe->extended_data), n);
        // The audio time base is 1/rate, so the running count of samples is the time stamp: 0,
        // 1024, 2048 and so on.
        m_aframe->pts = m_audioPts;
        m_audioPts += m_aframe->nb_samples;
        if (!Drain(m_aenc, m_ast, m_aframe)) return false;
    }
    return true;
}

bool COutputFile::WriteAudio(const int16_t* pcm, int frames)
{
    if (m_failed || !m_aenc) return false;
    if (frames <= 0) return true;
    // An upper bound that includes samples the resampler still holds from earlier calls, so the
    // converted block fits.
    int maxOut = swr_get_out_samples(m_swr, frames) + 16;
    uint8_t** conv = nullptr;
    if (av_samples_alloc_array_and_samples(&conv, nullptr, m_aenc->ch_layout.nb_channels, maxOut,
                                           m_aenc->sample_fmt, 0) < 0)
        return Fail("out of memory");
    const uint8_t* in[1] = {reinterpret_cast<const uint8_t*>(pcm)};
    int n = swr_convert(m_swr, conv, maxOut, in, frames);
    // The resampler may keep all of a short input and return 0; that is no error, and the samples
    // come out with a later call.
    if (n > 0) av_audio_fifo_write(m_fifo, reinterpret_cast<void**>(conv), n);
    // Two allocations are freed: conv[0] is the one block behind all channel planes, conv the
    // array of pointers to them.
    av_freep(&conv[0]);
    av_freep(&conv);
    return n >= 0 ? EncodeAudioFifo(false) : Fail("audio conversion failed");
}

// The target is touched only by the rename, after trailer, flush and close have succeeded, so a
// failure leaves an earlier file there intact. Further calls return the first result.
bool COutputFile::Finish()
{
    if (m_finished) return !m_failed;
    if (m_fragmented) return FinishFragmented();
    bool ok = !m_failed && m_headerWritten;
    if (ok && m_venc) ok = Drain(m_venc, m_vst, nullptr);
    if (ok && m_aenc) ok = EncodeAudioFifo(true) && Drain(m_aenc, m_ast, nullptr);
    if (ok && av_write_trailer(m_out) < 0) ok = Fail("writing the file failed (disk full?)");
    if (ok && m_out->pb) {
        avio_flush(m_out->pb);
        if (m_out->pb->error < 0) ok = Fail("writing the file failed (disk full?)");
    }
    // Runs after an earlier failure too, so that the file is closed before Abort deletes it.
    if (m_out && m_out->pb && avio_closep(&m_out->pb) < 0) ok = Fail("writing the file failed (disk full?)");
    if (ok && rename(m_temp.c_str(), m_path.c_str()) != 0) ok = Fail("cannot move the file into place");
    if (!ok) Abort();
    m_finished = true;
    Release();
    return ok;
}

// Unlike Finish, this keeps the file after an error. It can thus return false with a playable
// recording in place, and the result tells whether everything was written.
bool COutputFile::FinishFragmented()
{
    // What was written stays, also after a failed write: the pieces before it play.
    bool ok = !m_failed && m_headerWritten;
    if (ok && m_venc) ok = Drain(m_venc, m_vst, nullptr);
    if (ok && m_aenc) ok = EncodeAudioFifo(true) && Drain(m_aenc, m_ast, nullptr);
    if (ok && av_write_trailer(m_out) < 0) ok = Fail("writing the file failed (disk full?)");
    if (m_out && m_out->pb) {
        avio_flush(m_out->pb);
        if (m_out->pb->error < 0) ok = Fail("writing the file failed (disk full?)");
        if (avio_closep(&m_out->pb) < 0) ok = Fail("writing the file failed (disk full?)");
    }
    // Must be read before Release, which frees the context it comes from.
    const char* muxer = m_out ? m_out->oformat->name : "mp4";  // a static name, kept by the library
    Release();
    // The whole file beside the pieces, then in place; where that cannot be made, the pieces
    // themselves go in place, as playable as they are.
    const std::string whole = m_temp + ".whole";
    bool placed = false;
    if (RemuxFile(m_temp, whole, muxer)) {
        placed = rename(whole.c_str(), m_path.c_str()) == 0;
        if (placed) unlink(m_temp.c_str());
        else unlink(whole.c_str());
    }
    // The rename can still work where the copy failed, for instance on a full disk, as it needs no
    // room for a second file. If it fails too, the pieces stay under their temporary name.
    if (!placed) placed = rename(m_temp.c_str(), m_path.c_str()) == 0;
    if (!placed) ok = Fail("cannot move the file into place");
    m_finished = true;
    return ok;
}

// May be called twice: the FFmpeg calls that take a pointer's address set it to null, and the
// other two are cleared by hand. The output file must be closed before, since freeing the context
// does not do it.
void COutputFile::Release()
{
    avcodec_free_context(&m_venc);
    avcodec_free_context(&m_aenc);
    av_frame_free(&m_vframe);
    av_frame_free(&m_aframe);
    av_packet_free(&m_pkt);
    swr_free(&m_swr);
    if (m_fifo) av_audio_fifo_free(m_fifo), m_fifo = nullptr;
    if (m_out) avformat_free_context(m_out), m_out = nullptr;
}

// After a successful Finish the temporary name no longer exists, so the finished file stays, but
// the object counts as failed from then on.
void COutputFile::Abort()
{
    if (m_out && m_out->pb) avio_closep(&m_out->pb);
    if (!m_temp.empty()) unlink(m_temp.c_str());
    m_failed = true;
    if (!m_finished) {
        m_finished = true;
        Release();
    }
}

}  // namespace QELVE
