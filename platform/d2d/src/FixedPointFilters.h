// The renderer's fixed-point Gaussian blur on 16-bit values, sixteen lanes a step with AVX2 (the
// same sums one value at a time elsewhere, so either gives the same bits). 1.0 is 16256; weights
// are Q15 (32768 is 1.0). Each output is its centre plus every tap pair's differences from the
// centre times the pair's weight, each product rounded to the nearest unit, clamped to 0 .. 1: flat
// areas stay exactly flat and two differences always fit 16 bits. A result is within a fraction
// of an 8-bit level of the float filter's.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace d2dsw {

constexpr int kFixedOne = 16256;         // 1.0
constexpr float kFixedMaxSigma = 50.0f;  // beyond this the weights are too small for Q15 (radius 150)

// The Gaussian of deviation sigma over +-ceil(3 sigma) as Q15 weights, centre first, the centre
// and twice the others summing to exactly 32768.
std::vector<int16_t> FixedGaussianWeights(float sigma, int& radius);

// out[i] = in[i] + sum_k w[k] (in[i - 4k] + in[i + 4k] - 2 in[i]) for n values (4 per pixel); `in`
// points at the centre tap of out[0] with `radius` pixels readable on either side.
void FixedSymmetricRow(const int16_t* in, const int16_t* w, int radius, int n, int16_t* out);
// The same down `count` rows of n values: input rows `stride` values apart, `top` the first tap
// of the first output row.
void FixedSymmetricColumns(const int16_t* top, size_t stride, const int16_t* w, int radius, int n, int count,
                           int16_t* out, size_t outStride);

// Conversions: floats (premultiplied, 0..1) to fixed values, false when one lies outside 0..1
// (the float filter then takes over); fixed values back to floats.
bool FixedFromFloats(const float* in, int n, int16_t* out);
void FixedToFloats(const int16_t* in, int n, float* out);

}  // namespace d2dsw
