// CLumaChromaConverter: colour rows to and from three 16-bit planes: luminance Y (0 .. 65535) and
// the blue and red differences Cb, Cr (32768 neutral), computed in linear light with the BT.709
// weights and re-encoded with a gamma of 1.5 (tables of 131073 entries read with linear
// interpolation). 8-bit rows come back with a random dither offset in [0, 1) per channel, drawn
// per row from a generator seeded by the row index, so the picture does not depend on threads.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

class CLumaChromaConverter {
 public:
  CLumaChromaConverter();

  void SetLumaWeights();
  void BuildTables();
  // One row of `width` pixels of 3 or 4 bytes (B, G, R[, A]) into the three plane rows.
  void ToPlanes8(const BYTE* row, int width, int bytesPerPixel, WORD* y, WORD* cb, WORD* cr);
  // One row of 64-bit pixels (R, G, B, A as 16-bit values).
  void ToPlanes16(const WORD* row, int width, WORD* y, WORD* cb, WORD* cr);
  // `rowIndex` seeds the row's dither draws; the fourth byte of a 4-byte pixel is not written.
  void FromPlanes8(const WORD* y, const WORD* cb, const WORD* cr, int width, int bytesPerPixel, BYTE* row,
                   int rowIndex);
  // Writes R, G, B and 65535 as the fourth value.
  void FromPlanes16(const WORD* y, const WORD* cb, const WORD* cr, int width, WORD* row);

  float kr = 0.2126f;
  float kb = 0.0722f;
  float kg = 1.0f - 0.2126f - 0.0722f;
  float gamma = 1.5f;

 private:
  float Decode(int i) const { return m_decode[size_t(i + 65536)]; }
  // Interpolated lookup of `v`, the index clamped into lo .. hi.
  static float Lookup(const std::vector<float>& table, float v, int lo, int hi);
  void Planes(float r, float g, float b, WORD* y, WORD* cb, WORD* cr) const;
  void Rgb(WORD y, WORD cb, WORD cr, float& r, float& g, float& b) const;

  float m_terms[13] = {};
  std::vector<float> m_decode;
  std::vector<float> m_encode;
  std::vector<float> m_dither;
};
