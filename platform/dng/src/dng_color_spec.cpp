/*
 * Turns a camera profile into the matrices between camera colours and the D50 connection space for
 * a chosen white. The constructor copies and orders the profile's matrices, then calls SetWhiteXY,
 * which has FindXYZtoCamera blend them for that white and derives the camera white and both
 * conversions. NeutralToXY goes the other way, from a camera neutral to a white, and changes no
 * state.
 */
#include "dng_color_spec.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "dng_temperature.h"

namespace {

// g is the weight of a. If one side is empty the other is used whole, because operator+ returns an
// empty matrix for unequal shapes.
dng_matrix Blend(const dng_matrix& a, const dng_matrix& b, double g) {
  if (a.IsEmpty()) return b;
  if (b.IsEmpty()) return a;
  return g * a + (1.0 - g) * b;
}

dng_matrix IdentityOr(const dng_matrix& m, uint32_t n) {
  if (!m.IsEmpty()) return m;
  dng_matrix identity;
  identity.SetIdentity(n);
  return identity;
}

// Rows scaled so that the forward matrix takes (1, ..., 1) to the PCS white.
dng_matrix NormalizeForwardMatrix(const dng_matrix& fm) {
  if (fm.IsEmpty()) return fm;
  dng_vector ones(fm.Cols());
  for (uint32_t i = 0; i < ones.Count(); ++i) ones[i] = 1.0;
  const dng_vector sums = fm * ones;
  const dng_vector white = PCStoXYZ();
  dng_matrix out(fm);
  for (uint32_t r = 0; r < fm.Rows(); ++r) {
    // No factor can bring a zero row sum to the white, so the matrix is dropped; SetWhiteXY
    // inverts the colour matrix when no forward matrix is left.
    if (sums[r] == 0.0) return dng_matrix();
    for (uint32_t c = 0; c < fm.Cols(); ++c) out[r][c] *= white[r] / sums[r];
  }
  return out;
}

}  // namespace

dng_color_spec::dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile)
    : fChannels(negative.ColorChannels()) {
  if (!profile || !profile->IsValid(fChannels)) return;
  fValid = true;
  fColorMatrix1 = profile->ColorMatrix1();
  fForwardMatrix1 = NormalizeForwardMatrix(profile->ForwardMatrix1());
  fCalibration1 = profile->CameraCalibration1();
  const double t1 = profile->CalibrationTemperature1(), t2 = profile->CalibrationTemperature2();
  if (profile->HasColorMatrix2() && t1 > 0.0 && t2 > 0.0 && t1 != t2) {
    fColorMatrix2 = profile->ColorMatrix2();
    fForwardMatrix2 = NormalizeForwardMatrix(profile->ForwardMatrix2());
    fCalibration2 = profile->CameraCalibration2();
    fTemperature1 = t1;
    fTemperature2 = t2;
    // FindXYZtoCamera relies on fTemperature1 being the lower one, so the matrices are swapped
    // along with the temperatures.
    if (t1 > t2) {
      std::swap(fTemperature1, fTemperature2);
      std::swap(fColorMatrix1, fColorMatrix2);
      std::swap(fForwardMatrix1, fForwardMatrix2);
      std::swap(fCalibration1, fCalibration2);
    }
  }
  const dng_vector& balance = negative.AnalogBalance();
  fAnalogBalance = balance.Count() == fChannels ? balance.AsDiagonal() : IdentityOr(dng_matrix(), fChannels);
  // Comes last, because it reads the matrices, temperatures and analog balance set above.
  SetWhiteXY(D50_xy_coord());
}

dng_matrix dng_color_spec::FindXYZtoCamera(const dng_xy_coord& white, dng_matrix* forward,
                                           dng_matrix* calibration) const {
  dng_matrix cm = fColorMatrix1, fm = fForwardMatrix1, cc = fCalibration1;
  if (!fColorMatrix2.IsEmpty()) {
    // Weight by inverse temperature between the two illuminants, held at the ends.
    const double t = dng_temperature(white).Temperature();
    // g is the share of the lower-temperature matrices. For 2856 K and 6504 K, a white at 4000 K
    // gives (0.000250 - 0.000154) / (0.000350 - 0.000154), about 0.49, where a blend linear in
    // kelvin would give 0.69.
    double g = 1.0;
    if (t >= fTemperature2)
      g = 0.0;
    else if (t > fTemperature1)
      g = (1.0 / t - 1.0 / fTemperature2) / (1.0 / fTemperature1 - 1.0 / fTemperature2);
    cm = Blend(fColorMatrix1, fColorMatrix2, g);
    fm = Blend(fForwardMatrix1, fForwardMatrix2, g);
    cc = Blend(fCalibration1, fCalibration2, g);
  }
  cc = IdentityOr(cc, fChannels);
  if (forward) *forward = fm;
  if (calibration) *calibration = cc;
  return fAnalogBalance * cc * cm;
}

void dng_color_spec::SetWhiteXY(const dng_xy_coord& white) {
  fWhiteXY = white;
  if (!fValid) return;
  dng_matrix forward, calibration;
  const dng_matrix xyzToCamera = FindXYZtoCamera(white, &forward, &calibration);

  fCameraWhite = xyzToCamera * XYtoXYZ(white);
  const double largest = fCameraWhite.MaxEntry();
  for (uint32_t i = 0; i < fCameraWhite.Count(); ++i)
    fCameraWhite[i] = std::clamp(largest > 0.0 ? fCameraWhite[i] / largest : 1.0, 0.001, 1.0);

  // The PCS white just reaches 1 in the camera channel that saturates first.
  fPCStoCamera = xyzToCamera * MapWhiteMatrix(PCStoXY(), white);
  const double scale = (fPCStoCamera * PCStoXYZ()).MaxEntry();
  if (scale > 0.0) fPCStoCamera.Scale(1.0 / scale);

  if (!forward.IsEmpty()) {
    const dng_matrix toReference = Invert(fAnalogBalance * calibration);
    const dng_vector referenceWhite = toReference * fCameraWhite;
    // Dividing by referenceWhite turns the camera white into (1, ..., 1), which the normalised
    // forward matrix takes to the PCS white.
    fCameraToPCS = forward * Invert(referenceWhite.AsDiagonal()) * toReference;
  } else {
    // Inverted after the scaling above, so that it undoes the scaled matrix; with four channels it
    // is the least-squares inverse.
    fCameraToPCS = Invert(fPCStoCamera);
  }
}

dng_xy_coord dng_color_spec::NeutralToXY(const dng_vector& neutral) const {
  if (!fValid || neutral.Count() != fChannels) return D50_xy_coord();
  dng_xy_coord last = D50_xy_coord();
  const int kPasses = 30;
  for (int pass = 0; pass < kPasses; ++pass) {
    // The matrix depends on the white being sought, so each pass solves with the last estimate.
    // With a single matrix set the second pass repeats the first result and ends the loop.
    const dng_matrix toXYZ = Invert(FindXYZtoCamera(last, nullptr, nullptr));
    if (toXYZ.IsEmpty()) return D50_xy_coord();
    const dng_xy_coord next = XYZtoXY(toXYZ * neutral);
    if (std::fabs(next.x - last.x) + std::fabs(next.y - last.y) < 1e-7) return next;
    // No convergence: settle between the last two estimates.
    if (pass == kPasses - 1) return dng_xy_coord((last.x + next.x) * 0.5, (last.y + next.y) * 0.5);
    last = next;
  }
  return last;
}
