/*
 * Builds a synthetic RGB picture, writes it as a JPEG or PNG, and decodes such files straight
 * through libjpeg and libpng. Both writers draw on the same generated pattern, so the two formats
 * hold the same source picture. Each decoder first loads the whole file into memory, then decodes
 * from there into a newly allocated, tightly packed BGR buffer handed to the caller.
 */
#include "LibraryDecode.h"

#include <cstdio>
#include <cstring>

#include <jpeglib.h>
#include <png.h>

namespace {

std::vector<uint8_t> BenchPattern(int width, int height) {
  std::vector<uint8_t> rgb(size_t(width) * size_t(height) * 3);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      uint8_t* p = &rgb[(size_t(y) * size_t(width) + size_t(x)) * 3];
      p[0] = uint8_t(x * 255 / width);
      p[1] = uint8_t(y * 255 / height);
      // The XOR of 7-wide and 5-high cells adds hard edges to the ramps, and the cast wraps it
      // modulo 256: x = 700, y = 0 gives 100 * 3 = 300, stored as 44.
      p[2] = uint8_t(((x / 7) ^ (y / 5)) * 3);
    }
  return rgb;
}

// The whole file in one read.
std::vector<uint8_t> BenchRead(const std::string& path) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(path.c_str(), "rb");
  if (!file) return bytes;
  fseek(file, 0, SEEK_END);
  long size = ftell(file);
  fseek(file, 0, SEEK_SET);
  bytes.resize(size_t(size > 0 ? size : 0));
  // A short read returns an empty vector, just as a file that cannot be opened does.
  if (fread(bytes.data(), 1, bytes.size(), file) != bytes.size()) bytes.clear();
  fclose(file);
  return bytes;
}

}  // namespace

bool WriteBenchJpeg(const std::string& path, int width, int height) {
  std::vector<uint8_t> rgb = BenchPattern(width, height);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  jpeg_compress_struct jpeg;
  jpeg_error_mgr error;
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_compress(&jpeg);
  jpeg_stdio_dest(&jpeg, file);
  jpeg.image_width = JDIMENSION(width);
  jpeg.image_height = JDIMENSION(height);
  jpeg.input_components = 3;
  jpeg.in_color_space = JCS_RGB;
  // Derives its defaults from in_color_space, so that is set first; it also resets the quality, so
  // that is set after.
  jpeg_set_defaults(&jpeg);
  jpeg_set_quality(&jpeg, 90, TRUE);
  jpeg_start_compress(&jpeg, TRUE);
  while (jpeg.next_scanline < jpeg.image_height) {
    JSAMPROW row = &rgb[size_t(jpeg.next_scanline) * size_t(width) * 3];
    jpeg_write_scanlines(&jpeg, &row, 1);
  }
  // Flushes the last buffered output, so it must come before fclose.
  jpeg_finish_compress(&jpeg);
  jpeg_destroy_compress(&jpeg);
  fclose(file);
  return true;
}

bool WriteBenchPng(const std::string& path, int width, int height) {
  std::vector<uint8_t> rgb = BenchPattern(width, height);
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = uint32_t(width);
  image.height = uint32_t(height);
  image.format = PNG_FORMAT_RGB;
  return png_image_write_to_file(&image, path.c_str(), 0, rgb.data(), 0, nullptr) != 0;
}

int64_t DecodeJpegDirectly(const std::string& path, std::unique_ptr<uint8_t[]>& pixels) {
  std::vector<uint8_t> bytes = BenchRead(path);
  jpeg_decompress_struct jpeg;
  jpeg_error_mgr error;
  jpeg.err = jpeg_std_error(&error);
  jpeg_create_decompress(&jpeg);
  jpeg_mem_src(&jpeg, bytes.data(), (unsigned long)bytes.size());
  jpeg_read_header(&jpeg, TRUE);
  // jpeg_read_header picks a default output colour space, so the override belongs between it and
  // jpeg_start_decompress.
  jpeg.out_color_space = JCS_EXT_BGR;
  jpeg_start_decompress(&jpeg);
  pixels.reset(new uint8_t[size_t(jpeg.output_width) * size_t(jpeg.output_height) * 3]);
  while (jpeg.output_scanline < jpeg.output_height) {
    JSAMPROW row = pixels.get() + size_t(jpeg.output_scanline) * size_t(jpeg.output_width) * 3;
    jpeg_read_scanlines(&jpeg, &row, 1);
  }
  int64_t count = int64_t(jpeg.output_width) * jpeg.output_height;
  jpeg_finish_decompress(&jpeg);
  jpeg_destroy_decompress(&jpeg);
  return count;
}

int64_t DecodePngDirectly(const std::string& path, std::unique_ptr<uint8_t[]>& pixels) {
  std::vector<uint8_t> bytes = BenchRead(path);
  png_image image;
  memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) return 0;
  image.format = PNG_FORMAT_BGR;
  // PNG_IMAGE_SIZE depends on the format set above: 6000 x 4000 in BGR takes 72,000,000 bytes.
  pixels.reset(new uint8_t[PNG_IMAGE_SIZE(image)]);
  if (!png_image_finish_read(&image, nullptr, pixels.get(), 0, nullptr)) return 0;
  return int64_t(image.width) * image.height;
}
