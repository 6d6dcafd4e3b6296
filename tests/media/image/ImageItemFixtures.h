// Small PNG and JPEG files written for the image item tests. No Windows headers here: the image
// libraries' type names clash with them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace imagetest {

// Top-down RGBA pixels.
struct ImageFixture {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
};

// Left half one colour, right half another, so that a fit keeps a visible edge.
ImageFixture MakeTwoColourFixture(int width, int height, const uint8_t left[4], const uint8_t right[4]);
bool WriteImageFixturePng(const std::string& path, const ImageFixture& pixels, bool alpha);
bool WriteImageFixtureJpeg(const std::string& path, const ImageFixture& pixels);
// 16 bits per channel RGB, each 8-bit value repeated in both bytes.
bool WriteImageFixtureTiff16(const std::string& path, const ImageFixture& pixels);
// A PNG whose header gives the width and height (0 is allowed here, unlike in the library).
std::vector<uint8_t> MakePngHeaderOnly(uint32_t width, uint32_t height);

}  // namespace imagetest
