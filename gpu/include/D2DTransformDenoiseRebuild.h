// The rebuild of one level of the denoise pyramid in a single pass: the level's image (input 0),
// the coarser level denoised (input 1) and the coarser level before denoising (input 2). The two
// coarser ones are scaled up by the level's factor (linear, hard border) and the level comes out
// as the denoised coarser level plus the level's detail (the pyramid's two arithmetic composites),
// over the union of the images' extents. Constant buffer: the scale factors.
#pragma once

#include "D2DGraphEffectBase.h"

class CD2DTransformDenoiseRebuild final : public CD2DGraphTransform<CD2DTransformDenoiseRebuild, 3> {
 public:
  static const GUID kShaderGuid;

  // Loads the shader on the context; a failure is traced and kept (Loaded).
  explicit CD2DTransformDenoiseRebuild(ID2D1EffectContext* context);
  HRESULT Loaded() const { return m_loaded; }

  // The factors the coarser inputs are scaled up by (the level's size over theirs).
  void SetScale(float sx, float sy) {
    m_constants[0] = sx;
    m_constants[1] = sy;
  }

  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;
  HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* output, D2D1_RECT_L* inputs,
                                                      UINT32 count) const override;
  HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputs, const D2D1_RECT_L* opaque,
                                                      UINT32 count, D2D1_RECT_L* output,
                                                      D2D1_RECT_L* outputOpaque) override;
  LONG Reach(UINT32) const { return 0; }

 private:
  float m_constants[2] = {1.0f, 1.0f};
  HRESULT m_loaded = S_OK;
};
