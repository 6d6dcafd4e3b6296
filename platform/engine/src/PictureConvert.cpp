#include "PictureConvert.h"

#include <immintrin.h>

namespace QELVE {

namespace {

// Luma (16 << 14) + half, chroma (128 << 16) + half: chroma works on sums of four pixels, two
// more bits.
constexpr int kLumaBias = (16 << 14) + (1 << 13);
constexpr int kChromaBias = (128 << 16) + (1 << 15);

#define PICTURE_INLINE inline __attribute__((always_inline))

PICTURE_INLINE void LumaRow(const uint8_t* __restrict p, uint8_t* __restrict y, int w)
{
    for (int x = 0; x < w; ++x)
        y[x] = uint8_t((1604 * p[4 * x] + 8260 * p[4 * x + 1] + 4207 * p[4 * x + 2] + kLumaBias) >> 14);
}

PICTURE_INLINE void ChromaRow(const uint8_t* __restrict a, const uint8_t* __restrict b, uint8_t* __restrict u,
                              uint8_t* __restrict v, int half)
{
    for (int x = 0; x < half; ++x) {
        const int B = a[8 * x] + a[8 * x + 4] + b[8 * x] + b[8 * x + 4];
        const int G = a[8 * x + 1] + a[8 * x + 5] + b[8 * x + 1] + b[8 * x + 5];
        const int R = a[8 * x + 2] + a[8 * x + 6] + b[8 * x + 2] + b[8 * x + 6];
        u[x] = uint8_t((7196 * B - 4768 * G - 2428 * R + kChromaBias) >> 16);
        v[x] = uint8_t((7196 * R - 6026 * G - 1170 * B + kChromaBias) >> 16);
    }
}

}  // namespace

void BgraRowPairToYuv420Portable(const uint8_t* above, const uint8_t* below, int w, uint8_t* yAbove, uint8_t* yBelow,
                                 uint8_t* u, uint8_t* v)
{
    LumaRow(above, yAbove, w);
    LumaRow(below, yBelow, w);
    ChromaRow(above, below, u, v, w / 2);
}

__attribute__((target("avx2"))) void BgraRowPairToYuv420Avx2(const uint8_t* above, const uint8_t* below, int w,
                                                             uint8_t* yAbove, uint8_t* yBelow, uint8_t* u, uint8_t* v)
{
    LumaRow(above, yAbove, w);
    LumaRow(below, yBelow, w);
    ChromaRow(above, below, u, v, w / 2);
}

bool PictureConvertUsesAvx2()
{
    static const bool avx2 = __builtin_cpu_supports("avx2");
    return avx2;
}

bool BgraToYuv420(const uint8_t* top, ptrdiff_t stride, int w, int h, uint8_t* const planes[3], const int strides[3])
{
    if (!top || w <= 0 || h <= 0 || (w | h) & 1) return false;
    const BgraRowPairFn pair = PictureConvertUsesAvx2() ? &BgraRowPairToYuv420Avx2 : &BgraRowPairToYuv420Portable;
    for (int y = 0; y < h; y += 2) {
        const uint8_t* above = top + stride * y;
        pair(above, above + stride, w, planes[0] + ptrdiff_t(strides[0]) * y, planes[0] + ptrdiff_t(strides[0]) * (y + 1),
             planes[1] + ptrdiff_t(strides[1]) * (y / 2), planes[2] + ptrdiff_t(strides[2]) * (y / 2));
    }
    return true;
}

}  // namespace QELVE
