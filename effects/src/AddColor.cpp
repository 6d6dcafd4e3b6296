/*
 * Lays a colour over an image by handing RunD2DEffectOnDIB a builder that creates the effect and
 * sets its colour, strength and input. The output is released first, so a rejected call leaves it
 * empty.
 */
#include "AddColor.h"

#include "D2DEffectAddSolidColor.h"
#include "Direct2DContextWrapper.h"
#include "FilterSupport.h"
#include "GpuEffectFilter.h"

CAddColor::CAddColor() { SupportedFormats = {DIB_FORMAT_RGBA64, DIB_FORMAT_BGRA32}; }

CDIBHandle& CAddColor::Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) {
  out.Release();
  auto* p = filters::ParamsAs<CAddSolidColorParams>(params);
  if (source.IsNull() || !p) return out;
  const uint32_t colour = uint32_t(p->Color);
  EffectBuilder builder = [colour](const std::shared_ptr<CDirect2DContextWrapper>& context,
                                   ID2D1Bitmap1* bitmap) -> CComPtr<ID2D1Effect> {
    CComPtr<ID2D1Effect> effect = effects::CreateRegisteredEffect<CD2DEffectAddSolidColor>(context);
    if (!effect) return effect;
    // Divided by 256: white is 255/256.
    effect->SetValue(0, float(colour & 0xFF) * 0.00390625f);
    // A COLORREF holds red in its lowest byte, then green, then blue: 0x000080FF gives 255/256,
    // 0.5 and 0 for properties 0 to 2.
    effect->SetValue(1, float((colour >> 8) & 0xFF) * 0.00390625f);
    effect->SetValue(2, float((colour >> 16) & 0xFF) * 0.00390625f);
    effect->SetValue(3, 0.3f);
    effect->SetInput(0, bitmap, TRUE);
    return effect;
  };
  return RunD2DEffectOnDIB(out, source, source->GetSize(), builder);
}
