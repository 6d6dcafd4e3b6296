/*
 * Holds what skinned buttons share: a strip that cuts the image of one state out of a bitmap and
 * blends it, and a button class that leaves press, hover and leave tracking to a tracker object.
 * The button turns a completed press into a BN_CLICKED command for its parent by itself.
 * Differences in focus, repainting and notifications come from the Behaviour passed to the
 * constructor, and OnPressBegin and OnPressEnd are called around a press.
 */
#include "MXSkinButton.h"

// CMXButtonStrip

void CMXButtonStrip::Set(HBITMAP hBitmap, SIZE size, int nStateCount, BOOL bHorizontal) {
  m_hBitmap = hBitmap;
  m_size = size;
  m_nStateCount = nStateCount;
  m_bHorizontal = bHorizontal;
}

CSize CMXButtonStrip::StateSize() const {
  if (m_bHorizontal) return CSize(m_size.cx / StateCount(), m_size.cy);
  return CSize(m_size.cx, m_size.cy / StateCount());
}

// An unknown state falls back to the first image. In a horizontal strip of 120 x 30 with 4 states,
// state 2 is the 30 x 30 part at x = 60. It is scaled if rcDest has another size.
void CMXButtonStrip::Draw(HDC hDC, int nState, const RECT& rcDest) const {
  if (hDC == nullptr || m_hBitmap == nullptr) return;
  if (nState < 0 || nState >= StateCount()) nState = 0;
  CSize state = StateSize();
  if (state.cx <= 0 || state.cy <= 0) return;
  int sx = m_bHorizontal ? nState * state.cx : 0, sy = m_bHorizontal ? 0 : nState * state.cy;
  HDC mem = ::CreateCompatibleDC(hDC);
  if (mem == nullptr) return;
  HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
  // Uses the alpha of each pixel, for which AlphaBlend expects colours already multiplied by
  // alpha.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(hDC, rcDest.left, rcDest.top, rcDest.right - rcDest.left, rcDest.bottom - rcDest.top, mem, sx, sy,
               state.cx, state.cy, blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

void CMXButtonStrip::DrawCentred(HDC hDC, int nState, int cx, int cy) const {
  CSize s = StateSize();
  // An image larger than the area sticks out evenly on both sides: 20 in a width of 16 starts at
  // -2.
  int x = (cx - s.cx) / 2, y = (cy - s.cy) / 2;
  Draw(hDC, nState, RECT{x, y, x + s.cx, y + s.cy});
}

// Posted rather than sent: the parent handles the click after the mouse handler has returned, so
// its reaction does not run in the middle of OnLButtonUp.
void MXPostButtonClick(CWnd* pButton) {
  HWND hParent = ::GetParent(pButton->m_hWnd);
  if (hParent != nullptr)
    ::PostMessageW(hParent, WM_COMMAND, MAKEWPARAM(pButton->GetDlgCtrlID(), BN_CLICKED),
                   (LPARAM)pButton->m_hWnd);
}

// CMXSkinButton

IMPLEMENT_DYNAMIC(CMXSkinButton, CButton)

BEGIN_MESSAGE_MAP(CMXSkinButton, CButton)
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CMXSkinButton::CMXSkinButton(const Behaviour& behaviour) : m_bChecked(FALSE), m_behaviour(behaviour) {}

CMXSkinButton::~CMXSkinButton() = default;

void CMXSkinButton::PreSubclassWindow() {
  ModifyStyle(0, BS_OWNERDRAW, SWP_FRAMECHANGED);
  CButton::PreSubclassWindow();
}

BOOL CMXSkinButton::PreTranslateMessage(MSG* pMsg) {
  // A double click counts as two presses.
  if (pMsg->message == WM_LBUTTONDBLCLK) pMsg->message = WM_LBUTTONDOWN;
  return CButton::PreTranslateMessage(pMsg);
}

COLORREF CMXSkinButton::StateColor(COLORREF clrNormal, COLORREF clrHover, COLORREF clrChecked,
                                   COLORREF clrPressed) const {
  // The order is the priority: pressed beats checked, and checked beats hover.
  if (m_tracker.m_bPressed) return clrPressed;
  if (m_bChecked) return clrChecked;
  if (m_tracker.m_bHover) return clrHover;
  return clrNormal;
}

// Reports the background as erased, so no default fill flashes up before the button is drawn.
BOOL CMXSkinButton::OnEraseBkgnd(CDC*) { return TRUE; }

// The message is not passed on to the standard button, so its own press handling does not start
// beside the tracker's.
void CMXSkinButton::OnLButtonDown(UINT, CPoint) {
  if (m_behaviour.bFocusOnPress) SetFocus();
  if (m_tracker.BeginPress(this)) OnPressBegin();
  Invalidate(TRUE);
}

void CMXSkinButton::OnLButtonUp(UINT, CPoint point) {
  CMXButtonTracker::Release release = m_tracker.EndPress(this, point);
  // Called for every outcome of the release, not just a click, and before the click is posted.
  OnPressEnd(release);
  if (release == CMXButtonTracker::Click) MXPostButtonClick(this);
  Invalidate(TRUE);
  Default();
}

void CMXSkinButton::OnMouseMove(UINT, CPoint) {
  m_tracker.TrackMouse(this, m_behaviour.bTrackWhileCaptured);
  Default();
}

void CMXSkinButton::OnMouseHover(UINT, CPoint) {
  m_tracker.Hover(this, m_behaviour.bRepaintNow, m_behaviour.nHoverNotify);
}

void CMXSkinButton::OnMouseLeave() {
  m_tracker.Leave(this, m_behaviour.bRepaintNow, m_behaviour.nLeaveNotify);
}
