// BGRA pictures to the encoder's planar YUV 4:2:0, limited range with the BT.601 matrix (the
// library converter's default), in whole rows: the library's own path for this pair is several
// times slower than the encoder needs.
#pragma once

#include <cstddef>
#include <cstdint>

namespace QELVE {

// Two BGRA rows of w pixels (w even) to their two luma rows and one row of each chroma plane,
// each chroma sample the mean of its 2 x 2 pixels. The AVX2 form (only where the processor has
// AVX2) gives the same bytes as the portable one.
using BgraRowPairFn = void (*)(const uint8_t* above, const uint8_t* below, int w, uint8_t* yAbove, uint8_t* yBelow,
                               uint8_t* u, uint8_t* v);
void BgraRowPairToYuv420Portable(const uint8_t* above, const uint8_t* below, int w, uint8_t* yAbove, uint8_t* yBelow,
                                 uint8_t* u, uint8_t* v);
void BgraRowPairToYuv420Avx2(const uint8_t* above, const uint8_t* below, int w, uint8_t* yAbove, uint8_t* yBelow,
                             uint8_t* u, uint8_t* v);
bool PictureConvertUsesAvx2();

// A w x h BGRA picture (w and h even) whose first row is `top` and whose rows are `stride` bytes
// apart (negative for a bottom-up picture) into the three planes. False (nothing written) for odd
// or empty sizes.
bool BgraToYuv420(const uint8_t* top, ptrdiff_t stride, int w, int h, uint8_t* const planes[3], const int strides[3]);

}  // namespace QELVE
