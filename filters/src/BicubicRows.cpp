#include "BicubicRows.h"

#include <immintrin.h>

#include <cmath>
#include <cstring>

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
    const __m128 w = _mm_castsi128_ps(_mm_shuffle_epi32(_mm_castps_si128(wy), k * 0x55));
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
    const __m256 w = _mm256_shuffle_ps(wy, wy, k * 0x55);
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

}  // namespace filters
