// The Checkerboard transition as a single-pass custom effect: one input 'Source'; properties by index
// 0: Progress, each clamped into [0, 1] (NaN gives 0).
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectCheckerboard final : public CD2DSinglePassEffect<CD2DEffectCheckerboard, 1> {
 public:
  enum { kProgressSlot = 0 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectCheckerboard.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetProgress(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetProgress(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectCheckerboard, 1>;
  CD2DEffectCheckerboard() = default;
};
