// CDialog: the modal loop with a disabled owner, Enter and Escape, EndDialog, data exchange.
#include <gtest/gtest.h>

#include "afxdialogex.h"

namespace {

const UINT IDC_NAME = 1001;
const UINT IDC_COUNT = 1002;

class CTestDialog : public CDialogEx {
public:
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
  ASSERT_TRUE(dlg.Create(100u, &m_owner));
  EXPECT_EQ(dlg.m_nInit, 1);
  EXPECT_TRUE(m_owner.IsWindowEnabled());
  dlg.ShowWindow(SW_SHOW);
  dlg.SendMessage(WM_COMMAND, IDCANCEL, 0);
  EXPECT_FALSE(dlg.IsWindowVisible());
  EXPECT_NE(dlg.m_hWnd, nullptr);
  dlg.DestroyWindow();
}

}  // namespace
