// The dehaze clarity level with its blur done row by row inside the kernel: for each output row
// the rows the blur reaches are summed down the columns into one row (premultiplied, as the
// renderer's blur works), that row is summed along, and the level's sums run on the result. The
// blurred image is never written out, and its rows stay in the caches between the two sums.
// Compiled for AVX2 and for any x86-64 without fused multiply-add, so either copy gives the same
// bits, and a row's pixels do not depend on the rows shaded with it.
#include "PhotoEffectDehazeKernels.h"

#include <D2DShaderKernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PhotoEffectFastKernels.h"
#include "PhotoEffectRows.h"

const char kDehazeClarityFusedKernel[] = "D2DTransformDehazeClarityFused";
const char kDehazeClarityFusedMappedKernel[] = "D2DTransformDehazeClarityFusedMapped";
const char kDehazeWithClarityKernel[] = "D2DEffectDehazeWithClarity";

int DehazeClarityBlurReach(float deviation) {
  const float sigma = std::min(250.0f, std::max(0.0f, deviation));
  return sigma > 0.0f ? static_cast<int>(std::ceil(3.0f * sigma)) : 0;
}

namespace {

#define DEHAZE_BODY static inline __attribute__((always_inline))
#define DEHAZE_WIDE __attribute__((target("avx2,fma")))

// The centre tap and one side of the renderer's Gaussian at a deviation: exp(-k^2 / 2 sigma^2)
// over +-ceil(3 sigma), normalised in double.
void BlurHalfKernel(float deviation, std::vector<float>& half) {
  const float sigma = std::min(250.0f, std::max(0.0f, deviation));
  const int radius = DehazeClarityBlurReach(deviation);
  half.assign(1, 1.0f);
  if (radius == 0) return;
  std::vector<double> w(2 * radius + 1);
  double sum = 0.0;
  for (int k = -radius; k <= radius; ++k) {
    w[k + radius] = std::exp(-static_cast<double>(k) * k / (2.0 * sigma * sigma));
    sum += w[k + radius];
  }
  half.resize(radius + 1);
  for (int k = 0; k <= radius; ++k) {
    const float stored = static_cast<float>(w[k + radius]);  // the weights are floats before they are normalised
    half[k] = static_cast<float>(stored / sum);
  }
}

struct ClarityScratch {
  std::vector<float> half, down, blur;
  std::vector<const float*> rows;
  std::vector<std::vector<float>> gathered;  // rows the renderer does not hold in one run
};

// The sums of one output: w0 c + sum over k of w_k (below_k + above_k), in that order, lane by lane
// alike in the vector and the scalar loops.
//
// Down the columns: out[i] for the n floats of a row, `rows[R +- k]` the rows k above and
// below. Blocks of eight vectors share each weight and row pointer; the rows of a band are read
// a block of columns at a time, so that the few rows a block reads stay in the nearest cache.
constexpr int kSumBlock = 8 * kPhotoLanes;

DEHAZE_BODY void SumDownBlock(const float* const* rows, const float* w, int radius, int i0, float* out) {
  const float* const* centre = rows + radius;
  PhotoV acc[8];
  const PhotoV w0 = PhotoSplat(w[0]);
  for (int j = 0; j < 8; ++j) acc[j] = w0 * PhotoLoad(centre[0] + i0 + kPhotoLanes * j);
  for (int k = 1; k <= radius; ++k) {
    const PhotoV wk = PhotoSplat(w[k]);
    const float* up = centre[-k] + i0;
    const float* down = centre[k] + i0;
    for (int j = 0; j < 8; ++j) acc[j] = acc[j] + wk * (PhotoLoad(up + kPhotoLanes * j) + PhotoLoad(down + kPhotoLanes * j));
  }
  for (int j = 0; j < 8; ++j) PhotoStore(out + i0 + kPhotoLanes * j, acc[j]);
}

DEHAZE_BODY void SumDownRest(const float* const* rows, const float* w, int radius, int i, int n, float* out) {
  const float* const* centre = rows + radius;
  for (; i + kPhotoLanes <= n; i += kPhotoLanes) {
    PhotoV acc = PhotoSplat(w[0]) * PhotoLoad(centre[0] + i);
    for (int k = 1; k <= radius; ++k) acc = acc + PhotoSplat(w[k]) * (PhotoLoad(centre[-k] + i) + PhotoLoad(centre[k] + i));
    PhotoStore(out + i, acc);
  }
  for (; i < n; ++i) {
    float acc = w[0] * centre[0][i];
    for (int k = 1; k <= radius; ++k) acc = acc + w[k] * (centre[-k][i] + centre[k][i]);
    out[i] = acc;
  }
}

// Rows `count` of a band down the columns: rows[j] is the input row of output row j - R, and
// output row r goes to out + r * stride.
DEHAZE_BODY void SumDownBand(const float* const* rows, int count, const float* w, int radius, int n, float* out,
                             size_t stride) {
  int i0 = 0;
  for (; i0 + kSumBlock <= n; i0 += kSumBlock)
    for (int r = 0; r < count; ++r) SumDownBlock(rows + r, w, radius, i0, out + r * stride);
  for (int r = 0; r < count; ++r) SumDownRest(rows + r, w, radius, i0, n, out + r * stride);
}

// Along a row of pixels (four floats each): `padded` holds `radius` pixels either side of the n
// written, and a vector to spare past its end (whole vectors are written).
DEHAZE_BODY void SumAlong(const float* padded, const float* w, int radius, int n, float* out) {
  // Blocks of four vectors: with the shifted loads of both sides, eight would not stay in registers.
  constexpr int kAlongBlock = 4 * kPhotoLanes;
  const float* centre = padded + 4 * radius;
  const int floats = 4 * n;
  int i0 = 0;
  for (; i0 + kAlongBlock <= floats; i0 += kAlongBlock) {
    PhotoV acc[4];
    const PhotoV w0 = PhotoSplat(w[0]);
    for (int j = 0; j < 4; ++j) acc[j] = w0 * PhotoLoad(centre + i0 + kPhotoLanes * j);
    for (int k = 1; k <= radius; ++k) {
      const PhotoV wk = PhotoSplat(w[k]);
      const float* left = centre + i0 - 4 * k;
      const float* right = centre + i0 + 4 * k;
      for (int j = 0; j < 4; ++j)
        acc[j] = acc[j] + wk * (PhotoLoad(left + kPhotoLanes * j) + PhotoLoad(right + kPhotoLanes * j));
    }
    for (int j = 0; j < 4; ++j) PhotoStore(out + i0 + kPhotoLanes * j, acc[j]);
  }
  for (int i = i0; i < floats; i += kPhotoLanes) {
    PhotoV acc = PhotoSplat(w[0]) * PhotoLoad(centre + i);
    for (int k = 1; k <= radius; ++k)
      acc = acc + PhotoSplat(w[k]) * (PhotoLoad(centre + i - 4 * k) + PhotoLoad(centre + i + 4 * k));
    PhotoStore(out + i, acc);
  }
}

// Pixels lo .. hi - 1 of row y of input 1, in place when the renderer holds them in one run.
const float* LevelSpan(const OrvaneShaderRow& row, int lo, int hi, int y, std::vector<float>& gathered) {
  if (const float* span = row.InputSpan(1, lo, y, hi - lo)) return span;
  gathered.resize(static_cast<size_t>(hi - lo) * 4);
  for (int x = lo; x < hi; ++x) memcpy(gathered.data() + static_cast<size_t>(x - lo) * 4, row.Input(1, x, y), 16);
  return gathered.data();
}

// The rows of the level's image that a level's blur reads: pixels lo .. hi - 1 of row y (a row
// within the level's extent).
struct ClarityLevelRows {
  // The renderer's input 1 (`row`); else rows kept by the kernel: row y at
  // kept(y) + 4 (lo - keptLeft).
  const OrvaneShaderRow* row = nullptr;
  const void* owner = nullptr;
  const float* (*kept)(const void* owner, int y) = nullptr;
  int keptLeft = 0;

  const float* Span(int lo, int hi, int y, std::vector<float>& gathered) const {
    if (kept) return kept(owner, y) + static_cast<size_t>(lo - keptLeft) * 4;
    return LevelSpan(*row, lo, hi, y, gathered);
  }
};

// Alphas of 1 for n pixels (whole vectors).
const float* OpaqueAlphas(int n) {
  thread_local std::vector<float> ones;
  const size_t size = PhotoPlaneSize(n);
  if (ones.size() < size) ones.assign(size, 1.0f);
  return ones.data();
}

// `count` rows of one level: constants radius, amount, the blur's deviation, unused and (with
// `mapped`) the mask's stretch; `half` the blur's taps (BlurHalfKernel of the deviation); `b`
// the level image's extent. Input 0 is each row's `in`, the mask input 2 of the rows' renderer.
// For one row: `straight` (r, g, b), when given, is the straight colour of `in`, whose pixels are
// all opaque, so that it need not be worked out again; with `kept`, the result's straight colour
// is left there (r, g, b; whole vectors).
DEHAZE_BODY void ClarityLevelBody(const OrvaneShaderRow* rows, int count, const float* constants, bool mapped,
                                  const std::vector<float>& half, const D2D1_RECT_L& b, const ClarityLevelRows& level,
                                  const float* const* mask = nullptr, const float* const* straight = nullptr,
                                  float* const* kept = nullptr) {
  const OrvaneShaderRow& first = rows[0];
  const float amount = constants[1];
  thread_local ClarityScratch s;
  const int radius = static_cast<int>(half.size()) - 1;
  const int n = first.count, x0 = first.x;
  // The blur's hard border: positions outside the level's extent take its edge pixels.
  const bool empty = b.right <= b.left || b.bottom <= b.top;
  const int lo = std::clamp<int>(x0 - radius, b.left, b.right), hi = std::clamp<int>(x0 + n + radius, b.left, b.right);
  const size_t size = PhotoPlaneSize(n);
  // Each band row's sums down the columns with `radius` pixels either side (beyond the extent,
  // its edge columns' sums) and a vector to spare: the row the sums along read.
  const int from = x0 - radius;
  const size_t downStride = static_cast<size_t>(n + 2 * radius) * 4 + 2 * kPhotoLanes;
  s.down.resize(downStride * count);
  s.blur.resize(4 * size);
  if (!empty && hi > lo) {
    // The input rows of the band's rows and the blur's reach above and below them.
    const int span = count + 2 * radius;
    s.rows.resize(span);
    s.gathered.resize(span);
    for (int j = 0; j < span; ++j) {
      const int y = std::clamp<int>(first.y - radius + j, b.top, b.bottom - 1);
      s.rows[j] = level.Span(lo, hi, y, s.gathered[j]);
    }
    SumDownBand(s.rows.data(), count, half.data(), radius, 4 * (hi - lo), s.down.data() + 4 * (lo - from), downStride);
    for (int r = 0; r < count; ++r) {
      float* down = s.down.data() + r * downStride;
      for (int x = from; x < lo; ++x) memcpy(down + 4 * (x - from), down + 4 * (lo - from), 16);
      for (int x = hi; x < x0 + n + radius; ++x) memcpy(down + 4 * (x - from), down + 4 * (hi - 1 - from), 16);
    }
  }
  float *pr = kept ? kept[0] : PhotoScratch(0, size), *pg = kept ? kept[1] : PhotoScratch(1, size),
        *pb = kept ? kept[2] : PhotoScratch(2, size);
  const float* pa = PhotoScratch(3, size);
  float *br = PhotoScratch(4, size), *bg = PhotoScratch(5, size), *bb = PhotoScratch(6, size);
  float *mr = PhotoScratch(7, size), *mg = PhotoScratch(8, size), *mb = PhotoScratch(9, size);
  for (int r = 0; r < count; ++r) {
    const OrvaneShaderRow& row = rows[r];
    if (empty || hi <= lo) {
      std::fill(s.blur.begin(), s.blur.end(), 0.0f);
    } else {
      SumAlong(s.down.data() + r * downStride, half.data(), radius, n, s.blur.data());
    }
    if (straight) pa = OpaqueAlphas(n);
    else PhotoStraightPlanes(row.in, n, pr, pg, pb, PhotoScratch(3, size));
    PhotoStraightPlanes(s.blur.data(), n, br, bg, bb, nullptr);
    const float *ar = mr, *ag = mg, *ab = mb;
    if (mask) ar = mask[0], ag = mask[1], ab = mask[2];  // one row (count 1), made by the caller
    else if (mapped) PhotoStretchedPlanes(row, 2, constants[4], constants[5], row.x, row.y, n, mr, mg, mb);
    else PhotoClampedPlanes(row, 2, row.x, row.y, n, mr, mg, mb);
    // The colour read from `straight` (when given) or the planes, the result into the planes.
    const float* in[3] = {pr, pg, pb};
    if (straight) in[0] = straight[0], in[1] = straight[1], in[2] = straight[2];
    float* const planes[3] = {pr, pg, pb};
    const float* const blur[3] = {br, bg, bb};
    for (int i = 0; i < n; i += kPhotoLanes) {
      const PhotoV mask = PhotoMin(PhotoLoad(ar + i), PhotoMin(PhotoLoad(ag + i), PhotoLoad(ab + i)));
      const PhotoV weight = 2.0f * (0.5f + PhotoClamp01(mask));
      for (int c = 0; c < 3; ++c) {
        const PhotoV v = PhotoLoad(in[c] + i);
        PhotoStore(planes[c] + i, PhotoClamp01(v + amount * weight * (v - PhotoLoad(blur[c] + i))));
      }
    }
    PhotoStorePlanes(pr, pg, pb, pa, n, row.out);
  }
}

// `mapped`: the amount mask (input 2) is its small map, stretched here by constants 4 and 5.
DEHAZE_BODY void ClarityFusedRowsBody(const OrvaneShaderRow* rows, int count, bool mapped) {
  const OrvaneShaderRow& first = rows[0];
  float constants[6] = {};
  memcpy(constants, first.constants, (mapped ? 6 : 4) * sizeof(float));
  thread_local std::vector<float> half;
  BlurHalfKernel(constants[2], half);
  ClarityLevelRows level;
  level.row = &first;
  ClarityLevelBody(rows, count, constants, mapped, half, first.InputBounds(1), level);
}
void ClarityFusedRowsPlain(const OrvaneShaderRow* rows, int count, bool mapped) {
  ClarityFusedRowsBody(rows, count, mapped);
}
DEHAZE_WIDE void ClarityFusedRowsWide(const OrvaneShaderRow* rows, int count, bool mapped) {
  ClarityFusedRowsBody(rows, count, mapped);
}
template <bool kMapped>
void ClarityFusedRows(const OrvaneShaderRow* rows, int count) {
  if (PhotoRowsWide()) ClarityFusedRowsWide(rows, count, kMapped);
  else ClarityFusedRowsPlain(rows, count, kMapped);
}
template <bool kMapped>
void ClarityFusedRow(const OrvaneShaderRow& row) {
  ClarityFusedRows<kMapped>(&row, 1);
}

// One level (one row) with its mask stretched, in the copy the processor runs.
void ClarityLevelPlain(const OrvaneShaderRow& row, const float* constants, const std::vector<float>& half,
                       const D2D1_RECT_L& b, const ClarityLevelRows& level, const float* const* mask,
                       const float* const* straight, float* const* kept) {
  ClarityLevelBody(&row, 1, constants, true, half, b, level, mask, straight, kept);
}
DEHAZE_WIDE void ClarityLevelWide(const OrvaneShaderRow& row, const float* constants, const std::vector<float>& half,
                                  const D2D1_RECT_L& b, const ClarityLevelRows& level, const float* const* mask,
                                  const float* const* straight, float* const* kept) {
  ClarityLevelBody(&row, 1, constants, true, half, b, level, mask, straight, kept);
}

// ---- the dehaze and its clarity levels in one pass ----

// The rows a stage (the dehaze, then each level) makes for a band and keeps for the next stage's
// blur, which reads them `rows / 2` above and below: the last `rows` rows made, by row modulo.
struct DehazeStage {
  std::vector<float> px;
  size_t stride = 0;          // floats from one kept row to the next
  int rows = 0;               // rows kept
  int left = 0, width = 0;    // the columns made
  int top = 0, bottom = 0;    // the rows made for the band
  int next = 0;               // the next row to make
  std::vector<float> half;    // the taps of the blur of the level that makes the rows
  float constants[6] = {};    // the level's: radius, amount, deviation, unused, the mask's stretch
  // The kept rows' straight colour (three planes each, whole vectors), and whether all of a kept
  // row's pixels are opaque: the next level then reads its colour from the planes.
  std::vector<float> straight;
  size_t plane = 0;
  std::vector<uint8_t> opaque;
  float* Row(int y) { return px.data() + static_cast<size_t>((y - top) % rows) * stride; }
  int Slot(int y) const { return (y - top) % rows; }
  float* Straight(int y, int c) { return straight.data() + (static_cast<size_t>(Slot(y)) * 3 + c) * plane; }
};
const float* DehazeStageRow(const void* stage, int y) {
  return const_cast<DehazeStage*>(static_cast<const DehazeStage*>(stage))->Row(y);
}

class CDehazeWithClarityBand {
 public:
  CDehazeWithClarityBand(const OrvaneShaderRow* rows, int count) : m_rows(rows), m_first(rows[0]) {
    float c[kDehazeWithClarityConstants];
    memcpy(c, m_first.constants, sizeof c);
    m_levels = std::clamp(static_cast<int>(c[3]), 1, kDehazeWithClarityMaxLevels);
    m_dehaze[0] = c[0], m_dehaze[1] = c[1], m_dehaze[2] = c[2];
    m_extent = m_first.bounds;
    // How far past the band each stage is made: the reaches of the levels after it.
    int reach[kDehazeWithClarityMaxLevels + 1] = {};
    for (int k = 1; k <= m_levels; ++k) {
      DehazeStage& st = Stage(k);
      const float* level = c + 4 + 3 * (k - 1);
      BlurHalfKernel(level[2], st.half);
      st.constants[0] = level[0], st.constants[1] = level[1], st.constants[2] = level[2];
      st.constants[4] = c[1], st.constants[5] = c[2];
      reach[k] = static_cast<int>(st.half.size()) - 1;
    }
    int beyond = 0;
    for (int k = 1; k <= m_levels; ++k) beyond += reach[k];
    // The stretched map's planes of the dehaze's rows, which every stage reads at the same
    // pixels: a row's are kept until the last level has made it (while the dehaze makes at most
    // `beyond` rows more).
    m_maskRows = beyond + 1;
    beyond = 0;
    const D2D1_RECT_L& e = m_extent;
    const int x0 = m_first.x, n = m_first.count, y0 = m_first.y, y1 = m_first.y + count;
    for (int k = m_levels; k >= 0; --k) {
      DehazeStage& st = Stage(k);
      st.left = std::max<int>(x0 - beyond, e.left);
      st.width = std::max(0, std::min<int>(x0 + n + beyond, e.right) - st.left);
      st.top = std::max<int>(y0 - beyond, e.top);
      st.bottom = std::min<int>(y1 + beyond, e.bottom);
      st.next = st.top;
      if (k < m_levels) {
        st.rows = 2 * reach[k + 1] + 1;
        st.stride = static_cast<size_t>(st.width) * 4;
        st.px.resize(st.stride * st.rows);
        st.plane = PhotoPlaneSize(st.width);
        st.straight.resize(st.plane * 3 * st.rows);
        st.opaque.assign(st.rows, 0);
      }
      beyond += reach[k];
    }
    m_maskPlane = PhotoPlaneSize(Stage(0).width);
    MaskPlanes().resize(m_maskPlane * 3 * m_maskRows);
  }

  void Run(int count) {
    for (int r = 0; r < count; ++r) Make(m_levels, m_first.y + r);
  }

 private:
  DehazeStage& Stage(int k) {
    thread_local DehazeStage stages[kDehazeWithClarityMaxLevels + 1];
    return stages[k];
  }
  static std::vector<float>& MaskPlanes() {
    thread_local std::vector<float> planes;
    return planes;
  }
  // The map's planes of row y from column `left` on.
  void Mask(int y, int left, float* planes[3]) {
    const DehazeStage& d = Stage(0);
    float* row = MaskPlanes().data() + m_maskPlane * 3 * static_cast<size_t>((y - d.top) % m_maskRows);
    for (int c = 0; c < 3; ++c) planes[c] = row + m_maskPlane * c + (left - d.left);
  }

  // Row y of stage k: the dehaze's own row (k = 0) or level k's, from the rows of the stage
  // before; the last level's rows are the band's output.
  void Make(int k, int y) {
    DehazeStage& st = Stage(k);
    OrvaneShaderRow row = m_first;
    row.x = st.left, row.y = y, row.count = st.width;
    row.out = k == m_levels ? m_rows[y - m_first.y].out : st.Row(y);
    if (st.width <= 0) return;
    if (k == 0) {
      row.constants = reinterpret_cast<const uint8_t*>(m_dehaze);
      row.in = m_first.InputSpan(0, st.left, y, st.width);
      if (!row.in) {
        m_gathered.resize(static_cast<size_t>(st.width) * 4);
        for (int i = 0; i < st.width; ++i) memcpy(m_gathered.data() + 4 * i, m_first.Input(0, st.left + i, y), 16);
        row.in = m_gathered.data();
      }
      float* mask[3];
      Mask(y, st.left, mask);
      PhotoStretchedPlanes(m_first, 2, m_dehaze[1], m_dehaze[2], st.left, y, st.width, mask[0], mask[1], mask[2]);
      float* kept[3] = {st.Straight(y, 0), st.Straight(y, 1), st.Straight(y, 2)};
      // A row of opaque pixels stores its straight colour, clamped already, times 1: converting
      // it back gives those planes bit for bit.
      st.opaque[st.Slot(y)] = FastShadeDehazeMappedLit(row, mask, kept);
      return;
    }
    DehazeStage& before = Stage(k - 1);
    const int last = std::min(y + static_cast<int>(st.half.size()) - 1, before.bottom - 1);
    while (before.next <= last) Make(k - 1, before.next++);
    row.constants = reinterpret_cast<const uint8_t*>(st.constants);
    row.in = before.Row(y) + static_cast<size_t>(st.left - before.left) * 4;
    ClarityLevelRows level;
    level.owner = &before;
    level.kept = DehazeStageRow;
    level.keptLeft = before.left;
    float* mask[3];
    Mask(y, st.left, mask);
    const float* straight[3] = {nullptr, nullptr, nullptr};
    const size_t at = static_cast<size_t>(st.left - before.left);
    if (before.opaque[before.Slot(y)])
      for (int c = 0; c < 3; ++c) straight[c] = before.Straight(y, c) + at;
    float* kept[3] = {nullptr, nullptr, nullptr};
    if (k < m_levels)
      for (int c = 0; c < 3; ++c) kept[c] = st.Straight(y, c);
    const float* const* from = straight[0] ? straight : nullptr;
    float* const* keep = kept[0] ? kept : nullptr;
    if (PhotoRowsWide()) ClarityLevelWide(row, st.constants, st.half, m_extent, level, mask, from, keep);
    else ClarityLevelPlain(row, st.constants, st.half, m_extent, level, mask, from, keep);
    // A level keeps its input's alphas: its row is opaque where that one was.
    if (k < m_levels) st.opaque[st.Slot(y)] = before.opaque[before.Slot(y)];
  }

  const OrvaneShaderRow* m_rows;
  const OrvaneShaderRow& m_first;
  int m_levels = 1;
  float m_dehaze[3] = {};
  D2D1_RECT_L m_extent{};
  std::vector<float> m_gathered;
  int m_maskRows = 1;
  size_t m_maskPlane = 0;
};

void DehazeWithClarityRows(const OrvaneShaderRow* rows, int count) {
  if (count <= 0) return;
  CDehazeWithClarityBand band(rows, count);
  band.Run(count);
}
void DehazeWithClarityRow(const OrvaneShaderRow& row) { DehazeWithClarityRows(&row, 1); }

}  // namespace

bool RegisterDehazeFusedKernels() {
  OrvaneShaderKernel clarity{kDehazeClarityFusedKernel, 16, 3, ClarityFusedRow<false>};
  clarity.shadeRows = ClarityFusedRows<false>;
  OrvaneShaderKernel mapped{kDehazeClarityFusedMappedKernel, 24, 3, ClarityFusedRow<true>};
  mapped.shadeRows = ClarityFusedRows<true>;
  OrvaneShaderKernel whole{kDehazeWithClarityKernel, kDehazeWithClarityConstants * 4, 3, DehazeWithClarityRow};
  whole.shadeRows = DehazeWithClarityRows;
  whole.bandRows = kDehazeWithClarityBand;
  const bool plain = OrvaneD2DRegisterShaderKernel(clarity);
  const bool both = OrvaneD2DRegisterShaderKernel(mapped) && plain;
  return OrvaneD2DRegisterShaderKernel(whole) && both;
}
