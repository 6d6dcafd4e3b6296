// The numeric edits: typing rules of CAMSIntegerEdit, arrows, paste and WM_SETTEXT, the focus-loss
// checks with their range message, locale characters, CQelEdit's Ctrl+A and the CAMSEdit colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "support/TestPixels.h"
#include "AMSIntegerEdit.h"
#include "AppServices.h"
#include "MultiLanguage.h"
#include "QelEdit.h"
#include "UserTestDriver.h"
#include "afxwin.h"
#include "atlconv.h"
#include "support/TestAppContext.h"
#include "support/TestClock.h"


namespace {

// Exposes the locale characters so that other locales can be tried.
class CLocaleIntegerEdit : public CAMSIntegerEdit {
 public:
  using CAMSIntegerEdit::CAMSIntegerEdit;
  void UseLocale(WCHAR sign, WCHAR point, WCHAR group) { SetLocaleCharacters(sign, point, group); }
};

// The texts of a message box: its title and the texts of its children.
struct CSeenBox {
  bool seen = false;
  std::u16string title;
  std::vector<std::u16string> texts;
};

CSeenBox* s_box = nullptr;
int s_ticks = 0;

void CALLBACK AnswerBox(HWND, UINT, UINT_PTR id, DWORD) {
  ++s_ticks;
  HWND dialog = CUserTestDriver::FindDialog();
  if (dialog != nullptr && s_box != nullptr && !s_box->seen) {
    s_box->seen = true;
    char16_t buf[512] = {};
    GetWindowTextW(dialog, buf, 512);
    s_box->title = buf;
    for (HWND child = GetWindow(dialog, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
      buf[0] = 0;
      GetWindowTextW(child, buf, 512);
      s_box->texts.push_back(buf);
    }
    CUserTestDriver::PressDialogButton(dialog, IDOK);
    return;
  }
  if (dialog != nullptr && s_ticks > 300) EndDialog(dialog, IDCANCEL);  // never hang
  if (s_ticks > 400) KillTimer(nullptr, id);
}

class AMSEditTest : public ::testing::Test {
 protected:
  void SetUp() override {
    CUserTestDriver::ResetInput();
    ASSERT_TRUE(m_parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, nullptr, nullptr));
    m_other.Create(WS_CHILD | WS_VISIBLE, CRect(10, 100, 150, 125), &m_parent, 3456);
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    CUserTestDriver::PumpUntilIdle();
    CUserTestDriver::ResetInput();
  }
  // As the value slider makes its buddy edit.
  void Make(CAMSIntegerEdit& edit, double min = 0, double max = 100) {
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_RIGHT, CRect(10, 10, 150, 34), &m_parent, 3455));
    edit.SetLimits(min, max);
    edit.ChangeFlags(0xFF, 0);
    edit.SetNegativeAllowed(min < 0);
    edit.SetFont(CFont::FromHandle(static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT))));
  }
  static void Type(CWnd& edit, const char16_t* chars) {
    for (const char16_t* p = chars; *p; ++p) edit.SendMessage(WM_CHAR, *p, 1);
  }
  static CString Text(CWnd& edit) {
    CString s;
    edit.GetWindowText(s);
    return s;
  }
  // Moves the focus away and answers the message box that may come.
  CSeenBox LeaveFocus(CWnd& edit) {
    CTestClock clock;
    CSeenBox box;
    s_box = &box;
    s_ticks = 0;
    UINT_PTR timer = SetTimer(nullptr, 0, 10, AnswerBox);
    edit.SetFocus();
    m_other.SetFocus();
    CUserTestDriver::PumpUntilIdle();
    KillTimer(nullptr, timer);
    s_box = nullptr;
    return box;
  }
  CTestAppContext m_context;
  CWnd m_parent;
  CEdit m_other;
};

}  // namespace

TEST_F(AMSEditTest, TypingKeepsAValidNumber) {
  CAMSIntegerEdit edit;
  Make(edit, 0, 999999999);
  Type(edit, u"12.5");
  EXPECT_EQ(Text(edit), CString(u"125"));  // the point is ignored
  Type(edit, u"x!");
  EXPECT_EQ(Text(edit), CString(u"125"));
  Type(edit, u"-");  // negatives refused
  EXPECT_EQ(Text(edit), CString(u"125"));
  edit.SendMessage(WM_CHAR, VK_BACK, 1);
  EXPECT_EQ(Text(edit), CString(u"12"));

  // Nine digits: where the caret stands and what is selected decide.
  struct Case {
    int start, end;
    const char16_t* want;
  } cases[] = {
      {0, 0, u"023456789"},  // at the start: replaces the first digit
      {9, 9, u"123456789"},  // behind the ninth digit: ignored
      {0, 3, u"023456789"},  // first three selected: only the first digit goes
      {0, 9, u"0"},          // all selected: replaced
      {4, 4, u"123406789"},  // mid-number: overwrites one digit
  };
  for (const Case& c : cases) {
    edit.SetWindowText(u"123456789");
    edit.SetSel(c.start, c.end, TRUE);
    edit.SendMessage(WM_CHAR, u'0', 1);
    EXPECT_EQ(Text(edit), CString(c.want)) << c.start << "," << c.end;
  }
}

TEST_F(AMSEditTest, MinusTogglesTheSignWhereTheCaretIs) {
  CAMSIntegerEdit edit;
  Make(edit, -100, 100);
  edit.SetWindowText(u"25");
  edit.SetSel(1, 1, TRUE);
  edit.SendMessage(WM_CHAR, u'-', 1);
  EXPECT_EQ(Text(edit), CString(u"-25"));
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 2);  // still between the 2 and the 5
  EXPECT_EQ(e, 2);
  edit.SendMessage(WM_CHAR, u'-', 1);
  EXPECT_EQ(Text(edit), CString(u"25"));
  edit.GetSel(s, e);
  EXPECT_EQ(s, 1);
  // At the start a minus is typed (or replaces a sign already there).
  edit.SetSel(0, 0, TRUE);
  edit.SendMessage(WM_CHAR, u'-', 1);
  EXPECT_EQ(Text(edit), CString(u"-25"));
  // Refusing negatives afterwards drops the sign at once.
  edit.SetNegativeAllowed(false);
  EXPECT_EQ(Text(edit), CString(u"25"));
  EXPECT_FALSE(edit.ChangeFlags(0x1000, 0));  // already set
}

TEST_F(AMSEditTest, ArrowsStepWithinTheRange) {
  CAMSIntegerEdit edit;
  Make(edit, 0, 100);
  struct Case {
    const char16_t* text;
    UINT key;
    const char16_t* want;
  } cases[] = {{u"99", VK_UP, u"100"}, {u"100", VK_UP, u"100"}, {u"0", VK_DOWN, u"0"}, {u"41", VK_DOWN, u"40"}};
  for (const Case& c : cases) {
    edit.SetWindowText(c.text);
    edit.SendMessage(WM_KEYDOWN, c.key, 1);
    EXPECT_EQ(Text(edit), CString(c.want)) << c.key;
  }
  // Delete at the end of a selection leaves the caret at its start.
  edit.SetWindowText(u"1234");
  edit.SetSel(1, 4, TRUE);
  edit.SendMessage(WM_KEYDOWN, VK_DELETE, 1);
  EXPECT_EQ(Text(edit), CString(u"1"));
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 1);
  EXPECT_EQ(e, 1);
}

TEST_F(AMSEditTest, PasteAndSetTextAreCutToTheValidText) {
  CAMSIntegerEdit edit;
  Make(edit, 0, 1000);
  auto paste = [&](const char16_t* text) {
    ASSERT_TRUE(OpenClipboard(m_parent.m_hWnd));
    EmptyClipboard();
    size_t bytes = (std::char_traits<char16_t>::length(text) + 1) * sizeof(char16_t);
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, bytes);
    memcpy(GlobalLock(mem), text, bytes);
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
    edit.SetWindowText(u"");
    edit.SendMessage(WM_PASTE);
  };
  paste(u"abc12");
  EXPECT_EQ(Text(edit), CString(u"12"));
  paste(u"3.75");
  EXPECT_EQ(Text(edit), CString(u"3"));
  edit.SetWindowText(u"1,234x");
  EXPECT_EQ(Text(edit), CString(u"1234"));
  edit.SetWindowText(u"100.000000");
  EXPECT_EQ(Text(edit), CString(u"100"));
  // Cut takes the selection away; Clear deletes it by the Delete rule.
  edit.SetWindowText(u"9876");
  edit.SetSel(1, 3, TRUE);
  edit.SendMessage(WM_CUT);
  EXPECT_EQ(Text(edit), CString(u"96"));
  edit.SetSel(0, 1, TRUE);
  edit.SendMessage(WM_CLEAR);
  EXPECT_EQ(Text(edit), CString(u"6"));
}

TEST_F(AMSEditTest, LeavingOutOfRangeAdjustsWarnsAndKeepsTheFocus) {
  CAMSIntegerEdit edit;
  Make(edit, 0, 100);
  edit.SetRangeMessageTitle(u"Orvane Montrix");
  edit.SetWindowText(u"150");
  CSeenBox box = LeaveFocus(edit);
  EXPECT_EQ(Text(edit), CString(u"100"));
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(box.title, u"Orvane Montrix");
  EXPECT_EQ(edit.GetRangeMessage(), CString(u"请指定介于 0 与 100 之间的数值。"));
  EXPECT_EQ(::GetFocus(), edit.m_hWnd);
  // Empty: becomes 0, which is in range, with the same message and the focus back.
  edit.SetWindowText(u"");
  box = LeaveFocus(edit);
  EXPECT_EQ(Text(edit), CString(u"0"));
  EXPECT_TRUE(box.seen);
  EXPECT_EQ(::GetFocus(), edit.m_hWnd);
  // In range: nothing happens.
  edit.SetWindowText(u"42");
  box = LeaveFocus(edit);
  EXPECT_FALSE(box.seen);
  EXPECT_EQ(::GetFocus(), m_other.m_hWnd);
  EXPECT_EQ(Text(edit), CString(u"42"));
}

TEST_F(AMSEditTest, RangeMessageComesFromTheLanguageFileAndIsNoFormat) {
  // A translation with a stray '%' is filled, never used as a format.
  std::string folder = testing::TempDir() + "ams_edit_lang";
  std::string command = "mkdir -p '" + folder + "'";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::ofstream(folder + "/montrix.ini") << "[AMSEdit]\nIDS_NUMERIC_RANGE=Enter 100% of %s to %s %d\n"
                                         << "IDS_NUMERIC_MINIMUM=At least %s\n";
  auto language = std::make_shared<CMultiLanguage>();
  language->SetFolder(CString(CA2W(folder.c_str())));
  language->SetLanguage(u"en", u"montrix.ini");
  m_context.Use(AppLanguage, language);

  CAMSIntegerEdit edit;
  Make(edit, 5, 50);
  edit.SetWindowText(u"60");
  CSeenBox box = LeaveFocus(edit);
  ASSERT_TRUE(box.seen);
  EXPECT_EQ(edit.GetRangeMessage(), CString(u"Enter 100% of 5 to 50 %d"));

  CAMSIntegerEdit low;
  ASSERT_TRUE(low.Create(WS_CHILD | WS_VISIBLE, CRect(200, 10, 300, 34), &m_parent, 3457));
  low.SetLimits(-2.5, 1.7976931348623157e308);
  low.ChangeFlags(0xFF, 0);
  low.SetWindowText(u"-7");
  box = LeaveFocus(low);
  EXPECT_TRUE(box.seen);
  EXPECT_EQ(low.GetRangeMessage(), CString(u"At least -2.5"));
  // Without limits, and with only a maximum (no language entry: the string table's text).
  low.SetLimits(-1.7976931348623157e308, 1.7976931348623157e308);
  EXPECT_EQ(low.GetRangeMessage(), CString(u"请指定有效的数值。"));
  low.SetLimits(-1.7976931348623157e308, 9);
  EXPECT_EQ(low.GetRangeMessage(), CString(u"请指定小于或等于 9 的数值。"));
}

TEST_F(AMSEditTest, LocaleCharacters) {
  CLocaleIntegerEdit edit;
  Make(edit, 0, 100);
  WCHAR point = 0, group = 0;
  edit.GetLocaleSeparators(&point, &group);
  EXPECT_EQ(point, u'.');
  EXPECT_EQ(group, u',');
  edit.GetLocaleSeparators(nullptr, &group);  // either may be absent
  // A decimal comma: Up on 7 gives 8,000000, cut at the comma.
  edit.UseLocale(u'-', u',', u' ');
  edit.SetWindowText(u"7");
  edit.SendMessage(WM_KEYDOWN, VK_UP, 1);
  EXPECT_EQ(Text(edit), CString(u"8"));
  EXPECT_EQ(edit.FormatNumber(2.5), CString(u"2,5"));
  EXPECT_EQ(edit.FormatNumber(3.0), CString(u"3"));
  // A group separator equal to the point is replaced.
  struct Case {
    WCHAR point, group, want;
  } cases[] = {{u',', u',', u'.'}, {u'.', u'.', u','}, {u'\'', u'\'', u','}};
  for (const Case& c : cases) {
    edit.UseLocale(u'-', c.point, c.group);
    edit.GetLocaleSeparators(&point, &group);
    EXPECT_EQ(group, c.want);
  }
}

TEST_F(AMSEditTest, CtrlASelectsAllAndColoursFollowTheBrush) {
  CAMSIntegerEdit edit;
  Make(edit, 0, 100000);
  edit.SetWindowText(u"12345");
  edit.SetSel(2, 2, TRUE);
  edit.SetFocus();
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  MSG msg{};
  msg.hwnd = edit.m_hWnd;
  msg.message = WM_KEYDOWN;
  msg.wParam = 'A';
  EXPECT_TRUE(edit.PreTranslateMessage(&msg));
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 5);
  CUserTestDriver::KeyDown(VK_SHIFT);  // Ctrl+Shift+A is not select-all
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(edit.PreTranslateMessage(&msg));
  CUserTestDriver::KeyUp(VK_SHIFT);
  CUserTestDriver::KeyUp(VK_CONTROL);
  CUserTestDriver::PumpUntilIdle();
  m_other.SetFocus();  // in range: no message

  // The background brush paints the edit; disabled it turns read-only.
  edit.SetBackgroundColor(RGB(0xF6, 0xF6, 0xF6));
  edit.SetWindowText(u"");
  edit.UpdateWindow();
  CRect rc;
  edit.GetClientRect(&rc);
  EXPECT_EQ(CUserTestDriver::Pixel(edit.m_hWnd, 3, rc.Height() / 2), Argb(RGB(0xF6, 0xF6, 0xF6)));
  edit.EnableWindow(FALSE);
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
  edit.EnableWindow(TRUE);
  EXPECT_FALSE(edit.GetStyle() & ES_READONLY);
  // A read-only edit types nothing.
  edit.SetReadOnly(TRUE);
  Type(edit, u"7");
  EXPECT_EQ(Text(edit), CString(u""));
}
