// CFreeAngleRotate (filter type 21, name 8151): rotates an image by any angle in degrees into the
// bounding box of the rotated picture, the corners in a background colour (or transparent for 32-
// and 64-bit images); nearest, bilinear or bicubic sampling. The source may be one tile of a larger
// image and the output one tile of the rotated image, so that only a kept crop is computed. 8-bit
// grey, 24-, 32- and 64-bit images; alpha is rotated with the picture. Not banded: output rows run
// on OpenMP threads. Progress: (data, rows done, output height) from thread 0.
#pragma once

#include "ImageFilter.h"

class CFreeAngleRotate : public CImageFilter {
 public:
  CFreeAngleRotate();
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override;
  int32_t GetFilterType() override { return 21; }
  int32_t GetNameStringID() override { return 8151; }
  bool PreservesAlpha(const CFilterParams*) override { return true; }
  SIZE GetOutputSize(const CDIBHandle& source, const CFilterParams* params) override;
};

// The bounding box of a size.cx x size.cy rectangle rotated by `angle` degrees.
SIZE GetRotatedBoundingSize(SIZE size, double angle);
// Moves `count` points of an image of `size`, in place, to where the rotation by `angle` puts them.
void MapPointsToRotatedImage(SIZE size, double angle, POINT* points, int count);
