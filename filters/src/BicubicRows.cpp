#include "BicubicRows.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "FilterSupport.h"
#include "SamplingKernels.h"

namespace {

// Whether the 4 x 4 footprint of (X, Y) lies inside the picture, as the sampler decides it.
inline bool Inside(int X, int Y, int width, int height) { return X > 0 && X < width - 4 && Y > 0 && Y < height - 4; }

// The sampler's cubic at distance t (0 .. 2), in the same single-precision steps.
inline float Cubic(float t) {
  if (t >= 2.0f) return 0.0f;
  if (t >= 1.0f) return 4.0f - 8.0f * t + 5.0f * t * t - t * t * t;
  return 1.0f - 2.0f * t * t + t * t * t;
}

void InnerPortable(const BYTE* first, int stride, float x, float y, BYTE* out) {
  const int X = int(x), Y = int(y);
  float wx[4], wy[4];
  for (int j = 0; j < 4; ++j) wx[j] = Cubic(std::fabs(x - float(X - 1 + j)));
  for (int k = 0; k < 4; ++k) wy[k] = Cubic(std::fabs(y - float(Y - 1 + k)));
  const BYTE* p = first + ptrdiff_t(Y - 1) * stride + size_t(X - 1) * 3;
  for (int c = 0; c < 3; ++c) {
    float acc[4];
    for (int j = 0; j < 4; ++j) acc[j] = wy[0] * float(p[j * 3 + c]);
    for (int k = 1; k < 4; ++k)
      for (int j = 0; j < 4; ++j) acc[j] = acc[j] + wy[k] * float(p[ptrdiff_t(k) * stride + j * 3 + c]);
    const float sum = (wx[0] * acc[0] + wx[1] * acc[1]) + (wx[2] * acc[2] + wx[3] * acc[3]);
    const long v = std::lrint(sum);
    out[c] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
  }
}

__attribute__((target("avx2"))) inline __m128 CubicLanes(__m128 t) {
  const __m128 one = _mm_set1_ps(1.0f), two = _mm_set1_ps(2.0f);
  const __m128 tt = _mm_mul_ps(t, t), ttt = _mm_mul_ps(tt, t);
  // 4 - 8t + 5t t - t t t, and 1 - 2t t + t t t, in the scalar form's order.
  const __m128 far = _mm_sub_ps(_mm_add_ps(_mm_sub_ps(_mm_set1_ps(4.0f), _mm_mul_ps(_mm_set1_ps(8.0f), t)),
                                           _mm_mul_ps(_mm_mul_ps(_mm_set1_ps(5.0f), t), t)),
                                ttt);
  const __m128 near = _mm_add_ps(_mm_sub_ps(one, _mm_mul_ps(_mm_mul_ps(two, t), t)), ttt);
  const __m128 w = _mm_blendv_ps(near, far, _mm_cmpge_ps(t, one));
  return _mm_andnot_ps(_mm_cmpge_ps(t, two), w);
}

__attribute__((target("avx2"))) inline void InnerAvx2(const BYTE* first, int stride, float x, float y, BYTE* out,
                                                      bool wide) {
  const int X = int(x), Y = int(y);
  const __m128 sign = _mm_set1_ps(-0.0f), steps = _mm_setr_ps(-1.0f, 0.0f, 1.0f, 2.0f);
  const __m128 tx = _mm_andnot_ps(sign, _mm_sub_ps(_mm_set1_ps(x), _mm_add_ps(_mm_set1_ps(float(X)), steps)));
  const __m128 ty = _mm_andnot_ps(sign, _mm_sub_ps(_mm_set1_ps(y), _mm_add_ps(_mm_set1_ps(float(Y)), steps)));
  const __m128 wx = CubicLanes(tx), wy = CubicLanes(ty);
  // The 12 bytes of a footprint row as blue, green and red groups of four.
  const __m128i planar = _mm_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1);
  const BYTE* p = first + ptrdiff_t(Y - 1) * stride + size_t(X - 1) * 3;
  __m128 b = _mm_setzero_ps(), g = b, r = b;
  for (int k = 0; k < 4; ++k) {
    const __m128i v = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + ptrdiff_t(k) * stride)),
                                       planar);
    const __m128 w = _mm_permutevar_ps(wy, _mm_set1_epi32(k));
    const __m128 vb = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(v));
    const __m128 vg = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(v, 4)));
    const __m128 vr = _mm_cvtepi32_ps(_mm_cvtepu8_epi32(_mm_srli_si128(v, 8)));
    if (k == 0) {
      b = _mm_mul_ps(w, vb), g = _mm_mul_ps(w, vg), r = _mm_mul_ps(w, vr);
    } else {
      b = _mm_add_ps(b, _mm_mul_ps(w, vb)), g = _mm_add_ps(g, _mm_mul_ps(w, vg)), r = _mm_add_ps(r, _mm_mul_ps(w, vr));
    }
  }
  // (p0 + p1) + (p2 + p3) per channel.
  const __m128 pb = _mm_mul_ps(wx, b), pg = _mm_mul_ps(wx, g), pr = _mm_mul_ps(wx, r);
  const __m128 sums = _mm_hadd_ps(_mm_hadd_ps(pb, pg), _mm_hadd_ps(pr, pr));
  const __m128i v = _mm_cvtps_epi32(sums);
  const int32_t bytes = _mm_cvtsi128_si32(_mm_packus_epi16(_mm_packs_epi32(v, v), v));
  if (wide)
    std::memcpy(out, &bytes, 4);
  else
    std::memcpy(out, &bytes, 3);
}

__attribute__((target("avx2"))) inline __m256 CubicLanes8(__m256 t) {
  const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
  const __m256 tt = _mm256_mul_ps(t, t), ttt = _mm256_mul_ps(tt, t);
  const __m256 far = _mm256_sub_ps(
      _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), t)),
                    _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), t), t)),
      ttt);
  const __m256 near = _mm256_add_ps(_mm256_sub_ps(one, _mm256_mul_ps(_mm256_mul_ps(two, t), t)), ttt);
  const __m256 w = _mm256_blendv_ps(near, far, _mm256_cmp_ps(t, one, _CMP_GE_OQ));
  return _mm256_andnot_ps(_mm256_cmp_ps(t, two, _CMP_GE_OQ), w);
}

// Two inner pixels at once, one in each half of the vectors, by the same steps as InnerAvx2.
// Writes 4 bytes for the first pixel (its fourth is the second's first, written after) and 3 or
// 4 for the second.
__attribute__((target("avx2"))) inline void InnerPairAvx2(const BYTE* first, int stride, int height, float xa,
                                                          float ya, float xb, float yb, BYTE* out, bool wide) {
  const int XA = int(xa), YA = int(ya), XB = int(xb), YB = int(yb);
  const __m256 sign = _mm256_set1_ps(-0.0f), steps = _mm256_setr_ps(-1.0f, 0.0f, 1.0f, 2.0f, -1.0f, 0.0f, 1.0f, 2.0f);
  const __m256 x = _mm256_setr_m128(_mm_set1_ps(xa), _mm_set1_ps(xb));
  const __m256 y = _mm256_setr_m128(_mm_set1_ps(ya), _mm_set1_ps(yb));
  const __m256 X = _mm256_setr_m128(_mm_set1_ps(float(XA)), _mm_set1_ps(float(XB)));
  const __m256 Y = _mm256_setr_m128(_mm_set1_ps(float(YA)), _mm_set1_ps(float(YB)));
  const __m256 wx = CubicLanes8(_mm256_andnot_ps(sign, _mm256_sub_ps(x, _mm256_add_ps(X, steps))));
  const __m256 wy = CubicLanes8(_mm256_andnot_ps(sign, _mm256_sub_ps(y, _mm256_add_ps(Y, steps))));
  const __m256i planar = _mm256_setr_epi8(0, 3, 6, 9, 1, 4, 7, 10, 2, 5, 8, 11, -1, -1, -1, -1, 0, 3, 6, 9, 1, 4, 7,
                                          10, 2, 5, 8, 11, -1, -1, -1, -1);
  const __m256i zero = _mm256_setzero_si256();
  const BYTE* pa = first + ptrdiff_t(YA - 1) * stride + size_t(XA - 1) * 3;
  const BYTE* pb = first + ptrdiff_t(YB - 1) * stride + size_t(XB - 1) * 3;
  // Rows of the picture come into a footprint one by one, each for a few pixels only, which the
  // processor does not foresee: the row two below is asked for ahead (a rotation's next rows).
  if (YB + 4 < height) _mm_prefetch(reinterpret_cast<const char*>(pb + 5 * ptrdiff_t(stride)), _MM_HINT_T0);
  __m256 b = _mm256_setzero_ps(), g = b, r = b;
  for (int k = 0; k < 4; ++k) {
    const __m256i v = _mm256_shuffle_epi8(
        _mm256_setr_m128i(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa + ptrdiff_t(k) * stride)),
                          _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb + ptrdiff_t(k) * stride))),
        planar);
    const __m256i low = _mm256_unpacklo_epi8(v, zero), high = _mm256_unpackhi_epi8(v, zero);
    const __m256 vb = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(low, zero));
    const __m256 vg = _mm256_cvtepi32_ps(_mm256_unpackhi_epi16(low, zero));
    const __m256 vr = _mm256_cvtepi32_ps(_mm256_unpacklo_epi16(high, zero));
    const __m256 w = _mm256_permutevar_ps(wy, _mm256_set1_epi32(k));
    if (k == 0) {
      b = _mm256_mul_ps(w, vb), g = _mm256_mul_ps(w, vg), r = _mm256_mul_ps(w, vr);
    } else {
      b = _mm256_add_ps(b, _mm256_mul_ps(w, vb)), g = _mm256_add_ps(g, _mm256_mul_ps(w, vg));
      r = _mm256_add_ps(r, _mm256_mul_ps(w, vr));
    }
  }
  const __m256 pB = _mm256_mul_ps(wx, b), pG = _mm256_mul_ps(wx, g), pR = _mm256_mul_ps(wx, r);
  const __m256 sums = _mm256_hadd_ps(_mm256_hadd_ps(pB, pG), _mm256_hadd_ps(pR, pR));
  const __m256i v = _mm256_cvtps_epi32(sums);
  const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v, v), v);
  const int32_t a = _mm256_cvtsi256_si32(bytes), c = _mm_cvtsi128_si32(_mm256_extracti128_si256(bytes, 1));
  std::memcpy(out, &a, 4);
  std::memcpy(out + 3, &c, wide ? 4 : 3);
}

__attribute__((target("avx2"))) void RowAvx2(const BYTE* first, int stride, int width, int height, const float* xs,
                                             const float* ys, int count, BOOL edgeMode, DWORD colour, BYTE* out) {
  auto inside = [&](int i) {
    const float x = xs[i], y = ys[i];
    return x >= 0.0f && y >= 0.0f && Inside(int(x), int(y), width, height);
  };
  int i = 0;
  while (i < count) {
    if (inside(i)) {
      if (i + 1 < count && inside(i + 1)) {
        InnerPairAvx2(first, stride, height, xs[i], ys[i], xs[i + 1], ys[i + 1], out + size_t(i) * 3, i + 2 < count);
        i += 2;
        continue;
      }
      InnerAvx2(first, stride, xs[i], ys[i], out + size_t(i) * 3, i + 1 < count);
    } else {
      SampleBicubic24(first, stride, width, height, xs[i], ys[i], edgeMode, colour, out + size_t(i) * 3);
    }
    ++i;
  }
}


// The portable rotation row: the row's positions, then runs of sampled positions.
void RotateRowPortable(const filters::RotateRow24& row, int count, BYTE* out) {
  thread_local std::vector<float> xr, yr;
  xr.resize(size_t(count)), yr.resize(size_t(count));
  float dx = row.dx0;
  for (int j = 0; j < count; ++j, dx += 1.0f) {
    xr[size_t(j)] = row.c * dx + row.s * row.dy + row.hw - row.left;
    yr[size_t(j)] = row.c * row.dy - row.s * dx + row.hh - row.bottom;
  }
  auto sampled = [&](int j) {
    if (row.edges) return true;
    const int px = _mm_cvtss_si32(_mm_set_ss(xr[size_t(j)])), py = _mm_cvtss_si32(_mm_set_ss(yr[size_t(j)]));
    return px >= 0 && px < row.width && py >= 0 && py < row.height;
  };
  for (int j = 0; j < count;) {
    if (!sampled(j)) {
      std::memcpy(out + size_t(j) * 3, row.background, 3);
      ++j;
      continue;
    }
    int end = j + 1;
    while (end < count && sampled(end)) ++end;
    filters::SampleBicubicRow24(row.first, row.stride, row.width, row.height, xr.data() + j, yr.data() + j, end - j,
                                row.edgeMode, row.colour, out + size_t(j) * 3);
    j = end;
  }
}

// The rotation's row in AVX2: pieces of 128 pixels, each in three passes. First eight pixels a
// step: their positions, whether they are sampled, and for footprints inside the picture the
// source offset of their upper-left tap and their column and row weights (the scalar form's
// single-precision steps, lane by lane: the distances to the four taps are exact, the two outer
// taps take the cubic's outer piece and the inner ones its inner piece, which agree where a
// distance is 1 or 2), turned from a vector per tap into a vector per two pixels (j, j + 4).
// Then the footprints eight pixels at a time, the four rows summed column by column and the
// columns summed as the scalar form does. Last the piece's other pixels: the background, or the
// double-precision sampler (their vector lanes read the first footprint of the picture).
// Lanes of v at most `last`, unsigned.
__attribute__((target("avx2"))) inline __m256i Below(__m256i v, __m256i last) {
  return _mm256_cmpeq_epi32(_mm256_min_epu32(v, last), v);
}

__attribute__((target("avx2"))) inline __m256 FarCubic(__m256 t) {
  const __m256 tt = _mm256_mul_ps(t, t), ttt = _mm256_mul_ps(tt, t);
  return _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(4.0f), _mm256_mul_ps(_mm256_set1_ps(8.0f), t)),
                                     _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(5.0f), t), t)),
                       ttt);
}
__attribute__((target("avx2"))) inline __m256 NearCubic(__m256 t) {
  const __m256 ttt = _mm256_mul_ps(_mm256_mul_ps(t, t), t);
  return _mm256_add_ps(_mm256_sub_ps(_mm256_set1_ps(1.0f), _mm256_mul_ps(_mm256_mul_ps(_mm256_set1_ps(2.0f), t), t)),
                       ttt);
}

// The weights of the four taps of eight positions whose distance to their second tap is d
// (0 <= d < 1), as four vectors, one per pair of pixels (j, j + 4), each pixel's four weights in
// its half.
__attribute__((target("avx2"))) inline void TapWeights(__m256 d, __m256 pairs[4]) {
  const __m256 one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
  const __m256 w0 = FarCubic(_mm256_add_ps(d, one)), w1 = NearCubic(d);
  const __m256 w2 = NearCubic(_mm256_sub_ps(one, d)), w3 = FarCubic(_mm256_sub_ps(two, d));
  const __m256 t0 = _mm256_unpacklo_ps(w0, w1), t1 = _mm256_unpackhi_ps(w0, w1);
  const __m256 t2 = _mm256_unpacklo_ps(w2, w3), t3 = _mm256_unpackhi_ps(w2, w3);
  pairs[0] = _mm256_shuffle_ps(t0, t2, 0x44);
  pairs[1] = _mm256_shuffle_ps(t0, t2, 0xEE);
  pairs[2] = _mm256_shuffle_ps(t1, t3, 0x44);
  pairs[3] = _mm256_shuffle_ps(t1, t3, 0xEE);
}

// The footprints of pixels a (lower half) and b (upper half) from their upper-left taps and
// weights: blue, green, red (and red again) of each pixel as 32-bit integers in its half,
// rounded to nearest.
__attribute__((target("avx2"))) inline __m256i FootprintPairAvx2(const BYTE* pa, const BYTE* pb, int stride,
                                                                  __m256 wx, __m256 wy) {
  const __m256i blue = _mm256_setr_epi8(0, -1, -1, -1, 3, -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1, 0, -1, -1, -1, 3,
                                        -1, -1, -1, 6, -1, -1, -1, 9, -1, -1, -1);
  const __m256i green = _mm256_setr_epi8(1, -1, -1, -1, 4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1, 1, -1, -1, -1,
                                         4, -1, -1, -1, 7, -1, -1, -1, 10, -1, -1, -1);
  const __m256i red = _mm256_setr_epi8(2, -1, -1, -1, 5, -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1, 2, -1, -1, -1, 5,
                                       -1, -1, -1, 8, -1, -1, -1, 11, -1, -1, -1);
  // The row below the footprint, which the next row of the band reads here.
  _mm_prefetch(reinterpret_cast<const char*>(pb + 4 * ptrdiff_t(stride)), _MM_HINT_T0);
  __m256 b = _mm256_setzero_ps(), g = b, r = b;
  for (int k = 0; k < 4; ++k) {
    const __m256i v =
        _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_loadu_si128(reinterpret_cast<const __m128i*>(pa))),
                                _mm_loadu_si128(reinterpret_cast<const __m128i*>(pb)), 1);
    const __m256 w = _mm256_permutevar_ps(wy, _mm256_set1_epi32(k));
    const __m256 vb = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, blue));
    const __m256 vg = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, green));
    const __m256 vr = _mm256_cvtepi32_ps(_mm256_shuffle_epi8(v, red));
    if (k == 0) {
      b = _mm256_mul_ps(w, vb), g = _mm256_mul_ps(w, vg), r = _mm256_mul_ps(w, vr);
    } else {
      b = _mm256_add_ps(b, _mm256_mul_ps(w, vb)), g = _mm256_add_ps(g, _mm256_mul_ps(w, vg));
      r = _mm256_add_ps(r, _mm256_mul_ps(w, vr));
    }
    pa += stride, pb += stride;
  }
  // (p0 + p1) + (p2 + p3) per channel.
  const __m256 pB = _mm256_mul_ps(wx, b), pG = _mm256_mul_ps(wx, g), pR = _mm256_mul_ps(wx, r);
  return _mm256_cvtps_epi32(_mm256_hadd_ps(_mm256_hadd_ps(pB, pG), _mm256_hadd_ps(pR, pR)));
}

__attribute__((target("avx2"))) void RotateRowAvx2(const filters::RotateRow24& row, int count, BYTE* out) {
  const int w = row.width, h = row.height;
  const BYTE* const first = row.first;
  constexpr int kPiece = 128;
  alignas(32) uint32_t offsets[kPiece];
  alignas(32) float wxPairs[kPiece / 2][8], wyPairs[kPiece / 2][8], xs[kPiece], ys[kPiece];
  alignas(32) int32_t sampledLanes[kPiece];
  int16_t specials[kPiece];
  const __m256 c = _mm256_set1_ps(row.c), s = _mm256_set1_ps(row.s);
  const __m256 sdy = _mm256_set1_ps(row.s * row.dy), cdy = _mm256_set1_ps(row.c * row.dy);
  const __m256 hw = _mm256_set1_ps(row.hw), hh = _mm256_set1_ps(row.hh);
  const __m256 left = _mm256_set1_ps(row.left), bottom = _mm256_set1_ps(row.bottom);
  const __m256i one = _mm256_set1_epi32(1);
  // Sampled: rounds to 0 .. w - 1 and 0 .. h - 1; inner: upper-left tap at 0 .. w - 6, 0 .. h - 6.
  const __m256i lastX = _mm256_set1_epi32(w - 1), lastY = _mm256_set1_epi32(h - 1);
  const __m256i innerX = _mm256_set1_epi32(w - 6), innerY = _mm256_set1_epi32(h - 6);
  const __m256i stride = _mm256_set1_epi32(row.stride), three = _mm256_set1_epi32(3);
  const int eights = count / 8 * 8;
  __m256 dx = _mm256_add_ps(_mm256_set1_ps(row.dx0), _mm256_setr_ps(0, 1, 2, 3, 4, 5, 6, 7));
  for (int piece = 0; piece < eights; piece += kPiece) {
    const int end = std::min(eights, piece + kPiece);
    int specialCount = 0;
    for (int j = piece; j < end; j += 8) {
      const int at = j - piece;
      const __m256 x = _mm256_sub_ps(_mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(c, dx), sdy), hw), left);
      const __m256 y = _mm256_sub_ps(_mm256_add_ps(_mm256_sub_ps(cdy, _mm256_mul_ps(s, dx)), hh), bottom);
      dx = _mm256_add_ps(dx, _mm256_set1_ps(8.0f));
      __m256i sampled = _mm256_set1_epi32(-1);
      if (!row.edges)
        sampled = _mm256_and_si256(Below(_mm256_cvtps_epi32(x), lastX), Below(_mm256_cvtps_epi32(y), lastY));
      // Not-a-number and values beyond 31 bits truncate to the lowest integer: not inner.
      const __m256i X = _mm256_cvttps_epi32(x), Y = _mm256_cvttps_epi32(y);
      const __m256i X1 = _mm256_sub_epi32(X, one), Y1 = _mm256_sub_epi32(Y, one);
      const __m256i inner = _mm256_and_si256(sampled, _mm256_and_si256(Below(X1, innerX), Below(Y1, innerY)));
      const __m256i offset = _mm256_add_epi32(_mm256_mullo_epi32(Y1, stride), _mm256_mullo_epi32(X1, three));
      _mm256_store_si256(reinterpret_cast<__m256i*>(offsets + at), _mm256_and_si256(offset, inner));
      unsigned others = unsigned(_mm256_movemask_ps(_mm256_castsi256_ps(inner))) ^ 0xFFu;
      if (others) {
        _mm256_store_ps(xs + at, x);
        _mm256_store_ps(ys + at, y);
        _mm256_store_si256(reinterpret_cast<__m256i*>(sampledLanes + at), sampled);
        for (; others; others &= others - 1) specials[specialCount++] = int16_t(at + __builtin_ctz(others));
      }
      __m256 pairs[4];
      TapWeights(_mm256_sub_ps(x, _mm256_cvtepi32_ps(X)), pairs);
      for (int p = 0; p < 4; ++p) _mm256_store_ps(wxPairs[at / 2 + p], pairs[p]);
      TapWeights(_mm256_sub_ps(y, _mm256_cvtepi32_ps(Y)), pairs);
      for (int p = 0; p < 4; ++p) _mm256_store_ps(wyPairs[at / 2 + p], pairs[p]);
    }
    BYTE* o = out + size_t(piece) * 3;
    for (int at = 0; at < end - piece; at += 8, o += 24) {
      __m256i v[4];
      for (int p = 0; p < 4; ++p)
        v[p] = FootprintPairAvx2(first + offsets[at + p], first + offsets[at + p + 4], row.stride,
                                 _mm256_load_ps(wxPairs[at / 2 + p]), _mm256_load_ps(wyPairs[at / 2 + p]));
      // Bytes B, G, R, R of pixels 0 .. 3 in the lower half, 4 .. 7 in the upper; clamped to bytes.
      const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(v[0], v[1]), _mm256_packs_epi32(v[2], v[3]));
      const __m256i packed = _mm256_permutevar8x32_epi32(
          _mm256_shuffle_epi8(bytes, _mm256_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1, 0, 1, 2,
                                                      4, 5, 6, 8, 9, 10, 12, 13, 14, -1, -1, -1, -1)),
          _mm256_setr_epi32(0, 1, 2, 4, 5, 6, 3, 7));
      // The eight bytes a whole store writes beyond its pixels are the next pixels', written later.
      if (piece + at + 11 <= count) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(o), packed);
      } else {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(o), _mm256_castsi256_si128(packed));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(o + 16), _mm256_extracti128_si256(packed, 1));
      }
    }
    for (int n = 0; n < specialCount; ++n) {
      const int at = specials[n];
      BYTE* pixel = out + size_t(piece + at) * 3;
      if (sampledLanes[at])
        SampleBicubic24(first, row.stride, w, h, xs[at], ys[at], row.edgeMode, row.colour, pixel);
      else
        std::memcpy(pixel, row.background, 3);
    }
  }
  filters::RotateRow24 rest = row;
  rest.dx0 = row.dx0 + float(eights);
  RotateRowPortable(rest, count - eights, out + size_t(eights) * 3);
}

}  // namespace

namespace filters {

void SampleBicubicRow24(const BYTE* first, int stride, int width, int height, const float* xs, const float* ys,
                        int count, BOOL edgeMode, DWORD colour, BYTE* out) {
  if (UseAvx2()) {
    RowAvx2(first, stride, width, height, xs, ys, count, edgeMode, colour, out);
    return;
  }
  for (int i = 0; i < count; ++i) {
    const float x = xs[i], y = ys[i];
    if (x >= 0.0f && y >= 0.0f && Inside(int(x), int(y), width, height))
      InnerPortable(first, stride, x, y, out + size_t(i) * 3);
    else
      SampleBicubic24(first, stride, width, height, x, y, edgeMode, colour, out + size_t(i) * 3);
  }
}

void RotateRowBicubic24(const RotateRow24& row, int count, BYTE* out) {
  // The vector form's offsets are 32-bit and its column offsets whole steps of single precision;
  // it reads footprints of 16 bytes.
  const bool vector = UseAvx2() && row.width >= 6 && row.height >= 6 &&
                      int64_t(row.stride) * row.height < (int64_t(1) << 31) &&
                      std::fabs(row.dx0) + float(count) < float(1 << 22);
  if (vector)
    RotateRowAvx2(row, count, out);
  else
    RotateRowPortable(row, count, out);
}

}  // namespace filters
