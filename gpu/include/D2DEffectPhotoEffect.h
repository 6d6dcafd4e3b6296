// The colour-filter effect of the photo-effect looks ("Color Filter"): it turns the look's
// lookup-table PNG into a resource texture and maps every colour of its input through it. The
// object is its own single draw transform; property 0 (ColorLUTID) names the look's resource.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "D2DGraphEffectBase.h"

class CDIB;

class CD2DEffectPhotoEffect final : public CD2DGraphEffectWithTransform<CD2DEffectPhotoEffect, 1> {
 public:
  // Where the effect gets a look's lookup-table image from.
  class IResourceSource {
   public:
    virtual ~IResourceSource() = default;
    // A new image of the PNG resource with that id (24 bits for RGB, 32 for RGBA), or null.
    virtual std::unique_ptr<CDIB> LoadLUT(int32_t resourceId) = 0;
  };

  static const GUID kClassId;
  static const GUID kShaderGuid;

  // The texture bytes of a lookup-table image: its rows from the top, four bytes per pixel
  // (R, G, B, A; alpha 255 for a 24-bit image). E_FAIL without an image, for a bit count other
  // than 24 or 32, or for an image that is not 512 x 512 (the shader's layout).
  static HRESULT BuildLUTTextureBytes(const CDIB* lut, std::vector<uint8_t>& texels, UINT32& width, UINT32& height);

  // Any success of the factory is S_OK; a failure is traced and returned.
  static HRESULT Register(ID2D1Factory1* factory);
  static HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown** effect);
  static HRESULT STDMETHODCALLTYPE SetColorLUTID(IUnknown* effect, const BYTE* data, UINT32 size);
  static HRESULT STDMETHODCALLTYPE GetColorLUTID(const IUnknown* effect, BYTE* data, UINT32 size, UINT32* actual);

  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) override;
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* graph) override;
  HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) override;

  // The look's texture from the current ColorLUTID: E_FAIL when the look's image is missing or
  // unusable (the texture is then left as it was), the renderer's failure when it cannot make
  // the texture.
  HRESULT UpdateLUTResourceTexture();

 private:
  friend class CD2DGraphEffectWithTransform<CD2DEffectPhotoEffect, 1>;
  CD2DEffectPhotoEffect();
  ~CD2DEffectPhotoEffect() override;

  std::shared_ptr<IResourceSource> m_resourceSource;
  uint32_t m_colorLUTID = 0;
  uint32_t m_textureLUTID = 0;  // the look the texture holds
  CComPtr<ID2D1ResourceTexture> m_lutTexture;
  bool m_lutTextureKept = false;  // m_lutTexture is a shipped look's, shared with other effects
};
