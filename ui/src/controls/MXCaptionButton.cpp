/*
 * Paints a caption button into a DC supplied by the caller: a filled rectangle in the colour of
 * its state, with one picture from a strip blended over it. Initialise gives the colours and
 * visibility, SetImage builds the button and picture rectangles at the origin, and MoveTo shifts
 * both to their place. A later SetImage with a bitmap puts the button back at 0,0, so MoveTo has
 * to follow it. Draw only reads the state flags.
 */
#include "MXCaptionButton.h"

#include "DpiScale.h"

CMXCaptionButton::CMXCaptionButton()
    : m_pOwner(nullptr),
      m_nID(0),
      m_hBitmap(nullptr),
      m_szImage(0, 0),
      m_nStateCount(1),
      m_bHorizontal(TRUE),
      m_clrNormal(0),
      m_clrHover(0),
      m_clrPressed(0),
      m_bVisible(FALSE),
      m_rcButton(0, 0, 0, 0),
      m_rcImage(0, 0, 0, 0),
      m_bHover(FALSE),
      m_bPressed(FALSE),
      m_blend{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA},
      m_bActive(FALSE),
      m_bLatched(FALSE) {}

void CMXCaptionButton::Initialise(CWnd* pOwner, int nID, COLORREF clrNormal, COLORREF clrHover,
                                  COLORREF clrPressed, const CString& strTooltip, BOOL bVisible) {
  m_pOwner = pOwner;
  m_nID = nID;
  m_clrNormal = clrNormal;
  m_clrHover = clrHover;
  m_clrPressed = clrPressed;
  m_strTooltip = strTooltip;
  m_bVisible = bVisible;
}

CSize CMXCaptionButton::StateSize() const {
  // A strip that claims no states is read as one picture.
  int states = m_nStateCount > 0 ? m_nStateCount : 1;
  if (m_bHorizontal) return CSize(m_szImage.cx / states, m_szImage.cy);
  return CSize(m_szImage.cx, m_szImage.cy / states);
}

void CMXCaptionButton::SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal) {
  m_hBitmap = hBitmap;
  m_szImage = szImage;
  m_nStateCount = nStateCount;
  m_bHorizontal = bHorizontal;
  // A null bitmap leaves both rectangles as they were; Draw then paints nothing, not even the
  // background.
  if (!hBitmap) return;
  int xs = CDpiScale::ScaleXStep(32), ys = CDpiScale::ScaleYStep(32);
  m_rcButton.SetRect(0, 0, xs, ys);
  // One state is centred in the button: in a 32 pixel square, a state 20 wide gets left = (32 -
  // 20) / 2 = 6.
  CSize state = StateSize();
  int left = (xs - state.cx) / 2, top = (ys - state.cy) / 2;
  m_rcImage.SetRect(left, top, left + state.cx, top + state.cy);
}

void CMXCaptionButton::MoveTo(POINT pt) {
  // The shift is measured from the button's corner and applied to both rectangles, so the picture
  // keeps its place inside the button.
  int dx = pt.x - m_rcButton.left, dy = pt.y - m_rcButton.top;
  m_rcButton.OffsetRect(dx, dy);
  m_rcImage.OffsetRect(dx, dy);
}

void CMXCaptionButton::SetActive(BOOL bActive) {
  // A hidden button keeps its old flag, whichever value is passed.
  if (m_bVisible) m_bActive = bActive;
}

void CMXCaptionButton::Draw(HDC hDC, const RECT& rcClip) const {
  if (!hDC || !m_bVisible || !m_hBitmap || ::IsRectEmpty(&rcClip)) return;
  COLORREF bk = m_clrNormal;
  // A latched button ignores hover and press and keeps the normal colour; it shows its state by
  // the second picture of the strip instead.
  if (!m_bLatched) {
    if (m_bPressed)
      bk = m_clrPressed;
    else if (m_bHover)
      bk = m_clrHover;
  }
  HBRUSH brush = ::CreateSolidBrush(bk);
  ::FillRect(hDC, &m_rcButton, brush);
  ::DeleteObject(brush);

  CSize state = StateSize();
  int sx = 0, sy = 0;
  if (m_bLatched) {
    if (m_bHorizontal)
      sx = state.cx;
    else
      sy = state.cy;
  }
  HDC mem = ::CreateCompatibleDC(hDC);
  if (!mem) return;
  HGDIOBJ old = ::SelectObject(mem, m_hBitmap);
  ::AlphaBlend(hDC, m_rcImage.left, m_rcImage.top, state.cx, state.cy, mem, sx, sy, state.cx, state.cy, m_blend);
  ::SelectObject(mem, old);
  ::DeleteDC(mem);
}
