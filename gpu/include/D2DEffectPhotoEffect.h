// The colour-filter effect of the photo-effect looks ("Color Filter"): it turns the look's
// lookup-table PNG into a resource texture and maps every colour of its input through it.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "windows.h"

class CDIB;

class CD2DEffectPhotoEffect {
 public:
  // Where the effect gets a look's lookup-table image from.
  class IResourceSource {
   public:
    virtual ~IResourceSource() = default;
    // A new image of the PNG resource with that id (24 bits for RGB, 32 for RGBA), or null.
    virtual std::unique_ptr<CDIB> LoadLUT(int32_t resourceId) = 0;
  };

  // The texture bytes of a lookup-table image: its rows from the top, four bytes per pixel
  // (R, G, B, A; alpha 255 for a 24-bit image). E_FAIL without an image, for a bit count other
  // than 24 or 32, or for an image that is not 512 x 512 (the shader's layout).
  static HRESULT BuildLUTTextureBytes(const CDIB* lut, std::vector<uint8_t>& texels, UINT32& width, UINT32& height);
};
