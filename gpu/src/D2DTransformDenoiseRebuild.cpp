/*
 * Transform that rebuilds a level from three inputs: the level itself and two coarser images,
 * whose pixels each span m_constants[0] by m_constants[1] output pixels. The two rectangle
 * mappings use these scales in opposite directions, dividing to find what to read and scaling up
 * to find what is covered. Both scales must be positive before Direct2D asks for input rectangles.
 * The result of loading the shader is kept in m_loaded as well as traced.
 */
#include "D2DTransformDenoiseRebuild.h"

#include <algorithm>
#include <cmath>

#include "Direct2DUtils.h"
#include "PhotoEffectDenoiseKernels.h"

const GUID CD2DTransformDenoiseRebuild::kShaderGuid = {
    0x6a3c1152, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x52, 0x02}};

namespace {
const char kDenoiseRebuildFile[] = "D2DTransformDenoiseRebuild";

bool RebuildRectEmpty(const D2D1_RECT_L& r) { return r.right <= r.left || r.bottom <= r.top; }
D2D1_RECT_L RebuildUnion(const D2D1_RECT_L& a, const D2D1_RECT_L& b) {
  // An empty rectangle is skipped, not merged: its coordinates, such as 0,0,0,0, would otherwise
  // pull the union to the origin.
  if (RebuildRectEmpty(a)) return b;
  if (RebuildRectEmpty(b)) return a;
  return D2D1_RECT_L{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                     std::max(a.bottom, b.bottom)};
}
}  // namespace

CD2DTransformDenoiseRebuild::CD2DTransformDenoiseRebuild(ID2D1EffectContext* context) {
  RegisterDenoiseFusedKernels();
  m_loaded = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DTransformDenoiseRebuild.cso");
  if (FAILED(m_loaded))
    TraceGraphEffectFailure(m_loaded, kDenoiseRebuildFile, __LINE__, "CD2DTransformDenoiseRebuild::CD2DTransformDenoiseRebuild");
}

HRESULT CD2DTransformDenoiseRebuild::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                               UINT32 count) const {
  if (count != 3 || !output || !inputs) return E_INVALIDARG;
  inputs[0] = *output;
  // The coarser pixels the output's linear taps reach, and one more each side.
  const float sx = m_constants[0], sy = m_constants[1];
  // Also catches NaN, and keeps a zero scale out of the divisions below.
  if (!(sx > 0.0f) || !(sy > 0.0f)) return E_INVALIDARG;
  // With sx = 4, an output from 10 to 20 across reads from floor(2.5) - 2 = 0 to ceil(5) + 2 = 7.
  const D2D1_RECT_L coarse{static_cast<LONG>(std::floor(output->left / sx)) - 2,
                           static_cast<LONG>(std::floor(output->top / sy)) - 2,
                           static_cast<LONG>(std::ceil(output->right / sx)) + 2,
                           static_cast<LONG>(std::ceil(output->bottom / sy)) + 2};
  inputs[1] = inputs[2] = coarse;
  return S_OK;
}

HRESULT CD2DTransformDenoiseRebuild::MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L*,
                                                               UINT32 count, D2D1_RECT_L* output,
                                                               D2D1_RECT_L* outputOpaque) {
  if (count != 3 || !inputs || !output) return E_INVALIDARG;
  // As the composites of the scaled images: the union of the level's extent and theirs.
  const float sx = m_constants[0], sy = m_constants[1];
  *output = RebuildUnion(inputs[0], RebuildUnion(DenoiseScaledBounds(inputs[1], sx, sy), DenoiseScaledBounds(inputs[2], sx, sy)));
  // m_inputRect holds the union here, not the extent of one input.
  m_inputRect = *output;
  // An empty opaque rectangle promises no opaque area.
  if (outputOpaque) *outputOpaque = D2D1_RECT_L{0, 0, 0, 0};
  return S_OK;
}

HRESULT CD2DTransformDenoiseRebuild::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  HRESULT hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  if (SUCCEEDED(hr))
    hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), sizeof(m_constants));
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDenoiseRebuildFile, __LINE__, "CD2DTransformDenoiseRebuild::SetDrawInfo");
  return hr;
}
