// Small DNG files for the RAW tests: a 14-bit Bayer (RGGB) or X-Trans mosaic of a scene given in
// linear sRGB (D65), with a colour matrix (XYZ D65 to camera), the as-shot neutral of the scene's
// D65 light, black and white levels, an orientation, and optionally a WarpRectilinear opcode (the
// scene is drawn where the warp takes it, so that the corrected picture is the scene), radial
// vignetting (FixVignetteRadial: the mosaic is darkened by the gain the opcode undoes) and noise.
// A scene value of 1 reaches `exposure` of the white level in the camera's brightest channel.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "dng_opcode_warp.h"
#include "dng_warp_params.h"

struct TestDngSpec {
  int width = 96;
  int height = 64;
  bool xtrans = false;  // the 6 x 6 X-Trans layout instead of RGGB
  int black = 512;
  int white = 16383;
  double exposure = 0.4;
  // XYZ (D65) to camera, row by row.
  double colorMatrix[9] = {0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668};
  int orientation = 1;  // the TIFF orientation code
  // Linear sRGB of the scene at a picture position (pixels, y down).
  std::function<void(double x, double y, double rgb[3])> scene;
  int supersample = 1;  // scene samples per photosite along each axis, averaged
  bool warp = false;
  dng_warp_params_rectilinear warpParams;
  bool vignette = false;
  dng_opcode::dng_vignette_radial_params vignetteParams;
  // The exposure values of the main IFD, written as doubles when not 0: exposure time (seconds),
  // f-number and focal length (millimetres).
  double exposureTime = 0.0, fNumber = 0.0, focalLength = 0.0;
  double noise = 0.0;  // standard deviation in raw levels
  uint32_t seed = 1;
};

// One patch of the standard scene: its rectangle (pixels, y down) and linear sRGB colour.
struct TestDngPatch {
  int left, top, right, bottom;
  double rgb[3];
  bool grey;
};

// A 4 x 2 grid of colour patches over the upper half and a row of six grey steps (0.05 to 0.9)
// below it, for a picture of the given size.
std::vector<TestDngPatch> TestDngPatches(int width, int height);
std::function<void(double, double, double[3])> TestDngPatchScene(int width, int height);
// A mid-grey field with dark lines of two pixels every `spacing` pixels both ways.
std::function<void(double, double, double[3])> TestDngGridScene(double spacing);

std::string MakeTestDng(const TestDngSpec& spec);
bool WriteTestDng(const std::string& path, const TestDngSpec& spec);

// sRGB encoding and decoding (0..1), and the CIE L*a*b* distance of two linear sRGB colours.
double TestSrgbEncode(double linear);
double TestSrgbDecode(double encoded);
double TestDeltaE(const double linearA[3], const double linearB[3]);
