// The colour description of one negative with one camera profile, by the DNG colour model:
//   XYZtoCamera(white) = AB x CC x CM, where CM and CC are the profile's colour and calibration
//   matrices interpolated in inverse temperature between its two illuminants at the white's
//   temperature, and AB the negative's analog balance;
//   camera white = XYZtoCamera x XYZ(white), scaled to a largest entry of 1;
//   PCStoCamera = XYZtoCamera x Bradford(D50 -> white), scaled so that the PCS white reaches 1;
//   CameraToPCS = FM x diag(reference white)^-1 x (AB CC)^-1 with a forward matrix FM, else
//   the inverse of PCStoCamera.
// A camera neutral's white is found by iterating white -> matrices -> XYZ of the neutral.
#pragma once

#include "dng_camera_profile.h"
#include "dng_negative.h"
#include "dng_xy_coord.h"

class dng_color_spec {
 public:
  // `profile` is copied; a profile that is not valid for the negative's channel count gives a
  // description whose matrices are empty.
  dng_color_spec(const dng_negative& negative, const dng_camera_profile* profile);

  uint32_t Channels() const { return fChannels; }
  bool IsValid() const { return fValid; }

  dng_xy_coord NeutralToXY(const dng_vector& neutral) const;
  void SetWhiteXY(const dng_xy_coord& white);
  const dng_xy_coord& WhiteXY() const { return fWhiteXY; }
  const dng_vector& CameraWhite() const { return fCameraWhite; }
  const dng_matrix& CameraToPCS() const { return fCameraToPCS; }
  const dng_matrix& PCStoCamera() const { return fPCStoCamera; }

 private:
  dng_matrix FindXYZtoCamera(const dng_xy_coord& white, dng_matrix* forward, dng_matrix* calibration) const;

  uint32_t fChannels = 0;
  bool fValid = false;
  double fTemperature1 = 0.0;
  double fTemperature2 = 0.0;
  dng_matrix fColorMatrix1, fColorMatrix2;
  dng_matrix fForwardMatrix1, fForwardMatrix2;
  dng_matrix fCalibration1, fCalibration2;
  dng_matrix fAnalogBalance;
  dng_xy_coord fWhiteXY;
  dng_vector fCameraWhite;
  dng_matrix fCameraToPCS;
  dng_matrix fPCStoCamera;
};
