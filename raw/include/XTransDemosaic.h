// CXTransDemosaic: interpolation of the 6 x 6 X-Trans layout (CFA word 9) on a colour-balanced
// working image of four 16-bit channels per pixel. The outer 16 rows and columns are filled from
// their 5 x 5 neighbourhood; the rows between are cut into horizontal bands, one thread each,
// worked through 256 x 256 tiles: two directional candidates (along rows and along columns), their
// colour differences low-passed, and the two fused by their linear minimum mean-square error.
// Every tile reads the mosaic as it was before the bands started and each band writes only its own
// rows, so the image does not depend on the number of bands.
#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "FilterParams.h"
#include "windows.h"

// Colour code at stored row r, column c: the X-Trans table for word 9, else the CFA word lookup.
int XTransColour(uint32_t pattern, int row, int column);

struct XTransGreenList {
  int32_t Count = 0;
  int32_t Offsets[16] = {};  // channel offsets from the pixel's first channel
  int32_t Weights[16] = {};
  int32_t Divisor = 1;
  int32_t ClampCount = 0;
  int32_t Clamp[16] = {};  // channel offsets of the greens the estimate is clamped between
};

struct XTransNeighbourList {
  int32_t Count = 0;
  int32_t Own[8] = {};   // channel offsets of the neighbours' own samples
  int32_t Tile[8] = {};  // offsets of the neighbours' greens in a candidate tile (3 samples a pixel)
};

struct XTransPosition {
  int32_t Colour = 0;
  XTransGreenList Green[2];           // 0 vertical, 1 horizontal
  XTransNeighbourList Neighbours[3];  // by colour: 0 red, 2 blue (1 unused)
};

class CXTransDemosaic {
 public:
  CXTransDemosaic(int height, int width, WORD** rows, uint32_t pattern);

  // True unless the progress callback stopped it or a band's work buffers could not be allocated.
  bool Run(FilterProgressCallback progress, void* data);
  void FillBorder(int border);
  void BuildPositionTable(XTransPosition table[36]) const;
  void BuildList(XTransPosition& record, int kind, int row, int column) const;

  int32_t Bands = 16;

 private:
  struct BandRecord;
  static unsigned __stdcall BandThread(void* record);
  void RunBand(const BandRecord& band);
  int Colour(int r, int c) const { return XTransColour(m_pattern, r, c); }

  int m_height;
  int m_width;
  WORD** m_rows;
  uint32_t m_pattern;
  std::vector<WORD> m_mosaic;  // the input as the bands start, four samples a pixel
  XTransPosition m_table[36];
  std::atomic<int32_t> m_stop{0};
  std::atomic<int32_t> m_failed{0};
};
