// One Direct2D device context with the factory that made it and a pool of GPU bitmaps that are
// handed out again instead of being created for every frame; DIB upload and read-back; the
// drawing-error trace and the one-time unsupported-system message.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>
#include <mutex>
#include <set>
#include <unordered_map>

#include "DibHandle.h"

class CDirect2DReusableBitmap {
 public:
  CDirect2DReusableBitmap(ID2D1Bitmap1* bitmap, int32_t inUse) : m_bitmap(bitmap), m_inUse(inUse) {}
  virtual ~CDirect2DReusableBitmap() = default;
  CComPtr<ID2D1Bitmap1> m_bitmap;
  int32_t m_inUse;
  int32_t m_idleFrames = 0;  // frames ended since the bitmap was last given back
};

struct BitmapSizeHash {
  size_t operator()(const D2D1_SIZE_U& size) const;
};
struct BitmapSizeEqual {
  bool operator()(const D2D1_SIZE_U& a, const D2D1_SIZE_U& b) const {
    return a.width == b.width && a.height == b.height;
  }
};

class CDirect2DContextWrapper {
 public:
  CDirect2DContextWrapper(ID2D1Factory1* factory, ID2D1DeviceContext* context);
  ~CDirect2DContextWrapper();
  CDirect2DContextWrapper(const CDirect2DContextWrapper&) = delete;
  CDirect2DContextWrapper& operator=(const CDirect2DContextWrapper&) = delete;

  // With a reference added; null when there is none.
  ID2D1DeviceContext* GetDeviceContext();
  ID2D1Factory1* GetFactory();

  void BeginDraw();
  // Always frees the bitmaps returned during the frame, whatever the result.
  HRESULT EndDraw(D2D1_TAG* tag1 = nullptr, D2D1_TAG* tag2 = nullptr);

  void GetBlankD2DBitmap(CComPtr<ID2D1Bitmap1>& out, D2D1_SIZE_U size, DXGI_FORMAT format,
                         D2D1_BITMAP_OPTIONS options, bool pooled);
  void GetD2DBitmapFromDIB(CComPtr<ID2D1Bitmap1>& out, CDIBHandle dib, bool pooled, bool greyAsAlpha,
                           bool premultiply);
  void GetDIBFromD2DBitmap(CDIBHandle& out, ID2D1Bitmap* source, bool unpremultiply);
  // Always releases and clears the caller's reference.
  void ReturnBitmapToPool(CComPtr<ID2D1Bitmap1>& bitmap);
  // The bitmaps given back during the frame become free; a free one that no drawing has taken
  // for two frames goes (a produce's frames without a plain layer upload, a transition's or a
  // passed-on picture's, would keep it beside their own).
  void ReleaseFrameBitmaps();
  // Lets go at once of the pooled bitmaps no drawing holds now (a transition draws with bitmaps
  // of its own, and the plain layer's free ones would stay beside them until they go idle).
  void ReleaseFreeBitmaps();

  // Pool accounting for tests and traces.
  size_t GetPoolSize();

 private:
  bool Supports16bpc();
  HRESULT CreatePlainBitmap(D2D1_SIZE_U size, const void* bits, UINT32 pitch, DXGI_FORMAT format,
                            D2D1_BITMAP_OPTIONS options, ID2D1Bitmap1** out);

  std::mutex m_lock;
  CComPtr<ID2D1DeviceContext> m_context;
  CComPtr<ID2D1Factory1> m_factory;
  std::unordered_multimap<D2D1_SIZE_U, std::shared_ptr<CDirect2DReusableBitmap>, BitmapSizeHash, BitmapSizeEqual>
      m_pool;
  std::set<std::shared_ptr<CDirect2DReusableBitmap>> m_returned;
};

DXGI_FORMAT DIBFormatToDXGIFormat(int dibFormat);
bool IsGPUCompatibleDIBFormat(int dibFormat);

void TraceD2DError(HRESULT hr, const char* file, int line, const char* function);
void ShowUnsupportedSystemMessage();

// Where the GPU code's debug traces go (OutputDebugStringW unless a hook is set) and how the
// unsupported-system message is shown (MessageBoxW unless a hook is set); tests set both.
typedef void (*D2DTraceHook)(LPCWSTR text);
typedef void (*D2DMessageHook)(LPCWSTR text, LPCWSTR caption);
void SetD2DTraceHook(D2DTraceHook hook);
void SetD2DMessageHook(D2DMessageHook hook);
// Writes one line of the GPU code's debug trace.
void D2DDebugTrace(LPCWSTR text);
// Lets the unsupported-system message be shown again (tests).
void ResetUnsupportedSystemMessage();
