// The formats of the standard decoder plug-in, each on its Debian library. Every size a file
// reports is bounded before anything is allocated for it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RAWRenderParams.h"

// Where a decoded page goes: the decoder asks `allocate` for rows once it knows the size and
// writes row y (from the top) at top + y * stride. 24 = B, G, R; 32 = B, G, R, A (not
// premultiplied); 64 = R, G, B, A at 16 bits each.
typedef uint8_t* (*StdAllocateRows)(void* context, int width, int height, int bits, ptrdiff_t* stride);

struct StdPicture {
  int width = 0;
  int height = 0;
  int bits = 24;
  uint8_t* top = nullptr;
  ptrdiff_t stride = 0;
  StdAllocateRows allocate = nullptr;
  void* context = nullptr;

  uint8_t* Row(int y) const { return top + ptrdiff_t(y) * stride; }
};

struct StdPageInfo {
  int width = 0;
  int height = 0;
  int bitsPerSample = 8;
  int samples = 3;
  bool grey = false;
};

// A RAW page delivered as its mosaic: what the develop pipeline needs to develop it (see
// RAWRenderInput for the meaning of the values).
struct StdRawInfo {
  int32_t levelMultiplier = 1;
  int32_t blackLevel = 0;
  int32_t planes = 3;
  int32_t whiteLevel = 65535;
  int32_t pattern = 0;
  int32_t orientation = 0;
  int32_t flip = 0;
  int32_t sensorWidth = 0;
  int32_t sensorHeight = 0;
  float multipliers[4] = {1.0f, 1.0f, 1.0f, 1.0f};
  std::u16string maker, model, lens;
  int32_t iso = 0, shutterMicroseconds = 0, apertureHundredths = 0, focalTenths = 0;
  CRAWRenderParams render;
};

class StdImage {
 public:
  virtual ~StdImage() = default;
  virtual int GetPageCount() { return 1; }
  virtual bool Describe(int page, StdPageInfo& info) = 0;
  virtual bool Decode(int page, StdPicture& out) = 0;
  // After a Decode that delivered a RAW mosaic; null for any other picture.
  virtual const StdRawInfo* GetRawInfo() const { return nullptr; }
  uint32_t formatCode = 0;
};

// Largest page the plug-in decodes (pixels) and largest side.
constexpr int64_t kStdMaxPixels = int64_t(1) << 28;
constexpr int kStdMaxSide = 1 << 16;
constexpr int kStdMaxPages = 4096;

inline bool StdSizeIsSane(int64_t width, int64_t height) {
  return width > 0 && height > 0 && width <= kStdMaxSide && height <= kStdMaxSide && width * height <= kStdMaxPixels;
}

// Picks the format by the file's bytes; `rawByName` lets camera RAW files be tried through LibRaw.
std::unique_ptr<StdImage> OpenStdImage(const uint8_t* data, size_t size, bool rawByName);
