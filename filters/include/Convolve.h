// CConvolve (filter type 4, name 8142): an integer convolution of a 24-bit BGR image with an odd
// k x k kernel (CConvolveParams: Kernel, Divisor, Bias, KeepBorder). Every channel sum is divided
// by the divisor when it is neither 0 nor 1, else by the kernel's sum when that is neither 0 nor
// 1, then the bias is added and the result held to 0 .. 255. Pixels within the kernel radius of an
// edge take the kernel's sum times their own value, or with KeepBorder their source value. Kernel
// row 0 meets the lowest stored row of the window. Fails for an even entry count, an even side,
// an image smaller than the kernel or another bit count. Rows run on an OpenMP team.
#pragma once

#include "ImageFilter.h"

class CConvolve : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 4; }
  int32_t GetNameStringID() override { return 8142; }
};
