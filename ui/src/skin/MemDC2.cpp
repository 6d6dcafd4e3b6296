/*
 * Lets painting happen in a memory bitmap that the destructor copies to the target in one step,
 * which avoids flicker. For a raster printer, or when no memory DC can be made, drawing goes
 * straight to the target.
 */
#include "MemDC2.h"

CMemDC2::CMemDC2(CDC* pDC, const CRect* pRect, BOOL bCopyBackground)
    : m_hOldBitmap(nullptr), m_pDC(pDC), m_rect(0, 0, 0, 0), m_bMemDC(FALSE) {
  if (!AfxSafeHdc(pDC)) return;
  m_bMemDC = pDC->GetDeviceCaps(TECHNOLOGY) != DT_RASPRINTER;
  if (pRect)
    m_rect = *pRect;
  else
    pDC->GetClipBox(&m_rect);

  if (!m_bMemDC || !CreateCompatibleDC(pDC)) {
    // Drawn straight into the target, which stays the caller's.
    m_bMemDC = FALSE;
    m_hDC = pDC->m_hDC;
    m_hAttribDC = pDC->m_hAttribDC;
    return;
  }
  // The bitmap is as large as the rectangle in device units.
  CRect rcDevice = m_rect;
  pDC->LPtoDP(&rcDevice);
  m_bitmap.CreateCompatibleBitmap(pDC, rcDevice.Width(), rcDevice.Height());
  // The old bitmap is kept for the destructor, since a bitmap still selected into a DC cannot be
  // deleted.
  m_hOldBitmap = SelectObject((HGDIOBJ)m_bitmap.GetSafeHandle());
  SetMapMode(pDC->GetMapMode());
  SIZE sz;
  ::GetWindowExtEx(pDC->m_hDC, &sz);
  ::SetWindowExtEx(m_hDC, sz.cx, sz.cy, nullptr);
  ::GetViewportExtEx(pDC->m_hDC, &sz);
  ::SetViewportExtEx(m_hDC, sz.cx, sz.cy, nullptr);
  // Callers can keep drawing in the target's own coordinates.
  SetWindowOrg(m_rect.left, m_rect.top);
  if (bCopyBackground)
    BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), pDC, m_rect.left, m_rect.top, SRCCOPY);
  else
    FillSolidRect(&m_rect, pDC->GetBkColor());
}

CMemDC2::~CMemDC2() {
  if (!m_hDC) return;
  if (m_bMemDC) {
    m_pDC->BitBlt(m_rect.left, m_rect.top, m_rect.Width(), m_rect.Height(), this, m_rect.left, m_rect.top, SRCCOPY);
    SelectObject(m_hOldBitmap);
  } else {
    // Not ours to delete.
    m_hDC = m_hAttribDC = nullptr;
  }
}
