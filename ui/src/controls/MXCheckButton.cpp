/*
 * Draws a check button as a plain background with one picture of a strip centred on it. SetCheck
 * and the end of a click change the mark, and DrawItem turns it into a picture index.
 */
#include "MXCheckButton.h"

#include "MXButtonCanvas.h"

IMPLEMENT_DYNAMIC(CMXCheckButton, CMXSkinButton)

CMXCheckButton::CMXCheckButton() : CMXSkinButton({}), m_clrBk(0) {}

CMXCheckButton::~CMXCheckButton() = default;

void CMXCheckButton::SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrBk,
                              const CString& strText) {
  m_strip.Set(hBitmap, szImage, nStateCount, bHorizontal);
  m_clrBk = clrBk;
  m_strText = strText;
}

void CMXCheckButton::SetCheck(BOOL bCheck) {
  m_bChecked = bCheck;
  // The mark can be set before the window exists; only the repaint needs a handle.
  if (m_hWnd != nullptr) Invalidate(TRUE);
}

void CMXCheckButton::DrawItem(LPDRAWITEMSTRUCT lpDIS) {
  CMXButtonCanvas canvas(lpDIS, TRUE);
  if (canvas.IsEmpty()) return;
  canvas.Fill(m_clrBk);
  // Index 1 is used only when the strip has it, so a single picture serves both states.
  int state = (m_bChecked && m_strip.StateCount() >= 2) ? 1 : 0;
  m_strip.DrawCentred(canvas.m_hDC, state, canvas.m_cx, canvas.m_cy);
}

void CMXCheckButton::OnPressEnd(CMXButtonTracker::Release release) {
  if (release == CMXButtonTracker::Click) m_bChecked = TRUE;  // a click never clears it
}
