#include "VariableBlurRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterSupport.h"
#include "PackedPixelShuffles.h"

namespace variableblur {

bool UseLanes() { return filters::UseAvx2(); }

namespace {

// The mix of the truncated box means of radius R (A) and R - 1 (B) over prefix sums `S` of
// `stride` apart, n samples long, at x; mask radius r.
inline BYTE MixAt(const uint32_t* S, size_t stride, int x, int n, float r, BYTE self) {
  const int R = int(std::ceil(r));
  if (R < 1) return self;
  const int lo = std::max(x - R, 0), hi = std::min(x + R + 1, n), lo1 = std::max(x - R + 1, 0), hi1 = std::min(x + R, n);
  const uint32_t A = (S[size_t(hi) * stride] - S[size_t(lo) * stride]) / uint32_t(hi - lo);
  const uint32_t B = (S[size_t(hi1) * stride] - S[size_t(lo1) * stride]) / uint32_t(hi1 - lo1);
  return BYTE(uint32_t((float(B) - float(A)) * (float(R) - r) + float(A)));
}

inline float RadiusOf(BYTE m, const MaskRadius& t) { return (float(m) * t.k) * t.inv; }

__attribute__((target("avx2"))) inline __m256i LoadBytes8(const BYTE* p) {
  return _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

__attribute__((target("avx2"))) inline void StoreBytes8(BYTE* out, __m256i q) {
  const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(q, q), 0x08);
  const __m128i bytes = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_castsi256_si128(words));
  _mm_storel_epi64(reinterpret_cast<__m128i*>(out), bytes);
}

__attribute__((target("avx2"))) inline __m256i Load8(const uint32_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// x / n for lanes below 2^24, exact: the float quotient is within one of the true one.
__attribute__((target("avx2"))) inline __m256i Quotient(__m256i x, __m256i n, __m256 reciprocal) {
  __m256i q = _mm256_cvttps_epi32(_mm256_mul_ps(_mm256_cvtepi32_ps(x), reciprocal));
  const __m256i qn = _mm256_mullo_epi32(q, n);
  q = _mm256_add_epi32(q, _mm256_cmpgt_epi32(qn, x));
  return _mm256_sub_epi32(q, _mm256_cmpgt_epi32(_mm256_add_epi32(x, _mm256_set1_epi32(1)), _mm256_add_epi32(qn, n)));
}

// The lanes of one group: the radius, the weight R - r, and which lanes keep their sample.
struct Lanes {
  __m256i R;
  __m256 weight;
  __m256i keep;
  int keepMask;
};

__attribute__((target("avx2"))) inline Lanes RadiusLanes(const BYTE* mask, const MaskRadius& t) {
  Lanes l;
  const __m256 r = _mm256_mul_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(LoadBytes8(mask)), _mm256_set1_ps(t.k)),
                                 _mm256_set1_ps(t.inv));
  const __m256 ceiling = _mm256_ceil_ps(r);
  l.R = _mm256_cvttps_epi32(ceiling);
  l.weight = _mm256_sub_ps(ceiling, r);
  l.keep = _mm256_cmpgt_epi32(_mm256_set1_epi32(1), l.R);
  l.keepMask = _mm256_movemask_ps(_mm256_castsi256_ps(l.keep));
  return l;
}

// The common radius of the lanes, or 0 when they differ or some lane keeps its sample.
__attribute__((target("avx2"))) inline int CommonRadius(const Lanes& l) {
  const int R0 = _mm256_cvtsi256_si32(l.R);
  if (l.keepMask || _mm256_movemask_epi8(_mm256_cmpeq_epi32(l.R, _mm256_set1_epi32(R0))) != -1) return 0;
  return R0;
}

// The mixed sample from the sums of radius R (A) and R - 1 (B) with their lengths.
__attribute__((target("avx2"))) inline __m256i Mix(__m256i sumA, __m256i nA, __m256 rcpA, __m256i sumB, __m256i nB,
                                                   __m256 rcpB, const Lanes& l, __m256i self) {
  const __m256 a = _mm256_cvtepi32_ps(Quotient(sumA, nA, rcpA));
  const __m256 b = _mm256_cvtepi32_ps(Quotient(sumB, nB, rcpB));
  const __m256i mixed = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(b, a), l.weight), a));
  return _mm256_blendv_epi8(mixed, self, l.keep);
}

__attribute__((target("avx2"))) inline __m256 Reciprocals(__m256i n) {
  return _mm256_div_ps(_mm256_set1_ps(1.0f), _mm256_cvtepi32_ps(n));
}

// Window bounds of lanes at positions `at` along a line of n samples, the radius at least 1.
struct Windows {
  __m256i loA, hiA, loB, hiB;
};

__attribute__((target("avx2"))) inline Windows WindowLanes(__m256i at, const Lanes& l, int n) {
  const __m256i R = _mm256_max_epi32(l.R, _mm256_set1_epi32(1)), one = _mm256_set1_epi32(1), zero = _mm256_setzero_si256();
  const __m256i end = _mm256_set1_epi32(n);
  Windows w;
  w.loA = _mm256_max_epi32(_mm256_sub_epi32(at, R), zero);
  w.hiA = _mm256_min_epi32(_mm256_add_epi32(_mm256_add_epi32(at, R), one), end);
  w.loB = _mm256_max_epi32(_mm256_add_epi32(_mm256_sub_epi32(at, R), one), zero);
  w.hiB = _mm256_min_epi32(_mm256_add_epi32(at, R), end);
  return w;
}

// Entries of rows `r` (lines `stride` apart) at the lanes' columns.
__attribute__((target("avx2"))) inline __m256i GatherRows(const int* s, __m256i r, __m256i stride, __m256i column) {
  return _mm256_i32gather_epi32(s, _mm256_add_epi32(_mm256_mullo_epi32(r, stride), column), 4);
}

// Prefix sums S[0] = 0, S[x + 1] = S[x] + p[x].
__attribute__((target("avx2"))) void PrefixRow(const BYTE* p, uint32_t* S, int w) {
  S[0] = 0;
  const __m256i lastLane = _mm256_set1_epi32(7), fourthLane = _mm256_set1_epi32(3), zero = _mm256_setzero_si256();
  __m256i carry = zero;
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const __m256i v = LoadBytes8(p + x);
    __m256i t = _mm256_add_epi32(v, _mm256_slli_si256(v, 4));
    t = _mm256_add_epi32(t, _mm256_slli_si256(t, 8));
    t = _mm256_add_epi32(t, _mm256_blend_epi32(zero, _mm256_permutevar8x32_epi32(t, fourthLane), 0xF0));
    t = _mm256_add_epi32(t, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + x + 1), t);
    carry = _mm256_permutevar8x32_epi32(t, lastLane);
  }
  for (; x < w; ++x) S[x + 1] = S[x] + p[x];
}

__attribute__((target("avx2"))) void PlaneRow(const uint32_t* S, const BYTE* p, const BYTE* m, BYTE* out, int w,
                                              const MaskRadius& t) {
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const Lanes l = RadiusLanes(m + x, t);
    if (l.keepMask == 0xFF) {
      std::memcpy(out + x, p + x, 8);
      continue;
    }
    const int R = CommonRadius(l);
    __m256i sumA, sumB, nA, nB;
    __m256 rcpA, rcpB;
    if (R > 0 && x - R >= 0 && x + 8 + R <= w) {
      sumA = _mm256_sub_epi32(Load8(S + x + R + 1), Load8(S + x - R));
      sumB = _mm256_sub_epi32(Load8(S + x + R), Load8(S + x - R + 1));
      nA = _mm256_set1_epi32(2 * R + 1);
      nB = _mm256_set1_epi32(2 * R - 1);
      rcpA = _mm256_set1_ps(1.0f / float(2 * R + 1));
      rcpB = _mm256_set1_ps(1.0f / float(2 * R - 1));
    } else {
      const Windows b = WindowLanes(_mm256_add_epi32(_mm256_set1_epi32(x), steps), l, w);
      const int* s = reinterpret_cast<const int*>(S);
      sumA = _mm256_sub_epi32(_mm256_i32gather_epi32(s, b.hiA, 4), _mm256_i32gather_epi32(s, b.loA, 4));
      sumB = _mm256_sub_epi32(_mm256_i32gather_epi32(s, b.hiB, 4), _mm256_i32gather_epi32(s, b.loB, 4));
      nA = _mm256_sub_epi32(b.hiA, b.loA);
      nB = _mm256_sub_epi32(b.hiB, b.loB);
      rcpA = Reciprocals(nA);
      rcpB = Reciprocals(nB);
    }
    StoreBytes8(out + x, Mix(sumA, nA, rcpA, sumB, nB, rcpB, l, LoadBytes8(p + x)));
  }
  for (; x < w; ++x) out[x] = MixAt(S, 1, x, w, RadiusOf(m[x], t), p[x]);
}

__attribute__((target("avx2"))) void ToPlanes(const BYTE* s, int w, BYTE* planes[3]) {
  const PackedPixelShuffles& m = PackedShuffles();
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const BYTE* p = s + size_t(x) * 3;
    const __m128i v[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(p)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 16)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 32))};
    for (int k = 0; k < 3; ++k)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(planes[k] + x),
                       _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v[0], m.toPlane[k][0]),
                                                 _mm_shuffle_epi8(v[1], m.toPlane[k][1])),
                                    _mm_shuffle_epi8(v[2], m.toPlane[k][2])));
  }
  for (; x < w; ++x)
    for (int k = 0; k < 3; ++k) planes[k][x] = s[size_t(x) * 3 + k];
}

__attribute__((target("avx2"))) void FromPlanes(BYTE* const planes[3], int w, BYTE* d) {
  const PackedPixelShuffles& m = PackedShuffles();
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m128i v[3] = {_mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[0] + x)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[1] + x)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(planes[2] + x))};
    BYTE* p = d + size_t(x) * 3;
    for (int part = 0; part < 3; ++part)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(p + 16 * part),
                       _mm_or_si128(_mm_or_si128(_mm_shuffle_epi8(v[0], m.toPacked[0][part]),
                                                 _mm_shuffle_epi8(v[1], m.toPacked[1][part])),
                                    _mm_shuffle_epi8(v[2], m.toPacked[2][part])));
  }
  for (; x < w; ++x)
    for (int k = 0; k < 3; ++k) d[size_t(x) * 3 + k] = planes[k][x];
}

// The mask value of every sample of a block's row: 16 pixels of `channels` samples.
__attribute__((target("avx2"))) void SampleMask(const BYTE* m, int channels, BYTE* lanes) {
  const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(m));
  if (channels == 1) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes), v);
    return;
  }
  const PackedPixelShuffles& s = PackedShuffles();
  // Output byte q of part j is pixel (16 j + q) / 3: the packing of one plane into all three.
  for (int part = 0; part < 3; ++part) {
    const __m128i spread = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(v, s.toPacked[0][part]), _mm_shuffle_epi8(v, s.toPacked[1][part])),
        _mm_shuffle_epi8(v, s.toPacked[2][part]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 16 * part), spread);
  }
}


// ---- Narrow sums: radii up to 127, so that a window of bytes sums below 2^16 and prefix sums
// may be kept modulo 2^16 (a window's sum is the difference of two of them). ----

constexpr int kNarrowRadius = 127;

// Truncating x / n for every 16-bit x up to 255 n: (x m) >> (16 + s), with m = ceil(2^(16+s) / n)
// where 255 n (m n - 2^(16+s)) < 2^(16+s). n = 1 is the identity (no 16-bit m exists).
struct NarrowDivisors {
  uint16_t magic[2 * kNarrowRadius + 2] = {};
  int8_t shift[2 * kNarrowRadius + 2] = {};
  NarrowDivisors() {
    for (int n = 2; n <= 2 * kNarrowRadius + 1; ++n) {
      shift[n] = -1;
      for (int sh = 0; sh < 16; ++sh) {
        const uint64_t span = uint64_t(1) << (16 + sh), m = (span + uint64_t(n) - 1) / uint64_t(n);
        if (m > 65535) break;
        if (255u * uint64_t(n) * (m * uint64_t(n) - span) < span) {
          magic[n] = uint16_t(m);
          shift[n] = int8_t(sh);
        }
      }
    }
  }
  bool Has(int n) const { return n == 1 || shift[n] >= 0; }
};

const NarrowDivisors& Divisors() {
  static const NarrowDivisors divisors;
  return divisors;
}

__attribute__((target("avx2"))) inline __m256i Quotient16(__m256i x, int n) {
  if (n == 1) return x;
  const NarrowDivisors& d = Divisors();
  return _mm256_srl_epi16(_mm256_mulhi_epu16(x, _mm256_set1_epi16(short(d.magic[n]))), _mm_cvtsi32_si128(d.shift[n]));
}

__attribute__((target("avx2"))) inline __m256i Load16(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

// Sixteen 16-bit lanes (each 0 .. 255) stored as sixteen bytes.
__attribute__((target("avx2"))) inline void StoreBytes16(BYTE* out, __m256i q) {
  const __m256i ordered = _mm256_permute4x64_epi64(_mm256_packus_epi16(q, q), 0x08);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm256_castsi256_si128(ordered));
}

// Eight results (32-bit lanes) from the truncated means A and B, the weights R - r and the lanes
// that keep their sample.
__attribute__((target("avx2"))) inline __m256i MixMeans(__m256i A, __m256i B, __m256 weight, __m256i keep,
                                                        __m256i self) {
  const __m256 a = _mm256_cvtepi32_ps(A);
  const __m256i mixed = _mm256_cvttps_epi32(_mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(_mm256_cvtepi32_ps(B), a), weight), a));
  return _mm256_blendv_epi8(mixed, self, keep);
}

// 16-bit entries (in the low halves of the lanes) at pos x lines + column.
__attribute__((target("avx2"))) inline __m256i GatherEntries16(const int* s, __m256i pos, __m256i lines,
                                                               __m256i column) {
  return _mm256_i32gather_epi32(s, _mm256_add_epi32(_mm256_mullo_epi32(pos, lines), column), 2);
}

// The means of radius R and R - 1 of eight lanes from prefix sums kept modulo 2^16, through
// gathers: line positions `at` (n samples long), entry i of a line at base[(pos * stride + column)].
__attribute__((target("avx2"))) inline void GatheredMeans(const uint16_t* base, __m256i at, __m256i R, int n,
                                                          int stride, __m256i column, __m256i& A, __m256i& B) {
  Lanes l;
  l.R = R;
  const Windows b = WindowLanes(at, l, n);
  const int* s = reinterpret_cast<const int*>(base);
  const __m256i lines = _mm256_set1_epi32(stride), low = _mm256_set1_epi32(0xFFFF);
  const __m256i sumA = _mm256_and_si256(
      _mm256_sub_epi32(GatherEntries16(s, b.hiA, lines, column), GatherEntries16(s, b.loA, lines, column)), low);
  const __m256i sumB = _mm256_and_si256(
      _mm256_sub_epi32(GatherEntries16(s, b.hiB, lines, column), GatherEntries16(s, b.loB, lines, column)), low);
  const __m256i nA = _mm256_sub_epi32(b.hiA, b.loA), nB = _mm256_sub_epi32(b.hiB, b.loB);
  A = Quotient(sumA, nA, Reciprocals(nA));
  B = Quotient(sumB, nB, Reciprocals(nB));
}

// Eight results from the truncated mean A and the difference B - A of the two means (exact in
// float, so the same as the difference of the two converted means).
__attribute__((target("avx2"))) inline __m256i MixDifference(__m256i A, __m256i difference, __m256 weight) {
  return _mm256_cvttps_epi32(
      _mm256_add_ps(_mm256_mul_ps(_mm256_cvtepi32_ps(difference), weight), _mm256_cvtepi32_ps(A)));
}

// GatheredMeans down columns whose sums sit in a ring of `wrap` + 1 rows `span` entries long.
__attribute__((target("avx2"))) inline void RingMeans(const uint16_t* ring, __m256i at, __m256i R, int n,
                                                      __m256i wrap, __m256i span, __m256i column, __m256i& A,
                                                      __m256i& B) {
  Lanes l;
  l.R = R;
  const Windows b = WindowLanes(at, l, n);
  const int* s = reinterpret_cast<const int*>(ring);
  const __m256i low = _mm256_set1_epi32(0xFFFF);
  const __m256i sumA = _mm256_and_si256(_mm256_sub_epi32(GatherEntries16(s, _mm256_and_si256(b.hiA, wrap), span, column),
                                                         GatherEntries16(s, _mm256_and_si256(b.loA, wrap), span, column)),
                                        low);
  const __m256i sumB = _mm256_and_si256(_mm256_sub_epi32(GatherEntries16(s, _mm256_and_si256(b.hiB, wrap), span, column),
                                                         GatherEntries16(s, _mm256_and_si256(b.loB, wrap), span, column)),
                                        low);
  const __m256i nA = _mm256_sub_epi32(b.hiA, b.loA), nB = _mm256_sub_epi32(b.hiB, b.loB);
  A = Quotient(sumA, nA, Reciprocals(nA));
  B = Quotient(sumB, nB, Reciprocals(nB));
}

// Per pixel of a row: the radius (16-bit) and the weight R - r.
__attribute__((target("avx2"))) void RowRadii(const BYTE* m, int w, const MaskRadius& t, int16_t* radius,
                                              float* weight) {
  int x = 0;
  for (; x + 8 <= w; x += 8) {
    const Lanes l = RadiusLanes(m + x, t);
    _mm256_storeu_ps(weight + x, l.weight);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packs_epi32(l.R, l.R), 0x08);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(radius + x), _mm256_castsi256_si128(packed));
  }
  for (; x < w; ++x) {
    const float r = RadiusOf(m[x], t);
    radius[x] = int16_t(std::ceil(r));
    weight[x] = float(radius[x]) - r;
  }
}

// Prefix sums modulo 2^16: S[0] = 0, S[x + 1] = S[x] + p[x].
__attribute__((target("avx2"))) void PrefixRow16(const BYTE* p, uint16_t* S, int w) {
  S[0] = 0;
  const __m256i lastWord = _mm256_set1_epi16(0x0F0E);
  __m256i carry = _mm256_setzero_si256();
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i v = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)));
    __m256i t = _mm256_add_epi16(v, _mm256_slli_si256(v, 2));
    t = _mm256_add_epi16(t, _mm256_slli_si256(t, 4));
    t = _mm256_add_epi16(t, _mm256_slli_si256(t, 8));
    t = _mm256_add_epi16(t, _mm256_shuffle_epi8(_mm256_permute2x128_si256(t, t, 0x08), lastWord));
    t = _mm256_add_epi16(t, carry);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + x + 1), t);
    carry = _mm256_shuffle_epi8(_mm256_permute2x128_si256(t, t, 0x11), lastWord);
  }
  for (; x < w; ++x) S[x + 1] = uint16_t(S[x] + p[x]);
}

__attribute__((target("avx2"))) void PlaneRow16(const uint16_t* S, const BYTE* p, const int16_t* radius,
                                                const float* weight, BYTE* out, int w) {
  const NarrowDivisors& divisors = Divisors();
  const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi16(1);
  int x = 0;
  for (; x + 16 <= w; x += 16) {
    const __m256i R = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radius + x));
    const __m256i keep = _mm256_cmpgt_epi16(one, R);
    const int keepMask = _mm256_movemask_epi8(keep);
    if (keepMask == -1) {
      std::memcpy(out + x, p + x, 16);
      continue;
    }
    const int R0 = radius[x];
    const __m256i self = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + x)));
    __m256i A[2], B[2];
    if (keepMask == 0 && _mm256_movemask_epi8(_mm256_cmpeq_epi16(R, _mm256_set1_epi16(short(R0)))) == -1 &&
        x - R0 >= 0 && x + 16 + R0 <= w && divisors.Has(2 * R0 + 1) && divisors.Has(2 * R0 - 1)) {
      const __m256i a = Quotient16(_mm256_sub_epi16(Load16(S + x + R0 + 1), Load16(S + x - R0)), 2 * R0 + 1);
      const __m256i b = Quotient16(_mm256_sub_epi16(Load16(S + x + R0), Load16(S + x - R0 + 1)), 2 * R0 - 1);
      const __m256i d = _mm256_sub_epi16(b, a);
      const __m256i lo = MixDifference(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(a)),
                                       _mm256_cvtepi16_epi32(_mm256_castsi256_si128(d)), _mm256_loadu_ps(weight + x));
      const __m256i hi = MixDifference(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(a, 1)),
                                       _mm256_cvtepi16_epi32(_mm256_extracti128_si256(d, 1)),
                                       _mm256_loadu_ps(weight + x + 8));
      StoreBytes16(out + x, _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8));
      continue;
    } else {
      for (int g = 0; g < 2; ++g) {
        const __m256i Rg = _mm256_cvtepi16_epi32(g ? _mm256_extracti128_si256(R, 1) : _mm256_castsi256_si128(R));
        GatheredMeans(S, _mm256_add_epi32(_mm256_set1_epi32(x + 8 * g), steps), Rg, w, 1, _mm256_setzero_si256(),
                      A[g], B[g]);
      }
    }
    __m256i mixed[2];
    for (int g = 0; g < 2; ++g) {
      const __m256i keepLanes = _mm256_cvtepi16_epi32(g ? _mm256_extracti128_si256(keep, 1) : _mm256_castsi256_si128(keep));
      const __m256i selfLanes = _mm256_cvtepu16_epi32(g ? _mm256_extracti128_si256(self, 1) : _mm256_castsi256_si128(self));
      mixed[g] = MixMeans(A[g], B[g], _mm256_loadu_ps(weight + x + 8 * g), keepLanes, selfLanes);
    }
    StoreBytes16(out + x, _mm256_permute4x64_epi64(_mm256_packus_epi32(mixed[0], mixed[1]), 0xD8));
  }
  for (; x < w; ++x) {
    if (radius[x] < 1) {
      out[x] = p[x];
      continue;
    }
    const int R = radius[x];
    const int lo = std::max(x - R, 0), hi = std::min(x + R + 1, w), lo1 = std::max(x - R + 1, 0), hi1 = std::min(x + R, w);
    const uint32_t A = uint16_t(S[hi] - S[lo]) / uint32_t(hi - lo), B = uint16_t(S[hi1] - S[lo1]) / uint32_t(hi1 - lo1);
    out[x] = BYTE(uint32_t((float(B) - float(A)) * weight[x] + float(A)));
  }
}

// The radii and weights of a block row's 16 pixels spread to its 16 x channels samples: lane l of
// group j is pixel (8 j + l) / channels.
__attribute__((target("avx2"))) inline void SpreadLanes(const __m256i R[2], const __m256 weight[2], int channels,
                                                        int group, __m256i& laneR, __m256& laneWeight) {
  if (channels == 1) {
    laneR = R[group];
    laneWeight = weight[group];
    return;
  }
  // Pixel (8 group + l) / 3, of the first eight pixels for groups 0 .. 2, of the next for 3 .. 5.
  alignas(32) static const int kIndex[6][8] = {{0, 0, 0, 1, 1, 1, 2, 2}, {2, 3, 3, 3, 4, 4, 4, 5},
                                               {5, 5, 6, 6, 6, 7, 7, 7}, {0, 0, 0, 1, 1, 1, 2, 2},
                                               {2, 3, 3, 3, 4, 4, 4, 5}, {5, 5, 6, 6, 6, 7, 7, 7}};
  const int source = group / 3;
  const __m256i at = _mm256_load_si256(reinterpret_cast<const __m256i*>(kIndex[group]));
  laneR = _mm256_permutevar8x32_epi32(R[source], at);
  laneWeight = _mm256_permutevar8x32_ps(weight[source], at);
}

// Columns x0 .. x1 - 1 (a multiple of 16 pixels) swept down the rows: the prefix sums of each
// column are made a little ahead of the row being written, in a ring of rows (a power of two,
// enough for every window), so that every visit of a row reads a run of its samples.
__attribute__((target("avx2"))) void MaskColumnsNarrow(BYTE* const* rows, const BYTE* const* maskRows, int h, int x0,
                                                       int x1, int channels, const MaskRadius& t,
                                                       std::vector<uint32_t>& work) {
  const int reach = int(std::ceil(RadiusOf(255, t))), pixels = x1 - x0, span = pixels * channels;
  int ring = 1;
  while (ring < 2 * reach + 2) ring *= 2;
  const size_t first = size_t(x0) * channels;
  // Scratch, in 32-bit units: the ring of sums, then the row's radii and weights.
  const size_t ringUnits = (size_t(ring) * span + 1) / 2 + 8, radiusUnits = size_t(pixels) / 2 + 8;
  work.resize(ringUnits + radiusUnits + size_t(pixels) + 8);
  uint16_t* S = reinterpret_cast<uint16_t*>(work.data());
  int16_t* radius = reinterpret_cast<int16_t*>(work.data() + ringUnits);
  float* weight = reinterpret_cast<float*>(work.data() + ringUnits + radiusUnits);
  auto sums = [&](int row) { return S + size_t(row & (ring - 1)) * span; };
  std::fill(S, S + span, uint16_t(0));
  int made = 0;  // the last row of sums made
  const NarrowDivisors& divisors = Divisors();
  const __m256i laneOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), one = _mm256_set1_epi32(1);
  const __m256i wrap = _mm256_set1_epi32(ring - 1), spanLanes = _mm256_set1_epi32(span);
  for (int y = 0; y < h; ++y) {
    // Sums of the rows up to y + reach + 1, from rows not yet written.
    for (; made < std::min(y + reach + 1, h); ++made) {
      const uint16_t* prev = sums(made);
      uint16_t* next = sums(made + 1);
      const BYTE* samples = rows[made] + first;
      for (int q = 0; q < span; q += 16)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + q),
                            _mm256_add_epi16(Load16(prev + q), _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                                                   reinterpret_cast<const __m128i*>(samples + q)))));
    }
    RowRadii(maskRows[y] + x0, pixels, t, radius, weight);
    BYTE* row = rows[y] + first;
    for (int px = 0; px < pixels; px += kColumnBlock) {
      const __m256i R16 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radius + px));
      const int keepMask = _mm256_movemask_epi8(_mm256_cmpgt_epi16(_mm256_set1_epi16(1), R16));
      if (keepMask == -1) continue;
      const int R0 = radius[px];
      const bool uniform = keepMask == 0 &&
                           _mm256_movemask_epi8(_mm256_cmpeq_epi16(R16, _mm256_set1_epi16(short(R0)))) == -1 &&
                           y - R0 >= 0 && y + R0 + 1 <= h && divisors.Has(2 * R0 + 1) && divisors.Has(2 * R0 - 1);
      const __m256i R[2] = {_mm256_cvtepi16_epi32(_mm256_castsi256_si128(R16)),
                            _mm256_cvtepi16_epi32(_mm256_extracti128_si256(R16, 1))};
      const __m256 w[2] = {_mm256_loadu_ps(weight + px), _mm256_loadu_ps(weight + px + 8)};
      BYTE* out = row + size_t(px) * channels;
      for (int q = 0; q < kColumnBlock * channels; q += 16) {
        const int column = px * channels + q;
        __m256i laneR[2];
        __m256 laneWeight[2];
        for (int g = 0; g < 2; ++g) SpreadLanes(R, w, channels, q / 8 + g, laneR[g], laneWeight[g]);
        __m256i mixed[2];
        if (uniform) {
          const __m256i a = Quotient16(_mm256_sub_epi16(Load16(sums(y + R0 + 1) + column), Load16(sums(y - R0) + column)), 2 * R0 + 1);
          const __m256i b = Quotient16(_mm256_sub_epi16(Load16(sums(y + R0) + column), Load16(sums(y - R0 + 1) + column)), 2 * R0 - 1);
          const __m256i d = _mm256_sub_epi16(b, a);
          for (int g = 0; g < 2; ++g) {
            const __m128i ag = g ? _mm256_extracti128_si256(a, 1) : _mm256_castsi256_si128(a);
            const __m128i dg = g ? _mm256_extracti128_si256(d, 1) : _mm256_castsi256_si128(d);
            mixed[g] = MixDifference(_mm256_cvtepu16_epi32(ag), _mm256_cvtepi16_epi32(dg), laneWeight[g]);
          }
        } else {
          for (int g = 0; g < 2; ++g) {
            const __m256i lanes = _mm256_add_epi32(laneOffsets, _mm256_set1_epi32(column + 8 * g));
            __m256i A, B;
            RingMeans(S, _mm256_set1_epi32(y), laneR[g], h, wrap, spanLanes, lanes, A, B);
            mixed[g] = MixMeans(A, B, laneWeight[g], _mm256_cmpgt_epi32(one, laneR[g]), LoadBytes8(out + q + 8 * g));
          }
        }
        StoreBytes16(out + q, _mm256_permute4x64_epi64(_mm256_packus_epi32(mixed[0], mixed[1]), 0xD8));
      }
    }
  }
}

// A row with every radius up to 127: the radii and weights once for the row, then each channel's
// plane through prefix sums modulo 2^16.
__attribute__((target("avx2"))) void MaskRowNarrow(const BYTE* s, BYTE* d, const BYTE* m, int w, int channels,
                                                   const MaskRadius& t, std::vector<uint32_t>& work) {
  // Scratch, in 32-bit units: radii (w / 2 + 8), weights (w + 8), sums (w / 2 + 16), planes.
  const size_t radii = size_t(w) / 2 + 8, weights = size_t(w) + 8, sums = size_t(w) / 2 + 16,
               plane = channels == 3 ? size_t(w) / 4 + 4 : 0;
  work.resize(radii + weights + sums + 6 * plane);
  int16_t* radius = reinterpret_cast<int16_t*>(work.data());
  float* weight = reinterpret_cast<float*>(work.data() + radii);
  uint16_t* S = reinterpret_cast<uint16_t*>(work.data() + radii + weights);
  RowRadii(m, w, t, radius, weight);
  if (channels == 1) {
    PrefixRow16(s, S, w);
    PlaneRow16(S, s, radius, weight, d, w);
    return;
  }
  BYTE* base = reinterpret_cast<BYTE*>(work.data() + radii + weights + sums);
  BYTE* in[3] = {base, base + 4 * plane, base + 8 * plane};
  BYTE* out[3] = {base + 12 * plane, base + 16 * plane, base + 20 * plane};
  ToPlanes(s, w, in);
  for (int k = 0; k < 3; ++k) {
    PrefixRow16(in[k], S, w);
    PlaneRow16(S, in[k], radius, weight, out[k], w);
  }
  FromPlanes(out, w, d);
}

}  // namespace

__attribute__((target("avx2"))) void MaskRow8(const BYTE* s, BYTE* d, const BYTE* m, int w, int channels,
                                              const MaskRadius& t, std::vector<uint32_t>& work) {
  if (int(std::ceil(RadiusOf(255, t))) <= kNarrowRadius) return MaskRowNarrow(s, d, m, w, channels, t, work);
  // Scratch: the prefix sums, then the source and result planes of 3-channel rows.
  const size_t sums = size_t(w) + 1, plane = (size_t(w) + 3) / 4;
  work.resize(sums + (channels == 3 ? 6 * plane : 0));
  uint32_t* S = work.data();
  if (channels == 1) {
    PrefixRow(s, S, w);
    PlaneRow(S, s, m, d, w, t);
    return;
  }
  BYTE* base = reinterpret_cast<BYTE*>(work.data() + sums);
  BYTE* in[3] = {base, base + 4 * plane, base + 8 * plane};
  BYTE* out[3] = {base + 12 * plane, base + 16 * plane, base + 20 * plane};
  ToPlanes(s, w, in);
  for (int k = 0; k < 3; ++k) {
    PrefixRow(in[k], S, w);
    PlaneRow(S, in[k], m, out[k], w, t);
  }
  FromPlanes(out, w, d);
}

// One block of 16 pixels with radii past 127: 32-bit sums down the whole block.
__attribute__((target("avx2"))) static void MaskBlockWide(BYTE* const* rows, const BYTE* const* maskRows, int h, int x0,
                                                   int channels, const MaskRadius& t, std::vector<uint32_t>& sums) {
  const int L = kColumnBlock * channels;  // samples across the block
  const size_t first = size_t(x0) * channels;
  sums.resize(size_t(h + 1) * L);
  uint32_t* S = sums.data();
  std::fill(S, S + L, 0u);
  for (int y = 0; y < h; ++y)
    for (int g = 0; g < L; g += 8)
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + size_t(y + 1) * L + g),
                          _mm256_add_epi32(Load8(S + size_t(y) * L + g), LoadBytes8(rows[y] + first + g)));
  const __m256i laneOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), stride = _mm256_set1_epi32(L);
  const int* s = reinterpret_cast<const int*>(S);
  BYTE lanes[3 * kColumnBlock];
  for (int y = 0; y < h; ++y) {
    SampleMask(maskRows[y] + x0, channels, lanes);
    BYTE* row = rows[y] + first;
    for (int g = 0; g < L; g += 8) {
      const Lanes l = RadiusLanes(lanes + g, t);
      if (l.keepMask == 0xFF) continue;
      const int R = CommonRadius(l);
      __m256i sumA, sumB, nA, nB;
      __m256 rcpA, rcpB;
      if (R > 0 && y - R >= 0 && y + R + 1 <= h) {
        const uint32_t* column = S + g;
        sumA = _mm256_sub_epi32(Load8(column + size_t(y + R + 1) * L), Load8(column + size_t(y - R) * L));
        sumB = _mm256_sub_epi32(Load8(column + size_t(y + R) * L), Load8(column + size_t(y - R + 1) * L));
        nA = _mm256_set1_epi32(2 * R + 1);
        nB = _mm256_set1_epi32(2 * R - 1);
        rcpA = _mm256_set1_ps(1.0f / float(2 * R + 1));
        rcpB = _mm256_set1_ps(1.0f / float(2 * R - 1));
      } else {
        const Windows b = WindowLanes(_mm256_set1_epi32(y), l, h);
        const __m256i column = _mm256_add_epi32(laneOffsets, _mm256_set1_epi32(g));
        sumA = _mm256_sub_epi32(GatherRows(s, b.hiA, stride, column), GatherRows(s, b.loA, stride, column));
        sumB = _mm256_sub_epi32(GatherRows(s, b.hiB, stride, column), GatherRows(s, b.loB, stride, column));
        nA = _mm256_sub_epi32(b.hiA, b.loA);
        nB = _mm256_sub_epi32(b.hiB, b.loB);
        rcpA = Reciprocals(nA);
        rcpB = Reciprocals(nB);
      }
      StoreBytes8(row + g, Mix(sumA, nA, rcpA, sumB, nB, rcpB, l, LoadBytes8(row + g)));
    }
  }
}

__attribute__((target("avx2"))) void MaskColumns8(BYTE* const* rows, const BYTE* const* maskRows, int h, int x0,
                                                  int x1, int channels, const MaskRadius& t,
                                                  std::vector<uint32_t>& sums) {
  if (int(std::ceil(RadiusOf(255, t))) <= kNarrowRadius) return MaskColumnsNarrow(rows, maskRows, h, x0, x1, channels, t, sums);
  for (int b = x0; b < x1; b += kColumnBlock) MaskBlockWide(rows, maskRows, h, b, channels, t, sums);
}

}  // namespace variableblur
