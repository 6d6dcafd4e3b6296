/*
 * Shows a popup with an optional bold title and lines of text, without taking activation.
 * ShowTipWindow stores the request and either shows the tip at once or starts the delay timer;
 * ShowNow then sizes and places the window and starts the timer that hides it. HideTipWindow
 * cancels both stages. CalcTipSize and OnPaint must use the same fonts, margins, border and line
 * spacing, because one sets the window size and the other positions the text within it.
 * CalcTipSize also creates the title font that OnPaint uses.
 */
#include "XTPTipWindow.h"

#include <algorithm>
#include <vector>

#include "ToolkitPrivate.h"
#include "XTPThemeColors.h"

IMPLEMENT_DYNAMIC(CXTPTipWindow, CWnd)

BEGIN_MESSAGE_MAP(CXTPTipWindow, CWnd)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_WM_TIMER()
  ON_WM_LBUTTONDOWN()
  ON_WM_MOUSEACTIVATE()
  ON_MESSAGE(WM_SETFONT, OnSetFontMsg)
  ON_MESSAGE(WM_GETFONT, OnGetFontMsg)
END_MESSAGE_MAP()

namespace {

// The loop runs one step past the last character so that the final line is stored too. "a\r\n\nb"
// gives "a", an empty line and "b", and an empty text gives one empty line.
std::vector<CString> SplitLines(const CString& text) {
  std::vector<CString> lines;
  int start = 0;
  for (int i = 0; i <= text.GetLength(); ++i) {
    if (i == text.GetLength() || text[i] == u'\n') {
      CString line = text.Mid(start, i - start);
      line.TrimRight(u'\r');
      lines.push_back(line);
      start = i + 1;
    }
  }
  return lines;
}

}  // namespace

CXTPTipWindow::CXTPTipWindow() = default;

CXTPTipWindow::~CXTPTipWindow() {
  if (m_hWnd != nullptr) DestroyWindow();
}

BOOL CXTPTipWindow::Create(CWnd* pParentWnd) {
  LPCTSTR cls = AfxRegisterWndClass(CS_SAVEBITS | CS_DROPSHADOW, ::LoadCursorW(nullptr, IDC_ARROW));
  // The top-level ancestor is taken because a popup is owned by a top-level window, not by a child
  // control.
  HWND hOwner = pParentWnd != nullptr ? ::GetAncestor(pParentWnd->m_hWnd, GA_ROOT) : nullptr;
  if (!CreateEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, cls, u"", WS_POPUP, 0, 0, 0, 0, hOwner, nullptr))
    return FALSE;
  XTPTrace("tip window %p created", (void*)m_hWnd);
  return TRUE;
}

void CXTPTipWindow::SetTipText(LPCTSTR lpszTitle, LPCTSTR lpszText, BOOL bRedraw) {
  m_strTitle = lpszTitle != nullptr ? lpszTitle : u"";
  m_strText = lpszText != nullptr ? lpszText : u"";
  // A hidden tip needs no resizing here, since ShowNow measures the text again.
  if (bRedraw && m_hWnd != nullptr && IsWindowVisible()) {
    CSize size = CalcTipSize();
    SetWindowPos(nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    Invalidate(FALSE);
  }
}

BOOL CXTPTipWindow::ShowTipWindow(const CPoint& point, DWORD dwTipStyle, UINT nDelay, UINT nElapse,
                                  BOOL bCenterHorz, BOOL bShowTitle) {
  if (m_hWnd == nullptr) return FALSE;
  // Timers left from an earlier tip are stopped first; an old elapse timer would otherwise hide
  // the new tip too soon.
  KillTimer(TIMER_DELAY);
  KillTimer(TIMER_ELAPSE);
  m_ptShow = point;
  m_dwTipStyle = dwTipStyle;
  m_nElapse = nElapse;
  m_bCenterHorz = bCenterHorz;
  m_bShowTitle = bShowTitle;
  m_bPending = TRUE;
  XTPTrace("tip at %d,%d delay %u elapse %u", point.x, point.y, nDelay, nElapse);
  if (nDelay == 0)
    ShowNow();
  else
    SetTimer(TIMER_DELAY, nDelay, nullptr);
  return TRUE;
}

void CXTPTipWindow::ShowNow() {
  CSize size = CalcTipSize();
  CPoint pt = m_ptShow;
  if (m_bCenterHorz) pt.x -= size.cx / 2;
  // The primary screen serves as the area if the monitor query fails.
  CRect rcArea(0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN));
  if (HMONITOR hMonitor = ::MonitorFromPoint(m_ptShow, MONITOR_DEFAULTTONEAREST)) {
    MONITORINFO mi = {};
    mi.cbSize = sizeof(mi);
    if (::GetMonitorInfoW(hMonitor, &mi)) rcArea = mi.rcMonitor;
  }
  // Keeps the tip on the monitor: with edges at 0 and 1920 and a width of 200, an x of 1850
  // becomes 1720. The outer max wins for a tip wider than the monitor, so its left edge stays
  // visible.
  pt.x = std::max((int)rcArea.left, std::min(pt.x, (int)rcArea.right - (int)size.cx));
  pt.y = std::max((int)rcArea.top, std::min(pt.y, (int)rcArea.bottom - (int)size.cy));
  ::SetWindowPos(m_hWnd, HWND_TOPMOST, pt.x, pt.y, size.cx, size.cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
  Invalidate(FALSE);
  // An elapse time of 0 leaves the tip up until something hides it.
  if (m_nElapse != 0) SetTimer(TIMER_ELAPSE, m_nElapse, nullptr);
}

void CXTPTipWindow::HideTipWindow() {
  m_bPending = FALSE;
  if (m_hWnd == nullptr) return;
  KillTimer(TIMER_DELAY);
  KillTimer(TIMER_ELAPSE);
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  if (IsWindowVisible()) SetWindowPos(nullptr, 0, 0, 0, 0, SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

CSize CXTPTipWindow::CalcTipSize() {
  HFONT hFont = m_hFont != nullptr ? m_hFont : XTPGetWindowFont(nullptr);
  // The title font is a bold copy of the text font, built on first use and kept until OnSetFontMsg
  // discards it.
  if (m_fontTitle.m_hObject == nullptr) {
    LOGFONTW lf = {};
    ::GetObjectW(hFont, sizeof(lf), &lf);
    lf.lfWeight = FW_BOLD;
    m_fontTitle.CreateFontIndirect(&lf);
  }
  HDC hdc = ::GetDC(nullptr);
  int width = 0;
  int height = 0;
  auto measure = [&](HFONT font, const CString& line) {
    HGDIOBJ old = ::SelectObject(hdc, font);
    SIZE s = {};
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(hdc, &tm);
    // An empty line adds no width but still adds the font height below, so blank lines remain
    // visible as gaps.
    if (!line.IsEmpty()) ::GetTextExtentPoint32W(hdc, line, line.GetLength(), &s);
    ::SelectObject(hdc, old);
    width = std::max(width, (int)s.cx);
    height += (int)tm.tmHeight + m_nLineSpace;
  };
  if (m_bShowTitle && !m_strTitle.IsEmpty()) measure((HFONT)m_fontTitle.m_hObject, m_strTitle);
  for (const CString& line : SplitLines(m_strText)) measure(hFont, line);
  ::ReleaseDC(nullptr, hdc);
  // The last line has no spacing after it. Two lines of 16 with a spacing of 2 give 18 + 18 - 2 =
  // 34.
  if (height > 0) height -= m_nLineSpace;
  int border = (m_dwTipStyle & TWS_XTP_THICKBORDER) ? 2 : 1;
  return CSize(width + 2 * (m_szMargin.cx + border), height + 2 * (m_szMargin.cy + border));
}

void CXTPTipWindow::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  const XTP_THEME_COLORS& c = XTPGetThemeColors();
  int border = (m_dwTipStyle & TWS_XTP_THICKBORDER) ? 2 : 1;
  // The whole area is filled with the border colour, and the smaller inner fill leaves just the
  // frame showing.
  dc.FillSolidRect(&rc, c.clrTipBorder);
  CRect rcInner = rc;
  rcInner.DeflateRect(border, border);
  dc.FillSolidRect(&rcInner, c.clrTipBack);
  dc.SetBkMode(TRANSPARENT);
  dc.SetTextColor(c.clrTipText);
  HFONT hFont = m_hFont != nullptr ? m_hFont : XTPGetWindowFont(nullptr);
  int x = rcInner.left + m_szMargin.cx;
  int y = rcInner.top + m_szMargin.cy;
  auto draw = [&](HFONT font, const CString& line) {
    HGDIOBJ old = ::SelectObject(dc.m_hDC, font);
    TEXTMETRICW tm = {};
    ::GetTextMetricsW(dc.m_hDC, &tm);
    CRect rcLine(x, y, rcInner.right - m_szMargin.cx, y + (int)tm.tmHeight);
    CString text = line;
    dc.DrawText(text, &rcLine, DT_SINGLELINE | DT_LEFT | DT_NOPREFIX);
    ::SelectObject(dc.m_hDC, old);
    // Advances by the same step that CalcTipSize adds per line.
    y += (int)tm.tmHeight + m_nLineSpace;
  };
  if (m_bShowTitle && !m_strTitle.IsEmpty()) draw((HFONT)m_fontTitle.m_hObject, m_strTitle);
  for (const CString& line : SplitLines(m_strText)) draw(hFont, line);
}

BOOL CXTPTipWindow::OnEraseBkgnd(CDC*) { return TRUE; }

void CXTPTipWindow::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == TIMER_DELAY) {
    // Windows timers repeat, so this one is stopped to fire once.
    KillTimer(TIMER_DELAY);
    // Killing a timer does not remove a WM_TIMER already queued, so a tip hidden in the meantime
    // is recognised by this flag.
    if (m_bPending) ShowNow();
  } else if (nIDEvent == TIMER_ELAPSE) {
    HideTipWindow();
  } else {
    CWnd::OnTimer(nIDEvent);
  }
}

void CXTPTipWindow::OnLButtonDown(UINT, CPoint) { HideTipWindow(); }

// The click is still delivered, so OnLButtonDown can hide the tip, but the active window does not
// change.
int CXTPTipWindow::OnMouseActivate(CWnd*, UINT, UINT) { return MA_NOACTIVATE; }

LRESULT CXTPTipWindow::OnSetFontMsg(WPARAM wParam, LPARAM lParam) {
  m_hFont = (HFONT)wParam;
  // The bold font was derived from the previous font; deleting it makes CalcTipSize build a
  // matching one.
  m_fontTitle.DeleteObject();
  // Setting the same text again measures it with the new font and resizes the visible tip.
  if (LOWORD(lParam) && IsWindowVisible()) SetTipText(m_strTitle, m_strText, TRUE);
  return 0;
}

LRESULT CXTPTipWindow::OnGetFontMsg(WPARAM, LPARAM) { return (LRESULT)m_hFont; }
