// CDistortionCorrection (filter type 22, name 8149): corrects a photo's geometry in one resampling
// pass: radial distortion by a cubic model or fisheye distortion by an arctangent model, a zoom
// about the centre, lateral chromatic aberration (own radial scales for red and blue), the
// geometry of a lens profile's modifier and a defringe step that desaturates coloured fringes
// near edges (on a cached, blurred edge map). The source may be one tile of a larger image.
// 8-bit grey, 24-, 32- and 64-bit; not banded, rows on OpenMP threads rounding down.
// Progress: (data, rows done, height) from thread 0.
#pragma once

#include <memory>

#include "ImageFilter.h"

class CLensFunModWrapper;

class CDistortionCorrection : public CImageFilter {
 public:
  CDistortionCorrection();
  ~CDistortionCorrection() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 22; }
  int32_t GetNameStringID() override { return 8149; }
  bool CanRunInBands() override { return false; }
  bool WritesIntoSharedOutput() override { return false; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 0; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

 private:
  // The blurred edge map of the source, from the cache when its key matches; empty on failure.
  CDIBHandle EdgeMap(const CDIBHandle& source, const CDistortionCorrectionParams& p, float& radius);

  CDIBHandle m_edgeMap;
  SIZE m_edgeFullSize{-1, -1};
  RECT m_edgeTile{0, 0, 0, 0};
  float m_edgeRadius = 1.0f;
  float m_hueWeights[256];
};

// The radius r with r + k r^3 = d (d itself for k = 0).
double InvertCubicDistortion(double k, double d);
// Moves points of the corrected image, in place, to the source image (and the other way);
// `modifier` may be null.
void MapPointsToSourceImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                            std::shared_ptr<CLensFunModWrapper> modifier);
void MapPointsToCorrectedImage(SIZE size, int amount, int model, int scale, POINT* points, int count,
                               std::shared_ptr<CLensFunModWrapper> modifier);
