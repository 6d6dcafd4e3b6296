/*
 * Checks Direct2D bitmaps and the drawing done on them by comparing pixels read back with values
 * worked out by hand. A drawing test sets a target on the fixture's device context, draws between
 * BeginDraw and EndDraw, and then reads the result; errors met while drawing come back from
 * EndDraw. The later tests look for traces of reused or shared pixel memory, which must not show
 * in any bitmap's contents. Other tests use OrvaneD2D calls to lower the memory limit, force an
 * error or withdraw 16-bit support.
 */
#include "D2DTestBase.h"

#include <algorithm>

using BitmapTest = D2DTest;

TEST_F(BitmapTest, EachFormatKeepsItsBytesThroughCopyAndMap) {
  const uint8_t bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  const uint16_t wide[8] = {100, 200, 300, 400, 65535, 0, 1, 2};
  const uint8_t alpha[2] = {9, 250};
  // Each case is two pixels in one row, so the expected sizes are 2 x 4, 2 x 8 and 2 x 1 bytes.
  // The read-back must be tightly packed for the size check to hold.
  struct {
    DXGI_FORMAT format;
    const void* data;
    size_t bytes;
  } cases[] = {{DXGI_FORMAT_B8G8R8A8_UNORM, bgra, 8}, {DXGI_FORMAT_R16G16B16A16_UNORM, wide, 16},
               {DXGI_FORMAT_A8_UNORM, alpha, 2}};
  for (const auto& c : cases) {
    CComPtr<ID2D1Bitmap1> b = Bitmap(2, 1, c.data, c.format);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->GetPixelFormat().format, c.format);
    EXPECT_EQ(b->GetSize().width, 2.0f);
    std::vector<uint8_t> back = Bytes(b);
    ASSERT_EQ(back.size(), c.bytes);
    EXPECT_EQ(0, memcmp(back.data(), c.data, c.bytes)) << c.format;
  }
}

TEST_F(BitmapTest, CopyFromMemoryAndBitmapHonourRectanglesAndFormats) {
  CComPtr<ID2D1Bitmap1> b = Bitmap(3, 2, nullptr);
  const uint8_t px[8] = {10, 20, 30, 40, 50, 60, 70, 80};
  // Right and bottom are exclusive, so this covers two pixels of the second row: x 1 and 2, y 1.
  D2D1_RECT_U r{1, 1, 3, 2};
  ASSERT_HRESULT_SUCCEEDED(b->CopyFromMemory(&r, px, 8));
  std::vector<uint8_t> bytes = Bytes(b);
  // A row is 3 x 4 = 12 bytes. The first copied byte lands at 12 + 4, the last at 12 + 11, and the
  // first row stays zero.
  EXPECT_EQ(bytes[12 + 4], 10);
  EXPECT_EQ(bytes[12 + 11], 80);
  EXPECT_EQ(bytes[0], 0);
  // The right edge 4 is beyond the width of 3; the copy is refused, not clipped.
  D2D1_RECT_U outside{2, 0, 4, 1};
  EXPECT_EQ(b->CopyFromMemory(&outside, px, 8), E_INVALIDARG);

  CComPtr<ID2D1Bitmap1> alpha = Bitmap(3, 2, nullptr, DXGI_FORMAT_A8_UNORM);
  // Both bitmaps are 3 x 2, so the format is the only difference: a copy does not convert between
  // formats.
  EXPECT_EQ(alpha->CopyFromBitmap(nullptr, b, nullptr), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

TEST_F(BitmapTest, MapNeedsACpuReadBitmapAndCpuReadBitmapsCannotDraw) {
  CComPtr<ID2D1Bitmap1> plain = Bitmap(1, 1, nullptr);
  D2D1_MAPPED_RECT mapped;
  // Reading through Map needs a bitmap created with the CPU-read option, which this one lacks.
  EXPECT_EQ(plain->Map(D2D1_MAP_OPTIONS_READ, &mapped), E_INVALIDARG);
  CComPtr<ID2D1Bitmap1> bad;
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_CPU_READ, nullptr};
  // CPU_READ is accepted only together with CANNOT_DRAW, as the staging bitmap in a later test has
  // it.
  EXPECT_EQ(m_dc->CreateBitmap(D2D1_SIZE_U{1, 1}, nullptr, 0, &props, &bad), E_INVALIDARG);
  props.pixelFormat.format = DXGI_FORMAT_UNKNOWN;
  // The options are reset so that the unknown format is the only thing left to refuse.
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_NONE;
  EXPECT_EQ(m_dc->CreateBitmap(D2D1_SIZE_U{1, 1}, nullptr, 0, &props, &bad), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

TEST_F(BitmapTest, MemoryLimitAnswersOutOfMemory) {
  // The limit is set relative to what is already in use, so 100 bytes are free whatever the
  // fixture holds. The first 4 x 4 bitmap takes 64 and leaves 36, too few for a second one until
  // the first is released.
  OrvaneD2DSetBitmapMemoryLimit(OrvaneD2DGetBitmapMemoryInUse() + 100);
  CComPtr<ID2D1Bitmap1> small = Bitmap(4, 4, nullptr);  // 64 bytes fit
  EXPECT_TRUE(small);
  CComPtr<ID2D1Bitmap1> big;
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  EXPECT_EQ(m_dc->CreateBitmap(D2D1_SIZE_U{4, 4}, nullptr, 0, &props, &big), E_OUTOFMEMORY);
  // Its 64 bytes must be given back at once, as the same request is repeated on the next line.
  small.Release();
  EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{4, 4}, nullptr, 0, &props, &big));
}

TEST_F(BitmapTest, DrawingFrameErrorsComeBackFromEndDraw) {
  // No BeginDraw came before it, so there is no frame to end.
  EXPECT_EQ(m_dc->EndDraw(), D2DERR_WRONG_STATE);

  CComPtr<ID2D1Bitmap1> notTarget = Bitmap(2, 2, nullptr);
  m_dc->BeginDraw();
  // SetTarget returns nothing, so a bitmap that was not created as a target is reported only when
  // the frame ends.
  m_dc->SetTarget(notTarget);
  m_dc->Clear(nullptr);
  EXPECT_EQ(m_dc->EndDraw(), D2DERR_INVALID_TARGET);

  CComPtr<ID2D1Bitmap1> target = Target(2, 2);
  m_dc->SetTarget(target);
  // The forced error is used up by one EndDraw; the empty frame after it must succeed.
  OrvaneD2DFailNextEndDraw(D2DERR_RECREATE_TARGET);
  m_dc->BeginDraw();
  m_dc->Clear(nullptr);
  EXPECT_EQ(m_dc->EndDraw(), D2DERR_RECREATE_TARGET);
  m_dc->BeginDraw();
  EXPECT_EQ(m_dc->EndDraw(), S_OK);  // once only
}

TEST_F(BitmapTest, SixteenBitBuffersFollowTheDeviceSetting) {
  // Applies to devices created from here on. The fixture's context already exists and keeps its
  // 16-bit support, which the checks below rely on to tell the two apart.
  OrvaneD2DSet16bpcSupport(FALSE, TRUE);
  CComPtr<ID3D11Device> device;
  ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr, 0, nullptr, 0,
                                             D3D11_SDK_VERSION, &device, nullptr, nullptr));
  CComPtr<IDXGIDevice> dxgi;
  device->QueryInterface(&dxgi);
  CComPtr<ID2D1Device> d2d;
  m_factory->CreateDevice(dxgi, &d2d);
  CComPtr<ID2D1DeviceContext> dc;
  d2d->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &dc);
  EXPECT_FALSE(dc->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM));
  EXPECT_TRUE(m_dc->IsBufferPrecisionSupported(D2D1_BUFFER_PRECISION_16BPC_UNORM));
  CComPtr<ID2D1Bitmap1> wide;
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_R16G16B16A16_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  // The same lack of support shows again when a 16-bit bitmap is created on that device.
  EXPECT_EQ(dc->CreateBitmap(D2D1_SIZE_U{1, 1}, nullptr, 0, &props, &wide), D2DERR_UNSUPPORTED_PIXEL_FORMAT);
}

// Frame-sized bitmaps reuse the memory of freed ones: a blank bitmap must still read as zero and a
// bitmap made from pixels must read back exactly those pixels, old contents nowhere.
TEST_F(BitmapTest, ReusedPixelMemoryIsBlankOrFullyWritten) {
  struct {
    DXGI_FORMAT format;
    UINT32 w, h, bpp;
  } cases[] = {{DXGI_FORMAT_B8G8R8A8_UNORM, 512, 512, 4},
               {DXGI_FORMAT_R16G16B16A16_UNORM, 256, 512, 8},
               {DXGI_FORMAT_A8_UNORM, 1027, 1021, 1}};  // rows padded to whole words
  for (const auto& c : cases) {
    // The first two cases take exactly 1,048,576 bytes and the third 1,048,567, so all three are
    // frame-sized.
    const size_t n = size_t(c.w) * c.h * c.bpp;
    std::vector<uint8_t> old(n), fresh(n);
    for (size_t i = 0; i < n; ++i) {
      // The top bit is always set, so no old byte is zero and any left over in a blank bitmap
      // lowers the count of zeros.
      old[i] = static_cast<uint8_t>(0x80 | (i * 7));
      fresh[i] = static_cast<uint8_t>(i * 13 + 1);
    }
    // Later rounds begin with memory freed by the earlier ones, so more than one path of reuse is
    // tried.
    for (int round = 0; round < 3; ++round) {
      { CComPtr<ID2D1Bitmap1> gone = Bitmap(c.w, c.h, old.data(), c.format); }
      CComPtr<ID2D1Bitmap1> blank = Bitmap(c.w, c.h, nullptr, c.format);
      std::vector<uint8_t> bytes = Bytes(blank);
      EXPECT_EQ(std::count(bytes.begin(), bytes.end(), 0), static_cast<long>(n)) << c.format;
      // Released early so that its memory is free again before the next bitmaps are made.
      blank.Release();
      { CComPtr<ID2D1Bitmap1> gone = Bitmap(c.w, c.h, old.data(), c.format); }
      CComPtr<ID2D1Bitmap1> made = Bitmap(c.w, c.h, fresh.data(), c.format);
      EXPECT_TRUE(Bytes(made) == fresh) << c.format;
    }
  }
}

// A whole-bitmap copy shares memory with its source until one of them changes: neither may see
// the other's later drawing, and a mapped copy keeps what it was given.
TEST_F(BitmapTest, WholeCopiesStayApartWhenEitherSideChanges) {
  std::vector<Bgra> first(64 * 64, Bgra{10, 20, 30, 255});
  CComPtr<ID2D1Bitmap1> source = Target(64, 64);
  ASSERT_HRESULT_SUCCEEDED(source->CopyFromMemory(nullptr, first.data(), 64 * 4));
  CComPtr<ID2D1Bitmap1> copy = Target(64, 64);
  ASSERT_HRESULT_SUCCEEDED(copy->CopyFromBitmap(nullptr, source, nullptr));
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1Bitmap1> staging;
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{64, 64}, nullptr, 0, &props, &staging));
  ASSERT_HRESULT_SUCCEEDED(staging->CopyFromBitmap(nullptr, source, nullptr));
  D2D1_MAPPED_RECT mapped{};
  // Mapped before anything is drawn and left mapped, so the pointer has to go on showing the first
  // picture while the source changes.
  ASSERT_HRESULT_SUCCEEDED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped));

  D2D1_COLOR_F red{1, 0, 0, 1};
  m_dc->SetTarget(source);
  m_dc->BeginDraw();
  m_dc->Clear(&red);
  ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
  // The copy, drawn on in part, keeps the rest of the first picture.
  std::vector<Bgra> half(32 * 64, Bgra{0, 200, 0, 255});
  // 32 pixels wide on a 64-pixel target, so only the left half of the copy is painted.
  CComPtr<ID2D1Bitmap1> green = Pixels(32, 64, half);
  m_dc->SetTarget(copy);
  m_dc->BeginDraw();
  m_dc->DrawBitmap(green, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr, nullptr);
  ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
  m_dc->SetTarget(nullptr);

  std::vector<Bgra> s = Read(source), c = Read(copy);
  // Pixels are stored blue first, so opaque red reads as 0, 0, 255, 255.
  EXPECT_EQ(s[0], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(s[64 * 64 - 1], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(c[0], (Bgra{0, 200, 0, 255}));
  // Column 40 of the first row is right of the 32 green columns and must still hold the copied
  // colour.
  EXPECT_EQ(c[40], (Bgra{10, 20, 30, 255}));
  EXPECT_EQ(c[64 * 64 - 1], (Bgra{10, 20, 30, 255}));
  EXPECT_EQ(0, memcmp(mapped.bits, first.data(), 64 * 4));
  // The last row is found through the mapped pitch, which may be wider than 64 x 4 bytes. All rows
  // are alike, so the first row of the input serves for comparison.
  EXPECT_EQ(0, memcmp(mapped.bits + 63 * mapped.pitch, first.data(), 64 * 4));
  // The mapped pointer is valid only until here, so the comparisons come first.
  staging->Unmap();
}

// A cleared target holds its colour without writing it out; every way of reading or drawing over
// it must still find that colour. 300 x 300 is drawn in bands, 8 x 8 in one piece.
TEST_F(BitmapTest, ClearedTargetsReadAndDrawAsTheirColour) {
  const D2D1_COLOR_F clear{0.2f, 0.4f, 0.6f, 1.0f};  // bytes 153, 102, 51, 255
  const Bgra cleared{153, 102, 51, 255};
  // Ways of using a cleared target before its colour has been read. The expected colours below
  // follow from source-over blending with premultiplied pixels: half-transparent red leaves
  // 127/255 of the clear, so blue 153 becomes 76 and red 51 becomes 25 + 128 = 153. Blue 200 at
  // half opacity gives 100 + 76.5, about 177.
  enum Draw { kNothing, kCorner, kWholeTranslucent, kWholeHalfOpacity, kAsSource, kCopiedThenCorner };
  struct {
    Draw draw;
    UINT32 size;
    Bgra first, last;
  } cases[] = {
      {kNothing, 300, cleared, cleared},
      {kCorner, 300, {0, 0, 255, 255}, cleared},
      {kWholeTranslucent, 300, {76, 51, 153, 255}, {76, 51, 153, 255}},
      {kWholeTranslucent, 8, {76, 51, 153, 255}, {76, 51, 153, 255}},
      {kWholeHalfOpacity, 300, {177, 51, 26, 255}, {177, 51, 26, 255}},
      {kAsSource, 300, cleared, cleared},
      {kCopiedThenCorner, 300, {0, 0, 255, 255}, cleared},
  };
  for (const auto& c : cases) {
    const UINT32 n = c.size;
    CComPtr<ID2D1Bitmap1> target = Target(n, n);
    m_dc->SetTarget(target);
    m_dc->BeginDraw();
    m_dc->Clear(&clear);
    // The bitmap that is read at the end; two of the cases replace it with another one.
    CComPtr<ID2D1Bitmap1> result = target;
    if (c.draw == kCorner || c.draw == kCopiedThenCorner) {
      if (c.draw == kCopiedThenCorner) {
        result = Target(n, n);
        // Copied in the middle of the frame, straight after the clear, so the copy has to receive
        // the colour before EndDraw has run.
        ASSERT_HRESULT_SUCCEEDED(result->CopyFromBitmap(nullptr, target, nullptr));
        // The corner now lands on the copy, and the first target must stay as it was cleared.
        m_dc->SetTarget(result);
      }
      CComPtr<ID2D1SolidColorBrush> brush;
      const D2D1_COLOR_F red{1, 0, 0, 1};
      ASSERT_HRESULT_SUCCEEDED(m_dc->CreateSolidColorBrush(&red, nullptr, &brush));
      D2D1_RECT_F corner{0, 0, 10, 10};
      m_dc->FillRectangle(&corner, brush);
    } else if (c.draw == kWholeTranslucent) {
      CComPtr<ID2D1Bitmap1> over = Pixels(n, n, std::vector<Bgra>(size_t(n) * n, Bgra{0, 0, 128, 128}));
      m_dc->DrawBitmap(over, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr, nullptr);
    } else if (c.draw == kWholeHalfOpacity) {
      CComPtr<ID2D1Bitmap1> over = Pixels(n, n, std::vector<Bgra>(size_t(n) * n, Bgra{200, 0, 0, 255}));
      m_dc->DrawBitmap(over, nullptr, 0.5f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr, nullptr);
    } else if (c.draw == kAsSource) {
      result = Target(n, n);
      m_dc->SetTarget(result);
      // Drawn at 0.999 on a blank target, 153 becomes about 152.8 and 255 about 254.7, within the
      // tolerance of 1 used below.
      m_dc->DrawBitmap(target, nullptr, 0.999f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr, nullptr);
    }
    ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    std::vector<Bgra> px = Read(result);
    EXPECT_TRUE(NearBgra(px.front(), c.first, 1)) << c.draw << " " << n;
    EXPECT_TRUE(NearBgra(px.back(), c.last, 1)) << c.draw << " " << n;
    // For 300 x 300 the middle index is 45,000, the start of row 150. That is outside the 10 x 10
    // corner, so it is compared with the last pixel's colour.
    EXPECT_TRUE(NearBgra(px[px.size() / 2], c.last, 1)) << c.draw << " " << n;
    if (c.draw == kCopiedThenCorner) {
      EXPECT_EQ(Read(target).front(), cleared);
    }
  }
}

// An upload known to be opaque, drawn over a whole target, gives the target its pixels; one
// transparent pixel anywhere makes it a blend again. Either way later drawing on one side leaves
// the other as it was.
TEST_F(BitmapTest, OpaqueUploadsCoverAWholeTargetAndStayApart) {
  const D2D1_COLOR_F red{1, 0, 0, 1};
  for (bool hole : {false, true}) {
    std::vector<Bgra> px(200 * 200);
    // Blue follows the index and wraps at 256, so a shifted or misplaced row would not match.
    for (size_t i = 0; i < px.size(); ++i) px[i] = Bgra{static_cast<uint8_t>(i), 40, 80, 255};
    // Row 199, column 150: the hole is in the very last row, so an opacity check that stops early
    // would miss it.
    if (hole) px[199 * 200 + 150] = Bgra{0, 0, 0, 0};
    CComPtr<ID2D1Bitmap1> picture = Pixels(200, 200, px);
    CComPtr<ID2D1Bitmap1> target = Target(200, 200);
    m_dc->SetTarget(target);
    m_dc->BeginDraw();
    m_dc->Clear(&red);
    m_dc->DrawBitmap(picture, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, nullptr, nullptr);
    ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    std::vector<Bgra> drawn = Read(target);
    std::vector<Bgra> expected = px;
    // A fully transparent pixel adds nothing, so the red clear shows through there and nowhere
    // else.
    if (hole) expected[199 * 200 + 150] = Bgra{0, 0, 255, 255};
    EXPECT_TRUE(drawn == expected) << hole;
    m_dc->BeginDraw();
    // Clearing the target again must not reach the picture, even where the two came to share
    // pixels.
    m_dc->Clear(&red);
    ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    EXPECT_TRUE(Read(picture) == px) << hole;
  }
}
