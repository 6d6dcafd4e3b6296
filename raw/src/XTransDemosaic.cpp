/*
 * Fills in the two missing colours of each pixel of a colour-filter mosaic, in place, in rows of
 * four 16-bit words per pixel. Run first averages the 16-pixel border, then copies the image into
 * m_mosaic and builds the 6 by 6 m_table. The bands then share both read-only, each working tile
 * by tile in its own buffers. A tile gets a horizontal and a vertical green candidate, low-passed
 * colour differences, a fused estimate at red and blue pixels, and finally its remaining colours.
 * Bands write disjoint rows of the image and signal a cancel or a failed allocation through m_stop
 * and m_failed.
 */
#include "XTransDemosaic.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "DemosaikRows.h"
#include "XTransLayout.h"

namespace {


const int kTile = 256;
// Tiles advance by less than kTile, so neighbouring tiles overlap by 6 pixels and the later one
// overwrites the shared strip.
const int kStep = 250;
// The sum of the reaches between a written pixel and the candidates: 1 for the last interpolation,
// 4 for the estimation window, 8 for the low-pass and 1 for the candidates' red and blue. The
// green lists look 2 further into the mosaic, which makes 16, the border that Run leaves to
// FillBorder.
const int kMargin = 14;
const int kSpan = 284;  // tile plus both margins
// Must match the number of slots in the enum below.
const int kFloats = 12;
// 1/65535, which maps the 16-bit range to 0 .. 1; the write-back multiplies by 65535 again.
const float kUnit = 1.5259022e-05f;
// The 17-tap Gaussian of standard deviation 4, from the centre out.
const float kLowPass[9] = {0.10315262f, 0.099978946f, 0.091031864f, 0.07786368f, 0.06256522f,
                           0.047226712f, 0.03348875f, 0.022308318f, 0.013960189f};

// Float slots of a tile pixel; the final red, green and blue reuse the first three.
enum { dRH, dBH, LRH, LBH, dRV, dBV, LRV, LBV, GH, GV, FusedG, FusedD };

}  // namespace

int XTransColour(uint32_t pattern, int row, int column) {
  // The double remainder keeps negative positions in range: row -2 gives -2, then 4. BuildList
  // needs this, since it looks up to two pixels before position 0.
  if (pattern == 9) return kXTransLayout[(row % 6 + 6) % 6][(column % 6 + 6) % 6];
  return raw::CfaColour(pattern, row, column);
}

// One band's half-open row range and its optional callback. The records live in Run's vector,
// which must neither move nor end while a thread still uses its pointer.
struct CXTransDemosaic::BandRecord {
  CXTransDemosaic* Owner;
  int FirstRow;
  int EndRow;
  FilterProgressCallback Progress;
  void* ProgressData;
};

// Run works directly on the pixels behind the row pointers, so they must stay valid until it
// returns.
CXTransDemosaic::CXTransDemosaic(int height, int width, WORD** rows, uint32_t pattern)
    : m_height(height), m_width(width), m_rows(rows), m_pattern(pattern) {}

// Gives each border pixel the mean of every missing colour over a 5 by 5 window cut off at the
// image edge. Only own samples are read and only other colours are written, so working in place
// does not let one result feed the next. A colour absent from the window keeps its old value.
void CXTransDemosaic::FillBorder(int border) {
  for (int r = 0; r < m_height; ++r) {
    const bool wholeRow = r < border || r >= m_height - border;
    for (int c = 0; c < m_width; ++c) {
      // Jumps over the interior: with a width of 100 and a border of 16, column 16 becomes 84. The
      // maximum stops the jump from going backwards in a narrow image.
      if (!wholeRow && c == border) c = std::max(border, m_width - border);
      int sum[4] = {0, 0, 0, 0}, count[4] = {0, 0, 0, 0};
      for (int y = std::max(r - 2, 0); y <= std::min(r + 2, m_height - 1); ++y)
        for (int x = std::max(c - 2, 0); x <= std::min(c + 2, m_width - 1); ++x) {
          const int k = Colour(y, x);
          sum[k] += m_rows[y][x * 4 + k];
          ++count[k];
        }
      const int own = Colour(r, c);
      for (int j = 0; j < 3; ++j)
        if (j != own && count[j]) m_rows[r][c * 4 + j] = WORD(sum[j] / count[j]);
    }
  }
}

// kind 0 and 1: the vertical and horizontal green lists; 2 and 3: the red and blue neighbours.
void CXTransDemosaic::BuildList(XTransPosition& record, int kind, int i, int j) const {
  const int c0 = Colour(i, j);
  auto offset = [&](int dy, int dx, int k) { return (dy * m_width + dx) * 4 + k; };
  if (kind >= 2) {
    const int t = kind == 2 ? 0 : 2;
    XTransNeighbourList& list = record.Neighbours[t];
    list.Count = 0;
    for (int dy = -1; dy <= 1; ++dy)
      for (int dx = -1; dx <= 1; ++dx)
        if ((dy || dx) && Colour(i + dy, j + dx) == t && list.Count < 8) {
          list.Own[list.Count] = offset(dy, dx, t);
          // The tile candidates have three words per pixel and rows of kSpan pixels; the added 1
          // selects green.
          list.Tile[list.Count] = (dy * kSpan + dx) * 3 + 1;
          ++list.Count;
        }
    return;
  }
  XTransGreenList& list = record.Green[kind];
  const bool vertical = kind == 0;
  const int sides[2][2] = {{vertical ? -1 : 0, vertical ? 0 : -1}, {vertical ? 1 : 0, vertical ? 0 : 1}};
  int ownWeight = 0, L = 0, Gw = 0;
  std::vector<std::pair<int, int>> curvature, greens;
  for (const auto& s : sides) {
    const int sy = s[0], sx = s[1];
    // Prefers the same colour two pixels away on the axis, and otherwise takes those one pixel
    // beside that spot. Each hit adds 2 to the own weight against its -2, so the curvature weights
    // sum to zero and a flat area gets no correction.
    if (Colour(i + 2 * sy, j + 2 * sx) == c0) {
      ownWeight += 2;
      curvature.push_back({offset(2 * sy, 2 * sx, c0), -2});
      L += 8;
    } else {
      for (int alt : {-1, 1}) {
        const int dy = sy ? 2 * sy : alt, dx = sx ? 2 * sx : alt;
        if (Colour(i + dy, j + dx) != c0) continue;
        ownWeight += 2;
        curvature.push_back({offset(dy, dx, c0), -2});
        L += 8;
      }
    }
  }
  for (const auto& s : sides) {
    const int sy = s[0], sx = s[1];
    // Takes the nearest green on each side: adjacent with weight 4, else two away with weight 2,
    // else the diagonal ones with weight 2 each.
    if (Colour(i + sy, j + sx) == 1) {
      greens.push_back({offset(sy, sx, 1), 4});
      Gw += 4;
    } else if (Colour(i + 2 * sy, j + 2 * sx) == 1) {
      greens.push_back({offset(2 * sy, 2 * sx, 1), 2});
      Gw += 2;
    } else {
      for (int alt : {-1, 1}) {
        const int dy = sy ? sy : alt, dx = sx ? sx : alt;
        if (Colour(i + dy, j + dx) != 1) continue;
        greens.push_back({offset(dy, dx, 1), 2});
        Gw += 2;
      }
    }
  }
  if (ownWeight) curvature.push_back({c0, ownWeight});
  // Puts curvature/L + greens/Gw over one divisor, so that the sum stays in integers. With same
  // colours at distance 2 and greens at distance 1 on both sides, L is 16, Gw 8 and the divisor
  // 128; the weights are 32 for own, -16 per same colour and 64 per green. Own 100, same colours
  // 80 and 80, greens 50 and 70 give 8320/128 = 65.
  const int curvatureScale = (L && Gw) ? Gw : 1, greenScale = (L && Gw) ? L : 1;
  list.Divisor = (L && Gw) ? L * Gw : (L ? L : (Gw ? Gw : 1));
  list.Count = list.ClampCount = 0;
  for (const auto& t : curvature) {
    if (list.Count == 16) break;
    list.Offsets[list.Count] = t.first;
    list.Weights[list.Count++] = t.second * curvatureScale;
  }
  for (const auto& t : greens) {
    if (list.Count < 16) {
      list.Offsets[list.Count] = t.first;
      list.Weights[list.Count++] = t.second * greenScale;
    }
    // The greens also bound the result, so the curvature term cannot push an estimate outside
    // their range.
    if (list.ClampCount < 16) list.Clamp[list.ClampCount++] = t.first;
  }
}

void CXTransDemosaic::BuildPositionTable(XTransPosition table[36]) const {
  for (int i = 0; i < 6; ++i)
    for (int j = 0; j < 6; ++j) {
      XTransPosition& p = table[i * 6 + j];
      p = XTransPosition();
      p.Colour = Colour(i, j);
      // Greens need no green estimate, so their two green lists stay empty.
      if (p.Colour != 1 && p.Colour != 3) {
        BuildList(p, 0, i, j);
        BuildList(p, 1, i, j);
      }
      if (p.Colour != 0) BuildList(p, 2, i, j);
      if (p.Colour != 2) BuildList(p, 3, i, j);
    }
}

unsigned __stdcall CXTransDemosaic::BandThread(void* record) {
  const auto* band = static_cast<const BandRecord*>(record);
  band->Owner->RunBand(*band);
  return 0;
}

// Runs all steps for each tile of the band. The buffers are reused from tile to tile without
// clearing, so a step may rely only on values that earlier steps wrote for the same tile.
void CXTransDemosaic::RunBand(const BandRecord& band) {
  std::unique_ptr<float, decltype(&std::free)> buffer(
      static_cast<float*>(std::calloc(size_t(kSpan) * kSpan * kFloats, sizeof(float))), &std::free);
  if (!buffer) {
    std::fputs("lmmse_interpolate() calloc failure\n", stderr);
    // The other bands carry on; Run reports the failure once they have finished.
    m_failed = 1;
    return;
  }
  std::unique_ptr<WORD, decltype(&std::free)> candidates(
      static_cast<WORD*>(std::calloc(size_t(kSpan) * kSpan * 3 * 2, sizeof(WORD))), &std::free);
  if (!candidates) {
    std::fputs("LSMME AHD front-end calloc failure\n", stderr);
    m_failed = 1;
    return;
  }
  WORD* candH = candidates.get();
  WORD* candV = candH + size_t(kSpan) * kSpan * 3;
  float* f = buffer.get();
  const WORD* mosaic = m_mosaic.data();
  // Asked before each step of a tile. The band with the callback reports its row and turns a zero
  // reply into m_stop; bands without one just poll that flag, so they stop at their next step.
  auto keepGoing = [&](int a) {
    if (band.Progress) {
      if (band.Progress(band.ProgressData, a, band.EndRow - 2) == 0) {
        m_stop = 1;
        return false;
      }
      return true;
    }
    return m_stop.load() == 0;
  };
  auto colourAt = [&](int r, int c) { return Colour(r, c); };
  auto px = [&](int y, int x) { return f + (size_t(y) * kSpan + x) * kFloats; };

  for (int a = band.FirstRow; a < band.EndRow; a += kStep) {
    const int stop = std::min(a + kTile, m_height - 16);
    // The tile may be computed past the band's end, but those rows belong to the next band and
    // must not be written here.
    const int writeEnd = std::min(stop, band.EndRow);
    for (int b = 16; b < m_width - 16; b += kStep) {
      const int end = std::min(b + kTile, m_width - 16);
      if (!keepGoing(a)) return;
      const int y0 = a - kMargin, x0 = b - kMargin;
      // 1. The two candidates: own samples and the directional green estimates.
      for (int r = a - 14; r <= stop + 13; ++r)
        for (int c = b - 14; c <= end + 13; ++c) {
          // Covers the tile plus its whole margin. Row and column are at least 2 here and at most
          // 3 below the image size, so offsets of up to two pixels stay inside the mosaic.
          const int k = colourAt(r, c);
          const WORD* s = mosaic + (size_t(r) * m_width + c) * 4;
          const size_t t = (size_t(r - y0) * kSpan + (c - x0)) * 3;
          if (k == 1 || k == 3) {
            candH[t + 1] = candV[t + 1] = s[k];
            continue;
          }
          candH[t + k] = candV[t + k] = s[k];
          const XTransPosition& p = m_table[(r % 6) * 6 + c % 6];
          for (int dir = 0; dir < 2; ++dir) {
            const XTransGreenList& list = p.Green[dir];
            int32_t sum = 0;
            for (int n = 0; n < list.Count; ++n) sum += list.Weights[n] * int32_t(s[list.Offsets[n]]);
            int32_t g = sum / list.Divisor;
            if (list.ClampCount) {
              int lo = 65535, hi = 0;
              for (int n = 0; n < list.ClampCount; ++n) {
                lo = std::min<int>(lo, s[list.Clamp[n]]);
                hi = std::max<int>(hi, s[list.Clamp[n]]);
              }
              g = std::clamp<int32_t>(g, lo, hi);
            }
            (dir == 0 ? candV : candH)[t + 1] = WORD(g);
          }
        }
      if (!keepGoing(a)) return;
      // 2. Red and blue of the candidates from the neighbours' colour differences.
      for (int r = a - 13; r <= stop + 12; ++r)
        for (int c = b - 13; c <= end + 12; ++c) {
          const int k = colourAt(r, c);
          const WORD* s = mosaic + (size_t(r) * m_width + c) * 4;
          const size_t t = (size_t(r - y0) * kSpan + (c - x0)) * 3;
          const XTransPosition& p = m_table[(r % 6) * 6 + c % 6];
          for (int colour : {0, 2}) {
            if (colour == k) continue;
            const XTransNeighbourList& list = p.Neighbours[colour];
            if (!list.Count) continue;
            int sx = 0, sgH = 0, sgV = 0;
            for (int n = 0; n < list.Count; ++n) {
              sx += s[list.Own[n]];
              sgH += candH[ptrdiff_t(t) + list.Tile[n]];
              sgV += candV[ptrdiff_t(t) + list.Tile[n]];
            }
            // Own green plus the mean of the neighbours' colour minus green, with a single
            // division. Green 1000 and two reds 900 and 940 with greens 1010 and 1030 give (2000 +
            // 1840 - 2040)/2 = 900.
            candH[t + colour] = WORD(raw::Clamp16((list.Count * candH[t + 1] + sx - sgH) / list.Count));
            candV[t + colour] = WORD(raw::Clamp16((list.Count * candV[t + 1] + sx - sgV) / list.Count));
          }
        }
      if (!keepGoing(a)) return;
      // 3. The colour differences and greens, scaled to 0 .. 1.
      for (int r = a - 14; r <= stop + 13; ++r)
        for (int c = b - 14; c <= end + 13; ++c) {
          const size_t t = (size_t(r - y0) * kSpan + (c - x0)) * 3;
          float* v = px(r - y0, c - x0);
          v[dRH] = float(int(candH[t + 1]) - int(candH[t])) * kUnit;
          v[dBH] = float(int(candH[t + 1]) - int(candH[t + 2])) * kUnit;
          v[dRV] = float(int(candV[t + 1]) - int(candV[t])) * kUnit;
          v[dBV] = float(int(candV[t + 1]) - int(candV[t + 2])) * kUnit;
          v[GH] = float(candH[t + 1]) * kUnit;
          v[GV] = float(candV[t + 1]) * kUnit;
        }
      if (!keepGoing(a)) return;
      // 4. Low-pass along the candidate's own direction, one pixel beyond the LMMSE window's reach
      // on every side, so that no estimate reads a value of another tile.
      for (int y = 9; y <= 274; ++y)
        for (int x = 9; x <= 274; ++x) {
          float* v = px(y, x);
          // The 17 taps add up to one, so a constant colour difference passes unchanged. They
          // reach indices 1 to 282, just the range for which step 2 filled red and blue in a full
          // tile.
          float rh = kLowPass[0] * v[dRH], bh = kLowPass[0] * v[dBH];
          float rv = kLowPass[0] * v[dRV], bv = kLowPass[0] * v[dBV];
          for (int k = 1; k <= 8; ++k) {
            const float *left = px(y, x - k), *right = px(y, x + k), *up = px(y - k, x), *down = px(y + k, x);
            rh += kLowPass[k] * (left[dRH] + right[dRH]);
            bh += kLowPass[k] * (left[dBH] + right[dBH]);
            rv += kLowPass[k] * (up[dRV] + down[dRV]);
            bv += kLowPass[k] * (up[dBV] + down[dBV]);
          }
          v[LRH] = rh;
          v[LBH] = bh;
          v[LRV] = rv;
          v[LBV] = bv;
        }
      if (!keepGoing(a)) return;
      // 5. Directional LMMSE estimates fused by their error variances.
      for (int y = 10; y <= 273; ++y)
        for (int x = 10; x <= 273; ++x) {
          const int k = colourAt(y + y0, x + x0);
          // Only red and blue pixels lack a measured green.
          if (k != 0 && k != 2) continue;
          float* v = px(y, x);
          const int ownKind = k == 0 ? 0 : 1;
          float var[2][2], noise[2][2], est[2][2];  // [direction H, V][kind]
          for (int dir = 0; dir < 2; ++dir)
            for (int m = 0; m < 2; ++m) {
              const int dSlot = dir == 0 ? (m == 0 ? dRH : dBH) : (m == 0 ? dRV : dBV);
              const int lSlot = dir == 0 ? (m == 0 ? LRH : LBH) : (m == 0 ? LRV : LBV);
              float sum = 0.0f;
              for (int i = -4; i <= 4; ++i) sum += (dir == 0 ? px(y, x + i) : px(y + i, x))[lSlot];
              const float mu = sum * 0.11111111f;
              // vx is the spread of the smoothed differences around their mean, vn the energy that
              // smoothing removed. The small start values keep the divisors above zero in flat
              // areas.
              float vx = 1e-7f, vn = 1e-7f;
              for (int i = -4; i <= 4; ++i) {
                const float* q = dir == 0 ? px(y, x + i) : px(y + i, x);
                vx += (q[lSlot] - mu) * (q[lSlot] - mu);
                vn += (q[dSlot] - q[lSlot]) * (q[dSlot] - q[lSlot]);
              }
              const int ownD = dir == 0 ? (ownKind == 0 ? dRH : dBH) : (ownKind == 0 ? dRV : dBV);
              const int ownL = dir == 0 ? (ownKind == 0 ? LRH : LBH) : (ownKind == 0 ? LRV : LBV);
              // The estimate leans on the smoothed value when vn dominates and on the raw one when
              // vx does: vx = 3 and vn = 1 give a quarter smoothed, three quarters raw and an
              // error variance of 0.75.
              var[dir][m] = vx * vn / (vx + vn);
              noise[dir][m] = vn;
              est[dir][m] = (vn * v[ownL] + vx * v[ownD]) / (vx + vn);
            }
          // The kind with the larger noise over both directions supplies the weights, blue on a
          // tie; the values being mixed are still those of the pixel's own colour.
          const int m = noise[0][0] + noise[1][0] <= noise[0][1] + noise[1][1] ? 1 : 0;
          // Each direction is weighted by the other's variance, so the less certain one counts
          // less: variances 1 and 3 give weights 3/4 and 1/4.
          v[FusedD] = (var[1][m] * est[0][m] + var[0][m] * est[1][m]) / (var[0][m] + var[1][m]);
          v[FusedG] = (noise[1][m] * v[GH] + noise[0][m] * v[GV]) / (noise[0][m] + noise[1][m]);
        }
      if (!keepGoing(a)) return;
      // 6. Green and own colour of every pixel (final red, green, blue in slots 0 .. 2).
      for (int r = a - 14; r <= stop + 13; ++r)
        for (int c = b - 14; c <= end + 13; ++c) {
          const int k = colourAt(r, c);
          float* v = px(r - y0, c - x0);
          if (k == 0 || k == 2) {
            // FusedD holds green minus own colour, so subtracting it from green returns the
            // colour. The measured red or blue is thereby replaced by the estimate. Slots 0 to 2
            // overwrite differences that step 5 needed, so this step cannot move before it.
            const float g = v[FusedG], own = g - v[FusedD];
            v[1] = g;
            v[k] = own;
          } else {
            v[1] = float(mosaic[(size_t(r) * m_width + c) * 4 + k]) * kUnit;
          }
        }
      if (!keepGoing(a)) return;
      // 7. The missing red and blue from the neighbours' differences to green.
      for (int y = 1; y <= kSpan - 2; ++y)
        for (int x = 1; x <= kSpan - 2; ++x) {
          const int k = colourAt(y + y0, x + x0);
          float* v = px(y, x);
          for (int t : {0, 2}) {
            if (t == k) continue;
            float sum = 0.0f;
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
              for (int dx = -1; dx <= 1; ++dx) {
                // Only neighbours whose own colour is t are read, and this step never writes that
                // slot in them, so the scan order does not affect the result.
                if ((!dy && !dx) || colourAt(y + y0 + dy, x + x0 + dx) != t) continue;
                const float* q = px(y + dy, x + dx);
                sum += q[t] - q[1];
                ++n;
              }
            if (n) v[t] = v[1] + sum / float(n);
          }
        }
      if (!keepGoing(a)) return;
      // 8. Write-back of this band's own rows.
      for (int r = a; r < writeEnd; ++r)
        for (int c = b; c < end; ++c) {
          const float* v = px(r - y0, c - x0);
          WORD* d = m_rows[r] + size_t(c) * 4;
          for (int j = 0; j < 3; ++j) {
            // The added half rounds to nearest: 0.5 becomes 32767.5 + 0.5 = 32768. The comparisons
            // limit the value before the conversion to an integer, and the fourth word of the
            // pixel is left alone.
            const float s = v[j] * 65535.0f + 0.5f;
            d[j] = WORD(s <= 0.0f ? 0 : (s >= 65535.0f ? 65535 : int(s)));
          }
        }
    }
  }
}

// Returns false on a cancel or a failed allocation; the image then keeps the border and any tiles
// already written.
bool CXTransDemosaic::Run(FilterProgressCallback progress, void* data) {
  m_stop = 0;
  m_failed = 0;
  // Has to come before the copy, so that m_mosaic is taken once the border is complete.
  FillBorder(16);
  try {
    // Bands overwrite samples that neighbouring tiles and bands still need, so they all read from
    // this copy.
    m_mosaic.resize(size_t(m_width) * m_height * 4);
  } catch (const std::bad_alloc&) {
    return false;
  }
  for (int r = 0; r < m_height; ++r)
    std::memcpy(m_mosaic.data() + size_t(r) * m_width * 4, m_rows[r], size_t(m_width) * 8);
  BuildPositionTable(m_table);

  const int bands = std::max(1, int(Bands));
  // With 1016 rows and 4 bands, q is 250 and the bands are 16-250, 250-500, 500-750 and 750-1000.
  // The last one also takes the remainder of the division.
  const int q = (m_height - 16) / bands;
  std::vector<BandRecord> records(static_cast<size_t>(bands));
  for (int i = 0; i < bands; ++i) {
    const bool last = i == bands - 1;
    // Only the last band gets the callback. It runs on the calling thread, so progress is reported
    // from there and covers that band alone.
    records[size_t(i)] = {this, std::max(16, q * i), last ? m_height - 16 : q * (i + 1), last ? progress : nullptr,
                          last ? data : nullptr};
  }
  std::vector<HANDLE> threads;
  for (int i = 0; i + 1 < bands; ++i) {
    // In a low image the first bands can end before row 16 and have nothing to do.
    if (records[size_t(i)].EndRow <= records[size_t(i)].FirstRow) continue;
    const uintptr_t h = _beginthreadex(nullptr, 128 * 1024, &BandThread, &records[size_t(i)], 0, nullptr);
    if (h)
      threads.push_back(reinterpret_cast<HANDLE>(h));
    else
      RunBand(records[size_t(i)]);
  }
  if (records.back().EndRow > records.back().FirstRow) RunBand(records.back());
  for (HANDLE h : threads) {
    // The threads use the records, the table and the mosaic copy, so all must end before any of
    // these is released.
    WaitForSingleObject(h, INFINITE);
    CloseHandle(h);
  }
  // Swapping with an empty vector gives the memory back, which clear() would not guarantee.
  std::vector<WORD>().swap(m_mosaic);
  return !m_stop && !m_failed;
}
