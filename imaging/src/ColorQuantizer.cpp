/*
 * Chooses up to 256 colours for 24-bit rows by splitting boxes of a 5-6-5 colour histogram, then
 * maps rows to the nearest of them, with optional error diffusion. After Init, either feed
 * AddPixels and finish with BuildPalette, or supply a palette; rows can be mapped after that. One
 * table serves both phases: first it counts pixels per cell, then it caches the nearest palette
 * entry per cell, which is why it is cleared in between. Dithered rows must arrive in order, since
 * errors and direction carry over.
 */
#include "ColorQuantizer.h"

#include <algorithm>
#include <cstring>

namespace {
// Channel weights blue 1, green 3, red 2 (applied before squaring).
constexpr int kWeight[3] = {1, 3, 2};
}  // namespace

void CColorQuantizer::Init(int colorCount, bool dither, int rowWidth, const BYTE* fixedPalette) {
  m_colorCount = std::clamp(colorCount, 1, 256);
  m_rowWidth = rowWidth > 0 ? rowWidth : 0;
  m_dither = dither;
  std::fill(m_histogram.begin(), m_histogram.end(), uint16_t(0));
  std::memset(m_palette, 0, sizeof m_palette);
  if (fixedPalette)
    for (int i = 0; i < m_colorCount; ++i)
      for (int c = 0; c < 3; ++c) m_palette[c][i] = fixedPalette[3 * i + c];
  m_mapper = dither ? &CColorQuantizer::MapDithered : &CColorQuantizer::MapPlain;
  m_errors.clear();
  if (dither) {
    m_errors.assign(size_t(m_rowWidth + 2) * 3, 0);
    for (int e = -255; e <= 255; ++e) {
      int a = e < 0 ? -e : e;
      // Errors below 16 pass unchanged, those up to 47 grow at half rate and larger ones stop at
      // 32, so 40 becomes 28. This keeps one badly matched pixel from streaking across its
      // neighbours.
      int l = a < 16 ? a : a < 48 ? 16 + (a - 16) / 2 : 32;
      m_errorLimit[e + 255] = e < 0 ? -l : l;
    }
    for (int i = 0; i < 896; ++i) m_rangeLimit[i] = BYTE(std::clamp(i - 256, 0, 255));
    m_oddRow = false;
  }
}

void CColorQuantizer::AddPixels(const BYTE* row) {
  for (int x = 0; x < m_rowWidth; ++x) {
    uint16_t& cell = m_histogram[Cell(row[3 * x], row[3 * x + 1], row[3 * x + 2])];
    // Stops at 65535, since wrapping to 0 would make a very common colour look absent.
    if (cell < 65535) ++cell;
  }
}

// Moves each face in to the first plane with a counted cell, then recomputes both scores. The
// lambda sees the bounds as they shrink, so later axes scan less. An empty box keeps its bounds.
void CColorQuantizer::Shrink(Box& box) const {
  auto planeHasPixels = [&](int axis, int v) {
    int lo[3] = {box.b0, box.g0, box.r0}, hi[3] = {box.b1, box.g1, box.r1};
    lo[axis] = hi[axis] = v;
    for (int b = lo[0]; b <= hi[0]; ++b)
      for (int g = lo[1]; g <= hi[1]; ++g)
        for (int r = lo[2]; r <= hi[2]; ++r)
          if (m_histogram[(size_t(b) << 11) | (size_t(g) << 5) | size_t(r)]) return true;
    return false;
  };
  int* lo[3] = {&box.b0, &box.g0, &box.r0};
  int* hi[3] = {&box.b1, &box.g1, &box.r1};
  for (int axis = 0; axis < 3; ++axis) {
    for (int v = *lo[axis]; v <= *hi[axis]; ++v)
      if (planeHasPixels(axis, v)) {
        *lo[axis] = v;
        break;
      }
    for (int v = *hi[axis]; v >= *lo[axis]; --v)
      if (planeHasPixels(axis, v)) {
        *hi[axis] = v;
        break;
      }
  }
  // The factors are cell size times channel weight: 8 * 1, 4 * 3 and 8 * 2. The volume is in fact
  // the squared diagonal, and 0 means a single cell that can't be split.
  int64_t db = 8 * (box.b1 - box.b0), dg = 12 * (box.g1 - box.g0), dr = 16 * (box.r1 - box.r0);
  box.volume = db * db + dg * dg + dr * dr;
  // Counts occupied cells, not pixels.
  int64_t population = 0;
  for (int b = box.b0; b <= box.b1; ++b)
    for (int g = box.g0; g <= box.g1; ++g)
      for (int r = box.r0; r <= box.r1; ++r)
        if (m_histogram[(size_t(b) << 11) | (size_t(g) << 5) | size_t(r)]) ++population;
  box.population = population;
}

void CColorQuantizer::BuildPalette() {
  std::vector<Box> boxes;
  boxes.reserve(size_t(m_colorCount));
  Box first{0, 31, 0, 63, 0, 31, 0, 0};
  Shrink(first);
  boxes.push_back(first);
  while (int(boxes.size()) < m_colorCount) {
    int chosen = -1;
    int64_t best = 0;
    // For 256 colours, splits go by population up to 128 boxes and by volume from 129 on, so that
    // wide but sparse colour ranges get entries too.
    bool byVolume = m_colorCount < 2 * int(boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].volume == 0) continue;
      int64_t v = byVolume ? boxes[i].volume : boxes[i].population;
      if (v > best) {
        best = v;
        chosen = int(i);
      }
    }
    if (chosen < 0) break;
    Box& box = boxes[size_t(chosen)];
    // The longest weighted side is cut halfway; green wins ties, then red. Shrink has left
    // occupied planes at both ends, so each half holds pixels.
    int eb = 8 * (box.b1 - box.b0), eg = 12 * (box.g1 - box.g0), er = 16 * (box.r1 - box.r0);
    Box split = box;
    if (eb > eg && eb > er) {
      int m = (box.b0 + box.b1) / 2;
      box.b1 = m;
      split.b0 = m + 1;
    } else if (eg >= er) {
      int m = (box.g0 + box.g1) / 2;
      box.g1 = m;
      split.g0 = m + 1;
    } else {
      int m = (box.r0 + box.r1) / 2;
      box.r1 = m;
      split.r0 = m + 1;
    }
    Shrink(box);
    Shrink(split);
    boxes.push_back(split);
  }
  int n = 0;
  for (const Box& box : boxes) {
    // Averages the cell centres by pixel count, rounded to nearest. An all-white image falls in
    // cell 31, 63, 31 and yields 252, 254, 252.
    uint64_t total = 0, sb = 0, sg = 0, sr = 0;
    for (int b = box.b0; b <= box.b1; ++b)
      for (int g = box.g0; g <= box.g1; ++g)
        for (int r = box.r0; r <= box.r1; ++r) {
          uint64_t count = m_histogram[(size_t(b) << 11) | (size_t(g) << 5) | size_t(r)];
          total += count;
          sb += count * uint64_t(b * 8 + 4);
          sg += count * uint64_t(g * 4 + 2);
          sr += count * uint64_t(r * 8 + 4);
        }
    if (total == 0) continue;  // only when nothing was counted
    m_palette[0][n] = BYTE((sb + total / 2) / total);
    m_palette[1][n] = BYTE((sg + total / 2) / total);
    m_palette[2][n] = BYTE((sr + total / 2) / total);
    ++n;
  }
  if (n == 0) {
    // Nothing counted: a single black entry keeps the mapping pass defined.
    m_palette[0][0] = m_palette[1][0] = m_palette[2][0] = 0;
    n = 1;
  }
  m_colorCount = n;
  std::fill(m_histogram.begin(), m_histogram.end(), uint16_t(0));
}

// Reads as many entries as the current colour count, which BuildPalette may have lowered, and
// drops cached answers that belong to the old palette.
void CColorQuantizer::SetPalette(const RGBQUAD* palette) {
  for (int i = 0; i < m_colorCount; ++i) {
    m_palette[0][i] = palette[i].rgbBlue;
    m_palette[1][i] = palette[i].rgbGreen;
    m_palette[2][i] = palette[i].rgbRed;
  }
  std::fill(m_histogram.begin(), m_histogram.end(), uint16_t(0));
}

int CColorQuantizer::GetPalette(RGBQUAD* palette) const {
  for (int i = 0; i < m_colorCount; ++i) palette[i] = RGBQUAD{m_palette[0][i], m_palette[1][i], m_palette[2][i], 0};
  return m_colorCount;
}

// Answers a whole block of 4 * 8 * 4 cells at once. An entry whose nearest distance to the block
// exceeds the smallest farthest distance of any entry can't win a cell, so it is left out. The
// entry that sets this limit passes its own test, so the candidate list is never empty.
void CColorQuantizer::FillInverseBlock(int cb, int cg, int cr) {
  int bb = cb & ~3, gb = cg & ~7, rb = cr & ~3;
  int lo[3] = {bb * 8 + 4, gb * 4 + 2, rb * 8 + 4};
  int hi[3] = {(bb + 3) * 8 + 4, (gb + 7) * 4 + 2, (rb + 3) * 8 + 4};
  int minDist[256], candidates[256];
  int smallestMax = INT32_MAX;
  for (int i = 0; i < m_colorCount; ++i) {
    int mn = 0, mx = 0;
    for (int c = 0; c < 3; ++c) {
      int v = m_palette[c][i];
      int dmin = v < lo[c] ? lo[c] - v : v > hi[c] ? v - hi[c] : 0;
      int dmax = std::max(std::abs(v - lo[c]), std::abs(v - hi[c]));
      mn += (dmin * kWeight[c]) * (dmin * kWeight[c]);
      mx += (dmax * kWeight[c]) * (dmax * kWeight[c]);
    }
    minDist[i] = mn;
    smallestMax = std::min(smallestMax, mx);
  }
  int n = 0;
  for (int i = 0; i < m_colorCount; ++i)
    if (minDist[i] <= smallestMax) candidates[n++] = i;
  for (int b = bb; b < bb + 4; ++b)
    for (int g = gb; g < gb + 8; ++g)
      for (int r = rb; r < rb + 4; ++r) {
        int vb = b * 8 + 4, vg = g * 4 + 2, vr = r * 8 + 4;
        int best = candidates[0], bestDist = INT32_MAX;
        for (int k = 0; k < n; ++k) {
          int i = candidates[k];
          int db = (vb - m_palette[0][i]) * kWeight[0];
          int dg = (vg - m_palette[1][i]) * kWeight[1];
          int dr = (vr - m_palette[2][i]) * kWeight[2];
          int d = db * db + dg * dg + dr * dr;
          // Strictly less, so equal distances go to the lowest index.
          if (d < bestDist) {
            bestDist = d;
            best = i;
          }
        }
        // Stored plus one, which leaves 0 for cells not answered yet.
        m_histogram[(size_t(b) << 11) | (size_t(g) << 5) | size_t(r)] = uint16_t(best + 1);
      }
}

void CColorQuantizer::MapPlain(const BYTE* source, BYTE* indices) {
  for (int x = 0; x < m_rowWidth; ++x) indices[x] = BYTE(Lookup(source[3 * x], source[3 * x + 1], source[3 * x + 2]));
}

// Walks alternate rows in opposite directions, so that diffused error doesn't drift to one side. A
// zero-width row returns before the direction flips.
void CColorQuantizer::MapDithered(const BYTE* source, BYTE* indices) {
  if (m_rowWidth == 0) return;
  int dir = m_oddRow ? -1 : 1;
  int x = m_oddRow ? m_rowWidth - 1 : 0;
  int cur[3] = {0, 0, 0}, belowPrev[3] = {0, 0, 0}, belowNext[3] = {0, 0, 0};
  int16_t* errors = m_errors.data() + 3;  // column -1 is padding
  for (int n = 0; n < m_rowWidth; ++n, x += dir) {
    int v[3];
    for (int c = 0; c < 3; ++c) {
      int e = (cur[c] + errors[3 * x + c] + 8) >> 4;
      e = m_errorLimit[std::clamp(e, -255, 255) + 255];
      v[c] = m_rangeLimit[source[3 * x + c] + e + 256];
    }
    int index = Lookup(v[0], v[1], v[2]);
    indices[x] = BYTE(index);
    for (int c = 0; c < 3; ++c) {
      int err = v[c] - m_palette[c][index];
      // On the first pixel this lands in a padding column. An error of 10 gives the next pixel 70
      // sixteenths, which (70 + 8) >> 4 turns into 4 if nothing came from the row above.
      errors[3 * (x - dir) + c] = int16_t(belowPrev[c] + 3 * err);
      belowPrev[c] = belowNext[c] + 5 * err;
      belowNext[c] = err;
      cur[c] = 7 * err;
    }
  }
  x -= dir;
  for (int c = 0; c < 3; ++c) errors[3 * x + c] = int16_t(belowPrev[c]);
  m_oddRow = !m_oddRow;
}
