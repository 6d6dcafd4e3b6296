// The annotation pages of the Options dialog and the caption prompt: positions written at the
// click, fonts and colours chosen in the system dialogs (answered here) reaching the group only on
// apply, the caption list's order on accept, and the time-stamp text.
#include <functional>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "ShellDialogs.h"
#include "capture/AnnotationOptions.h"
#include "capture/Resource.h"
#include "capture/SystemTimeStampDlg.h"

using namespace Capture;

namespace {

// How the system dialogs are answered: the font dialog with a face, style row, size and colour
// (or Cancel), the colour dialog with a colour (or Cancel). Each answer also records what the
// dialog showed when it opened.
struct SAnswers {
  bool fontOK = true;
  std::u16string face = u"DejaVu Sans";
  int style = 2;  // Bold
  std::u16string size = u"20";
  int colorRow = 9;  // Red
  bool colorOK = true;
  std::u16string color = u"#00FF00";
  int fontDialogs = 0, colorDialogs = 0;
  std::u16string shownFace;
  COLORREF shownColor = 0xFFFFFFFF;
  COLORREF shownFontColor = 0xFFFFFFFF;
};

class AnnotationPage : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                 nullptr));
    ShellSetDialogAnswerer([this](HWND dialog, int kind) { Answer(dialog, kind); });
  }
  void TearDown() override {
    ShellSetDialogAnswerer(nullptr);
    m_owner.DestroyWindow();
    CaptureTest::TearDown();
  }
  static std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
  }
  void Answer(HWND dialog, int kind) {
    if (kind == SHELL_DIALOG_CHOOSE_FONT) {
      ++m_answers.fontDialogs;
      m_answers.shownFace = ItemText(dialog, SHELL_IDC_FONT_FACE);
      HWND combo = GetDlgItem(dialog, SHELL_IDC_FONT_COLOR);
      m_answers.shownFontColor = (COLORREF)SendMessageW(combo, CB_GETITEMDATA, SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
      if (!m_answers.fontOK) {
        ShellDialogAnswer(dialog, nullptr, FALSE);
        return;
      }
      SendDlgItemMessageW(dialog, SHELL_IDC_FONT_STYLES, LB_SETCURSEL, m_answers.style, 0);
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_FONT_STYLES, LBN_SELCHANGE), 0);
      SetDlgItemTextW(dialog, SHELL_IDC_FONT_SIZE, m_answers.size.c_str());
      SendMessageW(combo, CB_SETCURSEL, m_answers.colorRow, 0);
      ShellDialogAnswer(dialog, m_answers.face.c_str(), TRUE);
    } else if (kind == SHELL_DIALOG_CHOOSE_COLOR) {
      ++m_answers.colorDialogs;
      m_answers.shownColor = RGB(GetDlgItemInt(dialog, SHELL_IDC_COLOR_RED, nullptr, FALSE),
                                 GetDlgItemInt(dialog, SHELL_IDC_COLOR_GREEN, nullptr, FALSE),
                                 GetDlgItemInt(dialog, SHELL_IDC_COLOR_BLUE, nullptr, FALSE));
      ShellDialogAnswer(dialog, m_answers.color.c_str(), m_answers.colorOK);
    }
  }
  static void ClickCentre(CWnd& wnd) {
    CRect rc;
    wnd.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
    CUserTestDriver::PumpUntilIdle();
  }
  template <class Fn>
  void WithAnnotation(Fn fn) {
    CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
    COptionsAccess<CAnnotationOptions> annotation(ref);
    fn(*annotation.operator->());
  }

  CWnd m_owner;
  SAnswers m_answers;
};

}  // namespace

TEST(TimeStampText, TwoDigitFieldsAfterTheYear) {
  struct Case {
    WORD year, month, day, hour, minute, second;
    const char16_t* text;
  };
  for (const Case& c : std::vector<Case>{{2024, 3, 7, 9, 5, 0, u"2024-03-07 09:05:00"},
                                         {2025, 1, 1, 9, 5, 3, u"2025-01-01 09:05:03"},
                                         {2025, 12, 31, 23, 59, 59, u"2025-12-31 23:59:59"},
                                         {987, 10, 10, 0, 0, 10, u"987-10-10 00:00:10"}}) {
    SYSTEMTIME t{};
    t.wYear = c.year;
    t.wMonth = c.month;
    t.wDay = c.day;
    t.wHour = c.hour;
    t.wMinute = c.minute;
    t.wSecond = c.second;
    CString text;
    FormatTimeStampText(t, text);
    EXPECT_EQ(text, CString(c.text));
  }
}

TEST_F(AnnotationPage, TimeStampPageLoadsChoosesAndAppliesOnlyOnApply) {
  SetDword(u"ScreenCaptureTimeStampPosition", 10);
  SetDword(u"ScreenCaptureTimeStampBkColor", 0x336699);
  SetDword(u"ScreenCaptureTimeStampFontColor", 0x00FFFF);
  SetDword(u"ScreenCaptureTimeStampBkTransparent", 1);
  SetString(u"ScreenCaptureTimeStampFontName", u"Liberation Serif");
  MakeApp();
  LoadSkin();
  CSystemTimeStampDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_TIMESTAMP_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 420);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  SaveShot(page.m_hWnd, "timestamp-page");
  // Texts, the stored values, a position outside 1-9 shown as the centre but kept in the group.
  EXPECT_EQ(TextOf(&page.m_btnFont), CString(u"Font"));
  EXPECT_EQ(TextOf(&page.m_btnBackground), CString(u"Background Color"));
  EXPECT_EQ(TextOf(&page.m_chkTransparent), CString(u"Transparent background"));
  EXPECT_TRUE(page.m_btnPosition[4].GetChecked());
  EXPECT_EQ(page.m_preview.GetPosition(), 5);
  EXPECT_EQ(page.m_chkTransparent.GetCheck(), BST_CHECKED);
  EXPECT_EQ(page.m_preview.GetTransparent(), 1);
  EXPECT_EQ(page.m_preview.GetBkColor(), 0x336699u);
  EXPECT_EQ(page.m_preview.GetTextColor(), 0x00FFFFu);
  EXPECT_EQ(page.m_preview.GetText().GetLength(), 19);
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetTimeStampPosition(), 10); });
  // The page's background and the position group's frame.
  EXPECT_EQ(Pixel(page.m_hWnd, 470, 410), kPanelBackground);

  // A position click reaches the group at once.
  ClickCentre(page.m_btnPosition[6]);
  EXPECT_TRUE(page.m_btnPosition[6].GetChecked());
  EXPECT_FALSE(page.m_btnPosition[4].GetChecked());
  EXPECT_EQ(page.m_preview.GetPosition(), 7);
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetTimeStampPosition(), 7); });

  // The font dialog opens on the page's font and colour; Cancel changes nothing.
  m_answers.fontOK = false;
  ClickCentre(page.m_btnFont);
  EXPECT_EQ(m_answers.fontDialogs, 1);
  EXPECT_EQ(m_answers.shownFace, u"Liberation Serif");
  EXPECT_EQ(m_answers.shownFontColor, 0x00FFFFu);
  EXPECT_EQ(CString(page.m_font.lfFaceName), CString(u"Liberation Serif"));
  EXPECT_EQ(page.m_crText, 0x00FFFFu);
  // OK takes font and colour into the page and the preview, not the group.
  m_answers.fontOK = true;
  ClickCentre(page.m_btnFont);
  EXPECT_EQ(CString(page.m_font.lfFaceName), CString(u"DejaVu Sans"));
  EXPECT_EQ(page.m_font.lfWeight, FW_BOLD);
  EXPECT_EQ(page.m_crText, 0x0000FFu);
  EXPECT_EQ(page.m_preview.GetTextColor(), 0x0000FFu);
  // The colour dialog opens at black whatever the background is.
  ClickCentre(page.m_btnBackground);
  EXPECT_EQ(m_answers.shownColor, 0u);
  EXPECT_EQ(page.m_crBk, 0x00FF00u);
  EXPECT_EQ(page.m_preview.GetBkColor(), 0x00FF00u);
  m_answers.colorOK = false;
  ClickCentre(page.m_btnBackground);
  EXPECT_EQ(page.m_crBk, 0x00FF00u);
  // The transparency follows the check box in the preview.
  ClickCentre(page.m_chkTransparent);
  EXPECT_EQ(page.m_preview.GetTransparent(), 0);
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(CString(a.GetTimeStampLogFont().lfFaceName), CString(u"Liberation Serif"));
    EXPECT_EQ(a.GetTimeStampBkColor(), 0x336699u);
    EXPECT_EQ(a.GetTimeStampBkTransparent(), 1);
  });

  page.Apply();
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(CString(a.GetTimeStampLogFont().lfFaceName), CString(u"DejaVu Sans"));
    EXPECT_EQ(a.GetTimeStampLogFont().lfHeight, -27);
    EXPECT_EQ(a.GetTimeStampLogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(a.GetTimeStampFontColor(), 0x0000FFu);
    EXPECT_EQ(a.GetTimeStampBkColor(), 0x00FF00u);
    EXPECT_EQ(a.GetTimeStampBkTransparent(), 0);
  });
  page.DestroyWindow();
}

TEST_F(AnnotationPage, TimeStampPageEnterOpensTheDialogsAndTogglesTheBox) {
  CSystemTimeStampDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_TIMESTAMP_PAGE, &m_owner));
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  struct Case {
    CWnd* focus;
    int fonts, colors;
  };
  const int before = page.m_chkTransparent.GetCheck();
  for (const Case& c : std::vector<Case>{{&page.m_btnFont, 1, 0}, {&page.m_btnBackground, 1, 1}, {&page.m_chkTransparent, 1, 1}}) {
    c.focus->SetFocus();
    MSG msg{};
    msg.hwnd = c.focus->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    EXPECT_TRUE(page.PreTranslateMessage(&msg));
    EXPECT_EQ(m_answers.fontDialogs, c.fonts);
    EXPECT_EQ(m_answers.colorDialogs, c.colors);
  }
  EXPECT_NE(page.m_chkTransparent.GetCheck(), before);
  page.DestroyWindow();
}
