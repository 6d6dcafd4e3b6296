// The annotation pages of the Options dialog and the caption prompt: positions written at the
// click, fonts and colours chosen in the system dialogs (answered here) reaching the group only on
// apply, the caption list's order on accept, and the time-stamp text.
#include <functional>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "ShellDialogs.h"
#include "capture/AnnotationOptions.h"
#include "capture/CaptionDlg.h"
#include "capture/CaptionPromptDlg.h"
#include "capture/CaptionPromptOptionDlg.h"
#include "capture/OptionDlg.h"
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
  // Entered as points. At 96 dots per inch, 20 points are 20 * 96 / 72 = 26.67 pixels, which is
  // where the lfHeight of -27 checked after apply comes from.
  std::u16string size = u"20";
  // A row index in the colour list, not a colour. The page then holds 0x0000FF, because a COLORREF
  // keeps red in its lowest byte.
  int colorRow = 9;  // Red
  bool colorOK = true;
  std::u16string color = u"#00FF00";
  int fontDialogs = 0, colorDialogs = 0;
  std::u16string shownFace;
  // RGB() leaves the top byte zero, so this start value cannot be mistaken for a colour a dialog
  // really showed.
  COLORREF shownColor = 0xFFFFFFFF;
  COLORREF shownFontColor = 0xFFFFFFFF;
};

// Fixture that drives the pages with real mouse and keyboard input on visible windows. System
// dialogs are answered through the callback set in SetUp, which reads m_answers at the moment a
// dialog opens, so a test changes those fields before the click.
class AnnotationPage : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    // The owner is visible at the screen's origin and larger than the 480 by 420 pages placed in
    // it, so clicks at screen coordinates land on the page's controls.
    ASSERT_TRUE(m_owner.CreateEx(0, AfxRegisterWndClass(0), u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 1000, 700, nullptr,
                                 nullptr));
    ShellSetDialogAnswerer([this](HWND dialog, int kind) { Answer(dialog, kind); });
  }
  void TearDown() override {
    // The callback holds this fixture's pointer, so it is taken out before anything is torn down.
    ShellSetDialogAnswerer(nullptr);
    m_owner.DestroyWindow();
    CaptureTest::TearDown();
  }
  // Reads at most 255 characters. The buffer starts zeroed, so an item without text gives an empty
  // string.
  static std::u16string ItemText(HWND dialog, int id) {
    WCHAR text[256] = {};
    GetDlgItemTextW(dialog, id, text, 256);
    return text;
  }
  // Records what the dialog shows before touching its controls, then closes it with the planned
  // answer. Counting and recording come before the Cancel branch, so a cancelled dialog is counted
  // too.
  void Answer(HWND dialog, int kind) {
    if (kind == SHELL_DIALOG_CHOOSE_FONT) {
      ++m_answers.fontDialogs;
      m_answers.shownFace = ItemText(dialog, SHELL_IDC_FONT_FACE);
      HWND combo = GetDlgItem(dialog, SHELL_IDC_FONT_COLOR);
      // The colour is the selected row's item data: the inner message finds the row, the outer one
      // reads its value.
      m_answers.shownFontColor = (COLORREF)SendMessageW(combo, CB_GETITEMDATA, SendMessageW(combo, CB_GETCURSEL, 0, 0), 0);
      if (!m_answers.fontOK) {
        ShellDialogAnswer(dialog, nullptr, FALSE);
        return;
      }
      SendDlgItemMessageW(dialog, SHELL_IDC_FONT_STYLES, LB_SETCURSEL, m_answers.style, 0);
      // LB_SETCURSEL sends no notification to the parent, so the selection change is announced by
      // hand, as a user's click would do.
      SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(SHELL_IDC_FONT_STYLES, LBN_SELCHANGE), 0);
      SetDlgItemTextW(dialog, SHELL_IDC_FONT_SIZE, m_answers.size.c_str());
      SendMessageW(combo, CB_SETCURSEL, m_answers.colorRow, 0);
      ShellDialogAnswer(dialog, m_answers.face.c_str(), TRUE);
    } else if (kind == SHELL_DIALOG_CHOOSE_COLOR) {
      ++m_answers.colorDialogs;
      m_answers.shownColor = RGB(GetDlgItemInt(dialog, SHELL_IDC_COLOR_RED, nullptr, FALSE),
                                 GetDlgItemInt(dialog, SHELL_IDC_COLOR_GREEN, nullptr, FALSE),
                                 GetDlgItemInt(dialog, SHELL_IDC_COLOR_BLUE, nullptr, FALSE));
      // The colour text is passed along on Cancel as well; colorOK decides whether the dialog
      // closes as accepted.
      ShellDialogAnswer(dialog, m_answers.color.c_str(), m_answers.colorOK);
    }
  }
  // Clicks at the window's centre in screen coordinates, so the window must be visible and
  // uncovered. The pump dispatches the click before returning. If the click opens a system dialog,
  // that dialog has been answered and closed by then, and the caller can check the result at once.
  static void ClickCentre(CWnd& wnd) {
    CRect rc;
    wnd.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
    CUserTestDriver::PumpUntilIdle();
  }
  // Runs fn on the annotation group of the current m_app. The group is fetched anew on each call,
  // so the helper still works after a test has called MakeApp again. Both locals live until fn
  // returns, so use the group inside fn and keep no reference to it.
  template <class Fn>
  void WithAnnotation(Fn fn) {
    CLockedOptionsRef ref = m_app->GetOptions()->GetAnnotationOptions();
    COptionsAccess<CAnnotationOptions> annotation(ref);
    fn(*annotation.operator->());
  }

  // Writes the list straight into the group without AcceptCaptionText, so a test can start from an
  // order of its own choosing.
  void SetLines(std::vector<CString> lines) {
    WithAnnotation([&](CAnnotationOptions& a) {
      CStringArray array;
      for (const CString& line : lines) array.Add(line);
      a.SetCaptionLines(array);
    });
  }
  std::vector<CString> Lines() {
    CStringArray array;
    WithAnnotation([&](CAnnotationOptions& a) { a.GetCaptionLines(array); });
    std::vector<CString> lines;
    for (INT_PTR i = 0; i < array.GetSize(); ++i) lines.push_back(array[i]);
    return lines;
  }
  // Steps run from a timer while a modal dialog of this thread runs; the fallback cancels the
  // topmost one.
  static INT_PTR RunSteps(std::function<INT_PTR()> modal, std::vector<std::function<bool()>> steps) {
    // The timer must exist before modal() is called, since that call blocks until the dialog ends.
    // A step returns false while the dialog it needs is not there yet, and true once it has done
    // its work.
    CTimerSteps timer(std::move(steps), [] {
      // Ends the topmost dialog on each pass, so nested ones close from the inside out. The result
      // -7 is neither IDOK nor IDCANCEL and cannot pass for a button's answer.
      for (HWND dialog; (dialog = CUserTestDriver::FindDialog()) != nullptr;) ::EndDialog(dialog, -7);
    });
    INT_PTR result = modal();
    EXPECT_FALSE(timer.FellBack());
    return result;
  }
  // Looks up the existing C++ object of the window, so the dynamic_cast in the steps sees the real
  // dialog class. Null comes back while no such dialog is open, and the step then returns false.
  static CWnd* DialogNamed(const char16_t* title) { return CWnd::FromHandlePermanent(CUserTestDriver::FindDialog(title)); }

  CWnd m_owner;
  SAnswers m_answers;
};

}  // namespace

// Month, day and time fields are padded to two digits, so 9:5:0 becomes 09:05:00. The year is
// written as it is: 987 stays three digits long.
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
  // Lies outside 1-9 on purpose. The page falls back to position 5, which is button index 4, since
  // the buttons count from 0 and the positions from 1.
  SetDword(u"ScreenCaptureTimeStampPosition", 10);
  SetDword(u"ScreenCaptureTimeStampBkColor", 0x336699);
  SetDword(u"ScreenCaptureTimeStampFontColor", 0x00FFFF);
  SetDword(u"ScreenCaptureTimeStampBkTransparent", 1);
  SetString(u"ScreenCaptureTimeStampFontName", u"Liberation Serif");
  // SetUp has already made an application, before these values were stored. A second one is made
  // so that its options load them, and the skin is loaded again for it.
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
  // The date takes 10 characters, the space 1 and the time 8, which makes 19 for a four-digit
  // year. The length is compared, not the text itself.
  EXPECT_EQ(page.m_preview.GetText().GetLength(), 19);
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetTimeStampPosition(), 10); });
  // The page's background and the position group's frame.
  EXPECT_EQ(Pixel(page.m_hWnd, 470, 410), kPanelBackground);

  // A position click reaches the group at once.
  ClickCentre(page.m_btnPosition[6]);
  // Button index 6 stands for position 7, and the old choice is cleared along with the new one
  // being set.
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
  // The background is still 0x336699 here, so black cannot have come from the page's own colour.
  EXPECT_EQ(m_answers.shownColor, 0u);
  EXPECT_EQ(page.m_crBk, 0x00FF00u);
  EXPECT_EQ(page.m_preview.GetBkColor(), 0x00FF00u);
  m_answers.colorOK = false;
  ClickCentre(page.m_btnBackground);
  EXPECT_EQ(page.m_crBk, 0x00FF00u);
  // The transparency follows the check box in the preview.
  ClickCentre(page.m_chkTransparent);
  // The stored value was 1, so one click turns it to 0. The group keeps 1 until Apply, as the next
  // block checks.
  EXPECT_EQ(page.m_preview.GetTransparent(), 0);
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(CString(a.GetTimeStampLogFont().lfFaceName), CString(u"Liberation Serif"));
    EXPECT_EQ(a.GetTimeStampBkColor(), 0x336699u);
    EXPECT_EQ(a.GetTimeStampBkTransparent(), 1);
  });

  page.Apply();
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(CString(a.GetTimeStampLogFont().lfFaceName), CString(u"DejaVu Sans"));
    // A negative height asks for character height rather than cell height: 20 points give 26.67
    // pixels, rounded to 27.
    EXPECT_EQ(a.GetTimeStampLogFont().lfHeight, -27);
    EXPECT_EQ(a.GetTimeStampLogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(a.GetTimeStampFontColor(), 0x0000FFu);
    EXPECT_EQ(a.GetTimeStampBkColor(), 0x00FF00u);
    EXPECT_EQ(a.GetTimeStampBkTransparent(), 0);
  });
  // The window is destroyed while its page object still exists, and before TearDown destroys the
  // owner.
  page.DestroyWindow();
}

// Sends Enter to each control through PreTranslateMessage. The expected counts add up over the
// rows: the font button makes 1 and 0, the background button 1 and 1, and the check box leaves
// both as they are.
TEST_F(AnnotationPage, TimeStampPageEnterOpensTheDialogsAndTogglesTheBox) {
  CSystemTimeStampDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_TIMESTAMP_PAGE, &m_owner));
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  struct Case {
    CWnd* focus;
    int fonts, colors;
  };
  // Remembered instead of assumed, so the test holds whichever state the default gives the box.
  const int before = page.m_chkTransparent.GetCheck();
  for (const Case& c : std::vector<Case>{{&page.m_btnFont, 1, 0}, {&page.m_btnBackground, 1, 1}, {&page.m_chkTransparent, 1, 1}}) {
    c.focus->SetFocus();
    MSG msg{};
    msg.hwnd = c.focus->m_hWnd;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_RETURN;
    // TRUE means the key was consumed. The dialogs are modal and already answered when the call
    // returns, so the counters can be read without pumping.
    EXPECT_TRUE(page.PreTranslateMessage(&msg));
    EXPECT_EQ(m_answers.fontDialogs, c.fonts);
    EXPECT_EQ(m_answers.colorDialogs, c.colors);
  }
  EXPECT_NE(page.m_chkTransparent.GetCheck(), before);
  page.DestroyWindow();
}

// The accepted text moves to the front, and every exact copy further down goes: X, A, Y, A with A
// accepted becomes A, X, Y. Case matters, so "Hello" and "hello" both stay, and an empty text is
// kept as a line like the others.
TEST_F(AnnotationPage, AcceptedCaptionGoesFirstOnceAndCaseCounts) {
  struct Case {
    std::vector<CString> before;
    const char16_t* text;
    std::vector<CString> after;
  };
  for (const Case& c : std::vector<Case>{{{u"B", u"A"}, u"A", {u"A", u"B"}},
                                         {{u"A", u"B"}, u"C", {u"C", u"A", u"B"}},
                                         {{u"X", u"A", u"Y", u"A"}, u"A", {u"A", u"X", u"Y"}},
                                         {{u"hello"}, u"Hello", {u"Hello", u"hello"}},
                                         {{u"A"}, u"", {u"", u"A"}}}) {
    SCOPED_TRACE(CStringA(CW2A(c.text, CP_UTF8)).GetString());
    CStringArray lines;
    for (const CString& line : c.before) lines.Add(line);
    // The array is the list as it was before; the result is read back from the group. Each case
    // replaces the previous list, so no reset is needed between them.
    AcceptCaptionText(c.text, lines);
    EXPECT_EQ(Lines(), c.after);
  }
}

TEST_F(AnnotationPage, CaptionPageLoadsPreviewsAndAppliesInOrder) {
  SetLines({u"B", u"A"});
  WithAnnotation([](CAnnotationOptions& a) {
    a.SetCaptionPosition(12);
    a.SetCaptionPrompt(1);
    a.SetCaptionFontColor(0x00FFFF);
  });
  CCaptionDlg page(&m_owner);
  ASSERT_TRUE(page.Create(IDD_CAPTION_PAGE, &m_owner));
  page.MoveWindow(0, 0, 480, 420);
  page.ShowWindow(SW_SHOW);
  CUserTestDriver::PumpUntilIdle();
  SaveShot(page.m_hWnd, "caption-page");
  EXPECT_EQ(TextOf(&page.m_chkPrompt), CString(u"Prompt before recording"));
  EXPECT_EQ(page.m_cmbCaption.GetCount(), 2);
  EXPECT_EQ(page.m_cmbCaption.GetCurSel(), 0);
  EXPECT_EQ(page.m_preview.GetText(), CString(u"B"));
  EXPECT_EQ(page.m_chkPrompt.GetCheck(), BST_CHECKED);
  // A stored position outside 1-9: the centre is shown, nothing is stored until a click.
  EXPECT_TRUE(page.m_btnPosition[4].GetChecked());
  EXPECT_EQ(page.m_preview.GetPosition(), 5);
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetCaptionPosition(), 12); });
  EXPECT_EQ(Pixel(page.m_hWnd, 470, 410), kPanelBackground);

  // A row picked from the list and a typed text reach the preview.
  page.m_cmbCaption.SetCurSel(1);
  // SetCurSel sends no CBN_SELCHANGE, so the message a user's pick would cause is sent to the page
  // here.
  page.SendMessage(WM_COMMAND, MAKEWPARAM(IDC_CAPTION_TEXT, CBN_SELCHANGE), (LPARAM)page.m_cmbCaption.m_hWnd);
  EXPECT_EQ(page.m_preview.GetText(), CString(u"A"));
  COMBOBOXINFO info{};
  // GetComboBoxInfo needs the size filled in beforehand. It then gives the edit child, which must
  // hold the focus because typed keys go to the focused window.
  info.cbSize = sizeof(info);
  ASSERT_TRUE(::GetComboBoxInfo(page.m_cmbCaption.m_hWnd, &info));
  ::SetFocus(info.hwndItem);
  ::SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
  // The old text is fully selected, so the first typed character replaces "A" instead of adding to
  // it.
  CUserTestDriver::TypeText(u"New line");
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(page.m_preview.GetText(), CString(u"New line"));

  ClickCentre(page.m_btnPosition[2]);
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetCaptionPosition(), 3); });
  ClickCentre(page.m_btnFont);
  EXPECT_EQ(m_answers.shownFontColor, 0x00FFFFu);
  ClickCentre(page.m_btnBackground);
  ClickCentre(page.m_chkTransparent);
  EXPECT_EQ(page.m_preview.GetTransparent(), 1);
  ClickCentre(page.m_chkPrompt);
  // Nothing but the position has reached the group yet.
  EXPECT_EQ(Lines(), (std::vector<CString>{u"B", u"A"}));
  WithAnnotation([](CAnnotationOptions& a) { EXPECT_EQ(a.GetCaptionFontColor(), 0x00FFFFu); });

  // The typed text takes the same path to the front as an accepted caption: "New line" goes ahead
  // of B and A, whose order stays.
  page.ApplyOptions();
  EXPECT_EQ(Lines(), (std::vector<CString>{u"New line", u"B", u"A"}));
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(CString(a.GetCaptionLogFont().lfFaceName), CString(u"DejaVu Sans"));
    EXPECT_EQ(a.GetCaptionLogFont().lfWeight, FW_BOLD);
    EXPECT_EQ(a.GetCaptionFontColor(), 0x0000FFu);
    EXPECT_EQ(a.GetCaptionBkColor(), 0x00FF00u);
    EXPECT_EQ(a.GetCaptionBkTransparent(), 1);
    EXPECT_EQ(a.GetCaptionPrompt(), 0);
  });
  // The first three lines reach the registry.
  WithAnnotation([](CAnnotationOptions& a) { a.Save(); });
  // With three lines in the list, the first and third stored values show that the order survives
  // saving.
  EXPECT_EQ(StringValue(u"ScreenCaptureCaptionFirst"), CString(u"New line"));
  EXPECT_EQ(StringValue(u"ScreenCaptureCaptionThird"), CString(u"A"));
  page.DestroyWindow();
}

// Position, font and text are all changed before Cancel. The position was written at the click and
// stays, while the font and the typed text were waiting for apply and are dropped.
TEST_F(AnnotationPage, OptionsDialogCancelKeepsOnlyTheClickedCaptionPosition) {
  SetLines({u"B"});
  COptionDlg dialog(&m_owner);
  dialog.SetCloseImage(m_app->GetDialogCloseImage());
  INT_PTR result = RunSteps([&] { return dialog.DoModal(); },
                            {[&] {
                               dialog.ShowPage(COptionDlg::PageCaption);
                               CUserTestDriver::PumpUntilIdle();
                               SaveShot(dialog.m_hWnd, "options-caption");
                               dialog.ShowPage(COptionDlg::PageTimeStamp);
                               CUserTestDriver::PumpUntilIdle();
                               SaveShot(dialog.m_hWnd, "options-timestamp");
                               // The caption page has to be in front again, because the clicks
                               // that follow go to screen positions.
                               dialog.ShowPage(COptionDlg::PageCaption);
                               ClickCentre(dialog.m_pageCaption.m_btnPosition[2]);
                               ClickCentre(dialog.m_pageCaption.m_btnFont);
                               dialog.m_pageCaption.m_cmbCaption.SetWindowText(u"C");
                               return true;
                             },
                             [&] {
                               ClickCentre(dialog.m_btnCancel);
                               return true;
                             }});
  EXPECT_EQ(result, IDCANCEL);
  EXPECT_EQ(m_answers.fontDialogs, 1);
  EXPECT_EQ(Lines(), std::vector<CString>{u"B"});
  WithAnnotation([](CAnnotationOptions& a) {
    EXPECT_EQ(a.GetCaptionPosition(), 3);
    EXPECT_NE(CString(a.GetCaptionLogFont().lfFaceName), CString(u"DejaVu Sans"));
  });
}

// Two parts: with either option off, the call returns true without a dialog; with both on, each of
// three ways of dismissing the prompt must return false and leave the list alone.
TEST_F(AnnotationPage, CaptionPromptIsAskedOnlyWhenCaptionAndPromptAreOn) {
  struct Case {
    int add, prompt;
  };
  for (Case c : std::vector<Case>{{0, 1}, {1, 0}, {0, 0}}) {
    WithAnnotation([&](CAnnotationOptions& a) {
      a.SetCaptionAdd(c.add);
      a.SetCaptionPrompt(c.prompt);
    });
    // No steps are given. Should a prompt open after all, the fallback would have to end it, and
    // RunSteps would report that as a failure.
    EXPECT_TRUE(RunSteps([] { return (INT_PTR)CCaptionPromptDlg::PromptIfAsked(); }, {}));
  }
  WithAnnotation([&](CAnnotationOptions& a) {
    a.SetCaptionAdd(1);
    a.SetCaptionPrompt(1);
  });
  SetLines({u"B", u"A"});
  // Cancel, Escape and the close button stop the start and store nothing.
  for (int way = 0; way < 3; ++way) {
    SCOPED_TRACE(way);
    INT_PTR result = RunSteps([] { return (INT_PTR)CCaptionPromptDlg::PromptIfAsked(); },
                              {[&] {
                                 auto* prompt = dynamic_cast<CCaptionPromptDlg*>(DialogNamed(u"Orvane Video Recorder 3"));
                                 if (prompt == nullptr) return false;
                                 EXPECT_EQ(TextOf(&prompt->m_cmbCaption), CString(u"B"));
                                 // Changes the text before dismissing, so an unchanged list
                                 // afterwards shows that the typed text was discarded.
                                 prompt->m_cmbCaption.SetWindowText(u"typed");
                                 if (way == 0) ClickCentre(prompt->m_btnCancel);
                                 if (way == 1) {
                                   // The key goes to the combo box, not to the dialog itself, so
                                   // this also checks that Escape pressed in the text closes the
                                   // prompt.
                                   prompt->m_cmbCaption.SetFocus();
                                   CUserTestDriver::KeyPress(VK_ESCAPE);
                                 }
                                 if (way == 2) ClickCentre(prompt->GetCloseButton());
                                 return true;
                               }});
    EXPECT_FALSE(result);
    EXPECT_EQ(Lines(), (std::vector<CString>{u"B", u"A"}));
  }
}

// Follows two nested dialogs through three steps. The options dialog stores its choices with its
// own OK, while the caption line waits for the prompt's OK.
TEST_F(AnnotationPage, CaptionPromptOptionsThenOkStoresTheLineAndTheFont) {
  WithAnnotation([&](CAnnotationOptions& a) {
    a.SetCaptionAdd(1);
    a.SetCaptionPrompt(1);
    a.SetCaptionPosition(0);
  });
  SetLines({u"B", u"A"});
  INT_PTR result = RunSteps(
      [] { return (INT_PTR)CCaptionPromptDlg::PromptIfAsked(); },
      {[&] {
         auto* prompt = dynamic_cast<CCaptionPromptDlg*>(DialogNamed(u"Orvane Video Recorder 3"));
         if (prompt == nullptr) return false;
         CRect rc;
         prompt->GetWindowRect(&rc);
         EXPECT_EQ(rc.Size(), CSize(400, 120));
         SaveShot(prompt->m_hWnd, "caption-prompt");
         EXPECT_EQ(Pixel(prompt->m_hWnd, 10, 100), kPanelBackground);
         prompt->m_cmbCaption.SetWindowText(u"Fresh");
         // The options dialog runs once this step has returned; the next step answers it.
         CRect button;
         prompt->m_btnOptions.GetWindowRect(&button);
         // Click is used without the pump of ClickCentre. Pumping would dispatch the click and
         // enter the options dialog's modal loop inside this step, before the next step could
         // answer it.
         CUserTestDriver::Click(button.CenterPoint().x, button.CenterPoint().y);
         return true;
       },
       [&] {
         auto* options = dynamic_cast<CCaptionPromptOptionDlg*>(DialogNamed(u"Caption Options"));
         if (options == nullptr) return false;
         CRect rc;
         options->GetWindowRect(&rc);
         EXPECT_EQ(rc.Size(), CSize(438, 404));
         // The preview shows text that is still unsaved in the prompt, so it was handed over by
         // the prompt and not read from the stored list.
         EXPECT_EQ(options->m_preview.GetText(), CString(u"Fresh"));
         // A stored position of 0 shows the centre.
         EXPECT_TRUE(options->m_btnPosition[4].GetChecked());
         SaveShot(options->m_hWnd, "caption-prompt-options");
         EXPECT_EQ(Pixel(options->m_hWnd, 10, 390), kPanelBackground);
         ClickCentre(options->m_btnPosition[8]);
         // Pumping is fine for these two buttons: the system dialogs they open are answered by the
         // fixture's callback, not by a later step.
         ClickCentre(options->m_btnFont);
         ClickCentre(options->m_btnBackground);
         ClickCentre(options->m_btnOK);
         return true;
       },
       [&] {
         // Waits until the options dialog is gone, since a modal dialog keeps its owner disabled
         // and a click on the prompt would be lost.
         if (DialogNamed(u"Caption Options") != nullptr) return false;
         auto* prompt = dynamic_cast<CCaptionPromptDlg*>(DialogNamed(u"Orvane Video Recorder 3"));
         if (prompt == nullptr) return false;
         // What the options dialog changed is stored already, the line not yet.
         WithAnnotation([](CAnnotationOptions& a) {
           EXPECT_EQ(a.GetCaptionPosition(), 9);
           EXPECT_EQ(CString(a.GetCaptionLogFont().lfFaceName), CString(u"DejaVu Sans"));
           EXPECT_EQ(a.GetCaptionBkColor(), 0x00FF00u);
         });
         EXPECT_EQ(Lines(), (std::vector<CString>{u"B", u"A"}));
         ClickCentre(prompt->m_btnOK);
         return true;
       }});
  EXPECT_TRUE(result);
  EXPECT_EQ(Lines(), (std::vector<CString>{u"Fresh", u"B", u"A"}));
}

TEST_F(AnnotationPage, CaptionPromptOptionsCancelKeepsOnlyThePosition) {
  // A known colour that differs from the green the colour dialog will answer with, so a wrongly
  // stored choice would show.
  WithAnnotation([&](CAnnotationOptions& a) { a.SetCaptionBkColor(0x111111); });
  CCaptionPromptOptionDlg options(nullptr, u"text");
  INT_PTR result = RunSteps([&] { return options.DoModal(); },
                            {[&] {
                               // The dialog is a local object, so no search by title is needed.
                               // Its handle is null until DoModal has created the window, and
                               // clicks need it visible.
                               if (!options.m_hWnd || !options.IsWindowVisible()) return false;
                               ClickCentre(options.m_btnPosition[0]);
                               ClickCentre(options.m_btnBackground);
                               ClickCentre(options.m_btnCancel);
                               return true;
                             }});
  EXPECT_EQ(result, IDCANCEL);
  WithAnnotation([](CAnnotationOptions& a) {
    // Button index 0 is position 1, written at the click and therefore not undone by Cancel.
    EXPECT_EQ(a.GetCaptionPosition(), 1);
    EXPECT_EQ(a.GetCaptionBkColor(), 0x111111u);
  });
}

TEST_F(AnnotationPage, EnterInThePromptTextStoresItAsOkDoes) {
  WithAnnotation([&](CAnnotationOptions& a) {
    a.SetCaptionAdd(1);
    a.SetCaptionPrompt(1);
  });
  SetLines({u"B"});
  INT_PTR result = RunSteps([] { return (INT_PTR)CCaptionPromptDlg::PromptIfAsked(); },
                            {[&] {
                              auto* prompt = dynamic_cast<CCaptionPromptDlg*>(DialogNamed(u"Orvane Video Recorder 3"));
                              if (prompt == nullptr) return false;
                              // The combo's edit child gets the focus and its text is selected, so
                              // typing replaces the preset "B" and Enter is pressed where a user
                              // would press it.
                              COMBOBOXINFO info{};
                              info.cbSize = sizeof(info);
                              ::GetComboBoxInfo(prompt->m_cmbCaption.m_hWnd, &info);
                              ::SetFocus(info.hwndItem);
                              ::SendMessageW(info.hwndItem, EM_SETSEL, 0, -1);
                              CUserTestDriver::TypeText(u"By key");
                              CUserTestDriver::KeyPress(VK_RETURN);
                              return true;
                            }});
  EXPECT_TRUE(result);
  // The same order as after a click on OK: the new line first, the old one behind it.
  EXPECT_EQ(Lines(), (std::vector<CString>{u"By key", u"B"}));
}
