/*
 * Draws one line of text on a flat background through a memory DC, in place of the static
 * control's own painting. Setters change the stored look, and Redraw repaints at once instead of
 * waiting for the next paint message.
 */
#include "PreviewStatic.h"

#include "MemDC2.h"

IMPLEMENT_DYNAMIC(CPreviewStatic, CStatic)

BEGIN_MESSAGE_MAP(CPreviewStatic, CStatic)
ON_WM_PAINT()
ON_WM_ERASEBKGND()
ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

CPreviewStatic::CPreviewStatic() = default;

CPreviewStatic::~CPreviewStatic() {
  if (m_hWnd) DestroyWindow();
}

void CPreviewStatic::SetBkColor(COLORREF color) {
  m_clrBk = color;
  if (m_hWnd) Invalidate();
}

void CPreviewStatic::SetLeftAligned() { SetAlignment(FALSE, TRUE, FALSE); }

void CPreviewStatic::Redraw() {
  if (m_hWnd) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

BOOL CPreviewStatic::OnEraseBkgnd(CDC*) { return TRUE; }

void CPreviewStatic::OnPaint() {
  CPaintDC paint(this);
  CRect client;
  GetClientRect(&client);
  if (client.IsRectEmpty()) return;
  CMemDC2 mem(&paint, &client);
  mem.FillSolidRect(&client, m_clrBk);
  CFont* old = m_pFont ? mem.SelectObject(m_pFont) : nullptr;
  mem.SetTextColor(m_clrText);
  mem.SetBkMode(TRANSPARENT);
  // Text is drawn only when exactly one alignment is chosen; with none or several, only the
  // background appears.
  const int flags = (m_bCentre ? 1 : 0) + (m_bLeft ? 1 : 0) + (m_bRight ? 1 : 0);
  if (flags == 1) {
    const UINT align = m_bCentre ? DT_CENTER : m_bLeft ? DT_LEFT : DT_RIGHT;
    mem.DrawText(m_strText, &client, DT_END_ELLIPSIS | DT_NOPREFIX | DT_SINGLELINE | DT_VCENTER | align);
  }
  // The earlier font goes back in before the memory DC is destroyed.
  if (old) mem.SelectObject(old);
}

HBRUSH CPreviewStatic::CtlColor(CDC* dc, UINT) {
  dc->SetTextColor(m_clrText);
  if (m_pFont) dc->SelectObject(m_pFont);
  dc->SetBkMode(TRANSPARENT);
  // A null brush leaves the background to OnPaint.
  return (HBRUSH)::GetStockObject(NULL_BRUSH);
}
