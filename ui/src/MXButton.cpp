/*
 * Draws an owner-drawn button from a strip of state pictures and turns its mouse input into a
 * click for the parent. CMXButtonStrip cuts one state out of the bitmap and blends it; CMXButton
 * picks the state and the background colour from m_tracker, its checked flag and its enabled flag.
 * Mouse handlers update the tracker and invalidate or leave repainting to it, and a completed
 * click goes out through MXPostButtonClick.
 */
#include "MXButton.h"

#include "MXButtonCanvas.h"

// CMXButtonStrip

void CMXButtonStrip::Set(HBITMAP hBitmap, SIZE size, int nStateCount, BOOL bHorizontal) {
  // Only the handle is kept, not a copy of the pixels, so the bitmap must outlive its use by the
  // strip.
  m_hBitmap = hBitmap;
  m_size = size;
  m_nStateCount = nStateCount;
  m_bHorizontal = bHorizontal;
}

CSize CMXButtonStrip::StateSize() const {
  // A horizontal strip of 32 x 16 with two states gives 16 x 16 each. The division drops a
  // remainder, so the length should be a multiple of the state count.
  if (m_bHorizontal) return CSize(m_size.cx / StateCount(), m_size.cy);
  return CSize(m_size.cx, m_size.cy / StateCount());
}

void CMXButtonStrip::Draw(HDC hDC, int nState, const RECT& rcDest) const {
  if (hDC == nullptr || m_hBitmap == nullptr) return;
  // A state the strip does not have falls back to the first picture.
  if (nState < 0 || nState >= StateCount()) nState = 0;
  CSize state = StateSize();
  if (state.cx <= 0 || state.cy <= 0) return;
  int sx = m_bHorizontal ? nState * state.cx : 0, sy = m_bHorizontal ? 0 : nState * state.cy;
  HDC mem = ::CreateCompatibleDC(hDC);
  if (mem == nullptr) return;
  HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
  // AC_SRC_ALPHA makes AlphaBlend use the alpha of each pixel, which requires a 32-bit bitmap with
  // premultiplied colours.
  BLENDFUNCTION blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  ::AlphaBlend(hDC, rcDest.left, rcDest.top, rcDest.right - rcDest.left, rcDest.bottom - rcDest.top, mem, sx, sy,
               state.cx, state.cy, blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}

void CMXButtonStrip::DrawCentred(HDC hDC, int nState, int cx, int cy) const {
  CSize s = StateSize();
  // The target has the size of one state, so nothing is scaled. A picture larger than the area
  // gets a negative offset and overhangs evenly: 16 in 10 starts at -3.
  int x = (cx - s.cx) / 2, y = (cy - s.cy) / 2;
  Draw(hDC, nState, RECT{x, y, x + s.cx, y + s.cy});
}

// Posted rather than sent, so the parent handles the click after the button's mouse handler has
// returned and may even destroy the button then.
void MXPostButtonClick(CWnd* pButton) {
  HWND hParent = ::GetParent(pButton->m_hWnd);
  if (hParent != nullptr)
    ::PostMessageW(hParent, WM_COMMAND, MAKEWPARAM(pButton->GetDlgCtrlID(), BN_CLICKED),
                   (LPARAM)pButton->m_hWnd);
}

// CMXButton

IMPLEMENT_DYNAMIC(CMXButton, CButton)

BEGIN_MESSAGE_MAP(CMXButton, CButton)
  ON_WM_CREATE()
  ON_WM_ERASEBKGND()
  ON_WM_LBUTTONDOWN()
  ON_WM_LBUTTONUP()
  ON_WM_MOUSEMOVE()
  ON_WM_MOUSEHOVER()
  ON_WM_MOUSELEAVE()
END_MESSAGE_MAP()

CMXButton::CMXButton()
    : m_bChecked(FALSE),
      m_bEnabled(TRUE),
      m_clrNormal(0),
      m_clrHover(0),
      m_clrPressed(0),
      m_clrChecked(0),
      m_clrBorder(0) {}

CMXButton::~CMXButton() = default;

void CMXButton::SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrNormal,
                         COLORREF clrHover, COLORREF clrPressed, COLORREF clrChecked, COLORREF clrBorder,
                         const CString& strText) {
  m_strip.Set(hBitmap, szImage, nStateCount, bHorizontal);
  m_clrNormal = clrNormal;
  m_clrHover = clrHover;
  m_clrPressed = clrPressed;
  m_clrChecked = clrChecked;
  m_clrBorder = clrBorder;
  m_strText = strText;
}

void CMXButton::EnableButton(BOOL bEnable) {
  m_bEnabled = bEnable;
  EnableWindow(bEnable);
  Invalidate(TRUE);
}

void CMXButton::PreSubclassWindow() {
  // DrawItem is called only for a button with the owner-draw style. This hook runs both for
  // buttons created in code and for those attached to a dialog control.
  CMXButtonTracker::MakeOwnerDraw(this);
  CButton::PreSubclassWindow();
}

BOOL CMXButton::PreTranslateMessage(MSG* pMsg) {
  // A double click counts as two presses.
  CMXButtonTracker::FoldDoubleClick(pMsg);
  return CButton::PreTranslateMessage(pMsg);
}

int CMXButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_bEnabled = TRUE;
  EnableWindow(TRUE);
  Invalidate();
  return CButton::OnCreate(lpCreateStruct);
}

BOOL CMXButton::OnEraseBkgnd(CDC*) { return TRUE; }

void CMXButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;
  canvas.Fill(m_clrNormal);
  // An idle button skips this block and so has neither border nor highlight.
  if (m_tracker.m_bHover || m_tracker.m_bPressed || m_bChecked) {
    // Pressed wins over checked, checked over hover.
    COLORREF clr = m_clrNormal;
    if (m_tracker.m_bHover) clr = m_clrHover;
    if (m_bChecked) clr = m_clrChecked;
    if (m_tracker.m_bPressed) clr = m_clrPressed;
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_clrBorder);
    HBRUSH brush = ::CreateSolidBrush(clr);
    HGDIOBJ op = ::SelectObject(mem, pen), ob = ::SelectObject(mem, brush);
    ::Rectangle(mem, 0, 0, w, h);
    ::SelectObject(mem, op);
    ::SelectObject(mem, ob);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
  }
  // Looks at the window's own state as well, so a button disabled through EnableWindow alone is
  // also drawn disabled. A strip with a single picture keeps showing that one.
  bool disabled = !m_bEnabled || (lpDIS->itemState & ODS_DISABLED);
  int state = (disabled && m_strip.StateCount() >= 2) ? 1 : 0;
  m_strip.DrawCentred(mem, state, w, h);
}

void CMXButton::OnLButtonDown(UINT, CPoint) {
  // Unlike the release and the move, the press is not passed to Default(), so the stock button
  // does not start a click of its own beside the posted one.
  m_tracker.BeginPress(this);
  Invalidate(TRUE);
}

void CMXButton::OnLButtonUp(UINT, CPoint point) {
  // A press that the tracker ends with another result than Click posts nothing, but the button is
  // still repainted.
  if (m_tracker.EndPress(this, point) == CMXButtonTracker::Click) MXPostButtonClick(this);
  Invalidate(TRUE);
  Default();
}

void CMXButton::OnMouseMove(UINT, CPoint) {
  m_tracker.TrackMouse(this);
  Default();
}

void CMXButton::OnMouseHover(UINT, CPoint) {
  m_tracker.Hover(this, FALSE, WM_MX_BUTTON_HOVER);
}

void CMXButton::OnMouseLeave() {
  m_tracker.Leave(this, FALSE, WM_MX_BUTTON_LEAVE);
}
