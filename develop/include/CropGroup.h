// The crop of a develop parameter set ("Crop." keys): a rectangle in fractions of the image after
// the geometry steps, with its proportion constraint.
#pragma once

#include <cstdint>

struct CropGroup {
  int32_t Active = 0;
  int32_t Version = 9;
  int32_t Automatic = 1;
  double Left = 0.0;
  double Top = 0.0;
  double Right = 1.0;
  double Bottom = 1.0;
  int32_t ProportionConstrained = 1;
  int32_t ProportionConstrainedOriginal = 1;
  int32_t ProportionOrientation = 2;
  int32_t ProportionNum = 0;
  int32_t ProportionDen = 0;

  void Reset() { *this = CropGroup(); }
  // The proportion's numerator and denominator take part only when the original proportion is
  // not kept.
  bool IsEqual(const CropGroup& other) const;
};
