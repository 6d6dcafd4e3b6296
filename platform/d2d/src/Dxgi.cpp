// DXGI and Direct3D device creation: the adapters of the settings, devices, swap chains.
#include <cstring>
#include <mutex>

#include <WinGdi.h>
#include <WinUser.h>

#include "D2DDevices.h"

namespace d2dsw {
namespace {

// Implements the DXGI factory, adapters and swap chains and the creation of Direct3D devices in
// software, steered by one process-wide settings object. The factory enumerates adapters from
// those settings, and D3D11CreateDevice logs each request it accepts and then returns the
// configured result or a device. A swap chain owns one pixel store, which GetBuffer wraps as a
// surface and Present draws to the window. The OrvaneD2D functions at the end change the settings
// from any thread under their lock, and OrvaneD2DResetSettings puts the defaults back.
struct DxgiSettings {
  std::mutex lock;
  // Runs parallel to `memory`: entry i of both describes adapter i, so they must be changed
  // together under the lock.
  std::vector<std::u16string> descriptions;
  std::vector<SIZE_T> memory;
  HRESULT hardwareResult = S_OK;
  HRESULT warpResult = S_OK;
  BOOL hardware16bpc = TRUE;
  BOOL warp16bpc = TRUE;
  // Grows with each logged device request until OrvaneD2DTakeDeviceRequests empties it.
  std::vector<OrvaneDeviceRequest> requests;
  HRESULT failNextEndDraw = S_OK;
};

DxgiSettings& Settings() {
  static DxgiSettings* settings = new DxgiSettings();
  return *settings;
}

// 512 MiB, reported by the default adapter that stands in when no adapters are set.
constexpr SIZE_T kDefaultAdapterMemory = SIZE_T(512) * 1024 * 1024;

class CSoftwareAdapter final : public OrvaneComObject<IDXGIAdapter1> {
 public:
  CSoftwareAdapter(int index, std::u16string description, SIZE_T memory, IDXGIFactory2* factory)
      : m_index(index), m_description(std::move(description)), m_memory(memory), m_factory(factory) {}
  HRESULT STDMETHODCALLTYPE GetParent(REFIID riid, void** parent) override {
    if (!parent) return E_INVALIDARG;
    return m_factory->QueryInterface(riid, parent);
  }
  HRESULT STDMETHODCALLTYPE GetDesc(DXGI_ADAPTER_DESC* desc) override {
    if (!desc) return E_INVALIDARG;
    DXGI_ADAPTER_DESC1 full;
    GetDesc1(&full);
    // DXGI_ADAPTER_DESC1 begins with the fields of DXGI_ADAPTER_DESC in the same order, so copying
    // the shorter size leaves out just the trailing flags.
    memcpy(desc, &full, sizeof(*desc));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_ADAPTER_DESC1* desc) override {
    if (!desc) return E_INVALIDARG;
    memset(desc, 0, sizeof(*desc));
    // Description holds 128 characters; stopping at 127 keeps the last one zero as the terminator,
    // and longer names are cut.
    size_t n = std::min<size_t>(m_description.size(), 127);
    memcpy(desc->Description, m_description.data(), n * sizeof(WCHAR));
    desc->DedicatedVideoMemory = m_memory;
    // Counted from 1, so the first adapter's identifier is not zero and each index has its own.
    desc->AdapterLuid.LowPart = static_cast<DWORD>(m_index + 1);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE EnumOutputs(UINT output, IDXGIOutput** out) override {
    if (!out) return E_INVALIDARG;
    *out = nullptr;
    // The X screen's outputs belong to the first adapter.
    if (m_index != 0) return DXGI_ERROR_NOT_FOUND;
    return CreateScreenOutput(output, this, out);
  }
  int Index() const { return m_index; }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(IDXGIAdapter) || riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGIAdapter1*>(this);
      return true;
    }
    return false;
  }
  int m_index;
  std::u16string m_description;
  SIZE_T m_memory;
  // Keeps the factory alive for GetParent. The factory holds no adapters, so this makes no
  // reference cycle.
  CComPtr<IDXGIFactory2> m_factory;
};

class CSoftwareSwapChain final : public OrvaneComObject<IDXGISwapChain1> {
 public:
  CSoftwareSwapChain(HWND window, const DXGI_SWAP_CHAIN_DESC1& desc) : m_window(window), m_desc(desc) {}
  // Makes the back buffer for the size in m_desc and writes the size actually used back there. If
  // either dimension is zero, both come from the window's client area.
  HRESULT Allocate() {
    UINT w = m_desc.Width, h = m_desc.Height;
    if (!w || !h) {
      RECT client{0, 0, 0, 0};
      if (m_window) GetClientRect(m_window, &client);
      // At least 1 by 1, so a window with an empty client area still gets a buffer.
      w = static_cast<UINT>(std::max<LONG>(client.right - client.left, 1));
      h = static_cast<UINT>(std::max<LONG>(client.bottom - client.top, 1));
    }
    auto store = std::make_shared<PixelStore>();
    if (!store->Allocate(w, h, m_desc.Format == DXGI_FORMAT_UNKNOWN ? DXGI_FORMAT_B8G8R8A8_UNORM : m_desc.Format))
      return E_OUTOFMEMORY;
    // The old store is replaced, not resized, so whoever else shares it keeps its pixels. This
    // happens only once the new allocation has succeeded.
    m_buffer = store;
    m_desc.Width = w;
    m_desc.Height = h;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  // The sync interval and flags are ignored: the picture is drawn before the call returns.
  HRESULT STDMETHODCALLTYPE Present(UINT, UINT) override { return Show(); }
  HRESULT STDMETHODCALLTYPE Present1(UINT, UINT, const DXGI_PRESENT_PARAMETERS*) override { return Show(); }
  HRESULT STDMETHODCALLTYPE GetBuffer(UINT buffer, REFIID riid, void** surface) override {
    if (!surface) return E_INVALIDARG;
    *surface = nullptr;
    // There is a single buffer whatever BufferCount asked for, so index 0 is the only valid one.
    if (buffer != 0) return DXGI_ERROR_INVALID_CALL;
    CComPtr<CSoftwareSurface> s;
    s.Attach(new CSoftwareSurface(m_buffer));
    // The caller's reference comes from QueryInterface; the local pointer drops its own on return,
    // which frees the surface if the interface is refused.
    return s->QueryInterface(riid, surface);
  }
  // Zero sizes pass through to Allocate, which then measures the window, and an unknown format
  // keeps the current one.
  HRESULT STDMETHODCALLTYPE ResizeBuffers(UINT, UINT width, UINT height, DXGI_FORMAT format, UINT) override {
    // The front buffer (what the window shows) stays until the next present.
    m_desc.Width = width;
    m_desc.Height = height;
    if (format != DXGI_FORMAT_UNKNOWN) m_desc.Format = format;
    return Allocate();
  }
  HRESULT STDMETHODCALLTYPE GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override {
    if (!desc) return E_INVALIDARG;
    *desc = m_desc;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE GetHwnd(HWND* window) override {
    if (!window) return E_INVALIDARG;
    *window = m_window;
    return S_OK;
  }

 private:
  // Copies the back buffer onto the window's client area through the window system.
  HRESULT Show() {
    // The window may have been destroyed since the chain was made, so it is checked at each
    // present.
    if (!m_window || !IsWindow(m_window)) return DXGI_ERROR_INVALID_CALL;
    HDC dc = GetDC(m_window);
    if (!dc) return DXGI_ERROR_INVALID_CALL;
    PixelStore& s = *m_buffer;
    s.ForRead();
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = static_cast<LONG>(s.width);
    info.bmiHeader.biHeight = -static_cast<LONG>(s.height);  // rows from the top
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    RECT client{0, 0, 0, 0};
    GetClientRect(m_window, &client);
    // Stretches the whole buffer over the client area: a 400 by 300 buffer in an 800 by 600 window
    // is drawn at twice its size until ResizeBuffers is called.
    StretchDIBits(dc, 0, 0, client.right, client.bottom, 0, 0, static_cast<int>(s.width), static_cast<int>(s.height),
                  s.Bits(), &info, DIB_RGB_COLORS, SRCCOPY);
    ReleaseDC(m_window, dc);
    return S_OK;
  }

  HWND m_window;
  DXGI_SWAP_CHAIN_DESC1 m_desc;
  std::shared_ptr<PixelStore> m_buffer;
};

class CSoftwareDxgiFactory final : public OrvaneComObject<IDXGIFactory2> {
 public:
  HRESULT STDMETHODCALLTYPE GetParent(REFIID, void** parent) override {
    if (parent) *parent = nullptr;
    return E_NOINTERFACE;
  }
  HRESULT STDMETHODCALLTYPE EnumAdapters(UINT index, IDXGIAdapter** adapter) override {
    IDXGIAdapter1* one = nullptr;
    HRESULT hr = EnumAdapters1(index, &one);
    // `one` is still null when the index is past the end, so the caller's pointer is cleared on
    // failure too.
    if (adapter) *adapter = one;
    return hr;
  }
  HRESULT STDMETHODCALLTYPE EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override {
    if (!adapter) return E_INVALIDARG;
    *adapter = nullptr;
    DxgiSettings& s = Settings();
    // Held across both lookups, so the description and memory belong to the same
    // OrvaneD2DSetAdapters call.
    std::lock_guard<std::mutex> hold(s.lock);
    // With no adapters set there is exactly one, the default at index 0.
    if (s.descriptions.empty()) {
      if (index > 0) return DXGI_ERROR_NOT_FOUND;
      *adapter = new CSoftwareAdapter(0, u"Orvane software renderer", kDefaultAdapterMemory, this);
      return S_OK;
    }
    if (index >= s.descriptions.size()) return DXGI_ERROR_NOT_FOUND;
    *adapter = new CSoftwareAdapter(static_cast<int>(index), s.descriptions[index], s.memory[index], this);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateSwapChainForHwnd(IUnknown* device, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                                   const DXGI_SWAP_CHAIN_FULLSCREEN_DESC*, IDXGIOutput*,
                                                   IDXGISwapChain1** swapChain) override {
    if (!swapChain) return E_INVALIDARG;
    *swapChain = nullptr;
    if (!device || !desc || !window) return DXGI_ERROR_INVALID_CALL;
    // Only the two 8-bit four-channel formats are accepted here.
    if (desc->BufferCount < 1 || (desc->Format != DXGI_FORMAT_B8G8R8A8_UNORM && desc->Format != DXGI_FORMAT_R8G8B8A8_UNORM))
      return DXGI_ERROR_INVALID_CALL;
    CComPtr<CSoftwareSwapChain> chain;
    chain.Attach(new CSoftwareSwapChain(window, *desc));
    // Allocated before the chain is handed out, because GetBuffer and Show use m_buffer without
    // checking it.
    HRESULT hr = chain->Allocate();
    if (FAILED(hr)) return hr;
    *swapChain = chain.Detach();
    return S_OK;
  }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(IDXGIFactory1) || riid == __uuidof(IDXGIFactory) || riid == __uuidof(IDXGIObject)) {
      *ppv = static_cast<IDXGIFactory2*>(this);
      return true;
    }
    return false;
  }
};

}  // namespace

// Reads and clears the planned failure under one lock, so it is delivered to one caller only;
// later calls get S_OK until another is set.
HRESULT TakeEndDrawFailure() {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  HRESULT hr = s.failNextEndDraw;
  s.failNextEndDraw = S_OK;
  return hr;
}

}  // namespace d2dsw

using namespace d2dsw;

HRESULT WINAPI CreateDXGIFactory1(REFIID riid, void** ppFactory) {
  if (!ppFactory) return E_INVALIDARG;
  *ppFactory = nullptr;
  CComPtr<CSoftwareDxgiFactory> factory;
  factory.Attach(new CSoftwareDxgiFactory());
  return factory->QueryInterface(riid, ppFactory);
}

HRESULT WINAPI CreateDXGIFactory(REFIID riid, void** ppFactory) { return CreateDXGIFactory1(riid, ppFactory); }

// Checks the arguments, logs the request, and only then applies the configured result. Requests
// refused by the argument checks are not logged.
HRESULT WINAPI D3D11CreateDevice(IDXGIAdapter* pAdapter, D3D_DRIVER_TYPE DriverType, HMODULE, UINT,
                                 const D3D_FEATURE_LEVEL* pFeatureLevels, UINT FeatureLevels, UINT,
                                 ID3D11Device** ppDevice, D3D_FEATURE_LEVEL* pFeatureLevel,
                                 ID3D11DeviceContext** ppImmediateContext) {
  // Cleared before any check, so the caller sees null pointers on every failure.
  if (ppDevice) *ppDevice = nullptr;
  if (ppImmediateContext) *ppImmediateContext = nullptr;
  // An adapter goes with the unknown driver type only, as on the platform.
  if ((pAdapter && DriverType != D3D_DRIVER_TYPE_UNKNOWN) || (!pAdapter && DriverType == D3D_DRIVER_TYPE_UNKNOWN))
    return E_INVALIDARG;
  bool warp = DriverType == D3D_DRIVER_TYPE_WARP;
  if (!warp && DriverType != D3D_DRIVER_TYPE_HARDWARE && DriverType != D3D_DRIVER_TYPE_UNKNOWN)
    return DXGI_ERROR_UNSUPPORTED;
  DxgiSettings& s = Settings();
  HRESULT result;
  BOOL supports16;
  {
    // The lock ends with this block. EnumAdapters1 below takes the same mutex, which is not
    // recursive, so holding it further would deadlock.
    std::lock_guard<std::mutex> hold(s.lock);
    int index = -1;
    // The index stays -1 when no adapter was passed or it is not one of this factory's kind.
    if (auto* adapter = dynamic_cast<CSoftwareAdapter*>(pAdapter)) index = adapter->Index();
    // Logged before the result is looked at, so attempts that are set to fail are recorded as
    // well.
    s.requests.push_back(OrvaneDeviceRequest{index, DriverType});
    // A device on an explicit adapter has the unknown driver type and so follows the hardware
    // settings.
    result = warp ? s.warpResult : s.hardwareResult;
    supports16 = warp ? s.warp16bpc : s.hardware16bpc;
  }
  if (FAILED(result)) return result;
  D3D_FEATURE_LEVEL level = D3D_FEATURE_LEVEL_11_0;
  // The first level in the caller's list is granted as it stands; without a list it is 11.0.
  if (pFeatureLevels && FeatureLevels) level = pFeatureLevels[0];
  if (pFeatureLevel) *pFeatureLevel = level;
  // Without a place for the device the call only tests whether creation would work, and S_FALSE
  // says so.
  if (!ppDevice) return S_FALSE;
  CComPtr<IDXGIAdapter> adapter(pAdapter);
  if (!adapter) {
    CComPtr<IDXGIFactory1> factory;
    CreateDXGIFactory1(__uuidof(IDXGIFactory1), reinterpret_cast<void**>(&factory));
    CComPtr<IDXGIAdapter1> first;
    // Without an explicit adapter the device belongs to adapter 0, the configured first one or the
    // default.
    factory->EnumAdapters1(0, &first);
    adapter = first.p;
  }
  auto* device = new CSoftwareDevice(adapter, warp, supports16 != 0, level);
  *ppDevice = device;
  if (ppImmediateContext) device->GetImmediateContext(ppImmediateContext);
  return S_OK;
}

// Replaces the whole list; an empty one brings back the default adapter. Adapters already handed
// out keep their own description and memory.
void OrvaneD2DSetAdapters(const std::vector<OrvaneSoftwareAdapter>& adapters) {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.descriptions.clear();
  s.memory.clear();
  for (const auto& a : adapters) {
    s.descriptions.emplace_back(a.description ? a.description : u"");
    s.memory.push_back(a.dedicatedVideoMemory);
  }
}

void OrvaneD2DSetDeviceCreationResults(HRESULT hardware, HRESULT warp) {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.hardwareResult = hardware;
  s.warpResult = warp;
}

void OrvaneD2DSet16bpcSupport(BOOL hardware, BOOL warp) {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.hardware16bpc = hardware;
  s.warp16bpc = warp;
}

// Swapping with an empty vector hands over the log and clears it in one step, so each request is
// returned once.
std::vector<OrvaneDeviceRequest> OrvaneD2DTakeDeviceRequests() {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  std::vector<OrvaneDeviceRequest> out;
  out.swap(s.requests);
  return out;
}

// Holds one pending result: a second call before it is taken overwrites the first, and S_OK
// cancels it.
void OrvaneD2DFailNextEndDraw(HRESULT result) {
  DxgiSettings& s = Settings();
  std::lock_guard<std::mutex> hold(s.lock);
  s.failNextEndDraw = result;
}

// Each call takes its lock separately, so another thread can see some settings reset and others
// not yet. A new setting needs its default restored here too.
void OrvaneD2DResetSettings() {
  OrvaneD2DSetAdapters({});
  OrvaneD2DSetDeviceCreationResults(S_OK, S_OK);
  OrvaneD2DSet16bpcSupport(TRUE, TRUE);
  // The returned requests are dropped; the call is made to empty the log.
  OrvaneD2DTakeDeviceRequests();
  OrvaneD2DFailNextEndDraw(S_OK);
  OrvaneD2DSetBitmapMemoryLimit(0);
  OrvaneD2DSetThreadCount(0);
  OrvaneD2DSetPointerShape(nullptr);
  OrvaneD2DSetDeviceRemovedReason(S_OK);
  OrvaneD2DSetReferencePaths(FALSE);
  OrvaneD2DSetBaselineVectors(FALSE);
  OrvaneD2DSetLuminanceNodes(TRUE);
}
