/*
 * Runs a Direct2D effect over the image, using a runner kept in m_runner. The effect has to be
 * prepared first and its properties set before the runner produces the output; if preparation
 * fails, out stays null.
 */
#include "SkinTune.h"

#include <cmath>

#include "D2DEffectRunner.h"
#include "D2DEffectSkinTune.h"
#include "FilterSupport.h"
#include "GpuEffectFilter.h"

CSkinTune::CSkinTune() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGRA32}; }
CSkinTune::~CSkinTune() = default;

// The radius grows with the square of the setting and is scaled by the ratio of the reference
// diagonal to the image's own. A setting of 0.5 gives 0.0055; with a 4000 by 3000 reference and an
// 800 by 600 image, that is multiplied by 5 to 0.0275.
float CSkinTune::RadiusProperty(const CSkinTuneParams& params, int width, int height) {
  float f = 1.0f;
  if (params.ReferenceWidth != 0) {
    // The squares in 64 bits: a reference above 46340 pixels a side would overflow 32.
    const int64_t full = int64_t(params.ReferenceWidth) * params.ReferenceWidth +
                         int64_t(params.ReferenceHeight) * params.ReferenceHeight;
    const int64_t own = int64_t(width) * width + int64_t(height) * height;
    f = float(std::sqrt(double(full))) / float(std::sqrt(double(own)));
  }
  return (powf(params.Radius, 2.0f) * 0.02f + 0.0005f) * f;
}

CDIBHandle& CSkinTune::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CSkinTuneParams>(params);
  if (source.IsNull() || !p) return out;
  ID2D1Effect* effect = effects::PrepareCachedEffect<CD2DEffectSkinTune>(m_runner, source);
  if (!effect) return out;
  effect->SetValue(CD2DEffectSkinTune::kSmoothingProperty, p->Smoothing);
  effect->SetValue(CD2DEffectSkinTune::kGlowProperty, p->Glow);
  effect->SetValue(CD2DEffectSkinTune::kRadiusProperty, RadiusProperty(*p, source->GetWidth(), source->GetHeight()));
  effect->SetValue(CD2DEffectSkinTune::kImageSizeProperty,
                   D2D1_VECTOR_2F{float(source->GetWidth()), float(source->GetHeight())});
  m_runner->Run(out);
  return out;
}
