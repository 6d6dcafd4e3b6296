// The creative effects that come last: skin tune, dehaze, then photo effect, add colour and
// gradient map, each of the three blended over the image by its own opacity and blend mode.
#include "AddColor.h"
#include "BlendModes.h"
#include "Dehaze.h"
#include "DevelopProcessor.h"
#include "DibOps.h"
#include "GradientMap.h"
#include "PhotoEffect.h"
#include "SkinTune.h"

namespace {

// The style's blend modes 3 and 4 are the engine's linear dodge and linear burn.
int32_t EngineBlendMode(int32_t mode) {
  if (mode == 3) return LinearDodge;
  if (mode == 4) return LinearBurn;
  return mode;
}

// Runs `filter` on current; a style effect is blended over it unless it is fully opaque Normal.
bool ApplyEffect(CImageFilter& filter, CFilterParams& effect, CDIBHandle& current, const CDevelopParams& params,
                 int32_t opacity, int32_t blendMode, bool blended) {
  CDIBHandle result;
  effect.Progress = params.Progress;
  effect.ProgressData = params.ProgressData;
  filter.Apply(result, current, &effect);
  if (result.IsNull()) return false;
  if (blended && (opacity != 100 || blendMode != 0)) {
    BlendSettings settings;
    settings.blendMode = EngineBlendMode(blendMode);
    settings.opacity = opacity;
    result = BlendDIBsWithMask(current, CDIBHandle(), result, CDIBHandle(), &settings, params.Progress,
                               params.ProgressData);
      if (result.IsNull()) return false;
  }
  current = result;
  return true;
}

}  // namespace

CDIBHandle& CDevelopProcessor::ApplyFinishingEffects(CDIBHandle& out, CDIBHandle image, const CDevelopParams* params,
                                                     SIZE size) {
  out.Release();
  if (image.IsNull() || !params) return out;
  if (image->GetFormat() == DIB_FORMAT_RGBA64) SetDIBAlpha(image, 1.0f);
  CDIBHandle current = image;
  const SkinTuneGroup& skin = *params->SkinTune;
  if (skin.Active && (skin.Smoothing != 0 || skin.Glow != 0)) {
    CSkinTune filter;
    CSkinTuneParams p;
    p.Smoothing = skin.Smoothing * 0.01f;
    p.Glow = skin.Glow * 0.01f;
    p.Radius = skin.Radius * 0.01f;
    p.ReferenceWidth = size.cx;
    p.ReferenceHeight = size.cy;
    if (!ApplyEffect(filter, p, current, *params, 100, 0, false)) return out;
  }
  if (params->Exposure->Active && params->Exposure->Dehaze != 0) {
    CDehaze filter;
    CDehazeParams p;
    p.Amount = params->Exposure->Dehaze * 0.01f;
    if (!ApplyEffect(filter, p, current, *params, 100, 0, false)) return out;
  }
  const StyleGroup& style = *params->Style;
  if (style.Active && style.EnablePhotoEffect) {
    CPhotoEffect filter;
    CPhotoEffectParams p;
    p.Effect = style.PhotoEffect;
    if (!ApplyEffect(filter, p, current, *params, style.PhotoEffectOpacity, style.PhotoEffectBlendMode, true))
      return out;
  }
  if (style.Active && style.EnableAddColor) {
    CAddColor filter;
    CAddSolidColorParams p;
    p.Color = style.AddColorColor;
    if (!ApplyEffect(filter, p, current, *params, style.AddColorOpacity, style.AddColorBlendMode, true)) return out;
  }
  if (style.Active && style.EnableGradientMap) {
    CGradientMap filter;
    CGradientMapParams p;
    p.DarkColor = style.GradientMapColorDark;
    p.LightColor = style.GradientMapColorLight;
    if (!ApplyEffect(filter, p, current, *params, style.GradientMapOpacity, style.GradientMapBlendMode, true))
      return out;
  }
  out = current;
  return out;
}
