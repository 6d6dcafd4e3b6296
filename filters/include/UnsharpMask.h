// CUnsharpMask (filter type 40): sharpens the luminance with a band-limited unsharp mask: the
// push away from the blurred value grows with the difference up to the threshold and fades out
// over the detail band, so fine detail gains and strong edges get no halo. Colour images are
// sharpened on the Y plane of a YCbCr split; the planes and the blurred luminance are kept for
// the next run with the same radius (ClearCaches before feeding another image). 64-bit images
// may take a fast path with a small tent kernel. Edge masking mixes the unsharpened source back
// where a Sobel edge mask of the image is weak, or shows the mixing weight as a grey preview.
// 8- and 16-bit grey, 24-, 32- and 64-bit; alpha is the source's. Not banded.
#pragma once

#include "ImageFilter.h"

class CUnsharpMask : public CImageFilter {
 public:
  CUnsharpMask();
  ~CUnsharpMask() override;
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 40; }
  int32_t GetNameStringID() override { return 8134; }
  bool CanRunInBands() override { return false; }
  bool WritesIntoSharedOutput() override { return false; }
  int32_t GetBandOverlap(int, const CFilterParams*) override { return 0; }
  // Drops the planes, the edge mask and the blurred luminance.
  void ClearCaches();

 private:
  CDIBHandle BlurredLuminance(const CUnsharpMaskParams& p);
  bool Sharpen(const CDIBHandle& output, const CUnsharpMaskParams& p, bool wide);
  bool SharpenFast(const CDIBHandle& output, const CUnsharpMaskParams& p);
  // False when cancelled while blending or when the fitted mask does not cover the output.
  bool MaskEdges(const CDIBHandle& source, const CDIBHandle& output, const CUnsharpMaskParams& p);
  void BuildEdgeMask(const CDIBHandle& input, const CUnsharpMaskParams& p);

  CDIBHandle m_y, m_cb, m_cr;
  CDIBHandle m_edgeMask;
  int32_t m_edgeBaseWidth = -1, m_edgeBaseHeight = -1;
  RECT m_edgeRect = {0, 0, 0, 0};
  int32_t m_edgeCrop = 0;
  double m_marks[7] = {0.0, 0.0, 0.0, 0.0, 0.0, 0.0, 1.0};  // s, p0 .. p4, e
};
