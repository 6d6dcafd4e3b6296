/*
 * Single-shader denoise transform: the constructor loads the pixel shader, and SetDrawInfo binds
 * it with four constants built from the current factors and strengths.
 */
#include "D2DTransformDenoiseNLM.h"

#include "Direct2DUtils.h"
#include "PhotoEffectMath.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DTransformDenoiseNLM::kShaderGuid = {0x6a3c1150, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x50, 0x02}};

namespace {
const char kDenoiseNLMFile[] = "D2DTransformDenoiseNLM";
}

CD2DTransformDenoiseNLM::CD2DTransformDenoiseNLM(ID2D1EffectContext* context) {
  RegisterPhotoEffectShaderKernels();
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DTransformDenoiseNLM.cso");
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseNLMFile, __LINE__, "CD2DTransformDenoiseNLM::CD2DTransformDenoiseNLM");
}

// The factors pass unchanged, while both strengths go through DenoiseNLMWeight; the shader reads
// the slots by position, so their order can't be changed here alone.
void CD2DTransformDenoiseNLM::FillConstants(float* block) const {
  block[0] = m_factorA;
  block[1] = m_factorB;
  block[2] = DenoiseNLMWeight(m_lumaStrength);
  block[3] = DenoiseNLMWeight(m_colorStrength);
}

HRESULT CD2DTransformDenoiseNLM::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  // Filled afresh from the members before the upload, so settings changed since the last call are
  // included.
  FillConstants(m_constants);
  HRESULT hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), sizeof(m_constants));
  if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseNLMFile, __LINE__, "CD2DTransformDenoiseNLM::SetDrawInfo");
  return hr;
}
