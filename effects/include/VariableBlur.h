// CVariableBlur (filter type 49, name 8152): a blur whose radius changes from pixel to pixel,
// made of repeated horizontal and vertical box passes over prefix sums. Mask mode
// (CVariableBlurParams: strength, an 8-bit mask of the image's size, the number of
// passes): mask 0 leaves a pixel, 255 blurs it by 0.7 x strength over the passes,
// between whole radii the box means of R - 1 and R are mixed. Works on 24-bit, 64-bit (blurred
// pixels opaque), 8- and 16-bit grey images (16-bit grey runs as 64-bit); 64-bit and 16-bit grey
// images are limited to 65535 pixels a side. Detail mode (developParams, 24- and 64-bit): the
// develop settings' sharpening amount plus the detail brushes', gradients' and radial gradients'
// sharpness under their masks blurs where it is negative (within the image region of the detail
// brushes, when set); showDetailMask tints the first shown detail mask's area.
#pragma once

#include <atomic>

#include "ImageFilter.h"

namespace filters {
class CLoopProgress;
}

class CVariableBlur : public CImageFilter {
 public:
  CVariableBlur();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 49; }
  int32_t GetNameStringID() override { return 8152; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }

 private:
  void ReportLine(int chunk, filters::CLoopProgress& loop, const CVariableBlurParams& p, int64_t units = 1);
  bool BlurWithMask(CDIB* output, const CDIB* passSource, const CDIB* mask, const CVariableBlurParams& p);
  bool BlurWithDetailMasks(CDIB* output, const CDIB* passSource, const CVariableBlurParams& p, bool firstPass);
  static void TintDetailMask(CDIB* output, const CDIB* passSource, const CVariableBlurParams& p, int W, int H,
                             int rowOffset, int columnOffset, int maskRow, int maskColumn, double scale);

  std::atomic<int64_t> m_rowsDone{0};
  int64_t m_rowsTotal = 0;
};
