// What the program's own effects see of the drawing library: the effect context and resource
// textures (lookup tables sampled by pixel shaders).
#pragma once

#include "d2d1effects.h"

typedef enum D2D1_CHANNEL_DEPTH {
  D2D1_CHANNEL_DEPTH_DEFAULT = 0,
  D2D1_CHANNEL_DEPTH_1 = 1,
  D2D1_CHANNEL_DEPTH_4 = 4
} D2D1_CHANNEL_DEPTH;

typedef enum D2D1_FILTER {
  D2D1_FILTER_MIN_MAG_MIP_POINT = 0x00,
  D2D1_FILTER_MIN_MAG_MIP_LINEAR = 0x15,
  D2D1_FILTER_ANISOTROPIC = 0x55
} D2D1_FILTER;

typedef struct D2D1_RESOURCE_TEXTURE_PROPERTIES {
  const UINT32* extents;
  UINT32 dimensions;
  D2D1_BUFFER_PRECISION bufferPrecision;
  D2D1_CHANNEL_DEPTH channelDepth;
  D2D1_FILTER filter;
  const D2D1_EXTEND_MODE* extendModes;
} D2D1_RESOURCE_TEXTURE_PROPERTIES;

struct ID2D1ResourceTexture : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Update(const UINT32* minimumExtents, const UINT32* maximumExtents,
                                           const UINT32* strides, UINT32 dimensions, const BYTE* data,
                                           UINT32 dataCount) = 0;
};
ORVANE_COM_IID(ID2D1ResourceTexture, 0x8e6f2b41, 0x3b1c, 0x4d22, 0x9a, 0x61, 0x0e, 0x27, 0x5c, 0x4b, 0x10, 0x7d)

struct ID2D1EffectContext : IUnknown {
  virtual void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID shaderId, const BYTE* shaderBuffer,
                                                    UINT32 shaderBufferCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID* resourceId,
                                                          const D2D1_RESOURCE_TEXTURE_PROPERTIES* properties,
                                                          const BYTE* data, const UINT32* strides, UINT32 dataSize,
                                                          ID2D1ResourceTexture** resourceTexture) = 0;
  virtual BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION bufferPrecision) = 0;
};
ORVANE_COM_IID(ID2D1EffectContext, 0x5a8c2e17, 0x61d4, 0x4f0b, 0x8d, 0x33, 0x72, 0x19, 0xa4, 0x0c, 0x5e, 0x81)
