#include "AddColor.h"

#include "D2DEffectAddSolidColor.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"

CAddColor::CAddColor() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGRA32}; }

CDIBHandle& CAddColor::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CAddSolidColorParams>(params);
  if (source.IsNull() || !p) return out;
  const uint32_t colour = uint32_t(p->Color);
  EffectBuilder builder = [colour](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                   ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
    CComPtr<ID2D1Effect> effect;
    if (!context) return effect;
    CComPtr<ID2D1Factory1> factory;
    factory.Attach(context->GetFactory());
    if (!factory || CD2DEffectAddSolidColor::Register(factory) != S_OK) return effect;
    CComPtr<ID2D1DeviceContext> dc;
    dc.Attach(context->GetDeviceContext());
    if (!dc || dc->CreateEffect(CD2DEffectAddSolidColor::kClassId, &effect) != S_OK) return CComPtr<ID2D1Effect>();
    // Divided by 256: white is 255/256.
    effect->SetValue(0, float(colour & 0xFF) * 0.00390625f);
    effect->SetValue(1, float((colour >> 8) & 0xFF) * 0.00390625f);
    effect->SetValue(2, float((colour >> 16) & 0xFF) * 0.00390625f);
    effect->SetValue(3, 0.3f);
    effect->SetInput(0, bitmap, TRUE);
    return effect;
  };
  return RunD2DEffectOnDIB(out, source, source->GetSize(), builder);
}
