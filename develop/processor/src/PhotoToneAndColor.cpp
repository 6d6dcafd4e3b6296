// The tone and colour stage of rendered images (8-bit grey or palette, 24-bit, 16-bit grey and
// 64-bit): the settings turned into tables, the per-pixel pass, then clarity, soft focus and the
// post-crop vignette, and the histograms. RAW images go to the RAW stage.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include <omp.h>

#include "AdvancedColorProcessor.h"
#include "BlendModes.h"
#include "DevelopSettingsChecks.h"
#include "DevelopTuningPartIII.h"
#include "DibFactory.h"
#include "PerceptualGain.h"
#include "PhotoTonePass.h"
#include "ToneCurveTables.h"

namespace {

// IsActive is asked first, so the settings of a switched-off list count as absent in every later
// test.
bool ListHas(const LocalAdjustmentList& list, int code) { return list.IsActive() && list.HasSetting(code); }

// The exposure-and-recovery value of one level: the recovery's curve is ln(1 - 0.99 v) / ln(0.01).
int32_t ExposureLevel(int32_t level, double maximum, double recovery, double gain) {
  // Dividing by ln(0.01) scales the recovery curve to end at 1: at v = 1 it is ln(0.01) / ln(0.01)
  // = 1, at v = 0 it is 0.
  return ComputeExposureRecoveryValue(level, 0, 0, maximum, recovery, 1.0, 0.01, 0.0, 0.0, 1.0 / std::log(0.01), gain);
}

}  // namespace

// Settings become tables and pointers in a PhotoTonePass, ApplyPhotoToneAndColorRows runs them
// over the pixels, and the neighbourhood effects and histograms follow. The result is assigned at
// the very end, so on the rendered path an early return leaves it null, which callers test for
// failure. The region is in and out: an active brush list can replace it. The coordinates of
// region are those of the full picture, even when the source is just a piece of it.
CDIBHandle& CDevelopProcessor::ApplyToneAndColor(CDIBHandle& result, CDIBHandle source, RECT& region,
                                                 CDevelopParams& params, int32_t argument5, int32_t skipHistograms,
                                                 CDIBHandle baseA, CDIBHandle baseB, int32_t argument9,
                                                 int32_t argument10, int32_t sourceIsRegion, int32_t fullWidth,
                                                 int32_t fullHeight, int32_t noPostCropVignette, int32_t maskOffsetX,
                                                 int32_t maskOffsetY) {
  result.Release();
  const RAWDevelopSource& s = m_source;
  // PrepareLocalContrastBase also comes through here, with neutral settings, to get a displayable
  // copy of a RAW image.
  if (s.IsRAW)
    return ApplyRawToneAndColor(result, source, region, params, argument5, skipHistograms, argument9, argument10, 0, 0,
                                0, baseA, baseB, CDIBHandle(), CDIBHandle(), noPostCropVignette, 0, 0);
  if (source.IsNull()) return result;

  // 1. The lists; the brush list's update rectangle replaces the caller's.
  const LocalAdjustmentList* lists[3] = {&params.TuningBrushes, &params.TuningGradients, &params.TuningRadialGradients};
  const bool active[3] = {lists[0]->IsActive(), lists[1]->IsActive(), lists[2]->IsActive()};
  const bool anyList = active[0] || active[1] || active[2];
  int painted = -1;
  // An empty update rectangle keeps the caller's region. The painted index stays -1 while the
  // brush list is inactive, which later rules out a painted mask.
  if (active[0]) {
    const RECT& update = params.TuningBrushes.MaskTargetRect;
    if (update.right > update.left && update.bottom > update.top) region = update;
    painted = params.TuningBrushes.MaskIndex;
  }

  // 2. The format.
  const int bits = source->GetBitCount();
  // Other depths, such as 32-bit, end here with a null result. From here on 8 and 16 bits mean one
  // channel per pixel, 24 and 64 bits mean colour.
  if (bits != 8 && bits != 16 && bits != 24 && bits != 64) return result;
  const bool grey = bits == 8 || bits == 16, palette = bits == 8, deep = bits == 64 || bits == 16;
  const int maximum = deep ? 65535 : 255, levels = maximum + 1;
  // A region source is smaller than the picture, so the caller must pass the full size with it;
  // the region check, mask scale and histogram area below all rely on W and H.
  const int W = sourceIsRegion ? fullWidth : source->GetWidth();
  const int H = sourceIsRegion ? fullHeight : source->GetHeight();
  auto pass = std::make_unique<PhotoTonePass>();
  PhotoTonePass& p = *pass;
  p.grey = grey;
  p.deep = deep;
  p.shift = deep ? 8 : 0;
  p.maximum = maximum;
  p.bytes = bits / 8;
  SIZE maskSize{0, 0};
  if (GetLocalAdjustmentMaskSize(2, &params, &maskSize) && maskSize.cx > 0 && maskSize.cy > 0) {
    // Picture pixels per mask pixel, taken from the widths alone: a 4000 pixel wide picture with a
    // 1000 pixel wide mask gives 4.
    p.maskScale = double(W) / maskSize.cx;
    p.maskWidth = maskSize.cx;
    p.maskHeight = maskSize.cy;
  }
  // Sampling aims at about 100,000 pixels whatever the image size. For 4000 x 3000,
  // sqrt(12,000,000 * 1e-5) = 10.95 gives a step of 10; below 400,000 pixels the step is 1.
  p.sampleStep = std::max(1, int(std::sqrt(double(source->GetWidth()) * source->GetHeight() * 1e-5)));

  // 3. The rectangle must lie in the image.
  if (region.right > W || region.bottom > H || region.left < 0 || region.top < 0 || region.right <= region.left ||
      region.bottom <= region.top)
    return result;

  // 4. The local-contrast bases.
  if (baseA.IsNull()) GetLocalContrastBaseImage1(m_localContrast, baseA);
  // The bases may still be null after this. That matters to the lighting step, which refuses to go
  // on without both of them.
  if (baseB.IsNull()) GetLocalContrastBaseImage2(m_localContrast, baseB);

  // 5. The result: the target image, rendered in place, or a new image of the rectangle.
  const int w = region.right - region.left, h = region.bottom - region.top;
  CDIBHandle output = params.Target;
  // Remembered because the two kinds of output use different coordinates: a target is addressed by
  // the region's place in the picture, a new image starts at the region's corner.
  p.intoTarget = !output.IsNull();
  if (output.IsNull()) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory)
      factory->GetDIB(output, w, h, bits, source->GetColorCount(), source->GetColorTable(), nullptr,
                      source->GetFormat() == DIB_FORMAT_GREY16 ? TRUE : FALSE, 0, source->GetAttributes());
  }
  // The pass writes pixels in the source's layout, so a target of another depth is refused.
  if (output.IsNull() || output->GetBitCount() != bits) return result;
  // A target must reach the region's right and bottom edges, not merely be as large as the region.
  if (p.intoTarget && (output->GetWidth() < region.right || output->GetHeight() < region.bottom)) return result;

  // 6. The lists' settings and the exposure values.
  bool listSetting[3][6] = {};
  // The setting codes index the second dimension directly, so a code added to this range must stay
  // below 6 or the array has to grow.
  for (int l = 0; l < 3; ++l)
    for (int code = LocalAdjustmentList::SettingExposure; code <= LocalAdjustmentList::SettingClarity; ++code)
      listSetting[l][code] = ListHas(*lists[l], code);
  auto any = [&](int code) { return listSetting[0][code] || listSetting[1][code] || listSetting[2][code]; };
  const bool localExposure = any(LocalAdjustmentList::SettingExposure);
  const bool localFill = any(LocalAdjustmentList::SettingFillLight);
  const bool localContrast = any(LocalAdjustmentList::SettingContrast);
  bool localSaturation = any(LocalAdjustmentList::SettingSaturation);
  bool saturationOfList[3] = {listSetting[0][LocalAdjustmentList::SettingSaturation],
                              listSetting[1][LocalAdjustmentList::SettingSaturation],
                              listSetting[2][LocalAdjustmentList::SettingSaturation]};
  const ExposureGroup& ex = *params.Exposure;
  double gain = 1.0, fill = 0.0, contrast = 0.0;
  if (ex.Active) {
    // With local exposure the value stays in stops, the unit of the local table's columns;
    // otherwise it becomes a factor, so 1 stop gives 2.
    gain = localExposure ? ex.Exposure : std::pow(2.0, ex.Exposure);
    // Without local fill or contrast the slider is squared, so 0.5 becomes 0.25. With either of
    // them the raw slider values go to the pass, which has to combine them with the masks pixel by
    // pixel.
    fill = localFill || localContrast ? ex.FillLight : ex.FillLight * ex.FillLight;
    // In the global case positive contrast counts double: 50 becomes 1.0, while -50 becomes -0.5.
    if (localFill || localContrast)
      contrast = ex.Contrast;
    else
      contrast = ex.Contrast > 0 ? 0.02 * ex.Contrast : 0.01 * ex.Contrast;
  } else if (localExposure) {
    // The neutral value in stops is 0, where the factor form would need 1.
    gain = 0.0;
  }
  const double recovery = ex.Active ? ex.HighlightRecovery : 0.0;
  const double black = ex.Active ? ex.BlackLevel / 255.0 : 0.0, white = ex.Active ? ex.WhiteLevel / 255.0 : 1.0;
  // Highlight recovery adds saturation, 10 points for a recovery of 0.5. Recovery alone can
  // therefore switch on the colour processor in step 15.
  const int saturationAmount = ex.Active ? ex.Saturation + int(std::lround(20 * ex.HighlightRecovery)) : 0;
  const int vibrance = ex.Active ? ex.Vibrance : 0;

  // 7. The switches.
  p.softClip = s.SoftClipHighlights && !grey;
  // The caller can decline histograms, and the source can drop them while brushes are active. This
  // choice also decides how much of the picture the pass visits.
  p.wantHistograms = !skipHistograms && !(active[0] && s.NoHistogramsWithBrushes);
  const bool colourNeeded = AreColorAdjustmentsActive(params) || localSaturation;
  const bool vibranceNeeded = ex.Active && ex.Vibrance != 0;
  const WhiteBalanceGroup& wb = *params.WhiteBalance;
  // As-shot white balance, or the pair 4990 and 0, counts as no change and skips the gains and
  // weights.
  p.whiteBalance = wb.Active && !wb.AsShot && !(wb.Temperature == 4990 && wb.Tint == 0);
  const bool postCropVignette = params.PostCropVignette->Active && params.PostCropVignette->Strength != 0.0 &&
                                !noPostCropVignette;
  const bool clarity = (ex.Active && ex.ClarityStrength != 0.0) || any(LocalAdjustmentList::SettingClarity);
  const bool softFocus = params.SoftFocus->Active && params.SoftFocus->Strength != 0.0;
  // These three effects run on the finished pixels after the pass. The flag also forces a
  // thumbnail for the output histogram and hands the mask overlay to that later filter.
  p.tuningIII = postCropVignette || clarity || softFocus;
  p.crossProcess = params.Style->Active && params.Style->CrossProcessStrength != 0.0;
  const SplitToneGroup& st = *params.SplitTone;
  p.splitTone = st.Active && (st.HighlightsSaturation != 0 || st.ShadowsSaturation != 0);

  // 8, 9. White balance, weighted away from the highlights.
  std::vector<int32_t> weights;
  // The weight is 1 - v^8 in fixed point, with 16384 standing for 1. Half brightness gives 16384 *
  // 255 / 256 = 16320, and the top level gives 0, so the shift fades out near white.
  if (p.whiteBalance) {
    weights.resize(size_t(levels));
    for (int i = 0; i <= maximum; ++i)
      weights[size_t(i)] = int32_t(std::lround((1.0 - std::pow(double(i) / maximum, 8)) * 16384));
    // The pass keeps bare pointers into this function's vectors, here and in the steps below. They
    // must stay in scope and must not be resized until the pass has returned.
    p.highlightWeight = weights.data();
    double gr = 1, gg = 1, gb = 1;
    GetWhiteBalanceGains(params, gr, gg, gb);
    p.gains[0] = float(gr);
    p.gains[1] = float(gg);
    p.gains[2] = float(gb);
  }

  // 10. Exposure: by level, or the local table of 256 levels by 256 exposure steps.
  const RGBQUAD* colours = palette ? source->GetColorTable() : nullptr;
  const int colourCount = palette ? source->GetColorCount() : 0;
  // A palette image is read as grey through the green byte of its colour entry. Indices past the
  // end of the palette, and images without one, use the index itself as the level.
  auto levelOf = [&](int i) { return colours && i < colourCount ? int(colours[i].rgbGreen) : i; };
  std::vector<int32_t> exposureTable;
  p.localExposure = localExposure;
  p.exposureGain = gain;
  if (localExposure) {
    BYTE rowLevels[256];
    for (int i = 0; i < 256; ++i) rowLevels[i] = BYTE(levelOf(i));
    // The table outlives the call, so it is checked against what it was built from: the recovery
    // amount and the 256 row levels, which change with the palette.
    if (m_localExposureTable && (std::fabs(m_localExposureHighlight - recovery) > 1e-4 ||
                                 std::memcmp(m_localExposureLevels, rowLevels, sizeof rowLevels) != 0))
      m_localExposureTable.reset();
    if (!m_localExposureTable) {
      // The recovery and row levels are stored along with the new table, since the check above
      // compares against them on the next call.
      m_localExposureTable.reset(new WORD[256 * 256]);
      m_localExposureHighlight = recovery;
      std::memcpy(m_localExposureLevels, rowLevels, sizeof rowLevels);
      WORD* table = m_localExposureTable.get();
#pragma omp parallel for schedule(static)
      // Columns are exposure steps of 1/25.6 stop: k = 0 is -5 stops, k = 128 is 0 stops or gain
      // 1, and k = 255 is about +4.96 stops. Each row fills its own 256 entries, so the threads
      // need no lock.
      for (int row = 0; row < 256; ++row)
        for (int k = 0; k < 256; ++k)
          table[row * 256 + k] = WORD(ExposureLevel(rowLevels[row], 256.0, recovery, std::pow(2.0, -5 + k * 0.0390625)));
    }
    p.localExposureTable = m_localExposureTable.get();
  } else {
    exposureTable.resize(size_t(levels));
    // The palette lookup is folded into the table, so the pass can index it with the raw pixel
    // value, up to 65535 for deep images.
    for (int i = 0; i <= maximum; ++i) exposureTable[size_t(i)] = ExposureLevel(levelOf(i), maximum, recovery, gain);
    p.exposureTable = exposureTable.data();
  }

  // 11. Contrast and fill light by level.
  std::vector<int32_t> contrastTable;
  p.localFillContrast = localFill || localContrast;
  p.fill = fill;
  p.contrast = contrast;
  p.black = black;
  p.white = white;
  if (!p.localFillContrast) {
    const double F = fill, f = F > 0 ? 20 * F + 1 : (F == 0 ? 1.0 : F + 1.000001);
    // m scales the logarithmic fill curve by 1 / ln(f). A slider of 0.5 gives F = 0.25, f = 6 and
    // m = 1 / ln 6, about 0.558. At F = 0, f is 1 and its logarithm 0, so m stays 0 instead of
    // dividing by zero.
    const double m = F != 0.0 ? 1.0 / std::log(f) : 0.0;
    contrastTable.resize(size_t(levels));
    for (int i = 0; i <= maximum; ++i)
      contrastTable[size_t(i)] = ComputeToneValue(i, maximum, maximum * 0.5, white, black, contrast, F, 1.0, f, 0.0, m);
    p.contrastTable = contrastTable.data();
  } else {
    // One table per level cannot serve here, because fill and contrast differ from pixel to pixel.
    // The pass gets the lists that carry either setting.
    for (int l = 0; l < 3; ++l)
      if (listSetting[l][LocalAdjustmentList::SettingFillLight] || listSetting[l][LocalAdjustmentList::SettingContrast])
        p.fillContrastLists[l] = lists[l];
  }

  // 12, 13. The lighting analysis and the light curve.
  if (s.AnalyzeLighting) AnalyzeLighting(source, params);
  // Declared outside the lighting block because the pass reads the darkening curve through a
  // pointer; the brightening curve is used up in building the gain table.
  double brighten[256], darken[256];
  std::unique_ptr<float[]> lightTable;
  if (IsLightingActive(params)) {
    if (!SetupLightCurve(source, params)) return result;
    m_lightCurve.GetBrighteningCurve(brighten);
    m_lightCurve.GetDarkeningCurve(darken);
    lightTable.reset(CLocalContrastEnhancement::BuildLocalGainTable(brighten, deep ? 1 : 0));
    // Lighting compares each pixel with its local black and white levels, so both bases must be
    // there and be at least as large as the region.
    if (baseA.IsNull() || baseB.IsNull() || w > baseA->GetWidth() || w > baseB->GetWidth() ||
        h > baseA->GetHeight() || h > baseB->GetHeight())
      return result;
    p.lighting = true;
    p.darkenCurve = darken;
    p.lightTable = lightTable.get();
    // A base that ends before the region's right edge is taken to cover the region alone. For a
    // region from 1000 to 1500 and a base 500 wide, the offset -1000 takes column 1000 to base
    // column 0.
    if (region.right > baseA->GetWidth()) p.baseColumnOffset = -region.left;
  }

  // 14. The tone curves, kept while the curves stay the same.
  if (AreToneCurvesActive(params)) {
    // The kept table is valid for the curves in m_keptParams, which this method reads but does not
    // update.
    if (!params.ToneCurves->IsEqual(*m_keptParams->ToneCurves)) m_toneCurveTable.reset();
    if (!m_toneCurveTable) {
      // Room for three channels of 65536 entries is taken at either depth; levels tells the
      // builder how many input levels to cover.
      m_toneCurveTable.reset(new WORD[3 * 65536]());
      const CurveChannel* c = params.ToneCurves->Channels;
      auto input = [](const CurveChannel& ch) { return ToneCurveInput{ch.NodeCount, ch.NodesX, ch.NodesY, ch.Gamma}; };
      if (!BuildChannelCurveTable(m_toneCurveTable.get(), input(c[0]), input(c[1]), input(c[2]), input(c[3]), levels,
                                  grey ? 1 : 0))
        m_toneCurveTable.reset();
    }
    // A failed build drops the table and the image is rendered without curves, whereas a failed
    // light curve ends the call.
    p.toneCurve = m_toneCurveTable != nullptr;
    p.toneTable = m_toneCurveTable.get();
  }

  // 15. The colour processor. Black and white (mode 2) takes no local saturation, whether or not
  // its group is active.
  if (colourNeeded || vibranceNeeded || saturationAmount != 0) {
    CAdvancedColorProcessorParams colour;
    const AdvancedHSLGroup& hsl = *params.AdvancedHSL;
    // The black and white treatment of an active exposure group overrides the HSL group's own
    // mode.
    colour.m_nMode = ex.Active && ex.Treatment == 1 ? 2 : hsl.Mode;
    colour.m_fSaturation = float(saturationAmount * 0.01);
    colour.m_fVibrance = float(vibrance * 0.01);
    auto scaled = [](const int32_t* values, int n) {
      std::vector<float> out(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i) out[size_t(i)] = float(values[i] * 0.01);
      return out;
    };
    // Mode 0 takes the HSL curves and mode 1 the sliders, scaled from percent to fractions, so 35
    // becomes 0.35. With the HSL group inactive neither is filled in, and just saturation and
    // vibrance are passed on.
    if (colour.m_nMode == 0 && hsl.Active) {
      colour.m_hueCurve.assign(hsl.HueCurve, hsl.HueCurve + AdvancedHSLGroup::CurveLength);
      colour.m_saturationCurve.assign(hsl.SaturationCurve, hsl.SaturationCurve + AdvancedHSLGroup::CurveLength);
      colour.m_brightnessCurve.assign(hsl.BrightnessCurve, hsl.BrightnessCurve + AdvancedHSLGroup::CurveLength);
    } else if (colour.m_nMode == 1 && hsl.Active) {
      colour.m_hueSliders = scaled(hsl.HueSliders, AdvancedHSLGroup::SliderCount);
      colour.m_saturationSliders = scaled(hsl.SaturationSliders, AdvancedHSLGroup::SliderCount);
      colour.m_brightnessSliders = scaled(hsl.BrightnessSliders, AdvancedHSLGroup::SliderCount);
    }
    if (colour.m_nMode == 2) {
      if (params.AdvancedBlackAndWhite->Active) {
        const AdvancedBlackAndWhiteGroup& bw = *params.AdvancedBlackAndWhite;
        colour.m_brightnessSliders = scaled(bw.BrightnessBandValues, AdvancedBlackAndWhiteGroup::BandCount);
        colour.m_fTintAmount = float(bw.TintAmount * 0.01);
        colour.m_fTintHue = float(bw.TintHue);
      }
      // Cleared before Setup and before the mask sets are collected, so the processor and the pass
      // agree that no local saturation applies.
      localSaturation = false;
      for (bool& b : saturationOfList) b = false;
    }
    if (!m_advancedColor->Setup(colour, deep ? 1 : 0, 1, localSaturation ? 1 : 0)) return result;
    p.colour = m_advancedColor.get();
    p.colourSliders = m_advancedColor->m_nMode != 0;
    p.localSaturation = localSaturation;
    p.saturationOffset = m_advancedColor->m_nSaturation;
  }

  // 16 - 18. Histograms and the thumbnail.
  const int threads = std::max(1, omp_get_max_threads());
  // Clarity, soft focus, vignette and the finishing effects come after the pass, so counts taken
  // during it would miss them. The output histogram is then measured on a small image that goes
  // through the same effects.
  const bool thumbnailNeeded = p.wantHistograms && (p.tuningIII || params.HasFinishingEffects());
  if (p.wantHistograms) {
    // Each thread counts into its own 4 x 256 counters, which step 27 adds up, so no locking is
    // needed. The second set is made only if tone curves apply and no thumbnail is used.
    p.before.assign(size_t(threads), std::vector<int32_t>(1024, 0));
    if (p.toneCurve && !thumbnailNeeded) p.after.assign(size_t(threads), std::vector<int32_t>(1024, 0));
  }
  p.rect = region;
  // Histograms describe the whole picture, so the work area grows to all of it while p.rect still
  // marks the part to be output.
  p.work = p.wantHistograms ? RECT{0, 0, W, H} : region;
  CDIBHandle thumbnail;
  if (thumbnailNeeded) {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    // Rounded up so that the last sampled pixel has a place: with a step of 10, widths 4000 and
    // 4001 give 400 and 401 columns.
    const int tw = (W - 1) / p.sampleStep + 1, th = (H - 1) / p.sampleStep + 1;
    if (factory) {
      if (grey)
        factory->CreateGrey8(thumbnail, tw, th);
      else
        factory->GetDIB(thumbnail, tw, th, 24);
    }
    // If the thumbnail could not be made this is null, and step 27 falls back to the counts taken
    // by the pass.
    p.thumbnail = thumbnail.Get();
  }

  // 19, 20. Cross-process and split tone.
  std::vector<WORD> cross16;
  std::vector<BYTE> cross8;
  if (p.crossProcess) {
    MakeCrossProcessCurves(&cross16, &cross8, maximum, deep ? 1 : 0);
    p.cross16 = deep ? cross16.data() : nullptr;
    p.cross8 = deep ? nullptr : cross8.data();
    p.crossStrength = params.Style->CrossProcessStrength;
    // Without a table for the depth in use the effect is switched off and rendering goes on.
    if ((deep && cross16.empty()) || (!deep && cross8.empty())) p.crossProcess = false;
  }
  std::vector<double> balance;
  std::vector<WORD> shadow16, highlight16;
  std::vector<BYTE> shadow8, highlight8;
  if (p.splitTone) {
    p.shadowAmount = st.ShadowsSaturation * 0.0075;
    p.highlightAmount = st.HighlightsSaturation * 0.0075;
    balance.resize(size_t(levels));
    // The first argument grows with the distance of the balance from 0: 0 gives 0.25, and 50 or
    // -50 gives 1.0. The sign is dealt with below.
    CLCELightCurve::FillGaussianCurveClamped(std::abs(st.Balance) * 0.02 * 0.75 + 0.25, 0.0, 1.0, 0.216, true, false,
                                             balance.data(), levels);
    // For zero or positive balance the curve is turned half round its centre, each entry becoming
    // 1 minus the one at the opposite end. A second vector is needed because entries are read from
    // the far end while others are written.
    if (st.Balance >= 0) {
      std::vector<double> turned(balance.size());
      for (int i = 0; i <= maximum; ++i) turned[size_t(i)] = 1.0 - balance[size_t(maximum - i)];
      balance.swap(turned);
    }
    if (deep) {
      shadow16.resize(size_t(levels) * 3);
      highlight16.resize(size_t(levels) * 3);
    } else {
      shadow8.resize(size_t(levels) * 3);
      highlight8.resize(size_t(levels) * 3);
    }
#pragma omp parallel for schedule(static)
    // Each level gets the fully saturated colour of either hue at that lightness; the strengths
    // are kept apart in shadowAmount and highlightAmount.
    for (int i = 0; i <= maximum; ++i) {
      const float l = float(double(i) / maximum);
      const float sh = float(st.ShadowsHue / 360.0), hh = float(st.HighlightsHue / 360.0);
      if (deep) {
        WORD* a = &shadow16[size_t(i) * 3];
        WORD* b = &highlight16[size_t(i) * 3];
        HSLToRGB16(sh, 1.0f, l, a, a + 1, a + 2);
        HSLToRGB16(hh, 1.0f, l, b, b + 1, b + 2);
      } else {
        BYTE* a = &shadow8[size_t(i) * 3];
        BYTE* b = &highlight8[size_t(i) * 3];
        // The 8-bit tables are stored blue, green, red, the byte order of 24-bit DIB pixels, while
        // the 16-bit tables above run red, green, blue.
        HSLToRGB8(sh, 1.0f, l, a + 2, a + 1, a);
        HSLToRGB8(hh, 1.0f, l, b + 2, b + 1, b);
      }
    }
    // The vectors of the other depth are empty, so the pass must choose its pointers by p.deep.
    p.balance = balance.data();
    p.shadow16 = shadow16.data();
    p.highlight16 = highlight16.data();
    p.shadow8 = shadow8.data();
    p.highlight8 = highlight8.data();
  }

  // 21. The mask overlay of the shown entries.
  CDIBHandle overlay;
  // When a later effect is due, the overlay is left to that filter through m_bShowTuningMask;
  // drawn here, it would be blurred or darkened along with the picture.
  if (anyList && !grey && s.ShowMaskOverlay && !p.tuningIII)
    params.GetTuningMask(overlay, true, true, true, p.overlay8, p.overlay16);
  p.overlay = overlay.Get();

  // 22, 23. Base rows of region sources and the mask sets.
  p.baseRowsByOutputRow = !baseA.IsNull() && !baseB.IsNull() && baseA->GetHeight() == baseB->GetHeight() &&
                          baseA->GetHeight() == source->GetHeight();
  LocalMaskSet exposureSets[3], saturationSets[3];
  // The list numbers follow the order of the lists array: 0 brushes, 1 gradients, 2 radial
  // gradients.
  auto collect = [&](int l, LocalMaskSet& set, LocalMaskSetting setting) {
    return l == 0   ? CollectTuningBrushMasks(&params, &set, setting)
           : l == 1 ? CollectTuningGradientMasks(&params, &set, setting)
                    : CollectTuningRadialMasks(&params, &set, setting);
  };
  // A set is handed over only if its list has the setting and collecting succeeds. LocalMaskSum
  // treats a null set as a contribution of 0.
  for (int l = 0; l < 3; ++l) {
    if (localExposure && listSetting[l][LocalAdjustmentList::SettingExposure] &&
        collect(l, exposureSets[l], LocalMaskExposure))
      p.exposureSets[l] = &exposureSets[l];
    if (p.localSaturation && saturationOfList[l] && collect(l, saturationSets[l], LocalMaskSaturation))
      p.saturationSets[l] = &saturationSets[l];
  }
  // The mask being painted matters only when rendering into a target; the index is checked because
  // it comes from the settings.
  if (p.intoTarget && painted >= 0 && painted < int(params.TuningBrushes.Entries.size()))
    p.paintedMask = params.TuningBrushes.Entries[size_t(painted)].Mask.Get();
  p.anyMask = anyList;

  // 24. The pass.
  p.source = source.Get();
  // The pass borrows bare image pointers; the handles in this function keep the images alive until
  // it returns.
  p.output = output.Get();
  p.baseA = baseA.Get();
  p.baseB = baseB.Get();
  p.width = W;
  p.height = H;
  p.sourceIsRegion = sourceIsRegion != 0;
  p.maskOffsetX = maskOffsetX;
  p.maskOffsetY = maskOffsetY;
  p.progress = params.Progress;
  p.progressData = params.ProgressData;
  p.progressStart = params.ProgressStart;
  p.progressEnd = params.ProgressEnd;
  const int64_t samples = ApplyPhotoToneAndColorRows(p);
  // The result stays null after a cancel, but a caller's target may already hold some new rows.
  if (p.cancelled) return result;

  // 25, 26. Clarity, soft focus and the post-crop vignette on the result and the thumbnail.
  auto tune = [&](CDIBHandle& image, SIZE full, const RECT& piece) -> bool {
    CDevelopTuningPartIIIParams tuning;
    FillTuningPartIIIParams(tuning, params, postCropVignette, clarity, softFocus);
    tuning.m_bShowClipping = p.softClip ? 1 : 0;
    tuning.m_bShowTuningMask = anyList && s.ShowMaskOverlay ? 1 : 0;
    tuning.m_nClipLow = 0;
    tuning.m_nClipHigh = maximum;
    // The radius is 2% of the full picture's diagonal, at least 1. A 4000 x 3000 picture gives 100
    // and its 400 x 300 thumbnail 10, so the effect looks alike on both.
    tuning.m_nBlurRadius =
        int32_t(std::lround(std::max(1.0, std::sqrt(double(full.cx) * full.cx + double(full.cy) * full.cy) * 0.02)));
    tuning.InPlace = 1;
    tuning.m_fullSize = IntPair(full.cx, full.cy);
    tuning.m_rcPiece = piece;
    // Start and end are equal because the pass was already given the whole progress range.
    tuning.ProgressStart = params.ProgressEnd;
    tuning.ProgressEnd = params.ProgressEnd;
    CDevelopTuningPartIII filter;
    CDIBHandle tuned;
    filter.Apply(tuned, image, &tuning);
    if (tuned.IsNull()) return false;
    image = tuned;
    return true;
  };
  if (p.tuningIII) {
    if (!tune(output, SIZE{W, H}, region)) return result;
    // The thumbnail shows the whole picture, so its full size and its piece are both its own
    // bounds.
    if (!thumbnail.IsNull() && !tune(thumbnail, thumbnail->GetSize(), thumbnail->GetRect())) return result;
  }

  // 27. The histograms.
  if (p.wantHistograms) {
    std::vector<int32_t> before(1024, 0), after(1024, 0);
    for (const auto& counts : p.before)
      for (int i = 0; i < 1024; ++i) before[size_t(i)] += counts[size_t(i)];
    for (const auto& counts : p.after)
      for (int i = 0; i < 1024; ++i) after[size_t(i)] += counts[size_t(i)];
    // Without separate counts after the tone curve, the input counts also stand for the output.
    const std::vector<int32_t>& shown = p.after.empty() ? before : after;
    const int32_t count = int32_t(samples / 3);
    m_inputHistograms.SetFromCounts(&before[0], &before[256], &before[512], &before[768], 256, count, 0);
    if (!thumbnail.IsNull()) {
      CDIBHandle finished;
      // Finishing effects are applied here just to the thumbnail, for measuring; the returned
      // image does not have them. The full picture size is passed as the reference for skin tune.
      ApplyFinishingEffects(finished, thumbnail, &params, SIZE{W, H});
      // If finishing fails, the output histograms keep their earlier contents, and the clipped
      // fractions below are read from those.
      if (!finished.IsNull()) m_outputHistograms.ComputeFromImage(finished, 0);
    } else {
      m_outputHistograms.SetFromCounts(&shown[0], &shown[256], &shown[512], &shown[768], 256, count, 0);
    }
    m_outputHistograms.GetClippedFractions(m_outputClipping[0], m_outputClipping[1]);
  }
  result = output;
  return result;
}
