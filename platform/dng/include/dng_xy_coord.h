// CIE xy chromaticities and the white points the colour code names, with the conversions to and
// from XYZ (Y = 1) and the Bradford adaptation between two whites.
#pragma once

#include "dng_matrix.h"

struct dng_xy_coord {
  double x = 0.0;
  double y = 0.0;
  dng_xy_coord() = default;
  dng_xy_coord(double xx, double yy) : x(xx), y(yy) {}
  bool IsValid() const { return x > 0.0 && y > 0.0; }
};

inline dng_xy_coord StdA_xy_coord() { return dng_xy_coord(0.4476, 0.4074); }
inline dng_xy_coord D50_xy_coord() { return dng_xy_coord(0.3457, 0.3585); }
inline dng_xy_coord D55_xy_coord() { return dng_xy_coord(0.3324, 0.3474); }
inline dng_xy_coord D65_xy_coord() { return dng_xy_coord(0.3127, 0.3290); }
inline dng_xy_coord D75_xy_coord() { return dng_xy_coord(0.2990, 0.3149); }

// The profile connection space is XYZ relative to D50.
inline dng_xy_coord PCStoXY() { return D50_xy_coord(); }
dng_vector_3 XYtoXYZ(const dng_xy_coord& xy);
// A colour with X + Y + Z <= 0 gives D50.
dng_xy_coord XYZtoXY(const dng_vector& XYZ);
dng_vector_3 PCStoXYZ();
// The Bradford matrix that takes colours seen under white1 to the same appearance under white2.
dng_matrix_3by3 MapWhiteMatrix(const dng_xy_coord& white1, const dng_xy_coord& white2);
