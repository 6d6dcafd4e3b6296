// CResample, the filtered resizer (filter type 7, name 8162), run through Apply with a
// CResampleParams: the target size (Width, Height) and the method: 0 box, 1 triangle, 2 Hermite,
// 3 bell, 4 cubic B-spline, 5 (default) Lanczos3, 6 Mitchell (the separable engine,
// ResampleSeparable.h); 7 the high-quality scaler (ResampleHighQuality.h, targets of 8 x 8 and
// more, 24- and 64-bit images; Sharpness, HueAdaptive); 8 nearest neighbour for 8-bit grey
// sources; 9 the Direct2D scale effect in high-quality cubic mode for 32-bit BGRA and 64-bit RGBA
// sources. Other cases, and a failed GPU run (traced), resample as method 5. Never banded.
//
// A target DIB in the record receives the result when it has the target size (else the run
// fails); the separable engine then writes its rows [FirstRow, EndRow), or every row when both
// are 0. Progress goes to the record's callback within its slice.
#pragma once

#include <memory>

#include "ImageFilter.h"

class CResample : public CImageFilter {
 public:
  CResample();

  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  // Method 7 takes only 24-bit BGR and 64-bit RGBA.
  bool IsFormatSupported(int format, const CFilterParams* params) override;
  int32_t GetFilterType() override { return 7; }
  SIZE GetOutputSize(const CDIBHandle& source, const CFilterParams* params) override;
  int32_t GetNameStringID() override { return 8162; }
  bool PreservesAlpha(const CFilterParams* params) override;
  // 1 when the thread limit is 1, else 2: the filter is never banded.
  int32_t GetThreadCount() override { return ThreadLimit == 1 ? 1 : 2; }
  CDIBHandle& ConvertToSupportedFormat(CDIBHandle& out, const CDIBHandle& source,
                                       const CFilterParams* params) override;

  // Method 9: the Direct2D scale effect; empty on any failure.
  CDIBHandle IP_HighQualityCubicOnGPU(const CDIBHandle& source, const std::shared_ptr<CResampleParams>& params);
};

// Method 8 on an 8-bit grey source: target pixel (j, i) is source pixel
// (rint(j x sw / tw), rint(i x sh / th)), held to the image; empty when cancelled.
CDIBHandle ResampleNearestGrey(const CDIBHandle& source, const CResampleParams& params);
