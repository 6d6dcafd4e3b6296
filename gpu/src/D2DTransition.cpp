/*
 * Builds the effect chain that draws one side of a transition at the current progress. The
 * custom-effect kinds differ in effect class and property values and share MakeTransitionChain,
 * which gives null when the effect can't be made; the slides use MakeSlideChain, which then gives
 * a chain without nodes. Fold and the slides also store a matrix in m_matrix, so it is current
 * only after CreateEffectChain has made the effect. Progress is written into the effect while
 * building, so a new progress needs a new chain.
 */
#include "D2DTransition.h"

#include <cmath>

#include "D2DEffectBarn.h"
#include "D2DEffectBlinds.h"
#include "D2DEffectCheckerboard.h"
#include "D2DEffectDepositUp.h"
#include "D2DEffectFade.h"
#include "D2DEffectFold.h"
#include "D2DEffectInsert.h"
#include "D2DEffectPixelate.h"
#include "D2DEffectRoundZoom.h"
#include "D2DEffectSkew.h"
#include "D2DEffectZigZag.h"
#include "Direct2DContextWrapper.h"

namespace {

// The last pair is the translation, which the slides and the second half of the fold change.
const D2D1_MATRIX_3X2_F kTransitionIdentity = {{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}};

// One float property of an effect, by its index; SetValue is given the size of a float, so other
// property types don't fit here.
struct TransitionProperty {
  UINT32 index;
  float value;
};

// Register, create, set the properties (their results are not looked at: the setters clamp) and
// wrap the effect in a node taking the side's image on input 0. Any registration or creation
// result other than S_OK gives no chain.
template <class Effect>
std::shared_ptr<CAdjustmentLayerEffectChain> MakeTransitionChain(CDirect2DContextWrapper* context,
                                                                 std::initializer_list<TransitionProperty> properties) {
  if (context == nullptr)
    return nullptr;
  auto chain = CAdjustmentLayerEffectChain::Make();
  // Both come with a reference of their own, dropped when the build ends.
  CComPtr<ID2D1DeviceContext> deviceContext;
  deviceContext.Attach(context->GetDeviceContext());
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(context->GetFactory());
  if (deviceContext == nullptr || factory == nullptr)
    return nullptr;
  // Runs at each build, so Register has to answer S_OK for an effect that is already registered;
  // S_FALSE would count as failure and give no chain.
  if (Effect::Register(factory) != S_OK)
    return nullptr;
  CComPtr<ID2D1Effect> effect;
  if (deviceContext->CreateEffect(Effect::kClassId, &effect) != S_OK || effect == nullptr)
    return nullptr;
  for (const TransitionProperty& p : properties)
    effect->SetValue(p.index, D2D1_PROPERTY_TYPE_UNKNOWN, reinterpret_cast<const BYTE*>(&p.value), sizeof(float));
  auto node = CAdjustmentLayerEffect::Make();
  node->effect = effect;
  node->inputIndex = 0;
  chain->nodes.push_back(node);
  return chain;
}

// The slides' chain: the built-in affine transform moving the side by dx; the matrix is stored
// once the effect is made. Without the effect the chain has no node and the side is drawn
// unmoved.
std::shared_ptr<CAdjustmentLayerEffectChain> MakeSlideChain(CDirect2DContextWrapper* context, float dx,
                                                            D2D1_MATRIX_3X2_F& matrix) {
  auto chain = CAdjustmentLayerEffectChain::Make();
  if (context == nullptr)
    return chain;
  CComPtr<ID2D1DeviceContext> deviceContext;
  deviceContext.Attach(context->GetDeviceContext());
  CComPtr<ID2D1Effect> effect;
  if (deviceContext == nullptr || FAILED(deviceContext->CreateEffect(CLSID_D2D12DAffineTransform, &effect)) ||
      effect == nullptr)
    return chain;
  matrix = D2D1_MATRIX_3X2_F{{{1.0f, 0.0f, 0.0f, 1.0f, dx, 0.0f}}};
  // SetValue copies the matrix, so the effect doesn't depend on the caller's matrix afterwards.
  effect->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_PROPERTY_TYPE_UNKNOWN,
                   reinterpret_cast<const BYTE*>(&matrix), sizeof(matrix));
  auto node = CAdjustmentLayerEffect::Make();
  node->effect = effect;
  node->inputIndex = 0;
  chain->nodes.push_back(node);
  return chain;
}

}  // namespace

// The base transition has no effect, so null is its normal answer, not an error.
std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransition::CreateEffectChain(CDirect2DContextWrapper*) {
  return nullptr;
}

D2D1_MATRIX_3X2_F CD2DTransition::GetTransform() { return kTransitionIdentity; }

// Property 0 takes the progress unchanged; the kinds below up to ZigZag follow the same pattern.
std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionBarn::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectBarn>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionBlinds::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectBlinds>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionCheckerboard::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectCheckerboard>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionDepositUp::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectDepositUp>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionFade::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectFade>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionInsert::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectInsert>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionRoundZoom::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectRoundZoom>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionSkew::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectSkew>(context, {{0, m_fProgress}});
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionZigZag::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectZigZag>(context, {{0, m_fProgress}});
}

// Rises to 1 at the middle of the transition and falls back the same way, in whole hundredths:
// 0.25 and 0.75 both give 50 hundredths, so 0.5, and 0.5 gives 1.
float CD2DTransitionPixelate::WidthForProgress(float progress) {
  // In single precision: 0.99 gives 1.999998 hundredths, truncated to 1.
  const float w = progress <= 0.5f ? progress : 1.0f - progress;
  const float hundredths = w * 2.0f * 100.0f;
  // Truncated toward zero: progress 0.004 makes 0.8 hundredths and so a width of 0.
  return static_cast<float>(static_cast<int>(hundredths)) / 100.0f;
}

std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionPixelate::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeTransitionChain<CD2DEffectPixelate>(context, {{0, WidthForProgress(m_fProgress)}});
}

// Squeezes the side across to half its width and back: m11 = 0.5 cos(angle) + 0.5 is 1 at progress
// 0, about 0.854 at 0.25, 0.5 at the middle and 1 again at the end.
std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionFold::CreateEffectChain(CDirect2DContextWrapper* context) {
  const double pi = 3.141592654;
  // Progress of exactly 0.5 belongs to the second half, where property 1 is 0 and the matrix is
  // moved by m_nPixelOffset.
  const bool firstHalf = m_fProgress < 0.5f;
  auto chain = MakeTransitionChain<CD2DEffectFold>(context, {{0, m_fProgress}, {1, firstHalf ? 1.0f : 0.0f}});
  if (chain == nullptr)
    return nullptr;  // the matrix stays as it was
  const double angle = firstHalf ? m_fProgress * pi : (1.0 - m_fProgress) * pi;
  m_matrix = kTransitionIdentity;
  m_matrix.m11 = static_cast<float>(0.5 * std::cos(angle) + 0.5);
  m_matrix.dx = firstHalf ? 0.0f : static_cast<float>(m_nPixelOffset);
  return chain;
}

// The offset is the full travel: 1920 pixels at progress 0.25 move the side by -480.
std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionSlideLeft::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeSlideChain(context, -(static_cast<float>(m_nPixelOffset) * m_fProgress), m_matrix);
}

// The same travel with the sign reversed: +480 for those numbers.
std::shared_ptr<CAdjustmentLayerEffectChain> CD2DTransitionSlideRight::CreateEffectChain(CDirect2DContextWrapper* context) {
  return MakeSlideChain(context, static_cast<float>(m_nPixelOffset) * m_fProgress, m_matrix);
}
