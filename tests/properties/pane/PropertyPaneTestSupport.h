// The properties pane on a small project: a host window at the screen origin holding the pane,
// the document's notifications passed to it as the frame passes them, a recording canvas, and
// helpers that select clips, add adjustment-layer bars and drag sliders with injected input.
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "DocumentCommandSink.h"
#include "FilterProperty.h"
#include "LayerPropertyController.h"
#include "PropertyCanvas.h"
#include "PropertyLayer.h"
#include "PropertySubWnd.h"
#include "PropertyPaneDriving.h"
#include "PropertyWnd.h"
#include "UserTestDriver.h"
#include "commands/CommandTestSupport.h"
#include "support/TestClock.h"

class CRecordingCanvas : public IPropertyCanvas {
 public:
  void Repaint() override { ++repaints; }
  void ApplyToolValue(int operation, int value, int final) override { tool.push_back({operation, value, final}); }
  struct ToolValue {
    int operation, value, final;
  };
  int repaints = 0;
  std::vector<ToolValue> tool;
};

// Passes the document's notifications to the pane, as the main frame does.
class CPaneNotificationRelay : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData* data) override {
    if (pane != nullptr) pane->OnDocumentNotification(document, data);
  }
  CPropertyWnd* pane = nullptr;
  CTDocument* document = nullptr;
};

class PropertyPaneTest : public CommandTest {
 protected:
  static constexpr int kPaneHeight = 600;
  CTestClock m_clock;

  void SetUp() override {
    CommandTest::SetUp();
    CDocumentCommandSink::Register(m_app);
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_host.CreateEx(0, nullptr, u"host", WS_POPUP | WS_VISIBLE, 0, 0, 330, 900, nullptr, nullptr));
    m_pane.SetCanvasWnd(&m_canvas);
    ASSERT_TRUE(CreateRegisteredChild(&m_pane, PROPERTYWND_CLASSNAME, &m_host, CRect(0, 0, 320, kPaneHeight), 2112,
                                      WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN));
    m_relay.pane = &m_pane;
    m_relay.document = doc.get();
    doc->Attach(&m_relay);
    NewProject(1);
    Pump();
  }
  void TearDown() override {
    m_relay.pane = nullptr;
    if (m_pane.m_hWnd) m_pane.DestroyWindow();
    m_host.DestroyWindow();
    Pump();
    m_app.Clear(AppEditCommandSink);
    CUserTestDriver::ResetInput();
    CommandTest::TearDown();
  }
  // Dispatches everything queued, PreTranslateMessage first, as the program's message loop does.
  void Pump() {
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) continue;
      if (!CWnd::WalkPreTranslateTree(m_host.m_hWnd, &msg)) {
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
      }
    }
  }

  CTElement* ImageClip(int begin = 0, int end = 10) { return AddClip(doc->GetTrack(1), 3, Sec(begin), Sec(end)); }
  // A committed bar of the filter id over [begin, end) seconds, its row created at the bottom.
  CFilterProperty* Bar(CTElement* clip, int filterId, int begin, int end) {
    return AddFilterBar(clip, filterId, Sec(begin), Sec(end));
  }
  void Select(std::vector<CTElement*> clips) {
    doc->SelectAllElements(0);
    for (CTElement* clip : clips) clip->SetSelected(1);
    doc->NotifySelectionChanged(1);
    Pump();
  }
  template <class T>
  T* Page(int kind) {
    return dynamic_cast<T*>(m_pane.FindPage(kind));
  }
  // The visible pages from the top: "kind@top" each, in the order they stand.
  std::string Stack() {
    std::vector<std::pair<int, int>> shown;
    for (CPropertySubWnd* page : m_pane.GetPages())
      if (page->IsWindowVisible()) shown.push_back({page->GetTop(), page->GetKind()});
    std::sort(shown.begin(), shown.end());
    std::string out;
    for (auto& [top, kind] : shown) out += std::to_string(kind) + "@" + std::to_string(top) + " ";
    return out;
  }
  static std::string Title(CWnd* page) {
    CString text;
    page->GetWindowText(text);
    return CommandTestText(text);
  }
  static CPoint TrackPoint(CFancySlider& slider, int v) { return SliderTrackPoint(slider, v); }
  // Presses the track at the first value, moves through the others and releases at the last.
  void Drag(CFancySlider& slider, const std::vector<int>& values, const std::function<void()>& eachStep = {}) {
    DragSlider(slider, values, [this] { Pump(); }, eachStep);
  }
  void ClickWindow(CWnd& wnd) {
    CRect r;
    wnd.GetWindowRect(&r);
    CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
    Pump();
  }

  CWnd m_host;
  CPropertyWnd m_pane;
  CRecordingCanvas m_canvas;
  CPaneNotificationRelay m_relay;
};
