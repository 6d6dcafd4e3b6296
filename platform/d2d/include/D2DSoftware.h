// Settings of the software renderer behind the drawing interfaces: worker threads, the adapters
// DXGI reports, how device creation answers and what the devices support. Programs leave the
// defaults (one adapter "Orvane software renderer", every device accepted, 16-bit buffers
// supported, one worker per processor); tests change them to reach the callers' fallback paths.
#pragma once

#include <vector>

#include "d2d1.h"
#include "d3d11.h"

struct OrvaneSoftwareAdapter {
  const WCHAR* description;
  SIZE_T dedicatedVideoMemory;
};

// Threads that evaluate effects and drawing (including the caller); 0 restores one per processor.
void OrvaneD2DSetThreadCount(UINT count);
UINT OrvaneD2DGetThreadCount();

// The adapters EnumAdapters1 reports, in order; an empty list restores the default adapter.
void OrvaneD2DSetAdapters(const std::vector<OrvaneSoftwareAdapter>& adapters);

// What D3D11CreateDevice returns: `hardware` for a call with an adapter or the hardware driver
// type, `warp` for the WARP driver type. S_OK for both restores the default.
void OrvaneD2DSetDeviceCreationResults(HRESULT hardware, HRESULT warp);

// Whether device contexts on hardware (or adapter) devices and on WARP devices report 16-bit
// buffer precision.
void OrvaneD2DSet16bpcSupport(BOOL hardware, BOOL warp);

// The D3D11CreateDevice calls made so far: the adapter's index in the reported list (-1 for
// none) and the driver type.
struct OrvaneDeviceRequest {
  int adapterIndex;
  D3D_DRIVER_TYPE driverType;
};
std::vector<OrvaneDeviceRequest> OrvaneD2DTakeDeviceRequests();

// Bytes of bitmap memory a device may hold before CreateBitmap answers E_OUTOFMEMORY; 0 is no limit.
void OrvaneD2DSetBitmapMemoryLimit(SIZE_T bytes);
SIZE_T OrvaneD2DGetBitmapMemoryInUse();

// A pointer shape that output duplications report instead of the X pointer's image (which is
// always a colour shape): type 1 monochrome, 2 colour, 4 masked colour, as the platform lays them
// out. Null goes back to the X pointer. The pointer's position stays the X pointer's.
struct OrvanePointerShape {
  UINT type;
  UINT width;
  UINT height;  // twice the pointer's height for a monochrome shape
  UINT pitch;
  POINT hotSpot;
  std::vector<BYTE> bytes;
};
void OrvaneD2DSetPointerShape(const OrvanePointerShape* shape);

// What ID3D11Device::GetDeviceRemovedReason answers (S_OK by default).
void OrvaneD2DSetDeviceRemovedReason(HRESULT reason);

// The renderer's fast forms (fixed-point 8-bit blur and scale of bitmaps) give way to the float
// paths they stand for while this is TRUE, and shader kernels with a reference form of their own
// may ask for it too: tests compare the two.
void OrvaneD2DSetReferencePaths(BOOL reference);
BOOL OrvaneD2DGetReferencePaths();
// The fixed-point filters take their baseline form in place of AVX2 while this is TRUE, and
// shader kernels with AVX2 forms may ask for it too: the two give the same bits, which tests check.
void OrvaneD2DSetBaselineVectors(BOOL baseline);
BOOL OrvaneD2DGetBaselineVectors();

// While FALSE (TRUE by default), a node that is read only as its luminance (a smoothing scaled
// back up for a kernel's luminance input) is made in colour instead of as its luminance and
// alpha: tests compare the two.
void OrvaneD2DSetLuminanceNodes(BOOL allow);

// Restores every default above.
void OrvaneD2DResetSettings();

// The next EndDraw of any device context returns `result` (once); S_OK cancels. Lets callers'
// handling of a lost device (D2DERR_RECREATE_TARGET) and other drawing failures be reached.
void OrvaneD2DFailNextEndDraw(HRESULT result);

// How many times a custom effect class has been registered on a factory (0 when it is not).
UINT OrvaneD2DGetEffectRegistrationCount(ID2D1Factory1* factory, REFCLSID classId);
