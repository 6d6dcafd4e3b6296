// AVIFile: new AVI files written through libavformat's AVI muxer (frames compressed with the
// chosen compressor or stored as DIBs), streams read from any file libavformat reads, and
// saving streams into one interleaved AVI file.
#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "Utf.h"
#include "WinGlobal.h"
#include "VfwPrivate.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

// A message longer than 511 characters is cut by vsnprintf. The prefix and line break are added
// afterwards, so a cut message still ends its line.
void VfwTrace(const char* fmt, ...) {
  char text[512];
  va_list ap;
  va_start(ap, fmt);
  std::vsnprintf(text, sizeof(text), fmt, ap);
  va_end(ap);
  // The kernel's trace channel (ORVANE_TRACE).
  OutputDebugStringA((std::string("vfw: ") + text + "\n").c_str());
}

// A null path gives an empty string. Backslashes become slashes, so "clips\a.avi" is opened as
// "clips/a.avi"; nothing else in the path is changed.
std::string VfwNativePath(LPCWSTR path) {
  std::string p = Utf16ToUtf8(path ? std::u16string_view(path) : std::u16string_view());
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

namespace {

// The header gives samples per second as dwRate / dwScale, while a time base is seconds per
// sample, so the scale goes on top: rate 25, scale 1 gives 1/25. One tick is then one frame, which
// lets WriteFrame use frame indexes as timestamps. Zero fields are raised to 1 to avoid a zero
// numerator or denominator.
AVRational RateOf(const AVISTREAMINFOW& info) {
  return AVRational{(int)std::max<DWORD>(info.dwScale, 1), (int)std::max<DWORD>(info.dwRate, 1)};
}

// The encoder of a compressor for frames of width x height at time base `rate`, into `out`.
// Quality 0..10000 (higher is better; above, the default 7500) becomes a fixed quantiser
// 31..2; keyFrameEvery 0 keeps the default interval.
HRESULT OpenVideoEncoder(const VfwCodec& vfw, DWORD quality, DWORD keyFrameEvery, int width, int height,
                         AVRational rate, const AVFormatContext* out, AVCodecContext** encoder) {
  // The OR has its low bit set when either side is odd, so 640 x 481 is refused for a codec that
  // needs even sizes.
  if (vfw.evenSize && ((width | height) & 1)) return AVIERR_BADFORMAT;
  const AVCodec* codec = avcodec_find_encoder(vfw.codec);
  if (!codec) return AVIERR_NOCOMPRESSOR;
  // Stored through the caller's pointer before any later step can fail: the caller's CTrack or
  // CSaved owns the context from here and frees it, even when avcodec_open2 fails.
  AVCodecContext* e = *encoder = avcodec_alloc_context3(codec);
  if (!e) return AVIERR_MEMORY;
  e->width = width;
  e->height = height;
  e->time_base = rate;
  e->pix_fmt = vfw.codec == AV_CODEC_ID_MJPEG ? AV_PIX_FMT_YUVJ420P : AV_PIX_FMT_YUV420P;
  // Without B-frames the packets leave the encoder in display order, so frame indexes go forward
  // in the file as well.
  e->max_b_frames = 0;
  e->gop_size = keyFrameEvery ? (int)std::min<DWORD>(keyFrameEvery, 600) : 12;
  // The "compressor's default" of (DWORD)-1 is above 10000 when read as unsigned, so it ends up
  // here too.
  if (quality > 10000) quality = 7500;
  // 10000 gives 2, 0 gives 31, and the default 7500 gives 2 + 2500 * 29 / 10000 = 2 + 7 = 9, the
  // division rounding down.
  int q = 2 + (int)((10000 - quality) * 29 / 10000);
  e->flags |= AV_CODEC_FLAG_QSCALE;
  // libavcodec takes the fixed quantiser in lambda units, hence the factor. It is honoured because
  // AV_CODEC_FLAG_QSCALE is set, and both have to be in place before the encoder is opened.
  e->global_quality = FF_QP2LAMBDA * q;
  if (out->oformat->flags & AVFMT_GLOBALHEADER) e->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
  return avcodec_open2(e, codec, nullptr) < 0 ? AVIERR_BADFORMAT : AVIERR_OK;
}

// ---- writing ------------------------------------------------------------------------------

class CAviWriter;

// One stream of a new file: its header, the uncompressed format, and how frames are stored.
struct CTrack {
  AVISTREAMINFOW info{};
  std::vector<BYTE> format;  // BITMAPINFOHEADER of the frames written to it
  bool compress = false;     // frames are encoded with `codec`
  VfwCodec codec;
  DWORD handler = 0;
  DWORD quality = (DWORD)-1;
  DWORD keyFrameEvery = 0;
  // Null until OpenTrack runs. SetFormat and AVIMakeCompressedStream test it to refuse changes
  // once the track has been given to the muxer. It belongs to the format context and is not freed
  // here.
  AVStream* stream = nullptr;
  AVCodecContext* encoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* frame = nullptr;
  AVPacket* packet = nullptr;
  // The index of the last frame stored; -1 lets frame 0 pass the "frames go forward" test.
  int64_t lastIndex = -1;
  // Each of these calls accepts null, so a DIB track without an encoder, or one whose OpenTrack
  // stopped half way, is destroyed the same way.
  ~CTrack() {
    avcodec_free_context(&encoder);
    sws_freeContext(scaler);
    av_frame_free(&frame);
    av_packet_free(&packet);
  }
  // Null until a format of at least a BITMAPINFOHEADER has been set. The pointer looks into
  // `format`, so it is stale after the next SetFormat.
  const BITMAPINFOHEADER* Header() const {
    return format.size() >= sizeof(BITMAPINFOHEADER) ? reinterpret_cast<const BITMAPINFOHEADER*>(format.data()) : nullptr;
  }
};

// The AVI header needs the format of every track, so it is put off until the first frame, or until
// Close when no frame came. From then on the set of tracks and their formats is fixed. Each
// CWriteStream holds a reference, so the file is finished after both the file handle and its
// streams are released.
class CAviWriter final : public IAVIFile {
 public:
  explicit CAviWriter(std::string path) : m_path(std::move(path)) {}
  ~CAviWriter() override { Close(); }

  // Creates the file but writes nothing into it. On failure m_out may be left allocated; Close,
  // run by the destructor, frees it.
  HRESULT Open() {
    if (avformat_alloc_output_context2(&m_out, nullptr, "avi", m_path.c_str()) < 0 || !m_out) return AVIERR_MEMORY;
    if (avio_open(&m_out->pb, m_path.c_str(), AVIO_FLAG_WRITE) < 0) {
      VfwTrace("cannot create %s", m_path.c_str());
      return AVIERR_FILEOPEN;
    }
    return AVIERR_OK;
  }
  HRESULT AddTrack(const AVISTREAMINFOW& info, int* index) {
    // The stream list is part of the header, so no track can join once that is on disk.
    if (m_headerWritten) return AVIERR_READONLY;
    if (info.fccType != streamtypeVIDEO) return AVIERR_UNSUPPORTED;  // the writer takes frames only
    // Tracks are held by pointer so that their addresses stay put when the vector grows. They are
    // not removed one by one, so an index handed to a CWriteStream keeps its meaning.
    auto track = std::make_unique<CTrack>();
    track->info = info;
    m_tracks.push_back(std::move(track));
    *index = (int)m_tracks.size() - 1;
    return AVIERR_OK;
  }
  CTrack& Track(int index) { return *m_tracks[index]; }
  HRESULT WriteFrame(int index, LONG start, const void* buffer, LONG bytes);

 private:
  HRESULT WriteHeader();
  HRESULT OpenTrack(CTrack& t);
  HRESULT Encode(CTrack& t, AVFrame* frame);
  // Order matters: the header if it is still due, then the packets the encoders hold back, then
  // the trailer, then the file itself. After a failure the trailer is left out. A second call
  // finds m_out null and does nothing.
  void Close() {
    if (!m_out) return;
    // A file given its formats but no frame is still a whole AVI file.
    bool formats = !m_tracks.empty() &&
                   std::all_of(m_tracks.begin(), m_tracks.end(), [](const auto& t) { return t->Header() != nullptr; });
    // A file without tracks, or with one that has no format, gets no header and so no trailer
    // either. The test for an empty list is needed because all_of is true for one.
    if (!m_headerWritten && !m_failed && formats && WriteHeader() != AVIERR_OK) m_failed = true;
    if (m_headerWritten && !m_failed) {
      // A null frame tells the encoder that no more come, and Encode then writes what it still
      // held. After the trailer it would be too late.
      for (auto& t : m_tracks)
        if (t->encoder) Encode(*t, nullptr);
      av_write_trailer(m_out);
    }
    avio_closep(&m_out->pb);
    // This also frees the AVStreams the tracks point to. The tracks are destroyed later, and their
    // destructor does not touch `stream`.
    avformat_free_context(m_out);
    m_out = nullptr;
  }

  std::string m_path;
  AVFormatContext* m_out = nullptr;
  std::vector<std::unique_ptr<CTrack>> m_tracks;
  bool m_headerWritten = false;
  // Set on the first failed header or write. It stops later frames and the trailer, and keeps
  // WriteHeader from running again and adding the streams twice.
  bool m_failed = false;
};

HRESULT CAviWriter::OpenTrack(CTrack& t) {
  const BITMAPINFOHEADER* bih = t.Header();
  // Takes uncompressed 24 or 32 bit frames. A negative height is valid and means the rows are
  // stored top-down; a negative or zero width is not.
  if (!bih || bih->biWidth <= 0 || bih->biHeight == 0 || bih->biCompression != BI_RGB ||
      (bih->biBitCount != 24 && bih->biBitCount != 32))
    return AVIERR_BADFORMAT;
  int width = bih->biWidth, height = std::abs(bih->biHeight);
  t.stream = avformat_new_stream(m_out, nullptr);
  if (!t.stream) return AVIERR_MEMORY;
  t.stream->time_base = RateOf(t.info);
  AVCodecParameters* par = t.stream->codecpar;
  par->codec_type = AVMEDIA_TYPE_VIDEO;
  par->width = width;
  par->height = height;
  // Allocated before the branch because both ways of storing use it: WriteFrame fills it for DIBs,
  // Encode receives into it.
  t.packet = av_packet_alloc();
  if (!t.compress) {
    // Stored as DIBs: rows bottom-up, as AVI readers expect of an uncompressed stream.
    par->codec_id = AV_CODEC_ID_RAWVIDEO;
    // DIB pixels lie in memory as blue, green, red, with a fourth byte at 32 bits, which is the
    // byte order these formats name.
    par->format = bih->biBitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24;
    par->bits_per_coded_sample = bih->biBitCount;
    return t.packet ? AVIERR_OK : AVIERR_MEMORY;
  }
  // The encoder gets the time base the stream has now, one tick a frame. The muxer may set another
  // one when it writes the header, which is why Encode rescales.
  HRESULT hr = OpenVideoEncoder(t.codec, t.quality, t.keyFrameEvery, width, height, t.stream->time_base, m_out,
                                &t.encoder);
  if (hr != AVIERR_OK) return hr;
  AVCodecContext* e = t.encoder;
  // Carries the opened encoder's settings, such as its extra header data, to the muxer. It has to
  // come before the header is written.
  if (avcodec_parameters_from_context(par, e) < 0) return AVIERR_INTERNAL;
  // Set after the copy above, which overwrites the tag. The file then names the handler the caller
  // chose.
  par->codec_tag = t.handler;
  t.frame = av_frame_alloc();
  if (!t.frame) return AVIERR_MEMORY;
  t.frame->format = e->pix_fmt;
  t.frame->width = width;
  t.frame->height = height;
  // One buffer serves every frame of the track; WriteFrame asks for it to be writable before
  // filling it again.
  if (av_frame_get_buffer(t.frame, 0) < 0) return AVIERR_MEMORY;
  // Both sides have the same size, so this converts the pixel format and does not resize.
  t.scaler = sws_getContext(width, height, bih->biBitCount == 32 ? AV_PIX_FMT_BGRA : AV_PIX_FMT_BGR24, width, height,
                            e->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
  return t.scaler ? AVIERR_OK : AVIERR_INTERNAL;
}

// Streams are created in the order of the tracks, so stream and track indexes agree. One track
// with a missing or unusable format fails the whole file. Callers set m_failed when this fails.
HRESULT CAviWriter::WriteHeader() {
  for (auto& t : m_tracks) {
    HRESULT hr = OpenTrack(*t);
    if (hr != AVIERR_OK) return hr;
  }
  if (avformat_write_header(m_out, nullptr) < 0) return AVIERR_FILEWRITE;
  m_headerWritten = true;
  return AVIERR_OK;
}

// Sends one frame and writes every packet that is ready. A frame may give none yet: EAGAIN means
// the encoder wants more input and is a success. With a null frame the loop runs until
// AVERROR_EOF.
HRESULT CAviWriter::Encode(CTrack& t, AVFrame* frame) {
  if (avcodec_send_frame(t.encoder, frame) < 0) return AVIERR_INTERNAL;
  for (;;) {
    int r = avcodec_receive_packet(t.encoder, t.packet);
    if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) return AVIERR_OK;
    if (r < 0) return AVIERR_INTERNAL;
    av_packet_rescale_ts(t.packet, t.encoder->time_base, t.stream->time_base);
    t.packet->stream_index = t.stream->index;
    // This call takes over the packet's data and leaves the packet blank, so the same AVPacket can
    // receive the next one.
    if (av_interleaved_write_frame(m_out, t.packet) < 0) return AVIERR_FILEWRITE;
  }
}

// The first call for any track writes the header for all of them. A wrong buffer size or index is
// answered without marking the file failed, so the caller may try again; an error from the encoder
// or the file ends all writing.
HRESULT CAviWriter::WriteFrame(int index, LONG start, const void* buffer, LONG bytes) {
  if (m_failed) return AVIERR_FILEWRITE;
  if (!m_headerWritten) {
    HRESULT hr = WriteHeader();
    if (hr != AVIERR_OK) {
      m_failed = true;
      return hr;
    }
  }
  CTrack& t = *m_tracks[index];
  const BITMAPINFOHEADER* bih = t.Header();
  // The header cannot be null here: OpenTrack has refused a track without one.
  int width = bih->biWidth, height = std::abs(bih->biHeight);
  // DIB rows are padded to 4 bytes. A 24 bit row 5 pixels wide has 15 bytes, and (15 + 3) & ~3
  // gives 16.
  int rowBytes = (width * bih->biBitCount / 8 + 3) & ~3;
  // A buffer larger than the picture is accepted and the excess ignored.
  if (!buffer || bytes < (LONG)rowBytes * height) return AVIERR_BADSIZE;
  if (start <= t.lastIndex) return AVIERR_BADPARAM;  // frames go forward
  const BYTE* bits = static_cast<const BYTE*>(buffer);
  // Row 0 of the picture: the first row for a top-down DIB, the last for a bottom-up one.
  const BYTE* top = bih->biHeight < 0 ? bits : bits + (size_t)(height - 1) * rowBytes;
  // With a negative pitch, `top + y * pitch` walks back through memory, so both row orders are
  // read from the top of the picture down.
  ptrdiff_t pitch = bih->biHeight < 0 ? rowBytes : -rowBytes;
  HRESULT hr = AVIERR_OK;
  if (!t.compress) {
    // Row y goes to place height - 1 - y, so the result is bottom-up whichever way the input lay.
    // For 3 rows, picture row 0 lands at offset 2 * rowBytes.
    std::vector<BYTE> stored((size_t)rowBytes * height);
    for (int y = 0; y < height; ++y)
      std::memcpy(stored.data() + (size_t)(height - 1 - y) * rowBytes, top + y * pitch, (size_t)rowBytes);
    av_packet_unref(t.packet);
    if (av_new_packet(t.packet, (int)stored.size()) < 0) return AVIERR_MEMORY;
    std::memcpy(t.packet->data, stored.data(), stored.size());
    // The frame index is the timestamp; a jump from 4 to 7 leaves a gap of two frames.
    t.packet->pts = t.packet->dts = start;
    t.packet->duration = 1;
    // A stored DIB depends on no other frame, so a reader can start at any of them.
    t.packet->flags |= AV_PKT_FLAG_KEY;
    t.packet->stream_index = t.stream->index;
    if (av_interleaved_write_frame(m_out, t.packet) < 0) hr = AVIERR_FILEWRITE;
  } else {
    // The encoder may still hold a reference to the last picture's buffer. This gives the frame a
    // new buffer in that case, so the conversion below does not overwrite a picture in use.
    if (av_frame_make_writable(t.frame) < 0) return AVIERR_MEMORY;
    const uint8_t* src[4] = {top, nullptr, nullptr, nullptr};
    int strides[4] = {(int)pitch, 0, 0, 0};
    sws_scale(t.scaler, src, strides, 0, height, t.frame->data, t.frame->linesize);
    t.frame->pts = start;
    hr = Encode(t, t.frame);
  }
  // A write the file system refused (the disk is full) shows in the file's error, perhaps later.
  if (hr == AVIERR_OK && m_out->pb && m_out->pb->error < 0) hr = AVIERR_FILEWRITE;
  // Part of a frame may already be in the file or the encoder, so the file is given up rather than
  // continued.
  if (hr != AVIERR_OK) {
    m_failed = true;
    return hr;
  }
  t.lastIndex = start;
  return AVIERR_OK;
}

// A handle on one track of a CAviWriter. A plain and a compressed handle may share a track, and
// format and settings live in the track, so a format set through one is seen through the other.
class CWriteStream final : public IAVIStream {
 public:
  CWriteStream(CAviWriter* file, int track, bool compressed) : m_file(file), m_track(track), m_compressed(compressed) {
    m_file->AddRef();
  }
  ~CWriteStream() override { m_file->Release(); }
  CAviWriter* File() const { return m_file; }
  int TrackIndex() const { return m_track; }

  HRESULT SetFormat(LONG, const void* format, LONG size) override {
    if (!format || size < (LONG)sizeof(BITMAPINFOHEADER)) return AVIERR_BADFORMAT;
    CTrack& t = m_file->Track(m_track);
    // The header on disk describes the old format, and the encoder and scaler were built for it.
    if (t.stream) return AVIERR_READONLY;  // frames were written already
    const auto* bytes = static_cast<const BYTE*>(format);
    t.format.assign(bytes, bytes + size);
    return AVIERR_OK;
  }
  HRESULT ReadFormat(LONG, void* format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    const CTrack& t = m_file->Track(m_track);
    // Copies no more than the caller's buffer holds, but the size handed back is the full one. A
    // caller can therefore pass a null buffer first to learn how much to allocate.
    if (format) std::memcpy(format, t.format.data(), std::min<size_t>(*size, t.format.size()));
    *size = (LONG)t.format.size();
    return AVIERR_OK;
  }
  HRESULT Write(LONG start, LONG samples, const void* buffer, LONG bytes, DWORD, LONG* written,
                LONG* bytesWritten) override {
    // Cleared first so that every failure below reports nothing written.
    if (written) *written = 0;
    if (bytesWritten) *bytesWritten = 0;
    if (samples != 1) return AVIERR_BADPARAM;  // one frame per call
    // Once AVIMakeCompressedStream has chosen a compressor, the plain handle may no longer write
    // and frames must come through the compressed one. If the choice was uncompressed, both
    // handles carry false and both can write.
    if (m_file->Track(m_track).compress != m_compressed) return AVIERR_UNSUPPORTED;
    HRESULT hr = m_file->WriteFrame(m_track, start, buffer, bytes);
    if (hr == AVIERR_OK) {
      if (written) *written = 1;
      if (bytesWritten) *bytesWritten = bytes;
    }
    return hr;
  }
  HRESULT Info(AVISTREAMINFOW* info) override {
    *info = m_file->Track(m_track).info;
    return AVIERR_OK;
  }

 private:
  CAviWriter* m_file;
  int m_track;
  bool m_compressed;
};

// ---- reading -----------------------------------------------------------------------------

struct CInput {
  AVFormatContext* ctx = nullptr;
  ~CInput() { avformat_close_input(&ctx); }
  bool Open(const std::string& path) {
    if (avformat_open_input(&ctx, path.c_str(), nullptr, nullptr) < 0) return false;
    // On failure the context stays open and is closed by the destructor.
    return avformat_find_stream_info(ctx, nullptr) >= 0;
  }
};

// Holds a description taken when the file was opened, plus the path and stream index, but no open
// file. Saving asks Source for these two and opens the file again.
class CReadStream final : public IAVIStream {
 public:
  CReadStream(std::string path, int index, AVISTREAMINFOW info, std::vector<BYTE> format)
      : m_path(std::move(path)), m_index(index), m_info(info), m_format(std::move(format)) {}
  CReadStream* Copy() const { return new CReadStream(m_path, m_index, m_info, m_format); }

  HRESULT SetFormat(LONG, const void*, LONG) override { return AVIERR_READONLY; }
  HRESULT ReadFormat(LONG, void* format, LONG* size) override {
    if (!size) return AVIERR_BADPARAM;
    if (format) std::memcpy(format, m_format.data(), std::min<size_t>(*size, m_format.size()));
    *size = (LONG)m_format.size();
    return AVIERR_OK;
  }
  HRESULT Write(LONG, LONG, const void*, LONG, DWORD, LONG*, LONG*) override { return AVIERR_READONLY; }
  HRESULT Info(AVISTREAMINFOW* info) override {
    *info = m_info;
    return AVIERR_OK;
  }
  bool Source(std::string* path, int* index) override {
    *path = m_path;
    *index = m_index;
    return true;
  }

 private:
  std::string m_path;
  int m_index;
  AVISTREAMINFOW m_info;
  std::vector<BYTE> m_format;
};

// A count or rate the header fields hold, from what a file declares: held to the DWORD range
// (NaN is 0), as a larger one has no header value.
DWORD HeaderCount(double v) {
  // Written as a negated comparison because NaN compares false with everything; `v <= 0` would let
  // it through to the cast.
  if (!(v > 0)) return 0;
  // Converting a double outside the DWORD range is undefined, so 5e9 is answered as 0xFFFFFFFF
  // before the cast.
  return v >= 4294967295.0 ? 0xFFFFFFFFu : (DWORD)v;
}

// Opens the file just long enough to describe one stream; `in` closes it on every return.
HRESULT OpenReadStream(const std::string& path, DWORD fccType, LONG nth, PAVISTREAM* out) {
  CInput in;
  if (!in.Open(path)) return AVIERR_FILEOPEN;
  AVMediaType want = fccType == streamtypeAUDIO ? AVMEDIA_TYPE_AUDIO : AVMEDIA_TYPE_VIDEO;
  // Type 0 accepts video and audio alike; `want` is not consulted then.
  if (fccType != streamtypeAUDIO && fccType != streamtypeVIDEO && fccType != 0) return AVIERR_NODATA;
  LONG seen = 0;
  for (unsigned i = 0; i < in.ctx->nb_streams; ++i) {
    AVStream* st = in.ctx->streams[i];
    if (fccType ? st->codecpar->codec_type != want
                : st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO && st->codecpar->codec_type != AVMEDIA_TYPE_AUDIO)
      continue;
    // Counts matching streams alone. In a file of video, audio, audio, asking for audio with nth 1
    // skips index 1 and takes index 2.
    if (seen++ != nth) continue;
    AVISTREAMINFOW info{};
    std::vector<BYTE> format;
    AVCodecParameters* par = st->codecpar;
    double seconds = in.ctx->duration > 0 ? in.ctx->duration / (double)AV_TIME_BASE : 0;
    // The stream's own length is preferred to the container's, as streams of one file can differ.
    // An unknown duration is negative and fails both tests, leaving 0 seconds.
    if (st->duration > 0) seconds = st->duration * av_q2d(st->time_base);
    if (par->codec_type == AVMEDIA_TYPE_VIDEO) {
      info.fccType = streamtypeVIDEO;
      info.fccHandler = par->codec_tag;
      // The average rate first, then libavformat's estimate, then 30 frames a second, so rate and
      // scale are not left at zero for a file that declares no rate.
      AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
      if (rate.num <= 0) rate = AVRational{30, 1};
      info.dwRate = (DWORD)rate.num;
      info.dwScale = (DWORD)rate.den;
      // Without a declared frame count the length is estimated and rounded: 10 s at 30000/1001 is
      // 299.7 frames, and adding 0.5 before the cut gives 300.
      info.dwLength = HeaderCount(st->nb_frames > 0 ? (double)st->nb_frames : seconds * av_q2d(rate) + 0.5);
      info.rcFrame = RECT{0, 0, par->width, par->height};
      BITMAPINFOHEADER bih{};
      bih.biSize = sizeof(bih);
      bih.biWidth = par->width;
      bih.biHeight = par->height;
      bih.biPlanes = 1;
      // 24 stands in when the file does not say how many bits a pixel has.
      bih.biBitCount = par->bits_per_coded_sample ? (WORD)par->bits_per_coded_sample : 24;
      bih.biCompression = par->codec_tag;
      format.assign(reinterpret_cast<BYTE*>(&bih), reinterpret_cast<BYTE*>(&bih) + sizeof(bih));
    } else {
      info.fccType = streamtypeAUDIO;
      int channels = par->ch_layout.nb_channels;
      int bits = av_get_bits_per_sample(par->codec_id);
      // Blocks a second as bytes a second over the block size; where the bytes overflow the
      // header the same rate is given as samples over 1.
      const int64_t block = std::max(1, par->block_align), rate = std::max(0, par->sample_rate);
      // For 44100 Hz with 4 byte blocks the rate is 176400 over scale 4, again 44100 blocks a
      // second. The product is computed in 64 bits, so the test itself does not wrap.
      const bool fits = rate * block <= 0xFFFFFFFFll;
      info.dwScale = fits ? (DWORD)block : 1;
      info.dwRate = (DWORD)(fits ? rate * block : rate);
      info.dwSampleSize = (DWORD)block;
      // Counted in sample frames, not bytes: 2 s at 44100 Hz gives 88200.
      info.dwLength = HeaderCount(seconds * rate + 0.5);
      WAVEFORMATEX wf{};
      wf.wFormatTag = par->codec_tag ? (WORD)par->codec_tag : (WORD)WAVE_FORMAT_PCM;
      wf.nChannels = (WORD)channels;
      wf.nSamplesPerSec = (DWORD)par->sample_rate;
      wf.wBitsPerSample = (WORD)bits;
      wf.nBlockAlign = (WORD)par->block_align;
      // Uses the declared block size, not `block`: a stream that declares 0 gets 0 bytes a second
      // here, while the divisor above was raised to 1.
      wf.nAvgBytesPerSec = (DWORD)std::min<int64_t>(rate * std::max(0, par->block_align), 0xFFFFFFFFll);
      format.assign(reinterpret_cast<BYTE*>(&wf), reinterpret_cast<BYTE*>(&wf) + sizeof(wf));
    }
    *out = new CReadStream(path, (int)i, info, std::move(format));
    return AVIERR_OK;
  }
  return AVIERR_NODATA;
}

}  // namespace

// ---- the exports ----------------------------------------------------------------------------

void VFWAPI AVIFileInit() {}
void VFWAPI AVIFileExit() {}

HRESULT VFWAPI AVIFileOpenW(PAVIFILE* ppfile, LPCWSTR szFile, UINT uMode, const CLSID*) {
  if (!ppfile) return AVIERR_BADPARAM;
  *ppfile = nullptr;
  if (!szFile) return AVIERR_BADPARAM;
  if (!(uMode & OF_CREATE) || !(uMode & (OF_WRITE | OF_READWRITE))) return AVIERR_UNSUPPORTED;  // opening for reading: AVIStreamOpenFromFileW
  auto* file = new CAviWriter(VfwNativePath(szFile));
  HRESULT hr = file->Open();
  if (hr != AVIERR_OK) {
    // Dropping the reference runs Close, which frees the context although the file could not be
    // opened.
    file->Release();
    return hr;
  }
  *ppfile = file;
  return AVIERR_OK;
}

ULONG VFWAPI AVIFileAddRef(PAVIFILE pfile) { return pfile ? pfile->AddRef() : 0; }
ULONG VFWAPI AVIFileRelease(PAVIFILE pfile) { return pfile ? pfile->Release() : 0; }

HRESULT VFWAPI AVIFileCreateStreamW(PAVIFILE pfile, PAVISTREAM* ppavi, AVISTREAMINFOW* psi) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  // The cast gives null for a null handle and for a file that is not a writer, and both are
  // refused below.
  auto* file = dynamic_cast<CAviWriter*>(pfile);
  if (!file || !psi) return AVIERR_BADPARAM;
  int index = -1;
  HRESULT hr = file->AddTrack(*psi, &index);
  if (hr != AVIERR_OK) return hr;
  *ppavi = new CWriteStream(file, index, false);
  return AVIERR_OK;
}

HRESULT VFWAPI AVIFileGetStream(PAVIFILE, PAVISTREAM* ppavi, DWORD, LONG) {
  if (ppavi) *ppavi = nullptr;
  return AVIERR_NODATA;
}

HRESULT VFWAPI AVIMakeCompressedStream(PAVISTREAM* ppsCompressed, PAVISTREAM psSource, AVICOMPRESSOPTIONS* lpOptions,
                                       const CLSID*) {
  if (!ppsCompressed) return AVIERR_BADPARAM;
  *ppsCompressed = nullptr;
  auto* source = dynamic_cast<CWriteStream*>(psSource);
  if (!source || !lpOptions) return AVIERR_BADPARAM;
  // The settings go into the track that `source` already writes to; no second track is made. Until
  // the header is written, a later call replaces the choice of an earlier one.
  CTrack& t = source->File()->Track(source->TrackIndex());
  if (t.stream) return AVIERR_READONLY;
  DWORD handler = lpOptions->fccHandler;
  if (handler == 0 || handler == comptypeDIB) {
    t.compress = false;
  } else {
    VfwCodec codec;
    // Looked up before the track is touched, so an unknown compressor leaves its settings as they
    // were.
    if (!VfwFindCodec(ICTYPE_VIDEO, handler, &codec) || codec.codec == AV_CODEC_ID_NONE) return AVIERR_NOCOMPRESSOR;
    t.compress = true;
    t.codec = codec;
    t.handler = handler;
    t.quality = lpOptions->dwQuality;
    // The interval counts only if its flag is set; 0 makes OpenVideoEncoder use its default of 12.
    t.keyFrameEvery = (lpOptions->dwFlags & AVICOMPRESSF_KEYFRAMES) ? lpOptions->dwKeyFrameEvery : 0;
  }
  *ppsCompressed = new CWriteStream(source->File(), source->TrackIndex(), t.compress);
  return AVIERR_OK;
}

HRESULT VFWAPI AVIStreamSetFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG cbFormat) {
  return pavi ? pavi->SetFormat(lPos, lpFormat, cbFormat) : AVIERR_BADHANDLE;
}

HRESULT VFWAPI AVIStreamReadFormat(PAVISTREAM pavi, LONG lPos, LPVOID lpFormat, LONG* lpcbFormat) {
  return pavi ? pavi->ReadFormat(lPos, lpFormat, lpcbFormat) : AVIERR_BADHANDLE;
}

HRESULT VFWAPI AVIStreamWrite(PAVISTREAM pavi, LONG lStart, LONG lSamples, LPVOID lpBuffer, LONG cbBuffer,
                              DWORD dwFlags, LONG* plSampWritten, LONG* plBytesWritten) {
  return pavi ? pavi->Write(lStart, lSamples, lpBuffer, cbBuffer, dwFlags, plSampWritten, plBytesWritten)
              : AVIERR_BADHANDLE;
}

HRESULT VFWAPI AVIStreamInfoW(PAVISTREAM pavi, AVISTREAMINFOW* psi, LONG lSize) {
  if (!pavi || !psi) return AVIERR_BADPARAM;
  AVISTREAMINFOW info;
  HRESULT hr = pavi->Info(&info);
  // Callers may pass a smaller structure and get its leading part. A size of zero or less copies
  // nothing and still succeeds.
  if (hr == AVIERR_OK) std::memcpy(psi, &info, std::min<size_t>(lSize > 0 ? (size_t)lSize : 0, sizeof(info)));
  return hr;
}

// A null stream or a failed Info answers -1, which tells them from an empty stream's 0.
LONG VFWAPI AVIStreamLength(PAVISTREAM pavi) {
  AVISTREAMINFOW info{};
  return pavi && pavi->Info(&info) == AVIERR_OK ? (LONG)info.dwLength : -1;
}

ULONG VFWAPI AVIStreamAddRef(PAVISTREAM pavi) { return pavi ? pavi->AddRef() : 0; }
ULONG VFWAPI AVIStreamRelease(PAVISTREAM pavi) { return pavi ? pavi->Release() : 0; }

HRESULT VFWAPI AVIStreamOpenFromFileW(PAVISTREAM* ppavi, LPCWSTR szFile, DWORD fccType, LONG lParam, UINT,
                                      const CLSID*) {
  if (!ppavi) return AVIERR_BADPARAM;
  *ppavi = nullptr;
  if (!szFile || lParam < 0) return AVIERR_BADPARAM;
  return OpenReadStream(VfwNativePath(szFile), fccType, lParam, ppavi);
}

HRESULT VFWAPI CreateEditableStream(PAVISTREAM* ppsEditable, PAVISTREAM psSource) {
  if (!ppsEditable) return AVIERR_BADPARAM;
  *ppsEditable = nullptr;
  // Only a stream read from a file can be copied; null and write streams are refused. The copy has
  // its own reference count and may outlive the source.
  auto* source = dynamic_cast<CReadStream*>(psSource);
  if (!source) return AVIERR_UNSUPPORTED;
  *ppsEditable = source->Copy();
  return AVIERR_OK;
}

namespace {

// One stream being saved: its source, and, when its options name a compressor for a stream
// coded otherwise, the decoder and encoder between them.
struct CSaved {
  // Each saved stream opens its source by itself, even when two come from the same file, so each
  // can be read at its own pace without buffering packets for the other.
  CInput in;
  // `from` belongs to the input context and `to` to the output context, so the destructor leaves
  // both alone.
  AVStream* from = nullptr;
  AVStream* to = nullptr;
  AVPacket* next = nullptr;  // the next packet to write, in the output's form; null at the end
  // Seconds, like `done`, which is the latest packet time written. The two give the percentage.
  double duration = 0;
  double done = 0;
  bool video = false;
  AVCodecContext* decoder = nullptr;
  AVCodecContext* encoder = nullptr;
  SwsContext* scaler = nullptr;
  AVFrame* picture = nullptr;
  AVFrame* converted = nullptr;
  AVPacket* read = nullptr;
  // Pictures sent to the encoder so far, which is also the timestamp of the next one.
  int64_t frames = 0;
  // End of input travels in two steps: `sourceEnded` once the decoder has been told to give up its
  // last pictures, `flushed` once the encoder has been told to give up its last packets.
  bool sourceEnded = false, flushed = false;
  ~CSaved() {
    av_packet_free(&next);
    av_packet_free(&read);
    av_frame_free(&picture);
    av_frame_free(&converted);
    sws_freeContext(scaler);
    avcodec_free_context(&decoder);
    avcodec_free_context(&encoder);
  }

  // The next source packet of this stream, or false at its end.
  bool ReadSource(AVPacket* p) {
    // On success the caller owns the packet's data. Packets of the file's other streams are
    // released and skipped.
    for (;;) {
      if (av_read_frame(in.ctx, p) < 0) return false;
      if (p->stream_index == from->index) return true;
      av_packet_unref(p);
    }
  }
  // Moves `next` on; false when the encoding failed.
  bool Advance() {
    if (!next) next = av_packet_alloc();
    if (!encoder) {
      // Freeing sets `next` to null, which AVISaveVW takes as the end of this stream.
      if (!ReadSource(next)) av_packet_free(&next);
      return true;
    }
    // Works backwards from what is needed: ask the encoder for a packet, if it has none ask the
    // decoder for a picture, and if that has none feed it a source packet. Each round moves one
    // stage and starts again at the encoder.
    for (;;) {
      int r = avcodec_receive_packet(encoder, next);
      if (r == 0) {
        // Copied and encoded packets are then both in the source's time base, and AVISaveVW
        // handles them alike.
        av_packet_rescale_ts(next, encoder->time_base, from->time_base);  // written as a source packet
        return true;
      }
      if (r == AVERROR_EOF) {
        av_packet_free(&next);
        return true;
      }
      if (r != AVERROR(EAGAIN)) return false;
      // The encoder wants a picture: decode the next one.
      r = avcodec_receive_frame(decoder, picture);
      if (r == 0) {
        // The encoder may still refer to the previous picture's buffer, so it must not be
        // overwritten in place.
        if (av_frame_make_writable(converted) < 0) return false;
        sws_scale(scaler, picture->data, picture->linesize, 0, picture->height, converted->data, converted->linesize);
        // Pictures are numbered evenly in the encoder's time base: at 1/25, picture 50 falls at 2
        // s. The source's own timestamps are not used.
        converted->pts = frames++;
        av_frame_unref(picture);
        if (avcodec_send_frame(encoder, converted) < 0) return false;
        continue;
      }
      if (r == AVERROR_EOF) {
        // The end is signalled once, since an encoder refuses a second one. The loop then collects
        // the remaining packets until AVERROR_EOF.
        if (!flushed && avcodec_send_frame(encoder, nullptr) < 0) return false;
        flushed = true;
        continue;
      }
      if (r != AVERROR(EAGAIN)) return false;
      if (!read) read = av_packet_alloc();
      if (!sourceEnded && ReadSource(read)) {
        const int sent = avcodec_send_packet(decoder, read);
        // The decoder keeps its own reference to what it needs, so the packet can be released
        // whether or not sending worked.
        av_packet_unref(read);
        if (sent < 0) return false;
      } else if (!sourceEnded) {
        sourceEnded = true;
        // A null packet makes the decoder hand out the pictures it holds back and then report
        // AVERROR_EOF.
        avcodec_send_packet(decoder, nullptr);
      }
    }
  }
  // Sets up the compressor of the options on a video stream coded otherwise; AVIERR_OK when
  // none is needed.
  HRESULT UseCompressor(const AVICOMPRESSOPTIONS& o, const AVFormatContext* out) {
    if (o.fccHandler == 0 || o.fccHandler == comptypeDIB) return AVIERR_OK;
    VfwCodec vfw;
    if (!VfwFindCodec(ICTYPE_VIDEO, o.fccHandler, &vfw) || vfw.codec == AV_CODEC_ID_NONE) return AVIERR_NOCOMPRESSOR;
    if (vfw.codec == from->codecpar->codec_id) return AVIERR_OK;  // already in that form: copied
    const AVCodec* codec = avcodec_find_decoder(from->codecpar->codec_id);
    if (!codec || !(decoder = avcodec_alloc_context3(codec)) ||
        avcodec_parameters_to_context(decoder, from->codecpar) < 0 || avcodec_open2(decoder, codec, nullptr) < 0)
      return AVIERR_UNSUPPORTED;
    // A time base is the inverse of a frame rate, so 25/1 becomes 1/25 and one tick is one
    // picture. Without a known rate the stream's own time base is used.
    AVRational rate = from->avg_frame_rate.num > 0 ? av_inv_q(from->avg_frame_rate) : from->time_base;
    HRESULT hr = OpenVideoEncoder(vfw, o.dwQuality, (o.dwFlags & AVICOMPRESSF_KEYFRAMES) ? o.dwKeyFrameEvery : 0,
                                  from->codecpar->width, from->codecpar->height, rate, out, &encoder);
    if (hr != AVIERR_OK) return hr;
    picture = av_frame_alloc();
    converted = av_frame_alloc();
    if (!picture || !converted) return AVIERR_MEMORY;
    converted->format = encoder->pix_fmt;
    converted->width = encoder->width;
    converted->height = encoder->height;
    if (av_frame_get_buffer(converted, 0) < 0) return AVIERR_MEMORY;
    scaler = sws_getContext(decoder->width, decoder->height, decoder->pix_fmt, encoder->width, encoder->height,
                            encoder->pix_fmt, SWS_BILINEAR, nullptr, nullptr, nullptr);
    if (!scaler) return AVIERR_INTERNAL;
    // Replaces the parameters AVISaveVW copied from the source, so this has to run after that copy
    // and before the header is written.
    if (avcodec_parameters_from_context(to->codecpar, encoder) < 0) return AVIERR_INTERNAL;
    // The copy above brings the encoder's tag with it; zero leaves the choice to the muxer.
    to->codecpar->codec_tag = 0;
    return AVIERR_OK;
  }
};

// Whether an audio format asked for is the stream's own (the save copies packets, it does not
// convert sound).
bool SameAudioFormat(const AVICOMPRESSOPTIONS& o, const AVCodecParameters* par) {
  // 16 bytes reach through wBitsPerSample, the last field compared below, so a format without
  // cbSize is enough.
  if (!o.lpFormat || o.cbFormat < 16) return true;  // no format given: the stream's own
  const auto* f = static_cast<const WAVEFORMATEX*>(o.lpFormat);
  const WORD tag = par->codec_tag ? (WORD)par->codec_tag : (WORD)WAVE_FORMAT_PCM;
  // A bit depth of 0 in the request matches any stream, as compressed formats have no fixed sample
  // size.
  return f->wFormatTag == tag && f->nChannels == par->ch_layout.nb_channels &&
         f->nSamplesPerSec == (DWORD)par->sample_rate &&
         (f->wBitsPerSample == 0 || f->wBitsPerSample == av_get_bits_per_sample(par->codec_id));
}

}  // namespace

HRESULT VFWAPI AVISaveVW(LPCWSTR szFile, const CLSID*, AVISAVECALLBACK lpfnCallback, int nStreams, PAVISTREAM* ppavi,
                         LPAVICOMPRESSOPTIONS* plpOptions) {
  if (!szFile || nStreams <= 0 || !ppavi) return AVIERR_BADPARAM;
  std::vector<std::unique_ptr<CSaved>> saved;
  std::string path = VfwNativePath(szFile);
  AVFormatContext* out = nullptr;
  if (avformat_alloc_output_context2(&out, nullptr, "avi", path.c_str()) < 0 || !out) return AVIERR_MEMORY;
  // The common way out on errors. Inputs are closed and the output file is closed before it is
  // removed. `remove` is false until avio_open has succeeded, so an earlier error does not delete
  // a file that was already at that path.
  auto fail = [&](HRESULT hr, bool remove) {
    saved.clear();
    if (out->pb) avio_closep(&out->pb);
    avformat_free_context(out);
    if (remove) std::remove(path.c_str());
    return hr;
  };
  // Without options the streams are interleaved by time. With options, as the platform does:
  // interleaved when an option asks for it, the other streams' packets put before each block of
  // that many frames of the first video stream; otherwise one stream after the other.
  enum { kByTime, kInBlocks, kOneAfterAnother } order = plpOptions ? kOneAfterAnother : kByTime;
  DWORD every = 1;
  // The first option that asks for interleaving sets the block length; later ones do not change
  // it.
  for (int i = 0; plpOptions && i < nStreams; ++i)
    if (plpOptions[i] && (plpOptions[i]->dwFlags & AVICOMPRESSF_INTERLEAVE) && order != kInBlocks) {
      order = kInBlocks;
      every = std::max<DWORD>(1, plpOptions[i]->dwInterleaveEvery);
    }
  for (int i = 0; i < nStreams; ++i) {
    std::string source;
    int index = 0;
    // Only streams that can name a file and an index can be saved, because the packets are read
    // from that file again.
    if (!ppavi[i] || !ppavi[i]->Source(&source, &index)) return fail(AVIERR_UNSUPPORTED, false);
    auto s = std::make_unique<CSaved>();
    if (!s->in.Open(source) || index >= (int)s->in.ctx->nb_streams) return fail(AVIERR_FILEREAD, false);
    s->from = s->in.ctx->streams[index];
    s->video = s->from->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
    s->to = avformat_new_stream(out, nullptr);
    if (!s->to || avcodec_parameters_copy(s->to->codecpar, s->from->codecpar) < 0) return fail(AVIERR_MEMORY, false);
    s->to->codecpar->codec_tag = 0;  // the AVI muxer's own tag for the codec
    // A wish rather than a setting: the muxer may pick another time base when the header is
    // written, so each packet is rescaled below.
    s->to->time_base = s->from->time_base;
    s->duration = s->from->duration > 0 ? s->from->duration * av_q2d(s->from->time_base)
                                        : std::max<int64_t>(s->in.ctx->duration, 0) / (double)AV_TIME_BASE;
    const AVICOMPRESSOPTIONS* o = plpOptions ? plpOptions[i] : nullptr;
    // Must run before the header is written, as it may change the stream's codec parameters.
    if (o && s->video) {
      HRESULT hr = s->UseCompressor(*o, out);
      if (hr != AVIERR_OK) return fail(hr, false);
    } else if (o && !SameAudioFormat(*o, s->from->codecpar)) {
      return fail(AVIERR_BADFORMAT, false);
    }
    saved.push_back(std::move(s));
  }
  // The block length of the interleaving, in seconds of the first video stream.
  double block = 0;
  // Stays 0 when there is no video stream; block order then falls back to order by time.
  for (auto& s : saved)
    if (s->video && block == 0) {
      AVRational rate = s->from->avg_frame_rate.num > 0 ? s->from->avg_frame_rate : s->from->r_frame_rate;
      // With 25 frames a block at 25 frames a second a block lasts 1 s; 30 is assumed when the
      // rate is unknown.
      block = every / (rate.num > 0 ? av_q2d(rate) : 30.0);
    }
  if (avio_open(&out->pb, path.c_str(), AVIO_FLAG_WRITE) < 0) return fail(AVIERR_FILEOPEN, false);
  if (avformat_write_header(out, nullptr) < 0) return fail(AVIERR_FILEWRITE, true);
  // The selection below compares the waiting packets, so every stream needs its first one before
  // the loop starts.
  for (auto& s : saved)
    if (!s->Advance()) return fail(AVIERR_INTERNAL, true);
  double total = 0;
  for (auto& s : saved) total += s->duration;
  // Starts at -1 so that 0 percent is reported too.
  int reported = -1;
  for (;;) {
    // The stream whose next packet comes first in the file's order.
    CSaved* first = nullptr;
    double firstTime = 0, firstKey = 0;
    for (size_t i = 0; i < saved.size(); ++i) {
      CSaved* s = saved[i].get();
      if (!s->next) continue;
      // Packets are stored in decoding order, so the decoding time decides where there is one. A
      // packet without any timestamp counts as standing at the stream's last known time.
      int64_t ts = s->next->dts != AV_NOPTS_VALUE ? s->next->dts : s->next->pts;
      double t = ts == AV_NOPTS_VALUE ? s->done : ts * av_q2d(s->from->time_base);
      double key = t;
      if (order == kOneAfterAnother) {
        // The stream's position is the key, so the first stream is written to its end before the
        // second begins.
        key = (double)i;
      } else if (order == kInBlocks && !s->video && block > 0) {
        // With 1 s blocks, sound at 1.4 s gets a key just under 1.0. It goes after the frame at
        // 0.96 s but before the one at 1.0 s.
        key = std::floor(t / block) * block - 1e-9;  // a block's sound before its frames
      }
      // Equal keys go by time, which keeps the sound packets of one block in order; equal times go
      // to the stream listed first.
      if (!first || key < firstKey || (key == firstKey && t < firstTime)) {
        first = s;
        firstTime = t;
        firstKey = key;
      }
    }
    if (!first) break;
    // Held to the maximum so that progress does not run backwards when a timestamp does.
    first->done = std::max(first->done, firstTime);
    AVPacket* p = first->next;
    av_packet_rescale_ts(p, first->from->time_base, first->to->time_base);
    p->stream_index = first->to->index;
    p->pos = -1;
    // Written in this order: the muxer's own interleaving would sort the packets by time.
    // av_write_frame leaves the packet to its caller.
    const bool wrote = av_write_frame(out, p) >= 0 && !(out->pb && out->pb->error < 0);
    av_packet_unref(p);
    if (!wrote) return fail(AVIERR_FILEWRITE, true);
    if (!first->Advance()) return fail(AVIERR_INTERNAL, true);
    if (lpfnCallback) {
      double done = 0;
      // A finished stream counts in full, as its last packet starts before its end. With two 10 s
      // streams, one at 5 s and one finished, 15 of 20 gives 75 percent.
      for (auto& s : saved) done += s->next ? std::min(s->done, s->duration) : s->duration;
      int percent = total > 0 ? (int)(done * 100.0 / total) : 0;
      // The callback is asked when the whole percentage changes, not for each packet.
      if (percent != reported) {
        reported = percent;
        if (lpfnCallback(percent)) return fail(AVIERR_USERABORT, true);
      }
    }
  }
  if (av_write_trailer(out) < 0) return fail(AVIERR_FILEWRITE, true);
  // Skipped if the loop has reported 100 already. TRUE here still cancels, and the complete file
  // is removed.
  if (lpfnCallback && reported != 100 && lpfnCallback(100)) return fail(AVIERR_USERABORT, true);
  saved.clear();
  // Closing flushes the last buffered bytes, so a full disk may show only now. The pointer is null
  // afterwards, which keeps `fail` from closing it again.
  if (avio_closep(&out->pb) < 0) return fail(AVIERR_FILEWRITE, true);
  avformat_free_context(out);
  return AVIERR_OK;
}

LONG VFWAPI AVISaveOptionsFree(int nStreams, LPAVICOMPRESSOPTIONS* plpOptions) {
  if (!plpOptions) return AVIERR_BADPARAM;
  for (int i = 0; i < nStreams; ++i) {
    AVICOMPRESSOPTIONS* o = plpOptions[i];
    if (!o) continue;
    // Allocated with GlobalAlloc (GMEM_FIXED), as the platform's option dialogs allocate them.
    if (o->lpFormat) GlobalFree(o->lpFormat);
    if (o->lpParms) GlobalFree(o->lpParms);
    // Cleared after freeing, so a second call with the same records frees nothing twice.
    o->lpFormat = nullptr;
    o->cbFormat = 0;
    o->lpParms = nullptr;
    o->cbParms = 0;
  }
  return AVIERR_OK;
}
