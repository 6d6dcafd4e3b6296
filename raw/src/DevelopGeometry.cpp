/*
 * Works out the image size after each developing step and carries points of the source image to
 * where they land in the developed one. Compute fills the sizes, and MapPoint, with
 * MapCircleToRect on top of it, reads them, so Compute has to run first. Both follow one order:
 * rotation, then perspective or else straightening, then crop; MapPoint also mirrors before the
 * rotation and applies the lens after it. The Does... tests decide for both which of these steps
 * count.
 */
#include "DevelopGeometry.h"

#include <cmath>

#include "DevelopParams.h"
#include "DibRotate.h"
#include "DistortionCorrection.h"
#include "FreeAngleRotate.h"
#include "LensFunLibrary.h"
#include "LensRecord.h"
#include "PerspectiveCorrection.h"
#include "PerspectiveGeometry.h"

// Works on a clone of the settings, so the crop overrides below leave the caller's object alone.
// cropValues is applied after ignoreCrop and brings its own Active flag, so it wins when both are
// given.
CDevelopGeometry::CDevelopGeometry(const CDevelopParams* params, SIZE size, int32_t extraRotation, int32_t mirror,
                                   int32_t ignoreCrop, const CropGroup* cropValues)
    : sourceSize(size),
      m_params(params ? static_cast<CDevelopParams*>(params->Clone()) : new CDevelopParams(0)),
      m_extraRotation(extraRotation),
      m_mirror(mirror) {
  CropGroup& crop = *m_params->Crop;
  if (ignoreCrop) crop.Active = 0;
  if (cropValues) {
    crop.Active = cropValues->Active;
    crop.Left = cropValues->Left;
    crop.Right = cropValues->Right;
    crop.Top = cropValues->Top;
    crop.Bottom = cropValues->Bottom;
  }
}

CDevelopGeometry::~CDevelopGeometry() = default;

// The extra rotation counts even when the rotation group is off, and the sum is not brought back
// into one turn: Rotate90 = 2 with an extra 270 gives 450.
int CDevelopGeometry::RotationAngle() const {
  const RotationGroup& r = *m_params->Rotation;
  int angle = 0;
  if (r.Active && r.Rotate90 != 0) angle = r.Rotate90 == -1 ? -90 : r.Rotate90 == 1 ? 90 : r.Rotate90 == 2 ? 180 : 0;
  return angle + m_extraRotation;
}

bool CDevelopGeometry::DoesStraighten() const {
  return m_params->Rotation->Active && m_params->Rotation->StraightenAngle != 0.0;
}

bool CDevelopGeometry::DoesPerspective() const {
  const PerspectiveGroup& g = *m_params->Perspective;
  return g.Active && (g.Vertical != 0 || g.Horizontal != 0 || g.TrapezoidH != 0 || g.TrapezoidV != 0);
}

bool CDevelopGeometry::DoesCrop() const {
  const CropGroup& c = *m_params->Crop;
  return c.Active && !(c.Left == 0.0 && c.Top == 0.0 && c.Right == 1.0 && c.Bottom == 1.0);
}

bool CDevelopGeometry::DoesLens() const {
  const LensDistortionGroup& l = *m_params->LensDistortion;
  return l.bActive && (l.bIsAutoCorrectionEnabled || l.nCorrection != 0);
}

void CDevelopGeometry::Compute() {
  rotatedSize = GetRotatedSize(sourceSize, RotationAngle());
  perspectiveSize = rotatedSize;
  if (DoesPerspective()) {
    POINT corners[4];
    ComputePerspectiveGeometry(rotatedSize, *m_params, corners, perspectiveSize);
  }
  straightenedSize = perspectiveSize;
  // Perspective takes the place of straightening, here as in MapPoint; the two must agree, or
  // points would be mapped for another size than the one computed.
  if (DoesStraighten() && !DoesPerspective())
    straightenedSize = GetRotatedBoundingSize(perspectiveSize, m_params->Rotation->StraightenAngle);
  finalSize = straightenedSize;
  if (DoesCrop()) {
    const CropGroup& c = *m_params->Crop;
    finalSize = SIZE{LONG((c.Right - c.Left) * straightenedSize.cx + 0.5),
                     LONG((c.Bottom - c.Top) * straightenedSize.cy + 0.5)};
  }
}

void CDevelopGeometry::MapLens(POINT& p, SIZE size) {
  const LensDistortionGroup& l = *m_params->LensDistortion;
  const int n = l.nCorrection, w = size.cx, h = size.cy;
  int scale = 100;
  // Whole percents by integer division: n = -50 gives 100 + 5 = 105, and the legacy rule gives 100
  // - 3 = 97 for n = 50.
  if (n < 0) {
    scale = 100 - n / 10;
  } else if (l.bLegacyScaleCalculation) {
    scale = 100 - n / 14;
  } else {
    // Half the short side over the diagonal: 1500 / 5000 = 0.3 for 4000 x 3000. An empty size
    // gives a NaN, which fails the u > 0 test and leaves the scale at 100.
    const double u = std::min(w, h) * 0.5 / std::sqrt(double(w) * w + double(h) * h);
    if (u > 0 && n != 0) scale = int(InvertCubicDistortion(n * 0.01, u) * 100 / u);
  }
  if (l.bIsAutoCorrectionEnabled) {
    LensFunWrapper::AutoLensCorrectionParams record = ToLensRecord(*l.AutoLensCorrectionParams, true);
    // The modifier is kept between calls, so mapping many points with one setup creates it once.
    // Height goes before width here and in Initialize.
    const bool same = m_lensModifier && m_lensModifier->IsSameSetup(record, h, w);
    if (!same) {
      m_lensModifier.reset();
      // The library takes the record's text references.
      LensFunWrapper::AddRefRecord(record);
      m_lensModifier.reset(CLensFunLibrary::GetInstance()->CreateModWrapper(record));
      if (m_lensModifier) m_lensModifier->Initialize(h, w);
    }
    // Gives back the references that ToLensRecord made; CreateModWrapper has already released the
    // ones added above.
    LensFunWrapper::ReleaseRecord(record);
  }
  MapPointsToCorrectedImage(size, std::abs(n), n < 0 ? 1 : 0, scale, &p, 1,
                            l.bIsAutoCorrectionEnabled ? m_lensModifier : nullptr);
}

POINT CDevelopGeometry::MapPoint(POINT p) {
  if (m_mirror) p.x = sourceSize.cx - 1 - p.x;
  const int angle = RotationAngle();
  SIZE size = sourceSize;
  if (angle != 0) {
    RotatePoints(sourceSize, angle, &p, 1);
    size = rotatedSize;
  }
  if (DoesLens()) MapLens(p, size);
  if (DoesPerspective()) {
    POINT corners[4];
    SIZE out;
    ComputePerspectiveGeometry(rotatedSize, *m_params, corners, out);
    TransformPointsPerspective(rotatedSize, corners, &p, 1);
  } else if (DoesStraighten()) {
    RotatePointsStraighten(perspectiveSize, straightenedSize, m_params->Rotation->StraightenAngle, &p, 1);
  }
  if (DoesCrop()) {
    const CropGroup& c = *m_params->Crop;
    p.x -= LONG(straightenedSize.cx * c.Left + 0.5);
    p.y -= LONG(straightenedSize.cy * c.Top + 0.5);
  }
  return p;
}

// Turns the offset from the centre of `from` and sets it at the centre of `to`. For 90 degrees a
// becomes 270, S = -1 and C = 0, so an offset of (10, 0) turns into (0, 10).
void CDevelopGeometry::RotatePointsStraighten(SIZE from, SIZE to, double angle, POINT* points, int count) {
  double a = -angle;
  if (a < 0) a += 360;
  const double S = std::sin(a * 0.017453292519943295), C = std::cos(a * 0.017453292519943295);
  const LONG fcx = (from.cx + 1) / 2, fcy = (from.cy + 1) / 2, tcx = (to.cx + 1) / 2, tcy = (to.cy + 1) / 2;
  for (int i = 0; i < count; ++i) {
    const double dx = double(points[i].x - fcx), dy = double(points[i].y - fcy);
    points[i] = POINT{LONG(dy * S + dx * C + tcx + 0.5), LONG(dy * C - dx * S + tcy + 0.5)};
  }
}

// Only the centre goes through MapPoint; the radius is a share of the source diagonal and stays in
// source pixels. The fractions come as left, right, top, bottom, unlike the member order of RECT,
// and can lie outside 0 .. 1 when the circle crosses the border.
void CDevelopGeometry::MapCircleToRect(double fx, double fy, double radius, SIZE target, double fractions[4],
                                       RECT& rect) {
  POINT p{LONG(sourceSize.cx * fx), LONG(sourceSize.cy * fy)};
  p = MapPoint(p);
  const LONG d = LONG(std::sqrt(double(sourceSize.cx) * sourceSize.cx + double(sourceSize.cy) * sourceSize.cy) * radius);
  rect = RECT{p.x - d, p.y - d, p.x + d, p.y + d};
  // An empty developed image has no fractions of its own.
  const double fw = finalSize.cx > 0 ? finalSize.cx : 1, fh = finalSize.cy > 0 ? finalSize.cy : 1;
  fractions[0] = rect.left / fw;
  fractions[1] = rect.right / fw;
  fractions[2] = rect.top / fh;
  fractions[3] = rect.bottom / fh;
  if (target.cx != finalSize.cx || target.cy != finalSize.cy)
    rect = RECT{LONG(target.cx * fractions[0]), LONG(target.cy * fractions[2]), LONG(target.cx * fractions[1]),
                LONG(target.cy * fractions[3])};
}
