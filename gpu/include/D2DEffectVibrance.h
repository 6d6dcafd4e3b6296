// The vibrance adjustment as a single-pass custom effect: one input 'Source'; properties by index
// Hue (clamped to [-1, 1]), Saturation (clamped to [-1, 1]), Lightness (clamped to [-1, 1]),
// Vibrance (clamped to [-1, 1]).
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectVibrance final : public CD2DSinglePassEffect<CD2DEffectVibrance, 4> {
 public:
  enum { kHueSlot = 0, kSaturationSlot = 1, kLightnessSlot = 2, kVibranceSlot = 3 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectVibrance.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetHue(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetHue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetSaturation(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetSaturation(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetLightness(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetLightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetVibrance(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetVibrance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectVibrance, 4>;
  CD2DEffectVibrance();
};
