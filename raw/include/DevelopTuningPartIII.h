// CDevelopTuningPartIII (filter type 52): the last tonal pass of a development, in one pass over
// the pixels: clarity (global and painted with the tuning lists), soft focus, the post-crop
// vignette and, on colour layouts, a colour matrix between two transfer curves, the clipping
// indicator and the tuning-mask overlay. 8- and 16-bit grey, 24-bit BGR and 64-bit RGBA (alpha
// untouched); only the crop rectangle is processed when one is given.
#pragma once

#include <vector>

#include "ImageFilter.h"

class CDevelopTuningPartIII : public CImageFilter {
 public:
  CDevelopTuningPartIII();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 52; }
  bool PreservesAlpha(const CFilterParams*) override { return false; }

  // The vignette shape of one run: signed distance of an offset from the shape (negative inside).
  struct VignetteShape {
    double u, ax, ay, ix, iy, ox, oy, tau, roundness;
  };
  static VignetteShape MakeVignetteShape(double radius, double feathering, double roundness, int w, int h);
  static double PostCropVignetteDistance(double dx, double dy, const VignetteShape& shape);

  // The clarity weight by tone and response by detail magnitude (N = 256 or 65536 entries).
  const std::vector<double>& MidtoneWeight() const { return m_pMidtoneWeight; }
  const std::vector<double>& DetailResponse() const { return m_pDetailResponse; }

 private:
  template <class T>
  bool ProcessImage(const CDIBHandle& work, const CDevelopTuningPartIIIParams& p);

  std::vector<double> m_pMidtoneWeight;
  std::vector<double> m_pDetailResponse;
  double m_dProgressStart = 0.0, m_dProgressBlurStart = 0.0, m_dProgressPixelStart = 0.0, m_dProgressEnd = 1.0;
  std::vector<int32_t> m_pTransferIn, m_pTransferOut;
};
