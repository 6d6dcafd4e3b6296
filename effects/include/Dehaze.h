// CDehaze (filter type 64, name 8244): removes haze (CDehazeParams::Amount, 0..1) through the GPU
// dehaze effect, on 64-bit RGBA and 32-bit BGRA images. The filter keeps its context, uploaded
// source and effect from run to run and sets the properties anew each time.
#pragma once

#include <memory>

#include "ImageFilter.h"

class CD2DEffectRunner;

class CDehaze : public CImageFilter {
 public:
  CDehaze();
  ~CDehaze() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 64; }
  int32_t GetNameStringID() override { return 8244; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

 private:
  std::unique_ptr<CD2DEffectRunner> m_runner;
};
