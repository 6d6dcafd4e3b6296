// The four output colour spaces of a RAW develop and their matrices to and from the profile
// connection space (XYZ relative to D50, Bradford-adapted from each space's own white). Each space
// is one object for the process (`Get`); a plain dng_color_space holds matrices given to it.
#pragma once

#include "dng_matrix.h"

class dng_color_space {
 public:
  dng_color_space() = default;
  virtual ~dng_color_space() = default;
  const dng_matrix& MatrixToPCS() const { return fMatrixToPCS; }
  const dng_matrix& MatrixFromPCS() const { return fMatrixFromPCS; }
  // Takes a matrix to PCS and its inverse.
  void SetMatrixToPCS(const dng_matrix& toPCS);

 protected:
  // From the xy of the red, green and blue primaries and of the space's white.
  void SetPrimaries(double rx, double ry, double gx, double gy, double bx, double by, double wx, double wy);

 private:
  dng_matrix fMatrixToPCS;
  dng_matrix fMatrixFromPCS;
};

class dng_space_sRGB : public dng_color_space {
 public:
  static const dng_color_space& Get();
  dng_space_sRGB();
};

class dng_space_AdobeRGB : public dng_color_space {
 public:
  static const dng_color_space& Get();
  dng_space_AdobeRGB();
};

class dng_space_ColorMatch : public dng_color_space {
 public:
  static const dng_color_space& Get();
  dng_space_ColorMatch();
};

class dng_space_ProPhoto : public dng_color_space {
 public:
  static const dng_color_space& Get();
  dng_space_ProPhoto();
};
