/*
 * Builds small two-colour pictures in memory and stores them as PNG, JPEG or 16-bit TIFF files, or
 * assembles a bare PNG as bytes without touching the disk. The writers share one pixel layout:
 * rows from the top, packed without padding, four bytes per pixel. Where the target has three
 * channels, they skip the fourth byte.
 */
#include "ImageItemFixtures.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <zlib.h>

namespace imagetest {

// The split rounds down, so an odd width gives the extra column to the right: width 5 has 2 left
// and 3 right columns.
ImageFixture MakeTwoColourFixture(int width, int height, const uint8_t left[4], const uint8_t right[4]) {
  ImageFixture p;
  p.width = width;
  p.height = height;
  p.rgba.resize(size_t(width) * size_t(height) * 4);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      std::memcpy(&p.rgba[(size_t(y) * size_t(width) + size_t(x)) * 4], x < width / 2 ? left : right, 4);
  return p;
}

bool WriteImageFixturePng(const std::string& path, const ImageFixture& pixels, bool alpha) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(pixels.width);
  image.height = uint32_t(pixels.height);
  image.format = alpha ? PNG_FORMAT_RGBA : PNG_FORMAT_RGB;
  std::vector<uint8_t> data;
  // Pixels are packed at 4 or 3 bytes to match the format chosen above; the zero stride passed
  // below tells libpng that rows follow each other without gaps.
  for (size_t i = 0; i < pixels.rgba.size(); i += 4)
    data.insert(data.end(), pixels.rgba.begin() + std::ptrdiff_t(i), pixels.rgba.begin() + std::ptrdiff_t(i + (alpha ? 4 : 3)));
  return png_image_write_to_file(&image, path.c_str(), 0, data.data(), 0, nullptr) != 0;
}

bool WriteImageFixtureJpeg(const std::string& path, const ImageFixture& pixels) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr)
    return false;
  jpeg_compress_struct info;
  jpeg_error_mgr error;
  // The error manager must be set before the compressor is created. This standard one ends the
  // process on a fatal error, so false comes only from opening or closing the file.
  info.err = jpeg_std_error(&error);
  jpeg_create_compress(&info);
  jpeg_stdio_dest(&info, file);
  info.image_width = JDIMENSION(pixels.width);
  info.image_height = JDIMENSION(pixels.height);
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that comes first; they also set a quality,
  // so ours comes after.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 95, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> row(size_t(pixels.width) * 3);
  // Writing a scanline advances next_scanline, which is both the loop counter and the source row.
  while (info.next_scanline < info.image_height) {
    for (int x = 0; x < pixels.width; ++x)
      std::memcpy(&row[size_t(x) * 3], &pixels.rgba[(size_t(info.next_scanline) * size_t(pixels.width) + size_t(x)) * 4], 3);
    JSAMPROW rows[1] = {row.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return std::fclose(file) == 0;
}

bool WriteImageFixtureTiff16(const std::string& path, const ImageFixture& pixels) {
  TIFF* tiff = TIFFOpen(path.c_str(), "w");
  if (tiff == nullptr)
    return false;
  TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, uint32_t(pixels.width));
  TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, uint32_t(pixels.height));
  TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
  TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 16);
  TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
  TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
  // The whole picture is one strip.
  TIFFSetField(tiff, TIFFTAG_ROWSPERSTRIP, uint32_t(pixels.height));
  std::vector<uint16_t> row(size_t(pixels.width) * 3);
  bool ok = true;
  for (int y = 0; y < pixels.height && ok; ++y) {
    // Multiplying by 257 spans the full range: 255 becomes 65535, 200 becomes 51400 (0xC8C8).
    for (int x = 0; x < pixels.width; ++x)
      for (int c = 0; c < 3; ++c)
        row[size_t(x) * 3 + size_t(c)] = uint16_t(pixels.rgba[(size_t(y) * size_t(pixels.width) + size_t(x)) * 4 + size_t(c)] * 257);
    // A failed row ends the loop, but the file is still closed.
    ok = TIFFWriteScanline(tiff, row.data(), uint32_t(y), 0) >= 0;
  }
  TIFFClose(tiff);
  return ok;
}

std::vector<uint8_t> MakePngHeaderOnly(uint32_t width, uint32_t height) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13};
  // Kept apart from the length because the CRC covers only the chunk's type and data.
  std::vector<uint8_t> chunk = {'I', 'H', 'D', 'R'};
  // Big-endian, as PNG requires: 40 becomes 0, 0, 0, 40.
  for (uint32_t v : {width, height})
    for (int shift = 24; shift >= 0; shift -= 8) chunk.push_back(uint8_t(v >> shift));
  chunk.insert(chunk.end(), {8, 2, 0, 0, 0});  // 8-bit RGB, no interlace
  out.insert(out.end(), chunk.begin(), chunk.end());
  uint32_t crc = uint32_t(crc32(0, chunk.data(), uInt(chunk.size())));
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(crc >> shift));
  const uint8_t end[] = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
  out.insert(out.end(), end, end + sizeof end);
  return out;
}

}  // namespace imagetest
