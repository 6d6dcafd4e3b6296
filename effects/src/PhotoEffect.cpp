/*
 * Applies one look from a catalogue to an image through a Direct2D effect. Run rejects an index
 * outside the catalogue, then gives RunD2DEffectOnDIB a builder that creates the effect, sets the
 * look's resource id and connects the bitmap.
 */
#include "PhotoEffect.h"

#include "D2DEffectPhotoEffect.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"
#include "GpuEffectFilter.h"
#include "PhotoEffectResourceSource.h"

CPhotoEffect::CPhotoEffect() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGRA32}; }

CDIBHandle& CPhotoEffect::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CPhotoEffectParams>(params);
  if (source.IsNull() || !p || p->Effect < 0 || p->Effect >= CPhotoEffectResourceSource::LookCount) return out;
  const int32_t look = p->Effect;
  // The index is captured by value, so the builder needs nothing from params when it is called.
  EffectBuilder builder = [look](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                 ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
    CComPtr<ID2D1Effect> effect = effects::CreateRegisteredEffect<CD2DEffectPhotoEffect>(context);
    if (!effect) return effect;
    const CPhotoEffectResourceSource catalogue;
    effect->SetValue(0, static_cast<UINT32>(catalogue.GetEntry(look).lutResourceId));
    effect->SetInput(0, bitmap, TRUE);
    return effect;
  };
  return RunD2DEffectOnDIB(out, source, source->GetSize(), builder);
}
