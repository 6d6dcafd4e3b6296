// The canvas view as a person sees it: a 400 x 300 display area in a view of 420 x 320 client
// pixels at zoom 100 % (the area's top-left at client (10, 10)), headless, with two pictures and
// a caption on a layer stack whose document records the undo steps, and the move tool installed.
#pragma once

#include <gtest/gtest.h>

#include <D2DSoftware.h>

#include <memory>

#include "CanvasDimensionSettings.h"
#include "Dib.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "ImageProperty.h"
#include "MXEditablePreviewWnd.h"
#include "MXLayerRenderer.h"
#include "MXMoveTool.h"
#include "MXMultiLayerManager.h"
#include "PreviewTestProject.h"
#include "UserTestDriver.h"
#include "support/DisplayedPixel.h"
#include "support/TestAppContext.h"
#include "support/TestClock.h"

class CRecordingPreviewDocument : public CPreviewTestProject {
 public:
  struct Step {
    int elementId;
    bool rotation;
    MXLayerMatrix before, after;
    float oldDegrees, newDegrees;
  };
  std::vector<Step> steps;
  bool captionShown = false;  // the caption text is a stand-in: it is never drawn
  bool IsCaptionShownAt(int, const CTimeStamp&) override { return captionShown; }
  void UpdateImageRotation(int id, float oldDegrees, float newDegrees) override {
    steps.push_back(Step{id, true, {}, {}, oldDegrees, newDegrees});
  }
  void UpdateImageTransform(int id, const MXLayerMatrix& before, const MXLayerMatrix& after) override {
    steps.push_back(Step{id, false, before, after, 0, 0});
  }
};

class CanvasViewTest : public ::testing::Test {
 protected:
  static constexpr int kAreaW = 400, kAreaH = 300;
  static constexpr int kClientW = 420, kClientH = 320;
  static constexpr COLORREF kBackground = RGB(0, 128, 0);
  static constexpr COLORREF kRed = RGB(255, 0, 0), kBlue = RGB(0, 0, 255);

  void SetUp() override {
    OrvaneD2DResetSettings();
    CUserTestDriver::ResetInput();
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    m_settings = std::make_shared<CCanvasDimensionSettings>(kAreaW, kAreaH);
    m_settings->SetBackgroundColor(kBackground);
    auto settings = m_settings;
    m_app.SetValue(AppCanvasSettingsSource, [settings] { return settings; });

    m_document.playhead = CTimeStamp(1, 0, 30);
    m_stack = std::make_shared<CMXMultiLayerManager>(&m_document);
    m_renderer = std::make_shared<CMXLayerRenderer>();
    m_renderer->SetLayerStack(m_stack);
    // Picture A 200 x 100 at (50, 50), picture B 100 x 100 at (200, 100) above it (they overlap
    // in (200..250, 100..150)), a caption above both.
    m_a = AddPicture(0, 11, 200, 100, 50, 50, kRed, m_propertyA);
    m_b = AddPicture(1, 12, 100, 100, 200, 100, kBlue, m_propertyB);
    m_stack->AddGroup(2);
    CMXLayerDesc caption;
    caption.begin = CTimeStamp(0, 0, 30);
    caption.duration = CTimeStamp(10, 0, 30);
    caption.elementId = 13;
    caption.captionSource = &m_captionText;
    m_stack->AddLayer(caption, 2, 1);

    m_frame.CreateEx(0, AfxRegisterWndClass(0), u"Canvas test", WS_POPUP | WS_VISIBLE, CRect(0, 0, 500, 400),
                     nullptr, 0);
    m_view = new CMXEditablePreviewWnd(nullptr);
    m_view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 10, 10), &m_frame, 1);
    // The client edge takes 2 pixels a side.
    m_view->SetWindowPos(nullptr, 0, 0, kClientW + 4, kClientH + 4, SWP_NOZORDER);
    m_view->SetRenderer(m_renderer);
    m_view->SetSelectElementHandler([this](int32_t id) {
      m_selections.push_back(id);
      return m_acceptSelection;
    });
    m_view->CenterOnCanvas();
    m_view->SetMoveTool(true);
    Paint();
  }
  void TearDown() override {
    if (m_view) {
      m_view->DestroyWindow();
      delete m_view;
    }
    m_frame.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
    m_renderer->SetLayerStack(nullptr);
    m_stack.reset();
    CDirect2DManager::DestroyInstance();
    OrvaneD2DResetSettings();
  }

  LayerId AddPicture(int group, int elementId, int w, int h, int x, int y, COLORREF colour, CImageProperty& property) {
    while (m_stack->CountGroups() <= group) m_stack->AddGroup(m_stack->CountGroups());
    CDIBHandle d;
    CDIBFactory::GetInstance()->GetDIB(d, w, h, 32);
    for (int row = 0; row < h; ++row)
      for (int column = 0; column < w; ++column) {
        BYTE* p = d->GetBits() + row * d->GetStride() + column * 4;
        p[0] = GetBValue(colour), p[1] = GetGValue(colour), p[2] = GetRValue(colour), p[3] = 255;
      }
    CMXLayerDesc desc;
    desc.image = d;
    desc.begin = CTimeStamp(0, 0, 30);
    desc.duration = CTimeStamp(10, 0, 30);
    desc.elementId = elementId;
    desc.isStill = 1;
    desc.imageProperty = &property;
    desc.offsetX = x;
    desc.offsetY = kAreaH - y - h;  // placements are y up from the area's bottom
    int g = m_stack->AddLayer(desc, group, 0);
    return MakeLayerId(g, static_cast<int>(m_stack->GetGroup(g)->layers.size()) - 1);
  }

  void SetAlignPoints(LayerId id, float x, float y, float w, float h) {
    auto c = [&](float px, float py) { return m_view->CanvasToClient(MXLayerPoint{px, py}); };
    m_stack->SetLayerAlignPoints(id, {c(x, y), c(x + w, y), c(x + w, y + h), c(x, y + h), c(x + w / 2, y + h / 2)});
  }
  CMXMoveTool* Tool() { return dynamic_cast<CMXMoveTool*>(m_view->GetTool()); }
  // As the controller does on selection: the tool re-reads the layer, and its guides list the
  // pictures at the playhead (with their corners and centres in client coordinates) and the view.
  void Select(LayerId id) {
    m_stack->SelectLayerByElementId(m_stack->GetLayerElementId(id));
    Tool()->Reset();
    std::vector<CRefHandle<CMXLayer>> layers;
    for (const CRefHandle<CMXLayer>& layer : m_stack->CollectLayersAtPlayhead()) {
      if (layer->IsCaption()) continue;
      layers.push_back(layer);
    }
    SetAlignPoints(m_a, 50, 50, 200, 100);
    SetAlignPoints(m_b, 200, 100, 100, 100);
    m_view->SetAlignees(layers);
    Paint();
  }
  void Paint() {
    m_view->InvalidateRect(nullptr, FALSE);
    m_view->UpdateWindow();
    CUserTestDriver::PumpUntilIdle();
  }
  // Client (display-area pixels + 10) to screen.
  POINT Screen(int x, int y) {
    POINT p{x, y};
    ::ClientToScreen(m_view->m_hWnd, &p);
    return p;
  }
  void Move(int x, int y) {
    POINT p = Screen(x, y);
    CUserTestDriver::MouseMove(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  void Press(int x, int y) {
    CTestClock::Advance(1000);
    Move(x, y);
    POINT p = Screen(x, y);
    CUserTestDriver::MouseDown(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  // A left drag in client coordinates through a midpoint.
  void Drag(int x0, int y0, int x1, int y1, bool paintMidway = false) {
    Press(x0, y0);
    POINT p;
    Move((x0 + x1) / 2, (y0 + y1) / 2);
    Move(x1, y1);
    if (paintMidway) return;
    p = Screen(x1, y1);
    CUserTestDriver::MouseUp(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  void Release(int x, int y) {
    POINT p = Screen(x, y);
    CUserTestDriver::MouseUp(p.x, p.y);
    CUserTestDriver::PumpUntilIdle();
  }
  DWORD Pixel(int x, int y) { return DisplayedPixel(m_view->m_hWnd, x, y); }
  static bool Near(DWORD argb, COLORREF expected, int tolerance = 8) {
    const int r = (argb >> 16) & 0xFF, g = (argb >> 8) & 0xFF, b = argb & 0xFF;
    return std::abs(r - GetRValue(expected)) <= tolerance && std::abs(g - GetGValue(expected)) <= tolerance &&
           std::abs(b - GetBValue(expected)) <= tolerance;
  }
  // The outline corner i in client coordinates.
  MXLayerPoint Corner(int i) { return m_view->CanvasToClient(Tool()->GetQuad()[i]); }

  CTestClock m_clock;  // presses a second apart: never a double click
  CTestAppContext m_app;
  std::shared_ptr<CCanvasDimensionSettings> m_settings;
  CRecordingPreviewDocument m_document;
  CImageProperty m_propertyA, m_propertyB;
  int m_captionText = 0;
  std::shared_ptr<CMXMultiLayerManager> m_stack;
  std::shared_ptr<CMXLayerRenderer> m_renderer;
  LayerId m_a = 0, m_b = 0;
  CWnd m_frame;
  CMXEditablePreviewWnd* m_view = nullptr;
  std::vector<int32_t> m_selections;
  bool m_acceptSelection = true;
};
