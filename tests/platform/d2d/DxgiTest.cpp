/*
 * Checks the DXGI and Direct3D 11 side of the renderer: adapter enumeration, device creation, swap
 * chains on a window, and texture copies with CPU mapping. The tests create factories and devices
 * of their own beside those of the fixture, and the swap chain test draws into its buffer through
 * the fixture's context. Two tests steer results through process-wide switches, the Orvane
 * settings and an environment variable. These have to be set before the call they influence and
 * put back afterwards.
 */
#include <WinGdi.h>
#include <WinUser.h>

#include "D2DTestBase.h"

using DxgiTest = D2DTest;

TEST_F(DxgiTest, OneSoftwareAdapterByDefault) {
  CComPtr<IDXGIFactory1> factory;
  ASSERT_HRESULT_SUCCEEDED(CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory)));
  CComPtr<IDXGIAdapter1> adapter;
  ASSERT_HRESULT_SUCCEEDED(factory->EnumAdapters1(0, &adapter));
  DXGI_ADAPTER_DESC1 desc;
  ASSERT_HRESULT_SUCCEEDED(adapter->GetDesc1(&desc));
  // The description consists of 16-bit characters. Wrapping it in a string compares the text; two
  // bare arrays would compare as addresses.
  EXPECT_EQ(std::u16string(desc.Description), u"Orvane software renderer");
  EXPECT_GT(desc.DedicatedVideoMemory, 0u);
  CComPtr<IDXGIAdapter1> second;
  // Enumeration ends with this code, which callers looping over adapters rely on to stop.
  EXPECT_EQ(factory->EnumAdapters1(1, &second), DXGI_ERROR_NOT_FOUND);
}

TEST_F(DxgiTest, DeviceCreationRulesAndConfiguredResults) {
  CComPtr<IDXGIFactory1> factory;
  CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory));
  CComPtr<IDXGIAdapter1> adapter;
  factory->EnumAdapters1(0, &adapter);
  CComPtr<ID3D11Device> device;
  // An adapter goes with the unknown driver type and no adapter with a named one.
  EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                              nullptr, nullptr),
            E_INVALIDARG);
  EXPECT_EQ(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                              nullptr, nullptr),
            E_INVALIDARG);
  // Discards the requests recorded so far, the two refused calls above and the fixture's device
  // among them, so the count checked later covers just the two creations that follow.
  OrvaneD2DTakeDeviceRequests();
  // Makes the creation on the adapter fail and the one on WARP succeed, the situation of a caller
  // that falls back to software.
  OrvaneD2DSetDeviceCreationResults(DXGI_ERROR_UNSUPPORTED, S_OK);
  EXPECT_EQ(D3D11CreateDevice(adapter, D3D_DRIVER_TYPE_UNKNOWN, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device,
                              nullptr, nullptr),
            DXGI_ERROR_UNSUPPORTED);
  // The failed call must leave the pointer empty; the next creation writes into the same one.
  EXPECT_FALSE(device);
  D3D_FEATURE_LEVEL level{};
  // With a single level offered, the device has to report that very level.
  const D3D_FEATURE_LEVEL levels[] = {D3D_FEATURE_LEVEL_10_1};
  ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_WARP, nullptr, 0, levels, 1, D3D11_SDK_VERSION,
                                             &device, &level, nullptr));
  EXPECT_EQ(level, D3D_FEATURE_LEVEL_10_1);
  std::vector<OrvaneDeviceRequest> requests = OrvaneD2DTakeDeviceRequests();
  // The refused creation is recorded too, so a test can see the whole sequence of attempts: first
  // adapter 0, then the WARP driver.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].adapterIndex, 0);
  EXPECT_EQ(requests[1].driverType, D3D_DRIVER_TYPE_WARP);
  CComPtr<IDXGIDevice> dxgi;
  ASSERT_HRESULT_SUCCEEDED(device->QueryInterface(&dxgi));
  // Walks back from device to adapter to factory, the route by which code holding only a device
  // finds the factory for its swap chain.
  CComPtr<IDXGIAdapter> parent;
  EXPECT_HRESULT_SUCCEEDED(dxgi->GetAdapter(&parent));
  CComPtr<IDXGIFactory2> factory2;
  EXPECT_HRESULT_SUCCEEDED(parent->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory2)));
}

TEST_F(DxgiTest, SwapChainBufferIsADrawableTargetAndPresentsToTheWindow) {
  WNDCLASSW wc{};
  // The default window procedure is enough, since the test needs only a window with a client area
  // to present to.
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OrvaneSwapChainTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"OrvaneSwapChainTest", u"", WS_OVERLAPPEDWINDOW, 0, 0, 64, 48, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(window);
  CComPtr<ID3D11Device> device;
  D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0, D3D11_SDK_VERSION, &device, nullptr,
                    nullptr);
  CComPtr<IDXGIDevice> dxgi;
  device->QueryInterface(&dxgi);
  CComPtr<IDXGIAdapter> adapter;
  dxgi->GetAdapter(&adapter);
  CComPtr<IDXGIFactory2> factory;
  adapter->GetParent(IID_IDXGIFactory2, reinterpret_cast<void**>(&factory));
  // Zero-initialised, so Width and Height stay 0 and the chain takes its size from the window.
  DXGI_SWAP_CHAIN_DESC1 desc{};
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.SampleDesc = {1, 0};
  desc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
  desc.BufferCount = 2;
  desc.SwapEffect = DXGI_SWAP_EFFECT_SEQUENTIAL;
  CComPtr<IDXGISwapChain1> chain;
  ASSERT_HRESULT_SUCCEEDED(factory->CreateSwapChainForHwnd(device, window, &desc, nullptr, nullptr, &chain));
  DXGI_SWAP_CHAIN_DESC1 made;
  chain->GetDesc1(&made);
  RECT client;
  GetClientRect(window, &client);
  EXPECT_EQ(made.Width, static_cast<UINT>(client.right));  // 0 x 0 takes the client size
  CComPtr<IDXGISurface> surface;
  ASSERT_HRESULT_SUCCEEDED(chain->GetBuffer(0, IID_IDXGISurface, reinterpret_cast<void**>(&surface)));
  // The bitmap wraps the swap chain's own buffer instead of holding pixels of its own, so what is
  // drawn into it is what Present1 shows.
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_IGNORE}, 96, 96,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_TARGET | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1Bitmap1> target;
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateBitmapFromDxgiSurface(surface, &props, &target));
  m_dc->SetTarget(target);
  m_dc->BeginDraw();
  D2D1_COLOR_F green{0, 1, 0, 1};
  m_dc->Clear(&green);
  EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
  m_dc->SetTarget(nullptr);
  // Read works on this target as well, because Bytes takes the staging bitmap's format and alpha
  // mode from the bitmap it is given.
  std::vector<Bgra> px = Read(target);
  EXPECT_EQ(px[0], (Bgra{0, 255, 0, 255}));
  EXPECT_HRESULT_SUCCEEDED(chain->Present1(1, 0, nullptr));
  // Has to come after Present1: drawing alone changes the back buffer, and GetPixel reads the
  // window.
  HDC dc = GetDC(window);
  EXPECT_EQ(GetPixel(dc, 3, 3), RGB(0, 255, 0));
  ReleaseDC(window, dc);
  // A buffer count of 0 and the unknown format keep the present values, so only the size changes,
  // to 32 x 16.
  EXPECT_HRESULT_SUCCEEDED(chain->ResizeBuffers(0, 32, 16, DXGI_FORMAT_UNKNOWN, 0));
  chain->GetDesc1(&made);
  EXPECT_EQ(made.Width, 32u);
  DestroyWindow(window);
}

TEST_F(DxgiTest, TexturesCopyBoxesAndMapOnlyForTheCpu) {
  CComPtr<ID3D11Device> device;
  CComPtr<ID3D11DeviceContext> context;
  ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                             D3D11_SDK_VERSION, &device, nullptr, &context));
  ASSERT_TRUE(context);
  CComPtr<ID3D11DeviceContext> same;
  device->GetImmediateContext(&same);
  // Compares the raw pointers: the device has one immediate context and hands out the same object
  // again.
  EXPECT_EQ(same.p, context.p);
  EXPECT_EQ(device->GetDeviceRemovedReason(), S_OK);
  // Simulates a lost device without losing one. The reason goes back to S_OK before the texture
  // work below.
  OrvaneD2DSetDeviceRemovedReason(DXGI_ERROR_DEVICE_RESET);
  EXPECT_EQ(device->GetDeviceRemovedReason(), DXGI_ERROR_DEVICE_RESET);
  OrvaneD2DSetDeviceRemovedReason(S_OK);

  std::vector<uint32_t> pixels(4 * 4);
  // Each pixel holds its own index in the low bits, so a copied value tells where it came from: 5
  // is column 1 of row 1, and 10 is column 2 of row 2.
  for (uint32_t i = 0; i < pixels.size(); ++i) pixels[i] = 0xFF000000u | i;
  D3D11_TEXTURE2D_DESC desc{4, 4, 1, 1, DXGI_FORMAT_B8G8R8A8_UNORM, {1, 0}, D3D11_USAGE_DEFAULT, 0, 0, 0};
  D3D11_SUBRESOURCE_DATA data{pixels.data(), 16, 0};
  CComPtr<ID3D11Texture2D> source, staging, bad;
  ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&desc, &data, &source));
  // The same description is changed step by step. Starting from one that just succeeded, the
  // refusals below can be tied to the fields changed since.
  desc.Usage = D3D11_USAGE_STAGING;
  EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &bad), E_INVALIDARG);  // staging needs CPU access
  desc.CPUAccessFlags = D3D11_CPU_ACCESS_READ;
  desc.Format = DXGI_FORMAT_R16G16B16A16_UNORM;
  EXPECT_EQ(device->CreateTexture2D(&desc, nullptr, &bad), E_INVALIDARG);
  desc.Format = DXGI_FORMAT_B8G8R8A8_UNORM;
  desc.Width = desc.Height = 3;
  ASSERT_HRESULT_SUCCEEDED(device->CreateTexture2D(&desc, nullptr, &staging));

  D3D11_MAPPED_SUBRESOURCE mapped{};
  EXPECT_EQ(context->Map(source, 0, D3D11_MAP_READ, 0, &mapped), E_INVALIDARG);  // not for the CPU
  // Right, bottom and back are exclusive, so this takes the 2 x 2 block from (1, 1) and places it
  // at (1, 0) in the staging texture.
  D3D11_BOX box{1, 1, 0, 3, 3, 1};
  context->CopySubresourceRegion(staging, 0, 1, 0, 0, source, 0, &box);
  D3D11_BOX outside{2, 2, 0, 5, 4, 1};  // reaches past the source: dropped
  context->CopySubresourceRegion(staging, 0, 0, 0, 0, source, 0, &outside);
  D3D11_BOX tooBig{0, 0, 0, 3, 3, 1};  // does not fit at (1, 1): dropped
  context->CopySubresourceRegion(staging, 0, 1, 1, 0, source, 0, &tooBig);
  ASSERT_HRESULT_SUCCEEDED(context->Map(staging, 0, D3D11_MAP_READ, 0, &mapped));
  D3D11_MAPPED_SUBRESOURCE again{};
  EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_READ, 0, &again), E_INVALIDARG);  // mapped already
  // Three pixels of 4 bytes with no padding; the lambda below relies on that when it steps 3
  // values per row.
  EXPECT_EQ(mapped.RowPitch, 12u);
  auto at = [&](int x, int y) { return static_cast<const uint32_t*>(mapped.pData)[y * 3 + x]; };
  // Still zero, so the second copy was dropped whole. Clipping it to the source instead would have
  // put pixel 10 here.
  EXPECT_EQ(at(0, 0), 0u);
  // Source pixel (1, 1) has index 1 * 4 + 1 = 5; the opposite corner of the block, source (2, 2),
  // has index 10 or 0x0A and lands at (2, 1).
  EXPECT_EQ(at(1, 0), 0xFF000005u);
  EXPECT_EQ(at(2, 1), 0xFF00000Au);
  // A clipped third copy would have written source pixel (0, 1), index 4, here.
  EXPECT_EQ(at(1, 2), 0u);
  // Unmapped first, so that the refusal on the next line comes from the access flags and not from
  // a mapping still open.
  context->Unmap(staging, 0);
  EXPECT_EQ(context->Map(staging, 0, D3D11_MAP_WRITE, 0, &mapped), E_INVALIDARG);  // read access only
}

TEST_F(DxgiTest, WithoutAnXScreenTheAdapterHasNoOutputs) {
  const char* headless = std::getenv("ORVANE_HEADLESS");
  // Copied because setenv may invalidate the text getenv returned. The old pointer serves
  // afterwards only to tell whether the variable was set.
  std::string saved = headless ? headless : "";
  // Set before the factory and adapter are created, so the setting holds for the whole
  // enumeration.
  setenv("ORVANE_HEADLESS", "1", 1);
  CComPtr<IDXGIFactory1> factory;
  CreateDXGIFactory1(IID_IDXGIFactory1, reinterpret_cast<void**>(&factory));
  CComPtr<IDXGIAdapter1> adapter;
  factory->EnumAdapters1(0, &adapter);
  CComPtr<IDXGIOutput> output;
  // EXPECT rather than ASSERT matters here: the test has to go on after a failure and reach the
  // lines that restore the variable for later tests in the process.
  EXPECT_EQ(adapter->EnumOutputs(0, &output), DXGI_ERROR_NOT_FOUND);
  EXPECT_FALSE(output);
  // An unset variable and an empty one are different states, so a variable that was absent is
  // removed rather than set to an empty string.
  if (headless) setenv("ORVANE_HEADLESS", saved.c_str(), 1);
  else unsetenv("ORVANE_HEADLESS");
}
