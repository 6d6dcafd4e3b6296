// Direct3D 11 device creation of the software renderer: devices exist to carry a DXGI device
// into Direct2D and to copy desktop images; no 3-D pipeline is offered. Textures are
// B8G8R8A8 (or B8G8R8X8) 2-D textures with one level; staging textures with CPU read access map.
#pragma once

#include "dxgi.h"

// Declares the device, context and texture interfaces together with the structs and flags they
// take. D3D11CreateDevice hands out a device and its immediate context; the device creates
// textures from a description, and the context copies between textures and maps them for the CPU.
// To read pixels back, a caller copies into a staging texture, maps it, reads the rows and unmaps
// it. Interfaces returned through out parameters carry a reference that the caller releases.
typedef enum D3D_DRIVER_TYPE {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5
} D3D_DRIVER_TYPE;

// Values rise with the level, so two levels can be compared as numbers. The top hex digit is the
// major version and the next the minor: 0xa100 is 10.1.
typedef enum D3D_FEATURE_LEVEL {
  D3D_FEATURE_LEVEL_9_1 = 0x9100,
  D3D_FEATURE_LEVEL_9_3 = 0x9300,
  D3D_FEATURE_LEVEL_10_0 = 0xa000,
  D3D_FEATURE_LEVEL_10_1 = 0xa100,
  D3D_FEATURE_LEVEL_11_0 = 0xb000,
  D3D_FEATURE_LEVEL_11_1 = 0xb100
} D3D_FEATURE_LEVEL;

#define D3D11_CREATE_DEVICE_SINGLETHREADED 0x1
#define D3D11_CREATE_DEVICE_DEBUG 0x2
// Direct2D requires this flag on a Direct3D device it is to draw through.
#define D3D11_CREATE_DEVICE_BGRA_SUPPORT 0x20
#define D3D11_SDK_VERSION 7

// Usage is a plain UINT here, so a D3D11_USAGE value converts into it implicitly and the compiler
// does not check that it is one of the enumerators.
typedef struct D3D11_TEXTURE2D_DESC {
  UINT Width;
  UINT Height;
  UINT MipLevels;
  UINT ArraySize;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
  UINT Usage;
  UINT BindFlags;
  UINT CPUAccessFlags;
  UINT MiscFlags;
} D3D11_TEXTURE2D_DESC;

typedef enum D3D11_USAGE {
  D3D11_USAGE_DEFAULT = 0,
  D3D11_USAGE_IMMUTABLE = 1,
  D3D11_USAGE_DYNAMIC = 2,
  D3D11_USAGE_STAGING = 3
} D3D11_USAGE;
// These are single bits to be combined in CPUAccessFlags; they are separate from the D3D11_MAP
// values, which are passed to Map.
#define D3D11_CPU_ACCESS_WRITE 0x10000L
#define D3D11_CPU_ACCESS_READ 0x20000L

typedef enum D3D11_MAP {
  D3D11_MAP_READ = 1,
  D3D11_MAP_WRITE = 2,
  D3D11_MAP_READ_WRITE = 3,
  D3D11_MAP_WRITE_DISCARD = 4,
  D3D11_MAP_WRITE_NO_OVERWRITE = 5
} D3D11_MAP;

// The right, bottom and back edges are exclusive: left 10 and right 14 cover four texels. A 2-D
// texture still needs a depth of one, so front is 0 and back is 1.
typedef struct D3D11_BOX {
  UINT left;
  UINT top;
  UINT front;
  UINT right;
  UINT bottom;
  UINT back;
} D3D11_BOX;

// RowPitch is the distance in bytes between row starts and can exceed the bytes of visible pixels.
// With a pitch of 256, row 3 starts at pData + 768, even if each row holds only 50 four-byte
// pixels, or 200 bytes.
typedef struct D3D11_MAPPED_SUBRESOURCE {
  void* pData;
  UINT RowPitch;
  UINT DepthPitch;
} D3D11_MAPPED_SUBRESOURCE;

typedef struct D3D11_SUBRESOURCE_DATA {
  const void* pSysMem;
  UINT SysMemPitch;
  UINT SysMemSlicePitch;
} D3D11_SUBRESOURCE_DATA;

// Adds no methods; it is the common base that lets a texture be passed to the copy and map calls.
struct ID3D11Resource : IUnknown {};
ORVANE_COM_IID(ID3D11Resource, 0x01a6033e, 0x4abf, 0x7210, 0xe9, 0x0e, 0xdc, 0xe0, 0x2c, 0x63, 0xdd, 0xf6)

// The immediate context: copies between textures (a box outside the source copies nothing, as
// the debug layer drops it) and mapping of staging textures.
struct ID3D11DeviceContext : IUnknown {
  // The destination comes before the source, and its position is a single corner because the size
  // of the copied area comes from the box.
  virtual void STDMETHODCALLTYPE CopySubresourceRegion(ID3D11Resource* pDstResource, UINT DstSubresource, UINT DstX,
                                                       UINT DstY, UINT DstZ, ID3D11Resource* pSrcResource,
                                                       UINT SrcSubresource, const D3D11_BOX* pSrcBox) = 0;
  virtual void STDMETHODCALLTYPE CopyResource(ID3D11Resource* pDstResource, ID3D11Resource* pSrcResource) = 0;
  // Each successful Map needs a matching Unmap, and pData must not be used after it.
  virtual HRESULT STDMETHODCALLTYPE Map(ID3D11Resource* pResource, UINT Subresource, D3D11_MAP MapType, UINT MapFlags,
                                        D3D11_MAPPED_SUBRESOURCE* pMappedResource) = 0;
  virtual void STDMETHODCALLTYPE Unmap(ID3D11Resource* pResource, UINT Subresource) = 0;
};
ORVANE_COM_IID(ID3D11DeviceContext, 0x5a7d7405, 0xa9ba, 0xd716, 0x40, 0xe7, 0x94, 0x5c, 0xbe, 0xb7, 0xd8, 0x46)

struct ID3D11Texture2D : ID3D11Resource {
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* pDesc) = 0;
};
ORVANE_COM_IID(ID3D11Texture2D, 0x1c55486b, 0xbff2, 0x0ff3, 0x79, 0x59, 0x75, 0xce, 0x25, 0x0e, 0x2b, 0x1d)

struct ID3D11Device : IUnknown {
  virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateTexture2D(const D3D11_TEXTURE2D_DESC* pDesc,
                                                    const D3D11_SUBRESOURCE_DATA* pInitialData,
                                                    ID3D11Texture2D** ppTexture2D) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetDeviceRemovedReason() = 0;
  virtual void STDMETHODCALLTYPE GetImmediateContext(ID3D11DeviceContext** ppImmediateContext) = 0;
};
ORVANE_COM_IID(ID3D11Device, 0xc2833d6c, 0xbaa1, 0x94d2, 0x5d, 0x9b, 0xaa, 0x5a, 0xcb, 0x44, 0xee, 0xbe)

struct ID3D11Device1 : ID3D11Device {};
// Adds no methods to ID3D11Device but has its own identifier, so QueryInterface can tell the two
// apart.
ORVANE_COM_IID(ID3D11Device1, 0xa743f468, 0xbae2, 0xe952, 0x96, 0xd6, 0x4c, 0xd7, 0x85, 0x4f, 0x0b, 0x84)

#define IID_ID3D11Texture2D __uuidof(ID3D11Texture2D)

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
                                 const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                                 ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                                 ID3D11DeviceContext** ppImmediateContext);
