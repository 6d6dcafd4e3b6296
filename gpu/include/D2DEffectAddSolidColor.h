// Adds a solid colour, weighted by its alpha, to the picture: a single-pass custom effect with one
// input 'Source' and the properties Red, Green, Blue and Alpha (each clamped to [0, 1]), which are
// also the shader's 16-byte constant buffer. Its registration keeps the texts the colour-addition
// filter has always registered it under ("Ripple" with the property display names 'Frequency',
// 'Phase', 'Amplitude' and 'Spread').
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectAddSolidColor final : public CD2DSinglePassEffect<CD2DEffectAddSolidColor, 4> {
 public:
  enum { kRedSlot = 0, kGreenSlot = 1, kBlueSlot = 2, kAlphaSlot = 3 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectAddSolidColor.cso";

  // The factory's result, without a trace.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetRed(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRed(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetGreen(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetGreen(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetBlue(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetBlue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetAlpha(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetAlpha(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectAddSolidColor, 4>;
  CD2DEffectAddSolidColor() = default;
};
