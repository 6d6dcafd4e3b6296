// Transition renderers: a transition between two clips draws each side through an effect chosen by
// how far the transition has got. A renderer turns its progress (0 at the start, 1 at the end) and
// a pixel offset into an effect chain of one configured effect and a 3x2 matrix for the side.
//
// Calling order: construct, set m_fProgress (and m_nPixelOffset where used), CreateEffectChain,
// then GetTransform. Objects are made per frame on the drawing thread and hold no other state.
#pragma once

#include <d2d1_1.h>

#include <memory>

#include "AdjustmentLayerEffect.h"

class CDirect2DContextWrapper;

class CD2DTransition {
 public:
  CD2DTransition() = default;
  virtual ~CD2DTransition() = default;

  // A new chain built from the current progress and pixel offset; the base class builds none.
  virtual std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context);
  // The side's matrix: identity, or what the last CreateEffectChain computed for the kinds that move.
  virtual D2D1_MATRIX_3X2_F GetTransform();

  float m_fProgress = 0.0f;
  // Horizontal distance in output pixels: the slides' full travel, Fold's shift in its second half.
  int32_t m_nPixelOffset = 0;
};

class CD2DTransitionBarn final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionBlinds final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionCheckerboard final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionDepositUp final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionFade final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionInsert final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionPixelate final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
  // The Width the effect gets: 0 at both ends, 1 in the middle, in steps of 0.01.
  static float WidthForProgress(float progress);
};

class CD2DTransitionRoundZoom final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionSkew final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

class CD2DTransitionZigZag final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
};

// Folds the side away over the first half (its width shrinking to half) and unfolds the other side
// over the second, shifted by the pixel offset.
class CD2DTransitionFold final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
  D2D1_MATRIX_3X2_F GetTransform() override { return m_matrix; }

 private:
  D2D1_MATRIX_3X2_F m_matrix = {{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}};
};

// The slides move the side by pixel offset x progress, to the left or to the right, with the
// built-in affine transform.
class CD2DTransitionSlideLeft final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
  D2D1_MATRIX_3X2_F GetTransform() override { return m_matrix; }

 private:
  D2D1_MATRIX_3X2_F m_matrix = {{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}};
};

class CD2DTransitionSlideRight final : public CD2DTransition {
 public:
  std::shared_ptr<CAdjustmentLayerEffectChain> CreateEffectChain(CDirect2DContextWrapper* context) override;
  D2D1_MATRIX_3X2_F GetTransform() override { return m_matrix; }

 private:
  D2D1_MATRIX_3X2_F m_matrix = {{{1.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f}}};
};
