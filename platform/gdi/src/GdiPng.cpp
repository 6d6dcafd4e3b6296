// The one PNG decoder of the image loaders, on libpng's simplified interface.
#include <cstdint>
#include <cstring>

#include <png.h>

#include "GdiExtras.h"

bool GdiDecodePng(const BYTE* data, size_t size, GDI_PNG_IMAGE* out) {
  if (!data || !out || size < 33 || png_sig_cmp(data, 0, 8) != 0) return false;
  png_image png;
  std::memset(&png, 0, sizeof png);
  png.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&png, data, size)) return false;
  // The cairo surfaces GDI+ draws on stop at 32767 pixels a side. Deflate gives at most 1032
  // bytes for one, so a file shorter than its rows' bytes over that cannot hold them: refused
  // before their memory is taken.
  static const int kSamples[7] = {1, 0, 3, 1, 2, 0, 4};  // by colour type (IHDR byte 25)
  const uint64_t samples = data[25] <= 6 ? kSamples[data[25]] : 4;
  const uint64_t rowBytes = 1 + (uint64_t(png.width) * samples * data[24] + 7) / 8;
  if (png.width > 32767 || png.height > 32767 || !GdiImageSizeAllowed(png.width, png.height) ||
      rowBytes * png.height > uint64_t(size) * 1032) {
    png_image_free(&png);
    return false;
  }
  out->width = (int)png.width;
  out->height = (int)png.height;
  out->alpha = (png.format & PNG_FORMAT_FLAG_ALPHA) != 0;
  // IHDR follows the signature: bit depth at byte 24, colour type at 25 (3: palette).
  out->paletteBits = data[25] == 3 ? data[24] : 0;
  png.format = PNG_FORMAT_BGRA;
  out->bgra.assign(PNG_IMAGE_SIZE(png), 0);
  if (!png_image_finish_read(&png, nullptr, out->bgra.data(), 0, nullptr)) {
    png_image_free(&png);
    out->bgra.clear();
    return false;
  }
  return true;
}
