// DXGI of the software renderer: one adapter, devices, surfaces and swap chains on windows.
#pragma once

#include <Unknwn.h>

#include "d2dbasetypes.h"
#include "dxgiformat.h"

// Declares the adapter, device, surface and swap chain interfaces with their descriptions and
// error codes. A factory enumerates adapters and creates swap chains for windows; an adapter
// enumerates its outputs; a device leads back to its adapter. A swap chain exposes its buffers for
// drawing and shows them with Present. The interfaces inherit from one another, so the order of
// virtual methods fixes the table slots, and callers and implementations must be built with the
// same declarations.
#define DXGI_ERROR_INVALID_CALL ((HRESULT)0x887A0001L)
// Ends an enumeration: callers count the index up from 0 until this code comes back, so it is an
// expected result there and not a fault.
#define DXGI_ERROR_NOT_FOUND ((HRESULT)0x887A0002L)
// Reports that a caller's buffer is too small; the call's required-size output tells how much to
// allocate before trying again.
#define DXGI_ERROR_MORE_DATA ((HRESULT)0x887A0003L)
#define DXGI_ERROR_UNSUPPORTED ((HRESULT)0x887A0004L)
// After this code the device and the resources made from it are unusable and have to be created
// anew; repeating the failed call does not help.
#define DXGI_ERROR_DEVICE_REMOVED ((HRESULT)0x887A0005L)
#define DXGI_ERROR_DEVICE_RESET ((HRESULT)0x887A0007L)
#define DXGI_ERROR_NOT_CURRENTLY_AVAILABLE ((HRESULT)0x887A0022L)
// The output duplication has become invalid, for example after a mode change; release it and
// duplicate the output again.
#define DXGI_ERROR_ACCESS_LOST ((HRESULT)0x887A0026L)
// No new frame arrived within the given time. The duplication stays usable, so the caller can
// simply ask again.
#define DXGI_ERROR_WAIT_TIMEOUT ((HRESULT)0x887A0027L)

#define DXGI_USAGE_RENDER_TARGET_OUTPUT 0x00000020UL
typedef UINT DXGI_USAGE;

typedef struct DXGI_SAMPLE_DESC {
  UINT Count;
  UINT Quality;
} DXGI_SAMPLE_DESC;

typedef struct DXGI_RATIONAL {
  UINT Numerator;
  UINT Denominator;
} DXGI_RATIONAL;

typedef struct _LUID {
  DWORD LowPart;
  LONG HighPart;
} LUID;

// Description is a fixed array inside the struct, so the text needs no separate release.
typedef struct DXGI_ADAPTER_DESC {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
} DXGI_ADAPTER_DESC;

// Repeats the fields of DXGI_ADAPTER_DESC in the same order and appends Flags, but it is a
// separate type, so the two do not convert into each other.
typedef struct DXGI_ADAPTER_DESC1 {
  WCHAR Description[128];
  UINT VendorId;
  UINT DeviceId;
  UINT SubSysId;
  UINT Revision;
  SIZE_T DedicatedVideoMemory;
  SIZE_T DedicatedSystemMemory;
  SIZE_T SharedSystemMemory;
  LUID AdapterLuid;
  UINT Flags;
} DXGI_ADAPTER_DESC1;

// A bit to test in Flags of DXGI_ADAPTER_DESC1; the older description has no such field, so the
// check needs GetDesc1.
#define DXGI_ADAPTER_FLAG_SOFTWARE 2

typedef struct DXGI_SURFACE_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_SAMPLE_DESC SampleDesc;
} DXGI_SURFACE_DESC;

typedef enum DXGI_SCALING { DXGI_SCALING_STRETCH = 0, DXGI_SCALING_NONE = 1, DXGI_SCALING_ASPECT_RATIO_STRETCH = 2 } DXGI_SCALING;
// The numbering skips 2, so the values cannot serve as a dense array index. The flip effects need
// at least two buffers.
typedef enum DXGI_SWAP_EFFECT {
  DXGI_SWAP_EFFECT_DISCARD = 0,
  DXGI_SWAP_EFFECT_SEQUENTIAL = 1,
  DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
  DXGI_SWAP_EFFECT_FLIP_DISCARD = 4
} DXGI_SWAP_EFFECT;
// These values are a separate enum from D2D1_ALPHA_MODE, so a swap chain's mode has to be chosen
// as its own setting and not passed across.
typedef enum DXGI_ALPHA_MODE {
  DXGI_ALPHA_MODE_UNSPECIFIED = 0,
  DXGI_ALPHA_MODE_PREMULTIPLIED = 1,
  DXGI_ALPHA_MODE_STRAIGHT = 2,
  DXGI_ALPHA_MODE_IGNORE = 3
} DXGI_ALPHA_MODE;

typedef struct DXGI_SWAP_CHAIN_DESC1 {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  BOOL Stereo;
  DXGI_SAMPLE_DESC SampleDesc;
  DXGI_USAGE BufferUsage;
  UINT BufferCount;
  DXGI_SCALING Scaling;
  DXGI_SWAP_EFFECT SwapEffect;
  DXGI_ALPHA_MODE AlphaMode;
  UINT Flags;
} DXGI_SWAP_CHAIN_DESC1;

typedef struct DXGI_SWAP_CHAIN_FULLSCREEN_DESC {
  DXGI_RATIONAL RefreshRate;
  UINT ScanlineOrdering;
  UINT Scaling;
  BOOL Windowed;
} DXGI_SWAP_CHAIN_FULLSCREEN_DESC;

// The rectangle and offset members are pointers to the caller's storage, which must stay valid for
// the Present1 call. pDirtyRects refers to DirtyRectsCount elements.
typedef struct DXGI_PRESENT_PARAMETERS {
  UINT DirtyRectsCount;
  RECT* pDirtyRects;
  RECT* pScrollRect;
  POINT* pScrollOffset;
} DXGI_PRESENT_PARAMETERS;

// Walks up the chain of owners, such as from an adapter to the factory that created it. The riid
// selects the interface wanted, and the returned reference is the caller's to release.
struct IDXGIObject : IUnknown {
  virtual HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** ppParent) = 0;
};
ORVANE_COM_IID(IDXGIObject, 0x9a26c286, 0x44b4, 0xd110, 0xb7, 0x65, 0x46, 0xcc, 0x72, 0x99, 0x0f, 0x53)

typedef enum DXGI_MODE_ROTATION {
  DXGI_MODE_ROTATION_UNSPECIFIED = 0,
  DXGI_MODE_ROTATION_IDENTITY = 1,
  DXGI_MODE_ROTATION_ROTATE90 = 2,
  DXGI_MODE_ROTATION_ROTATE180 = 3,
  DXGI_MODE_ROTATION_ROTATE270 = 4
} DXGI_MODE_ROTATION;

// The coordinates are in desktop space, so an output to the right of a 1920-pixel-wide one has
// left = 1920. Its width is right - left, not right.
typedef struct DXGI_OUTPUT_DESC {
  WCHAR DeviceName[32];
  RECT DesktopCoordinates;
  BOOL AttachedToDesktop;
  DXGI_MODE_ROTATION Rotation;
  HMONITOR Monitor;
} DXGI_OUTPUT_DESC;

// With an X screen the software adapter's outputs are the screen's outputs (RandR monitors, the
// primary one first); without one the adapter has none.
struct IDXGIOutput : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_OUTPUT_DESC* pDesc) = 0;
};
ORVANE_COM_IID(IDXGIOutput, 0x9af05a59, 0xf3f5, 0xda51, 0x66, 0x1a, 0x85, 0xab, 0x82, 0x46, 0xec, 0x40)

struct IDXGIResource : IDXGIObject {};
ORVANE_COM_IID(IDXGIResource, 0xa8117e10, 0x62d5, 0xc5f2, 0x67, 0x8e, 0xf6, 0x36, 0x05, 0x0f, 0xdb, 0x3e)

struct IDXGIAdapter : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* pDesc) = 0;
  // The index starts at 0, and an adapter without outputs fails at the first call, so callers must
  // not assume that output 0 exists.
  virtual HRESULT STDMETHODCALLTYPE EnumOutputs(UINT Output, IDXGIOutput** ppOutput) = 0;
};
ORVANE_COM_IID(IDXGIAdapter, 0xf890204d, 0xfe4a, 0x36c1, 0x26, 0x66, 0x2e, 0x9c, 0x62, 0x45, 0x48, 0xf3)

struct IDXGIAdapter1 : IDXGIAdapter {
  // Declaring another GetDesc in this struct would hide the inherited one from name lookup, so the
  // using declaration keeps both and the argument's type picks between them. The added overload is
  // not virtual and takes up no table slot; it forwards here.
  virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* pDesc) = 0;
  using IDXGIAdapter::GetDesc;
  // The short form the program reads the description and memory with.
  HRESULT GetDesc(DXGI_ADAPTER_DESC1* pDesc) { return GetDesc1(pDesc); }
};
ORVANE_COM_IID(IDXGIAdapter1, 0x401bd672, 0x5c3e, 0xbafb, 0x44, 0xba, 0x67, 0xa6, 0xdd, 0x97, 0x97, 0x00)

struct IDXGIDevice : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetAdapter(IDXGIAdapter** pAdapter) = 0;
};
ORVANE_COM_IID(IDXGIDevice, 0x85c0969b, 0x3e8f, 0x6eea, 0x0d, 0x35, 0x6e, 0x56, 0x86, 0x1b, 0xbe, 0xae)

struct IDXGISurface : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE GetDesc(DXGI_SURFACE_DESC* pDesc) = 0;
};
ORVANE_COM_IID(IDXGISurface, 0xe383cc39, 0x8981, 0x368b, 0xf9, 0x07, 0x03, 0xd3, 0x5e, 0x9d, 0x51, 0xb1)

struct IDXGISwapChain : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE Present(UINT SyncInterval, UINT Flags) = 0;
  // The riid chooses the view of the buffer, such as IDXGISurface for Direct2D. The call adds a
  // reference, which the caller releases.
  virtual HRESULT STDMETHODCALLTYPE GetBuffer(UINT Buffer, REFIID riid, void** ppSurface) = 0;
  // References to the old buffers, including Direct2D bitmaps made from them, must be released
  // first, or the resize fails.
  virtual HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT BufferCount, UINT Width, UINT Height, DXGI_FORMAT NewFormat,
                                                  UINT SwapChainFlags) = 0;
};
ORVANE_COM_IID(IDXGISwapChain, 0xfd89f407, 0x3ca5, 0x1ff1, 0xdd, 0x46, 0xd3, 0xf8, 0xea, 0xf3, 0x4f, 0x1e)

struct IDXGISwapChain1 : IDXGISwapChain {
  virtual HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetHwnd(HWND* pHwnd) = 0;
  virtual HRESULT STDMETHODCALLTYPE Present1(UINT SyncInterval, UINT PresentFlags,
                                             const DXGI_PRESENT_PARAMETERS* pPresentParameters) = 0;
};
ORVANE_COM_IID(IDXGISwapChain1, 0x4942e91b, 0x7432, 0xb30c, 0x84, 0xe4, 0x77, 0x59, 0xa2, 0x41, 0xea, 0x3e)

struct IDXGIFactory : IDXGIObject {
  virtual HRESULT STDMETHODCALLTYPE EnumAdapters(UINT Adapter, IDXGIAdapter** ppAdapter) = 0;
};
ORVANE_COM_IID(IDXGIFactory, 0xca0c40c2, 0x158c, 0xf360, 0xdd, 0xdb, 0xd4, 0xe8, 0x67, 0xb3, 0xbc, 0x58)

struct IDXGIFactory1 : IDXGIFactory {
  virtual HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT Adapter, IDXGIAdapter1** ppAdapter) = 0;
};
ORVANE_COM_IID(IDXGIFactory1, 0xf0de8aec, 0x74a5, 0xe619, 0xda, 0x46, 0xf4, 0x7b, 0x65, 0x66, 0x06, 0xa2)

struct IDXGIFactory2 : IDXGIFactory1 {
  // The device is passed as IUnknown, so the compiler accepts unrelated COM objects here and a
  // wrong one shows up only in the returned HRESULT.
  virtual HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* pDevice, HWND hWnd,
                                                           const DXGI_SWAP_CHAIN_DESC1* pDesc,
                                                           const DXGI_SWAP_CHAIN_FULLSCREEN_DESC* pFullscreenDesc,
                                                           IDXGIOutput* pRestrictToOutput,
                                                           IDXGISwapChain1** ppSwapChain) = 0;
};
ORVANE_COM_IID(IDXGIFactory2, 0xbac50d24, 0xdca4, 0x9d9b, 0x64, 0x89, 0x0a, 0x79, 0xc2, 0xb5, 0x24, 0xe1)

#define IID_IDXGIFactory1 __uuidof(IDXGIFactory1)
#define IID_IDXGIFactory2 __uuidof(IDXGIFactory2)
#define IID_IDXGISurface __uuidof(IDXGISurface)

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** ppFactory);
// The riid must match the pointer type behind ppFactory, since the void** hides a mismatch from
// the compiler.
HRESULT WINAPI CreateDXGIFactory(REFIID riid, void** ppFactory);
