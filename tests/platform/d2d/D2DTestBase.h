// A device context of the software renderer and small bitmaps in and out of it.
#pragma once

#include <gtest/gtest.h>

#include <D2DSoftware.h>
#include <atlbase.h>
#include <d2d1effects.h>

#include <array>
#include <cstdint>
#include <vector>

// HRESULT checks (GoogleTest has them on Windows only).
#ifndef EXPECT_HRESULT_SUCCEEDED
#define EXPECT_HRESULT_SUCCEEDED(expr) EXPECT_GE(static_cast<long>(expr), 0L)
// The ASSERT form returns from the enclosing function, so it fits only functions returning void,
// such as SetUp and test bodies. Helpers below that return a value use the EXPECT form, which
// records the failure and goes on.
#define ASSERT_HRESULT_SUCCEEDED(expr) ASSERT_GE(static_cast<long>(expr), 0L)
#endif
#ifndef EXPECT_FAILED
#define EXPECT_FAILED(expr) EXPECT_LT(static_cast<long>(expr), 0L)
#endif

// Four bytes without padding, in the memory order of a B8G8R8A8 pixel, so vectors of it can be
// handed to CreateBitmap and filled by memcpy.
typedef std::array<uint8_t, 4> Bgra;  // premultiplied B, G, R, A

class D2DTest : public ::testing::Test {
 protected:
  // Builds the chain from Direct3D device through IDXGIDevice and Direct2D device to the context.
  // A failed ASSERT here makes GoogleTest skip the test body, so tests may use m_factory and m_dc
  // without checking them.
  void SetUp() override {
    OrvaneD2DResetSettings();
    ASSERT_HRESULT_SUCCEEDED(D2D1CreateFactory(D2D1_FACTORY_TYPE_MULTI_THREADED, IID_ID2D1Factory1, nullptr,
                                               reinterpret_cast<void**>(&m_factory)));
    CComPtr<ID3D11Device> device;
    ASSERT_HRESULT_SUCCEEDED(D3D11CreateDevice(nullptr, D3D_DRIVER_TYPE_HARDWARE, nullptr,
                                               D3D11_CREATE_DEVICE_BGRA_SUPPORT, nullptr, 0, D3D11_SDK_VERSION, &device,
                                               nullptr, nullptr));
    CComPtr<IDXGIDevice> dxgi;
    ASSERT_HRESULT_SUCCEEDED(device->QueryInterface(&dxgi));
    CComPtr<ID2D1Device> d2d;
    ASSERT_HRESULT_SUCCEEDED(m_factory->CreateDevice(dxgi, &d2d));
    ASSERT_HRESULT_SUCCEEDED(d2d->CreateDeviceContext(D2D1_DEVICE_CONTEXT_OPTIONS_NONE, &m_dc));
    // Coordinates now count pixels whatever the DPI, which lets tests index the pixels they read
    // back directly.
    m_dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
  }
  // GoogleTest runs this even when a failed ASSERT has left the test body early, before lines of
  // its own that put settings back.
  void TearDown() override { OrvaneD2DResetSettings(); }

  // Rows in data must be packed, as the pitch passed on is w * bpp. A null data pointer creates
  // the bitmap without initial pixels, which is how Target uses it.
  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 w, UINT32 h, const void* data, DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM,
                               D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS_NONE) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{format, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
    UINT32 bpp = format == DXGI_FORMAT_A8_UNORM ? 1 : format == DXGI_FORMAT_R16G16B16A16_UNORM ? 8 : 4;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, data, w * bpp, &props, &b));
    return b;
  }
  CComPtr<ID2D1Bitmap1> Pixels(UINT32 w, UINT32 h, const std::vector<Bgra>& px) { return Bitmap(w, h, px.data()); }
  CComPtr<ID2D1Bitmap1> Target(UINT32 w, UINT32 h, DXGI_FORMAT format = DXGI_FORMAT_B8G8R8A8_UNORM) {
    return Bitmap(w, h, nullptr, format, D2D1_BITMAP_OPTIONS_TARGET);
  }
  // The stored bytes of a bitmap, rows packed.
  std::vector<uint8_t> Bytes(ID2D1Bitmap1* bitmap) {
    // A target cannot be mapped, so the pixels go through a second bitmap of the same size and
    // format that the CPU may read. Direct2D accepts CPU_READ only together with CANNOT_DRAW.
    D2D1_SIZE_U size = bitmap->GetPixelSize();
    D2D1_BITMAP_PROPERTIES1 props{bitmap->GetPixelFormat(), 96, 96,
                                  static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                  nullptr};
    CComPtr<ID2D1Bitmap1> staging;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(size, nullptr, 0, &props, &staging));
    EXPECT_HRESULT_SUCCEEDED(staging->CopyFromBitmap(nullptr, bitmap, nullptr));
    D2D1_MAPPED_RECT mapped;
    EXPECT_HRESULT_SUCCEEDED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped));
    DXGI_FORMAT f = bitmap->GetPixelFormat().format;
    UINT32 bpp = f == DXGI_FORMAT_A8_UNORM ? 1 : f == DXGI_FORMAT_R16G16B16A16_UNORM ? 8 : 4;
    std::vector<uint8_t> out;
    // The mapped pitch may exceed the row's own bytes, so rows are copied one by one without their
    // padding. A 3-pixel BGRA row gives 12 bytes whatever the pitch.
    for (UINT32 y = 0; y < size.height; ++y)
      out.insert(out.end(), mapped.bits + y * mapped.pitch, mapped.bits + y * mapped.pitch + size.width * bpp);
    staging->Unmap();
    return out;
  }
  // For four-byte formats: a 3 x 2 bitmap gives 24 bytes and so 6 pixels, with pixel (x, y) at y *
  // 3 + x.
  std::vector<Bgra> Read(ID2D1Bitmap1* bitmap) {
    std::vector<uint8_t> b = Bytes(bitmap);
    std::vector<Bgra> out(b.size() / 4);
    memcpy(out.data(), b.data(), b.size());
    return out;
  }
  // Draws an image into a new target of the given size and reads it back.
  std::vector<Bgra> Draw(ID2D1Image* image, UINT32 w, UINT32 h, const D2D1_POINT_2F* offset = nullptr,
                         const D2D1_RECT_F* rect = nullptr) {
    CComPtr<ID2D1Bitmap1> target = Target(w, h);
    m_dc->BeginDraw();
    m_dc->SetTarget(target);
    // A null colour clears to transparent black, so pixels the image does not reach read back as
    // zeros.
    m_dc->Clear(nullptr);
    m_dc->DrawImage(image, offset, rect);
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    return Read(target);
  }
  std::vector<Bgra> DrawEffect(ID2D1Effect* effect, UINT32 w, UINT32 h, const D2D1_POINT_2F* offset = nullptr,
                               const D2D1_RECT_F* rect = nullptr) {
    CComPtr<ID2D1Image> output;
    effect->GetOutput(&output);
    return Draw(output, w, h, offset, rect);
  }
  CComPtr<ID2D1Effect> Effect(REFCLSID id) {
    CComPtr<ID2D1Effect> e;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateEffect(id, &e));
    return e;
  }
  static std::vector<Bgra> Fill(size_t n, Bgra v) { return std::vector<Bgra>(n, v); }
  // A deterministic premultiplied picture.
  static std::vector<Bgra> Noise(size_t n, unsigned seed = 7) {
    std::vector<Bgra> out(n);
    unsigned v = seed;
    for (auto& p : out) {
      v = v * 1103515245u + 12345u;
      // Scaling the colours by this alpha keeps them at or below it, as premultiplied pixels
      // require: a sample of 200 with alpha 128 gives 200 * 128 / 255 = 100.
      uint8_t a = static_cast<uint8_t>(v >> 24);
      for (int c = 0; c < 3; ++c) {
        v = v * 1103515245u + 12345u;
        p[c] = static_cast<uint8_t>(((v >> 16) & 0xFF) * a / 255);
      }
      p[3] = a;
    }
    return out;
  }

  CComPtr<ID2D1Factory1> m_factory;
  CComPtr<ID2D1DeviceContext> m_dc;
};

// Compares channel by channel; a tolerance of 0 asks for equality. The unary plus in the message
// turns the bytes into ints, which would otherwise print as characters.
inline ::testing::AssertionResult NearBgra(const Bgra& actual, const Bgra& expected, int tolerance) {
  for (int c = 0; c < 4; ++c)
    if (std::abs(actual[c] - expected[c]) > tolerance)
      return ::testing::AssertionFailure() << "got {" << +actual[0] << "," << +actual[1] << "," << +actual[2] << ","
                                           << +actual[3] << "} want {" << +expected[0] << "," << +expected[1] << ","
                                           << +expected[2] << "," << +expected[3] << "}";
  return ::testing::AssertionSuccess();
}
