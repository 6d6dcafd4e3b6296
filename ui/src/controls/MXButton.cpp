/*
 * Draws an owner-drawn button from a bitmap strip and a set of state colours. SetImage stores the
 * strip, colours and text; DrawItem then paints into an off-screen canvas: the normal colour
 * first, a bordered rectangle in the state colour when the button is hovered, pressed or checked,
 * and the image on top. Hover and press state are read from m_tracker, so this class only decides
 * how they look.
 */
#include "MXButton.h"

#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CMXButton, CMXSkinButton)

BEGIN_MESSAGE_MAP(CMXButton, CMXSkinButton)
  ON_WM_CREATE()
END_MESSAGE_MAP()

CMXButton::CMXButton()
    : CMXSkinButton({.nHoverNotify = WM_MX_BUTTON_HOVER, .nLeaveNotify = WM_MX_BUTTON_LEAVE}),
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

int CMXButton::OnCreate(LPCREATESTRUCT lpCreateStruct) {
  m_bEnabled = TRUE;
  EnableWindow(TRUE);
  Invalidate();
  return CMXSkinButton::OnCreate(lpCreateStruct);
}

void CMXButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  HDC mem = canvas.m_hDC;
  int w = canvas.m_cx, h = canvas.m_cy;
  canvas.Fill(m_clrNormal);
  if (m_tracker.m_bHover || m_tracker.m_bPressed || m_bChecked) {
    HPEN pen = ::CreatePen(PS_SOLID, 1, m_clrBorder);
    HBRUSH brush = ::CreateSolidBrush(StateColor(m_clrNormal, m_clrHover, m_clrChecked, m_clrPressed));
    HGDIOBJ op = ::SelectObject(mem, pen), ob = ::SelectObject(mem, brush);
    ::Rectangle(mem, 0, 0, w, h);
    ::SelectObject(mem, op);
    ::SelectObject(mem, ob);
    ::DeleteObject(pen);
    ::DeleteObject(brush);
  }
  // The owner-draw state is checked too, so a button disabled without EnableButton also shows as
  // disabled.
  bool disabled = !m_bEnabled || (lpDIS->itemState & ODS_DISABLED);
  // Image 1 is the disabled picture; a strip with a single image shows image 0 in both cases.
  int state = (disabled && m_strip.StateCount() >= 2) ? 1 : 0;
  m_strip.DrawCentred(mem, state, w, h);
}
