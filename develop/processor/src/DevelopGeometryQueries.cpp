/*
 * Predicts the frame the geometry stage will produce, without touching pixels, and converts the
 * settings into the angles, rectangles and scales its filters take. The output size follows the
 * stage's own order: quarter turn, then perspective or straightening, then crop. The fitting
 * search runs that prediction on ever smaller sources. Sizes and crop rectangles must round alike
 * here, because the geometry stage uses the same helpers for the real filters.
 */
#include "DevelopGeometryQueries.h"

#include <algorithm>
#include <cmath>

#include "DevelopParams.h"
#include "DevelopSettingsChecks.h"
#include "DibRotate.h"
#include "DistortionCorrection.h"
#include "FreeAngleRotate.h"
#include "LensFunLibrary.h"
#include "LensRecord.h"
#include "PerspectiveCorrection.h"
#include "PerspectiveGeometry.h"
#include "RAWDevelopSource.h"

void GetPerspectiveQuad(SIZE size, const CDevelopParams& params, POINT corners[4], SIZE& outSize) {
  // The perspective filter's own geometry: the same corrections and straightening, rounded and
  // shifted the same way.
  ComputePerspectiveGeometry(size, params, corners, outSize);
}

// The sum is not brought into one turn: a half turn plus an orientation of 270 gives 450, and a
// left turn alone gives -90. ApplyGeometry normalises it itself.
int32_t DevelopQuarterTurn(const CDevelopParams& params, const RAWDevelopSource& source, bool withCamera) {
  int32_t angle = 0;
  if (params.Rotation->Active) {
    const int32_t r = params.Rotation->Rotate90;
    angle = r == -1 ? -90 : r == 1 ? 90 : r == 2 ? 180 : 0;
  }
  if (withCamera && source.IsRAW) angle += source.RAWInput.Orientation;
  return angle;
}

SIZE GetDevelopOutputSize(SIZE size, int32_t mode, const CDevelopParams& params, const RAWDevelopSource& source) {
  if ((mode != 0 && mode != 3) || !ChangesImageFrame(params, source)) return size;
  const int32_t angle = DevelopQuarterTurn(params, source, true);
  if (angle != 0) size = GetRotatedSize(size, angle);
  // Perspective excludes the straightening branch because its quad already includes the
  // straightening.
  if (IsPerspectiveActive(params)) {
    POINT corners[4];
    GetPerspectiveQuad(size, params, corners, size);
  } else if (IsStraightenActive(params)) {
    size = GetRotatedBoundingSize(size, params.Rotation->StraightenAngle);
  }
  if (IsCropActive(params)) {
    const CropGroup& c = *params.Crop;
    size = SIZE{LONG((c.Right - c.Left) * size.cx + 0.5), LONG((c.Bottom - c.Top) * size.cy + 0.5)};
  }
  return size;
}

// Shrinks the source in steps of one percent until its output fits the target, and returns the
// step before the fitting one. If 98 percent is the first to fit, the 99 percent size comes back,
// so the output still covers the target in at least one direction. A source that fits at once is
// returned whole.
SIZE FitDevelopSourceSize(SIZE target, SIZE source, const CDevelopParams& params, const RAWDevelopSource& record) {
  if (!ChangesImageFrame(params, record)) return target;
  int k = 99;
  SIZE previous = source, current = source, candidate = source, output = source;
  while ((output.cx > target.cx || output.cy > target.cy) && k > 0) {
    previous = current;
    output = GetDevelopOutputSize(candidate, 0, params, record);
    current = candidate;
    candidate = SIZE{LONG(int64_t(source.cx) * k / 100), LONG(int64_t(source.cy) * k / 100)};
    --k;
  }
  return previous;
}

// The width is rounded apart from the left edge, to agree with GetDevelopOutputSize. For 0.25 to
// 0.75 of 1001, left is 250, the width 501 and right 751; right and bottom are then held to the
// image.
RECT DevelopCropRect(const CropGroup& crop, SIZE size) {
  RECT r;
  r.left = LONG(size.cx * crop.Left + 0.5);
  r.right = std::min<LONG>(r.left + LONG((crop.Right - crop.Left) * size.cx + 0.5), size.cx);
  r.top = LONG(size.cy * crop.Top + 0.5);
  r.bottom = std::min<LONG>(r.top + LONG((crop.Bottom - crop.Top) * size.cy + 0.5), size.cy);
  if (r.left < 1) r.left = 0;
  if (r.top < 1) r.top = 0;
  return r;
}

// Returns a percentage. A correction of -50 gives 100 + 5 = 105; 28 on the legacy path gives 100 -
// 2 = 98. Other positive values invert the distortion at half the shorter side over the diagonal,
// which is 0.3 for 3000 by 4000.
int32_t DevelopLensScale(const LensDistortionGroup& lens, SIZE size, bool legacyOnly) {
  const int32_t n = lens.nCorrection;
  if (n < 0) return 100 + n / -10;
  if (lens.bLegacyScaleCalculation || legacyOnly) return 100 + n / -14;
  const double w = size.cx, h = size.cy;
  const double diagonal = std::sqrt(w * w + h * h);
  if (n == 0 || diagonal <= 0.0) return 100;
  const double k = std::min(w, h) * 0.5 / diagonal;
  return int32_t(InvertCubicDistortion(n * 0.01, k) * 100 / k);
}

std::shared_ptr<CLensFunModWrapper> MakeDevelopLensModifier(const AutoLensCorrectionParams& a, bool mapToCorrected) {
  LensFunWrapper::AutoLensCorrectionParams r = ToLensRecord(a, mapToCorrected);
  // The library takes the record's text references (the call hands over the one each text has).
  return std::shared_ptr<CLensFunModWrapper>(CLensFunLibrary::GetInstance()->CreateModWrapper(r));
}

// The result is relative to the rectangle's corner, since left and top are not added: 0.5 across a
// span from 100 to 300 gives 100.
POINT ScalePointToRect(float fx, float fy, const RECT& rect) {
  return POINT{LONG((rect.right - rect.left) * fx + 0.5), LONG((rect.bottom - rect.top) * fy + 0.5)};
}
