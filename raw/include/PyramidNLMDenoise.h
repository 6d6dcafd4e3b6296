// CPyramidNLMDenoise (filter type 51, name 8159): the noise reduction of the photo develop
// pipeline. A colour image (24/32-bit or 64-bit, alpha kept) is split into luminance and two
// chroma planes, a grey image (8/16-bit) is one plane; each plane is denoised coarse to fine
// over a Laplacian pyramid (PlaneDenoise.h). CPyramidNLMDenoiseParams: Strengths = {scale, luma,
// lumaStrength, color, colorStrength}; Levels = {previewLumaDetail, previewColorDetail,
// showDetailMask}; Detail = preserveDetail; Mix = preserveDetailThreshold; Extra1 = useGpu;
// Extra2 = useCaches. Derived: g = min(sqrt(scale), 1), lumaAmount = luma^2 g, colorAmount =
// color^2 g, lumaMix = 0.65 lumaStrength + 0.1, colorMix = 0.65 colorStrength + 0.35,
// lumaPrefilter = min(2 lumaAmount, 1).
// Detail preservation (preserveDetail > 0, no preview): where the blurred edge mask of the
// unfiltered image is bright, a lighter denoise (luma 0.5) is blended back at
// min(200 preserveDetail, 100) per cent; showDetailMask returns that mask instead. A blend that
// fails fails the run. The chroma planes of a run are lent to the lighter denoise of the same run
// only. With useCaches the denoised image, the mask and the lighter denoise are kept for the same
// input image and the same settings (CachedDIBWithParams.h). useGpu runs the Denoise effect.
// Progress: the record's callback within its slice; the detail step takes the last quarter.
#pragma once

#include "CachedDIBWithParams.h"
#include "ImageFilter.h"
#include "PlaneDenoise.h"

namespace denoise {
enum { kScale, kLuma, kLumaStrength, kColor, kColorStrength };
enum { kPreviewLumaDetail, kPreviewColorDetail, kShowDetailMask };
}  // namespace denoise

// The edge magnitude of the blurred grey image (Sobel-like), times `gain` where it exceeds
// trunc(thresholdFraction x 255), as an 8-bit grey image; the outermost rows and columns are 0.
CDIBHandle BuildEdgeMask(CDIBHandle source, float blurRadius, float gain, float thresholdFraction);

class CPyramidNLMDenoise : public CImageFilter {
 public:
  CPyramidNLMDenoise();
  ~CPyramidNLMDenoise() override;

  void SetKeepCaches(int32_t keep) override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 51; }
  int32_t GetNameStringID() override { return 8159; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

  CDIBHandle PreserveDetail(CDIBHandle unfiltered, CDIBHandle denoised, const CPyramidNLMDenoiseParams& params);
  CDIBHandle GetDetailMask(CDIBHandle unfiltered, const CPyramidNLMDenoiseParams& params);
  CDIBHandle GetDetailPreservedImage(CDIBHandle unfiltered, const CPyramidNLMDenoiseParams& params);
  CDIBHandle& RunOnGpu(CDIBHandle& out, const CDIBHandle& source, const CPyramidNLMDenoiseParams& params);

 private:
  CCachedDIBWithParamsDetailPreserve m_detailPreserveCache;
  CCachedDIBWithParamsNoiseRemoved m_noiseRemovedCache;
  CCachedDIBWithParamsPreserveDetailMask m_detailMaskCache;
  ChromaSlots m_chroma;
  // The lighter denoise of a run takes the run's chroma planes instead of clearing them.
  bool m_lendsChroma = false;
  CDIBHandle m_input;  // the image the run was asked for: the caches' input key
};
