#include "DevelopGeometryQueries.h"

#include <algorithm>
#include <cmath>

#include "DevelopParams.h"
#include "DevelopSettingsChecks.h"
#include "DibRotate.h"
#include "DistortionCorrection.h"
#include "FreeAngleRotate.h"
#include "LensFunLibrary.h"
#include "PerspectiveCorrection.h"
#include "PerspectiveGeometry.h"
#include "RAWDevelopSource.h"

namespace {

// Carries the four points through the warp that takes the image rectangle onto (cx, cy).
void WarpOnto(SIZE size, const double cx[4], const double cy[4], double x[4], double y[4]) {
  TransformCoordsPerspective(size, cx, cy, x, y, 4);
}

LensFunWrapper::LensText ToText(const CString& s) {
  return LensFunWrapper::MakeText(reinterpret_cast<const char16_t*>(s.GetString()), s.GetLength());
}

}  // namespace

void BuildPerspectiveQuad(SIZE size, const CDevelopParams& params, double x[4], double y[4]) {
  const double W = size.cx, H = size.cy;
  const PerspectiveGroup& g = *params.Perspective;
  {
    const double u = g.Vertical * H * 0.004, v = std::min(u, 0.0), e = std::fabs(u / 12), p = std::max(u, 0.0);
    const double cx[4] = {x[0], x[1], x[2], x[3]};
    const double cy[4] = {y[0] - v - e, y[1] + p - e, y[2] - p + e, y[3] + v + e};
    WarpOnto(size, cx, cy, x, y);
  }
  {
    const double a = g.Horizontal * W * 0.004, b = std::min(a, 0.0), e = std::fabs(a / 12), p = std::max(a, 0.0);
    const double cx[4] = {x[0] - b - e, x[1] + b + e, x[2] - p + e, x[3] + p - e};
    const double cy[4] = {y[0], y[1], y[2], y[3]};
    WarpOnto(size, cx, cy, x, y);
  }
  {
    const double d = g.TrapezoidH * W * 0.002;
    const double cx[4] = {x[0] + d, x[1] + d, x[2] - d, x[3] - d};
    const double cy[4] = {y[0], y[1], y[2], y[3]};
    WarpOnto(size, cx, cy, x, y);
  }
  {
    const double t = g.TrapezoidV * H * 0.002;
    const double cx[4] = {x[0], x[1], x[2], x[3]};
    const double cy[4] = {y[0] - t, y[1] + t, y[2] + t, y[3] - t};
    WarpOnto(size, cx, cy, x, y);
  }
}

void RotateQuad(double x[4], double y[4], double angle) {
  const double cx = (*std::min_element(x, x + 4) + *std::max_element(x, x + 4)) / 2;
  const double cy = (*std::min_element(y, y + 4) + *std::max_element(y, y + 4)) / 2;
  const double a = angle * 0.017453292519943295, c = std::cos(a), s = std::sin(a);
  for (int i = 0; i < 4; ++i) {
    const double dx = x[i] - cx, dy = y[i] - cy;
    x[i] = c * dx - s * dy + cx;
    y[i] = s * dx + c * dy + cy;
  }
}

void GetPerspectiveQuad(SIZE size, const CDevelopParams& params, POINT corners[4], SIZE& outSize) {
  // The perspective filter's own geometry: the same corrections and straightening, rounded and
  // shifted the same way.
  ComputePerspectiveGeometry(size, params, corners, outSize);
}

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
  LensFunWrapper::AutoLensCorrectionParams r = LensFunWrapper::DefaultRecord();
  r.strCameraMaker = ToText(a.strCameraMaker);
  r.m_strCameraModel = ToText(a.m_strCameraModel);
  r.m_strLensMaker = ToText(a.m_strLensMaker);
  r.m_strLensModel = ToText(a.m_strLensModel);
  r.m_dFocalLength = a.m_dFocalLength;
  r.m_dAperture = a.m_dAperture;
  r.m_dFocalDistance = a.m_dFocalDistance;
  r.m_dScale = a.m_dScale;
  r.m_bMapToCorrected = mapToCorrected;
  r.m_bReserved = a.m_bReserved;
  r.m_eDistModel = a.m_eDistModel;
  for (int i = 0; i < 3; ++i) r.m_dDistortionTerms[i] = a.m_dDistortionTerms[i];
  r.m_bDoTCA = a.m_bDoTCA != 0;
  r.m_eTCAModel = a.m_eTCAModel;
  for (int i = 0; i < 6; ++i) r.m_dTCATerms[i] = a.m_dTCATerms[i];
  // The library takes the record's text references (the call hands over the one each text has).
  return std::shared_ptr<CLensFunModWrapper>(CLensFunLibrary::GetInstance()->CreateModWrapper(r));
}

POINT ScalePointToRect(float fx, float fy, const RECT& rect) {
  return POINT{LONG((rect.right - rect.left) * fx + 0.5), LONG((rect.bottom - rect.top) * fy + 0.5)};
}
