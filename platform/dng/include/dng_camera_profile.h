// A camera's colour profile: up to two calibration illuminants (DNG light-source codes, 0 none)
// with their colour matrices (XYZ to camera, one row per colour channel), optional forward
// matrices (white-balanced camera to XYZ D50) and camera calibration matrices, a name and a
// fingerprint. Plain value: copies are deep.
#pragma once

#include <cstdint>
#include <string>

#include "dng_matrix.h"

enum {
  lsUnknown = 0,
  lsDaylight = 1,
  lsFluorescent = 2,
  lsTungsten = 3,
  lsFlash = 4,
  lsFineWeather = 9,
  lsCloudyWeather = 10,
  lsShade = 11,
  lsDaylightFluorescent = 12,
  lsDayWhiteFluorescent = 13,
  lsCoolWhiteFluorescent = 14,
  lsWhiteFluorescent = 15,
  lsWarmWhiteFluorescent = 16,
  lsStandardLightA = 17,
  lsStandardLightB = 18,
  lsStandardLightC = 19,
  lsD55 = 20,
  lsD65 = 21,
  lsD75 = 22,
  lsD50 = 23,
  lsISOStudioTungsten = 24,
  lsOther = 255
};

class dng_camera_profile {
 public:
  dng_camera_profile() = default;

  // The nominal correlated colour temperature of a light-source code; 0 for none or unknown.
  static double IlluminantToTemperature(uint32_t light);

  uint32_t CalibrationIlluminant1() const { return fCalibrationIlluminant1; }
  uint32_t CalibrationIlluminant2() const { return fCalibrationIlluminant2; }
  void SetCalibrationIlluminant1(uint32_t light) { fCalibrationIlluminant1 = light; }
  void SetCalibrationIlluminant2(uint32_t light) { fCalibrationIlluminant2 = light; }
  double CalibrationTemperature1() const { return IlluminantToTemperature(fCalibrationIlluminant1); }
  double CalibrationTemperature2() const { return IlluminantToTemperature(fCalibrationIlluminant2); }

  const dng_matrix& ColorMatrix1() const { return fColorMatrix1; }
  const dng_matrix& ColorMatrix2() const { return fColorMatrix2; }
  void SetColorMatrix1(const dng_matrix& m) { fColorMatrix1 = m; }
  void SetColorMatrix2(const dng_matrix& m) { fColorMatrix2 = m; }
  const dng_matrix& ForwardMatrix1() const { return fForwardMatrix1; }
  const dng_matrix& ForwardMatrix2() const { return fForwardMatrix2; }
  void SetForwardMatrix1(const dng_matrix& m) { fForwardMatrix1 = m; }
  void SetForwardMatrix2(const dng_matrix& m) { fForwardMatrix2 = m; }
  const dng_matrix& CameraCalibration1() const { return fCameraCalibration1; }
  const dng_matrix& CameraCalibration2() const { return fCameraCalibration2; }
  void SetCameraCalibration1(const dng_matrix& m) { fCameraCalibration1 = m; }
  void SetCameraCalibration2(const dng_matrix& m) { fCameraCalibration2 = m; }

  bool HasColorMatrix1() const { return fColorMatrix1.Cols() == 3 && fColorMatrix1.Rows() > 0; }
  bool HasColorMatrix2() const {
    return fColorMatrix2.Cols() == 3 && fColorMatrix2.Rows() == fColorMatrix1.Rows() && fCalibrationIlluminant2 != 0;
  }
  // A first colour matrix of `channels` rows (2 to 4) and three columns; the second, the forward
  // and the calibration matrices, when present, of matching shapes; every entry finite.
  bool IsValid(uint32_t channels) const;

  const std::string& Name() const { return fName; }
  void SetName(const std::string& name) { fName = name; }
  const std::string& Fingerprint() const { return fFingerprint; }
  void SetFingerprint(const std::string& fingerprint) { fFingerprint = fingerprint; }
  void ClearFingerprint() { fFingerprint.clear(); }

 private:
  uint32_t fCalibrationIlluminant1 = lsUnknown;
  uint32_t fCalibrationIlluminant2 = lsUnknown;
  dng_matrix fColorMatrix1;
  dng_matrix fColorMatrix2;
  dng_matrix fForwardMatrix1;
  dng_matrix fForwardMatrix2;
  dng_matrix fCameraCalibration1;
  dng_matrix fCameraCalibration2;
  std::string fName;
  std::string fFingerprint;
};
