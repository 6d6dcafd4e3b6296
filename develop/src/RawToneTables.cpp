/*
 * Turns the develop settings and the RAW source's data into lookup tables and matrices: white
 * balance and exposure, highlight recovery, camera curve, fill light, contrast, light-curve
 * factors, and the working and output encodings. Prepare drives the work, compares the new
 * settings with KeptParams to see which of the kept tables must be rebuilt, and stores the
 * settings there as its last step. Local adjustments get tables of their own, indexed by level and
 * amount. The legacy camera-curve choice cuts across several steps: it selects sRGB instead of
 * ProPhoto as the working space and switches off the exposure offset.
 */
#include "RawToneTables.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "ColorTemperatureModel.h"
#include "DevelopParams.h"
#include "DevelopSettingsChecks.h"
#include "ToneCurveTables.h"
#include "dng_color_spec.h"
#include "dng_temperature.h"

namespace {

constexpr double kPiSingle = 3.1415927410125732;

bool UsesLegacyCurve(const CDevelopParams& p) { return p.BrightnessContrastCurves->UseLegacyCameraCurve != 0; }

bool AnyTuningSetting(const CDevelopParams& p, int code) {
  return p.TuningBrushes.HasSetting(code) || p.TuningGradients.HasSetting(code) ||
         p.TuningRadialGradients.HasSetting(code);
}

// Truncates, so callers add 0.5 to round. The limit to 0..M comes before the narrowing to WORD,
// which would otherwise wrap.
WORD Clamp16(double v, int32_t M) { return WORD(std::clamp<int64_t>(int64_t(v), 0, M)); }

// Ten times t -> ln(t + 1).
double IteratedLog(double t) {
  for (int i = 0; i < 10; ++i) t = std::log(t + 1.0);
  return t;
}

double Multiplier(const RAWDevelopSource& s, int i) {
  const double m = s.AsShotMultipliers[i];
  return std::isfinite(m) && m > 0.0 ? m : 1.0;
}

ToneCurveInput CurveInput(const CurveChannel& c) {
  // A count above 256 becomes 257, which BuildChannelCurveTable still refuses, so an oversized
  // curve is not cut short to fit.
  return ToneCurveInput{std::clamp<int32_t>(c.NodeCount, 0, 257), c.NodesX, c.NodesY, 1.0};
}

ToneCurveInput CurveInput(const RAWToneCurve& c) { return ToneCurveInput{c.NodeCount, c.X, c.Y, 1.0}; }

}  // namespace

CRawToneTables::CRawToneTables() : KeptParams(std::make_unique<CDevelopParams>(0)) {}

CRawToneTables::~CRawToneTables() = default;

// Blends the linear level with its tenfold logarithm, weighted 0.7 * h, on the 0..65535 scale. h =
// 0 gives back x; h = 1 brings 65535 down to about 27680, as IteratedLog(1) is about 0.175.
// Without the table, or for x beyond it, the logarithm is worked out directly.
double CRawToneTables::CompressHighlight(double x, double h) const {
  const double t = x / 65535.0;
  const double l = !LogTable.empty() && x >= 0.0 && x < double(LogTableSize) ? LogTable[size_t(x)] : IteratedLog(t);
  const double w = 0.7 * h;
  return ((1.0 - w) * t + w * l) * 65535.0;
}

void CRawToneTables::BuildLogTable() {
  if (!LogTable.empty()) return;
  LogTable.resize(LogTableSize);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < LogTableSize; ++i) LogTable[size_t(i)] = IteratedLog(i / 65535.0);
}

// M is the top level and must not exceed 65535, as tables of 65536 entries are filled up to index
// M. The update calls rely on KeptParams still holding the previous call's settings, so it may be
// overwritten only at the end. If brighten or darken is null, the light-curve factors stay as they
// were.
void CRawToneTables::Prepare(const CDevelopParams& p, const RAWDevelopSource& s, const double* brighten,
                             const double* darken, int32_t M, int32_t entries) {
  UpdateExposureTables(p, s, M);
  UpdateCameraCurve(p, s, M, entries);
  UpdateFillLightTables(p, M, entries);
  if (brighten && darken) UpdateLightCurveFactors(p, brighten, darken);

  // Contrast: a sine S-curve mixed in by the amount; per tuning-brush amount in 256 columns.
  const int32_t d = p.Exposure->Active ? p.Exposure->Contrast : 0;
  const int32_t half = M / 2;
  if (AnyTuningSetting(p, LocalAdjustmentList::SettingContrast)) {
    if (LocalContrastLUT.empty()) {
      LocalContrastLUT.resize(256 * 256);
#pragma omp parallel for schedule(static)
      for (int i = 0; i < 256; ++i) {
        const double f = 256.0 * i;
        const double g = std::sin((f - half) * kPiSingle / M);
        for (int j = 0; j < 256; ++j) {
          // Column 128 is amount 0 and leaves the level as it is; column 0 is -100. Positive
          // amounts act twice as strongly, as with k below.
          const double h = -100.0 + 0.78125 * j;
          const double v = f + (h > 0.0 ? 0.02 : 0.01) * h * ((g + 1.0) * half - f);
          LocalContrastLUT[size_t(i) * 256 + size_t(j)] = std::clamp<int32_t>(int32_t(v), 0, M);
        }
      }
    }
  } else if (d != 0) {
    ContrastLUT.resize(65536);
    // k is 1 at d = 50, which gives the plain S-curve: with M = 65535, level 16384 drops to about
    // 9598. At 100 that shift is doubled, at -100 it is reversed.
    const double k = d <= 0 ? d * 0.01 : d * 0.02;
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= M; ++i) {
      const double v = ((std::sin((i - half) * kPiSingle / M) + 1.0) * half - i) * k + i;
      ContrastLUT[size_t(i)] = std::clamp<int32_t>(int32_t(v), 0, M);
    }
  }

  // Output colour space: rebuilt when the profile or the camera-curve choice changes.
  const ColorProfileGroup& profile = *p.ColorProfile;
  const bool legacy = UsesLegacyCurve(p);
  // The camera-curve choice matters here too, because it changes the working space that
  // WorkingToOutputMatrix starts from.
  if (!profile.IsEqual(*KeptParams->ColorProfile) || legacy != UsesLegacyCurve(*KeptParams)) {
    OutputEncodeTable.clear();
    OutputProfileCode = ProfileSRGB;
  }
  if (OutputEncodeTable.empty() && s.IsRAW) {
    const dng_color_space* target = &dng_space_sRGB::Get();
    int32_t transfer = 0, code = ProfileSRGB;
    const std::u16string_view name = profile.Active ? std::u16string_view(profile.ProfileName) : std::u16string_view();
    if (name == u"ProPhoto.icm") {
      target = &dng_space_ProPhoto::Get();
      transfer = 2;
      code = ProfileWide;
    } else if (name == u"ColorMatchRGB.icc") {
      target = &dng_space_ColorMatch::Get();
      transfer = 2;
      code = ProfileWide;
    } else if (name == u"AdobeRGB1998.icc") {
      target = &dng_space_AdobeRGB::Get();
      transfer = 4;
      code = ProfileAdobeRGB;
    }
    OutputEncodeTable.resize(65536);
    BuildTransferTable(65536, transfer, OutputEncodeTable.data());
    dng_color_space working;
    GetWorkingColorSpace(working, p);
    // Read from the right: working RGB to the profile connection space, then on to the output RGB.
    WorkingToOutputMatrix = target->MatrixFromPCS() * working.MatrixToPCS();
    OutputProfileCode = code;
  }

  if (legacy != UsesLegacyCurve(*KeptParams)) {
    WorkingEncodeTable.clear();
    WorkingDecodeTable.clear();
    GammaMode = 1;
  }
  if (s.IsRAW) {
    if (WorkingEncodeTable.empty()) {
      WorkingEncodeTable.resize(65536);
      BuildTransferTable(65536, legacy ? 0 : 2, WorkingEncodeTable.data());
    }
    if (WorkingDecodeTable.empty()) {
      WorkingDecodeTable.resize(65536);
      // The decode code is the encode code plus one: 0 pairs with 1 for the legacy curve, 2 with 3
      // otherwise.
      GammaMode = legacy ? 1 : 3;
      BuildTransferTable(65536, GammaMode, WorkingDecodeTable.data());
    }
  }
  *KeptParams = p;
}

// An exposure entry is the source level clipped at the white level m, stretched to M, then
// multiplied by channel gain and exposure. With m = 13107 and M = 65535 levelScale is 5, so level
// 1000 with gain 2, no exposure change and no highlight recovery gives 10000.
void CRawToneTables::UpdateExposureTables(const CDevelopParams& p, const RAWDevelopSource& s, int32_t M) {
  const CRAWRenderParams render = s.RAWInput.RenderParams;
  const bool legacy = UsesLegacyCurve(p);
  double m = GetRawWhiteLevel(render, p, s);
  // Written as a negation so that a NaN white level also falls back to M.
  if (!(m > 0.0)) m = M;
  const double levelScale = M / m;

  for (double& g : WhiteBalanceGains) g = 1.0;
  const uint32_t n = uint32_t(std::clamp(s.RAWInput.ColorPlanes, 0, 4));
  if (n > 1 && render.CameraProfile.IsValid(n)) {
    dng_host host;
    std::unique_ptr<dng_negative> negative = host.Make_dng_negative();
    negative->SetColorChannels(n);
    dng_camera_profile profile(render.CameraProfile);
    if (legacy && !render.CameraProfile.ColorMatrix2().IsEmpty()) {
      profile.SetColorMatrix1(render.CameraProfile.ColorMatrix2());
      profile.SetCalibrationIlluminant1(render.CameraProfile.CalibrationIlluminant2());
      profile.ClearFingerprint();
    }
    dng_color_spec spec(*negative, &profile);
    dng_vector neutral(n), asShot(n);
    // The neutral is the inverse of the multipliers: a multiplier of 2 gives 0.5.
    for (uint32_t i = 0; i < n; ++i) asShot[i] = neutral[i] = 1.0 / Multiplier(s, int(i));
    const dng_xy_coord asShotWhite = spec.NeutralToXY(asShot);
    const WhiteBalanceGroup& wb = *p.WhiteBalance;
    if (wb.Active && !wb.AsShot) {
      // A temperature of 0 keeps the as-shot temperature; the tint still acts.
      dng_temperature target(double(wb.Temperature), double(wb.Tint));
      if (wb.Temperature <= 0) target.SetTemperature(dng_temperature(asShotWhite).Temperature());
      const dng_xy_coord to = target.Get_xy_coord();
      // Strength moves the white point along the straight line from as-shot to target in xy; 50
      // stops halfway.
      const double strength = wb.Strength * 0.01;
      spec.SetWhiteXY(dng_xy_coord(asShotWhite.x + (to.x - asShotWhite.x) * strength,
                                   asShotWhite.y + (to.y - asShotWhite.y) * strength));
      const dng_vector& white = spec.CameraWhite();
      const double e = white.MaxEntry();
      // The channel with the largest response gets the smallest gain, k / e. A white of (0.5, 1,
      // 0.8) gives gains 2, 1 and 1.25; if e is only 0.2, k = 0.6 holds that smallest gain at 3
      // instead of 5.
      const double k = e >= 0.33 ? 1.0 : 3.0 * e;
      for (uint32_t i = 0; i < n; ++i) {
        WhiteBalanceGains[i] = k / white[i];
        neutral[i] = 1.0 / WhiteBalanceGains[i];
      }
    } else {
      for (uint32_t i = 0; i < n; ++i) WhiteBalanceGains[i] = Multiplier(s, int(i));
      spec.SetWhiteXY(asShotWhite);
    }
    if (n == 3) WhiteBalanceGains[3] = WhiteBalanceGains[1];
    dng_color_space working;
    GetWorkingColorSpace(working, p);
    // neutral holds the reciprocals of the gains, so its diagonal takes them out again before the
    // camera matrix: the input is expected to carry the gains that the exposure tables apply.
    CameraToWorkingMatrix = working.MatrixFromPCS() * (spec.CameraToPCS() * neutral.AsDiagonal());
    // Computed while still empty, and after the matrix above, because SetWhiteXY moves spec away
    // from the white that CameraToWorkingMatrix needs.
    if (AsShotCameraToWorkingMatrix.IsEmpty()) {
      spec.SetWhiteXY(asShotWhite);
      AsShotCameraToWorkingMatrix = working.MatrixFromPCS() * spec.CameraToPCS() * asShot.AsDiagonal();
    }
  }

  const double H = p.Exposure->Active ? p.Exposure->HighlightRecovery : 0.0;
  const double u = CompressHighlight(M, H);
  // Recovery is split over two tables. Exposure is scaled by a, so that M lands on u;
  // HighlightTable then divides a out and applies the compression, so that entry u maps to u
  // again.
  const double a = u / M;
  if (H > 0.0 && HighlightTable.empty()) {
    HighlightTable.assign(65536, 0);
    // Must be filled before the parallel loops below, which only read it.
    BuildLogTable();
  }
  const double G = legacy ? 1.0 : std::pow(2.0, render.GetExposureOffset());
  const double* gains = WhiteBalanceGains;

  if (!AnyTuningSetting(p, LocalAdjustmentList::SettingExposure)) {
    const double L = (p.Exposure->Active ? std::pow(2.0, p.Exposure->Exposure) : 1.0) * G;
    for (auto& table : ExposureLUT) table.resize(65536);
#pragma omp parallel for schedule(static)
    for (int i = 0; i < 65536; ++i) {
      double o = std::min<double>(i, m) * levelScale;
      if (H > 0.0) {
        HighlightTable[size_t(i)] = int32_t(CompressHighlight(i / a, H) + 0.5);
        o *= a;
      }
      for (int k = 0; k < 4; ++k) ExposureLUT[k][size_t(i)] = Clamp16(L * gains[k] * o + 0.5, M);
    }
  } else {
    const double key[7] = {gains[0], gains[1], gains[2], gains[3], G, levelScale, H};
    if (!LocalExposureLUT[0].empty() && std::memcmp(key, LocalExposureKey, sizeof key) != 0)
      for (auto& table : LocalExposureLUT) table.clear();
    if (LocalExposureLUT[0].empty()) {
      for (auto& table : LocalExposureLUT) table.resize(size_t(LocalExposureRows) * 256);
#pragma omp parallel for schedule(static)
      for (int r = 0; r < LocalExposureRows; ++r) {
        // Rows step through exposure at 70 per stop: row 0 is -5 stops, row 350 is 0, row 420
        // doubles.
        const double w = std::pow(2.0, r / 70.0 - 5.0) * G;
        for (int j = 0; j < 256; ++j) {
          double o = std::min<double>(256.0 * j, m) * levelScale;
          const int v = 256 * r + j;
          if (H > 0.0) {
            o *= a;
            // 65535 / (700 x 256 - 1): the cells of the local tables fill every highlight entry.
            const int index = int(v * 0.3657107461537174);
            // Several cells share an index, but the value depends on the index alone, so it does
            // not matter which cell supplies it.
            HighlightTable[size_t(index)] = int32_t(CompressHighlight(index / a, H) + 0.5);
          }
          for (int k = 0; k < 4; ++k) LocalExposureLUT[k][size_t(v)] = Clamp16(w * gains[k] * o + 0.5, M);
        }
      }
      std::memcpy(LocalExposureKey, key, sizeof key);
    }
  }
  Ready = 1;
}

// Picks one curve source by rank: active user curves with nodes in all four channels, then the RAW
// source's curves, then the identity. The table is three blocks of 65536, one per channel, of
// which the leading entries are filled.
void CRawToneTables::UpdateCameraCurve(const CDevelopParams& p, const RAWDevelopSource& s, int32_t count,
                                       int32_t entries) {
  if (CameraCurveLUT.empty()) CameraCurveLUT.assign(3 * 65536, 0);
  entries = std::clamp(entries, 1, 65536);
  const CurveSetGroup& curves = *p.BrightnessContrastCurves;
  bool allNodes = true;
  for (const CurveChannel& c : curves.Channels) allNodes = allNodes && c.NodeCount > 0;
  if (curves.Active && allNodes) {
    if (!curves.IsEqual(*KeptParams->BrightnessContrastCurves))
      BuildChannelCurveTable(CameraCurveLUT.data(), CurveInput(curves.Channels[0]), CurveInput(curves.Channels[1]),
                             CurveInput(curves.Channels[2]), CurveInput(curves.Channels[3]), entries, 0);
    return;
  }
  if (s.RAWCurvesPresent) {
    bool same = KeptCurvesPresent == s.RAWCurvesPresent;
    for (int k = 0; same && k < RAWDevelopSource::CurveCount; ++k) same = KeptCurves[k] == s.RAWCurves[k];
    // A change of Active also forces a rebuild, since the table may still hold the user's curves.
    if (!same || curves.Active != KeptParams->BrightnessContrastCurves->Active) {
      BuildChannelCurveTable(CameraCurveLUT.data(), CurveInput(s.RAWCurves[0]), CurveInput(s.RAWCurves[1]),
                             CurveInput(s.RAWCurves[2]), CurveInput(s.RAWCurves[3]), entries, 0);
      KeptCurvesPresent = s.RAWCurvesPresent;
      for (int k = 0; k < RAWDevelopSource::CurveCount; ++k) KeptCurves[k] = s.RAWCurves[k];
    }
    return;
  }
  // The identity over every entry, the top level included (count alone would leave it at 0).
  const int32_t n = std::max(std::min(count + 1, entries), 1);
  for (int k = 0; k < 3; ++k)
    for (int32_t i = 0; i < n; ++i) CameraCurveLUT[size_t(k) * 65536 + size_t(i)] = WORD(i);
  // Makes later RAW curves count as new even if they equal the kept ones, because the table now
  // holds the identity.
  KeptCurvesPresent = 0;
}

void CRawToneTables::UpdateFillLightTables(const CDevelopParams& p, int32_t M, int32_t) {
  if (LocalFillLightLUT.empty() && AnyTuningSetting(p, LocalAdjustmentList::SettingFillLight)) {
    LocalFillLightLUT.assign(257 * 256, 0);
#pragma omp parallel for schedule(static)
    for (int r = 0; r < 256; ++r) {
      // Column 0 is skipped and keeps 0: q would be 1 there, and ln q, the divisor, would be zero.
      for (int j = 1; j < 256; ++j) {
        const double x = j / 256.0, q = 20.0 * x * x + 1.0;
        const double v = std::log(1.0 + (256.0 * r / M) * (q - 1.0)) / std::log(q) * M + 0.5;
        LocalFillLightLUT[size_t(r) * 256 + size_t(j)] = Clamp16(v, M);
      }
    }
    // Row 256 repeats row 255, so that row r + 1 exists for r = 255 too.
    std::copy_n(LocalFillLightLUT.begin() + 255 * 256, 256, LocalFillLightLUT.begin() + 256 * 256);
  } else if (p.Exposure->Active && p.Exposure->FillLight != 0.0) {
    FillLightLUT.resize(65536);
    // The curve ln(1 + x(q - 1)) / ln q keeps 0 and 1 fixed and lifts what lies between: FillLight
    // 0.5 gives q = 6 and raises 0.5 to about 0.70.
    const double q = 20.0 * p.Exposure->FillLight * p.Exposure->FillLight + 1.0;
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= M; ++i)
      FillLightLUT[size_t(i)] = Clamp16(std::log(1.0 + (double(i) / M) * (q - 1.0)) / std::log(q) * M + 0.5, M);
  }
}

void CRawToneTables::UpdateLightCurveFactors(const CDevelopParams& p, const double* brighten, const double* darken) {
  // Cleared before the early return: with lighting off the factor tables may be old, and the flags
  // show that they are not in use.
  BrighteningUsed = DarkeningUsed = 0;
  if (!IsLightingActive(p)) return;
  BrightenFactor.resize(256);
  DarkenFactor.resize(256);
  DarkenOffset.resize(256);
  for (int i = 0; i < 256; ++i) {
    // Factors are fixed point with 4096 as 1.0. The offset keeps white in place: darken 0.75 gives
    // factor 3072 and offset 16384, and 65535 * 0.75 + 16384 comes to 65535 again.
    BrightenFactor[size_t(i)] = int32_t(brighten[i] * 4096.0);
    DarkenFactor[size_t(i)] = int32_t(darken[i] * 4096.0);
    DarkenOffset[size_t(i)] = int32_t((darken[i] - 1.0) * -65535.0 + 0.5);
    if (brighten[i] != 1.0) BrighteningUsed = 1;
    if (darken[i] != 1.0) DarkeningUsed = 1;
  }
}

// Multiplies the colours of temperature and tint, each divided by its own luma so that brightness
// drops out, and returns the reciprocals. All gains stay 1 when the group is inactive, as shot, or
// has both temperature and tint at 0.
void GetWhiteBalanceGains(const CDevelopParams& p, double& red, double& green, double& blue) {
  red = green = blue = 1.0;
  const WhiteBalanceGroup& wb = *p.WhiteBalance;
  if (!wb.Active || wb.AsShot || (wb.Temperature == 0 && wb.Tint == 0)) return;
  ColorTemperatureModel model;
  InitColorTemperatureModel(model);
  SetColorSystem(model, 4, 2, 2);
  const uint32_t t = TemperatureToColor(model, wb.Temperature);
  BYTE tint[3];
  TintToColor(wb.Tint, tint);
  const int tr = int(t & 0xFF), tg = int(t >> 8 & 0xFF), tb = int(t >> 16 & 0xFF);
  const int ur = tint[2], ug = tint[1], ub = tint[0];
  auto luma = [](int r, int g, int b) {
    // The weights sum to 1024, hence the shift by 10. A result of 0 becomes 1 because it is used
    // as a divisor.
    const int l = (306 * r + 601 * g + 117 * b) >> 10;
    return l == 0 ? 1 : l;
  };
  const double lt = luma(tr, tg, tb), lu = luma(ur, ug, ub), o = wb.Strength * 0.01;
  // A channel that the tint empties would divide by zero: the gain stops at 255.
  auto gain = [&](int tc, int uc) { return 1.0 / std::max((tc / lt * uc / lu - 1.0) * o + 1.0, 1.0 / 255.0); };
  red = gain(tr, ur);
  green = gain(tg, ug);
  blue = gain(tb, ub);
}

void GetWorkingColorSpace(dng_color_space& space, const CDevelopParams& p) {
  space.SetMatrixToPCS(UsesLegacyCurve(p) ? dng_space_sRGB::Get().MatrixToPCS() : dng_space_ProPhoto::Get().MatrixToPCS());
}

double GetRawExposureFactor(const CRAWRenderParams& render, const CDevelopParams& p) {
  return UsesLegacyCurve(p) ? 1.0 : std::pow(2.0, render.GetExposureOffset());
}

double GetRawWhiteLevel(const CRAWRenderParams& render, const CDevelopParams& p, const RAWDevelopSource& s) {
  double m = s.RAWInput.WhiteLevel;
  // The render's white level still includes black and is unscaled, unlike WhiteLevel: 4095 with
  // black 95 and multiplier 4 gives 16000.
  if (UsesLegacyCurve(p) && render.GetWhiteLevel() != 0)
    m = double(render.GetWhiteLevel() - s.RAWInput.BlackLevel) * s.RAWInput.LevelMultiplier;
  return m;
}
