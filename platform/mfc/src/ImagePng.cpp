// PNG for CImage: the encoder of CImage::Save on libpng's simplified interface, and loading through
// the PNG decoder that GDI+ shares (straight alpha values stay exact).
#include <cstdio>
#include <cstring>
#include <vector>

#include "ImageCodec.h"
#include "GdiExtras.h"
#include "atlimage.h"

// Decodes from memory. The decoder delivers four bytes per pixel in rows without padding, while
// the DIB may pad its rows and run bottom-up, so the copy goes row by row through GetPixelAddress.
bool ImageDecodePngBytes(const BYTE* data, size_t size, CImage& image) {
  GDI_PNG_IMAGE png;
  if (!GdiDecodePng(data, size, &png)) return false;
  int bpp = png.alpha ? 32 : 24;
  if (!image.Create(png.width, png.height, bpp, png.alpha ? CImage::createAlphaChannel : 0)) return false;
  for (int y = 0; y < png.height; ++y) {
    const BYTE* src = png.bgra.data() + (size_t)y * png.width * 4;
    BYTE* dst = (BYTE*)image.GetPixelAddress(0, y);
    if (png.alpha) {
      std::memcpy(dst, src, (size_t)png.width * 4);
    } else {
      // Without alpha the fourth byte is left out: pixel 2 moves from offset 8 in the source to
      // offset 6 in the DIB.
      for (int x = 0; x < png.width; ++x) std::memcpy(dst + 3 * x, src + 4 * x, 3);
    }
  }
  return true;
}

// Reads the whole file into memory first, in chunks, and then takes the same path as the data from
// a stream.
bool ImageDecodePng(const std::string& path, CImage& image) {
  FILE* f = std::fopen(path.c_str(), "rb");
  if (!f) return false;
  std::vector<BYTE> file;
  BYTE chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0) file.insert(file.end(), chunk, chunk + n);
  std::fclose(f);
  return ImageDecodePngBytes(file.data(), file.size(), image);
}

#if __has_include(<png.h>)
#include <png.h>

bool ImageEncodePng(const std::string& path, const CImage& image) {
  png_image png;
  std::memset(&png, 0, sizeof(png));
  png.version = PNG_IMAGE_VERSION;
  png.width = (png_uint_32)image.GetWidth();
  png.height = (png_uint_32)image.GetHeight();
  // Both conditions are needed, since a 32-bit image can be marked as having no alpha.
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
    // These rows are packed from the top without padding, so the stride is positive and exactly
    // three bytes per pixel.
    return png_image_write_to_file(&png, path.c_str(), 0, rows.data(), (png_int_32)(png.width * 3), nullptr) != 0;
  }
  // A negative stride hands the bottom row first.
  const BYTE* buffer = stride < 0 ? (const BYTE*)image.GetPixelAddress(0, image.GetHeight() - 1) : first;
  // libpng expects the lowest address of the buffer whatever the sign of the stride. For a
  // bottom-up DIB that is the bottom row, not the row 0 that GetBits returns.
  return png_image_write_to_file(&png, path.c_str(), 0, buffer, stride, nullptr) != 0;
}

#else

bool ImageEncodePng(const std::string&, const CImage&) { return false; }

#endif
