/*
 * Pixel-shader transform over three inputs: the output's own pixels, an image read within a reach
 * around them, and a mask. It has four forms, from two independent choices: blurring input 1
 * inside the shader (BlurInside) and stretching a small mask there (StretchMask). Each choice
 * loads its shader when made, and SetDrawInfo later binds the matching one with its constants.
 * BlurInside has to come before StretchMask, which picks its shader by m_blursInside. Rectangles
 * seen by MapInputRectsToOutputRect are kept for the mapping back.
 */
#include "D2DTransformDehazeClarity.h"

#include <algorithm>

#include "Direct2DUtils.h"
#include "PhotoEffectDehazeKernels.h"
#include "PhotoEffectShaderKernels.h"

const GUID CD2DTransformDehazeClarity::kShaderGuid = {
    0x6a3c1160, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x60, 0x02}};
const GUID CD2DTransformDehazeClarity::kFusedShaderGuid = {
    0x6a3c1161, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x60, 0x03}};
const GUID CD2DTransformDehazeClarity::kMappedShaderGuid = {
    0x6a3c1162, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x60, 0x04}};
const GUID CD2DTransformDehazeClarity::kFusedMappedShaderGuid = {
    0x6a3c1163, 0x51d2, 0x4c1e, {0x9b, 0x70, 0x2e, 0x41, 0x0c, 0x8d, 0x60, 0x05}};

namespace {
const char kDehazeClarityTransformFile[] = "D2DTransformDehazeClarity";
}

CD2DTransformDehazeClarity::CD2DTransformDehazeClarity(ID2D1EffectContext* context) {
  RegisterPhotoEffectShaderKernels();
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kShaderGuid, u"D2DTransformDehazeClarity.cso");
  if (FAILED(hr))
    TraceGraphEffectFailure(hr, kDehazeClarityTransformFile, __LINE__,
                            "CD2DTransformDehazeClarity::CD2DTransformDehazeClarity");
}

HRESULT CD2DTransformDehazeClarity::BlurInside(ID2D1EffectContext* context, float deviation) {
  RegisterDehazeFusedKernels();
  const HRESULT hr = LoadPixelShaderFromCustomEffectsFolder(context, kFusedShaderGuid, u"D2DTransformDehazeClarityFused.cso");
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kDehazeClarityTransformFile, __LINE__, "CD2DTransformDehazeClarity::BlurInside");
    return hr;
  }
  // Set after the load has succeeded, so a failure leaves the transform in the form it had.
  m_blursInside = true;
  m_blurDeviation = deviation;
  return S_OK;
}

HRESULT CD2DTransformDehazeClarity::StretchMask(ID2D1EffectContext* context, float sx, float sy) {
  // Written as negated comparisons so that NaN is refused along with zero and negative scales.
  if (!(sx > 0.0f) || !(sy > 0.0f)) return E_INVALIDARG;
  // Loads the one mapped shader that fits the form in force now; SetDrawInfo makes the same choice
  // by m_blursInside, so the flag must not change in between.
  const HRESULT hr = m_blursInside ? LoadPixelShaderFromCustomEffectsFolder(context, kFusedMappedShaderGuid,
                                                                            u"D2DTransformDehazeClarityFusedMapped.cso")
                                   : LoadPixelShaderFromCustomEffectsFolder(context, kMappedShaderGuid,
                                                                            u"D2DTransformDehazeClarityMapped.cso");
  if (FAILED(hr)) {
    TraceGraphEffectFailure(hr, kDehazeClarityTransformFile, __LINE__, "CD2DTransformDehazeClarity::StretchMask");
    return hr;
  }
  m_maskScale[0] = sx, m_maskScale[1] = sy;
  return S_OK;
}

HRESULT CD2DTransformDehazeClarity::MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* opaque,
                                                              UINT32 count, D2D1_RECT_L* output,
                                                              D2D1_RECT_L* outputOpaque) {
  const HRESULT hr = CD2DGraphTransform::MapInputRectsToOutputRect(inputs, opaque, count, output, outputOpaque);
  // Kept because a stretched mask is later asked for whole, and the mapping back receives no input
  // extents.
  if (SUCCEEDED(hr)) m_maskRect = inputs[2];
  return hr;
}

HRESULT CD2DTransformDehazeClarity::MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                              UINT32 count) const {
  if (count != 3 || !output || !inputs) return E_INVALIDARG;
  // The blur's reach follows from its deviation; without the inner blur the radius itself is the
  // reach.
  const float r = m_blursInside ? static_cast<float>(DehazeClarityBlurReach(m_blurDeviation)) : m_radius;
  inputs[0] = *output;
  // Rounded outward so partly covered pixels are included: with r = 2.5, an output from 10 to 20
  // across asks for floor(7.5) = 7 to ceil(22.5) = 23.
  inputs[1] = D2D1_RECT_L{static_cast<LONG>(std::floor(output->left - r)), static_cast<LONG>(std::floor(output->top - r)),
                          static_cast<LONG>(std::ceil(output->right + r)), static_cast<LONG>(std::ceil(output->bottom + r))};
  // A mask stretched here is read whole (a few pixels) by every row.
  inputs[2] = StretchesMask() ? m_maskRect : *output;
  // Inside the level, positions beyond its extent read its edge pixels: only the extent itself
  // (input 1 is the level's image, whose extent MapInputRectsToOutputRect has seen) is asked for.
  const D2D1_RECT_L& extent = m_inputRect;
  // An empty extent gives nothing to clamp to, so the grown rectangle stands.
  if (m_blursInside && extent.right > extent.left && extent.bottom > extent.top) {
    D2D1_RECT_L& asked = inputs[1];
    asked.left = std::max(asked.left, extent.left), asked.top = std::max(asked.top, extent.top);
    asked.right = std::min(asked.right, extent.right), asked.bottom = std::min(asked.bottom, extent.bottom);
    // An output wholly outside the extent makes the sides cross: extent 0 to 100 and asked 120 to
    // 140 give left 120 and right 100, so right becomes 120 and the rectangle is empty instead of
    // inverted.
    if (asked.right < asked.left) asked.right = asked.left;
    if (asked.bottom < asked.top) asked.bottom = asked.top;
  }
  return S_OK;
}

HRESULT CD2DTransformDehazeClarity::SetDrawInfo(ID2D1DrawInfo* drawInfo) {
  if (!drawInfo) return E_INVALIDARG;
  m_drawInfo = drawInfo;
  // The block is laid out for the fused mapped shader: radius, amount and deviation lead, and the
  // mask's scales start at the next group of four floats.
  m_constants[0] = m_radius;
  m_constants[1] = m_amount;
  m_constants[2] = m_blurDeviation;
  m_constants[4] = m_maskScale[0];
  m_constants[5] = m_maskScale[1];
  HRESULT hr;
  if (StretchesMask()) {
    // The mask's stretch after the constants each shader reads.
    float constants[4] = {m_radius, m_amount, m_maskScale[0], m_maskScale[1]};
    if (m_blursInside) {
      hr = drawInfo->SetPixelShader(kFusedMappedShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
      if (SUCCEEDED(hr))
        hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), sizeof(m_constants));
    } else {
      // This shader takes no deviation, so the scales move up to slots 2 and 3 of a local block of
      // 16 bytes.
      hr = drawInfo->SetPixelShader(kMappedShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
      if (SUCCEEDED(hr))
        hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(constants), sizeof(constants));
    }
  } else if (m_blursInside) {
    // The shader first: the block is checked against the size its kernel reads.
    hr = drawInfo->SetPixelShader(kFusedShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
    if (SUCCEEDED(hr))
      hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), 4 * sizeof(float));
  } else {
    // The plain shader gets radius and amount, the first 8 bytes.
    hr = drawInfo->SetPixelShaderConstantBuffer(reinterpret_cast<const BYTE*>(m_constants), 2 * sizeof(float));
    if (SUCCEEDED(hr)) hr = drawInfo->SetPixelShader(kShaderGuid, D2D1_PIXEL_OPTIONS_NONE);
  }
  if (FAILED(hr)) TraceGraphEffectFailure(hr, kDehazeClarityTransformFile, __LINE__, "CD2DTransformDehazeClarity::SetDrawInfo");
  return hr;
}
