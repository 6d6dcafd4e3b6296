// The detail stage: noise reduction, local blur where detail brushes carry a negative sharpness,
// and sharpening with the processor's unsharp mask.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "DevelopProcessor.h"
#include "DevelopSettingsChecks.h"
#include "PyramidNLMDenoise.h"
#include "VariableBlur.h"

namespace {

// A setting counts if any one of the three kinds of detail list contains it.
bool AnyDetailSetting(const CDevelopParams& p, int code) {
  return p.DetailBrushes.HasSetting(code) || p.DetailGradients.HasSetting(code) ||
         p.DetailRadialGradients.HasSetting(code);
}

}  // namespace

// Noise reduction, local blur, sharpening and finishing run in this order, each replacing w when
// it runs. With nothing to do, out is the source handle itself, so a caller that passes a slot's
// image must compare the two before handing the result on. A filter that returns null leaves out
// null.
CDIBHandle& CDevelopProcessor::ApplyDetail(CDIBHandle& out, CDIBHandle source, const RECT& rect,
                                           CDevelopParams& params, int32_t useScale, int32_t sourceIsIntermediate,
                                           int32_t detailLists, int32_t haveFullSize, SIZE fullSize,
                                           int32_t finish) {
  out.Release();
  if (source.IsNull()) return out;
  const RAWDevelopSource& s = m_source;
  const double scale = useScale ? s.Scale : 1.0;
  const NoiseReductionGroup& noise = *params.NoiseReduction;
  const bool listNoise = detailLists && AnyDetailSetting(params, LocalAdjustmentList::SettingNoiseReduction);
  const bool sharpen = NeedsSharpening(params) != 0;
  const bool anyWord = s.NoiseWords[0] != 0 || s.NoiseWords[1] != 0 || s.NoiseWords[2] != 0;
  const bool denoise = noise.Active && (noise.Luma != 0.0 || noise.Color != 0.0 || anyWord);
  const double total = (denoise ? 10.0 : 0.0) + (sharpen ? 1.0 : 0.0);
  const double P = params.ProgressStart, Q = params.ProgressEnd;
  // Noise reduction weighs 10 and sharpening 1 in the progress range. From 0.2 to 0.75 with both
  // active, noise reduction ends at 0.7 and sharpening takes the rest. Without either, the start
  // value is returned, which avoids a division by zero.
  auto at = [&](double consumed) { return total > 0.0 ? P + (Q - P) * consumed / total : P; };
  double consumed = 0.0;
  CDIBHandle w = source;

  if ((denoise || listNoise) &&
      (noise.Luma > 0.0 || noise.Color > 0.0 || s.NoiseWords[0] != 0 || s.NoiseWords[1] != 0)) {
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p;
    p.Strengths[denoise::kScale] = float(scale);
    p.Strengths[denoise::kLuma] = float(noise.Luma);
    p.Strengths[denoise::kColor] = float(noise.Color);
    p.Strengths[denoise::kColorStrength] = 1.0f;
    p.Strengths[denoise::kLumaStrength] = float(noise.LumaStrength);
    p.Detail = float(noise.PreserveDetail);
    p.Mix = float(noise.PreserveDetailThreshold);
    std::memcpy(p.Levels, s.NoiseWords, sizeof p.Levels);
    p.Progress = params.Progress;
    p.ProgressData = params.ProgressData;
    p.ProgressStart = P;
    p.ProgressEnd = at(10.0);
    // Writing in place is allowed only if the caller declared the source intermediate or an
    // earlier step has already replaced it.
    p.InPlace = sourceIsIntermediate || w != source ? 1 : 0;
    CDIBHandle result;
    filter.Apply(result, w, &p);
    if (result.IsNull()) return out;
    w = result;
    consumed = 10.0;
  }

  bool blurred = false;
  if (detailLists && AnyDetailSetting(params, LocalAdjustmentList::SettingSharpnessNegative)) {
    CVariableBlur filter;
    CVariableBlurParams p;
    p.Progress = params.Progress;
    p.ProgressData = params.ProgressData;
    p.developParams = &params;
    p.PixelScale = float(1.0 / s.Scale);
    p.roi = rect;
    const SIZE size = haveFullSize ? fullSize : w->GetSize();
    p.fullWidth = size.cx;
    p.fullHeight = size.cy;
    const SIZE before = w->GetSize();
    CDIBHandle result;
    filter.Apply(result, w, &p);
    if (result.IsNull()) return out;
    w = result;
    blurred = true;
    // A result of another size holds only part of the picture, so the size from before the blur is
    // kept as the full size for sharpening and finishing.
    if (w->GetSize().cx != before.cx || w->GetSize().cy != before.cy) {
      haveFullSize = 1;
      fullSize = size;
    }
  }

  const auto shown = [](const LocalAdjustmentList& l) { return l.IsActive() && l.GetFirstShownEntry() >= 0; };
  const bool detailMasks = shown(params.DetailBrushes) || shown(params.DetailGradients) ||
                           shown(params.DetailRadialGradients);
  // Shown masks start the sharpening filter even without a sharpening amount, unless the blur has
  // already run.
  const bool masksForSharpen = detailLists && !blurred && detailMasks;
  if (sharpen || masksForSharpen) {
    SharpeningGroup& group = *params.Sharpening;
    const float radius = std::max(float(group.Radius * scale), 1.0f);
    // The radius never falls below 1, and the amount makes up for it. Radius 2 at scale 0.25 would
    // be 0.5 and is raised to 1, so an amount of 100 becomes 100 * 0.25 / 0.5 = 50. Where the
    // limit does not apply, the amount stays unchanged.
    const int32_t amount =
        group.Radius != 0 ? int32_t(std::lround(group.Amount * scale / (radius / float(group.Radius)))) : 0;
    const bool listSharpness = AnyDetailSetting(params, LocalAdjustmentList::SettingSharpness);
    const bool useLists = detailLists && listSharpness;
    if (amount > 0 || useLists || s.UnsharpMaskSwitch || masksForSharpen) {
      CUnsharpMaskParams p;
      p.amount = amount;
      p.radius = radius;
      p.threshold = group.Threshold;
      p.showEdgeMask = s.UnsharpMaskSwitch;
      p.edgeMasking = group.MaskAmount;
      p.detail = group.Detail;
      p.reserved1 = 0;
      const SIZE size = haveFullSize ? fullSize : w->GetSize();
      p.edgeMaskBaseSize = IntPair(size.cx, size.cy);
      p.fullImageSize = IntPair(size.cx, size.cy);
      p.allowFastPath = s.RenderQuality == 2 ? 1 : 0;
      p.Progress = params.Progress;
      p.ProgressData = params.ProgressData;
      p.ProgressStart = at(consumed);
      p.ProgressEnd = at(consumed + 1.0);
      // Local sharpness or shown masks rule out working in place, even on an intermediate image.
      p.InPlace = !listSharpness && !detailMasks && (sourceIsIntermediate || w != source) ? 1 : 0;
      p.developParams = &params;
      // The edge mask display takes precedence over the overlay of local masks.
      p.showLocalMaskOverlay = s.ShowMaskOverlay && !s.UnsharpMaskSwitch ? 1 : 0;
      p.PixelScale = float(1.0 / s.Scale);
      p.sourceRect = rect;
      if (radius > 0.0f || s.UnsharpMaskSwitch) {
        // This changes the caller's parameter set, not a copy, and is why edgeMasking is assigned
        // a second time below.
        if (group.MaskAmount > 0 && p.showLocalMaskOverlay && params.HasDetailMask()) group.MaskAmount = 0;
        p.edgeMasking = group.MaskAmount;
        // Other noise words mean other input pixels for the sharpening, so what the filter cached
        // no longer fits. The words are recorded only after a successful run; after a failure the
        // next call clears the caches again.
        if (std::memcmp(m_keptNoiseWords, s.NoiseWords, sizeof m_keptNoiseWords) != 0) m_unsharpMask.ClearCaches();
        CDIBHandle result;
        m_unsharpMask.Apply(result, w, &p);
        if (result.IsNull()) return out;
        w = result;
        std::memcpy(m_keptNoiseWords, s.NoiseWords, sizeof m_keptNoiseWords);
      }
    }
  }

  // A null from this last stage reaches the caller as the null result.
  if (finish) {
    CDIBHandle finished;
    ApplyFinishingEffects(finished, w, &params, haveFullSize ? fullSize : w->GetSize());
    w = finished;
  }
  out = w;
  return out;
}
