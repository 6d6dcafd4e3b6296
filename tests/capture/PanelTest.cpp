// The main panel: its sizes and control places at each DPI step, its placement by monitors and
// region, the region-size list, the menu, the hot keys, the expand and collapse animation on the
// test clock, closing, and its pictures.
#include <cmath>
#include <vector>

#include "CaptureTestSupport.h"
#include "KernelClock.h"
#include "DpiScale.h"
#include "capture/AnnotationOptions.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordOptions.h"
#include "capture/Resource.h"
#include "atlimage.h"
#include "support/TestToneDevice.h"

using namespace Capture;

namespace {


class Panel : public CaptureTest {
 protected:
  void TearDown() override {
    if (m_dialog && m_dialog->m_hWnd) m_dialog->DestroyWindow();
    m_dialog.reset();
    CaptureTest::TearDown();
  }
  // The panel at a DPI, modeless, as the program shows it.
  void Open(int dpi = 96) {
    MakeApp(dpi);
    m_app->LoadHotkeys();
    m_dialog = std::make_unique<CQELSCDlg>();
    ASSERT_TRUE(m_dialog->Create(IDD_QELSC_DIALOG));
    m_dialog->ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
  }
  CRect Client() {
    CRect rc;
    m_dialog->GetClientRect(&rc);
    return rc;
  }
  CRect PlaceOf(CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    m_dialog->ScreenToClient(&rc);
    return rc;
  }
  void Click(CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
    CUserTestDriver::PumpUntilIdle();
  }
  std::unique_ptr<CQELSCDlg> m_dialog;
};

}  // namespace

TEST_F(Panel, SizesAndPlacesAtEachDpiStep) {
  struct Step {
    int dpi;
    double scale;
  };
  for (Step s : std::vector<Step>{{96, 1.0}, {120, 1.25}, {144, 1.5}, {192, 2.0}}) {
    SCOPED_TRACE(s.dpi);
    Open(s.dpi);
    auto S = [&](int v) { return (int)(v * s.scale); };
    // It starts expanded: 691 x 410 design units of client area, collapsed 125 high.
    CRect window;
    m_dialog->GetWindowRect(&window);
    EXPECT_EQ(window.Width(), S(691));
    EXPECT_EQ(Client().Height(), S(410));
    EXPECT_EQ(m_dialog->GetExpandedRect().Width(), S(691));
    EXPECT_EQ(m_dialog->GetExpandedRect().Height() - m_dialog->GetCollapsedRect().Height(), S(410) - S(125));
    EXPECT_TRUE(m_dialog->IsExpanded());
    EXPECT_TRUE(m_dialog->m_btnCollapse.IsWindowVisible());
    EXPECT_FALSE(m_dialog->m_btnExpand.IsWindowVisible());
    EXPECT_TRUE(m_dialog->m_btnRecord.IsWindowVisible());
    EXPECT_FALSE(m_dialog->m_btnPause.IsWindowVisible());
    struct Place {
      CWnd* control;
      int x1, y1, x2, y2;
    };
    const Place places[] = {{&m_dialog->m_btnRecord, 621, 23, 671, 73},   {&m_dialog->m_btnCollapse, 333, 100, 359, 121},
                            {&m_dialog->m_stcClock, 419, 33, 521, 65},    {&m_dialog->m_editWidth, 309, 22, 359, 46},
                            {&m_dialog->m_swSystemAudio, 633, 346, 671, 368}, {&m_dialog->m_wndWebcamPos, 11, 134, 365, 398},
                            {&m_dialog->m_sliderLevel, 445, 257, 670, 285}};
    for (const Place& p : places)
      EXPECT_EQ(PlaceOf(*p.control), CRect(S(p.x1), S(p.y1), S(p.x2), S(p.y2)));
    m_dialog->DestroyWindow();
  }
}

TEST_F(Panel, PlacementByMonitorsAndRegion) {
  MonitorList one;
  one.primary = RECT{0, 0, 1920, 1080};
  one.monitors = {one.primary};
  const SIZE panel{691, 460}, beside{697, 460};
  struct Case {
    const char* name;
    RECT region;
    CRect expected;
  };
  const Case cases[] = {
      // Centred when it covers nothing of the region.
      {"away from the region", {0, 0, 100, 100}, {614, 310, 1305, 770}},
      {"below the region, right edges aligned", {700, 200, 1200, 500}, {503, 501, 1200, 961}},
      {"above it when the bottom is reached", {700, 500, 1200, 1000}, {503, 39, 1200, 499}},
      {"right of it", {300, 100, 1000, 1000}, {1000, 540, 1697, 1000}},
      {"left of it", {1000, 100, 1800, 1000}, {303, 540, 1000, 1000}},
      {"centred when nothing fits", {100, 20, 1820, 1060}, {614, 310, 1305, 770}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CQELSCDlg::PlaceExpandedPanel(one, c.region, panel, beside, 1), c.expected) << c.name;
  // With two monitors the panel goes to the middle of the other one, whatever the region.
  MonitorList two;
  two.primary = RECT{0, 0, 1920, 1080};
  two.monitors = {two.primary, RECT{1920, 0, 3200, 1024}};
  EXPECT_EQ(CQELSCDlg::PlaceExpandedPanel(two, RECT{700, 200, 1200, 500}, panel, beside, 1),
            CRect(2214, 282, 2905, 742));
}

TEST_F(Panel, RegionSizeListPerScreen) {
  struct Screen {
    int w, h;
    std::vector<int> kinds;
  };
  const Screen screens[] = {{1366, 768, {1, 7, 3, 4, 5, 6}},
                            {1440, 900, {1, 7, 2, 3, 4, 5, 6}},
                            {1024, 600, {1, 7, 4, 6}},
                            {640, 480, {1, 7, 6}},
                            {639, 479, {1, 7}}};
  for (const Screen& s : screens) {
    std::vector<REGIONSIZE> sizes = CQELSCDlg::BuildRegionSizes(s.w, s.h, CString());
    std::vector<int> kinds;
    for (const REGIONSIZE& r : sizes) kinds.push_back(r.kind);
    EXPECT_EQ(kinds, s.kinds) << s.w << "x" << s.h;
    EXPECT_EQ(sizes[0].width, s.w);
    EXPECT_EQ(sizes[1].label, CString(u"Custom Dimension"));
  }
  std::vector<REGIONSIZE> sizes = CQELSCDlg::BuildRegionSizes(1920, 1080, CString());
  EXPECT_EQ(sizes[2].label, CString(u"1440X900 - Wide Screen"));
  EXPECT_EQ(sizes[5].label, CString(u"1024X768 - Standard Screen"));
  EXPECT_EQ(sizes[2].commandId, ID_SIZE_1440X900);
}

TEST_F(Panel, StartUpStateMenuAndHotkeys) {
  WriteLanguageFile("[OrvaneCapture]\nIDS_STATIC_APP_NAME=Rekorder\nIDS_MENU_SETTING=Werkzeuge\n"
                    "[Menu]\nIDS_OPTIONS=Optionen\n");
  SetDword(u"ScreenCaptureCaptionAdd", 1);
  SetDword(u"ScreenCaptureLastRecordWidth", 5000);  // wider than the screen: back to full screen
  SetDword(u"ScreenCaptureDimensionSel", 3);
  Open();
  EXPECT_EQ(TextOf(m_dialog.get()), CString(u"Rekorder"));
  CMenu* menu = m_dialog->GetMenu();
  ASSERT_NE(menu, nullptr);
  CString text;
  menu->GetMenuString(1, text, MF_BYPOSITION);
  EXPECT_EQ(text, CString(u"Werkzeuge"));
  menu->GetMenuString(ID_TOOLS_OPTIONS, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Optionen"));
  menu->GetMenuString(ID_ADD_WATERMARK, text, MF_BYCOMMAND);
  EXPECT_EQ(text, CString(u"Add Watermark"));
  CMenu* annotation = menu->GetSubMenu(1)->GetSubMenu(0);
  EXPECT_EQ(annotation->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, (UINT)MF_CHECKED);
  EXPECT_EQ(annotation->GetMenuState(0, MF_BYPOSITION) & MF_CHECKED, 0u);
  // The caption switch from the menu lives in memory only.
  m_dialog->SendMessage(WM_COMMAND, ID_ADD_CAPTION, 0);
  EXPECT_EQ(annotation->GetMenuState(1, MF_BYPOSITION) & MF_CHECKED, 0u);
  EXPECT_EQ(COptionsAccess<CAnnotationOptions>(m_app->GetOptions()->GetAnnotationOptions())->GetCaptionAdd(), 0);
  // The stored region did not fit: full screen, first entry.
  CLockedOptionsRef record = m_app->GetOptions()->GetRecordOptions();
  EXPECT_EQ(COptionsAccess<CRecordOptions>(record)->GetIsFullScreen(), 1);
  EXPECT_EQ(COptionsAccess<CRecordOptions>(record)->GetLastRecordWidth(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(m_dialog->m_cmbRegionSize.GetCurSel(), 0);
  EXPECT_EQ(m_dialog->m_cmbRegionSize.GetCount(), (int)m_dialog->GetRegionSizes().size());
  EXPECT_EQ(m_dialog->GetSizeKind(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)), 1);
  EXPECT_EQ(m_dialog->GetSizeKind(1280, 720), 3);
  EXPECT_EQ(m_dialog->GetSizeKind(1000, 700), 7);
  // Both hot keys (F9 and F10) are the panel's now.
  EXPECT_FALSE(RegisterHotKey(nullptr, 1, 0, VK_F9));
  EXPECT_FALSE(RegisterHotKey(nullptr, 2, 0, VK_F10));
  // The save hot key while ready: its command does nothing there.
  CUserTestDriver::KeyPress(VK_F10);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  // Both go with the panel.
  m_dialog->DestroyWindow();
  EXPECT_TRUE(RegisterHotKey(nullptr, 1, 0, VK_F9));
  EXPECT_TRUE(RegisterHotKey(nullptr, 2, 0, VK_F10));
  UnregisterHotKey(nullptr, 1);
  UnregisterHotKey(nullptr, 2);
}

TEST_F(Panel, ASecondStartElsewhereBringsTheMinimisedPanelBack) {
  CTestClock clock;
  Open();
  m_dialog->ShowWindow(SW_MINIMIZE);
  ASSERT_TRUE(m_dialog->IsIconic());
  // What a second start in another process does: it finds the panel's event and sets it.
  HANDLE event = OpenEventW(EVENT_MODIFY_STATE, FALSE, COrvaneCaptureApp::kPanelEventName);
  ASSERT_NE(event, nullptr);
  ASSERT_TRUE(SetEvent(event));
  CloseHandle(event);
  // The panel looks at its next check.
  CUserTestDriver::PumpFor(SECOND_START_CHECK_MS - 1);
  EXPECT_TRUE(m_dialog->IsIconic());
  CUserTestDriver::PumpFor(1);
  EXPECT_FALSE(m_dialog->IsIconic());
  EXPECT_EQ(GetForegroundWindow(), m_dialog->m_hWnd);
  // Without the panel there is nothing to find.
  m_dialog->DestroyWindow();
  EXPECT_EQ(OpenEventW(EVENT_MODIFY_STATE, FALSE, COrvaneCaptureApp::kPanelEventName), nullptr);
}

TEST_F(Panel, StartHotkeyWithAnEmptyRegionAsksForARegion) {
  SetDword(u"ScreenCaptureIsFullScreen", 0);
  SetDword(u"ScreenCaptureLastRecordWidth", 0);
  SetDword(u"ScreenCaptureLastRecordHeight", 300);
  Open();
  // A stored custom region without a width comes back as 1280 x 720.
  EXPECT_EQ(CRect(m_dialog->GetRegionWnd().GetWindowRect()).Size(), CSize(1280, 720));
  // Only a region window emptied behind the panel's back leaves nothing to record.
  const RECT none{0, 0, 0, 0};
  m_dialog->GetRegionWnd().SetRegionRect(&none);
  CString message;
  auto answer = AnswerMessageBox(&message);
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(message, CString(u"Please select record region!"));
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
}

TEST_F(Panel, CollapseAndExpandFollowTheAnimationOnTheTestClock) {
  CTestClock clock;
  // On a whole millisecond, so the window timers' ticks fall on whole steps of the animation.
  KernelClockAdvanceTo((KernelClockNanoseconds() / 1000000 + 1) * 1000000);
  Open();
  const int expanded = m_dialog->GetExpandedRect().Height();
  const int difference = expanded - m_dialog->GetCollapsedRect().Height();  // 285
  auto height = [&] {
    CRect rc;
    m_dialog->GetWindowRect(&rc);
    return rc.Height();
  };
  // Accelerating from rest over 0.2 s: d (t / 0.2)^2 of the way, a tick every 16 ms.
  auto offset = [&](double t) { return (int)std::floor(difference * std::min(1.0, t * t / 0.04) + 0.5); };
  Click(m_dialog->m_btnCollapse);
  EXPECT_FALSE(m_dialog->IsExpanded());
  EXPECT_TRUE(m_dialog->m_btnExpand.IsWindowVisible());
  EXPECT_FALSE(m_dialog->m_btnCollapse.IsWindowVisible());
  for (int tick = 1; tick <= 13; ++tick) {
    CUserTestDriver::PumpFor(16);
    EXPECT_EQ(height(), expanded - offset(tick * 0.016)) << tick;
  }
  EXPECT_EQ(height(), expanded - difference);
  CUserTestDriver::PumpFor(100);
  EXPECT_EQ(height(), expanded - difference);

  Click(m_dialog->m_btnExpand);
  EXPECT_TRUE(m_dialog->IsExpanded());
  for (int tick = 1; tick <= 13; ++tick) {
    CUserTestDriver::PumpFor(16);
    EXPECT_EQ(height(), expanded - difference + offset(tick * 0.016)) << tick;
  }
  EXPECT_EQ(height(), expanded);
  EXPECT_EQ(Client().Height(), 410);
}

TEST_F(Panel, ClosingKeepsRegionAndSourcesForTheExit) {
  SetDword(u"ScreenCaptureIsFullScreen", 0);
  SetDword(u"ScreenCaptureLastSrcX", 40);
  SetDword(u"ScreenCaptureLastSrcY", 30);
  SetDword(u"ScreenCaptureLastRecordWidth", 640);
  SetDword(u"ScreenCaptureLastRecordHeight", 480);
  SetDword(u"ScreenCaptureIsMicrophone", 0);
  SetDword(u"ScreenCaptureDimensionSel", 1);
  Open();
  m_dialog->m_cmbRegionSize.SetCurSel(2);
  m_dialog->SendMessage(WM_CLOSE);
  CUserTestDriver::PumpUntilIdle();
  m_app->GetOptions()->SaveAll();
  EXPECT_EQ(DwordValue(u"ScreenCaptureDimensionSel"), 2u);
  EXPECT_EQ(DwordValue(u"ScreenCaptureLastSrcX"), 40u);
  EXPECT_EQ(DwordValue(u"ScreenCaptureLastRecordWidth"), 640u);
  EXPECT_EQ(DwordValue(u"ScreenCaptureLastRecordHeight"), 480u);
  EXPECT_EQ(DwordValue(u"ScreenCaptureIsMicrophone"), 0u);
  EXPECT_EQ(DwordValue(u"ScreenCaptureIsSystemAudio"), 1u);
}

TEST_F(Panel, PicturesExpandedAndCollapsedAt100And150Percent) {
  CTestClock clock;
  CTestToneDevice tone(m_folder, 1000);
  tone.AsSystemAudio();  // an output that can be recorded: the system-audio switch shows on
  for (int dpi : {96, 144}) {
    SCOPED_TRACE(dpi);
    SetDword(u"ScreenCaptureIsSystemAudio", 1);
    Open(dpi);
    const double s = dpi / 96.0;
    HWND hwnd = m_dialog->m_hWnd;
    auto P = [&](int x, int y) { return Pixel(hwnd, (int)(x * s), (int)(y * s)); };
    // The panel's plate, empty spots of the upper and the lower part.
    EXPECT_EQ(P(200, 90), kPanelBackground);
    EXPECT_EQ(P(400, 390), kPanelBackground);
    // System audio on: the knob at the right of its switch, the track blue at the left.
    EXPECT_EQ(P(665, 357), RGB(0xE6, 0xE9, 0xEB));
    EXPECT_EQ(P(638, 357), RGB(0x23, 0x86, 0xEC));
    // Microphone off: the knob at the left.
    EXPECT_EQ(P(640, 239), RGB(0xE6, 0xE9, 0xEB));
    // Where no control covers it the panel shows its plate: the switches' names with their icons,
    // and the webcam's picture area with the camera.
    CImage plate;
    ASSERT_TRUE(SUCCEEDED(plate.Load(m_app->GetThemeFolder() + u"Screen Capture/Screen_Capture_Background.png")));
    auto platePixel = [&](int x, int y) {
      const BYTE* p = static_cast<const BYTE*>(plate.GetPixelAddress(x, y));
      return RGB(p[2], p[1], p[0]);
    };
    auto light = [](COLORREF c) { return GetRValue(c) + GetGValue(c) + GetBValue(c) > 3 * 150; };
    const struct {
      const char* what;
      RECT area;  // at 100 %
      int lightAtLeast;
    } parts[] = {{"Webcam", {445, 144, 625, 163}, 40},
                 {"Microphone", {445, 230, 625, 249}, 40},
                 {"System Audio", {445, 348, 625, 367}, 40},
                 {"the camera", {150, 230, 226, 302}, 200}};
    for (const auto& part : parts) {
      SCOPED_TRACE(part.what);
      int lit = 0, wrong = 0;
      for (int y = (int)(part.area.top * s); y < (int)(part.area.bottom * s); ++y)
        for (int x = (int)(part.area.left * s); x < (int)(part.area.right * s); ++x) {
          const COLORREF shown = Pixel(hwnd, x, y);
          lit += light(shown);
          wrong += shown != platePixel(x, y);
        }
      EXPECT_EQ(wrong, 0);
      EXPECT_GE(lit, (int)(part.lightAtLeast * s * s)) << "the plate's words or picture";
    }
    SaveShot(hwnd, dpi == 96 ? "panel-expanded-100" : "panel-expanded-150");
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_COLLAPSE, BN_CLICKED), 0);
    CUserTestDriver::PumpFor(300);
    EXPECT_EQ(Client().Height(), (int)(125 * s));
    EXPECT_EQ(P(200, 90), kPanelBackground);
    SaveShot(hwnd, dpi == 96 ? "panel-collapsed-100" : "panel-collapsed-150");
    m_dialog->DestroyWindow();
  }
}
