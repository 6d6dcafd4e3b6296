/*
 * Transform that smooths with one of two pixel shaders, a luminance and an RGB one, sharing a
 * single constant, the radius. Both are loaded at construction so that SetDrawInfo can bind
 * whichever m_luminanceMode selects without loading anything then.
 */
#include "D2DTransformHybridSmooth.h"

#include "Direct2DUtils.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DTransformHybridSmooth::kLuminanceShaderGuid = {
    0x6a3c1130, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x30, 0x02}};
const GUID CD2DTransformHybridSmooth::kRGBShaderGuid = {
    0x6a3c1131, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x30, 0x03}};

namespace {
const char kHybridSmoothFile[] = "D2DTransformHybridSmooth";
}

CD2DTransformHybridSmooth::CD2DTransformHybridSmooth(ID2D1EffectContext* context) {
  RegisterPhotoEffectShaderKernels();
  HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kLuminanceShaderGuid, u"D2DTransformHybridSmooth.cso");
  // Skipped when the first load failed, so hr still reports that failure.
  if (SUCCEEDED(hr))
    hr = LoadPixelShaderFromCustomEffectsFolder(context, kRGBShaderGuid, u"D2DTransformHybridSmoothRGB.cso");
  if (FAILED(hr))
    TraceGraphEffectFailure(hr, kHybridSmoothFile, __LINE__, "CD2DTransformHybridSmooth::CD2DTransformHybridSmooth");
}

HRESULT CD2DTransformHybridSmooth::SetRadius(float radius) {
  m_radius = AtLeastEffectValue(radius, 1.0f);
  // Before SetDrawInfo there is no draw info, and the stored radius is uploaded there instead.
  if (m_drawInfo) m_drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_radius), 4);
  return S_OK;
}

HRESULT CD2DTransformHybridSmooth::SetLuminanceMode(int32_t luminance) {
  // Stored alone: the shader is chosen in SetDrawInfo, so a new mode shows from its next call.
  // Nonzero means luminance.
  m_luminanceMode = luminance;
  return S_OK;
}

HRESULT CD2DTransformHybridSmooth::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  HRESULT hr = drawInfo->SetPixelShader(m_luminanceMode ? kLuminanceShaderGuid : kRGBShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(&m_radius), 4);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kHybridSmoothFile, __LINE__, "CD2DTransformHybridSmooth::SetDrawInfo");
  return hr;
}
