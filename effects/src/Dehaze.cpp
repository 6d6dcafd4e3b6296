/*
 * Runs the picture through a Direct2D effect kept in m_runner, handing it the amount and the
 * picture's size in pixels before the draw. A null source, unsuitable parameters or an effect that
 * can't be prepared leaves the output null.
 */
#include "Dehaze.h"

#include "D2DEffectDehaze.h"
#include "D2DEffectRunner.h"
#include "FilterSupport.h"
#include "GpuEffectFilter.h"

CDehaze::CDehaze() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGRA32}; }
CDehaze::~CDehaze() = default;

CDIBHandle& CDehaze::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CDehazeParams>(params);
  if (source.IsNull() || !p) return out;
  ID2D1Effect* effect = effects::PrepareCachedEffect<CD2DEffectDehaze>(m_runner, source);
  if (!effect) return out;
  effect->SetValue(CD2DEffectDehaze::kAmountProperty, p->Amount);
  effect->SetValue(CD2DEffectDehaze::kImageSizeProperty,
                   D2D1_VECTOR_2F{float(source->GetWidth()), float(source->GetHeight())});
  m_runner->Run(out);
  return out;
}
