// Images and bitmaps: pixel stores, pixel-format conversion, file decoding and LockBits.
#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "GdiSurface.h"
#include "GdipPrivate.h"
#include "Utf.h"

// INT32 comes from the Windows types already.
#define XMD_H
#include <jpeglib.h>
#include <jerror.h>
#include <png.h>

namespace Gdiplus {

// The surface owns its cairo image. The memory behind external belongs to whoever passed it in and
// is left alone here.
GpSurface::~GpSurface() {
  if (surface) cairo_surface_destroy(surface);
}

// The four formats that the row converters below handle. GpRowToPremultiplied and
// GpRowFromPremultiplied treat whatever they don't test for as 32bppARGB, so a format added here
// needs a branch in both.
bool GpFormatSupported(PixelFormat f) {
  return f == PixelFormat32bppARGB || f == PixelFormat32bppPARGB || f == PixelFormat32bppRGB ||
         f == PixelFormat24bppRGB;
}

// Bytes in a row, rounded up to a multiple of four. A 24-bit row of 5 pixels has 120 bits: (120 +
// 31) / 32 = 4 words, so 16 bytes for 15 bytes of pixels.
INT GpStride(PixelFormat format, int width) { return (INT)(((GetPixelFormatSize(format) * width + 31) / 32) * 4); }

// Pixels are held as premultiplied ARGB32 whatever format is asked for. The format is kept as a
// label that steers conversion and the handling of alpha. The new pixels are zero, and the caller
// owns the result; null means that the size was refused or cairo failed.
GpSurface* GpNewSurface(int width, int height, PixelFormat format) {
  // Cairo's limit on a side, and the pixel budget of every image (GdiSurface.h).
  if (width > 32767 || height > 32767 || !GdiImageSizeAllowed(width, height)) return nullptr;
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height);
  // Cairo reports failure through an error surface, not a null pointer, so the status has to be
  // read.
  if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(s);
    return nullptr;
  }
  auto* g = new GpSurface;
  g->surface = s;
  g->width = width;
  g->height = height;
  g->format = format;
  return g;
}

// Converts count pixels to the stored layout of blue, green, red, alpha. Formats without alpha get
// 255, whatever their fourth byte holds.
void GpRowToPremultiplied(const BYTE* src, PixelFormat format, BYTE* dst, int count) {
  for (int i = 0; i < count; ++i, dst += 4) {
    if (format == PixelFormat24bppRGB) {
      dst[0] = src[3 * i], dst[1] = src[3 * i + 1], dst[2] = src[3 * i + 2], dst[3] = 255;
      continue;
    }
    const BYTE* p = src + 4 * i;
    if (format == PixelFormat32bppRGB) {
      dst[0] = p[0], dst[1] = p[1], dst[2] = p[2], dst[3] = 255;
    } else if (format == PixelFormat32bppPARGB) {
      BYTE a = p[3];
      // A premultiplied channel must not exceed its alpha. Caller data may break that, so it is
      // clamped; GetHBITMAP relies on the rule when it adds the background without a range check.
      dst[0] = std::min(p[0], a), dst[1] = std::min(p[1], a), dst[2] = std::min(p[2], a), dst[3] = a;
    } else {
      unsigned a = p[3];
      // Adding 127 rounds the division to nearest: channel 200 at alpha 128 gives (25600 + 127) /
      // 255 = 100.
      for (int c = 0; c < 3; ++c) dst[c] = (BYTE)((p[c] * a + 127) / 255);
      dst[3] = (BYTE)a;
    }
  }
}

// The reverse of GpRowToPremultiplied. For the two formats without alpha the premultiplied
// channels are copied undivided, which equals the pixel composed over black.
void GpRowFromPremultiplied(const BYTE* src, PixelFormat format, BYTE* dst, int count) {
  for (int i = 0; i < count; ++i, src += 4) {
    unsigned a = src[3];
    if (format == PixelFormat24bppRGB) {
      dst[3 * i] = src[0], dst[3 * i + 1] = src[1], dst[3 * i + 2] = src[2];
      continue;
    }
    BYTE* p = dst + 4 * i;
    if (format == PixelFormat32bppPARGB) {
      std::memcpy(p, src, 4);
    } else if (format == PixelFormat32bppRGB) {
      p[0] = src[0], p[1] = src[1], p[2] = src[2], p[3] = 255;
    } else {
      // The division cannot restore what premultiplying rounded away: 200 at alpha 128 was stored
      // as 100 and comes back as (25500 + 64) / 128 = 199. Alpha 0 has no colour left to recover
      // and gives 0, which also avoids dividing by zero.
      for (int c = 0; c < 3; ++c) p[c] = a ? (BYTE)std::min(255u, (src[c] * 255 + a / 2) / a) : 0;
      p[3] = (BYTE)a;
    }
  }
}

// To be called after the stored pixels are altered. It brings whatever is derived from them back
// into step, and walks the whole surface when the format has no alpha or an external buffer is
// attached.
void GpSurface::Changed() {
  straight.clear();  // drawn on: the premultiplied pixels are the image now
  // The image no longer matches the palette format of its file, so GetPixelFormat goes back to the
  // format of the surface.
  fileFormat = 0;
  cairo_surface_flush(surface);
  BYTE* data = Data();
  int stride = Stride();
  if (!IsAlphaPixelFormat(format)) {
    // Formats without alpha stay opaque: what was drawn is composed over black.
    for (int y = 0; y < height; ++y) {
      BYTE* row = data + (size_t)y * stride;
      for (int x = 0; x < width; ++x) row[4 * x + 3] = 255;
    }
  }
  // A bitmap built over caller memory shows its changes there too. The whole image is written back
  // in the caller's format, so that memory must stay valid as long as the surface can change.
  if (external) {
    for (int y = 0; y < height; ++y)
      GpRowFromPremultiplied(data + (size_t)y * stride, format, external + (ptrdiff_t)y * externalStride, width);
  }
  // The bytes were written behind cairo's back; without this call it could go on using cached
  // contents.
  cairo_surface_mark_dirty(surface);
}

// ---------------------------------------------------------------------------------------------
// Decoders
// ---------------------------------------------------------------------------------------------

namespace {

// Reads from the current position until fread returns nothing. A read error ends the loop just
// like the end of the file, so the decoders have to check the length they get.
std::vector<BYTE> ReadWhole(FILE* f) {
  std::vector<BYTE> file;
  BYTE chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) file.insert(file.end(), chunk, chunk + n);
  return file;
}

// Zero means no palette and stays 0, which GetPixelFormat takes as nothing to report. Nonzero
// depths other than 1 and 4 are reported as 8 bits.
PixelFormat IndexedFormat(int bits) {
  return bits == 1 ? PixelFormat1bppIndexed : bits == 4 ? PixelFormat4bppIndexed : bits ? PixelFormat8bppIndexed : 0;
}

GpSurface* DecodePng(FILE* f) {
  std::vector<BYTE> file = ReadWhole(f);
  GDI_PNG_IMAGE png;
  if (!GdiDecodePng(file.data(), file.size(), &png)) return nullptr;
  // Images with a palette are kept as ARGB as well, so they also get the straight copy below.
  bool alpha = png.alpha || png.paletteBits;
  GpSurface* s = GpNewSurface(png.width, png.height, alpha ? PixelFormat32bppARGB : PixelFormat24bppRGB);
  if (!s) return nullptr;
  for (int y = 0; y < s->height; ++y)
    GpRowToPremultiplied(png.bgra.data() + (size_t)y * png.width * 4, PixelFormat32bppARGB,
                         s->Data() + (size_t)y * s->Stride(), s->width);
  // Moving the pixels out must come after the row loop, which still reads them. The copy is packed
  // at width * 4 bytes per row, without the surface's stride; LockBits and GetPixel index it that
  // way.
  cairo_surface_mark_dirty(s->surface);
  // Straight alpha stays as the file has it: premultiplied pixels cannot give it back exactly.
  if (alpha) s->straight = std::move(png.bgra);
  s->fileFormat = IndexedFormat(png.paletteBits);
  return s;
}

// The manager has to stay the first member: the library hands back a pointer to it, and JpegFail
// casts that to the whole struct to reach the jump buffer.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// The library requires that its error_exit does not return. The jump lands at the setjmp in
// DecodeJpeg, which frees the decoder and the surface.
void JpegFail(j_common_ptr info) { longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1); }

// The library pads a file that ends early, or a scan that stops at a marker, with grey and carries
// on; a picture whose data ends early is refused instead, so that a short file does not decode
// for long on data it lacks.
void JpegWarning(j_common_ptr info, int level) {
  // Negative levels are warnings, the others trace messages. Only the two warnings about missing
  // data stop decoding; the rest are dropped silently.
  if (level < 0 && (info->err->msg_code == JWRN_JPEG_EOF || info->err->msg_code == JWRN_HIT_MARKER)) JpegFail(info);
}

// Every 8 x 8 block of a Huffman-coded picture takes at least one bit of the file (its DC code):
// a file of fewer bits than the declared blocks cannot hold the picture and is refused before
// its size is allocated. (Arithmetic coding can take less.)
bool JpegDataCanHold(const jpeg_decompress_struct& info, long fileBytes) {
  // A 100 x 50 picture has 13 * 7 = 91 blocks and needs at least 12 bytes (96 bits); 11 bytes (88
  // bits) are refused. Each side is rounded up to whole blocks, and the product is taken in 64
  // bits so that it cannot wrap.
  const uint64_t blocks = uint64_t((info.image_width + 7) / 8) * ((info.image_height + 7) / 8);
  return info.arith_code || (fileBytes > 0 && blocks <= uint64_t(fileBytes) * 8);
}

// Errors in the library arrive as a longjmp, which runs no destructors. Objects that own memory,
// such as a vector, must therefore not be alive across the library calls below.
GpSurface* DecodeJpeg(FILE* f) {
  jpeg_decompress_struct info;
  JpegError error;
  info.err = jpeg_std_error(&error.mgr);
  error.mgr.error_exit = JpegFail;
  error.mgr.emit_message = JpegWarning;
  // Assigned after setjmp and read after the jump; without volatile its value there would be
  // indeterminate and the delete could miss the surface.
  GpSurface* volatile s = nullptr;
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    delete s;
    return nullptr;
  }
  // The length is needed by JpegDataCanHold. The rewind matters because the library's source reads
  // from the current position of the file.
  std::fseek(f, 0, SEEK_END);
  const long fileBytes = std::ftell(f);
  std::rewind(f);
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, f);
  jpeg_read_header(&info, TRUE);
  // The declared size is checked before the decoder allocates anything for it.
  if (!GdiImageSizeAllowed(info.image_width, info.image_height) || !JpegDataCanHold(info, fileBytes)) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // Has to be set after the header is read, which fills in a default, and before decompression
  // starts. A colour space that the library cannot convert to RGB ends in JpegFail.
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  s = GpNewSurface((int)info.output_width, (int)info.output_height, PixelFormat24bppRGB);
  if (!s) {
    jpeg_destroy_decompress(&info);
    return nullptr;
  }
  // The row belongs to the decoder, so an error jump leaks nothing.
  JSAMPARRAY rows = (*info.mem->alloc_sarray)((j_common_ptr)&info, JPOOL_IMAGE, info.output_width * 3, 1);
  JSAMPROW row = rows[0];
  while (info.output_scanline < info.output_height) {
    // Taken before the read, since jpeg_read_scanlines advances output_scanline.
    int y = (int)info.output_scanline;
    jpeg_read_scanlines(&info, rows, 1);
    BYTE* dst = s->Data() + (size_t)y * s->Stride();
    for (unsigned x = 0; x < info.output_width; ++x) {
      // The decoder delivers red, green, blue; the surface stores blue first, with a fourth byte
      // for opaque alpha.
      dst[4 * x] = row[3 * x + 2], dst[4 * x + 1] = row[3 * x + 1], dst[4 * x + 2] = row[3 * x], dst[4 * x + 3] = 255;
    }
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  cairo_surface_mark_dirty(s->surface);
  return s;
}

// Uncompressed BMP (1/4/8 bpp with palette, 24 and 32 bpp), either row order.
GpSurface* DecodeBmp(FILE* f) {
  // The 14-byte file header is followed by the info header, the palette and, at offBits, the
  // pixels. The sizes are checked here because the BITMAPINFO constructor that does the conversion
  // gets bare pointers and no lengths.
  std::vector<BYTE> file = ReadWhole(f);
  if (file.size() < 14 + sizeof(BITMAPINFOHEADER)) return nullptr;
  DWORD offBits;
  // Offset 10 is not aligned for a DWORD, hence the copy.
  std::memcpy(&offBits, &file[10], 4);
  if (offBits >= file.size() || offBits < 14 + sizeof(BITMAPINFOHEADER)) return nullptr;
  // Header and palette, aligned, with room for a full palette whatever the file holds.
  std::vector<DWORD> header((sizeof(BITMAPINFOHEADER) + 256 * sizeof(RGBQUAD)) / 4 + 1, 0);
  std::memcpy(header.data(), &file[14], std::min<size_t>(offBits - 14, header.size() * 4));
  const BITMAPINFO* info = reinterpret_cast<const BITMAPINFO*>(header.data());
  const auto& h = info->bmiHeader;
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > 124 || h.biWidth <= 0 || h.biWidth > 32767 ||
      h.biHeight == 0 || h.biHeight < -32767 || h.biHeight > 32767)
    return nullptr;
  // Rows are padded to four bytes: 5 pixels at 8 bits make (40 + 31) / 32 * 4 = 8 bytes. The
  // arithmetic is done in size_t, and the sign of the height, which gives only the row order, is
  // taken off before multiplying.
  size_t rowBytes = (((size_t)h.biWidth * h.biBitCount + 31) / 32) * 4;
  if (offBits + rowBytes * (size_t)(h.biHeight < 0 ? -h.biHeight : h.biHeight) > file.size()) return nullptr;
  if (h.biSize > sizeof(BITMAPINFOHEADER)) {
    // Later header versions: the palette follows the longer header.
    std::vector<DWORD> shifted(header.size(), 0);
    std::memcpy(shifted.data(), header.data(), sizeof(BITMAPINFOHEADER));
    // What lies between the header and the pixels, at most 256 entries. With offBits 1162 and a
    // 124-byte header that is 1162 - 14 - 124 = 1024 bytes, a full palette.
    size_t paletteBytes = std::min<size_t>(offBits - 14 > h.biSize ? offBits - 14 - h.biSize : 0, 256 * 4);
    std::memcpy(reinterpret_cast<BYTE*>(shifted.data()) + sizeof(BITMAPINFOHEADER), &file[14 + h.biSize],
                paletteBytes);
    // The constructor looks for the palette biSize bytes after the start, so the size must match
    // the shortened header.
    reinterpret_cast<BITMAPINFOHEADER*>(shifted.data())->biSize = sizeof(BITMAPINFOHEADER);
    // After the swap h refers to storage that dies with this block, so the code below goes through
    // info instead.
    header.swap(shifted);
    info = reinterpret_cast<const BITMAPINFO*>(header.data());
  }
  // The header buffer has room for 256 palette entries.
  if (info->bmiHeader.biClrUsed > 256) return nullptr;
  // This constructor also rejects the compressions and bit depths it does not read. The temporary
  // bitmap deletes its surface on return, so the pixels are copied into a new one.
  Bitmap bitmap(info, &file[offBits]);
  if (bitmap.GetLastStatus() != Ok || !bitmap.Surface()) return nullptr;
  GpSurface* s = GpNewSurface(bitmap.Surface()->width, bitmap.Surface()->height, bitmap.Surface()->format);
  if (!s) return nullptr;
  // Both surfaces have the same width and cairo format, hence the same stride, so one copy covers
  // all the rows.
  std::memcpy(s->Data(), bitmap.Surface()->Data(), (size_t)s->Stride() * s->height);
  cairo_surface_mark_dirty(s->surface);
  WORD bits = info->bmiHeader.biBitCount;
  s->fileFormat = bits <= 8 ? IndexedFormat(bits == 1 ? 1 : bits == 4 ? 4 : 8) : 0;
  return s;
}

}  // namespace

// Picks the decoder by the first bytes of the file, not by its extension. On Ok the caller owns
// *out; on each failure it is null.
Status GpLoadImageFile(const WCHAR* filename, GpSurface** out) {
  *out = nullptr;
  if (!filename) return InvalidParameter;
  std::string path = Utf16ToUtf8(filename);
  std::replace(path.begin(), path.end(), '\\', '/');
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return FileNotFound;
  BYTE magic[8] = {};
  size_t got = std::fread(magic, 1, sizeof magic, f);
  // The decoders read the file from its start, signature included.
  std::rewind(f);
  GpSurface* s = nullptr;
  if (got >= 8 && png_sig_cmp(magic, 0, 8) == 0) {
    s = DecodePng(f);
  } else if (got >= 3 && magic[0] == 0xFF && magic[1] == 0xD8 && magic[2] == 0xFF) {
    s = DecodeJpeg(f);
  } else if (got >= 2 && magic[0] == 'B' && magic[1] == 'M') {
    s = DecodeBmp(f);
  } else {
    std::fclose(f);
    return UnknownImageFormat;
  }
  std::fclose(f);
  // A file that fails to decode gives what the system gives for it.
  if (!s) GpTrace("cannot decode %s", path.c_str());
  *out = s;
  return s ? Ok : OutOfMemory;
}

// ---------------------------------------------------------------------------------------------
// Image
// ---------------------------------------------------------------------------------------------

Image::Image(const WCHAR* filename, BOOL) { SetStatus(GpLoadImageFile(filename, &surface_)); }
Image::~Image() { delete surface_; }

// Builds a Bitmap behind the Image pointer; Clone casts back to that type. The object is returned
// even when loading failed, so callers have to check GetLastStatus.
Image* Image::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }

Image* Image::Clone() {
  if (!surface_) return new Bitmap(0, 0, PixelFormat32bppARGB);
  return static_cast<Bitmap*>(this)->Clone(0, 0, surface_->width, surface_->height, surface_->format);
}

UINT Image::GetWidth() { return surface_ ? (UINT)surface_->width : 0; }
UINT Image::GetHeight() { return surface_ ? (UINT)surface_->height : 0; }
// A file with a palette reports its indexed format although its pixels are stored in 32 bits. That
// value describes the file: Clone replaces it with the surface's format, and LockBits does not
// accept it.
PixelFormat Image::GetPixelFormat() {
  if (!surface_) return PixelFormatUndefined;
  return surface_->fileFormat ? surface_->fileFormat : surface_->format;
}
ImageType Image::GetType() const { return surface_ ? ImageTypeBitmap : ImageTypeUnknown; }

// Without a surface this still succeeds, with an empty rectangle.
Status Image::GetBounds(RectF* srcRect, Unit* srcUnit) {
  if (!srcRect || !srcUnit) return SetStatus(InvalidParameter);
  *srcRect = RectF(0, 0, (REAL)GetWidth(), (REAL)GetHeight());
  *srcUnit = UnitPixel;
  return Ok;
}

REAL Image::GetHorizontalResolution() { return surface_ ? surface_->dpiX : 0; }
REAL Image::GetVerticalResolution() { return surface_ ? surface_->dpiY : 0; }
UINT Image::GetFlags() { return surface_ && IsAlphaPixelFormat(surface_->format) ? 0x2 : 0; }
// Reading the status resets it: a second call gives Ok until something fails again.
Status Image::GetLastStatus() const {
  Status s = lastResult_;
  lastResult_ = Ok;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Bitmap
// ---------------------------------------------------------------------------------------------

Bitmap::Bitmap(const WCHAR* filename, BOOL) { SetStatus(GpLoadImageFile(filename, &surface_)); }

Bitmap::Bitmap(INT width, INT height, PixelFormat format) {
  if (!GpFormatSupported(format)) {
    SetStatus(InvalidParameter);
    return;
  }
  surface_ = GpNewSurface(width, height, format);
  // New pixels are all zero, which is transparent black. For formats without alpha, Changed sets
  // alpha to 255 and makes them opaque black.
  if (!surface_) SetStatus(width <= 0 || height <= 0 ? InvalidParameter : OutOfMemory);
  else if (!IsAlphaPixelFormat(format)) surface_->Changed();
}

// Copies the caller's pixels in and remembers the buffer, so that Changed can write later changes
// back. The buffer is not owned and must outlive the bitmap's use. Rows are found with signed
// arithmetic, so a negative stride works when scan0 points at the top row. With a null scan0 the
// bitmap has no outside buffer.
Bitmap::Bitmap(INT width, INT height, INT stride, PixelFormat format, BYTE* scan0) {
  if (!GpFormatSupported(format)) {
    SetStatus(InvalidParameter);
    return;
  }
  surface_ = GpNewSurface(width, height, format);
  if (!surface_) {
    SetStatus(InvalidParameter);
    return;
  }
  if (scan0) {
    for (int y = 0; y < height; ++y)
      GpRowToPremultiplied(scan0 + (ptrdiff_t)y * stride, format, surface_->Data() + (size_t)y * surface_->Stride(),
                           width);
    cairo_surface_mark_dirty(surface_->surface);
    surface_->external = scan0;
    surface_->externalStride = stride;
  }
}

Bitmap::Bitmap(INT width, INT height, Graphics*) : Bitmap(width, height, PixelFormat32bppPARGB) {}

// A DIB as GDI+ reads it: 32-bit DIBs are taken as opaque RGB.
Bitmap::Bitmap(const BITMAPINFO* bmi, VOID* bits) {
  if (!bmi || !bits) {
    SetStatus(InvalidParameter);
    return;
  }
  const auto& h = bmi->bmiHeader;
  int width = h.biWidth, height = h.biHeight < 0 ? -h.biHeight : h.biHeight;
  int bpp = h.biBitCount;
  // BI_BITFIELDS is let through at 32 bits only.
  if ((h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && bpp == 32)) ||
      (bpp != 1 && bpp != 4 && bpp != 8 && bpp != 24 && bpp != 32) || width <= 0 || height <= 0) {
    SetStatus(InvalidParameter);
    return;
  }
  surface_ = GpNewSurface(width, height, bpp == 32 ? PixelFormat32bppRGB : PixelFormat24bppRGB);
  if (!surface_) {
    SetStatus(OutOfMemory);
    return;
  }
  const RGBQUAD* palette = reinterpret_cast<const RGBQUAD*>(reinterpret_cast<const BYTE*>(bmi) + h.biSize);
  // A count of zero, or one too large for the depth, means the full palette. At 4 bits, 0 gives 16
  // colours, while 10 gives 10 and leaves the indexes 10 to 15 to be drawn black below.
  UINT colors = bpp <= 8 ? (h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : 1u << bpp) : 0;
  size_t rowBytes = (((size_t)width * bpp + 31) / 32) * 4;
  for (int y = 0; y < height; ++y) {
    // A positive height means that the last row comes first in memory: with 10 rows, row 0 is read
    // from position 9.
    const BYTE* src = static_cast<const BYTE*>(bits) + rowBytes * (size_t)(h.biHeight < 0 ? y : height - 1 - y);
    BYTE* dst = surface_->Data() + (size_t)y * surface_->Stride();
    if (bpp == 24 || bpp == 32) {
      GpRowToPremultiplied(src, bpp == 24 ? PixelFormat24bppRGB : PixelFormat32bppRGB, dst, width);
      continue;
    }
    for (int x = 0; x < width; ++x) {
      int bit = x * bpp;
      // The leftmost pixel sits in the highest bits. At 4 bits, x = 3 gives bit 12: byte 1, shift
      // 8 - 4 - 4 = 0, the low half. At 1 bit, x = 10 gives byte 1, shift 5.
      UINT index = (src[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
      RGBQUAD q = index < colors ? palette[index] : RGBQUAD{0, 0, 0, 0};
      dst[4 * x] = q.rgbBlue, dst[4 * x + 1] = q.rgbGreen, dst[4 * x + 2] = q.rgbRed, dst[4 * x + 3] = 255;
    }
  }
  cairo_surface_mark_dirty(surface_->surface);
}

// Takes a copy of the pixels through GetDIBits; the handle stays the caller's. Alpha in a 32-bit
// source is ignored and the result is opaque.
Bitmap::Bitmap(HBITMAP hbm, HPALETTE) {
  BITMAP bm;
  // GetObjectW returns the number of bytes it filled in, so a handle to another kind of object is
  // caught by the size.
  if (!hbm || GetObjectW(hbm, sizeof bm, &bm) != (int)sizeof bm || bm.bmWidth <= 0 || bm.bmHeight <= 0) {
    SetStatus(InvalidParameter);
    return;
  }
  BITMAPINFO bmi;
  std::memset(&bmi, 0, sizeof bmi);
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = bm.bmWidth;
  // A negative height asks for the top row first, matching the order of the surface. At 32 bits
  // the rows need no padding, which is why the buffer is width * height * 4.
  bmi.bmiHeader.biHeight = -bm.bmHeight;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  bmi.bmiHeader.biCompression = BI_RGB;
  std::vector<BYTE> bits((size_t)bm.bmWidth * bm.bmHeight * 4);
  HDC dc = CreateCompatibleDC(nullptr);
  int lines = GetDIBits(dc, hbm, 0, (UINT)bm.bmHeight, bits.data(), &bmi, DIB_RGB_COLORS);
  DeleteDC(dc);
  if (lines != bm.bmHeight) {
    SetStatus(GenericError);
    return;
  }
  surface_ = GpNewSurface(bm.bmWidth, bm.bmHeight, bm.bmBitsPixel == 32 ? PixelFormat32bppRGB : PixelFormat24bppRGB);
  if (!surface_) {
    SetStatus(OutOfMemory);
    return;
  }
  for (int y = 0; y < bm.bmHeight; ++y)
    GpRowToPremultiplied(bits.data() + (size_t)y * bm.bmWidth * 4, PixelFormat32bppRGB,
                         surface_->Data() + (size_t)y * surface_->Stride(), bm.bmWidth);
  cairo_surface_mark_dirty(surface_->surface);
}

Bitmap* Bitmap::FromFile(const WCHAR* filename, BOOL icm) { return new Bitmap(filename, icm); }
Bitmap* Bitmap::FromHBITMAP(HBITMAP hbm, HPALETTE hpal) { return new Bitmap(hbm, hpal); }
Bitmap* Bitmap::FromBITMAPINFO(const BITMAPINFO* info, VOID* data) { return new Bitmap(info, data); }

Bitmap* Bitmap::Clone(const Rect& r, PixelFormat format) { return Clone(r.X, r.Y, r.Width, r.Height, format); }

// The rectangle must lie wholly inside the image, otherwise the result is null. An unsupported
// format falls back to that of the source. The stored premultiplied pixels are copied, not the
// straight ones, so a clone of a translucent PNG can read back slightly rounded colours.
Bitmap* Bitmap::Clone(INT x, INT y, INT width, INT height, PixelFormat format) {
  if (!surface_ || x < 0 || y < 0 || width <= 0 || height <= 0 || x + width > surface_->width ||
      y + height > surface_->height)
    return nullptr;
  if (!GpFormatSupported(format)) format = surface_->format;
  auto* b = new Bitmap();
  b->surface_ = GpNewSurface(width, height, format);
  if (!b->surface_) return b;
  for (int row = 0; row < height; ++row)
    std::memcpy(b->surface_->Data() + (size_t)row * b->surface_->Stride(),
                surface_->Data() + (size_t)(y + row) * surface_->Stride() + 4 * (size_t)x, 4 * (size_t)width);
  b->surface_->dpiX = surface_->dpiX, b->surface_->dpiY = surface_->dpiY;
  cairo_surface_mark_dirty(b->surface_->surface);
  // Makes the copy opaque if its format has no alpha, so translucent source pixels end up composed
  // over black.
  b->surface_->Changed();
  return b;
}

// Hands out a converted copy of the rectangle, never the surface's own memory. Changes reach the
// image in UnlockBits, and only one lock can be held at a time.
Status Bitmap::LockBits(const Rect* rect, UINT flags, PixelFormat format, BitmapData* data) {
  if (!surface_ || !data) return SetStatus(InvalidParameter);
  if (locked_) return SetStatus(WrongState);
  Rect r = rect ? *rect : Rect(0, 0, surface_->width, surface_->height);
  if (r.X < 0 || r.Y < 0 || r.Width <= 0 || r.Height <= 0 || r.X + r.Width > surface_->width ||
      r.Y + r.Height > surface_->height || !GpFormatSupported(format) ||
      !(flags & (ImageLockModeRead | ImageLockModeWrite)))
    return SetStatus(InvalidParameter);
  INT stride = GpStride(format, r.Width);
  BYTE* buffer;
  if (flags & ImageLockModeUserInputBuf) {
    if (!data->Scan0) return SetStatus(InvalidParameter);
    // The caller's buffer comes with its own stride, which must be set in data before the call.
    buffer = static_cast<BYTE*>(data->Scan0);
    stride = data->Stride;
  } else {
    // The buffer starts as zeros. With a write-only lock it is not filled from the image, so
    // pixels the caller leaves untouched are written back as zeros.
    lockBuffer_.assign((size_t)stride * r.Height, 0);
    buffer = lockBuffer_.data();
  }
  // ARGB reads of an unchanged PNG come from the file's own values and avoid the rounding of the
  // premultiplied pixels.
  if ((flags & ImageLockModeRead) && format == PixelFormat32bppARGB && !surface_->straight.empty()) {
    for (int y = 0; y < r.Height; ++y)
      std::memcpy(buffer + (ptrdiff_t)y * stride,
                  surface_->straight.data() + ((size_t)(r.Y + y) * surface_->width + r.X) * 4, 4 * (size_t)r.Width);
  } else if (flags & ImageLockModeRead) {
    cairo_surface_flush(surface_->surface);
    for (int y = 0; y < r.Height; ++y)
      GpRowFromPremultiplied(surface_->Data() + (size_t)(r.Y + y) * surface_->Stride() + 4 * (size_t)r.X, format,
                             buffer + (ptrdiff_t)y * stride, r.Width);
  }
  data->Width = (UINT)r.Width;
  data->Height = (UINT)r.Height;
  data->Stride = stride;
  data->PixelFormat = format;
  data->Scan0 = buffer;
  data->Reserved = 0;
  // UnlockBits takes the rectangle, flags and format from here, but the buffer and stride from the
  // caller's data.
  lockRect_ = r;
  lockFlags_ = flags;
  lockFormat_ = format;
  locked_ = true;
  return Ok;
}

// Expects the data that LockBits filled in. A lock without the write flag is released with its
// buffer ignored.
Status Bitmap::UnlockBits(BitmapData* data) {
  if (!locked_ || !data) return SetStatus(WrongState);
  if (lockFlags_ & ImageLockModeWrite) {
    for (int y = 0; y < lockRect_.Height; ++y)
      GpRowToPremultiplied(static_cast<BYTE*>(data->Scan0) + (ptrdiff_t)y * data->Stride, lockFormat_,
                           surface_->Data() + (size_t)(lockRect_.Y + y) * surface_->Stride() + 4 * (size_t)lockRect_.X,
                           lockRect_.Width);
    cairo_surface_mark_dirty(surface_->surface);
    // Drops the straight copy and the file's format, and updates an external buffer.
    surface_->Changed();
  }
  locked_ = false;
  // From here on, a Scan0 that pointed into this buffer must not be used.
  lockBuffer_.clear();
  return Ok;
}

Status Bitmap::GetPixel(INT x, INT y, Color* color) {
  if (!surface_ || !color || x < 0 || y < 0 || x >= surface_->width || y >= surface_->height)
    return SetStatus(InvalidParameter);
  BYTE p[4];
  // Prefers the exact values from the file, as LockBits does.
  if (!surface_->straight.empty()) {
    std::memcpy(p, surface_->straight.data() + ((size_t)y * surface_->width + x) * 4, 4);
  } else {
    cairo_surface_flush(surface_->surface);
    GpRowFromPremultiplied(surface_->Data() + (size_t)y * surface_->Stride() + 4 * (size_t)x, PixelFormat32bppARGB, p,
                           1);
  }
  *color = Color(p[3], p[2], p[1], p[0]);
  return Ok;
}

// Stores one pixel, but Changed then drops the straight copy of the whole image and may walk the
// entire surface. For many pixels, one LockBits with a single UnlockBits does that work once.
Status Bitmap::SetPixel(INT x, INT y, const Color& color) {
  if (!surface_ || x < 0 || y < 0 || x >= surface_->width || y >= surface_->height)
    return SetStatus(InvalidParameter);
  ARGB v = color.GetValue();
  // The colour value has blue in its lowest byte, so this yields the byte order that the row
  // converter expects.
  BYTE p[4] = {(BYTE)v, (BYTE)(v >> 8), (BYTE)(v >> 16), (BYTE)(v >> 24)};
  cairo_surface_flush(surface_->surface);
  GpRowToPremultiplied(p, PixelFormat32bppARGB, surface_->Data() + (size_t)y * surface_->Stride() + 4 * (size_t)x, 1);
  cairo_surface_mark_dirty(surface_->surface);
  surface_->Changed();
  return Ok;
}

Status Bitmap::SetResolution(REAL xdpi, REAL ydpi) {
  if (!surface_ || xdpi <= 0 || ydpi <= 0) return SetStatus(InvalidParameter);
  surface_->dpiX = xdpi, surface_->dpiY = ydpi;
  return Ok;
}

// A top-down 32-bit DIB section; transparent pixels are composed over the background colour.
Status Bitmap::GetHBITMAP(const Color& background, HBITMAP* result) {
  if (!surface_ || !result) return SetStatus(InvalidParameter);
  BITMAPINFO bmi;
  std::memset(&bmi, 0, sizeof bmi);
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = surface_->width;
  // Negative for top-down rows, so that row y of the section matches row y of the surface.
  bmi.bmiHeader.biHeight = -surface_->height;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP hbm = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  if (!hbm || !bits) return SetStatus(GenericError);
  cairo_surface_flush(surface_->surface);
  ARGB bg = background.GetValue();
  for (int y = 0; y < surface_->height; ++y) {
    const BYTE* src = surface_->Data() + (size_t)y * surface_->Stride();
    BYTE* dst = static_cast<BYTE*>(bits) + (size_t)y * surface_->width * 4;
    for (int x = 0; x < surface_->width; ++x) {
      unsigned a = src[4 * x + 3];
      for (int c = 0; c < 3; ++c) {
        unsigned b = (bg >> (8 * c)) & 0xff;
        // The stored channel is already multiplied by alpha, so only the background is weighted. A
        // channel of 100 at alpha 128 over 255 gives 100 + (255 * 127 + 127) / 255 = 227. As the
        // channel is at most alpha, the sum stays within 255.
        dst[4 * x + c] = (BYTE)(src[4 * x + c] + (b * (255 - a) + 127) / 255);
      }
      // Alpha is composed in the same way: an opaque background gives 255 throughout, a
      // transparent one leaves the pixel's alpha as it was.
      dst[4 * x + 3] = (BYTE)(a + (((bg >> 24) & 0xff) * (255 - a) + 127) / 255);
    }
  }
  *result = hbm;
  return Ok;
}

}  // namespace Gdiplus
