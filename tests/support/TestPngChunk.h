// Recomputes the CRC of a PNG chunk after a test changed its data (to make a header declare
// what the data does not hold, say).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// `at` is the chunk's length field (8 for the header chunk).
inline void TestPngChunkCrc(std::vector<uint8_t>& png, size_t at) {
  const uint32_t length = uint32_t(png[at]) << 24 | uint32_t(png[at + 1]) << 16 | uint32_t(png[at + 2]) << 8 | png[at + 3];
  uint32_t crc = 0xFFFFFFFFu;
  for (size_t i = at + 4; i < at + 8 + length; ++i) {
    crc ^= png[i];
    for (int k = 0; k < 8; ++k) crc = crc & 1 ? (crc >> 1) ^ 0xEDB88320u : crc >> 1;
  }
  crc ^= 0xFFFFFFFFu;
  for (int k = 0; k < 4; ++k) png[at + 8 + length + size_t(k)] = uint8_t(crc >> (24 - 8 * k));
}

// Makes the header chunk of a PNG declare width x height.
inline void TestPngDeclare(std::vector<uint8_t>& png, uint32_t width, uint32_t height) {
  for (int k = 0; k < 4; ++k) png[16 + size_t(k)] = uint8_t(width >> (24 - 8 * k));
  for (int k = 0; k < 4; ++k) png[20 + size_t(k)] = uint8_t(height >> (24 - 8 * k));
  TestPngChunkCrc(png, 8);
}
