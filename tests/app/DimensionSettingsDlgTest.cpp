// The project's display-area dialog: presets, width and height with and without the lock, the
// colour, the live writes with their canvas refreshes, Apply keeping and Cancel restoring.
#include <gtest/gtest.h>

#include <memory>

#include "CanvasDimensionSettings.h"
#include "DimensionSettingsDlg.h"
#include "UserTestDriver.h"
#include "support/TestAppContext.h"

namespace {

// Opens the dialog over a project's settings and checks that changes land there at once, that the
// main window is told to refresh, and that Cancel puts the old values back. Test and dialog share
// one settings object through the application context, so the test reads the dialog's writes
// directly. Pump plays the application's message loop and sets aside refreshes meant for the main
// window; Refreshes hands them over. SetUp registers the settings and the main window before a
// test calls Open.
class DimensionSettingsDlgTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    m_settings = std::make_shared<CCanvasDimensionSettings>(1920, 1080);
    m_settings->SetDimensionPreset(4);
    m_settings->SetLockRatio(1);
    m_settings->SetBackgroundColor(RGB(10, 20, 30));
    auto settings = m_settings;
    m_app.SetValue(AppCanvasSettingsSource, [settings] { return settings; });
    m_main.CreateEx(0, AfxRegisterWndClass(0), u"main", WS_POPUP | WS_VISIBLE, CRect(0, 0, 800, 600), nullptr, 0);
    m_app.SetValue(AppMainWindow, m_main.m_hWnd);
  }
  void TearDown() override {
    // The dialog goes before the main window it was created on; its handle is tested because the
    // window may already be gone.
    if (m_dlg && m_dlg->m_hWnd) m_dlg->DestroyWindow();
    m_dlg.reset();
    m_main.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  void Open() {
    m_dlg = std::make_unique<CDimensionSettingsDlg>(&m_main);
    ASSERT_TRUE(m_dlg->Create(CDimensionSettingsDlg::IDD, &m_main));
    m_dlg->ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
  }
  // The refreshes posted to the main window since the last call: (relayout flags).
  std::vector<WPARAM> Refreshes() {
    std::vector<WPARAM> out;
    // Messages set aside by Pump are older than those still queued, so they come first and the
    // order of posting is kept. The swap also empties the store for the next call.
    out.swap(m_refreshes);
    MSG msg;
    while (::PeekMessageW(&msg, m_main.m_hWnd, WM_MX_REFRESH_CANVAS, WM_MX_REFRESH_CANVAS, PM_REMOVE))
      out.push_back(msg.wParam);
    return out;
  }
  void ChoosePreset(int index) {
    m_dlg->GetPresetCombo().SetCurSel(index);
    // SetCurSel sends no CBN_SELCHANGE of its own, so the notification a user's choice would cause
    // is sent by hand.
    m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(10025, CBN_SELCHANGE), (LPARAM)m_dlg->GetPresetCombo().m_hWnd);
  }
  // The application's loop: the dialog's key handling runs before a message is dispatched.
  void Pump() {
    MSG msg;
    // The count bounds the loop, so a message that keeps being generated cannot hang the test.
    for (int i = 0; i < 10000 && ::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
      // PM_REMOVE has already taken the message off the queue, so without this Refreshes would
      // never see it.
      if (msg.hwnd == m_main.m_hWnd && msg.message == WM_MX_REFRESH_CANVAS) {
        m_refreshes.push_back(msg.wParam);
        continue;
      }
      // A true result means the dialog has used up the message, so it must not be dispatched as
      // well.
      if (m_dlg && m_dlg->m_hWnd && m_dlg->PreTranslateMessage(&msg)) continue;
      ::TranslateMessage(&msg);
      ::DispatchMessageW(&msg);
    }
  }
  void Key(UINT vk) {
    CUserTestDriver::KeyPress(vk);
    Pump();
  }
  void TypeInto(CWnd& edit, const char16_t* text) {
    edit.SetFocus();
    edit.SendMessage(EM_SETSEL, 0, -1);
    CUserTestDriver::TypeText(text);
    Pump();
    Key(VK_RETURN);
  }
  // A click on the spin's upper or lower half, as the user steps.
  void Spin(CWnd& spin, bool up) {
    CRect rc;
    spin.GetWindowRect(&rc);
    // A quarter in from either end: for a spin from 100 to 120, up clicks at 105 and down at 114,
    // the extra 1 because the bottom edge lies outside the rectangle.
    CUserTestDriver::Click(rc.CenterPoint().x, up ? rc.top + rc.Height() / 4 : rc.bottom - rc.Height() / 4 - 1);
    Pump();
  }
  static bool AllRelayouts(const std::vector<WPARAM>& refreshes) {
    for (WPARAM w : refreshes)
      if (w != 1) return false;
    // An empty list fails, so a change that posts no refresh is noticed.
    return !refreshes.empty();
  }
  static CString Text(CWnd& wnd) {
    CString s;
    wnd.GetWindowText(s);
    return s;
  }

  CTestAppContext m_app;
  std::shared_ptr<CCanvasDimensionSettings> m_settings;
  CWnd m_main;
  std::unique_ptr<CDimensionSettingsDlg> m_dlg;
  std::vector<WPARAM> m_refreshes;
};

TEST_F(DimensionSettingsDlgTest, LockedSizesFollowTypingWithRoundingAndSpinsLive) {
  Open();
  EXPECT_EQ(Text(*m_dlg), CString(u"Project Display Area Settings"));
  EXPECT_TRUE(m_dlg->GetLockButton().IsWindowVisible());
  EXPECT_TRUE(m_dlg->GetLockButton().GetChecked());
  TypeInto(m_dlg->GetHeightEdit(), u"1001");
  EXPECT_EQ(m_dlg->GetWidth(), 1780) << "trunc(1001 x 1.7778 + 0.5)";
  EXPECT_EQ(m_settings->GetWidth(), 1780) << "written into the project at once";
  EXPECT_EQ(m_settings->GetHeight(), 1001);
  EXPECT_EQ(Refreshes(), (std::vector<WPARAM>{1}));

  TypeInto(m_dlg->GetWidthEdit(), u"99x99");  // the letter is swallowed; 9999 is beyond the range: clamped
  EXPECT_EQ(m_dlg->GetWidth(), 4096);
  EXPECT_EQ(m_dlg->GetHeight(), 2304);
  EXPECT_TRUE(AllRelayouts(Refreshes())) << "leaving the height edit and Enter in the width edit";

  // Height 2305 would need a width of about 4098, so neither value moves.
  Spin(m_dlg->GetHeightSpin(), true);  // a locked step that pushes the width past 4096 is refused
  EXPECT_EQ(m_dlg->GetWidth(), 4096);
  EXPECT_EQ(m_dlg->GetHeight(), 2304);
  EXPECT_EQ(m_settings->GetHeight(), 2304);
  // Discards earlier refreshes, so the check after the unlocked step covers only later ones.
  Refreshes();
  m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(32780, BN_CLICKED), (LPARAM)m_dlg->GetLockButton().m_hWnd);
  EXPECT_EQ(m_dlg->GetLockRatio(), 0);
  Spin(m_dlg->GetWidthSpin(), false);
  EXPECT_EQ(m_dlg->GetWidth(), 4095);
  EXPECT_EQ(m_dlg->GetHeight(), 2304);
  EXPECT_EQ(Text(m_dlg->GetWidthEdit()), CString(u"4095"));
  EXPECT_EQ(m_settings->GetLockRatio(), 0);
  EXPECT_EQ(m_settings->GetWidth(), 4095);
  EXPECT_TRUE(AllRelayouts(Refreshes()));

  // Cancel puts back everything the project had, the lock included.
  m_dlg->SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_EQ(m_settings->GetWidth(), 1920);
  EXPECT_EQ(m_settings->GetHeight(), 1080);
  EXPECT_EQ(m_settings->GetLockRatio(), 1);
  EXPECT_EQ(m_settings->GetDimensionPreset(), 4);
}

TEST_F(DimensionSettingsDlgTest, PresetsAndColourApplyLiveApplyKeepsCancelRestores) {
  // Set before Open, because the dialog's starting state depends on it: here the lock is hidden
  // and the width cannot be edited.
  m_settings->SetDimensionPreset(1);
  Open();
  EXPECT_FALSE(m_dlg->GetLockButton().IsWindowVisible());
  EXPECT_FALSE(m_dlg->GetWidthEdit().IsWindowEnabled());
  ChoosePreset(2);  // "480p HD (854x480)"
  EXPECT_EQ(m_settings->GetWidth(), 854);
  EXPECT_EQ(m_settings->GetHeight(), 480);
  // The stored preset is one more than the combo's index.
  EXPECT_EQ(m_settings->GetDimensionPreset(), 3);
  EXPECT_EQ(Text(m_dlg->GetWidthEdit()), CString(u"854"));
  m_dlg->GetColorPicker().SetColor(RGB(200, 0, 0));
  m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(2123, CPN_XTP_SELENDOK), (LPARAM)m_dlg->GetColorPicker().m_hWnd);
  EXPECT_EQ(m_settings->GetBackgroundColor(), RGB(200, 0, 0));
  EXPECT_EQ(Refreshes(), (std::vector<WPARAM>{1, 0})) << "a colour only repaints";
  Key(VK_ESCAPE);
  EXPECT_EQ(m_settings->GetWidth(), 1920);
  EXPECT_EQ(m_settings->GetDimensionPreset(), 1);
  EXPECT_EQ(m_settings->GetBackgroundColor(), RGB(10, 20, 30));
  EXPECT_EQ(m_settings->GetLockRatio(), 1) << "the lock is left as it was";

  m_dlg->DestroyWindow();
  Open();
  ChoosePreset(1);
  // Unlike above, no selection message is sent by hand, so the colour has to reach the project by
  // the time Apply returns.
  m_dlg->GetColorPicker().SetColor(RGB(0, 0, 200));
  m_dlg->SendMessage(WM_COMMAND, MAKEWPARAM(10024, BN_CLICKED), (LPARAM)m_dlg->GetApplyButton().m_hWnd);
  EXPECT_EQ(m_settings->GetWidth(), 1280);
  EXPECT_EQ(m_settings->GetBackgroundColor(), RGB(0, 0, 200));
}

TEST_F(DimensionSettingsDlgTest, TabPutsTheColourPickerBetweenTheHeightAndApply) {
  Open();
  m_dlg->GetHeightEdit().SetFocus();
  Key(VK_TAB);
  EXPECT_EQ(::GetFocus(), m_dlg->GetColorPicker().m_hWnd);
  Key(VK_TAB);
  EXPECT_EQ(::GetFocus(), m_dlg->GetApplyButton().m_hWnd);
  // Shift stays down across the Tab, so the focus moves backwards from Apply to the picker.
  CUserTestDriver::KeyDown(VK_SHIFT);
  Key(VK_TAB);
  CUserTestDriver::KeyUp(VK_SHIFT);
  Pump();
  EXPECT_EQ(::GetFocus(), m_dlg->GetColorPicker().m_hWnd);
}

}  // namespace
