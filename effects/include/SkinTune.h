// CSkinTune (filter type 63, name 8238): smoother, brighter skin tones (CSkinTuneParams) through
// the GPU skin-tune effect, on 64-bit RGBA and 32-bit BGRA images. The radius property is
// (radius² x 0.02 + 0.0005) scaled by the diagonal of the reference image over the source's, so a
// preview looks like the full image. The context, uploaded source and effect stay from run to run.
#pragma once

#include <memory>

#include "ImageFilter.h"

class CD2DEffectRunner;

class CSkinTune : public CImageFilter {
 public:
  CSkinTune();
  ~CSkinTune() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 63; }
  int32_t GetNameStringID() override { return 8238; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

  // The radius property for a source of this size.
  static float RadiusProperty(const CSkinTuneParams& params, int width, int height);

 private:
  std::unique_ptr<CD2DEffectRunner> m_runner;
};
