#include "D2DEffectPhotoEffect.h"

#include "Dib.h"
#include "PhotoEffectLooks.h"

HRESULT CD2DEffectPhotoEffect::BuildLUTTextureBytes(const CDIB* lut, std::vector<uint8_t>& texels, UINT32& width,
                                                    UINT32& height) {
  if (!lut) return E_FAIL;
  const int bitCount = lut->GetBitCount();
  if (bitCount != 24 && bitCount != 32) return E_FAIL;
  const int w = lut->GetWidth(), h = lut->GetHeight();
  // The shader reads the 8 x 8 tiles of 64 levels; any other size would be read out of place.
  if (w != kPhotoEffectLUTSize || h != kPhotoEffectLUTSize) return E_FAIL;
  const int bytesPerPixel = bitCount / 8;
  texels.assign(static_cast<size_t>(w) * h * 4, 0);
  for (int i = 0; i < h; ++i) {
    const BYTE* src = lut->GetScanLine(i);
    if (!src) return E_FAIL;
    uint8_t* dst = texels.data() + static_cast<size_t>(h - 1 - i) * w * 4;
    for (int x = 0; x < w; ++x) {
      const BYTE* p = src + x * bytesPerPixel;
      dst[4 * x + 0] = p[2];
      dst[4 * x + 1] = p[1];
      dst[4 * x + 2] = p[0];
      dst[4 * x + 3] = bytesPerPixel == 4 ? p[3] : 255;
    }
  }
  width = static_cast<UINT32>(w);
  height = static_cast<UINT32>(h);
  return S_OK;
}
