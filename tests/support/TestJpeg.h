// Small JPEG fixtures written in memory: a plain picture, one cut short, and one whose header
// declares a far larger size than its data holds.
#pragma once

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "WinDef.h"

// INT32 comes from the Windows types already.
#ifndef XMD_H
#define XMD_H
#endif
#include <jpeglib.h>

// A JPEG whose rows paintRow fills (R, G, B bytes of each row, top row first).
inline std::string TestJpegBytesPainted(int width, int height,
                                        const std::function<void(int y, unsigned char* rgb)>& paintRow) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buffer, &size);
  c.image_width = static_cast<JDIMENSION>(width);
  c.image_height = static_cast<JDIMENSION>(height);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_start_compress(&c, TRUE);
  std::vector<unsigned char> row(static_cast<size_t>(width) * 3);
  while (c.next_scanline < c.image_height) {
    paintRow(static_cast<int>(c.next_scanline), row.data());
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::string bytes(reinterpret_cast<const char*>(buffer), size);
  std::free(buffer);
  return bytes;
}

inline std::string TestJpegBytes(int width, int height) {
  return TestJpegBytesPainted(width, height, [width](int y, unsigned char* row) {
    for (size_t i = 0; i < static_cast<size_t>(width) * 3; ++i)
      row[i] = static_cast<unsigned char>(i * 7 + static_cast<size_t>(y) * 13);
  });
}

// The picture with its frame header claiming width x height, cut after `keep` bytes.
inline std::string TestJpegDeclaring(std::string bytes, int width, int height, size_t keep) {
  for (size_t i = 2; i + 9 < bytes.size(); ++i) {
    if (static_cast<unsigned char>(bytes[i]) == 0xFF && static_cast<unsigned char>(bytes[i + 1]) == 0xC0) {
      bytes[i + 5] = static_cast<char>(height >> 8), bytes[i + 6] = static_cast<char>(height);
      bytes[i + 7] = static_cast<char>(width >> 8), bytes[i + 8] = static_cast<char>(width);
      break;
    }
  }
  bytes.resize(std::min(keep, bytes.size()));
  return bytes;
}
