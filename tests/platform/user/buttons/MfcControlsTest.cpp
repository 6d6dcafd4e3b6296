// CButton, CStatic and CEdit: creation through CWnd, the wrappers' messages, and owner drawing
// reaching DrawItem through the parent's reflection.
#include "../MfcParentTest.h"
#include "afxwin.h"
#include "ControlTestUtil.h"

namespace {

// Records each draw request. The structure is copied because the pointer is only good during the
// call, while the test looks at it later.
class CCountingButton : public CButton {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    ++m_draws;
    m_last = *lpDrawItemStruct;
  }
  int m_draws = 0;
  DRAWITEMSTRUCT m_last{};
};

// Keeps only the control type, enough to show that the request came from a static control.
class CCountingStatic : public CStatic {
 public:
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override {
    ++m_draws;
    m_type = lpDrawItemStruct->CtlType;
  }
  int m_draws = 0;
  UINT m_type = 0;
};

class MfcControlsTest : public CMfcParentTest<CWnd, 300, 200> {};

TEST_F(MfcControlsTest, OwnerDrawReachesDrawItem) {
  CCountingButton button;
  ASSERT_TRUE(button.Create(u"od", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, CRect(10, 10, 70, 40), &m_parent, 500));
  CCountingStatic label;
  ASSERT_TRUE(label.Create(u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, CRect(10, 50, 70, 70), &m_parent, 501));
  CUserTestDriver::PumpUntilIdle();
  // Painting may happen more than once, so only a minimum is checked.
  EXPECT_GE(button.m_draws, 1);
  EXPECT_EQ(button.m_last.hwndItem, button.m_hWnd);
  EXPECT_EQ(button.m_last.CtlID, 500u);
  EXPECT_GE(label.m_draws, 1);
  EXPECT_EQ(label.m_type, (UINT)ODT_STATIC);
  int before = button.m_draws;
  // No messages are pumped between this call and the checks, so the pushed state has to be drawn
  // before SetState returns.
  button.SetState(TRUE);
  EXPECT_GT(button.m_draws, before);
  EXPECT_TRUE(button.m_last.itemState & ODS_SELECTED);
  EXPECT_TRUE(button.GetState() & BST_PUSHED);
  // The derived class declares no runtime class of its own, yet still counts as a CButton.
  EXPECT_TRUE(button.IsKindOf(RUNTIME_CLASS(CButton)));
}

TEST_F(MfcControlsTest, ButtonAndEditWrappers) {
  CButton check;
  ASSERT_TRUE(check.Create(u"c", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, CRect(10, 10, 100, 30), &m_parent, 1));
  check.SetCheck(BST_CHECKED);
  EXPECT_EQ(check.GetCheck(), BST_CHECKED);
  // The mask keeps only the button type and drops the other style bits.
  EXPECT_EQ(check.GetButtonStyle() & BS_TYPEMASK, (UINT)BS_AUTOCHECKBOX);
  check.SetButtonStyle(BS_AUTORADIOBUTTON);
  EXPECT_EQ(check.GetButtonStyle() & BS_TYPEMASK, (UINT)BS_AUTORADIOBUTTON);

  CEdit edit;
  ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOHSCROLL, CRect(10, 40, 200, 120), &m_parent, 2));
  edit.SetWindowText(u"first\r\nsecond");
  EXPECT_EQ(edit.GetLineCount(), 2);
  EXPECT_EQ(edit.LineIndex(1), 7);
  EXPECT_EQ(edit.LineLength(7), 6);
  EXPECT_EQ(edit.LineFromChar(8), 1);
  char16_t buf[16] = {};
  EXPECT_EQ(edit.GetLine(1, buf, 16), 6);
  // The buffer starts zeroed, which ends the string after the 6 characters copied.
  EXPECT_EQ(std::u16string(buf), u"second");
  edit.SetSel(0, 5);
  int s = 0, e = 0;
  edit.GetSel(s, e);
  EXPECT_EQ(s, 0);
  EXPECT_EQ(e, 5);
  // Passing TRUE makes the replacement undoable, which the Undo call below needs to bring back
  // "first".
  edit.ReplaceSel(u"1st", TRUE);
  EXPECT_TRUE(edit.CanUndo());
  EXPECT_TRUE(edit.GetModify());
  edit.Undo();
  CString text;
  edit.GetWindowText(text);
  EXPECT_EQ(text, CString(u"first\r\nsecond"));
  edit.SetModify(FALSE);
  EXPECT_FALSE(edit.GetModify());
  edit.SetLimitText(100);
  EXPECT_EQ(edit.GetLimitText(), 100u);
  edit.SetMargins(3, 5);
  // The left margin is in the low word and the right one in the high word.
  EXPECT_EQ(edit.GetMargins(), (DWORD)MAKELONG(3, 5));
  CPoint p = edit.PosFromChar(7);
  // The low word is the character index; one pixel inside character 7 must give 7 again.
  EXPECT_EQ(LOWORD(edit.CharFromPos(CPoint(p.x + 1, p.y + 1))), 7);
  EXPECT_TRUE(edit.SetReadOnly(TRUE));
  EXPECT_TRUE(edit.GetStyle() & ES_READONLY);
}

}  // namespace
