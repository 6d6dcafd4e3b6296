// DXGI 1.2: output duplication of the X screen (see README "Desktop duplication").
#pragma once
#include "dxgi.h"

// Declares the capture of an output's desktop image as a sequence of frames. DuplicateOutput
// starts it; each round then calls AcquireNextFrame, reads the move and dirty rectangles and any
// new pointer shape, copies the image, and ends with ReleaseFrame. The frame data belongs to the
// acquired frame, so it must be read before the release.
typedef struct DXGI_OUTDUPL_POINTER_POSITION {
  POINT Position;  // top-left of the pointer image in output coordinates
  BOOL Visible;
} DXGI_OUTDUPL_POINTER_POSITION;

typedef struct DXGI_OUTDUPL_FRAME_INFO {
  LARGE_INTEGER LastPresentTime;      // 0 when only the pointer changed
  LARGE_INTEGER LastMouseUpdateTime;  // 0 when the pointer did not change
  UINT AccumulatedFrames;
  BOOL RectsCoalesced;
  BOOL ProtectedContentMaskedOut;
  DXGI_OUTDUPL_POINTER_POSITION PointerPosition;
  UINT TotalMetadataBufferSize;
  UINT PointerShapeBufferSize;  // non-zero when a new shape is to be read
} DXGI_OUTDUPL_FRAME_INFO;

typedef enum DXGI_OUTDUPL_POINTER_SHAPE_TYPE {
  DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MONOCHROME = 1,
  DXGI_OUTDUPL_POINTER_SHAPE_TYPE_COLOR = 2,
  DXGI_OUTDUPL_POINTER_SHAPE_TYPE_MASKED_COLOR = 4
} DXGI_OUTDUPL_POINTER_SHAPE_TYPE;

// For a 32 x 32 monochrome pointer Height is 64 and, at one bit per pixel, Pitch is 4, so the XOR
// mask starts at byte 32 * 4 = 128.
typedef struct DXGI_OUTDUPL_POINTER_SHAPE_INFO {
  UINT Type;
  UINT Width;
  UINT Height;  // twice the pointer's height for a monochrome shape (AND mask over XOR mask)
  UINT Pitch;
  POINT HotSpot;
} DXGI_OUTDUPL_POINTER_SHAPE_INFO;

// Carries one size only, that of the destination, because a move does not scale. Moves are applied
// before dirty rectangles, as they refer to the previous image.
typedef struct DXGI_OUTDUPL_MOVE_RECT {
  POINT SourcePoint;
  RECT DestinationRect;
} DXGI_OUTDUPL_MOVE_RECT;
// Buffer sizes are exchanged in bytes, so these sizes turn them into counts: 72 bytes are three
// moves.
static_assert(sizeof(DXGI_OUTDUPL_MOVE_RECT) == 24 && sizeof(RECT) == 16);

typedef struct DXGI_OUTDUPL_DESC {
  UINT Width;
  UINT Height;
  DXGI_FORMAT Format;
  DXGI_MODE_ROTATION Rotation;
  BOOL DesktopImageInSystemMemory;
} DXGI_OUTDUPL_DESC;

struct IDXGIOutputDuplication : IDXGIObject {
  virtual void STDMETHODCALLTYPE GetDesc(DXGI_OUTDUPL_DESC* pDesc) = 0;
  virtual HRESULT STDMETHODCALLTYPE AcquireNextFrame(UINT TimeoutInMilliseconds, DXGI_OUTDUPL_FRAME_INFO* pFrameInfo,
                                                     IDXGIResource** ppDesktopResource) = 0;
  // Both sizes are in bytes, not rectangles: 80 bytes hold five RECTs.
  virtual HRESULT STDMETHODCALLTYPE GetFrameDirtyRects(UINT DirtyRectsBufferSize, RECT* pDirtyRectsBuffer,
                                                       UINT* pDirtyRectsBufferSizeRequired) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFrameMoveRects(UINT MoveRectsBufferSize, DXGI_OUTDUPL_MOVE_RECT* pMoveRectBuffer,
                                                      UINT* pMoveRectsBufferSizeRequired) = 0;
  virtual HRESULT STDMETHODCALLTYPE GetFramePointerShape(UINT PointerShapeBufferSize, void* pPointerShapeBuffer,
                                                         UINT* pPointerShapeBufferSizeRequired,
                                                         DXGI_OUTDUPL_POINTER_SHAPE_INFO* pPointerShapeInfo) = 0;
  // Must come before the next AcquireNextFrame, which fails while a frame is still held.
  virtual HRESULT STDMETHODCALLTYPE ReleaseFrame() = 0;
};
ORVANE_COM_IID(IDXGIOutputDuplication, 0x0f6feb94, 0x29be, 0x910f, 0xc4, 0x79, 0x64, 0xf1, 0x0f, 0x5d, 0x04, 0x7b)

struct IDXGIOutput1 : IDXGIOutput {
  virtual HRESULT STDMETHODCALLTYPE DuplicateOutput(IUnknown* pDevice, IDXGIOutputDuplication** ppOutputDuplication) = 0;
};
ORVANE_COM_IID(IDXGIOutput1, 0x6e74f33c, 0xd981, 0x142f, 0xd0, 0xa6, 0xaf, 0xcb, 0x24, 0xbc, 0xba, 0xf4)
