#include "DistortionCorrection.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cfenv>
#include <cmath>
#include <cstring>
#include <vector>

#include "BlendModes.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "EdgeDetect.h"
#include "FilterSupport.h"
#include "GaussianBlur.h"
#include "ImageMath.h"
#include "LensFunWrapper.h"
#include "SamplingKernels.h"

namespace {

double ModelK(int amount, int model) {
  if (model == 0) return amount * 0.01;
  if (model == 1) return -amount * 0.01;
  return amount * 0.0314159265;
}

double SignedCubeRoot(double a) { return std::copysign(std::pow(std::fabs(a), 0.3333333333333333), a); }

// Puts a grey source's modifier back in the per-channel mode it had before the run.
class CChannelModeGuard {
 public:
  explicit CChannelModeGuard(CLensFunModWrapper* modifier) : m_modifier(modifier) {
    if (m_modifier) m_was = m_modifier->IsChannelCorrectionOn();
  }
  ~CChannelModeGuard() {
    if (m_modifier && m_modifier->IsChannelCorrectionOn() != m_was) m_modifier->SetChannelCorrection(m_was);
  }
  CChannelModeGuard(const CChannelModeGuard&) = delete;
  CChannelModeGuard& operator=(const CChannelModeGuard&) = delete;

 private:
  CLensFunModWrapper* m_modifier;
  bool m_was = false;
};

// The rows of one run round every float-to-integer conversion down.
class CRoundDown {
 public:
  CRoundDown() { std::fesetround(FE_DOWNWARD); }
  ~CRoundDown() { std::fesetround(FE_TONEAREST); }
  CRoundDown(const CRoundDown&) = delete;
  CRoundDown& operator=(const CRoundDown&) = delete;
};

struct Channel {
  double x, y;
};

// The positions of one output row where every channel takes the same one (no lens profile, no
// channel scales) under a cubic model, in the same double steps as the per-pixel form: the
// source column and row of output pixels 0 .. w - 1 of row i into xs and ys.
struct RowGeometry {
  double left, top, cx, cy, f, D, lx, ly;
  int N;
  const float* inverse;  // null without distortion
};

inline void PositionAt(const RowGeometry& g, int i, int j, double& x, double& y) {
  const double dy = (g.top + double(i) - g.cy) * g.f;
  const double dx = (g.left + double(j) - g.cx) * g.f;
  double factor = 1.0;
  if (g.inverse) {
    const double r = std::min(1.0, std::sqrt(dx * dx + dy * dy) / g.D);
    factor = r > 0 ? g.inverse[size_t(std::floor(g.N * r))] / r : 1.0;
  }
  x = g.lx + factor * dx;
  y = g.ly + factor * dy;
}

void RowPositionsPortable(const RowGeometry& g, int i, int w, double* xs, double* ys) {
  for (int j = 0; j < w; ++j) PositionAt(g, i, j, xs[j], ys[j]);
}

// One output row of the common case: positions outside the picture move back to the pixel's own
// (keep at edge) or take the background; the others get the sampler's quarter-pixel bilinear of
// 24-bit pixels, in its integer steps.
struct QuarterRow {
  const BYTE* first;
  int stride, w, h;
  bool keep;
  const filters::Background* bg;
};

// The position of pixel j on row i after the range rule; false for the background.
inline bool KeepInside(const QuarterRow& q, int i, int j, double& x, double& y) {
  bool outside = false;
  if (!(x >= 0.0 && x < q.w)) {
    if (q.keep)
      x = j;
    else
      outside = true;
  }
  if (!(y >= 0.0 && y < q.h)) {
    if (q.keep)
      y = i;
    else
      outside = true;
  }
  return !outside;
}

void QuarterRowPortable(const QuarterRow& q, int i, double* xs, double* ys, BYTE* out) {
  for (int j = 0; j < q.w; ++j) {
    BYTE* o = out + size_t(j) * 3;
    if (KeepInside(q, i, j, xs[j], ys[j]))
      SampleBilinearQuarter24(q.first, q.stride, q.w, q.h, xs[j], ys[j], o);
    else
      q.bg->Put(24, o);
  }
}

// The weights of the four pixels of a quarter position qx + 4 qy as byte pairs for a multiply-add
// of the upper and lower rows' bytes interleaved: the left pixel's three samples, then the right
// pixel's; 16 bytes for a position, and 32 for each two positions k0, k1 at 16 k0 + k1.
struct QuarterWeights {
  alignas(32) int8_t pairs[256][32];
  QuarterWeights() {
    int8_t one[16][16];
    for (int qy = 0; qy < 4; ++qy)
      for (int qx = 0; qx < 4; ++qx) {
        const int k = qx + 4 * qy;
        const int8_t w00 = int8_t((4 - qx) * (4 - qy)), w10 = int8_t(qx * (4 - qy)), w01 = int8_t((4 - qx) * qy),
                     w11 = int8_t(qx * qy);
        const int8_t w[16] = {w00, w01, w00, w01, w00, w01, w10, w11, w10, w11, w10, w11, 0, 0, 0, 0};
        std::memcpy(one[k], w, sizeof(w));
      }
    for (int k0 = 0; k0 < 16; ++k0)
      for (int k1 = 0; k1 < 16; ++k1) {
        std::memcpy(pairs[16 * k0 + k1], one[k0], 16);
        std::memcpy(pairs[16 * k0 + k1] + 16, one[k1], 16);
      }
  }
};
const QuarterWeights g_quarterWeights;

// The 8 bytes at row + a in the lower half, the 16 at row + b in the upper half.
__attribute__((target("avx2"))) inline __m256i TwoRows(const BYTE* row, uint32_t a, uint32_t b) {
  return _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(row + a))),
                                 _mm_loadu_si128(reinterpret_cast<const __m128i*>(row + b)), 1);
}

// The quarter-pixel bilinear of two inner pixels (their upper-left source bytes at offsets a and b
// of the upper rows from `first`, the lower rows from `second`; their weights at byte offset
// `weights` of the table) in the sampler's integer steps (the sums are exact, so the order of the
// additions does not matter): the first pixel's samples in 16-bit lanes 0 .. 2 of the lower half,
// the second's in the upper half. The second pixel's rows are read as 16 bytes.
__attribute__((target("avx2"))) inline __m256i QuarterPairAvx2(const BYTE* first, const BYTE* second, uint32_t a,
                                                               uint32_t b, uint32_t weights) {
  const BYTE* table = reinterpret_cast<const BYTE*>(g_quarterWeights.pairs);
  const __m256i sum = _mm256_maddubs_epi16(_mm256_unpacklo_epi8(TwoRows(first, a, b), TwoRows(second, a, b)),
                                           _mm256_load_si256(reinterpret_cast<const __m256i*>(table + weights)));
  return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_srli_si256(sum, 6)), 4);
}

// Eight inner pixels from their source offsets o[0 .. 7] and the weight offsets k[0 .. 3] of the
// pairs (0, 4), (1, 5), (2, 6), (3, 7): their 24 bytes at out, in one 32-byte store where the row
// has `room` for it.
__attribute__((target("avx2"))) inline void QuarterOctAvx2(const BYTE* first, const BYTE* second, const uint32_t* o,
                                                           const uint32_t* k, BYTE* out, bool room) {
  const __m256i v04 = QuarterPairAvx2(first, second, o[0], o[4], k[0]);
  const __m256i v15 = QuarterPairAvx2(first, second, o[1], o[5], k[1]);
  const __m256i v26 = QuarterPairAvx2(first, second, o[2], o[6], k[2]);
  const __m256i v37 = QuarterPairAvx2(first, second, o[3], o[7], k[3]);
  // Lower halves: pixels 0 and 1 (2 and 3) at bytes 0 and 8; upper halves: pixels 4 and 5 (6 and 7).
  const __m256i lowPair = _mm256_shuffle_epi8(
      _mm256_packus_epi16(v04, v15), _mm256_setr_epi8(0, 1, 2, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, 0, 1,
                                                      2, 8, 9, 10, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1));
  const __m256i highPair = _mm256_shuffle_epi8(
      _mm256_packus_epi16(v26, v37), _mm256_setr_epi8(-1, -1, -1, -1, -1, -1, 0, 1, 2, 8, 9, 10, -1, -1, -1, -1, -1,
                                                      -1, -1, -1, -1, -1, 0, 1, 2, 8, 9, 10, -1, -1, -1, -1));
  // Each half holds four pixels in its first 12 bytes.
  const __m256i eight =
      _mm256_permutevar8x32_epi32(_mm256_or_si256(lowPair, highPair), _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
  if (room) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), eight);
  } else {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(eight));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(out + 16), _mm256_extracti128_si256(eight, 1));
  }
}

// The factors of columns [from, to) of a row whose offset from the centre is dy, four at a time
// in the per-pixel form's double steps. Columns mirrored about the centre have offsets of
// opposite sign and the same size when the centre lies on a whole or half column and the scale
// is 1 (mirror column M - j): those left of it are computed, the others copied from their
// partners, which lie to their left.
__attribute__((target("avx2"))) void RowFactorsAvx2(const RowGeometry& g, double dy, int w, int from, int to,
                                                    double* factors) {
  const int groups = w / 4 * 4;
  const __m256d zero = _mm256_setzero_pd(), one = _mm256_set1_pd(1.0);
  const __m256d left = _mm256_set1_pd(g.left), cx = _mm256_set1_pd(g.cx), f = _mm256_set1_pd(g.f);
  const __m256d D = _mm256_set1_pd(g.D), N = _mm256_set1_pd(double(g.N));
  const __m256d dy2 = _mm256_set1_pd(dy * dy);
  const double twice = 2.0 * (g.cx - g.left);
  const bool mirror = g.f == 1.0 && twice == std::floor(twice) && twice > 0.0 && twice < 2.0 * w;
  const int M = mirror ? int(twice) : 0;
  const int made = mirror ? std::min(groups, (M / 2 + 4) / 4 * 4) : groups;
  for (int j = from; j < to; j += 4) {
    if (j < made) {
      const __m256d column = _mm256_setr_pd(double(j), double(j + 1), double(j + 2), double(j + 3));
      const __m256d dx = _mm256_mul_pd(_mm256_sub_pd(_mm256_add_pd(left, column), cx), f);
      const __m256d rho = _mm256_div_pd(_mm256_sqrt_pd(_mm256_add_pd(_mm256_mul_pd(dx, dx), dy2)), D);
      const __m256d r = _mm256_min_pd(rho, one);
      const __m128i index = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_mul_pd(N, r)));
      const __m256d inverse =
          _mm256_setr_pd(g.inverse[_mm_cvtsi128_si32(index)], g.inverse[_mm_extract_epi32(index, 1)],
                         g.inverse[_mm_extract_epi32(index, 2)], g.inverse[_mm_extract_epi32(index, 3)]);
      _mm256_storeu_pd(factors + j,
                       _mm256_blendv_pd(one, _mm256_div_pd(inverse, r), _mm256_cmp_pd(r, zero, _CMP_GT_OQ)));
    } else if (M - j - 3 >= 0 && M - j < made) {
      // The partners' factors, in reverse order.
      _mm256_storeu_pd(factors + j, _mm256_permute4x64_pd(_mm256_loadu_pd(factors + (M - j - 3)), 0x1B));
    } else {
      for (int k = j; k < j + 4; ++k) {
        const int partner = M - k;
        if (partner >= 0 && partner < made) {
          factors[k] = factors[partner];
        } else {
          const double dxk = (g.left + double(k) - g.cx) * g.f;
          const double r = std::min(1.0, std::sqrt(dxk * dxk + dy * dy) / g.D);
          factors[k] = r > 0 ? g.inverse[size_t(std::floor(g.N * r))] / r : 1.0;
        }
      }
    }
  }
}

// Lanes of v at most `last`, unsigned.
__attribute__((target("avx2"))) inline __m256i Below(__m256i v, __m256i last) {
  return _mm256_cmpeq_epi32(_mm256_min_epu32(v, last), v);
}

// The AVX2 form of a whole row, a piece of columns at a time so that the piece's factors and
// positions stay in the first-level cache: the factors (made here, or `given` by the row mirrored
// about the centre, whose offsets have the other sign and the same size); then eight pixels a
// step, their positions in quarter pixels (the per-pixel form's double steps on four times its
// values, which scale exactly) taken down to whole quarters, so that the range rule and the
// sampler's integer parts and quarters become integer operations, and turned into source and
// weight offsets; then the piece's pixels eight at a time; last the piece's pixels outside or
// near the last columns or row, by the per-pixel forms (their vector lanes read the first
// pixel). Offsets are 32-bit: the caller keeps images of 2^31 bytes and more on the portable form.
__attribute__((target("avx2"))) void LensRowAvx2(const RowGeometry& g, const QuarterRow& q, int i, BYTE* out,
                                                 double* factors, bool given) {
  const int w = q.w, h = q.h, groups = w / 4 * 4;
  // Vector pixels read two rows and 16 bytes from their left column.
  const int eights = h >= 2 && w >= 8 ? w / 8 * 8 : 0;
  const BYTE* const first = q.first;
  const BYTE* const second = first + q.stride;
  const bool distortion = g.inverse != nullptr;
  const double dy = (g.top + double(i) - g.cy) * g.f;
  const __m256d one = _mm256_set1_pd(1.0), sixteen = _mm256_set1_pd(16.0);
  const __m256d cx4 = _mm256_set1_pd(4.0 * g.cx), f = _mm256_set1_pd(g.f);
  const __m256d lx4 = _mm256_set1_pd(4.0 * g.lx), ly4 = _mm256_set1_pd(4.0 * g.ly), dy4 = _mm256_set1_pd(4.0 * dy);
  // Quarter-pixel bounds of the vector pixels: left columns up to w - 6, upper rows up to h - 2.
  const __m256i xInner = _mm256_set1_epi32(4 * (w - 5) - 1), yInner = _mm256_set1_epi32(4 * (h - 1) - 1);
  const __m256i stride = _mm256_set1_epi32(q.stride), three = _mm256_set1_epi32(3);
  constexpr int kPiece = 512;
  alignas(32) uint32_t offsets[kPiece], weights[kPiece / 2];
  alignas(32) int32_t xq[kPiece], yq[kPiece];
  int16_t specials[kPiece];
  for (int piece = 0; piece < groups; piece += kPiece) {
    const int pieceEnd = std::min(groups, piece + kPiece);
    if (distortion && !given) RowFactorsAvx2(g, dy, w, piece, pieceEnd, factors);
    const int end = std::min(pieceEnd, eights);
    const double c4 = 4.0 * (g.left + piece);
    __m256d column4 = _mm256_setr_pd(c4, c4 + 4.0, c4 + 8.0, c4 + 12.0);
    int count = 0;
    for (int j = piece; j < end; j += 8) {
      __m128i x4[2], y4[2];
      for (int half = 0; half < 2; ++half) {
        const __m256d dx4 = _mm256_mul_pd(_mm256_sub_pd(column4, cx4), f);
        const __m256d factor = distortion ? _mm256_loadu_pd(factors + j + 4 * half) : one;
        x4[half] = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(lx4, _mm256_mul_pd(factor, dx4))));
        y4[half] = _mm256_cvttpd_epi32(_mm256_floor_pd(_mm256_add_pd(ly4, _mm256_mul_pd(factor, dy4))));
        column4 = _mm256_add_pd(column4, sixteen);
      }
      // Not-a-number and values beyond 31 bits convert to the lowest integer, negative values
      // compare as large ones: neither is inner.
      const __m256i X4 = _mm256_setr_m128i(x4[0], x4[1]), Y4 = _mm256_setr_m128i(y4[0], y4[1]);
      const __m256i inner = _mm256_and_si256(Below(X4, xInner), Below(Y4, yInner));
      const __m256i X = _mm256_srli_epi32(X4, 2), Y = _mm256_srli_epi32(Y4, 2);
      const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(Y, stride), _mm256_mullo_epi32(X, three));
      // Quarter qx + 4 qy, and for pixels j and j + 4 their weights at 32 (16 k0 + k1).
      __m256i k = _mm256_or_si256(_mm256_and_si256(X4, three), _mm256_slli_epi32(_mm256_and_si256(Y4, three), 2));
      const int at = j - piece;
      unsigned others = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(inner))) ^ 0xFFu;
      if (others) {
        // The range rule and the per-pixel forms below take these; their lanes read pixel 0.
        _mm256_store_si256(reinterpret_cast<__m256i*>(xq + at), X4);
        _mm256_store_si256(reinterpret_cast<__m256i*>(yq + at), Y4);
        for (; others; others &= others - 1) specials[count++] = int16_t(at + __builtin_ctz(others));
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + at), _mm256_and_si256(offset, inner));
        k = _mm256_and_si256(k, inner);
      } else {
        _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + at), offset);
      }
      // The source rows of a curved line come into a row piece by piece, which the processor does
      // not foresee: both rows are asked for while the rest of the piece's positions are made.
      _mm_prefetch(reinterpret_cast<const char*>(first + offsets[at]), _MM_HINT_T0);
      _mm_prefetch(reinterpret_cast<const char*>(second + offsets[at]), _MM_HINT_T0);
      const __m128i pairs = _mm_slli_epi32(
          _mm_or_si128(_mm_slli_epi32(_mm256_castsi256_si128(k), 4), _mm256_extracti128_si256(k, 1)), 5);
      _mm_store_si128(reinterpret_cast<__m128i*>(weights + at / 2), pairs);
    }
    // The eight bytes a whole store writes beyond its pixels are the next pixels', written later.
    BYTE* o = out + size_t(piece) * 3;
    for (int at = 0; at < end - piece; at += 8, o += 24)
      QuarterOctAvx2(first, second, offsets + at, weights + at / 2, o, piece + at + 11 <= w);
    for (int n = 0; n < count; ++n) {
      const int at = specials[n], j = piece + at;
      double x = xq[at] * 0.25, y = yq[at] * 0.25;
      // Whole quarters of positions inside the picture, -0.25 or below outside (or beyond it).
      if (xq[at] < 0 || xq[at] >= 4 * w) x = -1.0;
      if (yq[at] < 0 || yq[at] >= 4 * h) y = -1.0;
      BYTE* pixel = out + size_t(j) * 3;
      if (KeepInside(q, i, j, x, y))
        SampleBilinearQuarter24(first, q.stride, w, h, x, y, pixel);
      else
        q.bg->Put(24, pixel);
    }
  }
  for (int j = eights; j < w; ++j) {
    double x, y;
    PositionAt(g, i, j, x, y);
    BYTE* pixel = out + size_t(j) * 3;
    if (KeepInside(q, i, j, x, y))
      SampleBilinearQuarter24(first, q.stride, w, h, x, y, pixel);
    else
      q.bg->Put(24, pixel);
  }
}
}  // namespace

double InvertCubicDistortion(double k, double d) {
  if (k == 0.0) return d;
  const double p = 1.0 / k, q = -d / k;
  const double delta = p * p * p * 0.037037037037037035 + q * q * 0.25;
  if (delta > 0.0) {
    const double s = std::sqrt(delta);
    return SignedCubeRoot(-q / 2 - s) + SignedCubeRoot(s - q / 2);
  }
  const double rho = std::sqrt(q * q / 4 - delta), m = std::pow(rho, 0.3333333333333333);
  // Mathematically within -1 .. 1; rounding must not turn the angle into not-a-number.
  const double phi = std::acos(std::clamp(-q / (2 * rho), -1.0, 1.0)) / 3;
  const double r1 = 2 * m * std::cos(phi);
  const double r2 = -m * (std::cos(phi) + 1.7320508075688772 * std::sin(phi));
  const double r3 = -m * (std::cos(phi) - 1.7320508075688772 * std::sin(phi));
  double best = r1, error = std::fabs(d - r1);
  if ((d - r2 < error && r2 > 0) || r1 < 0) best = r2, error = std::fabs(d - r2);
  if ((d - r3 < error && r3 > 0) || r2 < 0) return r3;
  return best;
}

void MapPointsToSourceImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                            std::shared_ptr<CLensFunModWrapper> modifier) {
  const int cx = size.cx / 2, cy = size.cy / 2;
  const double D = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
  const double f = 100.0 / scale, k = ModelK(amount, model);
  for (int n = 0; n < count; ++n) {
    POINT& pt = points[n];
    double x = pt.x, y = pt.y;
    if (modifier) {
      float mapped[6];
      modifier->MapPositions(float(pt.x), float(pt.y), 1, 1, mapped);
      const int at = modifier->IsChannelCorrectionOn() ? 2 : 0;
      x = mapped[at], y = mapped[at + 1];
      pt.x = LONG(std::lround(x)), pt.y = LONG(std::lround(y));
    }
    if (k == 0.0) continue;
    const double dx = (x - cx) * f, dy = (y - cy) * f;
    if (model == 2) {
      const double t = std::sqrt(f * dx * f * dx + f * dy * f * dy) * (k / size.cx);
      const double g = t == 0.0 ? 1.0 : std::atan(t) / t;
      pt.x = LONG(f * dx * g + cx + 0.5), pt.y = LONG(f * dy * g + cy + 0.5);
    } else {
      const double theta = std::atan2(dy, dx), t = InvertCubicDistortion(k, std::sqrt(dx * dx + dy * dy) / D);
      pt.x = LONG(std::cos(theta) * t * D + cx + 0.5), pt.y = LONG(t * D * std::sin(theta) + cy + 0.5);
    }
  }
}

void MapPointsToCorrectedImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                               std::shared_ptr<CLensFunModWrapper> modifier) {
  const int cx = size.cx / 2, cy = size.cy / 2;
  const double D = std::sqrt(double(size.cx) * size.cx + double(size.cy) * size.cy);
  const double f = scale * 0.01, k = ModelK(amount, model);
  for (int n = 0; n < count; ++n) {
    POINT& pt = points[n];
    if (k != 0.0) {
      const double dx = pt.x - cx, dy = pt.y - cy, rho = std::sqrt(dx * dx + dy * dy);
      if (model == 2) {
        const double t = rho * k / size.cx, u = t == 0.0 ? 1.0 : std::tan(t) / t;
        pt.x = LONG(u * dx * f + cx + 0.5), pt.y = LONG(u * dy * f + cy + 0.5);
      } else {
        const double theta = std::atan2(dy, dx), r = rho / D, moved = (r * k * r + 1) * r * D;
        pt.x = LONG(std::cos(theta) * moved * f + cx + 0.5), pt.y = LONG(std::sin(theta) * moved * f + cy + 0.5);
      }
    }
    if (modifier) {
      float mapped[6];
      modifier->MapPositions(float(pt.x), float(pt.y), 1, 1, mapped);
      const int at = modifier->IsChannelCorrectionOn() ? 2 : 0;
      pt.x = LONG(mapped[at]), pt.y = LONG(mapped[at + 1]);
    }
  }
}

CDistortionCorrection::CDistortionCorrection() {
  SupportedFormats = {DIB_FORMAT_GREY8, DIB_FORMAT_BGR24, DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64};
  AlphaMode = 2;
  FillGaussianCurve(128.0f, 0.0f, 1.0f, 8.0f, m_hueWeights, 256);
}

CDistortionCorrection::~CDistortionCorrection() = default;

CDIBHandle CDistortionCorrection::EdgeMap(const CDIBHandle& source, const CDistortionCorrectionParams& p,
                                          float& radius) {
  radius = std::max(1.0f, float(p.EdgeBlurRadius) * p.PixelScale + 0.5f);
  const SIZE full{p.FullSize.first, p.FullSize.second};
  const RECT tile = p.Tile ? p.TileRect : RECT{0, 0, source->GetWidth(), source->GetHeight()};
  if (!m_edgeMap.IsNull() && full.cx == m_edgeFullSize.cx && full.cy == m_edgeFullSize.cy &&
      std::memcmp(&tile, &m_edgeTile, sizeof(RECT)) == 0 && std::fabs(m_edgeRadius - radius) < 0.00001f)
    return m_edgeMap;
  m_edgeMap.Release();
  CEdgeDetect detect;
  CEdgeDetectParams edgeParams;
  CDIBHandle edges;
  detect.Apply(edges, source, &edgeParams);
  if (edges.IsNull()) return m_edgeMap;
  CDIBHandle grey = ConvertDIBFormat(edges, DIB_FORMAT_GREY8);
  edges.Release();
  if (grey.IsNull()) return m_edgeMap;
  CGaussianBlur blur;
  CGaussianBlurParams blurParams;
  blurParams.Radius = radius;
  blurParams.Mode = 0;
  blur.Apply(m_edgeMap, grey, &blurParams);
  if (!m_edgeMap.IsNull()) m_edgeFullSize = full, m_edgeTile = tile, m_edgeRadius = radius;
  return m_edgeMap;
}

CDIBHandle& CDistortionCorrection::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* pp = filters::ParamsAs<CDistortionCorrectionParams>(params);
  if (source.IsNull() || !pp) return out;
  const CDistortionCorrectionParams& p = *pp;
  if (p.Amount == 0 && !p.LensGeometry && p.RedValue == 0 && p.BlueValue == 0 && p.DefringeAmount <= 0) {
    CDIBFactory::GetInstance()->CopyDIB(out, source);
    return out;
  }
  const bool grey = source->IsGrey();
  CDIBHandle edgeMap;
  float edgeRadius = 1.0f;
  if (p.DefringeAmount > 0 && !grey) {
    edgeMap = EdgeMap(source, p, edgeRadius);
    if (edgeMap.IsNull()) return out;
  }
  filters::CHeldSource held(*this, source);
  const CDIB& src = *source.Get();
  const int bits = src.GetBitCount(), bytes = bits / 8, w = src.GetWidth(), h = src.GetHeight();
  if (bits != 8 && bits != 24 && bits != 32 && bits != 64) return out;
  CDIBHandle output = p.Target.IsNull() ? filters::NewDIBLike(source) : p.Target;
  if (output.IsNull() || output->GetWidth() != w || output->GetHeight() != h || output->GetBitCount() != bits)
    return out;

  // Switches; a grey source maps one position for all and its modifier's mode is put back after.
  CLensFunModWrapper* modifier = p.Modifier.get();
  CChannelModeGuard modeGuard(modifier);
  const bool tile = p.Tile != 0;
  const int W = tile ? p.FullSize.first : w, H = tile ? p.FullSize.second : h;
  const bool distortion = p.Amount != 0;
  const bool geometry = p.LensGeometry && modifier && modifier->Initialize(H, W);
  if (grey && modifier) modifier->SetChannelCorrection(false);
  const int entries = modifier && modifier->IsChannelCorrectionOn() ? 6 : 2;
  const bool perChannel = !grey && p.LensPerChannel && modifier && entries == 6;
  const bool scaling = !grey && (p.RedValue != 0 || p.BlueValue != 0);
  const bool defringe = !grey && p.DefringeAmount > 0 && bits != 8;
  const bool channelSampling = perChannel || scaling;

  RECT T = tile ? p.TileRect : RECT{0, 0, w, h};
  if (tile) T.right = std::clamp(T.right, LONG(0), LONG(W - 1)), T.bottom = std::clamp(T.bottom, LONG(0), LONG(H - 1));
  const double cx = W * p.CenterX * 0.001, cy = H * p.CenterY * 0.001;
  const double D = std::sqrt(double(W) * W + double(H) * H);
  const double top = double(H - T.bottom), lx = cx - T.left, ly = cy - top;
  const double f = 100.0 / p.Scale, k = ModelK(p.Amount, p.Model);
  const double A = 1 - p.RedValue * 0.00008, B = 1 + p.BlueValue * 0.00008;
  const double E = p.DefringeAmount * 0.1 * (1 + 0.1 * (edgeRadius - 1));
  const double h0 = (p.FringeHue - 50) * 0.005 + 0.8;
  const filters::Background bg = filters::MakeBackground(p.BackgroundColor, p.TransparentBackground != 0);
  const DWORD bg32 = bg.Pixel32(), bg24 = bg.Colour24();
  const UINT64 bg64 = bg.Pixel64();
  const bool keep = p.KeepAtEdge != 0, bicubic = p.Interpolation >= 2;
  const bool blendOutside = bicubic && p.BlendEdges && !keep;
  const BOOL edgeMode = blendOutside ? TRUE : FALSE;

  const int N = int(D) * 10;
  std::vector<float> inverse;
  if (distortion) {
    inverse.resize(size_t(N) + 1);
    // Tens of thousands of cube roots: on the team, each entry the same on any thread.
#pragma omp parallel for schedule(static) if (N >= 8192)
    for (int i = 0; i <= N; ++i) inverse[size_t(i)] = float(InvertCubicDistortion(k, double(i) / N));
  }
  auto factor = [&](double r) { return r > 0 ? inverse[size_t(std::floor(N * r))] / r : 1.0; };
  std::vector<const BYTE*> rows(static_cast<size_t>(h));
  for (int y = 0; y < h; ++y) rows[size_t(y)] = src.GetScanLine(y);
  const BYTE* first = rows[0];
  const int stride = h > 1 ? int(rows[1] - rows[0]) : src.GetStride();
  const WORD* const* rows16 = reinterpret_cast<const WORD* const*>(rows.data());
  auto clampRow = [&](int y) { return y < 0 ? 0 : y >= h ? h - 1 : y; };

  // One position for every channel, a cubic model and quarter-pixel bilinear 24-bit sampling:
  // whole rows of positions at once.
  const bool fastRow =
      bits == 24 && p.Interpolation == 1 && !geometry && !channelSampling && !defringe && !(p.Model == 2 && distortion);
  const RowGeometry geometryOfRows{double(T.left), top, cx, cy, f, D, lx, ly, N,
                                   distortion ? inverse.data() : nullptr};
  // The vector rows address the source by 32-bit offsets.
  const bool vectorRows = fastRow && filters::UseAvx2() && int64_t(stride) * h < (int64_t(1) << 31);

  // Rows mirrored about the centre share their factors where the centre lies on a whole or half
  // row and the scale is 1: such a pair is one task, the second row taking the first's factors.
  std::vector<std::pair<int, int>> tasks;
  const double twiceY = 2.0 * (cy - top);
  const bool pairs = vectorRows && distortion && f == 1.0 && twiceY == std::floor(twiceY) &&
                     twiceY > 0.0 && twiceY < 2.0 * h;
  for (int i = 0; i < h; ++i) {
    const int partner = pairs ? int(twiceY) - i : -1;
    if (partner >= 0 && partner < h && partner < i) continue;  // the first row's task has it
    tasks.emplace_back(i, partner > i && partner < h ? partner : -1);
  }

  filters::CLoopProgress loop(p.Progress, p.ProgressData);
  std::atomic<int> done{0};
#pragma omp parallel if (filters::WorthATeam(int64_t(w) * h))
  {
    std::vector<float> mapped(geometry ? size_t(w) * entries : 0);
#pragma omp for schedule(dynamic, 8)
    for (int t = 0; t < int(tasks.size()); ++t)
    for (int i : {tasks[size_t(t)].first, tasks[size_t(t)].second}) {
      if (i < 0 || !loop.Running()) continue;
      const bool second = i == tasks[size_t(t)].second;
      {
        CRoundDown down;
        if (geometry) modifier->MapPositions(float(T.left), float(top + i), w, 1, mapped.data());
        BYTE* outRow = output->GetScanLine(i);
        if (fastRow) {
          // Positions a row at a time, then the quarter-pixel bilinear of 24-bit pixels.
          const QuarterRow row{first, stride, w, h, keep, &bg};
          if (vectorRows) {
            thread_local std::vector<double> factors;
            factors.resize(size_t(w) + 4);
            LensRowAvx2(geometryOfRows, row, i, outRow, factors.data(), second);
          } else {
            thread_local std::vector<double> xs, ys;
            xs.resize(size_t(w)), ys.resize(size_t(w));
            RowPositionsPortable(geometryOfRows, i, w, xs.data(), ys.data());
            QuarterRowPortable(row, i, xs.data(), ys.data(), outRow);
          }
        }
        if (!fastRow)
        for (int j = 0; j < w; ++j) {
          // Start positions of red, green and blue in tile coordinates.
          Channel start[3] = {{double(j), double(i)}, {double(j), double(i)}, {double(j), double(i)}};
          if (geometry) {
            const float* m = mapped.data() + size_t(j) * entries;
            for (int c = 0; c < 3; ++c) {
              const float* pair = entries == 6 && perChannel ? m + 2 * c : entries == 6 ? m + 2 : m;
              start[c] = {std::max(0.0, double(pair[0])) - T.left, std::max(0.0, double(pair[1])) - top};
            }
          }
          Channel pos[3];  // red, green, blue
          if (p.Model == 2 && distortion) {
            const double dx = (T.left + start[1].x - cx) * f, dy = (top + start[1].y - cy) * f;
            const double t = std::sqrt(f * dx * f * dx + f * dy * f * dy) * (k / W);
            const double g = t == 0.0 ? 1.0 : std::atan(t) / t;
            pos[0] = pos[1] = pos[2] = {f * dx * g + lx, f * dy * g + ly};
          } else {
            double dx[3], dy[3], fac[3] = {1, 1, 1};
            for (int c = 0; c < 3; ++c) dx[c] = (T.left + start[c].x - cx) * f, dy[c] = (top + start[c].y - cy) * f;
            if (distortion) {
              const double rhoG = std::sqrt(dx[1] * dx[1] + dy[1] * dy[1]) / D;
              const double rhoR = perChannel ? std::sqrt(dx[0] * dx[0] + dy[0] * dy[0]) / D : rhoG;
              const double rhoB = perChannel ? std::sqrt(dx[2] * dx[2] + dy[2] * dy[2]) / D : rhoG;
              const double rG = std::min(1.0, rhoG);
              double rR = A * rhoR, rB = B * rhoB;
              if (rR > 1) rR = rG;
              if (rB > 1) rB = rG;
              fac[0] = factor(rR), fac[1] = factor(rG), fac[2] = factor(rB);
            }
            pos[1] = {lx + fac[1] * dx[1], ly + fac[1] * dy[1]};
            pos[0] = {lx + A * fac[0] * dx[0], ly + A * fac[0] * dy[0]};
            pos[2] = {lx + B * fac[2] * dx[2], ly + B * fac[2] * dy[2]};
          }
          bool outside = false;
          auto inRange = [](double v, int size) { return v >= 0.0 && v < size; };
          if (!inRange(pos[0].x, w) || !inRange(pos[1].x, w) || !inRange(pos[2].x, w)) {
            if (keep)
              pos[0].x = pos[1].x = pos[2].x = j;
            else
              outside = true;
          }
          if (!inRange(pos[0].y, h) || !inRange(pos[1].y, h) || !inRange(pos[2].y, h)) {
            if (keep)
              pos[0].y = pos[1].y = pos[2].y = i;
            else
              outside = true;
          }
          BYTE* o = outRow + size_t(j) * bytes;
          if (outside && !blendOutside) {
            bg.Put(bits, o);
            continue;
          }
          const double xg = pos[1].x, yg = pos[1].y, xr = pos[0].x, yr = pos[0].y, xb = pos[2].x, yb = pos[2].y;
          auto nearest = [&](double x, double y) {
            return rows[size_t(clampRow(int(std::floor(y))))] + size_t(std::clamp(int(std::floor(x)), 0, w - 1)) * bytes;
          };
          if (p.Interpolation == 0) {
            std::memcpy(o, nearest(xg, yg), size_t(bytes));
            if (channelSampling) {
              const int r = bits == 64 ? 0 : 2, b = bits == 64 ? 2 : 0, size = bits == 64 ? 2 : 1;
              std::memcpy(o + r * size, nearest(xr, yr) + r * size, size_t(size));
              std::memcpy(o + b * size, nearest(xb, yb) + b * size, size_t(size));
            }
          } else if (!bicubic) {
            if (bits == 64)
              SampleBilinearPerChannel64(rows16, w, h, xr, yr, xb, yb, xg, yg, reinterpret_cast<WORD*>(o));
            else if (bits == 32)
              SampleBilinearPerChannel32(rows.data(), w, h, xr, yr, xb, yb, xg, yg, o);
            else if (bits == 24 && channelSampling)
              SampleBilinearPerChannel24(rows.data(), w, h, xr, yr, xb, yb, xg, yg, o);
            else if (bits == 24)
              SampleBilinearQuarter24(first, stride, w, h, xg, yg, o);
            else
              SampleBilinearQuarter8(first, stride, w, h, xg, yg, o);
          } else if (channelSampling && bits == 64) {
            SampleBicubicPerChannel64(rows16, w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, reinterpret_cast<WORD*>(o));
          } else if (channelSampling && bits == 32) {
            SampleBicubicPerChannel32(rows.data(), w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, o);
          } else if (channelSampling && bits == 24) {
            SampleBicubicPerChannel24(first, stride, w, h, xg, yg, xr, yr, xb, yb, edgeMode, bg24, o);
          } else if (bits == 64 || bits == 32) {
            const int Y = int(std::floor(yg));
            const BYTE* four[4];
            for (int n = 0; n < 4; ++n) four[n] = rows[size_t(clampRow(Y - 1 + n))];
            const int took =
                bits == 32 ? SampleBicubic32(four, w, h, xg, yg, Y, edgeMode, bg32, FALSE, o)
                           : SampleBicubic64(reinterpret_cast<const WORD* const*>(four), w, h, xg, yg, Y, edgeMode,
                                             bg64, FALSE, reinterpret_cast<WORD*>(o));
            if (!took) std::memcpy(o, nearest(xg, yg), size_t(bytes));
          } else if (bits == 24) {
            SampleBicubic24(first, stride, w, h, xg, yg, edgeMode, bg24, o);
          } else {
            SampleBicubic8(first, stride, w, h, xg, yg, edgeMode, bg.grey, o);
          }
          if (!defringe || outside) continue;
          const int e = edgeMap->GetScanLine(clampRow(int(std::floor(yg))))[std::clamp(int(std::floor(xg)), 0, w - 1)];
          const int weightOfEdge = p.UseMultipliers ? e * 16 : e * 2;
          if (weightOfEdge == 0) continue;
          float hue = 0, sat = 0, light = 0;
          if (bits == 64) {
            WORD* px = reinterpret_cast<WORD*>(o);
            double in[3] = {double(px[0]), double(px[1]), double(px[2])};
            if (p.UseMultipliers)
              for (int c = 0; c < 3; ++c) in[c] = std::floor(in[c] * p.Multipliers[size_t(c)]);
            RGBToHSL16(int(in[0]), int(in[1]), int(in[2]), &hue, &sat, &light);
            // Grey pixels have the hue -1: the index is held inside the table.
            const int index = std::clamp(int(128 - std::fabs(hue - h0) * 128), 0, 255);
            const float weight = m_hueWeights[index];
            if (!(weight > 0.1f)) continue;
            const float s2 = float(std::clamp((1 - weightOfEdge * weight * E * 0.00390625) * sat, 0.0, 1.0));
            WORD r2, g2, b2;
            HSLToRGB16(hue, s2, light, &r2, &g2, &b2);
            if (p.UseMultipliers) {
              // A zero channel has no ratio to keep: the pixel stays as sampled.
              if (in[0] == 0 || in[1] == 0 || in[2] == 0 || g2 == 0) continue;
              const double green = g2 / in[1];
              px[0] = WORD(std::min(65535.0, px[0] * (r2 / in[0]) / green));
              px[2] = WORD(std::min(65535.0, px[2] * (b2 / in[2]) / green));
            } else {
              px[0] = r2, px[1] = g2, px[2] = b2;
            }
          } else {
            RGBToHSL8(o[2], o[1], o[0], &hue, &sat, &light);
            const int index = std::clamp(int(128 - std::fabs(hue - h0) * 128), 0, 255);
            const float weight = m_hueWeights[index];
            if (!(weight > 0.1f)) continue;
            const float s2 = float(std::clamp((1 - weightOfEdge * weight * E * 0.00390625) * sat, 0.0, 1.0));
            HSLToRGB8(hue, s2, light, &o[2], &o[1], &o[0]);
          }
        }
      }
      const int finished = done.fetch_add(1, std::memory_order_relaxed) + 1;
      if (loop.HasCallback()) loop.Report(finished, h);
    }
  }
  if (loop.Running()) out = output;
  return out;
}
