// The vignette adjustment as a single-pass custom effect: one input 'Source'; properties by index
// Strength (clamped to [-1, 1]), Distance (times 0.7, then clamped to [-1, 1]),
// Shape (plus 0.5, then clamped to [0, 2]).
#pragma once

#include <d2d1.h>

#include "D2DSinglePassEffect.h"

class CD2DEffectVignette final : public CD2DSinglePassEffect<CD2DEffectVignette, 3> {
 public:
  enum { kStrengthSlot = 0, kDistanceSlot = 1, kShapeSlot = 2 };
  static const GUID kClassId;
  static const GUID kShaderGuid;
  static constexpr const WCHAR* kShaderFile = u"D2DCustomEffects\\D2DEffectVignette.cso";

  // Registers the class on the factory (again: the factory counts it); the factory's result.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetStrength(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetStrength(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetDistance(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetDistance(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);
  static HRESULT STDMETHODCALLTYPE SetShape(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetShape(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

 private:
  friend class CD2DSinglePassEffect<CD2DEffectVignette, 3>;
  CD2DEffectVignette();
};
