// The cached-runner steps the GPU-only filters share: make the runner at the first run (its
// device chosen for the source's bit depth), upload the source, and create and keep the effect
// once.
#pragma once

#include <memory>

#include "D2DEffectRunner.h"
#include "Direct2DContextWrapper.h"

namespace effects {

// The effect registered through the context's factory and made on its device context; null when
// either fails.
template <class Effect>
CComPtr<ID2D1Effect> CreateRegisteredEffect(const std::shared_ptr<CDirect2DContextWrapper>& context) {
  CComPtr<ID2D1Effect> effect;
  if (!context) return effect;
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(context->GetFactory());
  if (!factory || FAILED(Effect::Register(factory))) return effect;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc || FAILED(dc->CreateEffect(Effect::kClassId, &effect))) return CComPtr<ID2D1Effect>();
  return effect;
}

// The runner's effect ready for new properties, or null when anything failed.
template <class Effect>
ID2D1Effect* PrepareCachedEffect(std::unique_ptr<CD2DEffectRunner>& runner, const CDIBHandle& source) {
  if (!runner) runner = std::make_unique<CD2DEffectRunner>(source->IsHighBitDepth());
  if (!runner->SetInputDIB(source)) return nullptr;
  CComPtr<ID2D1Effect> effect;
  runner->GetEffect(effect);
  if (!effect) {
    effect = CreateRegisteredEffect<Effect>(runner->GetContext());
    if (!effect) return nullptr;
    runner->SetEffect(effect);
    runner->GetEffect(effect);
  }
  return effect.p;  // the runner keeps a reference
}

}  // namespace effects
