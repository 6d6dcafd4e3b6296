// CPhotoEffect (filter type 67, name 8240): one of the 21 colour looks of the look catalogue
// (CPhotoEffectParams::Effect, 0..20) through the GPU photo-effect, on 64-bit RGBA and 32-bit BGRA
// images; other indexes and any GPU failure give an empty result.
#pragma once

#include "ImageFilter.h"

class CPhotoEffect : public CImageFilter {
 public:
  CPhotoEffect();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 67; }
  int32_t GetNameStringID() override { return 8240; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
};
