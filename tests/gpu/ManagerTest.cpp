/*
 * Drives CDirect2DManager over the software renderer, where a test can set the adapters, the
 * results of device creation and the support for 16-bit buffers. The renderer logs each device the
 * manager asks for, with adapter index and driver type, and the tests judge the manager's choices
 * by that log. Taking the log empties it, so a count covers the calls since the last take.
 * Context() makes an ordinary context; the other ways of creating one are called directly.
 */
#include <WinUser.h>

#include "GpuTestBase.h"

using ManagerTest = GpuTest;

TEST_F(ManagerTest, AdapterChoice) {
  struct Case {
    const char* name;
    std::vector<OrvaneSoftwareAdapter> adapters;
    int chosen;  // -1: none, the device goes to the default adapter
  };
  const SIZE_T mb = 1024 * 1024;
  // The first adapter sets the memory to beat. A later one is chosen if its name contains one of
  // the vendor words and it has strictly more than the best so far: 64, 256 and 512 MB give index
  // 2, while 64, 512 and 512 MB stay at index 1.
  std::vector<Case> cases = {
      {"only the first", {{u"Basic display", 64 * mb}}, -1},
      {"second not a named vendor", {{u"Basic display", 64 * mb}, {u"Intel graphics", 512 * mb}}, -1},
      {"second has more memory", {{u"Basic display", 64 * mb}, {u"NVIDIA GeForce", 512 * mb}}, 1},
      {"equal memory keeps the earlier", {{u"Basic", 64 * mb}, {u"AMD Radeon", 512 * mb}, {u"nvidia quadro", 512 * mb}}, 1},
      {"larger later wins", {{u"Basic", 64 * mb}, {u"AMD Radeon", 256 * mb}, {u"NVIDIA RTX", 512 * mb}}, 2},
      {"less memory than the first", {{u"Basic", 1024 * mb}, {u"AMD Radeon", 512 * mb}}, -1},
      {"the letters ati inside a word", {{u"Basic", 64 * mb}, {u"Some Corporation Adapter", 128 * mb}}, 1},
      {"the first is never chosen", {{u"NVIDIA first", 64 * mb}}, -1},
  };
  for (const Case& c : cases) {
    OrvaneD2DSetAdapters(c.adapters);
    // Drops earlier requests, so the single one expected below belongs to this case.
    OrvaneD2DTakeDeviceRequests();
    std::shared_ptr<CDirect2DContextWrapper> wrapper = Context();
    ASSERT_TRUE(wrapper) << c.name;
    std::vector<OrvaneDeviceRequest> requests = OrvaneD2DTakeDeviceRequests();
    ASSERT_EQ(requests.size(), 1u) << c.name;
    EXPECT_EQ(requests[0].adapterIndex, c.chosen) << c.name;
    // Direct3D accepts an explicit adapter only with the driver type UNKNOWN; HARDWARE goes with
    // the default adapter.
    EXPECT_EQ(requests[0].driverType, c.chosen < 0 ? D3D_DRIVER_TYPE_HARDWARE : D3D_DRIVER_TYPE_UNKNOWN) << c.name;
  }
}

TEST_F(ManagerTest, UnsupportedHardwareFallsBackToWarpOnce) {
  // The first result is for the hardware attempt, the second for WARP.
  OrvaneD2DSetDeviceCreationResults(DXGI_ERROR_UNSUPPORTED, S_OK);
  std::shared_ptr<CDirect2DContextWrapper> wrapper = Context();
  EXPECT_TRUE(wrapper);
  ASSERT_EQ(Traces().size(), 1u);
  EXPECT_EQ(Traces()[0], u"      ********     USING WARP FOR DIRECT2D     ************");
  std::vector<OrvaneDeviceRequest> requests = OrvaneD2DTakeDeviceRequests();
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].driverType, D3D_DRIVER_TYPE_WARP);
  EXPECT_EQ(requests[1].adapterIndex, -1);

  // WARP refused as well: the first attempt's code is traced and there is no context.
  OrvaneD2DSetDeviceCreationResults(DXGI_ERROR_UNSUPPORTED, E_FAIL);
  Traces().clear();
  EXPECT_FALSE(Context());
  // Both attempts were made although neither gave a device.
  EXPECT_EQ(OrvaneD2DTakeDeviceRequests().size(), 2u);
  ASSERT_EQ(Traces().size(), 1u);
  // 0x887A0004 is DXGI_ERROR_UNSUPPORTED, not the E_FAIL of the second attempt. The text stops
  // before the line number, so edits to the manager do not break the match.
  EXPECT_TRUE(Traced(u"   *** D2D ERROR *** 0x887A0004 occurred in Direct2DManager at line "));
  EXPECT_TRUE(Traced(u"in function CDirect2DManager::CreateDirect2DDeviceContext\n"));

  // Any other failure is not retried.
  OrvaneD2DSetDeviceCreationResults(E_INVALIDARG, S_OK);
  Traces().clear();
  EXPECT_FALSE(Context());
  // A single request shows that WARP was not tried, even though it was set to succeed.
  EXPECT_EQ(OrvaneD2DTakeDeviceRequests().size(), 1u);
  EXPECT_TRUE(Traced(u"0x80070057"));
}

TEST_F(ManagerTest, OffscreenContextAsksForWarpOnlyWhenSixteenBitBuffersAreMissing) {
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  OrvaneD2DTakeDeviceRequests();
  ASSERT_TRUE(CDirect2DManager::CreateOffscreenDeviceContext(wrapper, dc, true));
  EXPECT_EQ(OrvaneD2DTakeDeviceRequests().size(), 1u);

  // Hardware without 16-bit buffers, WARP with them.
  OrvaneD2DSet16bpcSupport(FALSE, TRUE);
  ASSERT_TRUE(CDirect2DManager::CreateOffscreenDeviceContext(wrapper, dc, true));
  std::vector<OrvaneDeviceRequest> requests = OrvaneD2DTakeDeviceRequests();
  // The ordinary device has to exist before its support can be asked, so it comes first in the log
  // and WARP second.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[1].driverType, D3D_DRIVER_TYPE_WARP);
  EXPECT_TRUE(dc->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM));
  CComPtr<ID2D1DeviceContext> held;
  held.Attach(wrapper->GetDeviceContext());
  // dc and the wrapper must refer to the same context, the one on the WARP device.
  EXPECT_EQ(held.p, dc.p);

  // The hardware still lacks 16-bit buffers, but with false nobody asks for them and the first
  // device is kept.
  ASSERT_TRUE(CDirect2DManager::CreateOffscreenDeviceContext(wrapper, dc, false));
  EXPECT_EQ(OrvaneD2DTakeDeviceRequests().size(), 1u);
}

TEST_F(ManagerTest, InstanceLifetimeAndContextsInPixels) {
  CDirect2DManagerRef held = CDirect2DManager::GetInstance();
  ASSERT_TRUE(held);
  CDirect2DManager::DestroyInstance();
  // The manager's own reference is gone at once, while held keeps the object alive.
  EXPECT_FALSE(CDirect2DManager::GetInstance());
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgi;
  // With the last argument true the call also traces the adapter's details, checked below.
  // Context() passes false, and the fallback test relies on that when it expects exactly one
  // trace.
  held->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, true);  // the share keeps it usable
  ASSERT_TRUE(wrapper);
  EXPECT_TRUE(device && dxgi);
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  EXPECT_EQ(dc->GetUnitMode(), D2D1_UNIT_MODE_PIXELS);
  EXPECT_TRUE(Traced(u"Description = Orvane software renderer\n"));
  EXPECT_TRUE(Traced(u"Max Bitmap Size = "));
  held.Release();
  CDirect2DManager::CreateInstance();  // for the fixture's teardown
}

TEST_F(ManagerTest, WindowContextTargetsTheSwapChainBackBuffer) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = u"OrvaneManagerTest";
  RegisterClassW(&wc);
  HWND window = CreateWindowExW(0, u"OrvaneManagerTest", u"", WS_OVERLAPPEDWINDOW, 0, 0, 80, 60, nullptr, nullptr,
                                nullptr, nullptr);
  ASSERT_TRUE(window);
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1Bitmap1> target;
  CComPtr<IDXGISwapChain1> chain;
  CDirect2DManager::GetInstance()->CreateDirect2DDeviceContextForWindow(wrapper, window, target, chain,
                                                                        DXGI_SWAP_EFFECT_SEQUENTIAL);
  ASSERT_TRUE(wrapper && target && chain);
  EXPECT_EQ(target->GetPixelFormat().alphaMode, D2D1_ALPHA_MODE_IGNORE);
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Image> current;
  dc->GetTarget(&current);
  // GetTarget returns the base interface, so the bitmap is cast to it before the pointers are
  // compared.
  EXPECT_EQ(current.p, static_cast<ID2D1Image*>(target.p));
  // A count of 0 and DXGI_FORMAT_UNKNOWN keep the buffers' number and format; only the size
  // changes.
  ASSERT_HRESULT_SUCCEEDED(chain->ResizeBuffers(0, 40, 30, DXGI_FORMAT_UNKNOWN, 0));
  CComPtr<ID2D1Bitmap1> resized;
  // The bitmap is made again from the chain and has the new width of 40, not that of the first
  // target.
  ASSERT_TRUE(CreateSwapChainBitmap(chain, wrapper, resized));
  EXPECT_EQ(resized->GetPixelSize().width, 40u);
  DestroyWindow(window);
}
