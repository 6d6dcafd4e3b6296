// Headless renders of small canvases: the process-wide DIB factory, the Direct2D manager, one
// software context, pictures of one colour, and pixels of composed frames read back (rows
// bottom-up, as the frames are composed). The test's application context (m_app) holds the open
// project's display area, a 64 x 48 canvas of the colour Background().
#pragma once

#include <gtest/gtest.h>

#include <D2DSoftware.h>

#include <array>
#include <cstdlib>
#include <memory>

#include "CanvasDimensionSettings.h"
#include "Dib.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "ImageProperty.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "d2d1helper.h"
#include "support/TestAppContext.h"

// B, G, R, A as stored (premultiplied).
struct RendererPx {
  RendererPx(int b, int g, int r, int a) : v{b, g, r, a} {}
  int operator[](int i) const { return v[i]; }
  std::array<int, 4> v;
};

class LayerRendererTest : public ::testing::Test {
 protected:
  void SetUp() override {
    OrvaneD2DResetSettings();
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(m_context, device, dxgi, false, false);
    ASSERT_TRUE(m_context);
    m_stack = std::make_shared<CMXMultiLayerManager>();
    m_renderer.SetLayerStack(m_stack);
    Background() = RGB(0, 0, 255);
    m_app.SetValue(AppCanvasSettingsSource, [] {
      auto settings = std::make_shared<CCanvasDimensionSettings>(64, 48);
      settings->SetBackgroundColor(Background());
      return settings;
    });
  }
  void TearDown() override {
    m_renderer.SetLayerStack(nullptr);
    m_stack.reset();
    m_context.reset();
    CDirect2DManager::DestroyInstance();
    // The DIB factory stays: the other tests of this program take it as made once per process.
    OrvaneD2DResetSettings();
  }
  static COLORREF& Background() {
    static COLORREF colour = 0;
    return colour;
  }
  // A 32-bit picture of one opaque colour.
  static CDIBHandle Picture(int w, int h, COLORREF colour) {
    CDIBHandle d;
    CDIBFactory::GetInstance()->GetDIB(d, w, h, 32);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        BYTE* p = d->GetBits() + y * d->GetStride() + x * 4;
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour), p[3] = 255;
      }
    return d;
  }
  // A clip on group `group` covering [0 s, 10 s), placed by its image property.
  LayerId AddClip(int group, const CDIBHandle& picture, CImageProperty* property, int framePending = 0) {
    while (m_stack->CountGroups() <= group) m_stack->AddGroup(m_stack->CountGroups());
    CMXLayerDesc desc;
    desc.image = picture;
    desc.begin = CTimeStamp(0, 0, 30);
    desc.duration = CTimeStamp(10, 0, 30);
    desc.imageProperty = property;
    int g = m_stack->AddLayer(desc, group, framePending);
    return MakeLayerId(g, static_cast<int>(m_stack->GetGroup(g)->layers.size()) - 1);
  }
  CComPtr<ID2D1Bitmap1> Render(SIZE output = SIZE{64, 48}, POINT offset = POINT{0, 0}, float scale = 1.0f,
                               SIZE canvas = SIZE{64, 48}, CTimeStamp time = CTimeStamp(1, 0, 30), int watermark = 0) {
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> frame = m_renderer.RenderFrame(m_context, output, offset, scale, canvas, time, watermark);
    m_context->EndDraw();
    return frame;
  }
  CDIBHandle ReadBack(ID2D1Bitmap1* frame) {
    CDIBHandle dib;
    if (frame) m_context->GetDIBFromD2DBitmap(dib, frame, false);
    return dib;
  }
  // The pixel at x of frame row y (row 0 is the picture's bottom row).
  static RendererPx PixelAt(const CDIBHandle& dib, int x, int y) {
    const BYTE* p = dib->GetBits() + y * dib->GetStride() + x * 4;
    return RendererPx{p[0], p[1], p[2], p[3]};
  }
  static bool Near(const RendererPx& a, const RendererPx& b, int tolerance = 2) {
    for (int i = 0; i < 4; ++i)
      if (std::abs(a[i] - b[i]) > tolerance) return false;
    return true;
  }
  static RendererPx Opaque(COLORREF c) { return RendererPx{GetBValue(c), GetGValue(c), GetRValue(c), 255}; }

  CTestAppContext m_app;
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  std::shared_ptr<CMXMultiLayerManager> m_stack;
  CMXLayerRenderer m_renderer;
};

inline std::ostream& operator<<(std::ostream& os, const RendererPx& p) {
  return os << "{" << p[0] << ", " << p[1] << ", " << p[2] << ", " << p[3] << "}";
}
