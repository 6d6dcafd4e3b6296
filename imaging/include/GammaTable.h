// Gamma lookup tables for 8-bit and 5-bit channel values, and the CPU gamma filter.
#pragma once

#include "ImageFilter.h"

class CGammaTable {
 public:
  CGammaTable() { SetGamma(1.0); }
  // Rebuilds both tables unless `gamma` is the stored one; a gamma at or below 0 is refused.
  void SetGamma(double gamma);
  double GetGamma() const { return m_gamma; }
  void ApplyToColorTable(RGBQUAD* entries, int count) const;
  void Apply555(const WORD* source, WORD* destination, int count) const;
  void Apply24(const BYTE* source, BYTE* destination, int count) const;
  const BYTE* GetTable8() const { return m_table8; }
  const int16_t* GetTable5() const { return m_table5; }

 private:
  double m_gamma = 0.0;
  BYTE m_table8[256] = {};
  int16_t m_table5[32] = {};
};

class CGamma : public CImageFilter {
 public:
  CGamma();
  ~CGamma() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 0; }
  bool CanRunInBands() override { return false; }
  bool WritesIntoSharedOutput() override { return false; }
  bool HasAcceleratedPath(const CFilterParams*) override { return false; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 0; }
  int32_t GetNameStringID() override { return IDS_FILTER_UNKNOWN_NAME; }

  static constexpr int32_t IDS_FILTER_UNKNOWN_NAME = 8134;
};
