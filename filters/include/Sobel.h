// CSobel (filter type 2, name 8167): per channel of a 24-bit BGR image the larger of the
// horizontal and vertical Sobel gradient magnitudes, held to 255; the outermost rows and columns
// of the image are black. Runs in bands that write into one shared output: with a target DIB in
// the record (the source's size, 24 bits) only its rows [FirstRow, EndRow) are made (both 0:
// every row), reading the whole source. Progress every tenth row: (data, row, image height).
#pragma once

#include "ImageFilter.h"

class CSobel : public CImageFilter {
 public:
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 2; }
  bool CanRunInBands() override { return true; }
  bool WritesIntoSharedOutput() override { return true; }
  int32_t GetNameStringID() override { return 8167; }
};
