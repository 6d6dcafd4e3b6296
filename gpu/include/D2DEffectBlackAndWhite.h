// The black-and-white adjustment as a single-pass custom effect: one input 'Source'; properties by
// index Red (clamped to [0, 1]), Green (clamped to [0, 1]), Blue (clamped to [0, 1]),
// Brightness (clamped to [-1, 1]), Opacity (clamped to [-1, 1]).
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectBlackAndWhite final : public CD2DSinglePassEffect<CD2DEffectBlackAndWhite, 5> {
 public:
  enum { kRedSlot = 0, kGreenSlot = 1, kBlueSlot = 2, kBrightnessSlot = 3, kOpacitySlot = 4 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectBlackAndWhite.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetRed(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetRed(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetGreen(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetGreen(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetBlue(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetBlue(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetBrightness(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetBrightness(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetOpacity(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetOpacity(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectBlackAndWhite, 5>;
  CD2DEffectBlackAndWhite();
};
