// Two-pass median-cut quantiser: a 5-6-5-bit histogram, median cut to an adaptive palette of up
// to 256 colours, and a mapping pass through a lazily filled inverse colour map, with optional
// Floyd-Steinberg error diffusion. Rows are 24-bit blue, green, red.
#pragma once

#include <cstdint>
#include <vector>

#include "DibTypes.h"

class CColorQuantizer {
 public:
  CColorQuantizer() = default;
  ~CColorQuantizer() = default;

  // `fixedPalette`: colourCount entries of blue, green, red bytes, or null.
  void Init(int colorCount, bool dither, int rowWidth, const BYTE* fixedPalette = nullptr);
  void AddPixels(const BYTE* row);
  void BuildPalette();
  void SetPalette(const RGBQUAD* palette);
  int GetPalette(RGBQUAD* palette) const;
  // Pass 2: one palette index per pixel of a 24-bit row.
  void MapRow(const BYTE* source, BYTE* indices) { (this->*m_mapper)(source, indices); }
  uint16_t GetHistogramCell(int blue, int green, int red) const { return m_histogram[Cell(blue, green, red)]; }

 private:
  struct Box {
    int b0, b1, g0, g1, r0, r1;
    int64_t volume;
    int64_t population;
  };
  static size_t Cell(int b, int g, int r) { return (size_t(b >> 3) << 11) | (size_t(g >> 2) << 5) | size_t(r >> 3); }
  void Shrink(Box& box) const;
  void FillInverseBlock(int cb, int cg, int cr);
  int Lookup(int b, int g, int r) {
    size_t c = Cell(b, g, r);
    if (m_histogram[c] == 0) FillInverseBlock(b >> 3, g >> 2, r >> 3);
    return m_histogram[c] - 1;
  }
  void MapPlain(const BYTE* source, BYTE* indices);
  void MapDithered(const BYTE* source, BYTE* indices);

  void (CColorQuantizer::*m_mapper)(const BYTE*, BYTE*) = &CColorQuantizer::MapPlain;
  BYTE m_palette[3][256] = {};
  int m_colorCount = 0;
  int m_rowWidth = 0;
  bool m_dither = false;
  std::vector<uint16_t> m_histogram = std::vector<uint16_t>(32 * 64 * 32);
  std::vector<int16_t> m_errors;
  int m_errorLimit[511] = {};
  BYTE m_rangeLimit[896] = {};  // inputs -256..639
  bool m_oddRow = false;
};
