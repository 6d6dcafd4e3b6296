// The RAW tone and colour stage's set-up: the switches from the settings, the tables, masks and
// buffers of the per-pixel pass, and the work after it (the third tuning stage, histograms).
#include <algorithm>
#include <cmath>
#include <cstring>

#include <omp.h>

#include "AdvancedColorProcessor.h"
#include "BlendModes.h"
#include "DevelopSettingsChecks.h"
#include "DevelopTuningPartIII.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "ImageMath.h"
#include "LocalMaskSet.h"
#include "RawTonePass.h"
#include "ToneCurveTables.h"

namespace {

// Tables indexed by level get kLevelMax + 1 entries, so that the top level itself is a valid
// index.
constexpr int kLevelMax = RawTonePass::M;

bool ListHas(const LocalAdjustmentList& list, int code) { return list.Active && list.HasSetting(code); }

// Fills three rows of out; entries the matrix lacks become 0, as does the fourth column when
// dropFourth is set. Columns beyond the given count are left untouched.
void CopyMatrix(const dng_matrix& m, double (*out)[4], int columns, bool dropFourth) {
  for (uint32_t r = 0; r < 3; ++r)
    for (int c = 0; c < columns; ++c)
      out[r][c] = r < m.Rows() && uint32_t(c) < m.Cols() && !(dropFourth && c == 3) ? m[r][uint32_t(c)] : 0.0;
}

}  // namespace

// Settles the switches first, then prepares tables that may turn some of them off again, then
// collects masks and runs the pass. Clarity, soft focus and the vignette follow on the finished
// pixels, and the histograms come last. The pass holds bare pointers into locals and members of
// this object, so these must stay alive and unchanged until ApplyRawToneAndColorRows returns.
CDIBHandle& CDevelopProcessor::ApplyRawToneAndColor(CDIBHandle& result, CDIBHandle source, RECT& region,
                                                    CDevelopParams& params, int32_t skipExposure, int32_t keepRegion,
                                                    int32_t pass1, int32_t pass2, int32_t fullSizeGiven,
                                                    int32_t fullWidth, int32_t fullHeight, CDIBHandle baseA,
                                                    CDIBHandle baseB, CDIBHandle, CDIBHandle defringeMask,
                                                    int32_t noPostCropVignette, int32_t maskOffsetX,
                                                    int32_t maskOffsetY) {
  // Released first, so that the early returns below hand back an empty handle; it is filled only
  // at the very end.
  result.Release();
  if (source.IsNull() || source->GetBitCount() != 64) return result;
  const RAWDevelopSource& s = m_source;
  const LocalAdjustmentList* lists[3] = {&params.TuningBrushes, &params.TuningGradients, &params.TuningRadialGradients};
  const bool brushActive = params.TuningBrushes.IsActive(), gradientActive = params.TuningGradients.IsActive(),
             radialActive = params.TuningRadialGradients.IsActive();
  const bool anyList = brushActive || gradientActive || radialActive;
  int selected = -1;
  if (anyList) {
    // keepRegion turns off wholeImage further down, and with it the histograms.
    if (s.NoHistogramsWithBrushes) keepRegion = 1;
    const RECT& update = params.TuningBrushes.MaskTargetRect;
    // region is a reference, so the caller sees the narrowed rectangle too. An empty update
    // rectangle leaves it as it was.
    if (update.right > update.left && update.bottom > update.top) region = update;
    selected = params.TuningBrushes.MaskIndex;
  }
  // When a full size is given, the source is only a piece, and W and H describe the whole image
  // that region refers to.
  const int W = fullSizeGiven ? fullWidth : source->GetWidth();
  const int H = fullSizeGiven ? fullHeight : source->GetHeight();
  const int w = region.right - region.left, h = region.bottom - region.top;
  if (w <= 0 || h <= 0 || region.left < 0 || region.top < 0 || region.right > W || region.bottom > H) return result;

  std::unique_ptr<RawTonePass> pass = std::make_unique<RawTonePass>();
  RawTonePass& p = *pass;
  SIZE maskSize{0, 0};
  if (GetLocalAdjustmentMaskSize(2, &params, &maskSize) && maskSize.cx > 0 && maskSize.cy > 0) {
    // The scale comes from the widths alone: an image 6000 wide with a mask 1500 wide gives 4.
    p.maskScale = double(W) / maskSize.cx;
    p.maskWidth = maskSize.cx;
    p.maskHeight = maskSize.cy;
  }
  // Grows with the square root of the area: a region of 6000 x 4000 gives 15, and small ones stay
  // at 1.
  p.blockSize = std::max(1, int(std::sqrt(double(w) * h * 0.00001)));

  if (baseA.IsNull()) baseA = m_localContrast.GetBlackMap();
  if (baseB.IsNull()) baseB = m_localContrast.GetWhiteMap();

  // A caller's target is written in place; otherwise a new image of the region's size is made.
  CDIBHandle output = params.Target;
  if (output.IsNull()) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory) factory->GetDIB(output, w, h, source->GetBitCount(), 0, nullptr, nullptr, FALSE, 0, source->GetAttributes());
  }
  // Catches a failed allocation as well as a target that is too small or of another depth.
  if (output.IsNull() || output->GetWidth() < w || output->GetHeight() < h || output->GetBitCount() != 64) return result;

  // The switches.
  const ExposureGroup& ex = *params.Exposure;
  const bool legacy = params.BrightnessContrastCurves->UseLegacyCameraCurve != 0;
  // The order must match the RawTonePass indices, since localSetting is filled by position here
  // and read by name below. The kinds table in collect follows the same order.
  const int settingCodes[4] = {LocalAdjustmentList::SettingExposure, LocalAdjustmentList::SettingFillLight,
                               LocalAdjustmentList::SettingSaturation, LocalAdjustmentList::SettingContrast};
  bool local[3][4] = {};
  for (int l = 0; l < 3; ++l)
    for (int k = 0; k < 4; ++k) {
      local[l][k] = ListHas(*lists[l], settingCodes[k]);
      p.localSetting[k] = p.localSetting[k] || local[l][k];
    }
  const bool anyLocalExposure = p.localSetting[RawTonePass::Exposure];
  const bool anyLocalFill = p.localSetting[RawTonePass::Fill];
  const bool anyLocalSaturation = p.localSetting[RawTonePass::Saturation];
  const bool anyLocalContrast = p.localSetting[RawTonePass::Contrast];
  // The legacy camera curve goes without the render parameters' exposure offset.
  p.G = legacy ? 1.0 : std::pow(2.0, s.RAWInput.RenderParams.GetExposureOffset());
  // E has two meanings: stops when exposure is also set locally, so that local stops can be added
  // to it, and a factor otherwise. The neutral value is therefore 0 in the first case and 1 in the
  // second; a slider at +1 gives 1.0 or 2.0.
  if (ex.Active)
    p.E = anyLocalExposure ? ex.Exposure : std::pow(2.0, ex.Exposure);
  else
    p.E = anyLocalExposure ? 0.0 : 1.0;
  // Only a factor can be multiplied by G. With +1 stop and an offset of 0.5, E becomes 2 x 1.414,
  // about 2.83.
  if (!legacy && !anyLocalExposure) p.E *= p.G;
  // Squared here only without local fill: 0.5 gives 0.25. With local fill the plain slider value
  // is handed over.
  p.F = ex.Active ? (anyLocalFill ? ex.FillLight : ex.FillLight * ex.FillLight) : 0.0;
  p.C = ex.Active ? ex.Contrast : 0.0;
  // H_ is the recovery amount, not to be confused with the image height H.
  const double H_ = ex.Active ? ex.HighlightRecovery : 0.0;
  p.highlights = H_ > 0.0;
  p.fillActive = p.F > 0.0 || anyLocalFill;
  p.contrastActive = (ex.Active && ex.Contrast != 0) || (anyLocalContrast && anyList);
  p.advancedColour = AreColorAdjustmentsActive(params) || anyLocalSaturation;
  const bool vibrance = ex.Active && ex.Vibrance != 0;
  const bool saturation = ex.Active && ex.Saturation != 0;
  p.manyPlanes = s.RAWInput.ColorPlanes > 1;
  p.softClip = s.SoftClipHighlights && p.manyPlanes;
  // Outside the second pass only lighting by response curves is applied.
  p.lightingNeeded = IsLightingActive(params) && (pass2 || params.Lighting->UseResponseCurves);
  p.responseCurves = p.lightingNeeded && params.Lighting->UseResponseCurves;
  const bool postCropVignette = params.PostCropVignette->Active && params.PostCropVignette->Strength != 0.0 && pass2 &&
                                !noPostCropVignette;
  bool clarityList = false;
  for (const LocalAdjustmentList* l : lists) clarityList = clarityList || ListHas(*l, LocalAdjustmentList::SettingClarity);
  const bool clarity = ((ex.Active && ex.ClarityStrength != 0.0) || clarityList) && pass2;
  const bool softFocus = params.SoftFocus->Active && params.SoftFocus->Strength != 0.0 && pass2;
  // These effects need finished pixels, so they run after the pass; the flag also keeps the pass
  // from drawing the mask overlay.
  p.localContrastEffects = postCropVignette || clarity || softFocus;
  p.crossProcess = params.Style->Active && params.Style->CrossProcessStrength != 0.0;
  const ChromaticAberrationGroup& ca = *params.ChromaticAberration;
  p.defringe = ca.nDefringeStrength >= 1 && !defringeMask.IsNull();
  p.splitTone = params.SplitTone->Active &&
                (params.SplitTone->HighlightsSaturation != 0 || params.SplitTone->ShadowsSaturation != 0);
  p.toneCurve = AreToneCurvesActive(params) != 0;
  // Histograms need the full image, so a piece, a kept region or a first pass alone rules them
  // out.
  p.wholeImage = s.ComputeHistograms && pass2 && !fullSizeGiven && !keepRegion;
  // Effects that follow the pass change the output levels, so the output histogram is then taken
  // from a small block image that goes through the same effects.
  p.blockSamples = p.wholeImage && (p.localContrastEffects || params.HasFinishingEffects());
  // The brush lists carry no fast-preview flag: exposure gains are always exact powers.
  p.fastPower = false;
  p.earlyHistogram = s.EarlyHistogram != 0;
  p.legacyCurve = legacy;
  p.rawCurves = s.RAWCurvesPresent != 0;
  // The colour setting shifts the centre around 0.8: 0 gives 0.55 and 100 gives 1.05.
  p.hueCentre = 0.8 + (ca.nDefringeColor - 50) * 0.005;
  p.defringeStrength = ca.nDefringeStrength * 0.1;
  if (p.defringe) {
    FillGaussianCurve(128.0f, 0.0f, 1.0f, 8.0f, p.gaussian, 256);
    // A larger scaled radius strengthens the effect: strength 5 with radius 3 at scale 1 gives 0.5
    // x 1.2 = 0.6.
    p.defringeStrength *= 1.0 + 0.1 * (ca.nDefringeRadius * s.Scale - 1.0);
  }

  if (p.lightingNeeded) {
    // The base maps must cover at least the region's size, or nothing is rendered.
    if (baseA.IsNull() || baseB.IsNull() || baseA->GetWidth() < w || baseA->GetHeight() < h || baseB->GetWidth() < w ||
        baseB->GetHeight() < h)
      return result;
    // A map narrower than the region's right edge is taken to hold the region alone, so its
    // columns start at region.left. Rows are aligned at the bottom: a height of 400 against
    // region.bottom = 1000 gives an offset of -600.
    if (baseA->GetWidth() < region.right) p.baseColumnOffset = -region.left;
    if (baseB->GetHeight() < region.bottom) p.baseRowOffset = baseB->GetHeight() - region.bottom;
  }
  // Skipped while an earlier analysis is still valid.
  if (s.AnalyzeLighting && !m_lightAnalysisValid) AnalyzeLightingRaw(source, params, pass1);

  // The light curve and its gain table.
  const LightingGroup& lighting = *params.Lighting;
  // Decides whether the lighting settings call for curves at all; in mode 0 one slider off zero is
  // enough, and an unknown mode asks for nothing.
  bool asksForChange = false;
  if (lighting.Active) {
    if (lighting.Mode == 0)
      asksForChange = lighting.Simple.Shadows != 0.0 || lighting.Simple.Midtones != 0.0 || lighting.Simple.Highlights != 0.0;
    else if (lighting.Mode == 1)
      asksForChange = IsLightingActive(params) != 0;
    else if (lighting.Mode == 2)
      asksForChange = true;
  }
  double brighten[256], darken[256];
  bool curves = false;
  std::unique_ptr<float[]> gainTable;
  // Highlight recovery needs the curves even when lighting is off; they are then reset instead of
  // set up.
  if (asksForChange || (ex.Active && ex.HighlightRecovery > 0.0)) {
    if (IsLightingActive(params)) {
      SetupLightCurve(source, params);
    } else {
      m_lightCurve.ResetBrighteningCurve();
      m_lightCurve.ResetDarkeningCurve();
    }
    m_lightCurve.GetBrighteningCurve(brighten);
    m_lightCurve.GetDarkeningCurve(darken);
    curves = true;
    // The builder returns a bare array, which this pointer frees when the function ends. The pass
    // only borrows it.
    gainTable.reset(CLocalContrastEnhancement::BuildLocalGainTable(brighten, 1));
    // Copies 256 doubles, so the pass's array must hold at least that many.
    std::memcpy(p.darkenCurve, darken, sizeof darken);
  }

  // Null curves tell the tables that neither lighting nor recovery asked for any.
  m_rawTables.Prepare(params, s, curves ? brighten : nullptr, curves ? darken : nullptr, kLevelMax, kLevelMax + 1);
  CRawToneTables& t = m_rawTables;
  // The pass points straight into the vectors of m_rawTables, so Prepare must not run again before
  // the pass is done. An empty table becomes a null pointer.
  for (int k = 0; k < 4; ++k) {
    p.exposure[k] = t.ExposureLUT[k].empty() ? nullptr : t.ExposureLUT[k].data();
    p.localExposure[k] = t.LocalExposureLUT[k].empty() ? nullptr : t.LocalExposureLUT[k].data();
  }
  // Without an exposure table for the first plane there is nothing to look levels up in.
  if ((!anyLocalExposure && !p.exposure[0]) || (anyLocalExposure && !p.localExposure[0])) return result;
  p.workingEncode = t.WorkingEncodeTable.empty() ? nullptr : t.WorkingEncodeTable.data();
  p.workingDecode = t.WorkingDecodeTable.empty() ? nullptr : t.WorkingDecodeTable.data();
  p.outputEncode = t.OutputEncodeTable.empty() ? nullptr : t.OutputEncodeTable.data();
  p.highlightTable = t.HighlightTable.empty() ? nullptr : t.HighlightTable.data();
  // From here on, switches whose tables are missing are turned off, so that the pass does not
  // follow a null pointer.
  if (p.highlights && !p.highlightTable) p.highlights = false;
  p.fillLight = t.FillLightLUT.empty() ? nullptr : t.FillLightLUT.data();
  p.localFillLight = t.LocalFillLightLUT.empty() ? nullptr : t.LocalFillLightLUT.data();
  // Without the local table, fill light falls back to the global setting alone.
  if (anyLocalFill && !p.localFillLight) p.fillActive = p.F > 0.0;
  const bool factors = !t.BrightenFactor.empty();
  p.brightenFactor = factors ? t.BrightenFactor.data() : nullptr;
  p.darkenFactor = factors ? t.DarkenFactor.data() : nullptr;
  p.darkenOffset = factors ? t.DarkenOffset.data() : nullptr;
  // Must come before the next line, which reads the result: lighting that loses its response
  // curves can go on only if there is a gain table.
  if (p.responseCurves && !factors) p.responseCurves = false;
  if (p.lightingNeeded && !p.responseCurves && !gainTable) p.lightingNeeded = false;
  p.gainTable = gainTable.get();
  p.cameraCurve = t.CameraCurveLUT.data();
  p.contrast = t.ContrastLUT.empty() ? nullptr : t.ContrastLUT.data();
  p.localContrast = t.LocalContrastLUT.empty() ? nullptr : t.LocalContrastLUT.data();
  if (anyLocalContrast && !p.localContrast) p.localSetting[RawTonePass::Contrast] = false;

  // The tone curve table, rebuilt when the tone curves change.
  if (p.toneCurve) {
    // The table outlives the call and is dropped only when the curves differ from those of the
    // kept settings.
    if (!params.ToneCurves->IsEqual(*m_keptParams->ToneCurves)) m_toneCurveTable.reset();
    if (!m_toneCurveTable) {
      m_toneCurveTable.reset(new WORD[3 * 65536]());
      const CurveChannel* c = params.ToneCurves->Channels;
      auto input = [](const CurveChannel& ch) {
        return ToneCurveInput{ch.NodeCount, ch.NodesX, ch.NodesY, ch.Gamma};
      };
      if (!BuildChannelCurveTable(m_toneCurveTable.get(), input(c[0]), input(c[1]), input(c[2]), input(c[3]), kLevelMax + 1,
                                  0)) {
        // Dropping the failed table makes the next call try again; this one goes on without tone
        // curves.
        m_toneCurveTable.reset();
        p.toneCurve = false;
      }
    }
    p.toneCurve16 = m_toneCurveTable.get();
  }
  // Brings the compressed top level back to full scale: if recovery maps it to 0.8 of kLevelMax,
  // the factor is 1.25.
  p.highlightNormaliser = 1.0 / (t.CompressHighlight(kLevelMax, H_) / kLevelMax);
  CopyMatrix(t.CameraToWorkingMatrix, p.cameraToWorking, 4, s.RAWInput.ColorPlanes == 3);
  // CopyMatrix writes rows of four, so the matrix passes through a wider array. Its fourth column
  // is never set and must not be read.
  double toOutput[3][4];
  CopyMatrix(t.WorkingToOutputMatrix, toOutput, 3, false);
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) p.workingToOutput[r][c] = toOutput[r][c];

  // The advanced colour processor.
  if (p.advancedColour || vibrance || saturation) {
    CAdvancedColorProcessorParams colour;
    const AdvancedHSLGroup& hsl = *params.AdvancedHSL;
    // Treatment 1 forces mode 2, black and white, whatever the HSL group says.
    colour.m_nMode = ex.Active && ex.Treatment == 1 ? 2 : hsl.Mode;
    // Sliders become fractions: 25 gives 0.25. An inactive group counts as 0.
    colour.m_fSaturation = float(ex.Active ? ex.Saturation : 0) * 0.01f;
    colour.m_fVibrance = float(ex.Active ? ex.Vibrance : 0) * 0.01f;
    bool localSaturation = anyLocalSaturation;
    auto scaled = [](const int32_t* values, int n) {
      std::vector<float> out(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) out[size_t(i)] = values[i] * 0.01f;
      return out;
    };
    if (colour.m_nMode == 1 && hsl.Active) {
      colour.m_hueSliders = scaled(hsl.HueSliders, AdvancedHSLGroup::SliderCount);
      colour.m_saturationSliders = scaled(hsl.SaturationSliders, AdvancedHSLGroup::SliderCount);
      colour.m_brightnessSliders = scaled(hsl.BrightnessSliders, AdvancedHSLGroup::SliderCount);
    } else if (colour.m_nMode == 2 && params.AdvancedBlackAndWhite->Active) {
      const AdvancedBlackAndWhiteGroup& bw = *params.AdvancedBlackAndWhite;
      colour.m_brightnessSliders = scaled(bw.BrightnessBandValues, AdvancedBlackAndWhiteGroup::BandCount);
      colour.m_fTintAmount = bw.TintAmount * 0.01f;
      colour.m_fTintHue = float(bw.TintHue);
      // Local saturation is dropped once the black and white settings take over.
      localSaturation = false;
    } else if (colour.m_nMode == 0 && hsl.Active) {
      colour.m_saturationCurve.assign(hsl.SaturationCurve, hsl.SaturationCurve + AdvancedHSLGroup::CurveLength);
      colour.m_hueCurve.assign(hsl.HueCurve, hsl.HueCurve + AdvancedHSLGroup::CurveLength);
      colour.m_brightnessCurve.assign(hsl.BrightnessCurve, hsl.BrightnessCurve + AdvancedHSLGroup::CurveLength);
    }
    if (!m_advancedColor->Setup(colour, 1, 1, localSaturation ? 1 : 0)) return result;
    p.colour = m_advancedColor.get();
    p.colourIcc = m_advancedColor->m_nMode != 0;
    p.localSaturationOn = localSaturation;
    // Read back only after Setup has succeeded, since the processor holds its own value.
    p.saturationOffset = m_advancedColor->m_nSaturation;
    // Vibrance or saturation alone is enough to turn the colour step on.
    p.advancedColour = true;
  }

  // Declared outside the block because the pass keeps a pointer to its data; the split tone
  // vectors below are outside for the same reason.
  std::vector<WORD> cross16;
  if (p.crossProcess) {
    MakeCrossProcessCurves(&cross16, nullptr, kLevelMax, 1);
    p.crossCurve = cross16.data();
    p.crossStrength = params.Style->CrossProcessStrength;
  }
  std::vector<double> balance;
  std::vector<WORD> shadows, highlights;
  if (p.splitTone) {
    const SplitToneGroup& st = *params.SplitTone;
    // Full saturation of 100 gives a strength of 0.75, so some of the original colour remains.
    p.shadowStrength = st.ShadowsSaturation * 0.0075;
    p.highlightStrength = st.HighlightsSaturation * 0.0075;
    balance.resize(size_t(kLevelMax) + 1);
    // The width depends on the distance from neutral only: balance 0 gives 0.25, and both +50 and
    // -50 give 1.0.
    CLCELightCurve::FillGaussianCurveClamped(0.25 + 0.015 * std::abs(st.Balance), 0.0, 1.0, 0.216, true, false,
                                             balance.data(), kLevelMax + 1);
    if (st.Balance >= 0) {
      // For zero and positive balance the curve is turned about its centre, reversed and
      // complemented, so the sign decides the side. A second vector is needed because entries are
      // read from the opposite end.
      std::vector<double> turned(balance.size());
      for (int i = 0; i <= kLevelMax; ++i) turned[size_t(i)] = 1.0 - balance[size_t(kLevelMax - i)];
      balance.swap(turned);
    }
    shadows.resize(size_t(kLevelMax + 1) * 3);
    highlights.resize(size_t(kLevelMax + 1) * 3);
#pragma omp parallel for schedule(static)
    for (int i = 0; i <= kLevelMax; ++i) {
      WORD* sd = &shadows[size_t(i) * 3];
      WORD* hl = &highlights[size_t(i) * 3];
      // Hues go from degrees to fractions of a turn. The ramps are fully saturated, with lightness
      // following the level from 0 to 1. Each iteration writes only its own three entries, so the
      // loop can run in parallel.
      HSLToRGB16(float(st.ShadowsHue / 360.0), 1.0f, float(double(i) / kLevelMax), sd, sd + 1, sd + 2);
      HSLToRGB16(float(st.HighlightsHue / 360.0), 1.0f, float(double(i) / kLevelMax), hl, hl + 1, hl + 2);
    }
    p.balance = balance.data();
    p.shadowRamp = shadows.data();
    p.highlightRamp = highlights.data();
  }

  // The largest possible team size, so that any thread number finds its own histogram.
  const int threads = std::max(1, omp_get_max_threads());
  p.countBefore = p.wholeImage;
  // A second count is needed only if a later step can change the levels; with block samples the
  // output histogram comes from the block image instead.
  p.countAfter = p.wholeImage && !p.blockSamples &&
                 (p.toneCurve || p.contrastActive || p.earlyHistogram || p.workingDecode);
  if (p.countBefore) p.histogramsBefore.assign(size_t(threads), std::vector<int32_t>(1024, 0));
  if (p.countAfter) p.histogramsAfter.assign(size_t(threads), std::vector<int32_t>(1024, 0));
  p.baseRowsByOutputRow = !baseA.IsNull() && !baseB.IsNull() && baseA->GetHeight() == baseB->GetHeight() &&
                          baseA->GetHeight() == source->GetHeight();
  // Widened to the whole image, so that pixels outside the region are counted as well.
  p.rect = p.wholeImage ? RECT{0, 0, W, H} : region;
  CDIBHandle block;
  if (p.blockSamples) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    // One block pixel stands for blockSize image pixels each way: 6000 x 4000 at 15 gives 400 x
    // 267.
    if (factory) factory->GetDIB(block, (W - 1) / p.blockSize + 1, H / p.blockSize + 1, 64);
  }
  CDIBHandle overlay;
  // When the third tuning stage runs, it is asked to show the mask itself, so no overlay is
  // fetched here.
  if (s.ShowMaskOverlay && !p.localContrastEffects)
    params.GetTuningMask(overlay, true, true, true, nullptr, p.overlayColour);

  // The pass points to these sets, so they stay in this scope until it has finished.
  LocalMaskSet sets[3][4];
  auto collect = [&](int l, int k) {
    if (!local[l][k]) return;
    static const LocalMaskSetting kinds[4] = {LocalMaskExposure, LocalMaskFillLight, LocalMaskSaturation, LocalMaskContrast};
    bool ok = l == 0   ? CollectTuningBrushMasks(&params, &sets[l][k], kinds[k])
              : l == 1 ? CollectTuningGradientMasks(&params, &sets[l][k], kinds[k])
                       : CollectTuningRadialMasks(&params, &sets[l][k], kinds[k]);
    // A set is handed over only if its masks could be collected.
    if (ok) p.masks[l][k] = &sets[l][k];
  };
  for (int l = 0; l < 3; ++l)
    for (int k : {RawTonePass::Exposure, RawTonePass::Fill, RawTonePass::Saturation, RawTonePass::Contrast}) collect(l, k);
  // The selected index comes from the settings and is checked against the entries before use. It
  // matters only when drawing into a given target.
  if (anyList && selected >= 0 && !params.Target.IsNull() && selected < int(params.TuningBrushes.Entries.size()))
    p.skipMask = params.TuningBrushes.Entries[size_t(selected)].Mask.Get();

  p.source = source.Get();
  p.output = output.Get();
  p.baseA = baseA.Get();
  p.baseB = baseB.Get();
  p.defringeMask = defringeMask.Get();
  p.block = block.Get();
  p.overlay = overlay.Get();
  p.width = W;
  p.height = H;
  p.region = region;
  p.skipExposure = skipExposure;
  p.pass1 = pass1;
  p.pass2 = pass2;
  p.sourceIsRegion = fullSizeGiven;
  p.maskOffsetX = maskOffsetX;
  p.maskOffsetY = maskOffsetY;
  p.progress = params.Progress;
  p.progressData = params.ProgressData;
  p.progressStart = params.ProgressStart;
  p.progressEnd = params.ProgressEnd;
  const int64_t samples = ApplyRawToneAndColorRows(p);
  // After a cancel the result stays empty and the histograms keep their former values, though a
  // caller's target may already be partly overwritten.
  if (p.cancelled) return result;

  // The third tuning stage: clarity, soft focus and the post-crop vignette, with the output
  // conversion the pass left to it.
  auto tune = [&](CDIBHandle& image, double diagonal, const RECT& piece, SIZE full) -> bool {
    CDevelopTuningPartIIIParams tuning;
    FillTuningPartIIIParams(tuning, params, postCropVignette, clarity, softFocus);
    // The blur radius is two percent of the diagonal, at least 1: 6000 x 4000 gives 144.
    tuning.m_nBlurRadius = int32_t(std::lround(std::max(1.0f, float(0.02 * diagonal))));
    tuning.InPlace = 1;
    tuning.m_bShowClipping = p.softClip ? 1 : 0;
    tuning.m_bShowTuningMask = anyList && s.ShowMaskOverlay ? 1 : 0;
    // The clipping limits lie 255 levels inside either end of the range.
    tuning.m_nClipLow = 255;
    tuning.m_nClipHigh = kLevelMax - 255;
    tuning.m_nTransferIn = t.GammaMode;
    tuning.m_nTransferOut = t.OutputProfileCode;
    tuning.m_colorMatrix = t.WorkingToOutputMatrix;
    tuning.m_fullSize = IntPair(full.cx, full.cy);
    tuning.m_rcPiece = piece;
    // Start and end are the same, so the reported progress stays at the end of this stage's share.
    tuning.ProgressStart = params.ProgressEnd;
    tuning.ProgressEnd = params.ProgressEnd;
    CDevelopTuningPartIII filter;
    CDIBHandle tuned;
    filter.Apply(tuned, image, &tuning);
    // Leaves image unchanged on failure, and the callers then give up with an empty result.
    if (tuned.IsNull()) return false;
    image = tuned;
    return true;
  };
  if (p.localContrastEffects) {
    const double diagonal = std::sqrt(double(W) * W + double(H) * H);
    if (!tune(output, diagonal, region, SIZE{W, H})) return result;
    if (p.blockSamples && !block.IsNull()) {
      // The block image uses its own diagonal, so the blur shrinks with it: 400 x 267 gives a
      // radius of 10 where the full image has 144.
      if (!tune(block, block->GetDiagonal(), block->GetRect(), block->GetSize())) return result;
      ReduceDIBTo8BitsPerChannel(block);
    }
  }
  if (p.wholeImage) {
    std::vector<int32_t> sum(1024, 0), sumAfter(1024, 0);
    // Adds up the threads' separate counts; this has to wait until the pass is over.
    for (const auto& hst : p.histogramsBefore)
      for (int i = 0; i < 1024; ++i) sum[size_t(i)] += hst[size_t(i)];
    for (const auto& hst : p.histogramsAfter)
      for (int i = 0; i < 1024; ++i) sumAfter[size_t(i)] += hst[size_t(i)];
    // The pass counts three samples per pixel, and the histograms want pixels.
    const int32_t count = int32_t(samples / 3);
    // With an early histogram, only a call that includes the first pass may replace the input
    // histogram.
    if (!s.EarlyHistogram || pass1)
      m_inputHistograms.SetFromCounts(&sum[0], &sum[256], &sum[512], &sum[768], 256, count, 0);
    if (!block.IsNull()) {
      CDIBHandle finished;
      ApplyFinishingEffects(finished, block, &params, SIZE{W, H});
      // If the finishing effects give no image, the former output histogram stays.
      if (!finished.IsNull()) m_outputHistograms.ComputeFromImage(finished, 0);
    } else if (p.countAfter) {
      m_outputHistograms.SetFromCounts(&sumAfter[0], &sumAfter[256], &sumAfter[512], &sumAfter[768], 256, count, 0);
    }
    // Taken from the output histograms, so it must follow their update.
    m_outputHistograms.GetClippedFractions(m_outputClipping[0], m_outputClipping[1]);
  }
  if (p.defringe) output->AddAttributes(DevelopMarkDefringe);
  // Set only now, so a caller that receives an image knows that all steps were completed.
  result = output;
  return result;
}
