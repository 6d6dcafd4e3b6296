// CGaussianBlur, the general-purpose blur (filter type 10, name 8152). 24-bit BGR, 8-bit grey and
// 16-bit grey images are blurred on the CPU with a separable tent kernel whose half-width follows
// the radius, in two passes of running sums (every column, then every row in place), so the cost
// per pixel does not depend on the radius: mode 0 a floating-point tent of fractional half-width
// sqrt((0.75 r)^2 + 1), any other mode an integer tent of half-width trunc(0.75 r + 0.5) + 1.
// 32-bit BGRA and 64-bit RGBA images go to the Direct2D Gaussian blur (deviation r / 3, hard
// border) and have no CPU fallback. Never banded; run through Apply.
//
// Reads CGaussianBlurParams: Radius (negative, NaN or above kMaxRadius: empty result), Mode,
// RenormalizeEdges (weights outside the line are dropped and the rest renormalised; 0 repeats the
// end pixels), and the base's progress callback and slice (lines done of width + height).
#pragma once

#include "ImageFilter.h"

class CGaussianBlur : public CImageFilter {
 public:
  CGaussianBlur();

  static constexpr float kMaxRadius = 100000.0f;

  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 10; }
  int32_t GetNameStringID() override { return 8152; }
  // 24-bit BGR is the only target of a 32-bit BGRA source while feature switch 93 is on.
  CDIBHandle& ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source,
                                       const CFilterParams* params) override;
};
