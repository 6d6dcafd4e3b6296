/*
 * Maps rows of 1, 4, 8, 16 or 24-bit pixels to palette indices of a regular colour cube, or to 16
 * or 24-bit direct colour, with optional ordered or error-diffusion dithering. Init must run
 * first: it sizes the cube and fills the tables that the row mapping then reads. A palette index
 * is the sum of one share per channel, blue most significant and red least, and GetPalette undoes
 * that sum to list the colours. Error diffusion carries state from row to row, so its rows must
 * arrive in order.
 */
#include "ColorCubeQuantizer.h"

#include <algorithm>
#include <cstring>

#include "PixelKernels.h"

namespace {

// Dither matrices: A is the 8x8 Bayer matrix, row k of B is row (k + 5) mod 8 of A, C its own.
constexpr BYTE kMatrixA[8][8] = {
    {0, 32, 8, 40, 2, 34, 10, 42},   {48, 16, 56, 24, 50, 18, 58, 26}, {12, 44, 4, 36, 14, 46, 6, 38},
    {60, 28, 52, 20, 62, 30, 54, 22}, {3, 35, 11, 43, 1, 33, 9, 41},   {51, 19, 59, 27, 49, 17, 57, 25},
    {15, 47, 7, 39, 13, 45, 5, 37},  {63, 31, 55, 23, 61, 29, 53, 21}};
constexpr BYTE kMatrixC[8][8] = {
    {44, 28, 35, 19, 47, 31, 32, 16}, {4, 52, 11, 59, 7, 55, 8, 56},   {36, 20, 43, 27, 39, 23, 50, 24},
    {14, 62, 1, 49, 13, 61, 2, 50},   {46, 30, 33, 17, 45, 29, 34, 18}, {6, 54, 9, 57, 5, 53, 10, 58},
    {38, 22, 41, 26, 37, 21, 42, 26}, {12, 60, 3, 51, 15, 63, 0, 48}};

int MatrixValue(int which, int row, int column) {
  switch (which) {
    case 0: return kMatrixA[row][column];
    case 1: return kMatrixA[(row + 5) & 7][column];
    default: return kMatrixC[row][column];
  }
}

size_t OrderedSlot(int row, int column, int channel) { return ((size_t(row) * 8 + size_t(column)) * 3 + size_t(channel)) * 256; }

}  // namespace

void CColorCubeQuantizer::Init(int colorCount, int ditherKind, int rowWidth, int sourceBitCount,
                               const RGBQUAD* sourcePalette) {
  m_colorCount = colorCount;
  m_ditherKind = (ditherKind >= 0 && ditherKind <= 4) ? ditherKind : 0;
  m_rowWidth = rowWidth > 0 ? rowWidth : 0;
  m_sourceBits = sourceBitCount;
  std::memset(m_sourcePalette, 0, sizeof m_sourcePalette);
  // All 256 entries are read whatever the bit count, so even a 1-bit source needs a full-size
  // palette array. Without a palette, indexed sources read as black.
  if (sourcePalette && sourceBitCount <= 8)
    for (int i = 0; i < 256; ++i) {
      m_sourcePalette[0][i] = sourcePalette[i].rgbBlue;
      m_sourcePalette[1][i] = sourcePalette[i].rgbGreen;
      m_sourcePalette[2][i] = sourcePalette[i].rgbRed;
    }
  m_errors.clear();
  // The two spare columns, one at each end, take the error that diffusion pushes past the row's
  // edges.
  if (m_ditherKind == CUBE_DITHER_FLOYD_STEINBERG) m_errors.assign(size_t(m_rowWidth + 2) * 3, 0);
  // A total of 0 means that no cube exists, and MapRow tests it before writing indices. It stays 0
  // for counts below 8 or above 256.
  m_total = 0;
  m_levels[0] = m_levels[1] = m_levels[2] = 0;
  if (colorCount >= 2 && colorCount <= 256) BuildCube();
  m_ordered.clear();
  // The table holds index shares for the palette mode, but finished channel values for the two
  // direct modes below.
  if (m_ditherKind == CUBE_DITHER_ORDERED && m_total) {
    m_ordered.resize(8 * 8 * 3 * 256);
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        for (int c = 0; c < 3; ++c) {
          int n = m_levels[c];
          int d = MatrixValue(c, row, column);  // blue A, green B, red C
          // Shifts the value by up to about half a level step either way. With n = 6 the step is
          // 51; d = 0 gives 25 and d = 63 gives -23. BuildCube leaves at least two levels per
          // channel, so n - 1 is not 0 here.
          int offset = int((65 - 2 * d) * 255.0 / (130.0 * (n - 1)));
          BYTE* slot = &m_ordered[OrderedSlot(row, column, c)];
          for (int x = 0; x < 256; ++x) slot[x] = BYTE(ColorIndex(c, std::clamp(x + offset, -255, 510)));
        }
  } else if (m_ditherKind == CUBE_DITHER_ORDERED_555 || m_ditherKind == CUBE_DITHER_ORDERED_24) {
    m_ordered.resize(8 * 8 * 3 * 256);
    for (int row = 0; row < 8; ++row)
      for (int column = 0; column < 8; ++column)
        for (int c = 0; c < 3; ++c) {
          // Channel order blue, green, red here; red uses A, green B, blue C.
          int d = MatrixValue(c == 2 ? 0 : c == 1 ? 1 : 2, row, column);
          BYTE* slot = &m_ordered[OrderedSlot(row, column, c)];
          for (int x = 0; x < 256; ++x) {
            // The three bits that 5-bit colour drops decide between rounding down and up. For x =
            // 100 they are 4, and 252 > (d - 1) * 7 holds up to d = 36: those cells give 104, the
            // rest 96. The min stops 255 from becoming 256, which would wrap to 0 in a byte.
            int u = (x & 7) * 63 > (d - 1) * 7 ? 1 : 0;
            slot[x] = BYTE(std::min(255, ((x >> 3) + u) << 3));
          }
        }
  }
}

// Takes the largest equal cube that fits, then tries one more level for green, red and blue in
// turn until the count would be exceeded. For 256 that is 6 * 6 * 6 = 216, then 7 greens give 252,
// and 7 reds would give 294, so the cube has 252 colours.
void CColorCubeQuantizer::BuildCube() {
  int& lb = m_levels[0];
  int& lg = m_levels[1];
  int& lr = m_levels[2];
  if (m_colorCount == 240) {
    lb = 5;
    lg = 8;
    lr = 6;
  } else {
    int n = 1;
    while ((n + 1) * (n + 1) * (n + 1) <= m_colorCount) ++n;
    if (n < 2) return;
    lb = lg = lr = n;
    int total = n * n * n;
    for (int c : {1, 2, 0}) {
      int next = total / m_levels[c] * (m_levels[c] + 1);
      if (next > m_colorCount) break;
      ++m_levels[c];
      total = next;
    }
  }
  m_total = lb * lg * lr;
  // Index distance between neighbouring levels of a channel; 5 blue, 8 green and 6 red levels give
  // 48, 6 and 1.
  m_block[0] = m_total / lb;
  m_block[1] = m_block[0] / lg;
  m_block[2] = m_block[1] / lr;
  for (int c = 0; c < 3; ++c) {
    int n = m_levels[c];
    m_colorMap[c].assign(size_t(n), 0);
    for (int j = 0; j < n; ++j) m_colorMap[c][size_t(j)] = BYTE((j * 255 + (n - 1) / 2) / (n - 1));
    m_colorIndex[c].assign(766, 0);
    int j = 0;
    // Moves to the next level just past the midpoint between two: with n = 6, x up to 26 stays at
    // level 0 and 27 goes to level 1.
    for (int x = 0; x <= 255; ++x) {
      while (x > ((2 * j + 1) * 255 + n - 1) / (2 * (n - 1))) ++j;
      m_colorIndex[c][size_t(x + 255)] = j * m_block[c];
    }
    // Both tails repeat the end levels, so a value pushed out of 0..255 by a dither offset can be
    // looked up directly.
    for (int x = -255; x < 0; ++x) m_colorIndex[c][size_t(x + 255)] = m_colorIndex[c][255];
    for (int x = 256; x <= 510; ++x) m_colorIndex[c][size_t(x + 255)] = m_colorIndex[c][510];
  }
}

int CColorCubeQuantizer::GetPalette(RGBQUAD* palette) const {
  for (int i = 0; i < m_total; ++i) {
    int b = i / m_block[0], g = (i / m_block[1]) % m_levels[1], r = i % m_levels[2];
    palette[i] = RGBQUAD{m_colorMap[0][size_t(b)], m_colorMap[1][size_t(g)], m_colorMap[2][size_t(r)], 0};
  }
  return m_total;
}

// The 5-bit channels keep zero low bits, so white from 16-bit data reads as 248. Unsupported
// depths read as black.
inline void CColorCubeQuantizer::Fetch(const BYTE* source, int x, int& b, int& g, int& r) const {
  int index;
  switch (m_sourceBits) {
    case 24:
      b = source[3 * x];
      g = source[3 * x + 1];
      r = source[3 * x + 2];
      return;
    case 16: {
      unsigned w = unsigned(source[2 * x]) | unsigned(source[2 * x + 1]) << 8;
      b = (w << 3) & 0xF8;
      g = (w >> 2) & 0xF8;
      r = (w >> 7) & 0xF8;
      return;
    }
    case 8:
      index = source[x];
      break;
    case 4:
      index = (x & 1) ? source[x >> 1] & 15 : source[x >> 1] >> 4;
      break;
    case 1:
      index = (source[x >> 3] >> (7 - (x & 7))) & 1;
      break;
    default:
      b = g = r = 0;
      return;
  }
  b = m_sourcePalette[0][index];
  g = m_sourcePalette[1][index];
  r = m_sourcePalette[2][index];
}

// The range includes last, and a negative or too large last means the end of the row. Each pixel
// is written at its own column, so a partial range keeps its place and its dither phase.
void CColorCubeQuantizer::MapRow(const BYTE* source, BYTE* destination, int row, int first, int last) {
  if (last < 0 || last >= m_rowWidth) last = m_rowWidth - 1;
  if (first < 0) first = 0;
  if (first > last) return;
  WORD* words = reinterpret_cast<WORD*>(destination);
  switch (m_ditherKind) {
    case CUBE_DITHER_NONE:
      if (m_colorCount > 256) {
        if (m_sourceBits == 24) {
          // The hot path: plain 5-5-5 words from 24-bit rows.
          RowBGR24To555(source + 3 * first, words + first, last - first + 1);
        } else {
          for (int x = first; x <= last; ++x) {
            int b, g, r;
            Fetch(source, x, b, g, r);
            words[x] = WORD(((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3));
          }
        }
      } else if (m_total) {
        for (int x = first; x <= last; ++x) {
          int b, g, r;
          Fetch(source, x, b, g, r);
          destination[x] = BYTE(ColorIndex(0, b) + ColorIndex(1, g) + ColorIndex(2, r));
        }
      }
      break;
    case CUBE_DITHER_ORDERED: {
      if (!m_total) break;
      int dr = row & 7;
      for (int x = first; x <= last; ++x) {
        int b, g, r;
        Fetch(source, x, b, g, r);
        int dc = x & 7;
        destination[x] = BYTE(m_ordered[OrderedSlot(dr, dc, 0) + size_t(b)] + m_ordered[OrderedSlot(dr, dc, 1) + size_t(g)] +
                              m_ordered[OrderedSlot(dr, dc, 2) + size_t(r)]);
      }
      break;
    }
    case CUBE_DITHER_FLOYD_STEINBERG: {
      if (!m_total || m_errors.empty()) break;
      bool reverse = (row & 1) != 0;
      int dir = reverse ? -1 : 1;
      int x = reverse ? last : first;
      int count = last - first + 1;
      int cur[3] = {0, 0, 0}, belowPrev[3] = {0, 0, 0}, belowNext[3] = {0, 0, 0};
      int16_t* errors = m_errors.data() + 3;
      for (int n = 0; n < count; ++n, x += dir) {
        int v[3];
        Fetch(source, x, v[0], v[1], v[2]);
        // Errors are kept in sixteenths; adding 8 before the shift rounds to nearest.
        for (int c = 0; c < 3; ++c) v[c] = std::clamp(v[c] + ((cur[c] + errors[3 * x + c] + 8) >> 4), 0, 255);
        int index = ColorIndex(0, v[0]) + ColorIndex(1, v[1]) + ColorIndex(2, v[2]);
        destination[x] = BYTE(index);
        int level[3] = {index / m_block[0], (index / m_block[1]) % m_levels[1], index % m_levels[2]};
        for (int c = 0; c < 3; ++c) {
          int err = v[c] - m_colorMap[c][size_t(level[c])];
          // The buffer still holds this row's errors for the pixels ahead, so the column just
          // behind is the first that may be overwritten with its total for the next row. An error
          // of 16 sends 112 ahead, 48 below behind, 80 straight below and 16 below ahead.
          errors[3 * (x - dir) + c] = int16_t(belowPrev[c] + 3 * err);
          belowPrev[c] = belowNext[c] + 5 * err;
          belowNext[c] = err;
          cur[c] = 7 * err;
        }
      }
      x -= dir;
      for (int c = 0; c < 3; ++c) errors[3 * x + c] = int16_t(belowPrev[c]);
      break;
    }
    case CUBE_DITHER_ORDERED_555:
    case CUBE_DITHER_ORDERED_24: {
      int dr = (row + 1) & 7;
      for (int x = first; x <= last; ++x) {
        int b, g, r;
        Fetch(source, x, b, g, r);
        int dc = x & 7;
        int bb = m_ordered[OrderedSlot(dr, dc, 0) + size_t(b)];
        int gg = m_ordered[OrderedSlot(dr, dc, 1) + size_t(g)];
        int rr = m_ordered[OrderedSlot(dr, dc, 2) + size_t(r)];
        if (m_ditherKind == CUBE_DITHER_ORDERED_555) {
          words[x] = WORD(((rr >> 3) << 10) | ((gg & 0xF8) << 2) | (bb >> 3));
        } else {
          destination[3 * x] = BYTE(bb);
          destination[3 * x + 1] = BYTE(gg);
          destination[3 * x + 2] = BYTE(rr);
        }
      }
      break;
    }
    default:
      break;
  }
}
