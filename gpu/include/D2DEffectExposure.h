// The exposure adjustment as a single-pass custom effect: one input 'Source'; properties by index
// Exposure (clamped to [-2, 2]), Contrast (clamped to [-1, 1]).
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectExposure final : public CD2DSinglePassEffect<CD2DEffectExposure, 2> {
 public:
  enum { kExposureSlot = 0, kContrastSlot = 1 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectExposure.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetExposure(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetExposure(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetContrast(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetContrast(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectExposure, 2>;
  CD2DEffectExposure();
};
