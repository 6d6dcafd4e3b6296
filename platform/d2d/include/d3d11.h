// Direct3D 11 device creation of the software renderer: devices exist to carry a DXGI device
// into Direct2D; no 3-D pipeline is offered.
#pragma once

#include "dxgi.h"

typedef enum D3D_DRIVER_TYPE {
  D3D_DRIVER_TYPE_UNKNOWN = 0,
  D3D_DRIVER_TYPE_HARDWARE = 1,
  D3D_DRIVER_TYPE_REFERENCE = 2,
  D3D_DRIVER_TYPE_NULL = 3,
  D3D_DRIVER_TYPE_SOFTWARE = 4,
  D3D_DRIVER_TYPE_WARP = 5
} D3D_DRIVER_TYPE;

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
#define D3D11_CREATE_DEVICE_BGRA_SUPPORT 0x20
#define D3D11_SDK_VERSION 7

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

struct ID3D11DeviceContext : IUnknown {};
ORVANE_COM_IID(ID3D11DeviceContext, 0x5a7d7405, 0xa9ba, 0xd716, 0x40, 0xe7, 0x94, 0x5c, 0xbe, 0xb7, 0xd8, 0x46)

struct ID3D11Resource : IUnknown {};
ORVANE_COM_IID(ID3D11Resource, 0x01a6033e, 0x4abf, 0x7210, 0xe9, 0x0e, 0xdc, 0xe0, 0x2c, 0x63, 0xdd, 0xf6)

struct ID3D11Texture2D : ID3D11Resource {
  virtual void STDMETHODCALLTYPE GetDesc(D3D11_TEXTURE2D_DESC* pDesc) = 0;
};
ORVANE_COM_IID(ID3D11Texture2D, 0x1c55486b, 0xbff2, 0x0ff3, 0x79, 0x59, 0x75, 0xce, 0x25, 0x0e, 0x2b, 0x1d)

struct ID3D11Device : IUnknown {
  virtual D3D_FEATURE_LEVEL STDMETHODCALLTYPE GetFeatureLevel() = 0;
};
ORVANE_COM_IID(ID3D11Device, 0xc2833d6c, 0xbaa1, 0x94d2, 0x5d, 0x9b, 0xaa, 0x5a, 0xcb, 0x44, 0xee, 0xbe)

struct ID3D11Device1 : ID3D11Device {};
ORVANE_COM_IID(ID3D11Device1, 0xa743f468, 0xbae2, 0xe952, 0x96, 0xd6, 0x4c, 0xd7, 0x85, 0x4f, 0x0b, 0x84)

#define IID_ID3D11Texture2D __uuidof(ID3D11Texture2D)

HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE Software, UINT Flags,
                                 const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT SDKVersion,
                                 ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                                 ID3D11DeviceContext** ppImmediateContext);
