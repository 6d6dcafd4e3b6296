// The canvas pane's zoom: fit to the pane or a display-scale step, and the wheel's steps.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "CanvasDimensionSettings.h"
#include "CanvasWnd.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "UserTestDriver.h"
#include "support/TestAppContext.h"

namespace {

// Drives a real canvas pane inside a hidden popup frame and checks the zoom it works out, the
// scale text it reports, and how it passes pan, rotation and editing modes to its preview window.
// Tests change the shared settings object or send the pane a size or message, then read the result
// from the preview window, the settings and the list of reported texts. The settings source must
// be in place before the pane is created.
class CanvasWndTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_settings = std::make_shared<CCanvasDimensionSettings>(1920, 1080);
    auto settings = m_settings;
    m_app.SetValue(AppCanvasSettingsSource, [settings] { return settings; });
    m_frame.CreateEx(0, AfxRegisterWndClass(0), u"canvas", WS_POPUP, CRect(0, 0, 2100, 1300), nullptr, 0);
    m_canvas = std::make_unique<CCanvasWnd>();
    // Set before Create, so that a report made during creation is recorded too.
    m_canvas->SetDisplayScaleHandler([this](int fit, const CString& text) { m_shown.push_back({fit, text}); });
    ASSERT_TRUE(m_canvas->Create(u"OrvaneMXCanvasTest", &m_frame, CRect(0, 0, 100, 100), 1001,
                                 WS_CHILD | WS_VISIBLE));
  }
  void TearDown() override {
    // The child window goes before its C++ object and before the parent frame; the pump then
    // handles what the destruction left queued.
    m_canvas->DestroyWindow();
    m_canvas.reset();
    m_frame.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
  }
  void Size(int w, int h) { m_canvas->SetWindowPos(nullptr, 0, 0, w, h, SWP_NOZORDER); }
  // Zoom in ten-thousandths: 5104 is 51.04 %. The denominator is checked at each call, since the
  // tests compare the numerator alone.
  int Factor() {
    int num = 0, den = 0;
    m_canvas->GetPreviewWnd()->GetZoom(num, den);
    EXPECT_EQ(den, 10000);
    return num;
  }
  // The delta travels in the high word, so -120 goes as 0xFF88 and has to be read back as signed.
  // SendMessage returns after handling, so no pump is needed.
  void Wheel(int delta) { m_canvas->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, delta), 0); }

  struct Shown {
    int fit;
    CString text;
  };
  CTestAppContext m_app;
  // The same object the pane gets through the application, so a test can set the mode here and
  // read back the percent the pane stores.
  std::shared_ptr<CCanvasDimensionSettings> m_settings;
  CWnd m_frame;
  std::unique_ptr<CCanvasWnd> m_canvas;
  // Grows over a whole test; checks look at the last entry or at the count.
  std::vector<Shown> m_shown;
};

TEST_F(CanvasWndTest, OwnsTheControllerAndThePreviewWindowThatFillsIt) {
  ASSERT_TRUE(m_canvas->GetPreviewController());
  EXPECT_EQ(m_app.Get(AppPreviewController), m_canvas->GetPreviewController()) << "the application's share";
  ASSERT_TRUE(m_canvas->GetPreviewWnd());
  Size(640, 360);
  CRect r;
  m_canvas->GetPreviewWnd()->GetWindowRect(&r);
  EXPECT_EQ(r.Width(), 640);
  EXPECT_EQ(r.Height(), 360);
  EXPECT_TRUE(m_canvas->GetPreviewController()->GetRenderer()) << "attached";
}

// The smaller ratio wins after 20 pixels are taken off each side length: 1000 x 600 gives 980 /
// 1920 = 0.5104 against 580 / 1080 = 0.537, hence 5104. 2000 x 1200 would give 1.03 and is capped
// at 10000.
TEST_F(CanvasWndTest, FitZoomFollowsThePaneAndNeverEnlarges) {
  struct Case {
    int w, h;
    int factor, fitPercent;
    const char16_t* text;
  } cases[] = {
      {1000, 600, 5104, 51, u"51.0%"},
      {2000, 1200, 10000, 100, u"100.0%"},
      {15, 600, 0, 0, u"0.0%"},  // narrower than the 20-pixel margin: nothing is shown
  };
  m_settings->SetFitToWindow(1);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    Size(c.w, c.h);
    EXPECT_EQ(Factor(), c.factor);
    EXPECT_EQ(m_settings->GetFitPercent(), c.fitPercent);
    ASSERT_FALSE(m_shown.empty());
    EXPECT_EQ(m_shown.back().fit, 1);
    EXPECT_EQ(m_shown.back().text, CString(c.text));
  }
  // After a zoom of 0 the conversions still answer, and a larger pane zooms again.
  EXPECT_EQ(m_canvas->GetPreviewWnd()->ClientToCanvas(MXIntPoint{5, 5}), (MXIntPoint{0, 0}));
  Size(1000, 600);
  EXPECT_EQ(Factor(), 5104);
}

TEST_F(CanvasWndTest, StepZoomAndWheelNotches) {
  m_settings->SetFitToWindow(0);
  m_settings->SetScale(GetDisplayScaleStepAbove(74));  // 75 %
  Size(1000, 600);
  m_canvas->UpdateZoom(1);
  EXPECT_EQ(Factor(), 7500);
  EXPECT_EQ(m_canvas->GetZoomText(), CString(u"75%"));
  Size(800, 500);
  EXPECT_EQ(Factor(), 7500) << "a step stays when the pane changes";

  struct Case {
    bool fit;
    // Written straight into the settings without a resize, so the wheel starts from this value and
    // not from the pane's own fit: 51 goes up to 60 or down to 50.
    int fitPercent;  // fit mode
    int stepPercent; // step mode
    int delta;
    int factor;
  } cases[] = {
      {true, 51, 0, 120, 6000},   {true, 51, 0, -120, 5000}, {true, 100, 0, 120, 12500},
      {false, 0, 300, 120, 30000}, {false, 0, 10, -120, 1000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.fit ? "fit " : "step ") << (c.fit ? c.fitPercent : c.stepPercent) << " delta "
                                    << c.delta);
    m_settings->SetFitToWindow(c.fit ? 1 : 0);
    m_settings->SetFitPercent(c.fitPercent);
    // 300 and 10 are the ends of the step list here: a notch beyond either leaves the factor at
    // 30000 or 1000.
    if (!c.fit) m_settings->SetScale(c.stepPercent == 300 ? GetDisplayScaleStepAbove(299) : GetDisplayScaleStepBelow(11));
    Wheel(c.delta);
    EXPECT_EQ(Factor(), c.factor);
    EXPECT_EQ(m_settings->IsFitToWindow(), 0);
    EXPECT_EQ(m_settings->GetScaleValue() * 100, c.factor);
    EXPECT_EQ(m_shown.back().fit, 0);
    EXPECT_EQ(m_shown.back().text, m_settings->GetScaleText());
  }
  const size_t shown = m_shown.size();
  // Follows the last case, so the factor must still be that case's 1000.
  Wheel(0);
  EXPECT_EQ(m_shown.size(), shown) << "a delta of 0 changes nothing";
  EXPECT_EQ(Factor(), 1000);
}

TEST_F(CanvasWndTest, RotationFeedbackReachesThePropertiesPaneOnlyForTheRotation) {
  std::vector<std::pair<int, int>> updates;
  m_canvas->SetPropertyWnd([&](int kind, int value) { updates.push_back({kind, value}); });
  // The kind is in wParam and the angle in lParam; the cast keeps the sign of -90. Kind 3 below
  // must not reach the callback.
  m_canvas->SendMessage(WM_MX_IMAGE_VALUE_CHANGED, 2, static_cast<LPARAM>(-90));
  m_canvas->SendMessage(WM_MX_IMAGE_VALUE_CHANGED, 3, 5);
  ASSERT_EQ(updates.size(), 1u);
  EXPECT_EQ(updates[0], (std::pair<int, int>{2, -90}));
  m_canvas->OnImagePropertyChanged(3, 10, 1);  // not a rotation: ignored
  m_canvas->SetPanMode(1);
  EXPECT_EQ(m_canvas->GetPreviewWnd()->GetPanMode(), 1);
  EXPECT_EQ(m_canvas->GetPreviewWnd()->GetToolEnabled(), 0) << "panning in editing mode turns the tool off";
  m_canvas->SetPanMode(0);
  EXPECT_EQ(m_canvas->GetPreviewWnd()->GetToolEnabled(), 1);
}

TEST_F(CanvasWndTest, EditingFollowsTheControllersMode) {
  CMXEditablePreviewWnd* view = m_canvas->GetPreviewWnd();
  EXPECT_TRUE(view->HasMoveTool()) << "editing is on from the start";
  m_canvas->GetPreviewController()->SetMode(2);
  EXPECT_EQ(view->GetToolEnabled(), 0);
  m_canvas->GetPreviewController()->SetMode(1);
  EXPECT_EQ(view->GetToolEnabled(), 1);
  // The argument works in reverse of the name: 1 takes the move tool away, 0 brings it back.
  m_canvas->SetMoveToolEnabled(1);
  EXPECT_FALSE(view->HasMoveTool());
  m_canvas->SetMoveToolEnabled(0);
  EXPECT_TRUE(view->HasMoveTool());
}

}  // namespace
