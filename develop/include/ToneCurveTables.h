// The curve tables of the tone stages: a spline curve sampled into an integer map, three channel
// planes from a master curve and three channel curves with their gammas, the tone and
// exposure-recovery values of one level, and the fixed cross-process curves.
#pragma once

#include <cstdint>
#include <vector>

#include "windows.h"

// m entries of the curve through the n nodes (x, y in 0..1): out[k] = m x curve(k / m), rounded,
// through the natural spline on nodes scaled by 1000. A two-node identity, or fewer than two
// nodes, gives out[k] = k. 0 (out untouched) for more than 256 nodes.
int32_t BuildCurveTable(const void* unused, int32_t n, const double* x, const double* y, int32_t* out, int32_t m);

struct ToneCurveInput {
  int32_t count = 2;
  const double* x = nullptr;
  const double* y = nullptr;
  double gamma = 1.0;  // 0, negative or not finite counts as 1
};

// Three planes of 65536 entries (red, green, blue) of which the first n are written:
// out_k[i] = (RGB(channel_k(i)) / max)^((1 / RGB gamma) / gamma_k) x max, rounded, max = n - 1.
// masterOnly: the channel curves and gammas count as the identity. 0, with the table untouched,
// when a curve has more than 256 nodes.
int32_t BuildChannelCurveTable(WORD* out, const ToneCurveInput& rgb, const ToneCurveInput& red,
                               const ToneCurveInput& green, const ToneCurveInput& blue, int32_t n,
                               int32_t masterOnly);

int32_t ComputeToneValue(int32_t level, double maximum, double half, double white, double black, double contrast,
                         double fill, double low, double high, double offset, double scale);
int32_t ComputeExposureRecoveryValue(int32_t level, int32_t useAlternative, int32_t alternativeLevel, double maximum,
                                     double recovery, double low, double high, double offset, double unused,
                                     double scale, double gain);

// count + 1 entries of the three cross-process curves A (red), B (green) and C (blue): with the
// 16-bit switch into curve16 as A, B, C, 0 per entry, otherwise into curve8 as C, B, A, 0.
void MakeCrossProcessCurves(std::vector<WORD>* curve16, std::vector<BYTE>* curve8, int32_t count, int32_t sixteenBit);
