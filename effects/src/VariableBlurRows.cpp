#include "VariableBlurRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "FilterSupport.h"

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

// Shuffles between 16 packed 3-byte pixels (48 bytes in three parts) and three planes of 16.
__m128i PlaneMask(int k, int part) {
  alignas(16) signed char m[16];
  for (int i = 0; i < 16; ++i) {
    const int at = 3 * i + k;
    m[i] = at / 16 == part ? static_cast<signed char>(at % 16) : static_cast<signed char>(-128);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

__m128i PackedMask(int k, int part) {
  alignas(16) signed char m[16];
  for (int q = 0; q < 16; ++q) {
    const int at = 16 * part + q;
    m[q] = at % 3 == k ? static_cast<signed char>(at / 3) : static_cast<signed char>(-128);
  }
  return _mm_load_si128(reinterpret_cast<const __m128i*>(m));
}

struct Shuffles {
  __m128i toPlane[3][3], toPacked[3][3];
  Shuffles() {
    for (int k = 0; k < 3; ++k)
      for (int part = 0; part < 3; ++part) {
        toPlane[k][part] = PlaneMask(k, part);
        toPacked[k][part] = PackedMask(k, part);
      }
  }
};

const Shuffles& Masks() {
  static const Shuffles shuffles;
  return shuffles;
}

__attribute__((target("avx2"))) void ToPlanes(const BYTE* s, int w, BYTE* planes[3]) {
  const Shuffles& m = Masks();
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
  const Shuffles& m = Masks();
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
  const Shuffles& s = Masks();
  // Output byte q of part j is pixel (16 j + q) / 3: the packing of one plane into all three.
  for (int part = 0; part < 3; ++part) {
    const __m128i spread = _mm_or_si128(
        _mm_or_si128(_mm_shuffle_epi8(v, s.toPacked[0][part]), _mm_shuffle_epi8(v, s.toPacked[1][part])),
        _mm_shuffle_epi8(v, s.toPacked[2][part]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(lanes + 16 * part), spread);
  }
}

}  // namespace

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

__attribute__((target("avx2"))) void MaskColumns8(BYTE* const* rows, const BYTE* const* maskRows, int h, int x0,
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

}  // namespace variableblur
