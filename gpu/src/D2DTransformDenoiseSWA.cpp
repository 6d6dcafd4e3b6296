/*
 * Single-shader denoise transform with a radius: the shader is loaded once at construction, and
 * SetDrawInfo refills the constant block and binds both to the draw info.
 */
#include "D2DTransformDenoiseSWA.h"

#include "Direct2DUtils.h"
#include "PhotoEffectMath.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DTransformDenoiseSWA::kShaderGuid = {0x6a3c1151, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x51, 0x02}};

namespace {
const char kDenoiseSWAFile[] = "D2DTransformDenoiseSWA";
}

CD2DTransformDenoiseSWA::CD2DTransformDenoiseSWA(ID2D1EffectContext* context) {
  RegisterPhotoEffectShaderKernels();
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DTransformDenoiseSWA.cso");
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseSWAFile, __LINE__, "CD2DTransformDenoiseSWA::CD2DTransformDenoiseSWA");
}

// Strengths become weights through separate functions for luma and color, so equal strengths need
// not give equal weights.
void CD2DTransformDenoiseSWA::FillConstants(float* block) const {
  block[0] = m_radius;
  block[1] = m_factorA;
  block[2] = m_factorB;
  block[3] = DenoiseSWALumaWeight(m_lumaStrength);
  block[4] = DenoiseSWAColorWeight(m_colorStrength);
  block[5] = 0.5f;
}

HRESULT CD2DTransformDenoiseSWA::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  FillConstants(m_constants);
  HRESULT hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), sizeof(m_constants));
  // Bound only if the constants were accepted; a failure of either call is traced and returned to
  // Direct2D.
  if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseSWAFile, __LINE__, "CD2DTransformDenoiseSWA::SetDrawInfo");
  return hr;
}
