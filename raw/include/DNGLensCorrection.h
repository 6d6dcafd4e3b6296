// CDNGLensCorrection: the rectilinear lens warp a RAW image carries (radial and tangential terms
// per colour plane about an optical centre) applied to the developed RGB image, one sample position
// per colour plane, so lateral chromatic aberration is corrected in the same pass. 24-bit BGR and
// 64-bit images; the image may be a crop of the full frame (sourceRect, fullWidth, fullHeight).
// Destination pixels whose source lies outside the image come out black.
#pragma once

#include "ImageFilter.h"

class CDNGLensCorrection : public CImageFilter {
 public:
  CDNGLensCorrection();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  bool PreservesAlpha(const CFilterParams*) override { return false; }

  // The part of the uncorrected frame (top-down pixels) that the destination rectangle reads,
  // grown by 5 pixels and held to the frame.
  static void CalcSourceRect(const RECT& dest, RECT& source, const CDNGLensCorrectionParams& params);

  // The pixel pass; false for other layouts than 24 and 64 bits or when cancelled.
  bool ApplyWarp(const CDIBHandle& out, const CDIBHandle& source, const CDNGLensCorrectionParams& params);
};

// Whether the warp does anything that can be carried out: invalid terms (no planes, non-finite
// values) count as no warp.
bool IsDNGWarpActive(const dng_warp_params_rectilinear& warp);
