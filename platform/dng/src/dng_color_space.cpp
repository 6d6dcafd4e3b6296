/*
 * Builds RGB colour spaces from the chromaticities of their primaries and white, each as a pair of
 * matrices to and from the D50 connection space, and hands out one shared constant object per
 * space.
 */
#include "dng_color_space.h"

#include "dng_xy_coord.h"

void dng_color_space::SetMatrixToPCS(const dng_matrix& toPCS) {
  fMatrixToPCS = toPCS;
  // A singular toPCS leaves this one empty, as Invert then returns an empty matrix.
  fMatrixFromPCS = Invert(toPCS);
}

void dng_color_space::SetPrimaries(double rx, double ry, double gx, double gy, double bx, double by, double wx,
                                   double wy) {
  const dng_vector r = XYtoXYZ(dng_xy_coord(rx, ry)), g = XYtoXYZ(dng_xy_coord(gx, gy)),
                   b = XYtoXYZ(dng_xy_coord(bx, by));
  dng_matrix_3by3 primaries;
  for (uint32_t i = 0; i < 3; ++i) {
    primaries[i][0] = r[i];
    primaries[i][1] = g[i];
    primaries[i][2] = b[i];
  }
  const dng_xy_coord white(wx, wy);
  // Each primary's weight makes (1, 1, 1) the space's white.
  const dng_vector weights = Invert(primaries) * XYtoXYZ(white);
  // Right to left: the weighted primaries give XYZ under the space's own white, then the Bradford
  // matrix moves that white to D50, so RGB (1, 1, 1) lands on the connection space's white.
  SetMatrixToPCS(MapWhiteMatrix(white, PCStoXY()) * primaries * weights.AsDiagonal());
}

dng_space_sRGB::dng_space_sRGB() { SetPrimaries(0.64, 0.33, 0.30, 0.60, 0.15, 0.06, 0.3127, 0.3290); }
const dng_color_space& dng_space_sRGB::Get() {
  // Built once, on the first call, even when threads race for it.
  static const dng_space_sRGB space;
  return space;
}

dng_space_AdobeRGB::dng_space_AdobeRGB() { SetPrimaries(0.64, 0.33, 0.21, 0.71, 0.15, 0.06, 0.3127, 0.3290); }
const dng_color_space& dng_space_AdobeRGB::Get() {
  static const dng_space_AdobeRGB space;
  return space;
}

dng_space_ColorMatch::dng_space_ColorMatch() { SetPrimaries(0.630, 0.340, 0.295, 0.605, 0.150, 0.075, 0.3457, 0.3585); }
const dng_color_space& dng_space_ColorMatch::Get() {
  static const dng_space_ColorMatch space;
  return space;
}

dng_space_ProPhoto::dng_space_ProPhoto() { SetPrimaries(0.7347, 0.2653, 0.1596, 0.8404, 0.0366, 0.0001, 0.3457, 0.3585); }
const dng_color_space& dng_space_ProPhoto::Get() {
  static const dng_space_ProPhoto space;
  return space;
}
