// CRAWRenderParams: what a RAW decoder reports of the camera rendering: the camera's colour
// profile, its rectilinear lens warp, the white level of the camera's own rendering, an exposure
// offset in stops and the name of the output colour profile it rendered to. The stages use the
// offset as a gain of 2^offset and the white level in place of the decoder's white point.
// Header-only, so that a RAW decoder plug-in can fill one without linking the develop library.
#pragma once

#include <cstdint>

#include "dng_camera_profile.h"
#include "dng_warp_params.h"

class CRAWRenderParams {
 public:
  enum { ProfileNameLength = 261 };  // characters, the terminator included

  // A profile whose calibration illuminants are standard light A and D65.
  CRAWRenderParams() {
    CameraProfile.SetCalibrationIlluminant1(lsStandardLightA);
    CameraProfile.SetCalibrationIlluminant2(lsD65);
  }
  CRAWRenderParams(const CRAWRenderParams&) = default;
  CRAWRenderParams& operator=(const CRAWRenderParams&) = default;
  virtual ~CRAWRenderParams() = default;

  double GetExposureOffset() const { return ExposureOffset; }
  int32_t GetWhiteLevel() const { return WhiteLevel; }
  const char16_t* GetProfileName() const { return ProfileName; }
  // Cut to 260 characters; null clears it.
  void SetProfileName(const char16_t* name) {
    int i = 0;
    for (; name && name[i] && i < ProfileNameLength - 1; ++i) ProfileName[i] = name[i];
    for (; i < ProfileNameLength; ++i) ProfileName[i] = 0;
  }

  dng_camera_profile CameraProfile;
  dng_warp_params_rectilinear LensWarp;
  int32_t Reserved = 0;
  int32_t WhiteLevel = 0;
  double ExposureOffset = 0.0;
  char16_t ProfileName[ProfileNameLength] = {};
};
