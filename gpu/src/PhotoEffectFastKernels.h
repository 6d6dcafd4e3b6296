// The photo shaders' kernels in their whole-row forms (PhotoEffectFastKernels.cpp). Each gives
// false, having written nothing, when the row lacks what it needs in the form it reads (a texture
// of another size); the kernel's one-pixel form then shades the row.
#pragma once

#include <D2DShaderKernel.h>

bool FastShadeHybridSmooth(const OrvaneShaderRow& row, bool luminance);
// The luminance-mode hybrid smooth written as the luminance and alpha of its pixels, two floats a
// pixel (OrvaneShaderKernel::shadeLumaAlpha).
bool FastShadeHybridLumaAlpha(const OrvaneShaderRow& row);
bool FastShadeLCE(const OrvaneShaderRow& row);
bool FastShadeDehaze(const OrvaneShaderRow& row);
bool FastShadeDehazeClarity(const OrvaneShaderRow& row);
// The same with the low-frequency map (input 2) as its small map, stretched in the kernel by the
// scale after the constants above (dehaze: amount, sx, sy; clarity: radius, amount, sx, sy).
bool FastShadeDehazeMapped(const OrvaneShaderRow& row);
// The same with the stretched map's planes at the row's pixels given (r, g, b; whole vectors);
// with `kept`, the straight planes of what it wrote are left there too (r, g, b; whole vectors),
// and the result says whether every pixel of the row is opaque (alpha exactly 1).
bool FastShadeDehazeMappedLit(const OrvaneShaderRow& row, const float* const* light, float* const* kept = nullptr);
bool FastShadeDehazeClarityMapped(const OrvaneShaderRow& row);
bool FastShadeSkinTune(const OrvaneShaderRow& row);
// The same with input 1 the blur that the smoothed colour is made from: the RGB hybrid smooth at
// the radius of the constant buffer (one float) for the row's pixels, in the kernel.
bool FastShadeSkinTuneSmoothed(const OrvaneShaderRow& row);
bool FastShadeAddSolidColor(const OrvaneShaderRow& row);
bool FastShadePhotoEffect(const OrvaneShaderRow& row);
bool FastShadeDenoiseNLM(const OrvaneShaderRow& row);
// A band of consecutive rows (OrvaneShaderKernel::shadeRows): the same pixels as row by row, the
// weights shared between neighbouring rows.
void FastShadeDenoiseNLMRows(const OrvaneShaderRow* rows, int count);
bool FastShadeDenoiseSWA(const OrvaneShaderRow& row);

// Input 0 of the denoisers as luma, blue and red chroma planes, for kernels that convert an input
// once per drawing (OrvaneShaderKernel::convert).
void PhotoConvertYCbCrRow(const float* bgra, int n, float* out, size_t planeStride);
