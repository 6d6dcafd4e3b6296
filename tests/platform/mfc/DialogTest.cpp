// CDialog: windows from templates, the modal loop with a disabled owner, keyboard handling
// through IsDialogMessage, EndDialog, data exchange, CDialogEx's background.
#include <gtest/gtest.h>

#include "../user/dialog/DialogTemplate.h"
#include "UserTestDriver.h"
#include "afxdialogex.h"
#include "support/TestClock.h"

namespace {

const UINT IDD_TEST = 100;
const UINT IDD_CONTROLS = 101;
const UINT IDC_FIRST = 1010;
const UINT IDC_SECOND = 1011;
const UINT IDC_COMBO = 1012;

// A template with no controls; CTestDialog makes its own in OnInitDialog.
CDialogTemplate EmptyTemplate() {
  return CDialogTemplate(DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 120, 60, u"Test");
}

// A combo box stand-in that answers the CB_ messages of the exchange.
LRESULT CALLBACK FakeComboProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  static const char16_t* const items[] = {u"Low", u"Medium", u"High"};
  int sel = (int)GetWindowLongPtrW(h, GWLP_USERDATA) - 1;
  switch (m) {
    case CB_GETCURSEL: return sel;
    case CB_SETCURSEL:
      SetWindowLongPtrW(h, GWLP_USERDATA, (int)w >= 0 && (int)w < 3 ? (LONG_PTR)w + 1 : 0);
      return (int)w >= 0 && (int)w < 3 ? (LRESULT)w : CB_ERR;
    case CB_GETLBTEXTLEN: return (int)w >= 0 && (int)w < 3 ? (LRESULT)std::char_traits<char16_t>::length(items[w]) : CB_ERR;
    case CB_GETLBTEXT:
      if ((int)w < 0 || (int)w >= 3) return CB_ERR;
      std::char_traits<char16_t>::copy((char16_t*)l, items[w], std::char_traits<char16_t>::length(items[w]) + 1);
      return (LRESULT)std::char_traits<char16_t>::length(items[w]);
    case CB_SELECTSTRING:
      for (int i = 0; i < 3; ++i)
        if (CString(items[i]) == (const char16_t*)l) {
          SetWindowLongPtrW(h, GWLP_USERDATA, i + 1);
          return i;
        }
      return CB_ERR;
  }
  return DefWindowProcW(h, m, w, l);
}

struct CTestResources {
  CTestResources() {
    WNDCLASSW wc{};
    wc.lpfnWndProc = FakeComboProc;
    wc.lpszClassName = u"FakeCombo";
    RegisterClassW(&wc);
    m_res.Add(IDD_TEST, EmptyTemplate());
    m_res.Add(IDD_CONTROLS,
              CDialogTemplate(DS_SETFONT | WS_POPUP | WS_CAPTION, 0, 0, 160, 80, u"Controls")
                  .Control(AfxRegisterWndClass(0), u"one", IDC_FIRST, WS_TABSTOP, 5, 5, 60, 12)
                  .Control(AfxRegisterWndClass(0), u"two", IDC_SECOND, WS_TABSTOP, 5, 20, 60, 12)
                  .Control(u"FakeCombo", u"", IDC_COMBO, CBS_DROPDOWNLIST | WS_TABSTOP, 5, 35, 60, 40));
    m_res.Register();
  }
  CDialogResources m_res;
};
// Made on first use (not during static initialisation, before the window system is ready).
void RegisterTestTemplates() { static CTestResources resources; }

const UINT IDC_NAME = 1001;
const UINT IDC_COUNT = 1002;

class CTestDialog : public CDialogEx {
public:
  CTestDialog() { InitModalIndirect(m_template.Get()); }
  CDialogTemplate m_template = EmptyTemplate();
  CString m_strName = u"first";
  int m_nCount = 3;
  UINT m_nKey = 0;             // the key posted once the dialog runs
  BOOL m_bOwnerEnabled = TRUE;
  CString m_strTypedCount;     // what the count box holds before OK
  int m_nInit = 0;

protected:
  BOOL OnInitDialog() override {
    ++m_nInit;
    ::CreateWindowExW(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 0, 10, 10, m_hWnd,
                      (HMENU)(UINT_PTR)IDC_NAME, nullptr, nullptr);
    ::CreateWindowExW(0, AfxRegisterWndClass(0), u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP, 0, 20, 10, 10, m_hWnd,
                      (HMENU)(UINT_PTR)IDC_COUNT, nullptr, nullptr);
    CDialogEx::OnInitDialog();
    if (!m_strTypedCount.IsEmpty()) SetDlgItemText(IDC_COUNT, m_strTypedCount);
    if (CWnd* pOwner = GetOwner()) m_bOwnerEnabled = pOwner->IsWindowEnabled();
    if (m_nKey != 0) PostMessage(WM_KEYDOWN, m_nKey, 0);
    return TRUE;
  }
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Text(pDX, IDC_NAME, m_strName);
    DDX_Text(pDX, IDC_COUNT, m_nCount);
    DDV_MinMaxInt(pDX, m_nCount, 0, 100);
  }
  void OnOK() override {
    CDialogEx::OnOK();
    if (ContinueModal()) EndDialog(99);  // validation failed: leave with a mark
  }
};

class DialogTest : public ::testing::Test {
protected:
  void SetUp() override {
    RegisterTestTemplates();
    ASSERT_TRUE(m_owner.CreateEx(0, nullptr, u"owner", WS_POPUP | WS_VISIBLE, 0, 0, 100, 100, nullptr, nullptr));
  }
  void TearDown() override {
    m_owner.DestroyWindow();
    CWnd::DeleteTempMap();
  }
  CWnd m_owner;
};

TEST_F(DialogTest, EnterSavesDataAndEndsWithOk) {
  CTestDialog dlg;
  dlg.m_pParentWnd = &m_owner;
  dlg.m_nKey = VK_RETURN;
  dlg.m_strTypedCount = u" 42 ";
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nInit, 1);
  EXPECT_FALSE(dlg.m_bOwnerEnabled);          // disabled while the dialog ran
  EXPECT_TRUE(m_owner.IsWindowEnabled());     // and enabled again after
  EXPECT_EQ(dlg.m_hWnd, nullptr);
  EXPECT_EQ(dlg.m_strName, CString(u"first"));  // written out and read back
  EXPECT_EQ(dlg.m_nCount, 42);
}

TEST_F(DialogTest, EscapeCancelsWithoutSaving) {
  CTestDialog dlg;
  dlg.m_pParentWnd = &m_owner;
  dlg.m_nKey = VK_ESCAPE;
  dlg.m_strTypedCount = u"7";
  EXPECT_EQ(dlg.DoModal(), IDCANCEL);
  EXPECT_EQ(dlg.m_nCount, 3);
}

TEST_F(DialogTest, FailedValidationKeepsTheDialogOpen) {
  // A text that is no number leaves the member alone; a range check runs after the store.
  struct {
    const char16_t* typed;
    int expected;
  } cases[] = {{u"abc", 3}, {u"101", 101}, {u"-1", -1}, {u"99999999999", 3}, {u"  ", 3}};
  for (auto& c : cases) {
    CTestDialog dlg;
    dlg.m_pParentWnd = &m_owner;
    dlg.m_nKey = VK_RETURN;
    dlg.m_strTypedCount = c.typed;
    EXPECT_EQ(dlg.DoModal(), 99) << (const char*)CStringA(c.typed);
    EXPECT_EQ(dlg.m_nCount, c.expected);
  }
}

TEST_F(DialogTest, ModelessDialogHidesOnEndDialog) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST, &m_owner));
  EXPECT_EQ(dlg.m_nInit, 1);
  EXPECT_TRUE(m_owner.IsWindowEnabled());
  dlg.ShowWindow(SW_SHOW);
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_NE(dlg.m_hWnd, nullptr);
  dlg.DestroyWindow();
}

TEST_F(DialogTest, WithoutTemplateNothingIsCreated) {
  CDialog dlg(4321u, &m_owner);  // no such resource
  EXPECT_EQ(dlg.DoModal(), -1);
  EXPECT_FALSE(dlg.Create(4321u, &m_owner));
  EXPECT_TRUE(m_owner.IsWindowEnabled());
}

// Controls of the template, bound by DDX_Control and filled by DDX_CBIndex / DDX_CBString;
// keyboard input goes through PreTranslateMessage to IsDialogMessage.
class CControlsDialog : public CDialog {
public:
  CControlsDialog(CWnd* pParent) : CDialog(IDD_CONTROLS, pParent) {}
  CWnd m_first;
  int m_nLevel = 2;
  CString m_strLevel;
  UINT m_nInitMessages = 0;
  int m_nFocusAtStart = 0;  // control ids
  int m_nFocusAfterTab = 0;

protected:
  void DoDataExchange(CDataExchange* pDX) override {
    DDX_Control(pDX, IDC_FIRST, m_first);
    DDX_CBIndex(pDX, IDC_COMBO, m_nLevel);
    DDX_CBString(pDX, IDC_COMBO, m_strLevel);
  }
  BOOL OnInitDialog() override {
    CDialog::OnInitDialog();
    SetTimer(1, 10, nullptr);
    return TRUE;
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_INITDIALOG) ++m_nInitMessages;
    // The keys go through the modal loop; timers come after input, so each step sees the last.
    if (message == WM_TIMER && wParam == 1) {
      KillTimer(1);
      m_nFocusAtStart = ::GetDlgCtrlID(::GetFocus());
      CUserTestDriver::KeyPress(VK_TAB);
      SetTimer(2, 10, nullptr);
      return 0;
    }
    if (message == WM_TIMER && wParam == 2) {
      KillTimer(2);
      m_nFocusAfterTab = ::GetDlgCtrlID(::GetFocus());
      CUserTestDriver::KeyPress(VK_RETURN);
      return 0;
    }
    return CDialog::WindowProc(message, wParam, lParam);
  }
};

TEST_F(DialogTest, TemplateControlsDataExchangeAndKeyboard) {
  CTestClock clock;  // the dialog's own step timers
  CUserTestDriver::ResetInput();
  CControlsDialog dlg(&m_owner);
  EXPECT_EQ(dlg.DoModal(), IDOK);
  EXPECT_EQ(dlg.m_nInitMessages, 1u);  // the message map saw WM_INITDIALOG
  EXPECT_EQ(dlg.m_first.m_hWnd, nullptr);  // bound while the dialog lived, let go with it
  EXPECT_EQ(dlg.m_nFocusAtStart, (int)IDC_FIRST);
  EXPECT_EQ(dlg.m_nFocusAfterTab, (int)IDC_SECOND);
  EXPECT_EQ(dlg.m_nLevel, 2);
  EXPECT_EQ(dlg.m_strLevel, CString(u"High"));  // the list item's text, read on OK
}

TEST_F(DialogTest, BackgroundColourPaintsTheClientArea) {
  CTestDialog dlg;
  ASSERT_TRUE(dlg.Create(IDD_TEST, &m_owner));
  dlg.SetBackgroundColor(RGB(10, 200, 30));
  dlg.ShowWindow(SW_SHOW);
  dlg.UpdateWindow();
  EXPECT_EQ(CUserTestDriver::Pixel(dlg.m_hWnd, 5, 5) & 0xFFFFFF, 0x0AC81Eu);
  dlg.DestroyWindow();
}

}  // namespace
