// Per-row pixel kernels of the conversions and whole-image operations, kept apart so they can be
// compiled for vectorisation. Rows hold `n` pixels; 16-bit samples are native-endian words.
#pragma once

#include <cstdint>

void RowBGR24ToBGRA32(const uint8_t* s, uint8_t* d, int n);
void RowBGRA32ToGrey8(const uint8_t* s, uint8_t* d, int n);
void RowGrey8ToBGRA32(const uint8_t* s, uint8_t* d, int n);
void RowGrey16ToBGRA32(const uint16_t* s, uint8_t* d, int n);
void RowGrey16ToBGR24(const uint16_t* s, uint8_t* d, int n);
void RowGrey16ToRGBA64(const uint16_t* s, uint16_t* d, int n);
void RowGrey16ToGrey8(const uint16_t* s, uint8_t* d, int n);
void RowGrey8ToGrey16(const uint8_t* s, uint16_t* d, int n);
void RowRGBA64ToBGRA32(const uint16_t* s, uint8_t* d, int n);
void RowRGBA64ToBGR24(const uint16_t* s, uint8_t* d, int n);
void RowBGRA32ToRGBA64(const uint8_t* s, uint16_t* d, int n);
void RowBGR24ToRGBA64(const uint8_t* s, uint16_t* d, int n);
void RowRGBA64ToGrey16(const uint16_t* s, uint16_t* d, int n);
void RowBGR24ToGrey16(const uint8_t* s, uint16_t* d, int n);

void RowPremultiply32(const uint8_t* s, uint8_t* d, int n);
void RowPremultiply64(const uint16_t* s, uint16_t* d, int n);
void RowUnpremultiply32(const uint8_t* s, uint8_t* d, int n);
void RowUnpremultiply64(const uint16_t* s, uint16_t* d, int n);
void RowFlattenBGRA(const uint8_t* s, uint8_t* d, int n, float backBlue, float backGreen, float backRed);
// Sums of the blue, green and red bytes of a 24-bit row.
void RowSum24(const uint8_t* s, int n, uint64_t sums[3]);
void RowFill64(uint64_t* d, int n, uint64_t pixel);
void RowFill32(uint32_t* d, int n, uint32_t pixel);
void RowBGR24To555(const uint8_t* s, uint16_t* d, int n);

// Whether the dispatched kernels below run their AVX2 forms (the processor has AVX2).
bool PixelKernelsUseAvx2();
// Each dispatched kernel's portable and AVX2 forms, which give the same bytes; call an AVX2 form
// only where PixelKernelsUseAvx2() holds.
void RowPremultiply32Portable(const uint8_t* s, uint8_t* d, int n);
void RowPremultiply32Avx2(const uint8_t* s, uint8_t* d, int n);
void RowUnpremultiply32Portable(const uint8_t* s, uint8_t* d, int n);
void RowUnpremultiply32Avx2(const uint8_t* s, uint8_t* d, int n);
void RowBGR24To555Portable(const uint8_t* s, uint16_t* d, int n);
void RowBGR24To555Avx2(const uint8_t* s, uint16_t* d, int n);
