// One-pass quantiser on a fixed colour cube: table lookup without dithering, 8x8 ordered
// dithering or Floyd-Steinberg; kinds 3 and 4 dither to 5-5-5 words or 5-bit 24-bit pixels.
// Direct sources are 24-bit or 16-bit 5-5-5 rows; 1-, 4- and 8-bit rows go through a palette.
#pragma once

#include <cstdint>
#include <vector>

#include "DibTypes.h"

enum : int {
  CUBE_DITHER_NONE = 0,
  CUBE_DITHER_ORDERED = 1,
  CUBE_DITHER_FLOYD_STEINBERG = 2,
  CUBE_DITHER_ORDERED_555 = 3,
  CUBE_DITHER_ORDERED_24 = 4,
};

class CColorCubeQuantizer {
 public:
  CColorCubeQuantizer() = default;
  ~CColorCubeQuantizer() = default;

  void Init(int colorCount, int ditherKind, int rowWidth, int sourceBitCount, const RGBQUAD* sourcePalette = nullptr);
  // Maps columns first..last (last -1: to the end of the row) of one source row; output is one
  // index byte per pixel, or one 5-5-5 word (kind 3 and the 5-5-5 case), or 3 bytes (kind 4).
  void MapRow(const BYTE* source, BYTE* destination, int row, int first = 0, int last = -1);
  int GetPalette(RGBQUAD* palette) const;
  int GetLevels(int channel) const { return m_levels[channel]; }
  int GetTotalColors() const { return m_total; }

 private:
  void BuildCube();
  void Fetch(const BYTE* source, int x, int& b, int& g, int& r) const;
  int ColorIndex(int channel, int value) const { return m_colorIndex[channel][value + 255]; }

  int m_ditherKind = 0;
  int m_colorCount = 0;
  int m_total = 0;
  int m_levels[3] = {0, 0, 0};  // blue, green, red
  int m_block[3] = {0, 0, 0};
  int m_rowWidth = 0;
  int m_sourceBits = 24;
  BYTE m_sourcePalette[3][256] = {};  // blue, green, red
  std::vector<BYTE> m_colorMap[3];
  std::vector<int> m_colorIndex[3];  // inputs -255..510
  std::vector<BYTE> m_ordered;       // [row][column][channel][256]
  std::vector<int16_t> m_errors;
};
