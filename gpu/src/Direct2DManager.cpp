/*
 * Builds Direct2D device contexts on top of Direct3D 11 and hands them out wrapped, either
 * offscreen or bound to a window's swap chain. One manager object sits in a global cell behind a
 * mutex: CreateInstance fills the cell, GetInstance lends counted references and DestroyInstance
 * empties it, so CreateInstance has to run before an offscreen context can be had. Creation goes
 * from factory to adapter, Direct3D device, DXGI device, Direct2D device and context, and stops
 * with a trace at the first step that fails. Callers recognise that failure by an empty wrapper.
 */
#include "Direct2DManager.h"

#include <cwctype>
#include <mutex>

#include <AfxString.h>

namespace {

const char kManagerFile[] = "Direct2DManager";
const char kUtilsFile[] = "Direct2DUtils";
const char kCreateContext[] = "CDirect2DManager::CreateDirect2DDeviceContext";
const char kCreateWindowContext[] = "CDirect2DManager::CreateDirect2DDeviceContextForWindow";

// Guards the pointer below, not the manager's own work: it is held while the cell is read, filled
// or emptied, and no device is created under it.
std::mutex g_managerCellLock;
CDirect2DManager* g_managerCell = nullptr;

// E_NOINTERFACE means the system lacks an interface version asked for here, so that case also
// shows the user a message.
void ManagerTrace(HRESULT hr, const char* file, int line, const char* function) {
  TraceD2DError(hr, file, line, function);
  if (hr == E_NOINTERFACE) ShowUnsupportedSystemMessage();
}

bool ManagerContainsVendor(const WCHAR* description) {
  std::u16string lower;
  // Only ASCII is folded to lower case, which is enough for the lower-case names searched for
  // below; other characters pass through as they are.
  for (const WCHAR* p = description; *p; ++p) lower += (*p < 128) ? static_cast<WCHAR>(std::towlower(*p)) : *p;
  return lower.find(u"amd") != std::u16string::npos || lower.find(u"ati") != std::u16string::npos ||
         lower.find(u"nvidia") != std::u16string::npos;
}

}  // namespace

CDirect2DManagerRef::CDirect2DManagerRef(const CDirect2DManagerRef& other) : m_manager(other.m_manager) {
  if (m_manager) ++m_manager->m_refs;
}

// The new reference is counted before the old one is given up. Between two refs to the same
// manager a count of 2 goes to 3 and back to 2, so the object is never deleted on the way.
CDirect2DManagerRef& CDirect2DManagerRef::operator=(const CDirect2DManagerRef& other) {
  if (this != &other) {
    if (other.m_manager) ++other.m_manager->m_refs;
    Release();
    m_manager = other.m_manager;
  }
  return *this;
}

// The pointer is cleared before the count drops, so a second Release on the same ref does nothing.
// Whoever takes the count to zero deletes the manager.
void CDirect2DManagerRef::Release() {
  CDirect2DManager* manager = m_manager;
  m_manager = nullptr;
  if (manager && --manager->m_refs == 0) delete manager;
}

// Repeated calls keep the existing manager and add no reference, so a single DestroyInstance
// undoes any number of them.
bool CDirect2DManager::CreateInstance() {
  std::lock_guard<std::mutex> hold(g_managerCellLock);
  if (!g_managerCell) {
    g_managerCell = new CDirect2DManager();
    // This one reference belongs to the cell itself and keeps the manager alive while nobody else
    // holds it.
    g_managerCell->m_refs = 1;
  }
  return true;
}

bool CDirect2DManager::DestroyInstance() {
  // Declared outside the locked block, so the reference is still held when the mutex is released
  // and deleting the manager never happens under it. Refs lent out earlier keep the manager alive
  // past this call.
  CDirect2DManagerRef cell;
  {
    std::lock_guard<std::mutex> hold(g_managerCellLock);
    cell.m_manager = g_managerCell;  // takes over the cell's own reference
    g_managerCell = nullptr;
  }
  return true;
}

CDirect2DManagerRef CDirect2DManager::GetInstance() {
  std::lock_guard<std::mutex> hold(g_managerCellLock);
  CDirect2DManagerRef ref;
  if (g_managerCell) {
    // Counted under the lock: otherwise DestroyInstance could drop the last reference between the
    // test and the increment. With an empty cell the caller gets an empty ref and must test it.
    ++g_managerCell->m_refs;
    ref.m_manager = g_managerCell;
  }
  return ref;
}

// Returns the adapters in DXGI order, so index 0 is the system's default. A failure part way
// through ends the walk and keeps those already found.
std::vector<CComPtr<IDXGIAdapter1>> CDirect2DManager::EnumerateAdapters() {
  std::vector<CComPtr<IDXGIAdapter1>> adapters;
  CComPtr<IDXGIFactory1> factory;
  if (FAILED(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)))) return adapters;
  for (UINT i = 0;; ++i) {
    CComPtr<IDXGIAdapter1> adapter;
    HRESULT hr = factory->EnumAdapters1(i, &adapter);
    if (hr == DXGI_ERROR_NOT_FOUND) break;
    if (FAILED(hr)) break;
    adapters.push_back(adapter);
  }
  return adapters;
}

// Adapter 0 sets the bar, and a later one wins only if its vendor matches and it has strictly more
// dedicated memory. With 2 GB, 8 GB and 6 GB on matching cards the second is chosen, since 6 does
// not beat 8. Null means no better choice than the default was found, and the caller then lets
// Direct3D pick the hardware device.
CComPtr<IDXGIAdapter1> CDirect2DManager::SelectPreferredAdapter() {
  std::vector<CComPtr<IDXGIAdapter1>> adapters = EnumerateAdapters();
  CComPtr<IDXGIAdapter1> choice;
  if (adapters.empty() || !adapters[0]) return choice;
  DXGI_ADAPTER_DESC1 desc;
  if (FAILED(adapters[0]->GetDesc1(&desc))) return choice;
  SIZE_T bar = desc.DedicatedVideoMemory;
  for (size_t i = 1; i < adapters.size(); ++i) {
    if (!adapters[i] || FAILED(adapters[i]->GetDesc1(&desc))) continue;
    // The array has 128 characters; ending it here keeps the vendor scan, which runs to the first
    // zero, inside it.
    desc.Description[127] = 0;
    if (ManagerContainsVendor(desc.Description) && desc.DedicatedVideoMemory > bar) {
      choice = adapters[i];
      bar = desc.DedicatedVideoMemory;
    }
  }
  return choice;
}

// The wrapper is emptied first and set last, so it is non-null only after full success. device and
// dxgiDevice may already be filled when a later step fails, so they say nothing about the outcome.
void CDirect2DManager::CreateDirect2DDeviceContext(std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                                                   CComPtr<ID3D11Device1>& device, CComPtr<IDXGIDevice>& dxgiDevice,
                                                   bool forceWarp, bool logAdapterInfo) {
  wrapper.reset();
  CComPtr<ID2D1Factory1> factory;
  D2D1_FACTORY_OPTIONS options{D2D1_DEBUG_LEVEL_NONE};
  // A failed factory is reported on its own rather than used (it would surface as a null factory).
  HRESULT hr = D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, &options,
                                 reinterpret_cast<void**>(&factory));
  if (FAILED(hr) || !factory) {
    ManagerTrace(FAILED(hr) ? hr : E_POINTER, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  static const D3D_FEATURE_LEVEL kLevels[] = {D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};
  CComPtr<IDXGIAdapter1> adapter;
  D3D_DRIVER_TYPE driver;
  if (forceWarp) {
    driver = D3D_DRIVER_TYPE_WARP;
  } else {
    adapter = SelectPreferredAdapter();
    // Direct3D accepts an explicit adapter only with the UNKNOWN driver type; HARDWARE goes with a
    // null adapter.
    driver = adapter ? D3D_DRIVER_TYPE_UNKNOWN : D3D_DRIVER_TYPE_HARDWARE;
  }
  CComPtr<ID3D11Device> d3d;
  D3D_FEATURE_LEVEL level;
  // BGRA support is required for Direct2D to share the device. The levels are tried in array
  // order, 11_0 first.
  hr = D3D11CreateDevice(adapter, driver, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels, 3, D3D11_SDK_VERSION,
                         &d3d, &level, nullptr);
  // Only this error falls back to the software rasterizer; other failures end the call. If WARP
  // fails too, the first error is the one traced.
  if (hr == DXGI_ERROR_UNSUPPORTED) {
    HRESULT warp = D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, D3D11_CREATE_DEVICE_BGRA_SUPPORT, kLevels,
                                     3, D3D11_SDK_VERSION, &d3d, &level, nullptr);
    if (FAILED(warp)) {
      ManagerTrace(DXGI_ERROR_UNSUPPORTED, kManagerFile, __LINE__, kCreateContext);
      return;
    }
    D2DDebugTrace(u"      ********     USING WARP FOR DIRECT2D     ************");
  } else if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  hr = d3d->QueryInterface(&device);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  hr = device->QueryInterface(&dxgiDevice);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  CComPtr<ID2D1Device> d2dDevice;
  hr = factory->CreateDevice(dxgiDevice, &d2dDevice);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  CComPtr<ID2D1DeviceContext> context;
  hr = d2dDevice->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &context);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateContext);
    return;
  }
  // Coordinates count as pixels from here on, whatever DPI the context has.
  context->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
  if (logAdapterInfo) {
    CComPtr<IDXGIAdapter> used;
    DXGI_ADAPTER_DESC desc;
    if (SUCCEEDED(dxgiDevice->GetAdapter(&used)) && SUCCEEDED(used->GetDesc(&desc))) {
      desc.Description[127] = 0;
      CString line;
      line.Format(u"Description = %s\n", desc.Description);
      D2DDebugTrace(line);
      line.Format(u"Dedicated Video Mem = %f\n", static_cast<double>(static_cast<float>(desc.DedicatedVideoMemory)));
      D2DDebugTrace(line);
      line.Format(u"Max Bitmap Size = %d\n", static_cast<int>(context->GetMaximumBitmapSize()));
      D2DDebugTrace(line);
    }
  }
  wrapper = std::make_shared<CDirect2DContextWrapper>(factory, context);
}

// Works on a local wrapper and publishes it on the last line, so the caller's stays empty on
// failure even when swapChain has already been filled.
void CDirect2DManager::CreateDirect2DDeviceContextForWindow(std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                                                            HWND window, CComPtr<ID2D1Bitmap1>& target,
                                                            CComPtr<IDXGISwapChain1>& swapChain,
                                                            DXGI_SWAP_EFFECT swapEffect) {
  std::shared_ptr<CDirect2DContextWrapper> made;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgiDevice;
  wrapper.reset();
  CreateDirect2DDeviceContext(made, device, dxgiDevice, false, false);
  if (!made) return;
  CComPtr<IDXGIAdapter> adapter;
  HRESULT hr = dxgiDevice->GetAdapter(&adapter);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateWindowContext);
    return;
  }
  CComPtr<IDXGIFactory2> factory;
  // The swap chain has to come from the factory that owns the device's adapter, so it is reached
  // through the adapter and not created anew.
  hr = adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory));
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateWindowContext);
    return;
  }
  DXGI_SWAP_CHAIN_DESC1 desc{};
  // Zero width and height make DXGI take the size of the window's client area.
  desc.Width = 0;
  desc.Height = 0;
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.Stereo = FALSE;
  // One sample and two buffers also satisfy the flip swap effects, which allow no multisampling
  // and need at least two buffers.
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.Scaling = DXGI_SCALING_STRETCH;
  desc.SwapEffect = swapEffect;
  desc.AlphaMode = DXGI_ALPHA_MODE_UNSPECIFIED;
  desc.Flags = 0;
  hr = factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, &swapChain);
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateWindowContext);
    return;
  }
  CComPtr<ID3D11Texture2D> texture;
  hr = swapChain->GetBuffer(0, IID_ID3D11Texture2D, reinterpret_cast<void**>(&texture));
  if (FAILED(hr)) {
    ManagerTrace(hr, kManagerFile, __LINE__, kCreateWindowContext);
    return;
  }
  // Fetching the buffer as a texture only checks that it can be had; the reference is dropped
  // before the bitmap is made from the same buffer.
  texture.Release();
  if (!CreateSwapChainBitmap(swapChain, made, target)) return;
  CComPtr<ID2D1DeviceContext> context;
  // Attach adds no reference, so GetDeviceContext must return one that the caller owns.
  context.Attach(made->GetDeviceContext());
  context->SetTarget(target);
  wrapper = made;
}

// Tries the normal device first. If 16-bit precision is wanted and that device lacks it, a second
// context is built on WARP. Returns false without a manager or a context.
bool CDirect2DManager::CreateOffscreenDeviceContext(std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                                                    CComPtr<ID2D1DeviceContext>& context, bool require16bpc) {
  wrapper.reset();
  context.Release();
  CDirect2DManagerRef manager = GetInstance();
  if (!manager) return false;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgiDevice;
  manager->CreateDirect2DDeviceContext(wrapper, device, dxgiDevice, false, false);
  if (wrapper) context.Attach(wrapper->GetDeviceContext());
  if (context && require16bpc && !context->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM)) {
    // The out-pointers must be empty before they are filled again, or the references they hold
    // would leak.
    context.Release();
    device.Release();
    dxgiDevice.Release();
    manager->CreateDirect2DDeviceContext(wrapper, device, dxgiDevice, true, false);
    if (wrapper) context.Attach(wrapper->GetDeviceContext());
  }
  return context != nullptr;
}

bool CreateSwapChainBitmap(IDXGISwapChain1* swapChain, const std::shared_ptr<CDirect2DContextWrapper>& wrapper,
                           CComPtr<ID2D1Bitmap1>& target) {
  target.Release();
  if (!swapChain || !wrapper) return false;
  CComPtr<IDXGISurface> surface;
  HRESULT hr = swapChain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(&surface));
  if (FAILED(hr)) {
    ManagerTrace(hr, kUtilsFile, __LINE__, "CreateSwapChainBitmap");
    return false;
  }
  // The format matches the swap chain's. Its buffers are declared as render targets only, so the
  // bitmap has to be marked CANNOT_DRAW, and alpha is ignored because a window's back buffer is
  // opaque.
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96.0f, 96.0f,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1DeviceContext> context;
  context.Attach(wrapper->GetDeviceContext());
  if (!context) return false;
  hr = context->CreateBitmapFromDxgiSurface(surface, &props, &target);
  if (FAILED(hr)) {
    ManagerTrace(hr, kUtilsFile, __LINE__, "CreateSwapChainBitmap");
    return false;
  }
  return true;
}
