#include "dng_xy_coord.h"

dng_vector_3 XYtoXYZ(const dng_xy_coord& xy) {
  const double x = xy.x, y = xy.y > 1e-6 ? xy.y : 1e-6;
  return dng_vector_3(x / y, 1.0, (1.0 - x - y) / y);
}

dng_xy_coord XYZtoXY(const dng_vector& XYZ) {
  if (XYZ.Count() != 3) return D50_xy_coord();
  const double sum = XYZ[0] + XYZ[1] + XYZ[2];
  if (!(sum > 0.0)) return D50_xy_coord();
  return dng_xy_coord(XYZ[0] / sum, XYZ[1] / sum);
}

dng_vector_3 PCStoXYZ() { return XYtoXYZ(PCStoXY()); }

dng_matrix_3by3 MapWhiteMatrix(const dng_xy_coord& white1, const dng_xy_coord& white2) {
  // The Bradford cone response matrix.
  const dng_matrix_3by3 bradford(0.8951, 0.2664, -0.1614, -0.7502, 1.7135, 0.0367, 0.0389, -0.0685, 1.0296);
  const dng_vector w1 = bradford * XYtoXYZ(white1);
  const dng_vector w2 = bradford * XYtoXYZ(white2);
  dng_matrix_3by3 scale;
  for (uint32_t i = 0; i < 3; ++i) {
    // Ratios are held to a sane range, so that a wild white cannot blow the colours up.
    double r = w1[i] > 0.0 ? w2[i] / w1[i] : 10.0;
    scale[i][i] = r < 0.1 ? 0.1 : (r > 10.0 ? 10.0 : r);
  }
  return dng_matrix_3by3(Invert(bradford) * scale * bradford);
}
