// The frame's produce, options, recorder and display-scale commands, started from the title bar
// with injected input where the title bar has a button, the canvas being a recording fake.
#include "AppFixture.h"
#include "CaptionButton.h"
#include "CaptionButtonManager.h"
#include "CanvasWnd.h"
#include "FrameCanvas.h"
#include "ShellExtras.h"
#include "CanvasDimensionSettings.h"
#include "ProduceWizard.h"
#include "AppNames.h"
#include "Utf.h"

namespace {

// Each command the frame sends is appended to calls as a short string, so a test can compare the
// exact sequence and also see that nothing extra was sent. GetZoom leaves no trace in the list; it
// returns the zoom field, which a test sets beforehand to choose what the frame reads.
class CRecordingCanvas : public IFrameCanvas {
 public:
  std::vector<std::string> calls;
  double zoom = 1.0;
  void UpdateZoom(BOOL redraw) override { calls.push_back(redraw ? "zoom redraw" : "zoom"); }
  double GetZoom() const override { return zoom; }
  void OnDisplaySettingsChanged() override { calls.push_back("settings"); }
  void InvalidateAll() override { calls.push_back("invalidate"); }
  void SetToolMode(int mode) override { calls.push_back("tool " + std::to_string(mode)); }
};



}  // namespace

class FrameCommands : public AppFixture {
 protected:
  // Start is checked with EXPECT_TRUE because the ASSERT macros of GoogleTest return without a
  // value and so do not compile in a function that returns a pointer.
  CMontrixFrame* StartRestored() {
    EXPECT_TRUE(Start());
    CMontrixFrame* frame = Frame();
    frame->SetCanvasCommands(&m_canvas);
    frame->ShowWindow(SW_RESTORE);
    frame->SetWindowPos(nullptr, 100, 50, 1280, 860, SWP_NOZORDER);
    // The frame is repainted at once and the queue drained, so clicks start from a title bar drawn
    // at the new size.
    frame->RedrawWindow(nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    CUserTestDriver::PumpUntilIdle();
    return frame;
  }
  // m_canvas belongs to the fixture while the frame holds only a pointer to it, so the pointer is
  // cleared before the base class tears the application down. Frame() can be null here when the
  // start failed.
  void TearDown() override {
    if (Frame()) Frame()->SetCanvasCommands(nullptr);
    AppFixture::TearDown();
  }
  void ClickButton(int id) {
    CRect window;
    Frame()->GetWindowRect(&window);
    // The button rectangle is relative to the window's top-left corner, while the injected mouse
    // input takes screen coordinates. With the window at (100, 50), a button centred on (20, 10)
    // is clicked at (120, 60).
    CPoint at = window.TopLeft() + CCaptionButtonManager::GetInstance()->GetButtonRect(id).CenterPoint();
    CUserTestDriver::MouseMove(at.x, at.y);
    CUserTestDriver::Click(at.x, at.y);
    CUserTestDriver::PumpUntilIdle();
  }
  CString ScaleText() { return CCaptionButtonManager::GetInstance()->FindButton(10)->GetText(); }
  // GetMenuState returns a set of flags, so callers test the MF_CHECKED bit. For an item that does
  // not exist it returns all bits set, which would read as checked.
  UINT FitState() { return Frame()->GetDisplayScaleMenu().GetMenuState(ID_DISPLAY_SCALE_FIT, MF_BYCOMMAND); }
  CRecordingCanvas m_canvas;
};

TEST_F(FrameCommands, ProduceWithNothingToProduceSaysSo) {
  CMontrixFrame* frame = StartRestored();
  CString title, text;
  bool wizard = false;
  {
    // The step is set up before the click, because the box has to be answered while the click is
    // still being handled. It returns false as long as no dialog exists, and it reads the title
    // and class before pressing OK, while the box is still there.
    CTimerSteps steps({[&] {
                         HWND box = CUserTestDriver::FindDialog();
                         if (!box) return false;
                         WCHAR buffer[256] = {};
                         ::GetWindowTextW(box, buffer, 256);
                         title = buffer;
                         // FromHandlePermanent gives null for a window without an MFC object of
                         // its own, so the pointer is tested before IsKindOf is called on it.
                         wizard = CWnd::FromHandlePermanent(box) &&
                                  CWnd::FromHandlePermanent(box)->IsKindOf(RUNTIME_CLASS(CProduceWizard));
                         return CUserTestDriver::PressDialogButton(box, IDOK) != FALSE;
                       }},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    ClickButton(14);
  }
  EXPECT_EQ(title, GetAppName());
  EXPECT_FALSE(wizard);
  EXPECT_TRUE(frame->IsWindowVisible());
  EXPECT_FALSE(m_app->IsProducing());
}

TEST_F(FrameCommands, DisplayScaleCommandsSetTheTextTheFitMarkAndTheZoom) {
  CMontrixFrame* frame = StartRestored();
  // Before any command the title bar shows the real canvas pane's fit zoom.
  auto* canvas = dynamic_cast<CCanvasWnd*>(frame->GetCanvasWnd());
  ASSERT_TRUE(canvas);
  EXPECT_EQ(ScaleText(), canvas->GetZoomText());
  EXPECT_NE(ScaleText(), CString(u"100%"));
  frame->SendMessage(WM_COMMAND, 10012, 0);
  EXPECT_EQ(ScaleText(), CString(u"200%"));
  EXPECT_EQ(FitState() & MF_CHECKED, 0u);
  // Exactly one call is expected: a fixed scale updates the zoom once, with redraw on.
  EXPECT_EQ(m_canvas.calls, std::vector<std::string>{"zoom redraw"});
  auto settings = GetAppCanvasDimensionSettings();
  ASSERT_TRUE(settings);
  EXPECT_FALSE(settings->IsFitToWindow());
  // 0.4375 is 43.75 percent, which the title bar shows rounded to one decimal as 43.8%.
  m_canvas.zoom = 0.4375;
  frame->SendMessage(WM_COMMAND, ID_DISPLAY_SCALE_FIT, 0);
  EXPECT_EQ(ScaleText(), CString(u"43.8%"));
  EXPECT_NE(FitState() & MF_CHECKED, 0u);
  EXPECT_TRUE(settings->IsFitToWindow());
  struct {
    UINT command;
    const char16_t* text;
  } cases[] = {{10008, u"25%"}, {10009, u"50%"}, {10010, u"75%"}, {10011, u"100%"}, {10013, u"300%"}};
  for (const auto& c : cases) {
    frame->SendMessage(WM_COMMAND, c.command, 0);
    EXPECT_EQ(ScaleText(), CString(c.text)) << c.command;
  }
  // The canvas's own zoom changes come back through the menu state.
  frame->SetDisplayScaleMenuState(1, u"61.2%");
  EXPECT_EQ(ScaleText(), CString(u"61.2%"));
  EXPECT_NE(FitState() & MF_CHECKED, 0u);
}

TEST_F(FrameCommands, RecordStartsTheRecorderBesideTheEditorAndTheToolsReachTheCanvas) {
  CMontrixFrame* frame = StartRestored();
  std::vector<std::u16string> started;
  // The hook takes the place of the real launch and collects the arguments. It refers to the local
  // vector, so it has to be removed before this test returns.
  ShellSetLaunchHook([&](const std::vector<std::u16string>& argv, const std::u16string&) {
    started.insert(started.end(), argv.begin(), argv.end());
    return TRUE;
  });
  ClickButton(12);
  ClickButton(11);
  EXPECT_EQ(m_canvas.calls, (std::vector<std::string>{"tool 1", "tool 0"}));
  // "OrvaneCapture 3.exe" of the program folder is the recorder built beside the test; without
  // it nothing starts, and the editor is minimised all the same.
  const std::string recorder = ProgramFolder() + "/orvane-capture";
  ClickButton(9);
  ShellSetLaunchHook(nullptr);
  if (access(recorder.c_str(), X_OK) == 0)
    EXPECT_EQ(started, (std::vector<std::u16string>{Utf8ToUtf16(recorder)}));
  else
    EXPECT_TRUE(started.empty());
  EXPECT_TRUE(frame->IsIconic());
}

TEST_F(FrameCommands, OptionsRepaintTheCanvasOnlyAfterOk) {
  CMontrixFrame* frame = StartRestored();
  // The calls of both rounds gather in one list. Cancel comes first, so the single "invalidate"
  // expected after the loop can only be right if one of the two rounds added nothing.
  for (int button : {IDCANCEL, IDOK}) {
    bool shown = false;
    CTimerSteps steps({[&] {
                         HWND box = CUserTestDriver::FindDialog();
                         if (!box) return false;
                         shown = true;
                         return CUserTestDriver::PressDialogButton(box, button) != FALSE;
                       }},
                      [] {
                        if (HWND box = CUserTestDriver::FindDialog()) ::EndDialog(box, IDCANCEL);
                      });
    frame->SendMessage(WM_COMMAND, ID_TOOLS_OPTIONS, 0);
    EXPECT_TRUE(shown);
    // FellBack tells whether the fallback had to close the dialog; it must be false, so that the
    // button pressed by the step is what ended it.
    EXPECT_FALSE(steps.FellBack());
  }
  EXPECT_EQ(m_canvas.calls, std::vector<std::string>{"invalidate"});
}
