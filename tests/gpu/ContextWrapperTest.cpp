#include "DibConvert.h"
#include "GpuTestBase.h"

using ContextWrapperTest = GpuTest;

TEST_F(ContextWrapperTest, PooledBitmapsComeBackOnlyAfterTheFrameEnds) {
  auto wrapper = Context();
  CComPtr<ID2D1Bitmap1> first, second, third;
  D2D1_SIZE_U size{8, 4};
  wrapper->GetBlankD2DBitmap(first, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  ID2D1Bitmap1* raw = first;
  wrapper->BeginDraw();
  wrapper->ReturnBitmapToPool(first);
  EXPECT_FALSE(first);
  wrapper->GetBlankD2DBitmap(second, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_NE(second.p, raw);  // still waiting for EndDraw
  wrapper->EndDraw();
  wrapper->GetBlankD2DBitmap(third, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(third.p, raw);
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
  // Another size, format or option set is another bitmap.
  CComPtr<ID2D1Bitmap1> other;
  wrapper->GetBlankD2DBitmap(other, D2D1_SIZE_U{4, 8}, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);
  // Not pooled: never enters the pool.
  CComPtr<ID2D1Bitmap1> loose;
  wrapper->GetBlankD2DBitmap(loose, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, false);
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);
}

TEST_F(ContextWrapperTest, TargetsAndUploadsShareThePoolButNotTheirBitmaps) {
  auto wrapper = Context();
  CDIBHandle dib = Dib32(2, 2, {{1, 2, 3, 255}, {4, 5, 6, 255}, {7, 8, 9, 255}, {10, 11, 12, 255}});
  CComPtr<ID2D1Bitmap1> upload, target;
  wrapper->GetD2DBitmapFromDIB(upload, dib, true, false, true);
  ASSERT_TRUE(upload);
  ID2D1Bitmap1* uploaded = upload;
  wrapper->ReturnBitmapToPool(upload);
  wrapper->EndDraw();
  wrapper->GetBlankD2DBitmap(target, D2D1_SIZE_U{2, 2}, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_NE(target.p, uploaded);
  ID2D1Bitmap1* targetRaw = target;
  wrapper->ReturnBitmapToPool(target);
  wrapper->EndDraw();
  CComPtr<ID2D1Bitmap1> again;
  wrapper->GetD2DBitmapFromDIB(again, dib, true, false, true);
  EXPECT_EQ(again.p, uploaded);  // refilled, not the free target
  EXPECT_NE(again.p, targetRaw);
}

TEST_F(ContextWrapperTest, SixteenBitRequestsOnANarrowDeviceGiveAndMatchEightBitBitmaps) {
  OrvaneD2DSet16bpcSupport(FALSE, FALSE);
  auto wrapper = Context();
  CComPtr<ID2D1Bitmap1> a, b;
  wrapper->GetBlankD2DBitmap(a, D2D1_SIZE_U{3, 3}, DXGI_FORMAT_R16G16B16A16_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  ASSERT_TRUE(a);
  EXPECT_EQ(a->GetPixelFormat().format, DXGI_FORMAT_B8G8R8A8_UNORM);
  ID2D1Bitmap1* raw = a;
  wrapper->ReturnBitmapToPool(a);
  wrapper->EndDraw();
  wrapper->GetBlankD2DBitmap(b, D2D1_SIZE_U{3, 3}, DXGI_FORMAT_R16G16B16A16_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(b.p, raw);
  // A 64-bit DIB goes up as 8 bits per channel on such a device.
  CDIBHandle wide = Dib(2, 2, 64);
  CComPtr<ID2D1Bitmap1> up;
  wrapper->GetD2DBitmapFromDIB(up, wide, false, false, true);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->GetPixelFormat().format, DXGI_FORMAT_B8G8R8A8_UNORM);
}

TEST_F(ContextWrapperTest, OutOfMemoryPurgesOnlyFreeEntriesAndRetriesOnce) {
  auto wrapper = Context();
  D2D1_SIZE_U size{4, 4};
  CComPtr<ID2D1Bitmap1> held, waiting, spare;
  wrapper->GetBlankD2DBitmap(held, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->GetBlankD2DBitmap(waiting, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->GetBlankD2DBitmap(spare, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->ReturnBitmapToPool(spare);
  wrapper->EndDraw();  // spare is free now
  wrapper->ReturnBitmapToPool(waiting);  // in the returned set
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);
  // Room for exactly one more 4 x 4 picture once the free entry is gone.
  OrvaneD2DSetBitmapMemoryLimit(OrvaneD2DGetBitmapMemoryInUse() + 32);
  CDIBHandle dib = Dib32(4, 4, std::vector<std::array<uint8_t, 4>>(16, {9, 9, 9, 255}));
  Traces().clear();
  CComPtr<ID2D1Bitmap1> up;
  wrapper->GetD2DBitmapFromDIB(up, dib, false, false, true);
  EXPECT_TRUE(up);
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
  ASSERT_EQ(Traces().size(), 2u);
  EXPECT_EQ(Traces()[0],
            u"   *** CreateBitmap failed! Not enough VRAM available!  About to try freeing up some memory ***\n");
  EXPECT_EQ(Traces()[1], u"   *** Deleted an unused GPU bitmap ***\n");
  // Nothing free any more: the second attempt fails too and is traced.
  Traces().clear();
  CComPtr<ID2D1Bitmap1> none;
  wrapper->GetD2DBitmapFromDIB(none, dib, false, false, true);
  EXPECT_FALSE(none);
  EXPECT_TRUE(Traced(u"0x8007000E occurred in Direct2DContextWrapper at line "));
  EXPECT_TRUE(Traced(u"in function CDirect2DContextWrapper::GetD2DBitmapFromDIB\n"));
}

TEST_F(ContextWrapperTest, UploadAndReadBackRoundTripsPerFormat) {
  auto wrapper = Context();
  // 32-bit with alpha: premultiplied on the way up, unpremultiplied on the way back.
  CDIBHandle bgra = Dib32(2, 1, {{200, 100, 50, 128}, {10, 20, 30, 255}});
  CComPtr<ID2D1Bitmap1> up;
  wrapper->GetD2DBitmapFromDIB(up, bgra, false, false, true);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->GetPixelFormat().format, DXGI_FORMAT_B8G8R8A8_UNORM);
  CDIBHandle back;
  wrapper->GetDIBFromD2DBitmap(back, up, true);
  ASSERT_FALSE(back.IsNull());
  EXPECT_EQ(back->GetFormat(), DIB_FORMAT_BGRA32);
  for (int x = 0; x < 2; ++x) {
    std::array<uint8_t, 4> a = PixelOf(bgra, x, 0), b = PixelOf(back, x, 0);
    for (int c = 0; c < 4; ++c) EXPECT_NEAR(a[c], b[c], 1) << x << "," << c;
  }
  // Rows keep their stored order.
  CDIBHandle tall = Dib32(1, 2, {{1, 1, 1, 255}, {2, 2, 2, 255}});
  wrapper->GetD2DBitmapFromDIB(up, tall, false, false, true);
  wrapper->GetDIBFromD2DBitmap(back, up, true);
  EXPECT_EQ(PixelOf(back, 0, 0)[0], 1);
  EXPECT_EQ(PixelOf(back, 0, 1)[0], 2);
  // 24-bit goes up as 32-bit; 8-bit grey as alpha; 64-bit stays 64-bit on a wide device.
  struct {
    int bits;
    DXGI_FORMAT up;
    int back;
    uint8_t firstByte;  // of the bytes 0x7F in the source's format
  } cases[] = {{24, DXGI_FORMAT_B8G8R8A8_UNORM, DIB_FORMAT_BGRA32, 0x7F},
               {16, DXGI_FORMAT_B8G8R8A8_UNORM, DIB_FORMAT_BGRA32, 248},  // 5-bit blue 31
               {8, DXGI_FORMAT_A8_UNORM, DIB_FORMAT_GREY8, 0x7F},
               {64, DXGI_FORMAT_R16G16B16A16_UNORM, DIB_FORMAT_RGBA64, 0x7F}};
  for (const auto& c : cases) {
    CDIBHandle src = Dib(3, 2, c.bits);
    memset(src->GetBits(), 0x7F, src->GetStride() * 2);
    if (c.bits == 64)
      for (int i = 0; i < 6; ++i) reinterpret_cast<uint16_t*>(src->GetBits())[i * 4 + 3] = 65535;
    wrapper->GetD2DBitmapFromDIB(up, src, false, false, true);
    ASSERT_TRUE(up) << c.bits;
    EXPECT_EQ(up->GetPixelFormat().format, c.up) << c.bits;
    wrapper->GetDIBFromD2DBitmap(back, up, true);
    ASSERT_FALSE(back.IsNull()) << c.bits;
    EXPECT_EQ(back->GetFormat(), c.back) << c.bits;
    EXPECT_EQ(back->GetBits()[0], c.firstByte) << c.bits;
  }
}

TEST_F(ContextWrapperTest, GreyAsAlphaAndUnsupportedReadBacks) {
  auto wrapper = Context();
  CDIBHandle grey16;
  m_dibs->GetDIB(grey16, 2, 2, 16, 0, nullptr, nullptr, TRUE);
  ASSERT_EQ(grey16->GetFormat(), DIB_FORMAT_GREY16);
  CComPtr<ID2D1Bitmap1> up;
  wrapper->GetD2DBitmapFromDIB(up, grey16, false, true, true);
  ASSERT_TRUE(up);
  EXPECT_EQ(up->GetPixelFormat().format, DXGI_FORMAT_A8_UNORM);
  CDIBHandle back;
  wrapper->GetDIBFromD2DBitmap(back, up, true);
  ASSERT_FALSE(back.IsNull());
  EXPECT_EQ(back->GetBitCount(), 8);
  // A float bitmap has no DIB format.
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Bitmap1> floats;
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_R32G32B32A32_FLOAT, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  ASSERT_HRESULT_SUCCEEDED(dc->CreateBitmap(D2D1_SIZE_U{1, 1}, nullptr, 0, &props, &floats));
  wrapper->GetDIBFromD2DBitmap(back, floats, true);
  EXPECT_TRUE(back.IsNull());
  wrapper->GetD2DBitmapFromDIB(up, CDIBHandle(), false, false, true);
  EXPECT_FALSE(up);
}

TEST_F(ContextWrapperTest, FailedEndDrawIsTracedAndStillFreesTheFrame) {
  auto wrapper = Context();
  CComPtr<ID2D1Bitmap1> a, b;
  wrapper->GetBlankD2DBitmap(a, D2D1_SIZE_U{2, 2}, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  ID2D1Bitmap1* raw = a;
  wrapper->BeginDraw();
  wrapper->ReturnBitmapToPool(a);
  OrvaneD2DFailNextEndDraw(D2DERR_RECREATE_TARGET);
  EXPECT_EQ(wrapper->EndDraw(), D2DERR_RECREATE_TARGET);
  EXPECT_TRUE(Traced(u"0x8899000C occurred in Direct2DContextWrapper at line "));
  EXPECT_TRUE(Traced(u"in function CDirect2DContextWrapper::EndDraw\n"));
  EXPECT_EQ(Messages(), 0);
  wrapper->GetBlankD2DBitmap(b, D2D1_SIZE_U{2, 2}, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(b.p, raw);
  // E_NOINTERFACE shows the unsupported-system message, once per process.
  for (int i = 0; i < 3; ++i) {
    wrapper->BeginDraw();
    OrvaneD2DFailNextEndDraw(E_NOINTERFACE);
    wrapper->EndDraw();
  }
  EXPECT_EQ(Messages(), 1);
}

TEST_F(ContextWrapperTest, FormatTablesAndTheSizeHash) {
  EXPECT_EQ(DIBFormatToDXGIFormat(48), DXGI_FORMAT_R16G16B16A16_UNORM);
  EXPECT_EQ(DIBFormatToDXGIFormat(72), DXGI_FORMAT_A8_UNORM);
  EXPECT_EQ(DIBFormatToDXGIFormat(296), DXGI_FORMAT_B8G8R8A8_UNORM);
  EXPECT_EQ(DIBFormatToDXGIFormat(40), DXGI_FORMAT_UNKNOWN);
  EXPECT_TRUE(IsGPUCompatibleDIBFormat(72));
  EXPECT_FALSE(IsGPUCompatibleDIBFormat(80));
  // FNV-1a of the width's bytes, then of the height's, combined from seed 0.
  auto fnv = [](uint32_t v) {
    uint32_t h = 2166136261u;
    for (int i = 0; i < 4; ++i) h = (h ^ ((v >> (8 * i)) & 0xFF)) * 16777619u;
    return static_cast<size_t>(h);
  };
  size_t seed = 0;
  seed ^= fnv(1920) + 0x9E3779B9 + (seed << 6) + (seed >> 2);
  seed ^= fnv(1080) + 0x9E3779B9 + (seed << 6) + (seed >> 2);
  EXPECT_EQ(BitmapSizeHash()(D2D1_SIZE_U{1920, 1080}), seed);
  TraceD2DError(0x887A0004, "File", 12, "Fn");
  EXPECT_EQ(Traces().back(), u"   *** D2D ERROR *** 0x887A0004 occurred in File at line 12 in function Fn\n");
}

// A free pooled bitmap that no drawing takes goes after two frames; one taken again in time
// stays, and so does one still held across the frames.
TEST_F(ContextWrapperTest, PooledBitmapsNoDrawingTakesGoAfterTwoFrames) {
  auto wrapper = Context();
  const D2D1_SIZE_U size{8, 4};
  CComPtr<ID2D1Bitmap1> idle, reused, held;
  wrapper->GetBlankD2DBitmap(idle, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->GetBlankD2DBitmap(reused, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->GetBlankD2DBitmap(held, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->ReturnBitmapToPool(idle);
  wrapper->ReturnBitmapToPool(reused);
  wrapper->EndDraw();
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);
  wrapper->EndDraw();  // both free and untaken for one frame
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);
  // One of the two free ones is taken and given back; the other is left.
  CComPtr<ID2D1Bitmap1> again;
  wrapper->GetBlankD2DBitmap(again, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  ASSERT_TRUE(again);
  ID2D1Bitmap1* againRaw = again;
  wrapper->ReturnBitmapToPool(again);
  wrapper->EndDraw();
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
  CComPtr<ID2D1Bitmap1> kept;
  wrapper->GetBlankD2DBitmap(kept, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(kept.p, againRaw);
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
}

// Letting go of the free pooled bitmaps at once keeps the ones a drawing holds and the ones
// given back during this frame (the frame may still read them until EndDraw).
TEST_F(ContextWrapperTest, FreePooledBitmapsGoAtOnceWhileTakenAndReturnedOnesStay) {
  auto wrapper = Context();
  const D2D1_SIZE_U size{8, 4};
  CComPtr<ID2D1Bitmap1> free, upload, held, returned;
  wrapper->GetBlankD2DBitmap(free, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  CDIBHandle dib = Dib(8, 4, 32);
  wrapper->GetD2DBitmapFromDIB(upload, dib, true, false, false);
  ASSERT_TRUE(upload);
  wrapper->ReturnBitmapToPool(free);
  wrapper->ReturnBitmapToPool(upload);
  wrapper->EndDraw();  // both free now
  wrapper->GetBlankD2DBitmap(held, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  wrapper->GetBlankD2DBitmap(returned, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  ID2D1Bitmap1* returnedRaw = returned;
  wrapper->ReturnBitmapToPool(returned);
  EXPECT_EQ(wrapper->GetPoolSize(), 3u);  // the free target was taken again; the upload is free
  wrapper->ReleaseFreeBitmaps();
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
  wrapper->EndDraw();
  CComPtr<ID2D1Bitmap1> again;
  wrapper->GetBlankD2DBitmap(again, size, DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_BITMAP_OPTIONS_TARGET, true);
  EXPECT_EQ(again.p, returnedRaw);
  wrapper->ReleaseFreeBitmaps();  // nothing free: the held and the retaken stay
  EXPECT_EQ(wrapper->GetPoolSize(), 2u);
}
