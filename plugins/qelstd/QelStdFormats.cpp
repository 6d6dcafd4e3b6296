/*
 * Decodes PNG, JPEG, TIFF, WebP, GIF, BMP and camera RAW data held in memory. OpenStdImage picks a
 * class by the leading bytes and returns an object only after its header check or Start has
 * succeeded; Describe then reports a page, and Decode obtains memory through AllocatePicture and
 * fills it row by row. Eight-bit pictures are written blue first, while 16-bit TIFF and RAW
 * mosaics use 64-bit pixels with red in the lowest word. The objects keep pointers to the caller's
 * bytes, which must outlive them. Damaged input ends in false or a null pointer.
 */
#include "QelStdFormats.h"

#include <csetjmp>
#include <cstdio>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

#include <gif_lib.h>
#include <jpeglib.h>
#include <libraw/libraw.h>
#include <png.h>
#include <tiffio.h>
#include <webp/decode.h>
#include <webp/demux.h>

#include "XTransLayout.h"
#include "dng_opcode_warp.h"


// The Windows headers are kept out of this file: their integer type names clash with the image
// libraries' own.
namespace {
// The same packing as MakeFormatCode, repeated because that one's header brings in the Windows
// headers. Both must agree, as the host compares the codes: "GIF " becomes 0x20464947.
constexpr uint32_t StdFormatCode(const char (&text)[5]) {
  return uint32_t(uint8_t(text[0])) | uint32_t(uint8_t(text[1])) << 8 | uint32_t(uint8_t(text[2])) << 16 |
         uint32_t(uint8_t(text[3])) << 24;
}
}  // namespace

namespace {

// The size is tested first, so a file shorter than the signature is not read past its end.
bool StartsWith(const uint8_t* data, size_t size, const void* magic, size_t n) {
  return size >= n && memcmp(data, magic, n) == 0;
}

// The size is checked before the callback is asked for memory. Afterwards top is the first visible
// row and the stride may be negative, so rows have to be reached through Row and not by assuming
// that they follow each other upwards in memory.
bool AllocatePicture(StdPicture& out, int width, int height, int bits) {
  if (!StdSizeIsSane(width, height) || !out.allocate) return false;
  out.width = width;
  out.height = height;
  out.bits = bits;
  out.top = out.allocate(out.context, width, height, bits, &out.stride);
  return out.top != nullptr;
}

// Pages composed in a buffer of their own (animations) are copied into the picture's rows.
bool CopyPixelsToPicture(StdPicture& out, const std::vector<uint8_t>& pixels, int width, int height, int bits) {
  if (!AllocatePicture(out, width, height, bits)) return false;
  size_t rowBytes = size_t(width) * size_t(bits / 8);
  // The source rows are packed without padding while the target rows follow their own stride, so
  // one copy of the whole block would shift the rows.
  for (int y = 0; y < height; ++y) memcpy(out.Row(y), pixels.data() + rowBytes * size_t(y), rowBytes);
  return true;
}

// ---- PNG ----
struct PngReadState {
  const uint8_t* data;
  size_t size;
  // Never exceeds size, because PngRead advances it only after checking what is left; the
  // subtraction there cannot wrap for that reason.
  size_t at;
};

void PngRead(png_structp png, png_bytep out, png_size_t n) {
  PngReadState* state = static_cast<PngReadState*>(png_get_io_ptr(png));
  if (state->size - state->at < n) png_error(png, "truncated");
  memcpy(out, state->data + state->at, n);
  state->at += n;
}

void PngWarning(png_structp, png_const_charp) {}
// The library requires that its error function does not return. The jump lands at the setjmp in
// Run, which then cleans up and reports failure.
void PngError(png_structp png, png_const_charp) { longjmp(png_jmpbuf(png), 1); }

class PngImage : public StdImage {
 public:
  PngImage(const uint8_t* data, size_t size) : m_data(data), m_size(size) { formatCode = StdFormatCode("PNG "); }
  bool Describe(int page, StdPageInfo& info) override {
    if (page != 0) return false;
    return Run(info, nullptr);
  }
  bool Decode(int page, StdPicture& out) override {
    StdPageInfo info;
    return page == 0 && Run(info, &out);
  }

 private:
  // Describe passes no picture and stops after the header; Decode goes through the same checks and
  // then reads the pixels. Each call builds its own reader from the start of the data, so nothing
  // carries over from one call to the next.
  bool Run(StdPageInfo& info, StdPicture* out) {
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, PngError, PngWarning);
    if (!png) return false;
    png_infop pngInfo = png_create_info_struct(png);
    PngReadState state{m_data, m_size, 0};
    // Declared ahead of setjmp so that a jump out of the library does not skip its destructor; an
    // object created inside the guarded block would be lost.
    std::vector<png_bytep> rows;
    // volatile: used after a longjmp from the library's error path.
    volatile bool ok = false;
    if (pngInfo && setjmp(png_jmpbuf(png)) == 0) {
      png_set_read_fn(png, &state, PngRead);
      // Must precede png_read_info, so that the library itself turns down an oversized header
      // while reading it.
      png_set_user_limits(png, kStdMaxSide, kStdMaxSide);
      png_read_info(png, pngInfo);
      png_uint_32 width = png_get_image_width(png, pngInfo), height = png_get_image_height(png, pngInfo);
      int colorType = png_get_color_type(png, pngInfo);
      int depth = png_get_bit_depth(png, pngInfo);
      // A tRNS chunk counts as alpha too: png_set_expand turns it into a full channel, so a
      // palette picture with transparent entries becomes 32-bit.
      bool alpha = (colorType & PNG_COLOR_MASK_ALPHA) || png_get_valid(png, pngInfo, PNG_INFO_tRNS);
      info.width = int(width);
      info.height = int(height);
      info.grey = !(colorType & PNG_COLOR_MASK_COLOR);
      info.bitsPerSample = depth;
      info.samples = png_get_channels(png, pngInfo);
      // Deflate gives at most 1032 bytes for one: rows of more bytes than that many times the
      // file cannot be in it (refused before their memory is taken).
      if (!StdSizeIsSane(width, height) || uint64_t(png_get_rowbytes(png, pngInfo) + 1) * height > uint64_t(m_size) * 1032) {
        ok = false;
      } else if (!out) {
        ok = true;
      } else {
        // These steps bring every colour type to 8-bit BGR or BGRA: palettes, low-depth grey and
        // tRNS are expanded, 16-bit samples are cut to 8 and grey is spread over three channels.
        // They must all be set before png_read_update_info, which works out the new row size.
        png_set_expand(png);
        png_set_strip_16(png);
        png_set_gray_to_rgb(png);
        png_set_bgr(png);
        if (!alpha) png_set_strip_alpha(png);
        png_set_interlace_handling(png);
        png_read_update_info(png, pngInfo);
        int bits = alpha ? 32 : 24;
        // Guards the row writes: after the conversions a row must be exactly as long as the
        // picture's, for instance 300 bytes for 100 pixels without alpha. A conversion that gave
        // another layout would write past the rows.
        if (png_get_rowbytes(png, pngInfo) == size_t(width) * size_t(bits / 8) &&
            AllocatePicture(*out, int(width), int(height), bits)) {
          rows.resize(height);
          // The library writes into the picture itself through these pointers. It needs them all
          // at once because an interlaced file visits the rows in several passes.
          for (png_uint_32 y = 0; y < height; ++y) rows[y] = out->Row(int(y));
          png_read_image(png, rows.data());
          png_read_end(png, nullptr);  // a file cut before its end is damaged
          ok = true;
        }
      }
    }
    // Reached on success, on refusal and after a jump. The info pointer may be null when its
    // creation failed, and then only the reader is released.
    png_destroy_read_struct(&png, pngInfo ? &pngInfo : nullptr, nullptr);
    return ok;
  }
  const uint8_t* m_data;
  size_t m_size;
};

// ---- JPEG ----
struct JpegError {
  // Must stay the first member: the handlers receive a pointer to it and cast that to JpegError to
  // reach the jump buffer.
  jpeg_error_mgr manager;
  jmp_buf jump;
};

// Replaces the library's default handler, which would end the whole process.
void JpegErrorExit(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }
void JpegOutputMessage(j_common_ptr) {}
// Warnings (a file cut short, corrupt data) end the decode: a damaged file is a failure, not a
// picture filled with grey.
void JpegEmitMessage(j_common_ptr info, int level) {
  if (level < 0) longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

class JpegImage : public StdImage {
 public:
  JpegImage(const uint8_t* data, size_t size) : m_data(data), m_size(size) { formatCode = StdFormatCode("JPEG"); }
  bool Describe(int page, StdPageInfo& info) override { return page == 0 && Run(info, nullptr); }
  bool Decode(int page, StdPicture& out) override {
    StdPageInfo info;
    return page == 0 && Run(info, &out);
  }

 private:
  // Works like the PNG reader: without a picture it stops after the header, and each call starts
  // afresh from the stored bytes.
  bool Run(StdPageInfo& info, StdPicture* out) {
    jpeg_decompress_struct jpeg;
    JpegError error;
    // The standard setup fills in all handlers, so the replacements have to come after it.
    jpeg.err = jpeg_std_error(&error.manager);
    error.manager.error_exit = JpegErrorExit;
    error.manager.output_message = JpegOutputMessage;
    error.manager.emit_message = JpegEmitMessage;
    volatile bool ok = false;
    jpeg_create_decompress(&jpeg);
    if (setjmp(error.jump) == 0) {
      jpeg_mem_src(&jpeg, m_data, (unsigned long)m_size);
      jpeg_read_header(&jpeg, TRUE);
      info.width = int(jpeg.image_width);
      info.height = int(jpeg.image_height);
      info.samples = jpeg.num_components;
      info.grey = jpeg.num_components == 1;
      // Every 8 x 8 block of a Huffman-coded picture takes at least one bit of the file (its DC
      // code): one of fewer bits than its blocks is refused before its size is allocated.
      const uint64_t blocks = uint64_t((jpeg.image_width + 7) / 8) * ((jpeg.image_height + 7) / 8);
      // A file of 1,000 bytes may claim at most 8,000 blocks, which is 512,000 pixels. Arithmetic
      // coding can spend less than one bit on a block, so the bound does not apply to it.
      if (!jpeg.arith_code && blocks > uint64_t(m_size) * 8) {
        ok = false;
      } else if (StdSizeIsSane(jpeg.image_width, jpeg.image_height)) {
        if (!out) {
          ok = true;
        } else {
          // Has to be set between reading the header and starting the decode. The library widens
          // grey to three equal channels here, so a grey file also gives 24 bits while info.grey
          // still tells what it was.
          jpeg.out_color_space = JCS_EXT_BGR;
          jpeg_start_decompress(&jpeg);
          if (jpeg.output_components == 3 && AllocatePicture(*out, int(jpeg.output_width), int(jpeg.output_height), 24)) {
            while (jpeg.output_scanline < jpeg.output_height) {
              JSAMPROW row = out->Row(int(jpeg.output_scanline));
              jpeg_read_scanlines(&jpeg, &row, 1);
            }
            // Success is noted only after this call, since a warning raised while the rest of the
            // file is read still jumps out and leaves the result false.
            jpeg_finish_decompress(&jpeg);
            ok = true;
          }
        }
      }
    }
    jpeg_destroy_decompress(&jpeg);
    return ok;
  }
  const uint8_t* m_data;
  size_t m_size;
};

// ---- TIFF (pages) ----
struct TiffMemory {
  const uint8_t* data;
  size_t size;
  toff_t at;
};

tsize_t TiffRead(thandle_t h, tdata_t out, tsize_t n) {
  TiffMemory* m = static_cast<TiffMemory*>(h);
  // A seek may leave the position beyond the end, so this test must come before the subtraction,
  // which would otherwise wrap to a huge count.
  if (m->at >= m->size) return 0;
  size_t take = std::min<size_t>(size_t(n), m->size - size_t(m->at));
  memcpy(out, m->data + m->at, take);
  m->at += take;
  return tsize_t(take);
}
tsize_t TiffWrite(thandle_t, tdata_t, tsize_t) { return 0; }
// Positions are not limited to the file; a read from beyond the end simply returns nothing, which
// the library takes as a short read.
toff_t TiffSeek(thandle_t h, toff_t offset, int whence) {
  TiffMemory* m = static_cast<TiffMemory*>(h);
  toff_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? toff_t(m->size) : 0;
  m->at = base + offset;
  return m->at;
}
int TiffClose(thandle_t) { return 0; }
toff_t TiffSize(thandle_t h) { return toff_t(static_cast<TiffMemory*>(h)->size); }
// Answering 0 says that the data cannot be mapped, so the library reads through TiffRead. The "m"
// in the open mode asks for the same.
int TiffMap(thandle_t, tdata_t*, toff_t*) { return 0; }
void TiffUnmap(thandle_t, tdata_t, toff_t) {}

class TiffImage : public StdImage {
 public:
  // The library is given the address of m_memory, so the object must stay where it was created; it
  // is held by pointer from then on.
  TiffImage(const uint8_t* data, size_t size) : m_memory{data, size, 0} { formatCode = StdFormatCode("TIFF"); }
  ~TiffImage() override {
    if (m_tiff) TIFFClose(m_tiff);
  }
  // Switches off the library's message output, which is a setting for the whole process, then
  // counts the pages by walking the directories. A three-page file passes the loop twice and ends
  // with m_pages at 3. When it returns false the destructor closes whatever was opened.
  bool Start() {
    TIFFSetErrorHandler(nullptr);
    TIFFSetWarningHandler(nullptr);
    m_tiff = TIFFClientOpen("memory", "rm", &m_memory, TiffRead, TiffWrite, TiffSeek, TiffClose, TiffSize, TiffMap,
                            TiffUnmap);
    if (!m_tiff) return false;
    // A page directory that the file announces but that cannot be read makes the file damaged.
    m_pages = 1;
    while (!TIFFLastDirectory(m_tiff)) {
      if (m_pages >= kStdMaxPages || !TIFFReadDirectory(m_tiff)) return false;
      ++m_pages;
    }
    // The walk ends on the last directory, so the first one is selected again.
    return TIFFSetDirectory(m_tiff, 0) != 0;
  }
  int GetPageCount() override { return m_pages; }
  // Selects the page's directory and leaves it selected; Decode relies on that for the tags and
  // pixels it reads afterwards.
  bool Describe(int page, StdPageInfo& info) override {
    if (page < 0 || page >= m_pages || !TIFFSetDirectory(m_tiff, tdir_t(page))) return false;
    uint32_t width = 0, height = 0;
    uint16_t bits = 8, samples = 1, photometric = PHOTOMETRIC_RGB;
    TIFFGetField(m_tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(m_tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    info.width = int(width);
    info.height = int(height);
    info.bitsPerSample = bits;
    info.samples = samples;
    info.grey = photometric == PHOTOMETRIC_MINISBLACK || photometric == PHOTOMETRIC_MINISWHITE;
    return StdSizeIsSane(width, height);
  }
  bool Decode(int page, StdPicture& out) override {
    StdPageInfo info;
    if (!Describe(page, info)) return false;
    uint16_t config = PLANARCONFIG_CONTIG, photometric = PHOTOMETRIC_RGB;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PLANARCONFIG, &config);
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    // 16-bit RGB(A) keeps its depth; everything else goes through the library's RGBA reader.
    if (info.bitsPerSample == 16 && (info.samples == 3 || info.samples == 4) && config == PLANARCONFIG_CONTIG &&
        photometric == PHOTOMETRIC_RGB && !TIFFIsTiled(m_tiff)) {
      // The library writes a whole scanline into the buffer below, so its size must match exactly:
      // 100 pixels of 4 samples must give 800 bytes.
      tsize_t lineBytes = TIFFScanlineSize(m_tiff);
      if (lineBytes != tsize_t(info.width) * info.samples * 2 || !AllocatePicture(out, info.width, info.height, 64))
        return false;
      std::vector<uint16_t> line(size_t(info.width) * size_t(info.samples));
      for (int y = 0; y < info.height; ++y) {
        if (TIFFReadScanline(m_tiff, line.data(), uint32_t(y), 0) < 0) return false;
        uint16_t* row = reinterpret_cast<uint16_t*>(out.Row(y));
        for (int x = 0; x < info.width; ++x) {
          const uint16_t* s = &line[size_t(x) * size_t(info.samples)];
          // The samples stay in the file's red, green, blue order, unlike the 8-bit pictures.
          // Without a fourth sample the pixel is made fully opaque.
          row[4 * x] = s[0];
          row[4 * x + 1] = s[1];
          row[4 * x + 2] = s[2];
          row[4 * x + 3] = info.samples == 4 ? s[3] : 0xFFFF;
        }
      }
      return true;
    }
    uint16_t extra = 0;
    uint16_t* extraTypes = nullptr;
    TIFFGetFieldDefaulted(m_tiff, TIFFTAG_EXTRASAMPLES, &extra, &extraTypes);
    // Any extra sample is taken as alpha and selects 32-bit output; the RGBA reader delivers an
    // alpha byte in either case, but it is dropped for 24 bits.
    bool alpha = extra > 0;
    std::vector<uint32_t> raster;
    if (!StdSizeIsSane(info.width, info.height)) return false;
    raster.resize(size_t(info.width) * size_t(info.height));
    // The raster starts at the top left instead of the library's usual bottom left, so its row y
    // is the picture's row y. The last argument makes the first read error fail the page instead
    // of leaving part of it blank.
    if (!TIFFReadRGBAImageOriented(m_tiff, uint32_t(info.width), uint32_t(info.height), raster.data(),
                                   ORIENTATION_TOPLEFT, 1))
      return false;
    int bits = alpha ? 32 : 24;
    if (!AllocatePicture(out, info.width, info.height, bits)) return false;
    for (int y = 0; y < info.height; ++y) {
      uint8_t* d = out.Row(y);
      const uint32_t* s = &raster[size_t(y) * size_t(info.width)];
      for (int x = 0; x < info.width; ++x, d += bits / 8) {
        d[0] = uint8_t(TIFFGetB(s[x]));
        d[1] = uint8_t(TIFFGetG(s[x]));
        d[2] = uint8_t(TIFFGetR(s[x]));
        if (alpha) d[3] = uint8_t(TIFFGetA(s[x]));
      }
    }
    return true;
  }

 private:
  TiffMemory m_memory;
  TIFF* m_tiff = nullptr;
  int m_pages = 0;
};

// ---- WebP (animations as pages) ----
class WebpImage : public StdImage {
 public:
  WebpImage(const uint8_t* data, size_t size) : m_data(data), m_size(size) { formatCode = StdFormatCode("WEBP"); }
  // A still picture keeps the single page set at construction. For an animation the demuxer
  // supplies the frame count and the canvas size, and alpha is switched on whatever the file says,
  // because the composed frames always come out as BGRA.
  bool Start() {
    WebPBitstreamFeatures features;
    if (WebPGetFeatures(m_data, m_size, &features) != VP8_STATUS_OK) return false;
    m_alpha = features.has_alpha;
    m_animated = features.has_animation;
    m_width = features.width;
    m_height = features.height;
    if (m_animated) {
      WebPData webp{m_data, m_size};
      WebPDemuxer* demux = WebPDemux(&webp);
      if (!demux) return false;
      m_pages = int(WebPDemuxGetI(demux, WEBP_FF_FRAME_COUNT));
      m_width = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_WIDTH));
      m_height = int(WebPDemuxGetI(demux, WEBP_FF_CANVAS_HEIGHT));
      WebPDemuxDelete(demux);
      m_alpha = true;
      if (m_pages <= 0 || m_pages > kStdMaxPages) return false;
    }
    return StdSizeIsSane(m_width, m_height);
  }
  int GetPageCount() override { return m_pages; }
  bool Describe(int page, StdPageInfo& info) override {
    if (page < 0 || page >= m_pages) return false;
    info.width = m_width;
    info.height = m_height;
    info.samples = m_alpha ? 4 : 3;
    return true;
  }
  bool Decode(int page, StdPicture& out) override {
    if (page < 0 || page >= m_pages) return false;
    if (!m_animated) {
      int bits = m_alpha ? 32 : 24;
      int stride = m_width * (bits / 8);
      std::vector<uint8_t> pixels(size_t(stride) * size_t(m_height));
      // Both calls return null for damaged data or a buffer that is too small. The buffer is
      // packed, so its stride is 3 or 4 times the width.
      uint8_t* done = m_alpha ? WebPDecodeBGRAInto(m_data, m_size, pixels.data(), pixels.size(), stride)
                              : WebPDecodeBGRInto(m_data, m_size, pixels.data(), pixels.size(), stride);
      return done != nullptr && CopyPixelsToPicture(out, pixels, m_width, m_height, bits);
    }
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options)) return false;
    options.color_mode = MODE_BGRA;
    WebPData webp{m_data, m_size};
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&webp, &options);
    if (!decoder) return false;
    bool ok = false;
    uint8_t* frame = nullptr;
    int timestamp = 0;
    // Each frame builds on those before it, so every decode starts at frame 0: page 5 takes six
    // steps. A failed step clears the pointer, so that an earlier frame is not delivered in its
    // place.
    for (int i = 0; i <= page; ++i)
      if (!WebPAnimDecoderGetNext(decoder, &frame, &timestamp)) {
        frame = nullptr;
        break;
      }
    // The frame memory belongs to the decoder, so it has to be copied out before the decoder is
    // deleted.
    if (frame) ok = CopyPixelsToPicture(out, std::vector<uint8_t>(frame, frame + size_t(m_width) * size_t(m_height) * 4),
                                        m_width, m_height, 32);
    WebPAnimDecoderDelete(decoder);
    return ok;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  bool m_alpha = false;
  bool m_animated = false;
  int m_width = 0, m_height = 0, m_pages = 1;
};

// ---- GIF (frames as pages, composed on the canvas) ----
struct GifMemory {
  const uint8_t* data;
  size_t size;
  size_t at;
};

int GifRead(GifFileType* gif, GifByteType* out, int n) {
  GifMemory* m = static_cast<GifMemory*>(gif->UserData);
  // A negative request counts as 0, and near the end fewer bytes than asked for are returned,
  // which the library treats as a read failure.
  size_t take = std::min<size_t>(size_t(n < 0 ? 0 : n), m->size - m->at);
  memcpy(out, m->data + m->at, take);
  m->at += take;
  return int(take);
}

class GifImage : public StdImage {
 public:
  GifImage(const uint8_t* data, size_t size) : m_memory{data, size, 0} { formatCode = StdFormatCode("GIF "); }
  ~GifImage() override {
    int error = 0;
    if (m_gif) DGifCloseFile(m_gif, &error);
  }
  // Reads all frames into memory at once. The screen size is checked before that. The checks on
  // each frame's size and raster let Draw index the raster without further tests.
  bool Start() {
    int error = 0;
    m_gif = DGifOpen(&m_memory, GifRead, &error);
    if (!m_gif || !StdSizeIsSane(m_gif->SWidth, m_gif->SHeight)) return false;
    if (DGifSlurp(m_gif) != GIF_OK || m_gif->ImageCount <= 0 || m_gif->ImageCount > kStdMaxPages) return false;
    for (int i = 0; i < m_gif->ImageCount; ++i) {
      const GifImageDesc& d = m_gif->SavedImages[i].ImageDesc;
      if (d.Width <= 0 || d.Height <= 0 || int64_t(d.Width) * d.Height > kStdMaxPixels) return false;
      if (!m_gif->SavedImages[i].RasterBits) return false;
    }
    return true;
  }
  int GetPageCount() override { return m_gif->ImageCount; }
  bool Describe(int page, StdPageInfo& info) override {
    if (page < 0 || page >= m_gif->ImageCount) return false;
    info.width = m_gif->SWidth;
    info.height = m_gif->SHeight;
    info.samples = 4;
    return true;
  }
  // Pages are composed one frame after another; the canvas of the last page asked for is kept,
  // so that decoding the pages in order costs each frame once.
  bool Decode(int page, StdPicture& out) override {
    if (page < 0 || page >= m_gif->ImageCount) return false;
    std::lock_guard<std::mutex> lock(m_canvasLock);
    // m_canvasPage is the frame the canvas currently shows, or -1 for an empty canvas. Going back
    // is not possible from a later frame, so an earlier page starts again from a transparent
    // canvas; asking for the same page again draws nothing.
    if (m_canvasPage < 0 || page < m_canvasPage) {
      m_canvas.assign(size_t(m_gif->SWidth) * size_t(m_gif->SHeight) * 4, 0);
      m_previous.clear();
      m_canvasPage = -1;
    }
    // With frame 2 on the canvas and page 4 wanted, this disposes of 2, draws 3, disposes of 3 and
    // draws 4. From an empty canvas it starts at i = -1, where there is nothing to dispose of.
    for (int i = m_canvasPage; i < page; ++i) {
      if (i >= 0) Dispose(i);
      if (!Draw(i + 1)) {
        // A partly advanced canvas must not be reused, so the next request begins anew.
        m_canvasPage = -1;
        return false;
      }
      m_canvasPage = i + 1;
    }
    return CopyPixelsToPicture(out, m_canvas, m_gif->SWidth, m_gif->SHeight, 32);
  }

 private:
  GraphicsControlBlock Control(int i) const {
    GraphicsControlBlock control;
    // A frame without a graphics control extension has these values; the lookup's result is
    // ignored because its absence is normal.
    control.DisposalMode = DISPOSAL_UNSPECIFIED;
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(m_gif, i, &control);
    return control;
  }

  bool Draw(int i) {
    const SavedImage& frame = m_gif->SavedImages[i];
    GraphicsControlBlock control = Control(i);
    // The copy must be made before the first pixel of this frame is drawn, since Dispose later
    // brings back exactly this state.
    if (control.DisposalMode == DISPOSE_PREVIOUS) m_previous = m_canvas;
    // A frame's own palette goes before the file's common one. A frame with neither cannot be
    // drawn.
    ColorMapObject* map = frame.ImageDesc.ColorMap ? frame.ImageDesc.ColorMap : m_gif->SColorMap;
    if (!map) return false;
    const GifImageDesc& d = frame.ImageDesc;
    const int width = m_gif->SWidth, height = m_gif->SHeight;
    for (int y = 0; y < d.Height; ++y) {
      int cy = d.Top + y;
      // Frames may reach outside the canvas; such rows, and such columns below, are skipped and
      // the remainder is still drawn.
      if (cy < 0 || cy >= height) continue;
      for (int x = 0; x < d.Width; ++x) {
        int cx = d.Left + x;
        if (cx < 0 || cx >= width) continue;
        int index = frame.RasterBits[size_t(y) * size_t(d.Width) + size_t(x)];
        if (index == control.TransparentColor || index >= map->ColorCount) continue;  // palette bounded
        uint8_t* p = m_canvas.data() + (size_t(cy) * size_t(width) + size_t(cx)) * 4;
        p[0] = map->Colors[index].Blue;
        p[1] = map->Colors[index].Green;
        p[2] = map->Colors[index].Red;
        p[3] = 255;
      }
    }
    return true;
  }

  // Runs just before the next frame is drawn and not after its own, so that a page shows its frame
  // in full. Background disposal clears the frame's area to transparent and does not use the
  // file's background colour.
  void Dispose(int i) {
    GraphicsControlBlock control = Control(i);
    const GifImageDesc& d = m_gif->SavedImages[i].ImageDesc;
    const int width = m_gif->SWidth, height = m_gif->SHeight;
    if (control.DisposalMode == DISPOSE_BACKGROUND) {
      for (int y = 0; y < d.Height; ++y)
        for (int x = 0; x < d.Width; ++x) {
          int cx = d.Left + x, cy = d.Top + y;
          if (cx >= 0 && cy >= 0 && cx < width && cy < height)
            memset(m_canvas.data() + (size_t(cy) * size_t(width) + size_t(cx)) * 4, 0, 4);
        }
    } else if (control.DisposalMode == DISPOSE_PREVIOUS && !m_previous.empty()) {
      m_canvas = m_previous;
    }
  }

  std::mutex m_canvasLock;
  std::vector<uint8_t> m_canvas;
  std::vector<uint8_t> m_previous;
  int m_canvasPage = -1;
  GifMemory m_memory;
  GifFileType* m_gif = nullptr;
};

// ---- BMP (uncompressed 1/4/8/24/32-bit) ----
class BmpImage : public StdImage {
 public:
  BmpImage(const uint8_t* data, size_t size) : m_data(data), m_size(size) { formatCode = StdFormatCode("BMP "); }
  // Checks every offset and size that Decode relies on, since Decode reads pixels and palette
  // without further bounds tests. The 54 bytes are the 14-byte file header and the smallest
  // accepted information header of 40. Fields are copied out with memcpy because they are not
  // aligned in the file.
  bool Start() {
    if (m_size < 54) return false;
    uint32_t offset, headerSize;
    memcpy(&offset, m_data + 10, 4);
    memcpy(&headerSize, m_data + 14, 4);
    if (headerSize < 40 || headerSize > m_size - 14) return false;
    int32_t width, height;
    uint16_t planes;
    uint32_t compression, colors;
    memcpy(&width, m_data + 18, 4);
    memcpy(&height, m_data + 22, 4);
    memcpy(&planes, m_data + 26, 2);
    memcpy(&m_bits, m_data + 28, 2);
    memcpy(&compression, m_data + 30, 4);
    memcpy(&colors, m_data + 46, 4);
    m_topDown = height < 0;
    m_width = width;
    // A negative height marks rows stored from the top down. The smallest 32-bit value has no
    // positive counterpart, so it becomes 0 instead of overflowing.
    m_height = height == INT32_MIN ? 0 : (height < 0 ? -height : height);
    if (!StdSizeIsSane(m_width, m_height) || planes != 1) return false;
    if (!(compression == 0 || (compression == 3 && m_bits == 32))) return false;
    if (m_bits != 1 && m_bits != 4 && m_bits != 8 && m_bits != 24 && m_bits != 32) return false;
    if (m_bits <= 8) {
      uint32_t most = 1u << m_bits;
      // A count of 0 stands for the full palette of the depth, for instance 16 colours at 4 bits.
      // The count is therefore at least 1 from here on.
      m_colors = colors == 0 ? most : colors;
      if (m_colors > most) return false;  // a palette larger than the depth allows
      uint64_t tableAt = 14 + uint64_t(headerSize);
      if (tableAt + uint64_t(m_colors) * 4 > m_size) return false;
      m_table = m_data + tableAt;
    }
    // File rows are padded to four bytes: 10 pixels of 4 bits are 40 bits, and (40 + 31) / 32 * 4
    // gives 8 bytes.
    m_stride = ((uint64_t(m_width) * m_bits + 31) / 32) * 4;
    // The offset is compared first so that the subtraction cannot wrap; the product is formed in
    // 64 bits.
    if (offset > m_size || m_stride * uint64_t(m_height) > m_size - offset) return false;
    m_pixels = m_data + offset;
    return true;
  }
  bool Describe(int page, StdPageInfo& info) override {
    if (page != 0) return false;
    info.width = m_width;
    info.height = m_height;
    info.bitsPerSample = m_bits <= 8 ? m_bits : 8;
    info.samples = m_bits <= 8 ? 1 : m_bits / 8;
    return true;
  }
  bool Decode(int page, StdPicture& out) override {
    if (page != 0 || !AllocatePicture(out, m_width, m_height, m_bits == 32 ? 32 : 24)) return false;
    int step = out.bits / 8;
    for (int y = 0; y < m_height; ++y) {
      // Row y of the picture is row height - 1 - y of a bottom-up file, so in a file of 10 rows
      // the top row is read from row 9.
      const uint8_t* s = m_pixels + uint64_t(m_topDown ? y : m_height - 1 - y) * m_stride;
      uint8_t* d = out.Row(y);
      for (int x = 0; x < m_width; ++x, d += step) {
        if (m_bits >= 24) {
          memcpy(d, s + size_t(x) * (m_bits / 8), size_t(step));
          continue;
        }
        // The leftmost pixel is in the highest bits: at 4 bits, x = 3 is the low half of byte 1;
        // at 1 bit, x = 3 is bit 4 of byte 0.
        uint32_t index = m_bits == 8 ? s[x] : m_bits == 4 ? (s[x / 2] >> (x % 2 ? 0 : 4)) & 15 : (s[x / 8] >> (7 - x % 8)) & 1;
        // A pixel beyond a shortened palette takes the first colour, which always exists.
        if (index >= m_colors) index = 0;
        // Palette entries are four bytes, blue, green, red and a spare one, so the first three are
        // already in the picture's order.
        memcpy(d, m_table + index * 4, 3);
      }
    }
    return true;
  }

 private:
  const uint8_t* m_data;
  size_t m_size;
  const uint8_t* m_pixels = nullptr;
  const uint8_t* m_table = nullptr;
  uint16_t m_bits = 0;
  uint32_t m_colors = 0;
  uint64_t m_stride = 0;
  int m_width = 0, m_height = 0;
  bool m_topDown = false;
};

// ---- RAW: the mosaic for the develop pipeline (LibRaw's own processing for other layouts) ----

// A camera value (ISO, exposure, aperture, focal length in their units) from what the file
// declares: 0, unknown, when it has no 32-bit value.
int32_t CameraValue(double v) { return v > -2147483648.0 && v < 2147483648.0 ? int32_t(v) : 0; }

// The camera's orientation as (vertical flip, clockwise turn) from LibRaw's flip code (bit 0
// mirrors columns, bit 1 rows, bit 2 swaps the axes first).
void OrientationFromFlip(int flip, int32_t& mirror, int32_t& degrees) {
  // Only a vertical flip and a turn can be expressed, so a mirror of the columns alone (code 1)
  // becomes a vertical flip with a turn of 180 degrees. Code 6 is a plain turn of 90 and code 5
  // one of 270. The mask keeps the index within the tables.
  static const int32_t kMirror[8] = {0, 1, 1, 0, 1, 0, 0, 1};
  static const int32_t kDegrees[8] = {0, 180, 0, 180, 90, 270, 90, 270};
  mirror = kMirror[flip & 7];
  degrees = kDegrees[flip & 7];
}

// The standard X-Trans layout, flipped rows included, matches the demosaic's table after dropping
// up to five rows and columns; the offsets found, or false for a layout that never matches.
bool AlignXTrans(libraw_data_t* raw, int width, int height, int& dropTop, int& dropLeft, int& keptHeight) {
  // Tries each trimming of dt rows at the top, k rows at the bottom and dx columns at the left,
  // and takes the first that fits. The bottom matters because the table is compared from the last
  // kept row upwards, the order in which the picture is stored.
  for (int dt = 0; dt < 6; ++dt)
    for (int dx = 0; dx < 6; ++dx)
      for (int k = 0; k < 6; ++k) {
        const int h = height - dt - k;
        // At least two periods of the 6 x 6 layout must remain in each direction.
        if (h < 12 || width - dx < 12) continue;
        bool same = true;
        for (int s = 0; s < 6 && same; ++s)
          for (int c = 0; c < 6 && same; ++c) {
            int code = libraw_COLOR(raw, dt + (h - 1 - s), dx + c);
            // The library may number the second green separately; the table knows only one green.
            if (code == 3) code = 1;
            same = code == kXTransLayout[s][c];
          }
        if (same) {
          dropTop = dt;
          dropLeft = dx;
          keptHeight = h;
          return true;
        }
      }
  return false;
}

// Each byte becomes the character of the same number. The limit is the size of the field, so a
// text that fills it without a NUL is not read beyond.
std::u16string Widen(const char* text, size_t room) {
  std::u16string out;
  for (size_t i = 0; i < room && text[i]; ++i) out.push_back(char16_t(uint8_t(text[i])));
  return out;
}

// Start opens the file and settles whether the data can go out as a mosaic. Decode then delivers
// either the linear mosaic together with the values needed to develop it, or a finished 8-bit
// picture made by LibRaw. GetRawInfo tells the two apart for the caller: it gives a record only
// once a mosaic has been delivered.
class RawImage : public StdImage {
 public:
  RawImage(const uint8_t* data, size_t size) : m_data(data), m_size(size) { formatCode = StdFormatCode("CR2\0"); }
  ~RawImage() override {
    if (m_raw) libraw_close(m_raw);
  }
  bool Start() {
    m_raw = libraw_init(0);
    // The cast only serves the library's signature. LibRaw goes on reading from this memory when
    // it unpacks, so the bytes are needed after the open as well.
    if (!m_raw || libraw_open_buffer(m_raw, const_cast<uint8_t*>(m_data), m_size) != LIBRAW_SUCCESS) return false;
    if (!StdSizeIsSane(m_raw->sizes.width, m_raw->sizes.height)) return false;
    PlanMosaic();
    return true;
  }
  bool Describe(int page, StdPageInfo& info) override {
    if (page != 0) return false;
    if (m_mosaic) {
      // The size reported is that of the upright picture, while DecodeMosaic delivers the rows
      // unturned and passes the turn on in m_info. A 6000 x 4000 mosaic turned by 90 is described
      // as 4000 x 6000 but decoded as 6000 x 4000.
      const bool turned = m_info.orientation == 90 || m_info.orientation == 270;
      info.width = turned ? m_height : m_width;
      info.height = turned ? m_width : m_height;
    } else {
      const bool turned = m_raw->sizes.flip == 5 || m_raw->sizes.flip == 6;
      info.width = turned ? m_raw->sizes.height : m_raw->sizes.width;
      info.height = turned ? m_raw->sizes.width : m_raw->sizes.height;
    }
    info.bitsPerSample = 16;
    info.samples = 3;
    return true;
  }
  bool Decode(int page, StdPicture& out) override {
    if (page != 0 || libraw_unpack(m_raw) != LIBRAW_SUCCESS) return false;
    // Unpacking may yield data in another form than one sample per photosite; raw_image is then
    // null and the processed path is taken despite the plan.
    if (m_mosaic && m_raw->rawdata.raw_image) return DecodeMosaic(out);
    return DecodeProcessed(out);
  }
  const StdRawInfo* GetRawInfo() const override { return m_delivered ? &m_info : nullptr; }

 private:
  // Bayer layouts of a period of at most 8 rows and 2 columns and the X-Trans layout go to the
  // develop pipeline as mosaics; anything else (linear or Foveon data, other layouts) takes
  // LibRaw's own processing.
  void PlanMosaic() {
    const int w = m_raw->sizes.width, h = m_raw->sizes.height;
    const unsigned filters = m_raw->idata.filters;
    m_width = w;
    m_height = h;
    // The 16 rows and columns are also what the layout check below looks at, so smaller pictures
    // must leave here. Each early return keeps m_mosaic false and so selects LibRaw's processing.
    if (m_raw->idata.colors != 3 || filters == 0 || w < 16 || h < 16) return;
    auto code = [&](int row, int col) {
      const int c = libraw_COLOR(m_raw, row, col);
      return c == 3 ? 1 : c;
    };
    if (filters == 9) {
      if (!AlignXTrans(m_raw, w, h, m_dropTop, m_dropLeft, m_height)) return;
      m_width = w - m_dropLeft;
      m_info.pattern = 9;
    } else if (filters >= 1000) {
      // The word of the stored (bottom-up) rows; the layout must repeat every 8 rows and 2 columns.
      uint32_t word = 0;
      // Two bits per photosite, at bit 2 * (2 * row + column), with rows counted from the bottom.
      // For an even height and a layout of red, green over green, blue, the lowest row gives 9 and
      // the next one 4, so each byte is 0x49 and the word 0x49494949.
      for (int s = 0; s < 8; ++s)
        for (int c = 0; c < 2; ++c) word |= uint32_t(code(h - 1 - s, c) & 3) << ((((s << 1) & 14) + (c & 1)) << 1);
      // The word was read from eight rows and two columns only. Comparing it with a 16 x 16 area
      // turns down layouts that repeat over a longer distance, which would get wrong colours.
      for (int row = 0; row < 16; ++row)
        for (int col = 0; col < 16; ++col)
          if (code(row, col) != int((word >> (((((h - 1 - row) << 1) & 14) + (col & 1)) << 1)) & 3)) return;
      m_info.pattern = int32_t(word);
    } else {
      return;
    }
    OrientationFromFlip(m_raw->sizes.flip, m_info.flip, m_info.orientation);
    m_mosaic = true;
  }

  bool DecodeMosaic(StdPicture& out) {
    const libraw_colordata_t& color = m_raw->color;
    const int w = m_width, h = m_height;
    // Black: the common level, the per-colour levels and the repeating black pattern.
    const unsigned* cblack = color.cblack;
    const unsigned patternRows = cblack[4], patternCols = cblack[5];
    // Entries 4 and 5 hold the pattern's rows and columns and its values begin at entry 6. A
    // pattern that would not fit in the rest of the array is ignored, so blackAt stays within it.
    const bool patternBlack = patternRows > 0 && patternCols > 0 && patternRows * patternCols <= LIBRAW_CBLACK_SIZE - 6;
    auto blackAt = [&](int row, int col, int c) {
      unsigned b = color.black + cblack[c];
      if (patternBlack) b += cblack[6 + (unsigned(row) % patternRows) * patternCols + unsigned(col) % patternCols];
      return b;
    };
    const unsigned maximum = color.maximum;
    const unsigned black = blackAt(0, 0, 1);
    // The values are unsigned: without this test an equal pair would divide by zero below and a
    // lower maximum would wrap.
    if (maximum <= black) return false;
    // The largest whole factor that keeps the brightest sample within 16 bits. With a maximum of
    // 16383 and a black of 512 the range is 15871, so the factor is 4 and the white level becomes
    // 63484. A range above 65535 keeps the factor 1 and is clipped.
    const int32_t multiplier = std::max<int32_t>(1, int32_t(65535 / (maximum - black)));
    m_info.levelMultiplier = multiplier;
    m_info.blackLevel = int32_t(black);
    m_info.whiteLevel = int32_t(std::min<int64_t>(int64_t(maximum - black) * multiplier, 65535));
    m_info.planes = 3;
    m_info.sensorWidth = m_raw->sizes.width;
    m_info.sensorHeight = m_raw->sizes.height;

    // Vignetting a DNG's opcode list corrects is taken out of the mosaic here: a smooth gain per
    // photosite, whatever its colour.
    dng_opcode::dng_vignette_radial_params vignette;
    const bool devignette = dng_opcode::ReadFixVignetteRadial(m_data, m_size, vignette) && !vignette.IsNOP();
    // The file gives the centre as fractions of the picture. far2 is the squared distance to the
    // farthest corner, so that the gain is asked for a squared radius from 0 to 1: a centred 6001
    // x 4001 picture gives 3000² + 2000² = 13,000,000, which is reached in the corners.
    const double cx = vignette.fCenter.h * (w - 1), cy = vignette.fCenter.v * (h - 1);
    const double far2 = std::max(std::max(cx * cx, (w - 1 - cx) * (w - 1 - cx)), 0.0) +
                        std::max(cy * cy, (h - 1 - cy) * (h - 1 - cy));
    if (!AllocatePicture(out, w, h, 64)) return false;
    const ushort* rawImage = m_raw->rawdata.raw_image;
    // LibRaw gives the pitch in bytes, and the samples are two bytes wide. The buffer covers the
    // whole sensor, so the masked margins and the rows and columns dropped for alignment are
    // skipped next.
    const size_t pitch = m_raw->sizes.raw_pitch / 2;
    const int top = m_raw->sizes.top_margin + m_dropTop, left = m_raw->sizes.left_margin + m_dropLeft;
    const int32_t pattern = m_info.pattern;
    // Colour and black repeat along a row with the layout's period times the black pattern's; a
    // black pattern too wide for the table is looked up photosite by photosite.
    const bool tabled = !patternBlack || patternCols <= 16;
    // The longest table is 6 * 16 = 96 entries for X-Trans, exactly the size of the two arrays
    // below. When the black pattern is too wide, the period covers the colours alone.
    const int period = (pattern == 9 ? 6 : 2) * int(patternBlack && tabled ? patternCols : 1);
#pragma omp parallel for schedule(static)
    for (int y = 0; y < h; ++y) {
      // Each row depends only on its own input and writes only its own output, which is what
      // allows the rows to run in parallel.
      uint64_t* d = reinterpret_cast<uint64_t*>(out.Row(y));
      const ushort* s = rawImage + size_t(top + y) * pitch + size_t(left);
      const int stored = h - 1 - y;
      // The colours of the row by the layout of the stored rows that the picture reports.
      int colours[96];
      unsigned blacks[96];
      for (int x = 0; x < period && x < 96; ++x) {
        colours[x] = pattern == 9 ? kXTransLayout[stored % 6][x % 6]
                                  : int((uint32_t(pattern) >> ((((stored << 1) & 14) + (x & 1)) << 1)) & 3);
        // The black pattern is counted from the untrimmed picture area, so the dropped rows and
        // columns are added back here, while the colour layout starts at the trimmed corner.
        blacks[x] = patternBlack ? blackAt(m_dropTop + y, m_dropLeft + x, colours[x]) : color.black + cblack[colours[x]];
      }
      const double dy = y - cy;
      for (int x = 0, i = 0; x < w; ++x) {
        const int c = colours[i];
        const unsigned b = tabled ? blacks[i] : blackAt(m_dropTop + y, m_dropLeft + x, c);
        if (++i == period) i = 0;
        // Noise can lie below black; an unsigned difference would wrap to a very bright value, so
        // it is held at 0.
        const unsigned v = s[x] > b ? unsigned(s[x] - b) : 0u;
        unsigned level;
        if (devignette && far2 > 0.0) {
          const double dx = x - cx;
          // A gain the file makes negative (or NaN) gives black.
          const double corrected = double(v) * vignette.Gain((dx * dx + dy * dy) / far2) * multiplier + 0.5;
          level = corrected > 0.0 ? unsigned(std::min(corrected, 65535.0)) : 0u;
        } else {
          level = std::min<unsigned>(v * unsigned(multiplier), 65535u);
        }
        // The sample in the channel of its colour, the other three 0.
        d[x] = uint64_t(level) << (16 * c);
      }
    }
    FillColour(color);
    // Set last, so that the record is offered only after its levels, colour values and texts are
    // filled in.
    m_delivered = true;
    return true;
  }

  void FillColour(const libraw_colordata_t& color) {
    // The as-shot multipliers come first, then the library's daylight ones, then 1 for each
    // colour. The comparisons are written as negations so that NaN is rejected along with zero and
    // negative values.
    float mul[4] = {color.cam_mul[0], color.cam_mul[1], color.cam_mul[2], color.cam_mul[3]};
    if (!(mul[0] > 0.0f && mul[1] > 0.0f && mul[2] > 0.0f))
      for (int k = 0; k < 4; ++k) mul[k] = color.pre_mul[k];
    if (!(mul[0] > 0.0f && mul[1] > 0.0f && mul[2] > 0.0f)) mul[0] = mul[1] = mul[2] = 1.0f;
    // Without a value of its own the second green takes the first one's. Dividing by the least of
    // the three colours makes the smallest 1: 2000, 1000, 1500 and 0 become 2, 1, 1.5 and 1.
    if (!(mul[3] > 0.0f)) mul[3] = mul[1];
    const float least = std::min(mul[0], std::min(mul[1], mul[2]));
    for (int k = 0; k < 4; ++k) m_info.multipliers[k] = mul[k] / least;

    // The camera profile: the file's colour matrices with their illuminants, or the camera's
    // matrix for daylight; without any, the camera counts as linear sRGB.
    dng_camera_profile& profile = m_info.render.CameraProfile;
    // Copies three rows of the library's table. One filled with zeros means that the file has no
    // such matrix, and it comes back as an empty matrix for the IsEmpty tests below.
    auto matrix43 = [](const float (*m)[3]) {
      dng_matrix out(3, 3);
      double sum = 0.0;
      for (uint32_t r = 0; r < 3; ++r)
        for (uint32_t c = 0; c < 3; ++c) {
          out[r][c] = m[r][c];
          sum += std::fabs(m[r][c]);
        }
      return sum > 0.0 ? out : dng_matrix();
    };
    dng_matrix first, second;
    uint32_t light1 = 0, light2 = 0;
    for (int i = 0; i < 2; ++i) {
      const dng_matrix m = matrix43(color.dng_color[i].colormatrix);
      // A matrix without its illuminant cannot be placed between light sources, so it is passed
      // over. The first usable entry becomes matrix 1 even when it is the second in the file.
      if (m.IsEmpty() || color.dng_color[i].illuminant == 0) continue;
      if (first.IsEmpty()) {
        first = m;
        light1 = color.dng_color[i].illuminant;
        dng_matrix forward(3, 3);
        double sum = 0.0;
        for (uint32_t r = 0; r < 3; ++r)
          for (uint32_t c = 0; c < 3; ++c) sum += std::fabs(forward[r][c] = color.dng_color[i].forwardmatrix[r][c]);
        if (sum > 0.0) profile.SetForwardMatrix1(forward);
      } else {
        second = m;
        light2 = color.dng_color[i].illuminant;
      }
    }
    if (first.IsEmpty()) {
      // This matrix comes without an illuminant of its own and applies to D65 daylight, so that
      // light is set along with it.
      first = matrix43(color.cam_xyz);
      light1 = lsD65;
    }
    if (first.IsEmpty()) {
      // XYZ (D65) to linear sRGB.
      static const float kSRGB[3][3] = {{3.2404542f, -1.5371385f, -0.4985314f},
                                        {-0.9692660f, 1.8760108f, 0.0415560f},
                                        {0.0556434f, -0.2040259f, 1.0572252f}};
      first = matrix43(kSRGB);
      light1 = lsD65;
    }
    profile.SetColorMatrix1(first);
    profile.SetCalibrationIlluminant1(light1);
    // The second matrix may be empty, and its illuminant is then set to 0 to match.
    profile.SetColorMatrix2(second);
    profile.SetCalibrationIlluminant2(second.IsEmpty() ? 0 : light2);
    m_info.render.WhiteLevel = int32_t(color.maximum);
    // LibRaw marks a file without a baseline exposure by a value far below any real one.
    const float baseline = color.dng_levels.baseline_exposure;
    // An offset that is not finite or is beyond 10 in either direction counts as absent and
    // becomes 0.
    m_info.render.ExposureOffset = std::isfinite(baseline) && std::fabs(baseline) <= 10.0f ? baseline : 0.0;
    dng_warp_params_rectilinear warp;
    if (dng_opcode::ReadWarpRectilinear(m_data, m_size, warp) && warp.IsValid()) m_info.render.LensWarp = warp;

    m_info.maker = Widen(m_raw->idata.make, sizeof m_raw->idata.make);
    m_info.model = Widen(m_raw->idata.model, sizeof m_raw->idata.model);
    m_info.lens = Widen(m_raw->lens.Lens, sizeof m_raw->lens.Lens);
    m_info.iso = CameraValue(m_raw->other.iso_speed);
    // The cap of 2,000 seconds keeps the microseconds within 32 bits. An exposure of 1/250 second
    // gives 4000, an aperture of 8 gives 800 and a focal length of 50 gives 500.
    m_info.shutterMicroseconds = CameraValue(std::min(double(m_raw->other.shutter) * 1e6, 2e9));
    m_info.apertureHundredths = CameraValue(double(m_raw->other.aperture) * 100.0);
    m_info.focalTenths = CameraValue(double(m_raw->other.focal_len) * 10.0);
  }

  // LibRaw develops the picture completely, its turn included, so no record for later development
  // is handed out on this path and m_delivered stays as it is.
  bool DecodeProcessed(StdPicture& out) {
    if (libraw_dcraw_process(m_raw) != LIBRAW_SUCCESS) return false;
    int error = 0;
    libraw_processed_image_t* image = libraw_dcraw_make_mem_image(m_raw, &error);
    // The returned block must be 8-bit RGB and large enough for its stated size before any row is
    // read; otherwise ok stays false and the copy loop does not run.
    bool ok = image && image->type == LIBRAW_IMAGE_BITMAP && image->colors == 3 && image->bits == 8 &&
              size_t(image->data_size) >= size_t(image->width) * size_t(image->height) * 3 &&
              AllocatePicture(out, image->width, image->height, 24);
    for (int y = 0; ok && y < out.height; ++y) {
      const uint8_t* s = image->data + size_t(y) * size_t(out.width) * 3;
      uint8_t* d = out.Row(y);
      for (int x = 0; x < out.width; ++x) {
        // The library delivers red first, so the outer two channels change places.
        d[3 * x] = s[3 * x + 2];
        d[3 * x + 1] = s[3 * x + 1];
        d[3 * x + 2] = s[3 * x];
      }
    }
    // The library allocated this block, so it is given back through the library, whether or not
    // its content was accepted.
    if (image) libraw_dcraw_clear_mem(image);
    return ok;
  }

  const uint8_t* m_data;
  size_t m_size;
  libraw_data_t* m_raw = nullptr;
  bool m_mosaic = false;
  bool m_delivered = false;
  int m_width = 0, m_height = 0, m_dropTop = 0, m_dropLeft = 0;
  StdRawInfo m_info;
};

template <class T>
std::unique_ptr<StdImage> StartStd(std::unique_ptr<T> image) {
  // An image that fails to start is destroyed on return, and its destructor releases what it had
  // opened by then.
  if (!image->Start()) return nullptr;
  return image;
}

}  // namespace

// The content decides before the name: a PNG with a RAW extension is still read as PNG. The name
// counts only for data that starts like a TIFF or has no known signature. PNG and JPEG have no
// Start, so their headers are tried through Describe instead.
std::unique_ptr<StdImage> OpenStdImage(const uint8_t* data, size_t size, bool rawByName) {
  if (!data || size < 4) return nullptr;
  static const uint8_t kPng[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
  static const uint8_t kJpeg[] = {0xFF, 0xD8, 0xFF};
  std::unique_ptr<StdImage> image;
  if (StartsWith(data, size, kPng, sizeof kPng)) {
    auto png = std::make_unique<PngImage>(data, size);
    StdPageInfo info;
    if (png->Describe(0, info)) image = std::move(png);
  } else if (StartsWith(data, size, kJpeg, sizeof kJpeg)) {
    auto jpeg = std::make_unique<JpegImage>(data, size);
    StdPageInfo info;
    if (jpeg->Describe(0, info)) image = std::move(jpeg);
  } else if (StartsWith(data, size, "GIF87a", 6) || StartsWith(data, size, "GIF89a", 6)) {
    image = StartStd(std::make_unique<GifImage>(data, size));
  } else if (size >= 12 && StartsWith(data, size, "RIFF", 4) && memcmp(data + 8, "WEBP", 4) == 0) {
    image = StartStd(std::make_unique<WebpImage>(data, size));
  } else if (StartsWith(data, size, "BM", 2)) {
    image = StartStd(std::make_unique<BmpImage>(data, size));
  } else if (StartsWith(data, size, "II*\0", 4) || StartsWith(data, size, "MM\0*", 4)) {
    // A CR2 file begins like a TIFF and adds "CR" and the number 2 at bytes 8 to 10, so it is
    // recognised without the help of its name.
    bool cr2 = size >= 12 && data[8] == 'C' && data[9] == 'R' && data[10] == 2;
    if (cr2 || rawByName) image = StartStd(std::make_unique<RawImage>(data, size));
    // Many RAW formats are built on TIFF. When LibRaw turns the file down, its TIFF pages are
    // still offered, so a wrongly named TIFF opens as well.
    if (!image) image = StartStd(std::make_unique<TiffImage>(data, size));
  } else if (rawByName) {
    image = StartStd(std::make_unique<RawImage>(data, size));
  }
  return image;
}
