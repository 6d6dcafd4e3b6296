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

// ---- The sweep: both passes of a band of rows at once. Each source row is blurred along the
// row into the next entry of running column sums (modulo 2^16, in a ring of rows, samples
// interleaved as in the image), and each output row is taken down the columns as soon as the rows
// below it are in, so that a pass reads its source and writes its output once. ----

// The one value of every byte of a mask row, or -1 when they differ.
__attribute__((target("avx2"))) int RowValue(const BYTE* m, int w) {
  const int v = m[0];
  const __m256i all = _mm256_set1_epi8(char(v));
  int x = 0;
  for (; x + 32 <= w; x += 32)
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi8(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(m + x)), all)) !=
        -1)
      return -1;
  for (; x < w; ++x)
    if (m[x] != v) return -1;
  return v;
}

// Truncating divisions of 16-bit lanes (each at most 255 n) by a window length n: n = 1, the
// multiply-shift, or 32-bit lanes through the float reciprocal where no multiply-shift exists.
struct DivideByOne {
  __attribute__((target("avx2"))) __m256i operator()(__m256i x) const { return x; }
};

struct DivideByMagic {
  __m256i magic;
  __m128i shift;
  __attribute__((target("avx2"))) __m256i operator()(__m256i x) const {
    return _mm256_srl_epi16(_mm256_mulhi_epu16(x, magic), shift);
  }
};

struct DivideWide {
  __m256i n;
  __m256 reciprocal;
  __attribute__((target("avx2"))) __m256i operator()(__m256i x) const {
    const __m256i lo = Quotient(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(x)), n, reciprocal);
    const __m256i hi = Quotient(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(x, 1)), n, reciprocal);
    return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
  }
};

// f(divide) with the division by n (1 .. 255), so that loops are made for each kind.
template <class F>
__attribute__((target("avx2"))) inline void WithDivisor(int n, F&& f) {
  const NarrowDivisors& d = Divisors();
  if (n == 1)
    f(DivideByOne{});
  else if (d.Has(n))
    f(DivideByMagic{_mm256_set1_epi16(short(d.magic[n])), _mm_cvtsi32_si128(d.shift[n])});
  else
    f(DivideWide{_mm256_set1_epi32(n), _mm256_set1_ps(1.0f / float(n))});
}

// trunc((B - A) x weight + A) of sixteen 16-bit lanes, the weights of lanes 0 .. 7 and 8 .. 15.
__attribute__((target("avx2"))) inline __m256i MixLanes16(__m256i A, __m256i B, __m256 weightLo, __m256 weightHi) {
  const __m256i d = _mm256_sub_epi16(B, A);
  const __m256i lo = MixDifference(_mm256_cvtepu16_epi32(_mm256_castsi256_si128(A)),
                                   _mm256_cvtepi16_epi32(_mm256_castsi256_si128(d)), weightLo);
  const __m256i hi = MixDifference(_mm256_cvtepu16_epi32(_mm256_extracti128_si256(A, 1)),
                                   _mm256_cvtepi16_epi32(_mm256_extracti128_si256(d, 1)), weightHi);
  return _mm256_permute4x64_epi64(_mm256_packus_epi32(lo, hi), 0xD8);
}

// The same with one weight for all lanes, in fewer steps: the lanes become floats as 2^23 + v
// (their differences exact), and the halves' packing undoes their unpacking's order.
__attribute__((target("avx2"))) inline __m256i MixFlat16(__m256i A, __m256i B, __m256 weight) {
  const __m256i exponent = _mm256_set1_epi16(0x4B00);
  const __m256 bias = _mm256_set1_ps(8388608.0f);
  const __m256 aLo = _mm256_castsi256_ps(_mm256_unpacklo_epi16(A, exponent));
  const __m256 bLo = _mm256_castsi256_ps(_mm256_unpacklo_epi16(B, exponent));
  const __m256 aHi = _mm256_castsi256_ps(_mm256_unpackhi_epi16(A, exponent));
  const __m256 bHi = _mm256_castsi256_ps(_mm256_unpackhi_epi16(B, exponent));
  const __m256 lo = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(bLo, aLo), weight), _mm256_sub_ps(aLo, bias));
  const __m256 hi = _mm256_add_ps(_mm256_mul_ps(_mm256_sub_ps(bHi, aHi), weight), _mm256_sub_ps(aHi, bias));
  return _mm256_packus_epi32(_mm256_cvttps_epi32(lo), _mm256_cvttps_epi32(hi));
}

// The weight of a row whose pixels all take one radius, and whether its mix may run in integers:
// A + I(B - A), I(d) the floor of the float product d x weight, made as
// (|d| (W >> 16) + (|d| (W & 0xFFFF)) >> 16) >> 7 from W = floor(weight x 2^23) (its ones'
// complement for d < 0). That is exact for every pair of means when each of the 511 differences
// gives I(d) so and its product's fraction is at most 1 - 2^-15: adding a mean below 256 then
// rounds to no larger integer.
struct RowWeight {
  float weight;
  bool integer;
  int high, low;
};

RowWeight RowWeightOf(float weight) {
  RowWeight rw{weight, false, 0, 0};
  if (weight <= 0.0f || weight >= 1.0f) return rw;
  const int W = int(std::floor(double(weight) * 8388608.0));
  rw.high = W >> 16;
  rw.low = W & 0xFFFF;
  for (int d = -255; d <= 255; ++d) {
    const float g = float(d) * weight, floor = std::floor(g);
    const int m = std::abs(d), q = (m * rw.high + ((m * rw.low) >> 16)) >> 7;
    if ((d < 0 ? ~q : q) != int(floor) || g - floor > 1.0f - 1.0f / 32768.0f) return rw;
  }
  rw.integer = true;
  return rw;
}

// The mixes of sixteen 16-bit lanes with one weight, in floats and in integers.
struct FloatMix {
  __m256 weight;
  __attribute__((target("avx2"))) __m256i operator()(__m256i A, __m256i B) const { return MixFlat16(A, B, weight); }
};

struct IntegerMix {
  __m256i high, low;
  __attribute__((target("avx2"))) __m256i operator()(__m256i A, __m256i B) const {
    const __m256i d = _mm256_sub_epi16(B, A), m = _mm256_abs_epi16(d);
    const __m256i q = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(m, high), _mm256_mulhi_epu16(m, low)), 7);
    return _mm256_add_epi16(A, _mm256_xor_si256(q, _mm256_srai_epi16(d, 15)));
  }
};

template <class F>
__attribute__((target("avx2"))) inline void WithMix(const RowWeight& rw, F&& f) {
  if (rw.integer)
    f(IntegerMix{_mm256_set1_epi16(short(rw.high)), _mm256_set1_epi16(short(rw.low))});
  else
    f(FloatMix{_mm256_set1_ps(rw.weight)});
}

// Sixteen 16-bit lanes (each 0 .. 255) as bytes at out + i of a line of n, the last vector cut
// to the line.
__attribute__((target("avx2"))) inline void StoreLine(BYTE* out, int i, int n, __m256i q) {
  if (i + 16 <= n) {
    StoreBytes16(out + i, q);
    return;
  }
  alignas(16) BYTE last[16];
  StoreBytes16(last, q);
  std::memcpy(out + i, last, size_t(n - i));
}

// next = prev + p, over the n samples (whole vectors past n as they fall).
__attribute__((target("avx2"))) void AddBytes(const uint16_t* prev, const BYTE* p, uint16_t* next, int n) {
  int i = 0;
  for (; i + 16 <= n; i += 16)
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + i),
                        _mm256_add_epi16(Load16(prev + i), _mm256_cvtepu8_epi16(_mm_loadu_si128(
                                                               reinterpret_cast<const __m128i*>(p + i)))));
  for (; i < n; ++i) next[i] = uint16_t(prev[i] + p[i]);
}

// Prefix sums modulo 2^16 of each channel of n interleaved samples of three channels:
// S[j] = the sum of p[k] over k < j in j's channel (k = j mod 3); S[0 .. 2] = 0.
__attribute__((target("avx2"))) void PrefixRow3(const BYTE* p, uint16_t* S, int n) {
  S[0] = S[1] = S[2] = 0;
  // kLast: word l of a 128-bit half takes word 5 + l mod 3 of a half, the last of l's channel
  // there when that half comes just before. kSecond: the same for a half 16 words later (the
  // channels move on by one).
  alignas(32) static const signed char kLast[32] = {10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13,
                                                    14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11};
  alignas(32) static const signed char kSecond[32] = {12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15,
                                                      10, 11, 12, 13, 14, 15, 10, 11, 12, 13, 14, 15, 10, 11, 12, 13};
  const __m256i last = _mm256_load_si256(reinterpret_cast<const __m256i*>(kLast));
  const __m256i second = _mm256_load_si256(reinterpret_cast<const __m256i*>(kSecond));
  // The sums within a block of 16: within each half, then the lower half's channel totals
  // carried into the upper (its words 5 + l mod 3 of the lower half, the lower pattern of kLast).
  auto block = [&](const BYTE* q) __attribute__((target("avx2"))) {
    __m256i t = _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(q)));
    t = _mm256_add_epi16(t, _mm256_slli_si256(t, 6));
    t = _mm256_add_epi16(t, _mm256_slli_si256(t, 12));
    const __m256i lowerInBoth = _mm256_permute2x128_si256(t, t, 0x08);
    return _mm256_add_epi16(t, _mm256_shuffle_epi8(lowerInBoth, _mm256_permute2x128_si256(last, last, 0x00)));
  };
  // Two blocks a step, each carried from the block before (its upper half): the chain from one
  // step to the next is one carry.
  __m256i prev = _mm256_setzero_si256();
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    const __m256i first = block(p + j);
    __m256i next = block(p + j + 16);
    next = _mm256_add_epi16(next, _mm256_shuffle_epi8(_mm256_permute2x128_si256(first, first, 0x11), last));
    const __m256i upper = _mm256_permute2x128_si256(prev, prev, 0x11);
    const __m256i one = _mm256_add_epi16(first, _mm256_shuffle_epi8(upper, last));
    const __m256i two = _mm256_add_epi16(next, _mm256_shuffle_epi8(upper, second));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + j + 3), one);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(S + j + 19), two);
    prev = two;
  }
  for (; j < n; ++j) S[j + 3] = uint16_t(S[j] + p[j]);
}

// A row whose pixels all take radius R (weight R - r), from its prefix sums S (per channel, C
// channels interleaved), each result added to the column sums: next = prev + result.
__attribute__((target("avx2"))) void FlatRowSums(const uint16_t* S, int w, int C, int R, const RowWeight& rw,
                                                 const uint16_t* prev, uint16_t* next) {
  const int n = w * C;
  const float weight = rw.weight;
  const bool mix = weight != 0.0f;
  auto edge = [&](int i) {
    const int x = i / C, c = i - x * C;
    const int lo = std::max(x - R, 0), hi = std::min(x + R + 1, w);
    const uint32_t A = uint16_t(S[C * hi + c] - S[C * lo + c]) / uint32_t(hi - lo);
    uint32_t v = A;
    if (mix) {
      const int lo1 = std::max(x - R + 1, 0), hi1 = std::min(x + R, w);
      const uint32_t B = uint16_t(S[C * hi1 + c] - S[C * lo1 + c]) / uint32_t(hi1 - lo1);
      v = uint32_t((float(B) - float(A)) * weight + float(A));
    }
    next[i] = uint16_t(prev[i] + v);
  };
  // Samples whose windows lie inside the row: i from C R while i + 16 <= C (w - R).
  const int start = std::min(C * R, n), end = std::max(C * (w - R), start);
  int i = 0;
  for (; i < start; ++i) edge(i);
  const uint16_t *aHi = S + C * (R + 1), *aLo = S - C * R, *bHi = S + C * R, *bLo = S - C * (R - 1);
  if (mix) {
    WithMix(rw, [&](auto mixed) __attribute__((target("avx2"))) {
      WithDivisor(2 * R + 1, [&](auto divideA) __attribute__((target("avx2"))) {
        WithDivisor(2 * R - 1, [&](auto divideB) __attribute__((target("avx2"))) {
          for (; i + 16 <= end; i += 16) {
            const __m256i A = divideA(_mm256_sub_epi16(Load16(aHi + i), Load16(aLo + i)));
            const __m256i B = divideB(_mm256_sub_epi16(Load16(bHi + i), Load16(bLo + i)));
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(next + i), _mm256_add_epi16(Load16(prev + i), mixed(A, B)));
          }
        });
      });
    });
  } else {
    WithDivisor(2 * R + 1, [&](auto divideA) __attribute__((target("avx2"))) {
      for (; i + 16 <= end; i += 16)
        _mm256_storeu_si256(
            reinterpret_cast<__m256i*>(next + i),
            _mm256_add_epi16(Load16(prev + i), divideA(_mm256_sub_epi16(Load16(aHi + i), Load16(aLo + i)))));
    });
  }
  for (; i < n; ++i) edge(i);
}

// The running column sums of a band: entry k (the sum of source rows first .. first + k - 1 after
// the row pass) in row slot k mod `slots`, `rowUnits` apart.
struct ColumnSums {
  uint16_t* base;
  int first, slots, h;
  size_t rowUnits;
  int Slot(int row) const { return (row - first) % slots; }
  // The entry of boundary `row`: the sum of the rows above it, from `first`.
  uint16_t* At(int row) const { return base + size_t(Slot(row)) * rowUnits; }
};

// The row pass's own results of row y (the difference of two entries), n samples.
__attribute__((target("avx2"))) void OwnRow(const ColumnSums& sums, int y, int n, BYTE* out) {
  const uint16_t *above = sums.At(y), *below = sums.At(y + 1);
  for (int i = 0; i < n; i += 16) StoreLine(out, i, n, _mm256_sub_epi16(Load16(below + i), Load16(above + i)));
}

// Output row y (n samples) whose pixels all take radius R (weight R - r).
__attribute__((target("avx2"))) void FlatColumnMeans(const ColumnSums& sums, int y, int R, const RowWeight& rw,
                                                     int n, BYTE* out) {
  const int lo = std::max(y - R, 0), hi = std::min(y + R + 1, sums.h), lo1 = std::max(y - R + 1, 0),
            hi1 = std::min(y + R, sums.h);
  const uint16_t *aHi = sums.At(hi), *aLo = sums.At(lo), *bHi = sums.At(hi1), *bLo = sums.At(lo1);
  if (rw.weight != 0.0f) {
    WithMix(rw, [&](auto mixed) __attribute__((target("avx2"))) {
      WithDivisor(hi - lo, [&](auto divideA) __attribute__((target("avx2"))) {
        WithDivisor(hi1 - lo1, [&](auto divideB) __attribute__((target("avx2"))) {
          for (int i = 0; i < n; i += 16) {
            const __m256i A = divideA(_mm256_sub_epi16(Load16(aHi + i), Load16(aLo + i)));
            const __m256i B = divideB(_mm256_sub_epi16(Load16(bHi + i), Load16(bLo + i)));
            StoreLine(out, i, n, mixed(A, B));
          }
        });
      });
    });
  } else {
    WithDivisor(hi - lo, [&](auto divideA) __attribute__((target("avx2"))) {
      for (int i = 0; i < n; i += 16)
        StoreLine(out, i, n, divideA(_mm256_sub_epi16(Load16(aHi + i), Load16(aLo + i))));
    });
  }
}

// The own row of the lanes and its slot, the ring's slots and the units of a slot.
struct SlotLanes {
  __m256i at, ownSlot, slots, rowUnits;
};

// The 16-bit entries of boundary rows `row` (within a ring's length of the own row) at the lanes'
// columns, in the low halves of the lanes.
__attribute__((target("avx2"))) inline __m256i SlotEntries(const int* s, const SlotLanes& l, __m256i row,
                                                           __m256i column) {
  __m256i slot = _mm256_add_epi32(l.ownSlot, _mm256_sub_epi32(row, l.at));
  slot = _mm256_add_epi32(slot, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), slot), l.slots));
  slot = _mm256_sub_epi32(slot, _mm256_andnot_si256(_mm256_cmpgt_epi32(l.slots, slot), l.slots));
  return _mm256_i32gather_epi32(s, _mm256_add_epi32(_mm256_mullo_epi32(slot, l.rowUnits), column), 2);
}

// Output row y (n samples) with a radius and weight per sample (radii past n are 0).
__attribute__((target("avx2"))) void ColumnMeans(const ColumnSums& sums, int y, const int16_t* radius,
                                                 const float* weight, int n, BYTE* out) {
  const __m256i one = _mm256_set1_epi16(1), laneOffsets = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
  const __m256i low = _mm256_set1_epi32(0xFFFF), at = _mm256_set1_epi32(y);
  const SlotLanes lanes{at, _mm256_set1_epi32(sums.Slot(y)), _mm256_set1_epi32(sums.slots),
                        _mm256_set1_epi32(int(sums.rowUnits))};
  const uint16_t *above = sums.At(y), *below = sums.At(y + 1);
  const int* s = reinterpret_cast<const int*>(sums.base);
  for (int i = 0; i < n; i += 16) {
    const __m256i R16 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(radius + i));
    const __m256i keep = _mm256_cmpgt_epi16(one, R16);
    const int keepMask = _mm256_movemask_epi8(keep);
    const __m256i own = _mm256_sub_epi16(Load16(below + i), Load16(above + i));
    if (keepMask == -1) {
      StoreLine(out, i, n, own);
      continue;
    }
    const int R0 = radius[i];
    const __m256 weightLo = _mm256_loadu_ps(weight + i), weightHi = _mm256_loadu_ps(weight + i + 8);
    if (keepMask == 0 && _mm256_movemask_epi8(_mm256_cmpeq_epi16(R16, _mm256_set1_epi16(short(R0)))) == -1) {
      const int lo = std::max(y - R0, 0), hi = std::min(y + R0 + 1, sums.h), lo1 = std::max(y - R0 + 1, 0),
                hi1 = std::min(y + R0, sums.h);
      __m256i A = _mm256_sub_epi16(Load16(sums.At(hi) + i), Load16(sums.At(lo) + i));
      __m256i B = _mm256_sub_epi16(Load16(sums.At(hi1) + i), Load16(sums.At(lo1) + i));
      WithDivisor(hi - lo, [&](auto divide) __attribute__((target("avx2"))) { A = divide(A); });
      WithDivisor(hi1 - lo1, [&](auto divide) __attribute__((target("avx2"))) { B = divide(B); });
      StoreLine(out, i, n, MixLanes16(A, B, weightLo, weightHi));
      continue;
    }
    __m256i mixed[2];
    for (int g = 0; g < 2; ++g) {
      Lanes l;
      l.R = _mm256_cvtepi16_epi32(g ? _mm256_extracti128_si256(R16, 1) : _mm256_castsi256_si128(R16));
      const Windows b = WindowLanes(at, l, sums.h);
      const __m256i column = _mm256_add_epi32(laneOffsets, _mm256_set1_epi32(i + 8 * g));
      const __m256i hiA = SlotEntries(s, lanes, b.hiA, column), loA = SlotEntries(s, lanes, b.loA, column);
      const __m256i hiB = SlotEntries(s, lanes, b.hiB, column), loB = SlotEntries(s, lanes, b.loB, column);
      const __m256i sumA = _mm256_and_si256(_mm256_sub_epi32(hiA, loA), low);
      const __m256i sumB = _mm256_and_si256(_mm256_sub_epi32(hiB, loB), low);
      const __m256i nA = _mm256_sub_epi32(b.hiA, b.loA), nB = _mm256_sub_epi32(b.hiB, b.loB);
      const __m256i keepLanes =
          _mm256_cvtepi16_epi32(g ? _mm256_extracti128_si256(keep, 1) : _mm256_castsi256_si128(keep));
      const __m256i ownLanes =
          _mm256_cvtepu16_epi32(g ? _mm256_extracti128_si256(own, 1) : _mm256_castsi256_si128(own));
      mixed[g] = MixMeans(Quotient(sumA, nA, Reciprocals(nA)), Quotient(sumB, nB, Reciprocals(nB)),
                          g ? weightHi : weightLo, keepLanes, ownLanes);
    }
    StoreLine(out, i, n, _mm256_permute4x64_epi64(_mm256_packus_epi32(mixed[0], mixed[1]), 0xD8));
  }
}

// The radius and weight of every sample of a mask row (C channels a pixel), zero radii from the
// last sample to the end of its vector.
__attribute__((target("avx2"))) void SampleRadii(const BYTE* m, int w, int C, const MaskRadius& t, int16_t* radius,
                                                 float* weight) {
  const int n = w * C;
  if (C == 1) {
    RowRadii(m, w, t, radius, weight);
  } else {
    alignas(16) BYTE spread[3 * kColumnBlock];
    int x = 0;
    for (; x + kColumnBlock <= w; x += kColumnBlock) {
      SampleMask(m + x, C, spread);
      RowRadii(spread, C * kColumnBlock, t, radius + C * x, weight + C * x);
    }
    for (int i = C * x; i < n; ++i) spread[i - C * x] = m[i / C];
    RowRadii(spread, n - C * x, t, radius + C * x, weight + C * x);
  }
  std::fill(radius + n, radius + (n + 15) / 16 * 16, int16_t(0));
}

}  // namespace

int SweepReach(const MaskRadius& t) { return int(std::ceil(RadiusOf(255, t))); }

bool SweepFits(int w, int channels, const MaskRadius& t) {
  const int reach = SweepReach(t);
  return reach >= 1 && reach <= kSweepRadius &&
         size_t(2 * reach + 2) * (size_t(w) * size_t(channels) + 32) * 2 <= kSweepRingBytes;
}

__attribute__((target("avx2"))) bool SweepRows8(const BYTE* const* source, BYTE* const* output,
                                                const BYTE* const* mask, int w, int h, int y0, int y1, int channels,
                                                const MaskRadius& t, std::vector<uint32_t>& work,
                                                const std::function<bool()>& rowDone) {
  const int reach = SweepReach(t), first = std::max(y0 - reach, 0), last = std::min(y1 + reach, h);
  if (y0 >= y1) return true;
  const int n = w * channels;
  // Scratch, in 32-byte pieces: the column sums, a row's prefix sums, its planes and their results
  // (mixed rows), a row of results, the radii and weights of a row's pixels and of its samples,
  // the kinds of the band's mask rows.
  const size_t rowUnits = size_t(n + 15) / 16 * 16 + 16, planeUnits = size_t(w + 15) / 16 * 16 + 16,
               slots = size_t(2 * reach + 2);
  auto pieces = [](size_t bytes) { return (bytes + 31) / 32 * 8; };
  const size_t sumsAt = 0, prefixAt = sumsAt + pieces(slots * rowUnits * 2 + 4),
               planesAt = prefixAt + pieces((rowUnits + 16) * 2), resultsAt = planesAt + pieces(3 * planeUnits),
               rowAt = resultsAt + pieces(3 * planeUnits), radiusAt = rowAt + pieces(rowUnits),
               weightAt = radiusAt + pieces(planeUnits * 2), sampleRadiusAt = weightAt + pieces(planeUnits * 4),
               sampleWeightAt = sampleRadiusAt + pieces(rowUnits * 2), kindAt = sampleWeightAt + pieces(rowUnits * 4),
               total = kindAt + pieces(size_t(last - first) * 4);
  work.resize(total);
  uint32_t* scratch = work.data();
  const ColumnSums sums{reinterpret_cast<uint16_t*>(scratch + sumsAt), first, int(slots), h, rowUnits};
  uint16_t* S = reinterpret_cast<uint16_t*>(scratch + prefixAt);
  BYTE* row = reinterpret_cast<BYTE*>(scratch + rowAt);
  int16_t* radius = reinterpret_cast<int16_t*>(scratch + radiusAt);
  float* weight = reinterpret_cast<float*>(scratch + weightAt);
  int16_t* sampleRadius = reinterpret_cast<int16_t*>(scratch + sampleRadiusAt);
  float* sampleWeight = reinterpret_cast<float*>(scratch + sampleWeightAt);
  int* kind = reinterpret_cast<int*>(scratch + kindAt);
  BYTE *in[3], *results[3];
  for (int c = 0; c < 3; ++c) {
    in[c] = reinterpret_cast<BYTE*>(scratch + planesAt) + size_t(c) * planeUnits;
    results[c] = reinterpret_cast<BYTE*>(scratch + resultsAt) + size_t(c) * planeUnits;
  }
  for (int y = first; y < last; ++y) kind[y - first] = RowValue(mask[y], w);
  std::fill(sums.At(first), sums.At(first) + rowUnits, uint16_t(0));
  // The weights of flat rows, made once for each mask value that needs one.
  RowWeight weights[256];
  bool weighed[256] = {};
  auto weightOf = [&](int v) -> const RowWeight& {
    if (!weighed[v]) {
      const float r = RadiusOf(BYTE(v), t);
      weights[v] = RowWeightOf(std::ceil(r) - r);
      weighed[v] = true;
    }
    return weights[v];
  };
  // Source row y along the row, into the column sums' next entry.
  auto rowPass = [&](int y) {
    const uint16_t* prev = sums.At(y);
    uint16_t* next = sums.At(y + 1);
    const int v = kind[y - first];
    if (v >= 0) {
      const float r = RadiusOf(BYTE(v), t);
      const int R = int(std::ceil(r));
      if (R < 1) {
        AddBytes(prev, source[y], next, n);
        return;
      }
      if (channels == 3)
        PrefixRow3(source[y], S, n);
      else
        PrefixRow16(source[y], S, w);
      FlatRowSums(S, w, channels, R, weightOf(v), prev, next);
      return;
    }
    RowRadii(mask[y], w, t, radius, weight);
    if (channels == 1) {
      PrefixRow16(source[y], S, w);
      PlaneRow16(S, source[y], radius, weight, row, w);
    } else {
      ToPlanes(source[y], w, in);
      for (int c = 0; c < 3; ++c) {
        PrefixRow16(in[c], S, w);
        PlaneRow16(S, in[c], radius, weight, results[c], w);
      }
      FromPlanes(results, w, row);
    }
    AddBytes(prev, row, next, n);
  };
  // Output row y down the columns.
  auto columnPass = [&](int y) {
    const int v = kind[y - first];
    if (v < 0) {
      SampleRadii(mask[y], w, channels, t, sampleRadius, sampleWeight);
      ColumnMeans(sums, y, sampleRadius, sampleWeight, n, output[y]);
      return;
    }
    const float r = RadiusOf(BYTE(v), t);
    const int R = int(std::ceil(r));
    if (R < 1)
      OwnRow(sums, y, n, output[y]);
    else
      FlatColumnMeans(sums, y, R, weightOf(v), n, output[y]);
  };
  int made = first;  // source rows in the column sums: first .. made - 1
  for (int y = y0; y < y1; ++y) {
    for (; made < std::min(y + reach + 1, h); ++made) rowPass(made);
    columnPass(y);
    if (!rowDone()) return false;
  }
  return true;
}

__attribute__((target("avx2"))) void MaskRow8(const BYTE* s, BYTE* d, const BYTE* m, int w, int channels,
                                              const MaskRadius& t, std::vector<uint32_t>& work) {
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

// One block of 16 pixels: 32-bit sums down the whole block.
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
  for (int b = x0; b < x1; b += kColumnBlock) MaskBlockWide(rows, maskRows, h, b, channels, t, sums);
}

}  // namespace variableblur
