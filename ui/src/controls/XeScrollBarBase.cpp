/*
 * Implements a scroll bar control with its own layout, input handling and SBM_ messages, leaving
 * the drawing to DrawScrollBar. Position, page and range are stored here, Normalise keeps them
 * consistent, and RecalcRects turns them into part rectangles that hit testing and drawing share.
 * Mouse, key, wheel and menu input does not change m_nPos: it goes to the owner through
 * NotifyOwner as WM_HSCROLL or WM_VSCROLL, and the owner answers by setting a new position. An
 * action that has reported a scroll code is closed with SB_ENDSCROLL, which m_bEndScrollPending
 * tracks for presses, drags and keys.
 */
#include "XeScrollBarBase.h"

#include <climits>
#include <cmath>
#include <cstdlib>

IMPLEMENT_DYNAMIC(CXeScrollBarBase, CScrollBar)

BEGIN_MESSAGE_MAP(CXeScrollBarBase, CScrollBar)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_ENABLE()
ON_WM_LBUTTONDOWN()
ON_WM_LBUTTONUP()
ON_WM_MOUSEMOVE()
ON_WM_MOUSELEAVE()
ON_WM_MOUSEWHEEL()
ON_WM_RBUTTONUP()
ON_WM_CONTEXTMENU()
ON_WM_CANCELMODE()
ON_WM_TIMER()
ON_WM_KEYDOWN()
ON_WM_KEYUP()
ON_WM_SETFOCUS()
ON_WM_KILLFOCUS()
ON_COMMAND_RANGE(XSB_MENU_BASE + SB_LINEUP, XSB_MENU_BASE + SB_BOTTOM, OnMenuCommand)
ON_MESSAGE(WM_GETDLGCODE, OnGetDlgCodeMsg)
ON_MESSAGE(SBM_SETPOS, OnSbmSetPos)
ON_MESSAGE(SBM_GETPOS, OnSbmGetPos)
ON_MESSAGE(SBM_SETRANGE, OnSbmSetRange)
ON_MESSAGE(SBM_SETRANGEREDRAW, OnSbmSetRangeRedraw)
ON_MESSAGE(SBM_GETRANGE, OnSbmGetRange)
ON_MESSAGE(SBM_SETSCROLLINFO, OnSbmSetScrollInfo)
ON_MESSAGE(SBM_GETSCROLLINFO, OnSbmGetScrollInfo)
ON_MESSAGE(SBM_GETSCROLLBARINFO, OnSbmGetScrollBarInfo)
ON_MESSAGE(SBM_ENABLE_ARROWS, OnSbmEnableArrows)
END_MESSAGE_MAP()

namespace {

// The scroll code that holding the mouse on a part repeats, or -1 for the thumb and no part.
int RepeatCodeOfPart(int nPart) {
  // SB_LINEUP is 0 and so a valid code, which is why callers test for nCode >= 0.
  switch (nPart) {
    case XSB_PART_ARROW1: return SB_LINEUP;
    case XSB_PART_ARROW2: return SB_LINEDOWN;
    case XSB_PART_PAGE1: return SB_PAGEUP;
    case XSB_PART_PAGE2: return SB_PAGEDOWN;
    default: return -1;
  }
}

void RegisterXeScrollBarClass() {
  HINSTANCE hInstance = AfxGetInstanceHandle();
  WNDCLASSW wc;
  // The class is registered once per module; a later bar finds it and returns. A failed
  // registration throws.
  if (::GetClassInfoW(hInstance, XSB_WND_CLASS, &wc)) return;
  memset(&wc, 0, sizeof(wc));
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = ::DefWindowProcW;
  wc.hInstance = hInstance;
  wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = nullptr;
  wc.lpszClassName = XSB_WND_CLASS;
  if (!::RegisterClassW(&wc)) AfxThrowResourceException();
}

}  // namespace

// The start values already satisfy Normalise: the range 0..0 holds one position, the page is 1 and
// the highest position is 0.
CXeScrollBarBase::CXeScrollBarBase()
    : m_hWndOwner(nullptr),
      m_bEnabled(TRUE),
      m_bHasFocus(FALSE),
      m_nBlinkPhase(1),
      m_bHorizontal(TRUE),
      m_nPos(0),
      m_nPage(1),
      m_nMinPos(0),
      m_nMaxPos(0),
      m_bDisabledForNoScroll(FALSE),
      m_nMaxReportedPos(0),
      m_bDragging(FALSE),
      m_bTrackingMouse(FALSE),
      m_bEndScrollPending(FALSE),
      m_nHotPart(XSB_PART_NONE),
      m_nPressedPart(XSB_PART_NONE),
      m_ptContext(0, 0),
      m_rectClient(0, 0, 0, 0),
      m_rectThumb(0, 0, 0, 0),
      m_rectArrow1(0, 0, 0, 0),
      m_rectArrow2(0, 0, 0, 0),
      m_rectPage1(0, 0, 0, 0),
      m_rectPage2(0, 0, 0, 0),
      m_dblPixelsPerUnit(0.0),
      m_nArrowSize(0),
      m_nMinThumbSize(8),
      m_nDragOffset(0),
      m_nTrackPos(0) {}

CXeScrollBarBase::~CXeScrollBarBase() {
  if (::IsWindow(m_hWnd)) DestroyWindow();
}

BOOL CXeScrollBarBase::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  RegisterXeScrollBarClass();
  // Orientation and enabled state are set before the window exists, because messages sent during
  // creation, such as WM_SIZE, already lay out the parts with them. SBS_HORZ is 0, so only the
  // vertical bit can be tested.
  m_bHorizontal = (dwStyle & SBS_VERT) == 0;
  m_bEnabled = (dwStyle & WS_DISABLED) == 0;
  m_hWndOwner = AfxSafeHwnd(pParentWnd);
  BOOL bResult = CWnd::Create(XSB_WND_CLASS, nullptr, dwStyle, rect, pParentWnd, nID);
  if (bResult) RecalcRects();
  return bResult;
}

// Draws nothing itself. OnPaint calls it with the paint DC, and GetPartRect supplies the rectangle
// and draw state of a part.
void CXeScrollBarBase::DrawScrollBar(CDC*) {}

// Exact halves go towards zero: 2.5 gives 2, 2.6 gives 3 and -2.5 gives -2.
int CXeScrollBarBase::RoundHalfTowardZero(double v) {
  double r = v >= 0 ? std::ceil(v - 0.5) : std::floor(v + 0.5);
  // Far-off pointer positions on huge ranges must not overflow the conversion.
  if (r >= (double)INT_MAX) return INT_MAX;
  if (r <= (double)INT_MIN) return INT_MIN;
  return (int)r;
}

// Zero, also used for negative input, means that the arrows are as long as the bar is thick.
void CXeScrollBarBase::SetArrowSize(int nSize) {
  m_nArrowSize = nSize < 0 ? 0 : nSize;
  if (::IsWindow(m_hWnd)) RecalcRects();
}

void CXeScrollBarBase::SetMinThumbSize(int nSize) {
  m_nMinThumbSize = nSize < 0 ? 0 : nSize;
  if (::IsWindow(m_hWnd)) RecalcRects();
}

// Disabled overrides pressed, and pressed overrides hot. An unknown part returns null, so check
// the pointer before drawing.
const CRect* CXeScrollBarBase::GetPartRect(int nPart, int& nDrawState) const {
  const CRect* pRect = nullptr;
  switch (nPart) {
    case XSB_PART_ARROW1: pRect = &m_rectArrow1; break;
    case XSB_PART_ARROW2: pRect = &m_rectArrow2; break;
    case XSB_PART_PAGE1: pRect = &m_rectPage1; break;
    case XSB_PART_PAGE2: pRect = &m_rectPage2; break;
    case XSB_PART_THUMB: pRect = &m_rectThumb; break;
    default: break;
  }
  if (!m_bEnabled)
    nDrawState = XSB_STATE_DISABLED;
  else if (nPart == m_nPressedPart)
    nDrawState = XSB_STATE_PRESSED;
  else if (nPart == m_nHotPart)
    nDrawState = XSB_STATE_HOT;
  else
    nDrawState = XSB_STATE_NORMAL;
  return pRect;
}

// Empty rectangles contain no point, so a missing thumb or page area is never hit.
int CXeScrollBarBase::HitTest(CPoint pt) const {
  if (!m_rectClient.PtInRect(pt)) return XSB_PART_NONE;
  if (m_rectThumb.PtInRect(pt)) return XSB_PART_THUMB;
  if (m_rectArrow1.PtInRect(pt)) return XSB_PART_ARROW1;
  if (m_rectArrow2.PtInRect(pt)) return XSB_PART_ARROW2;
  if (m_rectPage1.PtInRect(pt)) return XSB_PART_PAGE1;
  if (m_rectPage2.PtInRect(pt)) return XSB_PART_PAGE2;
  return XSB_PART_NONE;
}

// Works in pixels from the start of the track. With a track of 200, range 0..99, page 10 and
// position 50, one position is 2 pixels, the thumb starts at 100 and is 20 long. It returns FALSE
// when the track has no room for the smallest thumb or the bar is disabled.
BOOL CXeScrollBarBase::CalcThumb(int nTrack, int& nStart, int& nLength) {
  nStart = nLength = 0;
  if (m_nMinThumbSize >= nTrack || !m_bEnabled) {
    // No thumb: nothing may convert pixels to positions with an old scale.
    m_dblPixelsPerUnit = 0.0;
    return FALSE;
  }
  // Doubles keep the difference from overflowing when the range spans most of the int values.
  double dblPositions = std::fabs((double)m_nMaxPos - (double)m_nMinPos) + 1.0;
  m_dblPixelsPerUnit = nTrack / dblPositions;
  nStart = RoundHalfTowardZero(((double)m_nPos - (double)m_nMinPos) * m_dblPixelsPerUnit);
  nLength = RoundHalfTowardZero(m_nPage * m_dblPixelsPerUnit);
  if (nLength < m_nMinThumbSize) {
    // Growing a short thumb would push it past the end, so its start moves back in proportion.
    // With a track of 200, range 0..999, page 10 and position 990, the thumb is 2 long at 198;
    // raised to 8 it moves back by 6 to 192 and ends exactly at 200.
    nStart -= RoundHalfTowardZero((double)(m_nMinThumbSize - nLength) / nTrack * nStart);
    nLength = m_nMinThumbSize;
  }
  if (nStart > nTrack - nLength) nStart = nTrack - nLength;
  if (nStart < 0) nStart = 0;
  if (nStart + nLength > nTrack) nLength = nTrack - nStart;
  return TRUE;
}

// Must run after a change of size, position, page, range, enabled state or arrow and thumb sizes,
// since hit testing, dragging and drawing read the stored rectangles.
void CXeScrollBarBase::RecalcRects() {
  GetClientRect(&m_rectClient);
  m_rectThumb.SetRectEmpty();
  const CRect& rc = m_rectClient;
  int nLength = m_bHorizontal ? rc.Width() : rc.Height();
  int nThickness = m_bHorizontal ? rc.Height() : rc.Width();
  int a = m_nArrowSize != 0 ? m_nArrowSize : nThickness;
  // On a short bar the arrows share the length. At length 30 and thickness 20 each arrow gets 15,
  // the track is 0 and there is no thumb.
  if (nLength < 2 * a) a = nLength / 2;
  int nStart = 0, nThumb = 0;
  BOOL bThumb = CalcThumb(nLength - 2 * a, nStart, nThumb);
  if (m_bHorizontal) {
    m_rectArrow1.SetRect(rc.left, rc.top, rc.left + a, rc.bottom);
    m_rectArrow2.SetRect(rc.right - a, rc.top, rc.right, rc.bottom);
    if (bThumb) {
      m_rectThumb.SetRect(m_rectArrow1.right + nStart, rc.top, m_rectArrow1.right + nStart + nThumb, rc.bottom);
      m_rectPage1.SetRect(m_rectArrow1.right, rc.top, m_rectThumb.left, rc.bottom);
      m_rectPage2.SetRect(m_rectThumb.right, rc.top, m_rectArrow2.left, rc.bottom);
    } else {
      // Without a thumb the whole track becomes the first page area, and the second is empty.
      m_rectPage1.SetRect(m_rectArrow1.right, rc.top, m_rectArrow2.left, rc.bottom);
      m_rectPage2.SetRectEmpty();
    }
  } else {
    m_rectArrow1.SetRect(rc.left, rc.top, rc.right, rc.top + a);
    m_rectArrow2.SetRect(rc.left, rc.bottom - a, rc.right, rc.bottom);
    if (bThumb) {
      m_rectThumb.SetRect(rc.left, m_rectArrow1.bottom + nStart, rc.right, m_rectArrow1.bottom + nStart + nThumb);
      m_rectPage1.SetRect(rc.left, m_rectArrow1.bottom, rc.right, m_rectThumb.top);
      m_rectPage2.SetRect(rc.left, m_rectThumb.bottom, rc.right, m_rectArrow2.top);
    } else {
      m_rectPage1.SetRect(rc.left, m_rectArrow1.bottom, rc.right, m_rectArrow2.top);
      m_rectPage2.SetRectEmpty();
    }
  }
}

void CXeScrollBarBase::NotifyOwner(UINT nSBCode, int nPos) {
  if (!::IsWindow(m_hWndOwner)) return;
  UINT nMsg = m_bHorizontal ? WM_HSCROLL : WM_VSCROLL;
  // Only the low 16 bits of the position fit: 70000 arrives as 4464. An owner with larger ranges
  // can read the full value from nTrackPos through SBM_GETSCROLLINFO.
  WPARAM wParam = ((WPARAM)(WORD)nPos << 16) | (WORD)nSBCode;
  // These codes are posted and keep their order in the queue. The line, page and edge codes are
  // sent, so the owner has handled them, and perhaps moved the thumb, before this returns.
  if (nSBCode == SB_THUMBPOSITION || nSBCode == SB_THUMBTRACK || nSBCode == SB_ENDSCROLL)
    ::PostMessageW(m_hWndOwner, nMsg, wParam, (LPARAM)m_hWnd);
  else
    ::SendMessageW(m_hWndOwner, nMsg, wParam, (LPARAM)m_hWnd);
}

// The order matters: the page limit needs the final range, the highest position needs the final
// page, and the position is clamped last. A range of 0..99 with page 10 allows positions up to 90;
// with page 0 the limit is 99.
void CXeScrollBarBase::Normalise() {
  if (m_nMaxPos < m_nMinPos) m_nMaxPos = m_nMinPos;
  // 64-bit arithmetic, because a full int range holds more positions than an int can count.
  long long nPositions = (long long)m_nMaxPos - m_nMinPos + 1;
  if (m_nPage > nPositions) m_nPage = (int)nPositions;
  if (m_nPage < 0) m_nPage = 0;
  m_nMaxReportedPos = m_nPage != 0 ? (int)((long long)m_nMaxPos + 1 - m_nPage) : m_nMaxPos;
  if (m_nPos < m_nMinPos) m_nPos = m_nMinPos;
  if (m_nPos > m_nMaxReportedPos) m_nPos = m_nMaxReportedPos;
}

// Undoes only a disable that came from SIF_DISABLENOSCROLL; a bar disabled in another way stays
// disabled.
void CXeScrollBarBase::ReenableAfterNoScroll() {
  if (m_bDisabledForNoScroll && !IsWindowEnabled()) {
    m_bDisabledForNoScroll = FALSE;
    EnableWindow(TRUE);
  }
}

// Timer messages carry no pointer position, so it is read from the system.
int CXeScrollBarBase::HotPartFromCursor() const {
  CPoint pt;
  ::GetCursorPos(&pt);
  ScreenToClient(&pt);
  return HitTest(pt);
}

// ---- Scroll-bar messages ----

LRESULT CXeScrollBarBase::OnSbmSetPos(WPARAM wParam, LPARAM lParam) {
  // The position from before the call is the result, and a value out of range is clamped rather
  // than refused.
  int nOld = m_nPos;
  int nPos = (int)wParam;
  if (nPos < m_nMinPos) nPos = m_nMinPos;
  if (nPos > m_nMaxReportedPos) nPos = m_nMaxReportedPos;
  m_nPos = nPos;
  ReenableAfterNoScroll();
  RecalcRects();
  if (lParam) Repaint();
  return nOld;
}

LRESULT CXeScrollBarBase::OnSbmGetPos(WPARAM, LPARAM) { return m_nPos; }

LRESULT CXeScrollBarBase::OnSbmSetRange(WPARAM wParam, LPARAM lParam) {
  int nOld = m_nPos;
  m_nMinPos = (int)wParam;
  m_nMaxPos = (int)lParam;
  Normalise();
  ReenableAfterNoScroll();
  RecalcRects();
  // The old position is returned only if the new range forced a change. At position 90 with page
  // 10, a new range of 0..49 moves it to 40 and returns 90; otherwise the result is 0.
  return m_nPos != nOld ? nOld : 0;
}

LRESULT CXeScrollBarBase::OnSbmSetRangeRedraw(WPARAM wParam, LPARAM lParam) {
  LRESULT lResult = OnSbmSetRange(wParam, lParam);
  Repaint();
  return lResult;
}

LRESULT CXeScrollBarBase::OnSbmGetRange(WPARAM wParam, LPARAM lParam) {
  if (wParam) *(LPINT)wParam = m_nMinPos;
  if (lParam) *(LPINT)lParam = m_nMaxPos;
  return 0;
}

LRESULT CXeScrollBarBase::OnSbmSetScrollInfo(WPARAM wParam, LPARAM lParam) {
  const SCROLLINFO* pInfo = (const SCROLLINFO*)lParam;
  if (!pInfo || pInfo->cbSize != sizeof(SCROLLINFO)) return 0;
  // nPage is unsigned, so large values are capped before they could turn negative as an int.
  if (pInfo->fMask & SIF_PAGE) m_nPage = pInfo->nPage > (UINT)INT_MAX ? INT_MAX : (int)pInfo->nPage;
  if (pInfo->fMask & SIF_RANGE) {
    m_nMinPos = pInfo->nMin;
    m_nMaxPos = pInfo->nMax;
  }
  if (pInfo->fMask & SIF_POS) m_nPos = pInfo->nPos;
  if (pInfo->fMask & SIF_DISABLENOSCROLL) {
    if ((long long)m_nPage < (long long)m_nMaxPos - m_nMinPos) {
      m_bDisabledForNoScroll = FALSE;
      if (!IsWindowEnabled()) EnableWindow(TRUE);
    } else {
      // Records that the disable came from here, so that ReenableAfterNoScroll may lift it later.
      m_bDisabledForNoScroll = TRUE;
      if (IsWindowEnabled()) EnableWindow(FALSE);
    }
  }
  // Clamping waits until all the fields are in. A new position checked against the old range could
  // be cut off wrongly.
  Normalise();
  RecalcRects();
  if (wParam) RepaintNow();
  return m_nPos;
}

LRESULT CXeScrollBarBase::OnSbmGetScrollInfo(WPARAM, LPARAM lParam) {
  SCROLLINFO* pInfo = (SCROLLINFO*)lParam;
  // A structure of unexpected size is left untouched. Otherwise all fields are filled, whatever
  // fMask asks for.
  if (!pInfo || pInfo->cbSize != sizeof(SCROLLINFO)) return 0;
  pInfo->nMin = m_nMinPos;
  pInfo->nMax = m_nMaxPos;
  pInfo->nPage = (UINT)m_nPage;
  pInfo->nPos = m_nPos;
  pInfo->nTrackPos = m_nTrackPos;
  return TRUE;
}

LRESULT CXeScrollBarBase::OnSbmGetScrollBarInfo(WPARAM, LPARAM lParam) {
  SCROLLBARINFO* pInfo = (SCROLLBARINFO*)lParam;
  if (!pInfo || pInfo->cbSize != sizeof(SCROLLBARINFO)) return 0;
  CRect rc = m_rectClient;
  ClientToScreen(&rc);
  // The bar rectangle is in screen coordinates, while the thumb edges below are relative to the
  // bar.
  pInfo->rcScrollBar = rc;
  pInfo->dxyLineButton = m_bHorizontal ? m_rectArrow1.Width() : m_rectArrow1.Height();
  pInfo->xyThumbTop = m_bHorizontal ? m_rectThumb.left : m_rectThumb.top;
  pInfo->xyThumbBottom = m_bHorizontal ? m_rectThumb.right : m_rectThumb.bottom;
  pInfo->rgstate[0] = m_bEnabled ? 0 : STATE_SYSTEM_UNAVAILABLE;
  struct {
    int nPart;
    const CRect* pRect;
    BOOL bMayHide;
  } const parts[5] = {
      {XSB_PART_ARROW1, &m_rectArrow1, FALSE}, {XSB_PART_PAGE1, &m_rectPage1, TRUE},
      {XSB_PART_THUMB, &m_rectThumb, TRUE},    {XSB_PART_PAGE2, &m_rectPage2, TRUE},
      {XSB_PART_ARROW2, &m_rectArrow2, FALSE},
  };
  // Entry 0 describes the whole bar, so the parts go into entries 1 to 5, from the first arrow to
  // the second. Only the page areas and the thumb can be reported as invisible.
  for (int k = 0; k < 5; ++k) {
    DWORD dwState = 0;
    if (!m_bEnabled) dwState |= STATE_SYSTEM_UNAVAILABLE;
    if (parts[k].bMayHide && parts[k].pRect->IsRectEmpty()) dwState |= STATE_SYSTEM_INVISIBLE;
    if (parts[k].nPart == m_nPressedPart) dwState |= STATE_SYSTEM_PRESSED;
    pInfo->rgstate[k + 1] = dwState;
  }
  return TRUE;
}

LRESULT CXeScrollBarBase::OnSbmEnableArrows(WPARAM wParam, LPARAM) {
  // Disabling is for the bar as a whole: a flag for either arrow turns off everything.
  EnableWindow((wParam & ESB_DISABLE_BOTH) == 0);
  return TRUE;
}

// ---- Window messages ----

void CXeScrollBarBase::OnPaint() {
  CPaintDC dc(this);
  DrawScrollBar(&dc);
}

// The background is not erased, so DrawScrollBar has to cover the whole client area.
BOOL CXeScrollBarBase::OnEraseBkgnd(CDC*) { return TRUE; }

void CXeScrollBarBase::OnSize(UINT nType, int cx, int cy) {
  CScrollBar::OnSize(nType, cx, cy);
  RecalcRects();
}

void CXeScrollBarBase::OnEnable(BOOL bEnable) {
  m_bEnabled = bEnable ? TRUE : FALSE;
  // A disabled bar has no thumb, so the layout changes along with the state.
  RecalcRects();
  Repaint();
}

void CXeScrollBarBase::OnLButtonDown(UINT, CPoint point) {
  // Capture keeps the moves and the release coming here even when the pointer leaves the bar.
  SetCapture();
  if (GetStyle() & WS_TABSTOP) SetFocus();
  m_nPressedPart = HitTest(point);
  int nCode = RepeatCodeOfPart(m_nPressedPart);
  if (nCode >= 0) {
    // The first step goes out at once. Repeats follow after 200 ms and then every 50 ms, until
    // EndAction stops the timers.
    NotifyOwner((UINT)nCode, 0);
    m_bEndScrollPending = TRUE;
    SetTimer(XSB_TIMER_FIRSTREPEAT, 200, nullptr);
  } else if (m_nPressedPart == XSB_PART_THUMB) {
    // Remembers where the thumb was gripped, so that it does not jump under the pointer. Dragging
    // starts with the first move; the press alone reports nothing.
    m_nDragOffset = m_bHorizontal ? point.x - m_rectThumb.left : point.y - m_rectThumb.top;
  }
  Repaint();
}

// Shared end of a press, whether by button release or by a cancelled mode. Capture, both repeat
// timers and the pressed part are cleared before the owner hears of it.
void CXeScrollBarBase::EndAction() {
  if (::GetCapture() == m_hWnd) ::ReleaseCapture();
  KillTimer(XSB_TIMER_FIRSTREPEAT);
  KillTimer(XSB_TIMER_REPEAT);
  m_nPressedPart = XSB_PART_NONE;
  if (m_bDragging) {
    NotifyOwner(SB_THUMBPOSITION, m_nTrackPos);
    m_bDragging = FALSE;
    // The layout returns to m_nPos, which the drag did not change. The posted final position lets
    // the owner move the thumb to where it was dropped.
    RecalcRects();
  }
  // Comes after SB_THUMBPOSITION so that the owner sees the end of scrolling last.
  if (m_bEndScrollPending) {
    m_bEndScrollPending = FALSE;
    NotifyOwner(SB_ENDSCROLL, 0);
  }
  Repaint();
}

void CXeScrollBarBase::OnLButtonUp(UINT, CPoint) { EndAction(); }

void CXeScrollBarBase::OnCancelMode() {
  CScrollBar::OnCancelMode();
  if (m_nPressedPart != XSB_PART_NONE) EndAction();
}

void CXeScrollBarBase::OnMouseMove(UINT, CPoint point) {
  // A leave request works only once, so it is made again after OnMouseLeave has cleared the flag.
  if (!m_bTrackingMouse) {
    TRACKMOUSEEVENT tme;
    memset(&tme, 0, sizeof(tme));
    tme.cbSize = sizeof(tme);
    tme.dwFlags = TME_LEAVE;
    tme.hwndTrack = m_hWnd;
    if (::TrackMouseEvent(&tme)) m_bTrackingMouse = TRUE;
  }
  BOOL bRepaint = FALSE;
  int nHot = HitTest(point);
  if (nHot != m_nHotPart) {
    m_nHotPart = nHot;
    bRepaint = TRUE;
  }
  // The scale is 0 when there is no thumb, so this test also prevents a division by zero.
  if (m_nPressedPart == XSB_PART_THUMB && m_dblPixelsPerUnit > 0.0) {
    BOOL bFirst = !m_bDragging;
    m_bDragging = TRUE;
    int nMouse = m_bHorizontal ? point.x : point.y;
    int nTrackStart = m_bHorizontal ? m_rectArrow1.right : m_rectArrow1.bottom;
    int nTrackEnd = m_bHorizontal ? m_rectArrow2.left : m_rectArrow2.top;
    // With a first arrow of 20 pixels, a grip 5 pixels into the thumb, 2 pixels per position and a
    // minimum of 0, the pointer at 125 gives (125 - 5 - 20) / 2 = 50.
    long long nPos =
        (long long)m_nMinPos + RoundHalfTowardZero((nMouse - m_nDragOffset - nTrackStart) / m_dblPixelsPerUnit);
    if (nPos < m_nMinPos) nPos = m_nMinPos;
    if (nPos > m_nMaxReportedPos) nPos = m_nMaxReportedPos;
    // The first move is reported even when it gives the position of the last drag, because
    // m_nTrackPos still holds that old value.
    if (bFirst || nPos != m_nTrackPos) {
      m_nTrackPos = (int)nPos;
      NotifyOwner(SB_THUMBTRACK, m_nTrackPos);
      m_bEndScrollPending = TRUE;
    }
    // The thumb follows the mouse itself, not the rounded position.
    int nThumb = m_bHorizontal ? m_rectThumb.Width() : m_rectThumb.Height();
    int nLead = nMouse - m_nDragOffset;
    if (nLead > nTrackEnd - nThumb) nLead = nTrackEnd - nThumb;
    if (nLead < nTrackStart) nLead = nTrackStart;
    int nOldLead = m_bHorizontal ? m_rectThumb.left : m_rectThumb.top;
    if (nLead != nOldLead) {
      if (m_bHorizontal) {
        m_rectThumb.OffsetRect(nLead - nOldLead, 0);
        // Only the borders next to the thumb move; the outer ends of the page areas stay at the
        // arrows.
        m_rectPage1.right = m_rectThumb.left;
        m_rectPage2.left = m_rectThumb.right;
      } else {
        m_rectThumb.OffsetRect(0, nLead - nOldLead);
        m_rectPage1.bottom = m_rectThumb.top;
        m_rectPage2.top = m_rectThumb.bottom;
      }
      bRepaint = TRUE;
    }
  }
  if (bRepaint) Repaint();
}

void CXeScrollBarBase::OnMouseLeave() {
  m_bTrackingMouse = FALSE;
  m_nHotPart = XSB_PART_NONE;
  Repaint();
}

// Vertical bars alone react. A delta of 360 sends three line codes and one SB_ENDSCROLL; turns
// smaller than one notch are dropped, not added up.
BOOL CXeScrollBarBase::OnMouseWheel(UINT, short zDelta, CPoint) {
  if (m_bHorizontal) return TRUE;
  int nDelta = zDelta;
  if (std::abs(nDelta) < WHEEL_DELTA) return TRUE;
  int nLines = std::abs(nDelta) / WHEEL_DELTA;
  for (int k = 0; k < nLines; ++k) NotifyOwner(nDelta > 0 ? SB_LINEUP : SB_LINEDOWN, 0);
  NotifyOwner(SB_ENDSCROLL, 0);
  return TRUE;
}

void CXeScrollBarBase::OnTimer(UINT_PTR nIDEvent) {
  if (nIDEvent == XSB_TIMER_FIRSTREPEAT || nIDEvent == XSB_TIMER_REPEAT) {
    if (nIDEvent == XSB_TIMER_FIRSTREPEAT) {
      // The single long delay is exchanged for the fast repeat timer.
      KillTimer(XSB_TIMER_FIRSTREPEAT);
      SetTimer(XSB_TIMER_REPEAT, 50, nullptr);
    }
    // The thumb can move under a pointer that stays still, so the hot part is worked out afresh
    // before each repeat.
    int nHot = HotPartFromCursor();
    if (nHot != m_nHotPart) {
      m_nHotPart = nHot;
      Repaint();
    }
    // Holding over the thumb's old place stops once the thumb has arrived there.
    int nCode = RepeatCodeOfPart(m_nPressedPart);
    if (nCode >= 0 && m_nPressedPart == m_nHotPart) NotifyOwner((UINT)nCode, 0);
    return;
  }
  if (nIDEvent == XSB_TIMER_BLINK) {
    if (m_bEndScrollPending) {
      // Steady grip while an action is going on.
      if (m_nBlinkPhase != 1) {
        m_nBlinkPhase = 1;
        Repaint();
      }
    } else {
      // Alternates every half second while the bar has the focus.
      m_nBlinkPhase = m_nBlinkPhase ? 0 : 1;
      Repaint();
    }
    return;
  }
  CScrollBar::OnTimer(nIDEvent);
}

// A held key repeats WM_KEYDOWN, and each one sends its code; the end of scrolling waits for
// OnKeyUp. Arrow keys of both directions work whatever the orientation.
void CXeScrollBarBase::OnKeyDown(UINT nChar, UINT, UINT) {
  int nCode = -1;
  switch (nChar) {
    case VK_PRIOR: nCode = SB_PAGEUP; break;
    case VK_NEXT: nCode = SB_PAGEDOWN; break;
    case VK_END: nCode = SB_BOTTOM; break;
    case VK_HOME: nCode = SB_TOP; break;
    case VK_LEFT:
    case VK_UP: nCode = SB_LINEUP; break;
    case VK_RIGHT:
    case VK_DOWN: nCode = SB_LINEDOWN; break;
    default: break;
  }
  if (nCode < 0) return;
  NotifyOwner((UINT)nCode, 0);
  m_bEndScrollPending = TRUE;
}

void CXeScrollBarBase::OnKeyUp(UINT, UINT, UINT) {
  // Releasing a key that started no scrolling reports nothing.
  if (!m_bEndScrollPending) return;
  m_bEndScrollPending = FALSE;
  NotifyOwner(SB_ENDSCROLL, 0);
}

LRESULT CXeScrollBarBase::OnGetDlgCodeMsg(WPARAM, LPARAM lParam) {
  LRESULT lCode = Default();
  BOOL bTabStop = (GetStyle() & WS_TABSTOP) != 0;
  const MSG* pMsg = (const MSG*)lParam;
  // Without a message this is a general query about the control, not about a certain key.
  if (!pMsg) return lCode | (bTabStop ? DLGC_WANTTAB : DLGC_STATIC);
  if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP) {
    UINT nKey = (UINT)pMsg->wParam;
    BOOL bAlongBar = m_bHorizontal ? (nKey == VK_LEFT || nKey == VK_RIGHT) : (nKey == VK_UP || nKey == VK_DOWN);
    // Tab is not claimed, so dialog navigation still works. Without a tab stop only the arrow keys
    // along the bar are wanted: left and right for a horizontal one.
    if (nKey != VK_TAB && (bTabStop || bAlongBar)) lCode |= DLGC_WANTMESSAGE;
  }
  return lCode;
}

void CXeScrollBarBase::OnSetFocus(CWnd*) {
  m_bHasFocus = TRUE;
  m_nBlinkPhase = 0;
  SetTimer(XSB_TIMER_BLINK, 500, nullptr);
  Repaint();
}

void CXeScrollBarBase::OnKillFocus(CWnd*) {
  m_bHasFocus = FALSE;
  // Phase 1 is the steady look, also used during an action, so a bar without focus does not stay
  // in the other phase.
  m_nBlinkPhase = 1;
  KillTimer(XSB_TIMER_BLINK);
  Repaint();
}

// ---- Context menu ----

void CXeScrollBarBase::OnRButtonUp(UINT, CPoint point) {
  // The release is not passed on; the menu is asked for here, as the default handling would.
  CPoint pt = point;
  ClientToScreen(&pt);
  SendMessage(WM_CONTEXTMENU, (WPARAM)m_hWnd, MAKELPARAM(pt.x, pt.y));
}

void CXeScrollBarBase::OnContextMenu(CWnd*, CPoint pos) {
  // The click point is kept in client coordinates, because ScrollHere runs later from a menu
  // command that carries no position.
  m_ptContext = pos;
  ScreenToClient(&m_ptContext);
  TrackContextMenu(pos);
}

// Shows the system's own scroll bar menu, loaded from user32.dll, and builds an English one if
// that cannot be loaded. The choice arrives as a command for OnMenuCommand.
void CXeScrollBarBase::TrackContextMenu(CPoint ptScreen) {
  BOOL bTracked = FALSE;
  WCHAR szWindows[MAX_PATH];
  UINT nLen = ::GetWindowsDirectoryW(szWindows, MAX_PATH);
  if (nLen > 0 && nLen < MAX_PATH) {
    CString strPath(szWindows);
    // The full path makes the loader take the system copy rather than search for the name.
    strPath += u"\\system32\\user32.dll";
    HMODULE hUser32 = ::LoadLibraryW(strPath);
    if (hUser32) {
      HMENU hMenu = ::LoadMenuW(hUser32, MAKEINTRESOURCEW(m_bHorizontal ? 64 : 80));
      if (hMenu) {
        HMENU hPopup = ::GetSubMenu(hMenu, 0);
        if (hPopup) {
          ::TrackPopupMenu(hPopup, TPM_LEFTBUTTON, ptScreen.x, ptScreen.y, 0, m_hWnd, nullptr);
          // Set even if the user dismisses the menu, so that the replacement does not open after
          // it.
          bTracked = TRUE;
        }
        ::DestroyMenu(hMenu);
      }
      ::FreeLibrary(hUser32);
    }
  }
  if (bTracked) return;

  HMENU hMenu = ::CreatePopupMenu();
  if (!hMenu) return;
  struct {
    UINT nID;
    const WCHAR* pszHorizontal;
    const WCHAR* pszVertical;
  } const items[] = {
      {XSB_MENU_SCROLLHERE, u"Scroll Here", u"Scroll Here"},
      {0, nullptr, nullptr},
      {XSB_MENU_BASE + SB_TOP, u"Left Edge", u"Top"},
      {XSB_MENU_BASE + SB_BOTTOM, u"Right Edge", u"Bottom"},
      {0, nullptr, nullptr},
      {XSB_MENU_BASE + SB_PAGEUP, u"Page Left", u"Page Up"},
      {XSB_MENU_BASE + SB_PAGEDOWN, u"Page Right", u"Page Down"},
      {0, nullptr, nullptr},
      {XSB_MENU_BASE + SB_LINEUP, u"Scroll Left", u"Scroll Up"},
      {XSB_MENU_BASE + SB_LINEDOWN, u"Scroll Right", u"Scroll Down"},
  };
  for (const auto& item : items) {
    // An id of 0 marks a separator.
    if (item.nID == 0)
      ::AppendMenuW(hMenu, MF_SEPARATOR, 0, nullptr);
    else
      ::AppendMenuW(hMenu, MF_STRING, item.nID, m_bHorizontal ? item.pszHorizontal : item.pszVertical);
  }
  ::TrackPopupMenu(hMenu, TPM_LEFTBUTTON, ptScreen.x, ptScreen.y, 0, m_hWnd, nullptr);
  ::DestroyMenu(hMenu);
}

// Acts like a finished drag to the clicked point. A click 100 pixels into the track at 2 pixels
// per position gives the minimum plus 50. Points before the track count as its start, and the
// result is capped at the highest position.
void CXeScrollBarBase::ScrollHere() {
  if (m_rectThumb.IsRectEmpty() || m_dblPixelsPerUnit == 0.0) return;
  int nOffset = m_bHorizontal ? m_ptContext.x - m_rectArrow1.right : m_ptContext.y - m_rectArrow1.bottom;
  if (nOffset < 0) nOffset = 0;
  long long nPos = (long long)m_nMinPos + RoundHalfTowardZero(nOffset / m_dblPixelsPerUnit);
  if (nPos > m_nMaxReportedPos) nPos = m_nMaxReportedPos;
  m_nTrackPos = (int)nPos;
  NotifyOwner(SB_THUMBPOSITION, m_nTrackPos);
  NotifyOwner(SB_ENDSCROLL, 0);
}

void CXeScrollBarBase::OnMenuCommand(UINT nID) {
  // Menu ids are scroll codes plus a fixed base, so subtracting the base gives the code to send.
  UINT nCode = nID - XSB_MENU_BASE;
  switch (nCode) {
    case SB_LINEUP:
    case SB_LINEDOWN:
    case SB_PAGEUP:
    case SB_PAGEDOWN:
    case SB_TOP:
    case SB_BOTTOM:
      NotifyOwner(nCode, 0);
      // A menu choice is complete in itself, so the end of scrolling follows at once.
      NotifyOwner(SB_ENDSCROLL, 0);
      break;
    case SB_THUMBPOSITION:
      ScrollHere();
      break;
    default:
      break;
  }
}
