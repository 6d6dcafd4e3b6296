// Message-map dispatch, argument cracking, commands, notifications, reflection, subclassing and
// the PreTranslateMessage chain of the window classes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afx.h"

namespace {

// Create and destroy calls of CLogWnd in order, shared by the tests and emptied by SetUp.
std::vector<std::string> g_calls;

// Handlers store what they were given in members, which a test reads straight after SendMessage
// returns. m_nFlags, m_pt and m_nCmd are written by more than one handler, so a later message can
// replace a value not yet checked.
class CLogWnd : public CWnd {
public:
  UINT m_nFlags = 0;
  CPoint m_pt;
  int m_cx = 0, m_cy = 0;
  short m_zDelta = 0;
  UINT m_nChar = 0, m_nRep = 0, m_nKeyFlags = 0;
  UINT_PTR m_nTimer = 0;
  CWnd* m_pOther = nullptr;
  UINT m_nCmd = 0;
  int m_nNotifyCode = 0;
  LRESULT m_lParamSeen = 0;
  BOOL m_bUpdateEnable = TRUE;
  BOOL m_bPreTranslate = FALSE;

protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    g_calls.push_back("create");
    // A creation parameter of 1 is the test's signal to refuse; -1 makes the whole creation fail.
    if (lpcs->lpCreateParams == (void*)1) return -1;
    return CWnd::OnCreate(lpcs);
  }
  afx_msg void OnDestroy() {
    g_calls.push_back("destroy");
    CWnd::OnDestroy();
  }
  afx_msg void OnSize(UINT nType, int cx, int cy) {
    m_nFlags = nType;
    m_cx = cx;
    m_cy = cy;
  }
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point) {
    m_nFlags = nFlags;
    m_pt = point;
  }
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt) {
    m_nFlags = nFlags;
    m_zDelta = zDelta;
    m_pt = pt;
    return TRUE;
  }
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags) {
    m_nChar = nChar;
    m_nRep = nRepCnt;
    m_nKeyFlags = nFlags;
  }
  afx_msg void OnTimer(UINT_PTR nIDEvent) { m_nTimer = nIDEvent; }
  afx_msg void OnSetFocus(CWnd* pOldWnd) { m_pOther = pOldWnd; }
  afx_msg LRESULT OnNcHitTest(CPoint point) { return point.x < 0 ? HTCAPTION : HTCLIENT; }
  afx_msg LRESULT OnPrivate(WPARAM wParam, LPARAM lParam) { return (LRESULT)(wParam * 10 + lParam); }
  afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM) { return (LRESULT)(wParam + 1000); }
  afx_msg void OnFirst() { m_nCmd = 1; }
  afx_msg void OnRange(UINT nID) { m_nCmd = nID; }
  afx_msg void OnUpdateFirst(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bUpdateEnable); }
  afx_msg void OnButtonClicked() { m_nCmd = 77; }
  // What goes into pResult becomes the return value of the WM_NOTIFY message, so 5 shows the
  // sender that this handler ran.
  afx_msg void OnItemNotify(NMHDR* pNMHDR, LRESULT* pResult) {
    m_nNotifyCode = (int)pNMHDR->code;
    *pResult = 5;
  }
  afx_msg void OnNotifyRange(UINT id, NMHDR*, LRESULT* pResult) {
    m_nCmd = id;
    *pResult = 6;
  }
  afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor) {
    // The base handler gives a reflecting child its say, as handlers usually let it.
    HBRUSH hbr = CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    // A child with a CWnd object of its own keeps the brush from the base call.
    // FromHandlePermanent finds it without making a temporary object, so a plain window goes on to
    // the recording below.
    if (CWnd::FromHandlePermanent(pWnd->m_hWnd) != nullptr) return hbr;
    m_pOther = pWnd;
    m_nFlags = nCtlColor;
    return (HBRUSH)::GetStockObject(BLACK_BRUSH);
  }
  BOOL PreTranslateMessage(MSG* pMsg) override {
    // Returning TRUE stops the walk through the parents, so the message counts as handled here.
    if (pMsg->message == WM_APP + 5) {
      m_bPreTranslate = TRUE;
      return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
  }
  DECLARE_MESSAGE_MAP()
};

const UINT WM_REG_TEST = ::RegisterWindowMessageW(u"OrvaneMfcWndTest");

// 0u - 2u is -2 kept in an unsigned type; m_nNotifyCode, an int, holds it as -2 again.
BEGIN_MESSAGE_MAP(CLogWnd, CWnd)
  ON_WM_CREATE()
  ON_WM_DESTROY()
  ON_WM_SIZE()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEWHEEL()
  ON_WM_KEYDOWN()
  ON_WM_TIMER()
  ON_WM_SETFOCUS()
  ON_WM_NCHITTEST()
  ON_WM_CTLCOLOR()
  ON_MESSAGE(WM_APP + 1, OnPrivate)
  ON_REGISTERED_MESSAGE(WM_REG_TEST, OnRegistered)
  ON_COMMAND(100, OnFirst)
  ON_COMMAND_RANGE(200, 210, OnRange)
  ON_UPDATE_COMMAND_UI(100, OnUpdateFirst)
  ON_BN_CLICKED(300, OnButtonClicked)
  ON_NOTIFY(0u - 2u, 400, OnItemNotify)
  ON_NOTIFY_RANGE(0u - 5u, 500, 510, OnNotifyRange)
END_MESSAGE_MAP()

// A control that handles its own notifications.
class CReflectWnd : public CWnd {
public:
  int m_nClicked = 0;
  int m_nNotified = 0;
  BOOL m_bPassOn = FALSE;

protected:
  afx_msg void OnClicked() { ++m_nClicked; }
  // The extended form has a result: TRUE keeps the notification in the child, FALSE hands it to
  // the parent as well.
  afx_msg BOOL OnNotifyReflect(NMHDR*, LRESULT* pResult) {
    ++m_nNotified;
    *pResult = 9;
    return !m_bPassOn;
  }
  afx_msg HBRUSH CtlColor(CDC*, UINT) { return (HBRUSH)::GetStockObject(WHITE_BRUSH); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectWnd, CWnd)
  ON_CONTROL_REFLECT(BN_CLICKED, OnClicked)
  ON_NOTIFY_REFLECT_EX(0u - 2u, OnNotifyReflect)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class WndTest : public ::testing::Test {
protected:
  void SetUp() override { g_calls.clear(); }
  // Wrappers that FromHandle made for foreign windows are freed here, so pointers to them must not
  // be used beyond a test.
  void TearDown() override { CWnd::DeleteTempMap(); }
};

TEST_F(WndTest, CreateAttachesBeforeFirstMessageAndDestroyDetaches) {
  CLogWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"log", WS_OVERLAPPEDWINDOW, 10, 10, 200, 100, nullptr, nullptr));
  EXPECT_EQ(CWnd::FromHandlePermanent(wnd.m_hWnd), &wnd);
  EXPECT_EQ(CWnd::FromHandle(wnd.m_hWnd), &wnd);
  ASSERT_FALSE(g_calls.empty());
  EXPECT_EQ(g_calls.front(), "create");
  HWND h = wnd.m_hWnd;
  EXPECT_TRUE(wnd.DestroyWindow());
  EXPECT_EQ(wnd.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(h), nullptr);
  EXPECT_EQ(g_calls.back(), "destroy");
}

TEST_F(WndTest, CreateFailsWhenOnCreateRefuses) {
  CLogWnd wnd;
  EXPECT_FALSE(wnd.CreateEx(0, nullptr, u"x", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, (LPVOID)1));
  EXPECT_EQ(wnd.m_hWnd, nullptr);
}

TEST_F(WndTest, HandlersGetCrackedArguments) {
  CLogWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"log", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  // The messages are sent by hand, so the values checked come from the packed arguments and not
  // from the window's real state.
  wnd.SendMessage(WM_SIZE, SIZE_MAXIMIZED, MAKELPARAM(640, 480));
  EXPECT_EQ(wnd.m_nFlags, (UINT)SIZE_MAXIMIZED);
  EXPECT_EQ(wnd.m_cx, 640);
  EXPECT_EQ(wnd.m_cy, 480);

  // -3 travels as the 16-bit word 0xFFFD and must come back with its sign.
  wnd.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON | MK_SHIFT, MAKELPARAM(-3, 17));
  EXPECT_EQ(wnd.m_nFlags, (UINT)(MK_LBUTTON | MK_SHIFT));
  EXPECT_EQ(wnd.m_pt, CPoint(-3, 17));

  // The flags sit in the low word and the delta in the high word, where -120 is 0xFF88 and must be
  // read as signed.
  EXPECT_EQ(wnd.SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(MK_CONTROL, (WORD)(short)-120), MAKELPARAM(300, 400)), 1);
  EXPECT_EQ(wnd.m_zDelta, -120);
  EXPECT_EQ(wnd.m_nFlags, (UINT)MK_CONTROL);
  EXPECT_EQ(wnd.m_pt, CPoint(300, 400));

  // The low word is the repeat count, the high word the flags with scan code.
  wnd.SendMessage(WM_KEYDOWN, VK_RIGHT, MAKELPARAM(3, 0x14D));
  EXPECT_EQ(wnd.m_nChar, (UINT)VK_RIGHT);
  EXPECT_EQ(wnd.m_nRep, 3u);
  EXPECT_EQ(wnd.m_nKeyFlags, 0x14Du);

  wnd.SendMessage(WM_TIMER, 42, 0);
  EXPECT_EQ(wnd.m_nTimer, 42u);

  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(-5, 5)), HTCAPTION);
  EXPECT_EQ(wnd.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(5, 5)), HTCLIENT);

  EXPECT_EQ(wnd.SendMessage(WM_APP + 1, 4, 2), 42);
  EXPECT_EQ(wnd.SendMessage(WM_REG_TEST, 7, 0), 1007);
  wnd.DestroyWindow();
}

TEST_F(WndTest, SetFocusPassesTheOtherWindowAsTemporaryObject) {
  CLogWnd wnd;
  ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"a", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  HWND hOther = ::CreateWindowExW(0, AfxRegisterWndClass(0), u"b", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr,
                                  nullptr, nullptr);
  ASSERT_NE(hOther, nullptr);
  wnd.SendMessage(WM_SETFOCUS, (WPARAM)hOther, 0);
  ASSERT_NE(wnd.m_pOther, nullptr);
  EXPECT_EQ(wnd.m_pOther->m_hWnd, hOther);
  EXPECT_EQ(CWnd::FromHandlePermanent(hOther), nullptr);
  // A zero handle gives a null CWnd pointer, so handlers must check it.
  wnd.SendMessage(WM_SETFOCUS, 0, 0);
  EXPECT_EQ(wnd.m_pOther, nullptr);
  ::DestroyWindow(hOther);
  wnd.DestroyWindow();
}

TEST_F(WndTest, CommandsNotificationsAndUpdateUi) {
  CLogWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  // The last entry carries 1 in the high word, as an accelerator does, and must reach the same
  // handler as the menu's 0.
  struct {
    WPARAM wParam;
    UINT expected;
  } cmds[] = {{MAKEWPARAM(100, 0), 1u}, {MAKEWPARAM(205, 0), 205u}, {MAKEWPARAM(100, 1), 1u}};
  for (auto& c : cmds) {
    parent.m_nCmd = 0;
    // WM_COMMAND returns 1 when a handler was found and 0 otherwise.
    EXPECT_EQ(parent.SendMessage(WM_COMMAND, c.wParam, 0), 1);
    EXPECT_EQ(parent.m_nCmd, c.expected);
  }
  parent.m_nCmd = 0;
  EXPECT_EQ(parent.SendMessage(WM_COMMAND, MAKEWPARAM(211, 0), 0), 0);  // outside the range
  EXPECT_EQ(parent.m_nCmd, 0u);

  // A control notification from an unmapped child goes to ON_BN_CLICKED.
  HWND hChild = ::CreateWindowExW(0, AfxRegisterWndClass(0), u"c", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd,
                                  (HMENU)300, nullptr, nullptr);
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), (LPARAM)hChild);
  EXPECT_EQ(parent.m_nCmd, 77u);

  // hChild was created with id 300, yet the messages carry 400 and 507: the id sent chooses the
  // handler, not the window's own.
  NMHDR nm{hChild, 400, (UINT)(0u - 2u)};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 400, (LPARAM)&nm), 5);
  EXPECT_EQ(parent.m_nNotifyCode, (int)(0u - 2u));
  NMHDR nm2{hChild, 507, (UINT)(0u - 5u)};
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 507, (LPARAM)&nm2), 6);
  EXPECT_EQ(parent.m_nCmd, 507u);

  // Update handlers: a mapped one decides, a command without one is disabled when asked.
  CCmdUI ui;
  CWnd* pChild = CWnd::FromHandle(hChild);
  // m_pOther is the control that Enable acts on, so the results show in hChild.
  ui.m_pOther = pChild;
  ui.m_nID = 100;
  parent.m_bUpdateEnable = FALSE;
  // The second argument asks for disabling when no handler exists. Here OnUpdateFirst runs and
  // disables because m_bUpdateEnable is FALSE.
  EXPECT_TRUE(ui.DoUpdate(&parent, TRUE));
  EXPECT_FALSE(::IsWindowEnabled(hChild));
  ui.m_nID = 999;
  ::EnableWindow(hChild, TRUE);
  EXPECT_FALSE(ui.DoUpdate(&parent, TRUE));
  EXPECT_FALSE(::IsWindowEnabled(hChild));
  ui.m_nID = 205;  // a command handler exists
  // FALSE says no update handler ran, but since ON_COMMAND_RANGE covers 205 the control is
  // enabled, after id 999 had left it disabled.
  EXPECT_FALSE(ui.DoUpdate(&parent, TRUE));
  EXPECT_TRUE(::IsWindowEnabled(hChild));
  parent.DestroyWindow();
}

TEST_F(WndTest, ReflectionReachesTheChildFirst) {
  CLogWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  CReflectWnd child;
  // Id 300 also has an ON_BN_CLICKED entry in the parent, so a click that was not reflected would
  // set m_nCmd to 77.
  ASSERT_TRUE(child.Create(nullptr, u"c", WS_VISIBLE, CRect(0, 0, 10, 10), &parent, 300));
  parent.m_nCmd = 0;
  parent.SendMessage(WM_COMMAND, MAKEWPARAM(300, BN_CLICKED), (LPARAM)child.m_hWnd);
  EXPECT_EQ(child.m_nClicked, 1);
  EXPECT_EQ(parent.m_nCmd, 0u);  // the child took it

  NMHDR nm{child.m_hWnd, 400, (UINT)(0u - 2u)};
  parent.m_nNotifyCode = 0;
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 400, (LPARAM)&nm), 9);
  EXPECT_EQ(child.m_nNotified, 1);
  EXPECT_EQ(parent.m_nNotifyCode, 0);
  child.m_bPassOn = TRUE;  // _EX handler returning FALSE lets the parent see it
  EXPECT_EQ(parent.SendMessage(WM_NOTIFY, 400, (LPARAM)&nm), 5);
  EXPECT_EQ(parent.m_nNotifyCode, (int)(0u - 2u));

  // Colour: the reflected brush wins over the parent's handler.
  HDC hdc = ::GetDC(child.m_hWnd);
  // The parent's OnCtlColor calls the base handler, which asks the child, and returns that white
  // brush because the child has a permanent object.
  EXPECT_EQ((HBRUSH)parent.SendMessage(WM_CTLCOLORSTATIC, (WPARAM)hdc, (LPARAM)child.m_hWnd),
            (HBRUSH)::GetStockObject(WHITE_BRUSH));
  // An unmapped child leaves it to the parent, with the kind of control cracked.
  HWND hPlain = ::CreateWindowExW(0, AfxRegisterWndClass(0), u"x", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd,
                                  (HMENU)301, nullptr, nullptr);
  EXPECT_EQ((HBRUSH)parent.SendMessage(WM_CTLCOLOREDIT, (WPARAM)hdc, (LPARAM)hPlain),
            (HBRUSH)::GetStockObject(BLACK_BRUSH));
  EXPECT_EQ(parent.m_nFlags, (UINT)CTLCOLOR_EDIT);
  ASSERT_NE(parent.m_pOther, nullptr);
  EXPECT_EQ(parent.m_pOther->m_hWnd, hPlain);
  ::ReleaseDC(child.m_hWnd, hdc);
  parent.DestroyWindow();
  EXPECT_EQ(child.m_hWnd, nullptr);  // children go with the parent and detach
}

// Fixed answers 123 and 1 show whether a message got as far as this original procedure.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) {
  if (m == WM_APP + 2) return 123;
  if (m == WM_APP + 3) return 1;
  return ::DefWindowProcW(h, m, w, l);
}

class CSubWnd : public CWnd {
public:
  BOOL m_bPreSubclass = FALSE;
  void PreSubclassWindow() override { m_bPreSubclass = TRUE; }

protected:
  // Adds to what the old procedure returns: 2 + 1 = 3, so the test can tell that both ran.
  afx_msg LRESULT OnApp3(WPARAM, LPARAM) { return 2 + Default(); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSubWnd, CWnd)
  ON_MESSAGE(WM_APP + 3, OnApp3)
END_MESSAGE_MAP()

TEST_F(WndTest, SubclassKeepsTheOldProcedureAndUnsubclassRestoresIt) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = u"OrvaneMfcPlain";
  AfxRegisterClass(&wc);
  HWND h = ::CreateWindowExW(0, u"OrvaneMfcPlain", u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(h, nullptr);
  CSubWnd wnd;
  ASSERT_TRUE(wnd.SubclassWindow(h));
  EXPECT_TRUE(wnd.m_bPreSubclass);
  // The replaced procedure is kept, because unmapped messages and Default() are passed to it.
  EXPECT_EQ(wnd.m_pfnSuper, (WNDPROC)PlainProc);
  EXPECT_EQ(::SendMessageW(h, WM_APP + 2, 0, 0), 123);  // unmapped: the old procedure answers
  EXPECT_EQ(::SendMessageW(h, WM_APP + 3, 0, 0), 3);    // mapped, Default() calls the old one
  CSubWnd other;
  EXPECT_FALSE(other.SubclassWindow(h));  // already ours
  // Unsubclassing returns the handle and detaches the object without destroying the window, which
  // is why h is destroyed separately at the end.
  EXPECT_EQ(wnd.UnsubclassWindow(), h);
  EXPECT_EQ((WNDPROC)::GetWindowLongPtrW(h, GWLP_WNDPROC), (WNDPROC)PlainProc);
  EXPECT_EQ(::SendMessageW(h, WM_APP + 3, 0, 0), 1);
  // A subclassed child found by id.
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  HWND hc = ::CreateWindowExW(0, u"OrvaneMfcPlain", u"", WS_CHILD, 0, 0, 5, 5, parent.m_hWnd, (HMENU)12,
                              nullptr, nullptr);
  CSubWnd item;
  EXPECT_TRUE(item.SubclassDlgItem(12, &parent));
  EXPECT_EQ(item.m_hWnd, hc);
  parent.DestroyWindow();
  EXPECT_EQ(item.m_hWnd, nullptr);
  ::DestroyWindow(h);
}

// Frees itself in PostNcDestroy, so instances must come from new and must not be touched once the
// window is gone. The counter is static because it has to outlive the object.
class CSelfDeleting : public CWnd {
public:
  static int s_nDeleted;
  ~CSelfDeleting() override { ++s_nDeleted; }
  void PostNcDestroy() override { delete this; }
};
int CSelfDeleting::s_nDeleted = 0;

// Creates a child of its own in OnCreate, as frames and panes do.
class CNestingWnd : public CWnd {
public:
  CLogWnd m_inner;

protected:
  // Runs while the outer window is still being created, so the inner creation is nested in it. A
  // failure inside is passed out as -1 and fails the outer window too.
  afx_msg int OnCreate(LPCREATESTRUCT lpcs) {
    if (CWnd::OnCreate(lpcs) == -1) return -1;
    return m_inner.Create(nullptr, u"inner", WS_VISIBLE, CRect(0, 0, 10, 10), this, 5) ? 0 : -1;
  }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CNestingWnd, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WndTest, WindowsCreatedDuringCreationAttachToTheirOwnObjects) {
  CNestingWnd outer;
  ASSERT_TRUE(outer.CreateEx(0, nullptr, u"outer", WS_POPUP, 0, 0, 50, 50, nullptr, nullptr));
  ASSERT_NE(outer.m_inner.m_hWnd, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(outer.m_inner.m_hWnd), &outer.m_inner);
  EXPECT_EQ(::GetParent(outer.m_inner.m_hWnd), outer.m_hWnd);
  EXPECT_EQ(outer.GetDlgItem(5), &outer.m_inner);
  outer.m_inner.SendMessage(WM_TIMER, 9, 0);
  EXPECT_EQ(outer.m_inner.m_nTimer, 9u);
  // A plain window made afterwards is not taken by either.
  HWND hPlain = ::CreateWindowExW(0, AfxRegisterWndClass(0), u"", WS_CHILD, 0, 0, 5, 5, outer.m_hWnd, nullptr,
                                  nullptr, nullptr);
  EXPECT_EQ(CWnd::FromHandlePermanent(hPlain), nullptr);
  // Destroying the outer window takes the inner one along, while m_inner is still alive to detach.
  outer.DestroyWindow();
}

// OnCreate refuses, so the window dies during creation and PostNcDestroy frees the object before
// CreateEx returns.
class CSelfDeletingOnFailure : public CWnd {
public:
  static int s_nDeleted;
  ~CSelfDeletingOnFailure() override { ++s_nDeleted; }
  void PostNcDestroy() override { delete this; }

protected:
  afx_msg int OnCreate(LPCREATESTRUCT) { return -1; }
  DECLARE_MESSAGE_MAP()
};
int CSelfDeletingOnFailure::s_nDeleted = 0;

BEGIN_MESSAGE_MAP(CSelfDeletingOnFailure, CWnd)
  ON_WM_CREATE()
END_MESSAGE_MAP()

TEST_F(WndTest, FailedCreationOfASelfDeletingObjectDeletesItOnce) {
  CSelfDeletingOnFailure::s_nDeleted = 0;
  // After CreateEx p is dangling; the check reads the static counter, and a delete here would free
  // the object twice.
  CSelfDeletingOnFailure* p = new CSelfDeletingOnFailure;
  EXPECT_FALSE(p->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  EXPECT_EQ(CSelfDeletingOnFailure::s_nDeleted, 1);
}

TEST_F(WndTest, PostNcDestroyRunsAfterTheLastMessage) {
  CSelfDeleting::s_nDeleted = 0;
  CSelfDeleting* p = new CSelfDeleting;
  ASSERT_TRUE(p->CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 5, 5, nullptr, nullptr));
  p->DestroyWindow();
  EXPECT_EQ(CSelfDeleting::s_nDeleted, 1);
}

TEST_F(WndTest, PreTranslateWalksFromTheTargetToItsParents) {
  CLogWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"p", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr));
  CWnd child;
  ASSERT_TRUE(child.Create(nullptr, u"c", 0, CRect(0, 0, 10, 10), &parent, 1));
  // Filled in by hand: hwnd is where the walk starts, and the message is the one CLogWnd swallows.
  MSG msg{};
  msg.hwnd = child.m_hWnd;
  msg.message = WM_APP + 5;
  // The child, a plain CWnd, lets the message pass and the walk climbs to the parent, the last
  // window asked.
  EXPECT_TRUE(CWnd::WalkPreTranslateTree(parent.m_hWnd, &msg));
  EXPECT_TRUE(parent.m_bPreTranslate);
  // Cleared so that the second walk can show the parent was not asked.
  parent.m_bPreTranslate = FALSE;
  EXPECT_FALSE(CWnd::WalkPreTranslateTree(child.m_hWnd, &msg));  // stops at the child
  EXPECT_FALSE(parent.m_bPreTranslate);
  parent.DestroyWindow();
}

TEST_F(WndTest, RuntimeClassesAndNullSafeHandles) {
  CLogWnd wnd;
  // CLogWnd declares no runtime class of its own, so it reports CWnd's and the check climbs from
  // there to CCmdTarget.
  EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CWnd)));
  EXPECT_TRUE(wnd.IsKindOf(RUNTIME_CLASS(CCmdTarget)));
  EXPECT_FALSE(wnd.IsKindOf(RUNTIME_CLASS(CWinThread)));
  // The object comes from new inside CreateObject, so the caller deletes it through the virtual
  // destructor.
  CObject* pObj = RUNTIME_CLASS(CWnd)->CreateObject();
  ASSERT_NE(pObj, nullptr);
  EXPECT_STREQ(pObj->GetRuntimeClass()->m_lpszClassName, "CWnd");
  delete pObj;
  // The helpers turn a null object pointer into a null handle, so optional arguments need no check
  // first.
  EXPECT_EQ(AfxSafeHwnd(nullptr), nullptr);
  EXPECT_EQ(AfxSafeHandle(nullptr), nullptr);
  EXPECT_EQ(AfxSafeHdc(nullptr), nullptr);
}

}  // namespace
