// CSliderCtrl, CSpinButtonCtrl, CProgressCtrl, CToolTipCtrl.
#include "afxcmn.h"

#include "AfxCtlPrivate.h"

// Wraps the common controls for sliders, spin buttons, progress bars and tooltips. The first three
// are child windows made by AfxCreateControl, while a tooltip is a popup made directly by CWnd.
// The tooltip methods all describe a tool through FillInToolInfo and then send one TTM_ message,
// so a tool is found again only with the same window and tool ID it was added with.
IMPLEMENT_DYNAMIC(CSliderCtrl, CWnd)
IMPLEMENT_DYNAMIC(CSpinButtonCtrl, CWnd)
IMPLEMENT_DYNAMIC(CProgressCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

BOOL CSliderCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CSliderCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, dwExStyle, TRACKBAR_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CSpinButtonCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CSpinButtonCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, dwExStyle, UPDOWN_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CProgressCtrl::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}
BOOL CProgressCtrl::CreateEx(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, dwExStyle, PROGRESS_CLASSW, nullptr, dwStyle, rect, pParentWnd, nID);
}

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle) { return CreateEx(pParentWnd, dwStyle, 0); }

// AfxCreateControl would add WS_CHILD, but a tip must be able to extend past its parent's edges.
// So it is a topmost popup, and pParentWnd only becomes its owner.
BOOL CToolTipCtrl::CreateEx(CWnd* pParentWnd, DWORD dwStyle, DWORD dwStyleEx) {
  return CWnd::CreateEx(dwStyleEx | WS_EX_TOPMOST | WS_EX_TOOLWINDOW, TOOLTIPS_CLASSW, nullptr, WS_POPUP | dwStyle,
                        CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, AfxSafeHwnd(pParentWnd), nullptr);
}

// Sets the identity of a tool and clears all the other fields. ID 0 means the whole window pWnd is
// the tool: the window handle serves as the ID and its parent as the owner. Any other ID names an
// area inside pWnd, so pWnd itself is the owner.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const {
  ti = TOOLINFO{};
  ti.cbSize = sizeof(TOOLINFO);
  HWND hwnd = AfxSafeHwnd(pWnd);
  if (nIDTool == 0) {
    ti.hwnd = ::GetParent(hwnd);
    ti.uFlags = TTF_IDISHWND;
    ti.uId = (UINT_PTR)hwnd;
  } else {
    ti.hwnd = hwnd;
    ti.uId = nIDTool;
  }
}

// Without a rectangle, an area tool covers the client area pWnd has at this moment; a later resize
// needs SetToolRect. A whole-window tool needs no rectangle, as the control uses the window's own
// bounds.
BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool != 0) ::GetClientRect(AfxSafeHwnd(pWnd), &ti.rect);
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  // The tooltip subclasses the tool's window to see its mouse messages, so nobody has to relay
  // them.
  ti.uFlags |= TTF_SUBCLASS;
  return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  if (lpRectTool) ti.rect = *lpRectTool;
  else if (nIDTool != 0) ::GetClientRect(AfxSafeHwnd(pWnd), &ti.rect);
  // With a module handle set, the control reads lpszText as a string resource ID and loads the
  // text from that module.
  ti.hinst = AfxGetResourceHandle();
  ti.lpszText = (LPTSTR)MAKEINTRESOURCEW(nIDText);
  ti.uFlags |= TTF_SUBCLASS;
  return (BOOL)SendMessage(TTM_ADDTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  SendMessage(TTM_DELTOOLW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.lpszText = const_cast<LPTSTR>(lpszText);
  SendMessage(TTM_UPDATETIPTEXTW, 0, (LPARAM)&ti);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  // The control copies at most this many units, terminator included.
  const int cch = 1024;
  LPTSTR buf = str.GetBuffer(cch);
  // ReleaseBuffer measures the text up to its terminator, so the buffer must hold an empty string
  // in case the control writes nothing.
  buf[0] = 0;
  ti.lpszText = buf;
  SendMessage(TTM_GETTEXTW, cch, (LPARAM)&ti);
  str.ReleaseBuffer();
}

// The caller's structure is overwritten before the query, so nothing set in it beforehand reaches
// the control.
BOOL CToolTipCtrl::GetToolInfo(TOOLINFO* lpToolInfo, CWnd* pWnd, UINT_PTR nIDTool) const {
  FillInToolInfo(*lpToolInfo, pWnd, nIDTool);
  return (BOOL)SendMessage(TTM_GETTOOLINFOW, 0, (LPARAM)lpToolInfo);
}

// lpRect is required here; unlike in AddTool, null does not stand for the client area.
void CToolTipCtrl::SetToolRect(CWnd* pWnd, UINT_PTR nIDTool, LPCRECT lpRect) {
  TOOLINFO ti;
  FillInToolInfo(ti, pWnd, nIDTool);
  ti.rect = *lpRect;
  SendMessage(TTM_NEWTOOLRECTW, 0, (LPARAM)&ti);
}
