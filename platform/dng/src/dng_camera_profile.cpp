/*
 * Gives the colour temperature of an illuminant code and checks that a profile's matrices fit a
 * camera's channel count, which dng_color_spec does before it copies any of them.
 */
#include "dng_camera_profile.h"

#include <cmath>

double dng_camera_profile::IlluminantToTemperature(uint32_t light) {
  switch (light) {
    case lsStandardLightA:
    case lsTungsten:
      return 2856.0;
    case lsISOStudioTungsten:
      return 3200.0;
    case lsWarmWhiteFluorescent:
      return 3000.0;
    case lsWhiteFluorescent:
      return 3500.0;
    case lsCoolWhiteFluorescent:
    case lsFluorescent:
      return 4150.0;
    case lsStandardLightB:
      return 4874.0;
    case lsD50:
    case lsDayWhiteFluorescent:
      return 5003.0;
    case lsD55:
    case lsDaylight:
    case lsFineWeather:
    case lsFlash:
      return 5503.0;
    case lsDaylightFluorescent:
      return 6430.0;
    case lsD65:
    case lsCloudyWeather:
      return 6504.0;
    case lsStandardLightC:
      return 6774.0;
    case lsD75:
    case lsShade:
      return 7504.0;
    default:
      // 0 marks a code with no listed temperature; dng_color_spec takes up a second matrix set
      // only if both temperatures it reads are above 0.
      return 0.0;
  }
}

namespace {

bool Finite(const dng_matrix& m) {
  for (uint32_t r = 0; r < m.Rows(); ++r)
    for (uint32_t c = 0; c < m.Cols(); ++c)
      if (!std::isfinite(m[r][c])) return false;
  return true;
}

// An empty matrix passes, since these matrices are optional; one that is present must have exactly
// this shape.
bool Shaped(const dng_matrix& m, uint32_t rows, uint32_t cols) {
  return m.IsEmpty() || (m.Rows() == rows && m.Cols() == cols && Finite(m));
}

}  // namespace

bool dng_camera_profile::IsValid(uint32_t channels) const {
  if (channels < 2 || channels > 4) return false;
  // The first colour matrix is required: an empty one fails the row count.
  if (fColorMatrix1.Rows() != channels || fColorMatrix1.Cols() != 3 || !Finite(fColorMatrix1)) return false;
  return Shaped(fColorMatrix2, channels, 3) && Shaped(fForwardMatrix1, 3, channels) &&
         Shaped(fForwardMatrix2, 3, channels) && Shaped(fCameraCalibration1, channels, channels) &&
         Shaped(fCameraCalibration2, channels, channels);
}
