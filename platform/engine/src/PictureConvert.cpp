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

namespace {

// Luma of eight BGRA pixels as int32 lanes in pixel order: the pixels widened to words, each
// pixel's (B, G) and (R, A) pairs weighed and summed, the two halves then added.
__attribute__((target("avx2"))) inline __m256i LumaLanes(__m256i pixels)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i weights = _mm256_setr_epi16(1604, 8260, 4207, 0, 1604, 8260, 4207, 0, 1604, 8260, 4207, 0, 1604,
                                              8260, 4207, 0);
    // Lane halves hold pixels 0, 1 and 2, 3 (4, 5 and 6, 7 above), so the sums come in order.
    const __m256i low = _mm256_madd_epi16(_mm256_unpacklo_epi8(pixels, zero), weights);
    const __m256i high = _mm256_madd_epi16(_mm256_unpackhi_epi8(pixels, zero), weights);
    return _mm256_srai_epi32(_mm256_add_epi32(_mm256_hadd_epi32(low, high), _mm256_set1_epi32(kLumaBias)), 14);
}

// The four 2 x 2 sums of eight pixels of two rows as words, B, G, R, A per sum, the sums of
// pixels 0-1 and 2-3 in the low lane, 4-5 and 6-7 in the high one.
__attribute__((target("avx2"))) inline __m256i BlockSums(__m256i above, __m256i below)
{
    const __m256i zero = _mm256_setzero_si256();
    const __m256i low = _mm256_add_epi16(_mm256_unpacklo_epi8(above, zero), _mm256_unpacklo_epi8(below, zero));
    const __m256i high = _mm256_add_epi16(_mm256_unpackhi_epi8(above, zero), _mm256_unpackhi_epi8(below, zero));
    return _mm256_add_epi16(_mm256_unpacklo_epi64(low, high), _mm256_unpackhi_epi64(low, high));
}

// One chroma plane's values of sixteen pixels' eight blocks as int32 lanes in order.
__attribute__((target("avx2"))) inline __m256i ChromaLanes(__m256i first, __m256i second, __m256i weights)
{
    const __m256i sums = _mm256_hadd_epi32(_mm256_madd_epi16(first, weights), _mm256_madd_epi16(second, weights));
    const __m256i ordered = _mm256_permutevar8x32_epi32(sums, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
    return _mm256_srai_epi32(_mm256_add_epi32(ordered, _mm256_set1_epi32(kChromaBias)), 16);
}

// Thirty-two int32 lanes (four vectors of eight in order) to 32 bytes in order.
__attribute__((target("avx2"))) inline __m256i PackLanes(__m256i a, __m256i b, __m256i c, __m256i d)
{
    const __m256i bytes = _mm256_packus_epi16(_mm256_packs_epi32(a, b), _mm256_packs_epi32(c, d));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7));
}

__attribute__((target("avx2"))) inline __m256i LoadPixels(const uint8_t* p)
{
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

}  // namespace

// Thirty-two pixels of both rows at a time, with the portable steps in integers: the same bytes.
__attribute__((target("avx2"))) void BgraRowPairToYuv420Avx2(const uint8_t* above, const uint8_t* below, int w,
                                                             uint8_t* yAbove, uint8_t* yBelow, uint8_t* u, uint8_t* v)
{
    const __m256i uWeights = _mm256_setr_epi16(7196, -4768, -2428, 0, 7196, -4768, -2428, 0, 7196, -4768, -2428, 0,
                                               7196, -4768, -2428, 0);
    const __m256i vWeights = _mm256_setr_epi16(-1170, -6026, 7196, 0, -1170, -6026, 7196, 0, -1170, -6026, 7196, 0,
                                               -1170, -6026, 7196, 0);
    int x = 0;
    for (; x + 32 <= w; x += 32) {
        __m256i a[4], b[4], sums[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = LoadPixels(above + 4 * (x + 8 * k));
            b[k] = LoadPixels(below + 4 * (x + 8 * k));
            sums[k] = BlockSums(a[k], b[k]);
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(yAbove + x),
                            PackLanes(LumaLanes(a[0]), LumaLanes(a[1]), LumaLanes(a[2]), LumaLanes(a[3])));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(yBelow + x),
                            PackLanes(LumaLanes(b[0]), LumaLanes(b[1]), LumaLanes(b[2]), LumaLanes(b[3])));
        const __m256i us = PackLanes(ChromaLanes(sums[0], sums[1], uWeights), ChromaLanes(sums[2], sums[3], uWeights),
                                     _mm256_setzero_si256(), _mm256_setzero_si256());
        const __m256i vs = PackLanes(ChromaLanes(sums[0], sums[1], vWeights), ChromaLanes(sums[2], sums[3], vWeights),
                                     _mm256_setzero_si256(), _mm256_setzero_si256());
        _mm_storeu_si128(reinterpret_cast<__m128i*>(u + x / 2), _mm256_castsi256_si128(us));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(v + x / 2), _mm256_castsi256_si128(vs));
    }
    LumaRow(above + 4 * x, yAbove + x, w - x);
    LumaRow(below + 4 * x, yBelow + x, w - x);
    ChromaRow(above + 4 * x, below + 4 * x, u + x / 2, v + x / 2, (w - x) / 2);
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
