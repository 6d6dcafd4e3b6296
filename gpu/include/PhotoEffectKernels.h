// The per-pixel work of the photo effects' pixel shaders, as CPU code on straight RGB colour.
// Each shader of the effects reads its inputs through a PhotoKernelImage (clamped to its edges,
// as the graphs' hard borders and Border effects give them) and writes one output row.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// An RGB image of floats in [0, 1], three per pixel, rows top first.
struct PhotoKernelImage {
  int width = 0, height = 0;
  std::vector<float> rgb;

  PhotoKernelImage() = default;
  PhotoKernelImage(int w, int h) : width(w), height(h), rgb(static_cast<std::size_t>(w) * h * 3, 0.0f) {}
  float* At(int x, int y) { return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3; }
  // The pixel nearest to (x, y) inside the image.
  const float* Clamped(int x, int y) const {
    x = x < 0 ? 0 : (x >= width ? width - 1 : x);
    y = y < 0 ? 0 : (y >= height ? height - 1 : y);
    return rgb.data() + (static_cast<std::size_t>(y) * width + x) * 3;
  }
};

// Luminance weights of the photo shaders.
inline float PhotoLuma(const float* c) { return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2]; }

// Edge-preserving smooth: the blurred copy sampled around each pixel, each sample weighted by how
// close it is to the pixel (on luminance, or on the RGB colour when `luminance` is false).
void ShadeHybridSmoothRow(const PhotoKernelImage& image, const PhotoKernelImage& blurred, float radius,
                          bool luminance, int y, float* out);

// LCE: the local base (the smoothed luminance) goes through the tone curve (256 x 16, row = the
// base) and the detail around it is kept and raised by the amounts.
void ShadeLCEPixel(const float* source, const float* smoothed, const float* curve, float brightening,
                   float darkening, float* out);

// Non-local means on one pyramid level: 3 x 3 patches compared over a 5 x 5 search window (the
// window reaches 3 pixels beyond the output), luminance and chroma weighted apart.
// constants: FactorA, FactorB, luma weight, colour weight.
void ShadeDenoiseNLMRow(const PhotoKernelImage& level, const float* constants, int y, float* out);
// Similarity-weighted average over a radius of 4: constants radius, FactorA, FactorB, luma
// weight, colour weight, spatial fall-off.
void ShadeDenoiseSWARow(const PhotoKernelImage& level, const float* constants, int y, float* out);

// The dehaze shader: the source, its edge-preserving smooth and the low-frequency map (the haze
// light), with the amount.
void ShadeDehazePixel(const float* source, const float* smoothed, const float* lowFrequency, float amount,
                      float* out);
// One clarity level: the image, its blur and the amount mask (the low-frequency map).
void ShadeDehazeClarityPixel(const float* image, const float* blurred, const float* mask, float amount,
                             float* out);
// What the two Scale effects of the dehaze graph give: the image shrunk to 6 x 6 (area average)
// and stretched back to its size (bilinear).
PhotoKernelImage ComputeDehazeLowFrequencyMap(const PhotoKernelImage& image);

// Skin tune: the skin table (256 x 16 x 4 floats) looked up at the source colour (trilinear over
// its 16 levels) gives how much of the smooth to take and how much to brighten.
void ShadeSkinTunePixel(const float* source, const float* smoothed, const float* lut, float* out);
// Add solid colour: colour = {red, green, blue, alpha}; the colour times alpha is added.
void ShadeAddSolidColorPixel(const float* source, const float* colour, float* out);
// The colour filter: the look's texture (512 x 512 R, G, B, A bytes) at the source colour.
void ShadePhotoEffectPixel(const float* source, const uint8_t* lut, int width, int height, float* out);

// A separable Gaussian blur with clamped edges (the graphs' blurs with hard borders), for the
// CPU paths and the tests.
PhotoKernelImage GaussianBlurPhotoImage(const PhotoKernelImage& image, float deviation);

// Whether the processor has what the photo kernels' AVX-512 copies need (F, BW, DQ, VL), and a
// switch that holds the kernels to their AVX2 copies even so (tests compare the two; both give
// the same bits).
bool PhotoKernelsHaveAvx512();
void PhotoKernelsHoldToAvx2(bool hold);
