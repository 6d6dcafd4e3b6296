// CRawToneTables: the develop processor's look-up tables and colour matrices for RAW images,
// refreshed by Prepare before every run of the RAW tone and colour stage: white balance and the
// camera-to-working matrix from the camera profile (DNG colour model), per-channel tables that
// linearise, white-balance and expose the mosaic levels (700 x 256 when tuning brushes expose
// locally, in 1/70 stop rows from -5 to +5 EV), the highlight compression, fill light, contrast,
// the light-curve factors, the camera tone curve, and the transfer tables and matrix of the
// working (ProPhoto, gamma 1.8; sRGB with the legacy camera curve) and the output colour space.
// Tables that depend only on the level range are built once, the others when their parameters
// change (the parameters of the previous Prepare are kept). An empty vector is a table not built.
//
// Also here: the white-balance gains of a non-RAW image, the working space, and the camera
// exposure factor and white level.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "RAWDevelopSource.h"
#include "dng_color_space.h"
#include "dng_matrix.h"
#include "windows.h"

class CDevelopParams;

class CRawToneTables {
 public:
  enum { LocalExposureRows = 700, LogTableSize = 200000 };
  // Output profile codes.
  enum { ProfileSRGB = 0, ProfileWide = 2, ProfileAdobeRGB = 4 };

  CRawToneTables();
  ~CRawToneTables();
  CRawToneTables(const CRawToneTables&) = delete;
  CRawToneTables& operator=(const CRawToneTables&) = delete;

  // brighten and darken are the light curve's 256 gains each (both or neither); M the level
  // maximum (65535), entries M + 1.
  void Prepare(const CDevelopParams& p, const RAWDevelopSource& source, const double* brighten, const double* darken,
               int32_t M, int32_t entries);
  void UpdateExposureTables(const CDevelopParams& p, const RAWDevelopSource& source, int32_t M);
  void UpdateCameraCurve(const CDevelopParams& p, const RAWDevelopSource& source, int32_t count, int32_t entries);
  void UpdateFillLightTables(const CDevelopParams& p, int32_t M, int32_t entries);
  void UpdateLightCurveFactors(const CDevelopParams& p, const double* brighten, const double* darken);
  // ((1 - w) t + w L) x 65535 with t = x / 65535, L = t ten times through ln(t + 1), w = 0.7 h.
  double CompressHighlight(double x, double h) const;
  void BuildLogTable();

  int32_t Ready = 0;
  std::vector<WORD> ExposureLUT[4];          // 65536 each
  std::vector<WORD> LocalExposureLUT[4];     // LocalExposureRows x 256 each
  double LocalExposureKey[7] = {0, 0, 0, 0, 0, 0, 0};  // four gains, camera gain, level scale, highlights
  std::vector<int32_t> WorkingEncodeTable;   // 65536
  std::vector<int32_t> WorkingDecodeTable;
  std::vector<int32_t> OutputEncodeTable;
  std::vector<int32_t> BrightenFactor;       // 256 each, 4096 = 1
  std::vector<int32_t> DarkenFactor;
  std::vector<int32_t> DarkenOffset;
  std::vector<int32_t> ContrastLUT;          // 65536
  std::vector<int32_t> LocalContrastLUT;     // 256 x 256
  std::vector<WORD> FillLightLUT;            // 65536
  std::vector<WORD> LocalFillLightLUT;       // 257 x 256
  std::vector<double> LogTable;              // LogTableSize
  std::vector<int32_t> HighlightTable;       // 65536
  int32_t BrighteningUsed = 0;
  int32_t DarkeningUsed = 0;
  double WhiteBalanceGains[4] = {1.0, 1.0, 1.0, 1.0};
  dng_matrix CameraToWorkingMatrix;
  dng_matrix WorkingToOutputMatrix;
  dng_matrix AsShotCameraToWorkingMatrix;
  std::vector<WORD> CameraCurveLUT;          // three channels of 65536
  int32_t KeptCurvesPresent = 0;
  RAWToneCurve KeptCurves[RAWDevelopSource::CurveCount];
  std::unique_ptr<CDevelopParams> KeptParams;
  int32_t GammaMode = 1;  // transfer type of WorkingDecodeTable
  int32_t OutputProfileCode = ProfileSRGB;
};

// The R, G and B gains of a non-RAW image from its white balance: the temperature's and the
// tint's colours, each over its luma, mixed in by the strength; 1, 1, 1 for an inactive or as-shot
// balance. A temperature of 0 shifts nothing (only the tint acts); every gain stays finite.
void GetWhiteBalanceGains(const CDevelopParams& p, double& red, double& green, double& blue);
// ProPhoto, or sRGB with the legacy camera curve.
void GetWorkingColorSpace(dng_color_space& space, const CDevelopParams& p);
double GetRawExposureFactor(const CRAWRenderParams& render, const CDevelopParams& p);
double GetRawWhiteLevel(const CRAWRenderParams& render, const CDevelopParams& p, const RAWDevelopSource& source);
