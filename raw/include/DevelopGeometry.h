// Where the develop pipeline's geometry puts things, without touching pixels: the image size after
// each geometric stage (rotation, perspective, straighten, crop) and the place a source point
// lands in the developed image (mirror, rotation, lens distortion, perspective, straighten, crop).
// Used by one thread at a time.
#pragma once

#include <cstdint>
#include <memory>

#include "WinBase.h"

class CDevelopParams;
class CLensFunModWrapper;
struct CropGroup;

class CDevelopGeometry {
 public:
  // params may be null (the defaults); it is copied. ignoreCrop makes the copy's crop inactive;
  // cropValues, when given, replace the copy's crop Active, Left, Top, Right and Bottom.
  CDevelopGeometry(const CDevelopParams* params, SIZE sourceSize, int32_t extraRotation, int32_t mirror,
                   int32_t ignoreCrop, const CropGroup* cropValues);
  ~CDevelopGeometry();
  CDevelopGeometry(const CDevelopGeometry&) = delete;
  CDevelopGeometry& operator=(const CDevelopGeometry&) = delete;

  // Fills the stage sizes; call before the other operations.
  void Compute();
  // A source point (top-down pixels) in the developed image; nothing is clipped.
  POINT MapPoint(POINT p);
  // A circle given by its centre in fractions of the source size and its radius in fractions of
  // the source diagonal: the square around it as fractions of finalSize (left, right, top,
  // bottom) and in pixels of an image of `target` size.
  void MapCircleToRect(double fx, double fy, double radius, SIZE target, double fractions[4], RECT& rect);
  // The straighten step: points of an image of size `from` into the rotated image of size `to`.
  static void RotatePointsStraighten(SIZE from, SIZE to, double angle, POINT* points, int count);

  SIZE sourceSize{0, 0};
  SIZE rotatedSize{0, 0};
  SIZE perspectiveSize{0, 0};
  SIZE straightenedSize{0, 0};
  SIZE finalSize{0, 0};

 private:
  int RotationAngle() const;
  bool DoesStraighten() const;
  bool DoesPerspective() const;
  bool DoesCrop() const;
  bool DoesLens() const;
  void MapLens(POINT& p, SIZE size);

  std::unique_ptr<CDevelopParams> m_params;
  std::shared_ptr<CLensFunModWrapper> m_lensModifier;
  int32_t m_extraRotation = 0;
  int32_t m_mirror = 0;
};
