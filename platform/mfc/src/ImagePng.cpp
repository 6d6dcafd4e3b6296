// PNG through libpng's simplified interface (no setjmp needed here): the encoder of CImage::Save
// and the PNG decoder, which keeps straight alpha values exact (the GDI+ stand-in holds its
// pixels premultiplied and cannot hand them back unchanged).
#include <cstring>

#include "ImageCodec.h"
#include "GdiSurface.h"
#include "atlimage.h"

#if __has_include(<png.h>)
#include <png.h>

namespace {
// Refuse pictures whose pixels would not fit a DIB section of sane size.
const png_uint_32 kMaxSide = 32768;
}  // namespace

bool ImageDecodePng(const std::string& path, CImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&png, path.c_str())) return false;
  if (png.width > kMaxSide || png.height > kMaxSide || !GdiImageSizeAllowed(png.width, png.height)) {
    png_image_free(&png);
    return false;
  }
  bool alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  if (!image.Create((int)png.width, (int)png.height, alpha ? 32 : 24, alpha ? CImage::createAlphaChannel : 0)) {
    png_image_free(&png);
    return false;
  }
  // The DIB is bottom-up: its memory starts with the bottom row, which a negative stride means.
  BYTE* bottom = (BYTE*)image.GetPixelAddress(0, image.GetHeight() - 1);
  if (!png_image_finish_read(&png, nullptr, bottom, image.GetPitch(), nullptr)) {
    png_image_free(&png);
    image.Destroy();
    return false;
  }
  return true;
}

bool ImageEncodePng(const std::string& path, const CImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = (png_uint_32)image.GetWidth();
  png.height = (png_uint_32)image.GetHeight();
  bool alpha = image.GetBPP() == 32 && image.GetHasAlphaChannel();
  png.format = alpha ? PNG_FORMAT_BGRA : PNG_FORMAT_BGR;
  png_int_32 stride = image.GetPitch();
  const BYTE* first = (const BYTE*)image.GetBits();
  if (image.GetBPP() == 32 && !alpha) {
    // 32 bits without alpha: drop the unused byte row by row.
    std::string rows((size_t)png.width * 3 * png.height, '\0');
    for (int y = 0; y < image.GetHeight(); ++y) {
      const BYTE* src = (const BYTE*)image.GetPixelAddress(0, y);
      BYTE* dst = (BYTE*)rows.data() + (size_t)y * png.width * 3;
      for (png_uint_32 x = 0; x < png.width; ++x) std::memcpy(dst + x * 3, src + x * 4, 3);
    }
    return png_image_write_to_file(&png, path.c_str(), 0, rows.data(), (png_int_32)(png.width * 3), nullptr) != 0;
  }
  // A negative stride hands the bottom row first.
  const BYTE* buffer = stride < 0 ? (const BYTE*)image.GetPixelAddress(0, image.GetHeight() - 1) : first;
  return png_image_write_to_file(&png, path.c_str(), 0, buffer, stride, nullptr) != 0;
}

#else

bool ImageDecodePng(const std::string&, CImage&) { return false; }
bool ImageEncodePng(const std::string&, const CImage&) { return false; }

#endif
