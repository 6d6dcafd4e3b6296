// CCrop (filter type 55, name 8206): cuts the rectangle of a CCropParams (pixels from the top-left
// corner of the picture as displayed, right and bottom exclusive) out of an image of any format,
// keeping its bit count, palette and 16-bit grey flag; 1- and 4-bit rows are repacked from the
// rectangle's left pixel. A rectangle outside the image or empty fails the run. A target DIB in
// the record (of the source's bit count and at least the rectangle's size) receives the rows
// instead of a new image. Progress: the record's callback within its slice, in whole percent.
#pragma once

#include "ImageFilter.h"

class CCrop : public CImageFilter {
 public:
  CCrop();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 55; }
  int32_t GetNameStringID() override { return 8206; }
};
