// Pictures and source records for the develop processor's tests: 64-bit and 24-bit images filled
// by a function, an RGGB mosaic, and the record of a RAW source whose camera sees in the working
// space's own primaries (its colour matrix is ProPhoto's from XYZ D50, lit by D50 with neutral
// multipliers), so that the camera-to-working matrix is the identity and pixels are easy to work
// out by hand.
#pragma once

#include <functional>

#include "Dib.h"
#include "DibFactory.h"
#include "RAWDevelopSource.h"
#include "dng_color_space.h"

// Picture coordinates (y down); the function fills R, G, B, fourth.
inline CDIBHandle MakeImage64(int width, int height, const std::function<void(int x, int y, WORD* p)>& fill) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, width, height, 64);
  for (int y = 0; y < height; ++y) {
    WORD* row = reinterpret_cast<WORD*>(image->GetScanLine(height - 1 - y));
    for (int x = 0; x < width; ++x) fill(x, y, row + size_t(x) * 4);
  }
  return image;
}

inline CDIBHandle MakeFlat64(int width, int height, WORD r, WORD g, WORD b) {
  return MakeImage64(width, height, [=](int, int, WORD* p) {
    p[0] = r;
    p[1] = g;
    p[2] = b;
    p[3] = 65535;
  });
}

inline CDIBHandle MakeImage24(int width, int height, const std::function<void(int x, int y, BYTE* bgr)>& fill) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = image->GetScanLine(height - 1 - y);
    for (int x = 0; x < width; ++x) fill(x, y, row + size_t(x) * 3);
  }
  return image;
}

inline const WORD* Pixel64(const CDIBHandle& image, int x, int y) {
  return reinterpret_cast<const WORD*>(image->GetScanLine(image->GetHeight() - 1 - y)) + size_t(x) * 4;
}

// The RGGB word of the stored rows of a picture of even height: red on the top row's even columns.
constexpr int32_t kStoredRGGB = 0x49494949;

// An RGGB mosaic of a flat colour.
inline CDIBHandle MakeMosaic(int width, int height, WORD r, WORD g, WORD b) {
  return MakeImage64(width, height, [=](int x, int y, WORD* p) {
    p[0] = p[1] = p[2] = p[3] = 0;
    const int c = y % 2 == 0 ? (x % 2 == 0 ? 0 : 1) : (x % 2 == 0 ? 1 : 2);
    p[c] = c == 0 ? r : c == 1 ? g : b;
  });
}

inline RAWDevelopSource MakeRawSource(int32_t pattern = kStoredRGGB) {
  RAWDevelopSource s;
  s.IsRAW = 1;
  s.RAWFlag = 1;
  s.DemosaicEnabled = 1;
  s.RAWInput.ColorPlanes = 3;
  s.RAWInput.WhiteLevel = 65535;
  s.RAWInput.MosaicPattern = pattern;
  for (double& m : s.AsShotMultipliers) m = 1.0;
  dng_camera_profile& profile = s.RAWInput.RenderParams.CameraProfile;
  profile.SetColorMatrix1(dng_space_ProPhoto::Get().MatrixFromPCS());
  profile.SetCalibrationIlluminant1(lsD50);
  profile.SetCalibrationIlluminant2(0);
  return s;
}
