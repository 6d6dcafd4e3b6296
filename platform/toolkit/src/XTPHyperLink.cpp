/*
 * Turns a static control into a clickable link that opens a web address through xdg-open. Mouse
 * moves set the hot state and request hover and leave messages, which show and hide a tip window.
 * A press first lets the static notify its parent, then GotoURL checks the address, starts the
 * opener and marks the link visited. OnPaint picks its colours from those states.
 */
#include "XTPHyperLink.h"

#include <spawn.h>
#include <sys/wait.h>

#include "ToolkitPrivate.h"
#include "XTPThemeColors.h"

extern char** environ;

IMPLEMENT_DYNAMIC(CXTPHyperLink, CStatic)

BEGIN_MESSAGE_MAP(CXTPHyperLink, CStatic)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
  ON_WM_LBUTTONDOWN()
  ON_WM_SETCURSOR()
END_MESSAGE_MAP()

CXTPHyperLink::CXTPHyperLink() = default;

CXTPHyperLink::~CXTPHyperLink() = default;

void CXTPHyperLink::PreSubclassWindow() {
  CStatic::PreSubclassWindow();
  // Without SS_NOTIFY a static control is transparent to hit testing and would get no mouse
  // messages.
  ModifyStyle(0, SS_NOTIFY);
}

void CXTPHyperLink::SetColors(COLORREF clrLink, COLORREF clrVisited, COLORREF clrHover) {
  m_clrLink = clrLink;
  m_clrVisited = clrVisited;
  m_clrHover = clrHover;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

void CXTPHyperLink::SetUnderline(BOOL bUnderline) {
  m_bUnderline = bUnderline;
  if (m_hWnd != nullptr) Invalidate(FALSE);
}

// Accepts only http and https addresses, in any letter case, with something after the scheme and
// no white space or control characters.
BOOL CXTPHyperLink::IsOpenableURL(LPCTSTR lpszURL) {
  if (lpszURL == nullptr) return FALSE;
  CString url = lpszURL;
  url.Trim();
  if (url.GetLength() != (int)std::char_traits<char16_t>::length(lpszURL)) return FALSE;  // no padding tricks
  CString lower = url;
  lower.MakeLower();
  int start = lower.Find(u"https://") == 0 ? 8 : lower.Find(u"http://") == 0 ? 7 : -1;
  if (start < 0 || url.GetLength() <= start) return FALSE;
  for (int i = 0; i < url.GetLength(); ++i)
    if (url[i] < 0x21 || url[i] == 0x7F) return FALSE;  // no spaces or control characters
  return TRUE;
}

BOOL CXTPHyperLink::GotoURL() {
  if (!IsOpenableURL(m_strURL)) {
    if (!m_strURL.IsEmpty()) XTPTrace("link address refused: %s", (const char*)CStringA(m_strURL));
    return FALSE;
  }
  CStringA url((LPCSTR)CW2A(m_strURL, CP_UTF8));
  char program[] = "xdg-open";
  // The arguments go straight to the new process with no shell to parse them, so characters such
  // as & in the address need no quoting here. The url buffer must stay valid until the spawn call
  // returns.
  char* argv[] = {program, url.GetBuffer(), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns the error number itself instead of setting errno, so zero means the
  // process was started.
  int rc = posix_spawnp(&pid, program, nullptr, nullptr, argv, environ);
  url.ReleaseBuffer();
  if (rc != 0) return FALSE;
  // The opener hands over to the browser and ends; reap it so it leaves no zombie.
  ::waitpid(pid, nullptr, WNOHANG);
  m_bVisited = TRUE;
  Invalidate(FALSE);
  return TRUE;
}

void CXTPHyperLink::OnPaint() {
  CPaintDC dc(this);
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  CRect rc;
  GetClientRect(&rc);
  COLORREF back = c.clrWindow;
  if (HWND hParent = ::GetParent(m_hWnd)) {
    // The parent's handler may change the text and background colours of this DC, so its state is
    // saved and restored around the call.
    int saved = ::SaveDC(dc.m_hDC);
    HBRUSH hbr = (HBRUSH)::SendMessageW(hParent, WM_CTLCOLORSTATIC, (WPARAM)dc.m_hDC, (LPARAM)m_hWnd);
    ::RestoreDC(dc.m_hDC, saved);
    LOGBRUSH lb = {};
    // The parent's colour is used only if its brush is solid and differs from the system button
    // face, which is treated as the stock answer. Otherwise the theme's window colour stays.
    if (hbr != nullptr && ::GetObjectW(hbr, sizeof(lb), &lb) == sizeof(lb) && lb.lbStyle == BS_SOLID &&
        lb.lbColor != ::GetSysColor(COLOR_BTNFACE))
      back = lb.lbColor;
  }
  dc.FillSolidRect(&rc, back);
  HFONT hFont = XTPGetWindowFont(m_hWnd);
  if (m_bUnderline) {
    // The underlined font is derived from the control's own font on the first paint and reused
    // afterwards.
    if (m_fontUnderline.m_hObject == nullptr) {
      LOGFONTW lf = {};
      ::GetObjectW(hFont, sizeof(lf), &lf);
      lf.lfUnderline = TRUE;
      m_fontUnderline.CreateFontIndirect(&lf);
    }
    hFont = (HFONT)m_fontUnderline.m_hObject;
  }
  // Hover wins over visited, and visited shows only if a colour was set for it. A disabled control
  // overrides all of these just below.
  COLORREF text = m_bHot ? (m_clrHover == CLR_DEFAULT ? c.clrLinkHot : m_clrHover)
                  : m_bVisited && m_clrVisited != CLR_DEFAULT ? m_clrVisited
                  : (m_clrLink == CLR_DEFAULT ? c.clrLink : m_clrLink);
  if (!IsWindowEnabled()) text = c.clrTextDisabled;
  HGDIOBJ old = ::SelectObject(dc.m_hDC, hFont);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(text);
  CString caption;
  GetWindowText(caption);
  DWORD style = GetStyle();
  // The static type is a number in the low style bits, not a set of flags, so it is masked out and
  // compared whole.
  UINT align = (style & SS_TYPEMASK) == SS_CENTER ? DT_CENTER : (style & SS_TYPEMASK) == SS_RIGHT ? DT_RIGHT : DT_LEFT;
  dc.DrawText(caption, &rc, align | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX | DT_END_ELLIPSIS);
  ::SelectObject(dc.m_hDC, old);
}

// OnPaint fills the whole client area, so erasing first would only cause flicker.
BOOL CXTPHyperLink::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPHyperLink::OnMouseMove(UINT nFlags, CPoint point) {
  CStatic::OnMouseMove(nFlags, point);
  if (!m_bTracking) {
    // Asks for a hover message after 500 ms as well as the leave message. m_bTracking stays set
    // until the mouse leaves, so the tip is shown at most once per visit.
    TRACKMOUSEEVENT tme = {sizeof(tme), TME_LEAVE | TME_HOVER, m_hWnd, 500};
    m_bTracking = ::TrackMouseEvent(&tme);
  }
  if (!m_bHot) {
    m_bHot = TRUE;
    Invalidate(FALSE);
  }
}

void CXTPHyperLink::OnMouseHover(UINT, CPoint) {
  if (m_strTipText.IsEmpty()) return;
  // The tip window is created the first time it is needed and then kept.
  if (m_tip.m_hWnd == nullptr && !m_tip.Create(this)) return;
  CRect rc;
  GetWindowRect(&rc);
  m_tip.SetTipText(u"", m_strTipText, FALSE);
  m_tip.ShowTipWindow(CPoint(rc.left, rc.bottom + 2), TWS_XTP_DROPSHADOW, 0, 5000, FALSE, FALSE);
}

void CXTPHyperLink::OnMouseLeave() {
  m_bTracking = FALSE;
  Default();
  if (m_tip.m_hWnd != nullptr) m_tip.HideTipWindow();
  if (m_bHot) {
    m_bHot = FALSE;
    Invalidate(FALSE);
  }
}

void CXTPHyperLink::OnLButtonDown(UINT nFlags, CPoint point) {
  if (m_tip.m_hWnd != nullptr) m_tip.HideTipWindow();
  CStatic::OnLButtonDown(nFlags, point);  // the static notifies the parent
  // The parent's click handler has already run and may have destroyed the control, hence the
  // window check before opening the address.
  if (!m_strURL.IsEmpty() && ::IsWindow(m_hWnd)) GotoURL();
}

BOOL CXTPHyperLink::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message) {
  if (nHitTest == HTCLIENT) {
    ::SetCursor(::LoadCursorW(nullptr, IDC_HAND));
    return TRUE;
  }
  return CStatic::OnSetCursor(pWnd, nHitTest, message);
}
