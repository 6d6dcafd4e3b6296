// Small image files the plug-in tests write with the image libraries, and the libraries' own
// decode of them for comparison. No Windows headers here: the libraries' type names clash.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Top-down RGBA pixels, 8 or 16 bits per channel (16-bit values in `wide`).
struct FixturePixels {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> rgba;
  std::vector<uint16_t> wide;
};

FixturePixels MakeFixturePattern(int width, int height, int seed, bool alpha);
FixturePixels MakeFixturePattern16(int width, int height, int seed);

bool WriteFixturePng(const std::string& path, const FixturePixels& pixels, bool alpha, bool palette);
bool WriteFixtureJpeg(const std::string& path, const FixturePixels& pixels);
// 8-bit pages (or one 16-bit page when `wide` is filled).
bool WriteFixtureTiff(const std::string& path, const std::vector<FixturePixels>& pages, bool bigEndian);
bool WriteFixtureWebp(const std::string& path, const FixturePixels& pixels, bool alpha);
// Frames of an animation over a 16-colour palette; every frame covers the whole canvas.
bool WriteFixtureGif(const std::string& path, const std::vector<FixturePixels>& frames);
bool WriteFixtureBmp(const std::string& path, const FixturePixels& pixels);

// The libraries' own decode, as top-down RGBA (8 bits per channel).
bool DecodeFixturePng(const std::string& path, FixturePixels& out);
bool DecodeFixtureJpeg(const std::string& path, FixturePixels& out);
bool DecodeFixtureTiffPage(const std::string& path, int page, FixturePixels& out);
bool DecodeFixtureWebp(const std::string& path, FixturePixels& out);
bool DecodeFixtureGifFrame(const std::string& path, int frame, FixturePixels& out);

std::vector<uint8_t> ReadFixtureFile(const std::string& path);
bool WriteFixtureFile(const std::string& path, const std::vector<uint8_t>& bytes);
