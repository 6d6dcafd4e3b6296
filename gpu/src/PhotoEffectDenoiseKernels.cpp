// The denoise pyramid's rebuild of a level: the two coarser images scaled up and the two
// arithmetic composites summed in one pass over the level's rows, instead of four nodes that each
// write a whole image of the level's size. The taps are the Scale effect's linear ones (a pixel
// centre mapped to the coarser image, normalised, edges clamped into its extent); rows are summed
// first, then along, each output's taps in order. Compiled for AVX2 and for any x86-64 without
// fused multiply-add, so either copy gives the same bits; a row's pixels do not depend on the rows
// shaded with it.
#include "PhotoEffectDenoiseKernels.h"

#include <D2DShaderKernel.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "PhotoEffectRows.h"

const char kDenoiseRebuildKernel[] = "D2DTransformDenoiseRebuild";

D2D1_RECT_L DenoiseScaledBounds(const D2D1_RECT_L& b, float sx, float sy) {
  if (b.right <= b.left || b.bottom <= b.top || !(sx > 0.0f) || !(sy > 0.0f)) return D2D1_RECT_L{0, 0, 0, 0};
  auto lo = [](float v) { return static_cast<LONG>(std::floor(v)); };
  auto hi = [](float v) { return static_cast<LONG>(std::ceil(v)); };
  return D2D1_RECT_L{lo(static_cast<float>(b.left) * sx), lo(static_cast<float>(b.top) * sy),
                     hi(static_cast<float>(b.right) * sx), hi(static_cast<float>(b.bottom) * sy)};
}

namespace {

#define DENOISE_BODY static inline __attribute__((always_inline))
#define DENOISE_WIDE __attribute__((target("avx2,fma")))

// The two taps of one output position on one axis (the second of weight 0 when there is one),
// or none outside the scaled image.
struct RebuildTap {
  int a = 0, b = 0;  // positions in the coarser image, clamped into its extent
  float wa = 0.0f, wb = 0.0f;
  bool inside = false;
};

// The Scale effect's linear taps of output position `pos` at scale s (s >= 1 here), clamped into
// [lo, hi); the taps of weight 0 are left out, as its sums leave them out.
RebuildTap LinearTap(int pos, float s, int lo, int hi, int outLo, int outHi) {
  RebuildTap t;
  if (pos < outLo || pos >= outHi || hi <= lo) return t;
  const float u = 0.0f + (static_cast<float>(pos) + 0.5f - 0.0f) / s;
  const int first = static_cast<int>(std::ceil(u - 0.5f - 1.0f)), last = static_cast<int>(std::floor(u - 0.5f + 1.0f));
  float w[4] = {0, 0, 0, 0};
  float sum = 0.0f;
  const int count = std::min(last - first + 1, 4);
  for (int k = 0; k < count; ++k) {
    const float d = std::fabs(static_cast<float>(first + k) + 0.5f - u);
    w[k] = d < 1.0f ? 1.0f - d : 0.0f;
    sum += w[k];
  }
  int taken = 0;
  for (int k = 0; k < count; ++k) {
    if (sum != 0.0f) w[k] /= sum;
    if (w[k] == 0.0f) continue;
    const int at = std::clamp(first + k, lo, hi - 1);
    if (taken++ == 0) t.a = at, t.wa = w[k];
    else t.b = at, t.wb = w[k];
  }
  if (taken == 1) t.b = t.a;
  t.inside = taken > 0;
  return t;
}

// One coarser input over a band: its extent, where it lands scaled, and the columns' taps
// (kept per worker for the band's columns, which the bands of a drawing share), laid out two
// outputs at a time: the four floats of each tap's pixel, and its weight four times.
struct RebuildInput {
  D2D1_RECT_L bounds{}, scaled{};
  struct Pair {
    int a[2], b[2];  // floats from `lo` of each output's two taps (the spare zero pixel outside)
    float wa[8], wb[8];
  };
  std::vector<Pair> pairs;
  int lo = 0, hi = 0;      // the columns the taps read
  std::vector<float> mid;  // a row of its rows' sums, 4 floats a pixel from `lo`, then a zero pixel
  struct Key {
    int x0 = 0, n = -1;
    float sx = 0;
    D2D1_RECT_L bounds{};
    bool operator==(const Key& o) const {
      return x0 == o.x0 && n == o.n && sx == o.sx && bounds.left == o.bounds.left && bounds.right == o.bounds.right &&
             bounds.top == o.bounds.top && bounds.bottom == o.bounds.bottom;
    }
  } key;

  void Prepare(const OrvaneShaderRow& row, UINT32 index, float sx, float sy) {
    bounds = row.InputBounds(index);
    scaled = DenoiseScaledBounds(bounds, sx, sy);
    const Key want{row.x, row.count, sx, bounds};
    if (key == want) return;
    key = want;
    std::vector<RebuildTap> columns(row.count);
    lo = bounds.right, hi = bounds.left;
    for (int i = 0; i < row.count; ++i) {
      columns[i] = LinearTap(row.x + i, sx, bounds.left, bounds.right, scaled.left, scaled.right);
      if (!columns[i].inside) continue;
      lo = std::min({lo, columns[i].a, columns[i].b});
      hi = std::max({hi, columns[i].a + 1, columns[i].b + 1});
    }
    if (hi < lo) hi = lo;
    const int zero = 4 * (hi - lo);
    pairs.assign((row.count + 1) / 2, Pair{});
    for (int i = 0; i < row.count; ++i) {
      Pair& p = pairs[i / 2];
      const int h = i % 2;
      const RebuildTap& t = columns[i];
      p.a[h] = t.inside ? 4 * (t.a - lo) : zero;
      p.b[h] = t.inside ? 4 * (t.b - lo) : zero;
      for (int k = 0; k < 4; ++k) p.wa[4 * h + k] = t.wa, p.wb[4 * h + k] = t.wb;
    }
    // An odd last output's other half reads the zero pixel at weight 0.
    if (row.count % 2) {
      Pair& p = pairs.back();
      p.a[1] = p.b[1] = zero;
    }
    mid.assign(static_cast<size_t>(hi - lo) * 4 + 2 * kPhotoLanes, 0.0f);
  }
};

typedef float PhotoHalf __attribute__((vector_size(16)));
DENOISE_BODY PhotoV LoadTwoPixels(const float* first, const float* second) {
  PhotoHalf a, b;
  memcpy(&a, first, sizeof a);
  memcpy(&b, second, sizeof b);
  return __builtin_shufflevector(a, b, 0, 1, 2, 3, 4, 5, 6, 7);
}

// Row y of a coarser input scaled up into `out` (4 floats a pixel, n pixels and a vector to
// spare); false when the row lies outside the scaled image (transparent there).
DENOISE_BODY bool ScaledRow(const OrvaneShaderRow& row, UINT32 index, RebuildInput& in, float sy, int y, float* out,
                            std::vector<float>* gathered) {
  const RebuildTap t = LinearTap(y, sy, in.bounds.top, in.bounds.bottom, in.scaled.top, in.scaled.bottom);
  if (!t.inside || in.hi <= in.lo) return false;
  const int floats = 4 * (in.hi - in.lo);
  // The row in place when the renderer holds it in one run, else gathered pixel by pixel.
  auto source = [&](int sourceRow, std::vector<float>& buffer) -> const float* {
    if (const float* span = row.InputSpan(index, in.lo, sourceRow, in.hi - in.lo)) return span;
    buffer.resize(static_cast<size_t>(floats));
    for (int x = in.lo; x < in.hi; ++x) memcpy(buffer.data() + 4 * (x - in.lo), row.Input(index, x, sourceRow), 16);
    return buffer.data();
  };
  float* mid = in.mid.data();
  const float* ra = source(t.a, gathered[0]);
  int i = 0;
  if (t.wb == 0.0f) {
    for (; i + kPhotoLanes <= floats; i += kPhotoLanes) PhotoStore(mid + i, PhotoSplat(t.wa) * PhotoLoad(ra + i));
    for (; i < floats; ++i) mid[i] = t.wa * ra[i];
  } else {
    const float* rb = source(t.b, gathered[1]);
    for (; i + kPhotoLanes <= floats; i += kPhotoLanes)
      PhotoStore(mid + i, PhotoSplat(t.wa) * PhotoLoad(ra + i) + PhotoSplat(t.wb) * PhotoLoad(rb + i));
    for (; i < floats; ++i) mid[i] = t.wa * ra[i] + t.wb * rb[i];
  }
  const RebuildInput::Pair* p = in.pairs.data();
  const int pairs = static_cast<int>(in.pairs.size());
  for (int j = 0; j < pairs; ++j, ++p) {
    const PhotoV a = LoadTwoPixels(mid + p->a[0], mid + p->a[1]);
    const PhotoV b = LoadTwoPixels(mid + p->b[0], mid + p->b[1]);
    PhotoStore(out + 8 * j, PhotoLoad(p->wa) * a + PhotoLoad(p->wb) * b);
  }
  return true;
}

struct RebuildScratch {
  RebuildInput coarse[2];
  std::vector<float> up[2];
  std::vector<float> gathered[2];
};

DENOISE_BODY void RebuildRowsBody(const OrvaneShaderRow* rows, int count) {
  float constants[2];
  memcpy(constants, rows[0].constants, sizeof constants);
  const float sx = constants[0], sy = constants[1];
  thread_local RebuildScratch s;
  const int n = rows[0].count;
  const size_t floats = static_cast<size_t>(n) * 4;
  for (int k = 0; k < 2; ++k) {
    s.coarse[k].Prepare(rows[0], 1 + k, sx, sy);
    s.up[k].resize(floats + kPhotoLanes);
  }
  float* denoised = s.up[0].data();
  float* before = s.up[1].data();
  for (int r = 0; r < count; ++r) {
    const OrvaneShaderRow& row = rows[r];
    if (!ScaledRow(row, 1, s.coarse[0], sy, row.y, denoised, s.gathered)) std::fill_n(denoised, floats, 0.0f);
    if (!ScaledRow(row, 2, s.coarse[1], sy, row.y, before, s.gathered)) std::fill_n(before, floats, 0.0f);
    // The detail composite (-0.5 before + 0.5 level + 0.5), then the rebuild one (denoised + 2
    // detail - 1), in the composites' order of sums.
    const float* level = row.in;
    float* out = row.out;
    size_t i = 0;
    for (; i + kPhotoLanes <= floats; i += kPhotoLanes) {
      const PhotoV detail = (-0.5f * PhotoLoad(before + i) + 0.5f * PhotoLoad(level + i)) + 0.5f;
      PhotoStore(out + i, (PhotoLoad(denoised + i) + 2.0f * detail) + -1.0f);
    }
    for (; i < floats; ++i) {
      const float detail = (-0.5f * before[i] + 0.5f * level[i]) + 0.5f;
      out[i] = (denoised[i] + 2.0f * detail) + -1.0f;
    }
  }
}
void RebuildRowsPlain(const OrvaneShaderRow* rows, int count) { RebuildRowsBody(rows, count); }
DENOISE_WIDE void RebuildRowsWide(const OrvaneShaderRow* rows, int count) { RebuildRowsBody(rows, count); }
void RebuildRows(const OrvaneShaderRow* rows, int count) {
  if (PhotoRowsWide()) RebuildRowsWide(rows, count);
  else RebuildRowsPlain(rows, count);
}
void RebuildRow(const OrvaneShaderRow& row) { RebuildRows(&row, 1); }

}  // namespace

bool RegisterDenoiseFusedKernels() {
  OrvaneShaderKernel rebuild{kDenoiseRebuildKernel, 8, 3, RebuildRow};
  rebuild.shadeRows = RebuildRows;
  return OrvaneD2DRegisterShaderKernel(rebuild);
}
