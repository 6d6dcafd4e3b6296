// The one place where device contexts are made: adapter choice, off-screen and window contexts,
// and the fallback to the software rasteriser WARP.
#pragma once

#include <d3d11_1.h>
#include <dxgi1_2.h>

#include <atomic>
#include <vector>

#include "Direct2DContextWrapper.h"

// Callers reach the process-wide manager through a counted handle and receive contexts, devices
// and swap chains through reference parameters. The handle from GetInstance can be empty, so it
// has to be tested before use, while the static members need no handle. The count sits in the
// manager and is shared by its handles.
class CDirect2DManager;

// A counted reference to the process-wide manager (empty when there is none).
class CDirect2DManagerRef {
 public:
  CDirect2DManagerRef() = default;
  // Defined by hand because the destructor calls Release: a memberwise pointer copy would give one
  // reference back twice.
  CDirect2DManagerRef(const CDirect2DManagerRef& other);
  CDirect2DManagerRef& operator=(const CDirect2DManagerRef& other);
  ~CDirect2DManagerRef() { Release(); }
  void Release();
  // Adds no reference, so the pointer must not be kept beyond this handle.
  CDirect2DManager* Get() const { return m_manager; }
  CDirect2DManager* operator->() const { return m_manager; }
  explicit operator bool() const { return m_manager != nullptr; }

 private:
  friend class CDirect2DManager;
  CDirect2DManager* m_manager = nullptr;
};

class CDirect2DManager {
 public:
  static bool CreateInstance();
  static bool DestroyInstance();
  static CDirect2DManagerRef GetInstance();

  // Returns no status, so the caller can only judge the outcome from the reference parameters.
  void CreateDirect2DDeviceContext(std::shared_ptr<CDirect2DContextWrapper>& wrapper, CComPtr<ID3D11Device1>& device,
                                   CComPtr<IDXGIDevice>& dxgiDevice, bool forceWarp, bool logAdapterInfo);
  void CreateDirect2DDeviceContextForWindow(std::shared_ptr<CDirect2DContextWrapper>& wrapper, HWND window,
                                            CComPtr<ID2D1Bitmap1>& target, CComPtr<IDXGISwapChain1>& swapChain,
                                            DXGI_SWAP_EFFECT swapEffect);
  static bool CreateOffscreenDeviceContext(std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                                           CComPtr<ID2D1DeviceContext>& context, bool require16bpc);

  static std::vector<CComPtr<IDXGIAdapter1>> EnumerateAdapters();
  static CComPtr<IDXGIAdapter1> SelectPreferredAdapter();

 private:
  friend class CDirect2DManagerRef;
  CDirect2DManager() = default;
  // Atomic, so handles on different threads can change the count without a lock.
  std::atomic<int32_t> m_refs{0};
};

bool CreateSwapChainBitmap(IDXGISwapChain1* swapChain, const std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                           CComPtr<ID2D1Bitmap1>& target);
