// Row tools of the photo kernels: eight floats at a time through the compiler's vector types
// (one AVX register, or two SSE registers in a build for any x86-64), straight colour planes of
// an input's row with its edges clamped, and the exponential the smoothing weights need.
//
// The kernels using them are compiled twice from one body, for AVX2 and for any x86-64 (the
// hybrid smooths' a third time, for AVX-512), without fused multiply-add: every copy gives the
// same bits. The straight planes and the stores have AVX-512 copies of their own.
#pragma once

#include <D2DShaderKernel.h>

#include <cstring>
#include <vector>

// Every function taking or giving these vectors is inlined: the ABI note about passing them
// without AVX does not apply.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wpsabi"
#endif

typedef float PhotoV __attribute__((vector_size(32)));
typedef int PhotoVi __attribute__((vector_size(32)));
constexpr int kPhotoLanes = 8;

__attribute__((always_inline)) inline PhotoV PhotoLoad(const float* p) {
  PhotoV v;
  memcpy(&v, p, sizeof v);
  return v;
}
__attribute__((always_inline)) inline void PhotoStore(float* p, PhotoV v) { memcpy(p, &v, sizeof v); }
__attribute__((always_inline)) inline PhotoV PhotoSplat(float f) { return PhotoV{} + f; }
__attribute__((always_inline)) inline PhotoV PhotoSelect(PhotoVi mask, PhotoV a, PhotoV b) {
  PhotoVi ai, bi;
  memcpy(&ai, &a, sizeof a);
  memcpy(&bi, &b, sizeof b);
  const PhotoVi r = (ai & mask) | (bi & ~mask);
  PhotoV out;
  memcpy(&out, &r, sizeof out);
  return out;
}
// Lanes to whole numbers (towards zero) and back, and whole numbers kept within [lo, hi].
__attribute__((always_inline)) inline PhotoVi PhotoTrunc(PhotoV v) { return __builtin_convertvector(v, PhotoVi); }
__attribute__((always_inline)) inline PhotoV PhotoFloat(PhotoVi v) { return __builtin_convertvector(v, PhotoV); }
// floor(v) for |v| below 2^31, exactly as std::floor gives it.
__attribute__((always_inline)) inline PhotoV PhotoFloor(PhotoV v) {
  const PhotoV t = PhotoFloat(PhotoTrunc(v));
  return PhotoSelect(t > v, t - 1.0f, t);
}
__attribute__((always_inline)) inline PhotoVi PhotoClampInt(PhotoVi v, int lo, int hi) {
  v = v < lo ? PhotoVi{} + lo : v;
  return v > hi ? PhotoVi{} + hi : v;
}
// a < b ? a : b lane by lane (b where either is NaN, and for equal zeros): written so, the
// compiler gives it as the processor's own minimum, one instruction instead of a compare and a
// blend.
__attribute__((always_inline)) inline PhotoV PhotoMin(PhotoV a, PhotoV b) { return a < b ? a : b; }
__attribute__((always_inline)) inline PhotoV PhotoMax(PhotoV a, PhotoV b) { return PhotoSelect(a > b, a, b); }
// As the scalar clamp: below 0 gives 0, above 1 gives 1, anything else (NaN and -0 too) stays.
// Written as a minimum and a maximum with the bound first, each of which gives v unless the bound
// wins: the processor's own, two instructions.
__attribute__((always_inline)) inline PhotoV PhotoClamp01(PhotoV v) {
  const PhotoV one = PhotoSplat(1.0f), zero = PhotoSplat(0.0f);
  const PhotoV below = one < v ? one : v;
  return zero > below ? zero : below;
}
__attribute__((always_inline)) inline PhotoV PhotoLuma(PhotoV r, PhotoV g, PhotoV b) { return 0.299f * r + 0.587f * g + 0.114f * b; }

// e^x through 2^n 2^f (f in [-1/2, 1/2], a degree-4 polynomial, within 3e-6 of expf relative to
// the result: the kernels use it for weights, whose ratios it keeps far finer than an 8-bit
// level). x is limited to [-69, 69]: a weight never underflows to zero, so a weighted mean always
// has a weight to divide by.
// 2^t for t within [-100, 100].
__attribute__((always_inline)) inline PhotoV PhotoExp2Within(PhotoV t) {
  const PhotoV magic = PhotoSplat(12582912.0f);  // 1.5 x 2^23: adding it rounds to an integer
  const PhotoV n = (t + magic) - magic;
  const PhotoV f = t - n;
  PhotoV p = PhotoSplat(9.560510206679456e-3f);
  p = p * f + 5.591703917490383e-2f;
  p = p * f + 2.402498110953175e-1f;
  p = p * f + 6.931219676960553e-1f;
  p = p * f + 9.999991908565864e-1f;
  const PhotoVi bits = (__builtin_convertvector(n, PhotoVi) + 127) << 23;
  PhotoV scale;
  memcpy(&scale, &bits, sizeof scale);
  return p * scale;
}
__attribute__((always_inline)) inline PhotoV PhotoExp(PhotoV x) {
  const PhotoV t = x * 1.44269504f;
  return PhotoExp2Within(PhotoMax(PhotoMin(t, PhotoSplat(100.0f)), PhotoSplat(-100.0f)));
}
// e^x for x at most 0, given as x log2(e) (so that a caller's own factor takes the log2(e) in):
// limited below as PhotoExp is.
__attribute__((always_inline)) inline PhotoV PhotoExpOfNonPositive(PhotoV xLog2e) {
  return PhotoExp2Within(PhotoMax(xLog2e, PhotoSplat(-100.0f)));
}

// Floats for n pixels of straight planes, rounded up to whole vectors (with a vector to spare,
// so a kernel may read one vector past a plane's end).
inline size_t PhotoPlaneSize(int n) { return (static_cast<size_t>(n) + 2 * kPhotoLanes - 1) / kPhotoLanes * kPhotoLanes; }

// Premultiplied B, G, R, A pixels to straight R, G, B planes as the photo shaders see them
// (alpha at most 0 gives black, the channels clamped to [0, 1]); `alpha` (may be null) gets the
// pixels' alphas as they are.
void PhotoStraightPlanes(const float* bgra, int n, float* r, float* g, float* b, float* alpha);
// Straight planes of input `index` over columns x0 .. x0 + n - 1 of row y, with the input's
// edges clamped (as the graphs' hard borders give the shaders their neighbours).
void PhotoClampedPlanes(const OrvaneShaderRow& row, UINT32 index, int x0, int y, int n, float* r, float* g, float* b);
// Luminance of the straight colour of input `index` over the same span.
// Row y and columns x0 .. x0 + n - 1 of an input as a clamped read covers them: the row and the
// columns clamped into the input's bounds (when it has some).
struct PhotoClampedSpan {
  D2D1_RECT_L bounds;
  bool clamps;
  int y, lo, hi;
};
PhotoClampedSpan PhotoClampSpan(const OrvaneShaderRow& row, UINT32 index, int x0, int y, int n);
// The first `count` planes the renderer converted of the span (ConvertedInput: in the form the
// kernel's registration converts it to), n wide from x0 with the edge values repeated beyond the
// bounds; false when the input was not converted there.
bool PhotoCopyConverted(const OrvaneShaderRow& row, UINT32 index, const PhotoClampedSpan& span, int x0, int n,
                        float* const* planes, int count);

// The luminance of straight colour (0.299 r + 0.587 g + 0.114 b, channels clamped) of n pixels.
void PhotoStraightLuma(const float* bgra, int n, float* luma);
// The same of n grey pixels (l, l, l, a) given as their luminance and alpha only: the pair of
// pixel i at lumaAlpha[4 i] (l, then a). The same bits as PhotoStraightLuma of those pixels.
void PhotoGreyLuma(const float* lumaAlpha, int n, float* luma);
void PhotoClampedLuma(const OrvaneShaderRow& row, UINT32 index, int x0, int y, int n, float* luma);
// Straight planes (clamped to [0, 1]) times alpha back to the row's premultiplied output.
void PhotoStorePlanes(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra);
// The same for planes already within [0, 1] (a kernel's clamped results; NaN passes either way):
// the clamp left out, the same bits.
void PhotoStoreClampedPlanes(const float* r, const float* g, const float* b, const float* alpha, int n, float* bgra);

// Scratch floats of the calling thread, `slot` 0 .. 15 apart from each other.
float* PhotoScratch(int slot, size_t floats);

// Whether the processor has AVX2 (the kernels' wide copies).
bool PhotoRowsWide();
// Whether the kernels that have an AVX-512 copy (F, BW, DQ, VL) run it: only where the wide
// copies run, and not while PhotoKernelsHoldToAvx2 holds them back.
bool PhotoRowsWidest();

// Straight planes over columns x0 .. x0 + n - 1 of row y of a small map (input `index`, a few
// premultiplied pixels) stretched by (sx, sy) about the origin with linear taps and a hard border:
// the pixels PhotoClampedPlanes gives of the renderer's scale of that map, without the stretched
// image. The sums run as the scale runs them (multiply-adds where it has them), in its tap order.
void PhotoStretchedPlanes(const OrvaneShaderRow& row, UINT32 index, float sx, float sy, int x0, int y, int n, float* r,
                          float* g, float* b);
