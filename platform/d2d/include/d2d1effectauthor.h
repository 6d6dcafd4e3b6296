// What the program's own effects see of the drawing library: the effect implementation and its
// draw transform, the transform graph, draw info, the effect context and resource textures
// (lookup tables sampled by pixel shaders).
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

struct ID2D1TransformNode;

// A lookup table a pixel shader samples: 1 or 2 dimensions, 8-bit or float texels of 1 or 4
// channels, clamped at its edges.
struct ID2D1ResourceTexture : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Update(const UINT32* minimumExtents, const UINT32* maximumExtents,
                                           const UINT32* strides, UINT32 dimensions, const BYTE* data,
                                           UINT32 dataCount) = 0;
};
ORVANE_COM_IID(ID2D1ResourceTexture, 0x8e6f2b41, 0x3b1c, 0x4d22, 0x9a, 0x61, 0x0e, 0x27, 0x5c, 0x4b, 0x10, 0x7d)

struct ID2D1EffectContext : IUnknown {
  virtual void STDMETHODCALLTYPE GetDpi(FLOAT* dpiX, FLOAT* dpiY) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateEffect(REFCLSID effectId, ID2D1Effect** effect) = 0;
  // A node of a transform graph that runs an effect (built-in or custom); its inputs are the
  // effect's inputs.
  virtual HRESULT STDMETHODCALLTYPE CreateTransformNodeFromEffect(ID2D1Effect* effect,
                                                                  ID2D1TransformNode** transformNode) = 0;
  virtual HRESULT STDMETHODCALLTYPE LoadPixelShader(REFGUID shaderId, const BYTE* shaderBuffer,
                                                    UINT32 shaderBufferCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateResourceTexture(const GUID* resourceId,
                                                          const D2D1_RESOURCE_TEXTURE_PROPERTIES* properties,
                                                          const BYTE* data, const UINT32* strides, UINT32 dataSize,
                                                          ID2D1ResourceTexture** resourceTexture) = 0;
  virtual BOOL STDMETHODCALLTYPE IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION bufferPrecision) = 0;
};
ORVANE_COM_IID(ID2D1EffectContext, 0x5a8c2e17, 0x61d4, 0x4f0b, 0x8d, 0x33, 0x72, 0x19, 0xa4, 0x0c, 0x5e, 0x81)

typedef enum D2D1_CHANGE_TYPE {
  D2D1_CHANGE_TYPE_NONE = 0,
  D2D1_CHANGE_TYPE_PROPERTIES = 1,
  D2D1_CHANGE_TYPE_CONTEXT = 2,
  D2D1_CHANGE_TYPE_GRAPH = 3
} D2D1_CHANGE_TYPE;

typedef enum D2D1_PIXEL_OPTIONS { D2D1_PIXEL_OPTIONS_NONE = 0, D2D1_PIXEL_OPTIONS_TRIVIAL_SAMPLING = 1 } D2D1_PIXEL_OPTIONS;

struct ID2D1TransformNode : IUnknown {
  virtual UINT32 STDMETHODCALLTYPE GetInputCount() const = 0;
};
ORVANE_COM_IID(ID2D1TransformNode, 0xb2efe1e7, 0x729f, 0x4102, 0x94, 0x9f, 0x50, 0x5f, 0xa2, 0x1b, 0xf6, 0x66)

// Rectangle mapping of one transform: which input pixels an output rectangle needs, how large the
// output of given inputs is, and what an input change invalidates.
struct ID2D1Transform : ID2D1TransformNode {
  virtual HRESULT STDMETHODCALLTYPE MapOutputRectToInputRects(const D2D1_RECT_L* outputRect, D2D1_RECT_L* inputRects,
                                                              UINT32 inputRectsCount) const = 0;
  virtual HRESULT STDMETHODCALLTYPE MapInputRectsToOutputRect(const D2D1_RECT_L* inputRects,
                                                              const D2D1_RECT_L* inputOpaqueSubRects,
                                                              UINT32 inputRectCount, D2D1_RECT_L* outputRect,
                                                              D2D1_RECT_L* outputOpaqueSubRect) = 0;
  virtual HRESULT STDMETHODCALLTYPE MapInvalidRect(UINT32 inputIndex, D2D1_RECT_L invalidInputRect,
                                                   D2D1_RECT_L* invalidOutputRect) const = 0;
};
ORVANE_COM_IID(ID2D1Transform, 0xef1a287d, 0x342a, 0x4f76, 0x8f, 0xdb, 0xda, 0x0d, 0x6e, 0xa9, 0xf9, 0x2b)

typedef struct D2D1_INPUT_DESCRIPTION {
  D2D1_FILTER filter;
  UINT32 levelOfDetailCount;
} D2D1_INPUT_DESCRIPTION;

struct ID2D1RenderInfo : IUnknown {
  // How input `inputIndex` is sampled.
  virtual HRESULT STDMETHODCALLTYPE SetInputDescription(UINT32 inputIndex, D2D1_INPUT_DESCRIPTION inputDescription) = 0;
};
ORVANE_COM_IID(ID2D1RenderInfo, 0x519ae1bd, 0xd19a, 0x420d, 0xb8, 0x49, 0x36, 0x4f, 0x59, 0x47, 0x76, 0xb7)

// What a draw transform tells the renderer: its pixel shader, the shader's constant buffer and
// its resource textures (texture slots after the inputs: the first texture of a one-input
// shader is slot 1).
struct ID2D1DrawInfo : ID2D1RenderInfo {
  virtual HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 bufferCount) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetResourceTexture(UINT32 textureIndex, ID2D1ResourceTexture* resourceTexture) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID shaderId, D2D1_PIXEL_OPTIONS pixelOptions) = 0;
};
ORVANE_COM_IID(ID2D1DrawInfo, 0x693ce632, 0x7f2f, 0x45de, 0x93, 0xfe, 0x18, 0xd8, 0x8b, 0x37, 0xaa, 0x21)

struct ID2D1DrawTransform : ID2D1Transform {
  virtual HRESULT STDMETHODCALLTYPE SetDrawInfo(ID2D1DrawInfo* drawInfo) = 0;
};
ORVANE_COM_IID(ID2D1DrawTransform, 0x36bfdcb6, 0x9739, 0x435d, 0xa3, 0x0d, 0xa6, 0x53, 0xbe, 0xff, 0x6a, 0x6f)

struct ID2D1TransformGraph : IUnknown {
  virtual UINT32 STDMETHODCALLTYPE GetInputCount() const = 0;
  // The graph becomes one node fed by the effect's inputs in order.
  virtual HRESULT STDMETHODCALLTYPE SetSingleTransformNode(ID2D1TransformNode* node) = 0;
  virtual HRESULT STDMETHODCALLTYPE AddNode(ID2D1TransformNode* node) = 0;
  // The node whose output is the effect's output.
  virtual HRESULT STDMETHODCALLTYPE SetOutputNode(ID2D1TransformNode* node) = 0;
  // The output of `fromNode` feeds input `toNodeInputIndex` of `toNode`.
  virtual HRESULT STDMETHODCALLTYPE ConnectNode(ID2D1TransformNode* fromNode, ID2D1TransformNode* toNode,
                                                UINT32 toNodeInputIndex) = 0;
  // The effect's input `toEffectInputIndex` feeds input `toNodeInputIndex` of `node`.
  virtual HRESULT STDMETHODCALLTYPE ConnectToEffectInput(UINT32 toEffectInputIndex, ID2D1TransformNode* node,
                                                         UINT32 toNodeInputIndex) = 0;
  virtual void STDMETHODCALLTYPE Clear() = 0;
};
ORVANE_COM_IID(ID2D1TransformGraph, 0x13d29038, 0xc3e6, 0x4034, 0x90, 0x81, 0x13, 0xb5, 0x3a, 0x41, 0x79, 0x92)

struct ID2D1EffectImpl : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* effectContext,
                                               ID2D1TransformGraph* transformGraph) = 0;
  virtual HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE changeType) = 0;
  virtual HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph* transformGraph) = 0;
};
ORVANE_COM_IID(ID2D1EffectImpl, 0xa248fd3f, 0x3e6c, 0x4e63, 0x9f, 0x03, 0x7f, 0x68, 0xec, 0xc9, 0x1d, 0xb9)

#define IID_ID2D1EffectImpl __uuidof(ID2D1EffectImpl)
#define IID_ID2D1DrawTransform __uuidof(ID2D1DrawTransform)
#define IID_ID2D1Transform __uuidof(ID2D1Transform)
#define IID_ID2D1TransformNode __uuidof(ID2D1TransformNode)
