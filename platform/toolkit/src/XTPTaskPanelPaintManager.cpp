/*
 * Draws the panel background, headings and items in theme colours. The caller passes rectangles
 * already shifted for scrolling and selects the font into the DC beforehand. Nothing is stored
 * between calls, so hot, pressed and focus states arrive as arguments.
 */
#include "XTPTaskPanelPaintManager.h"

void CXTPTaskPanelPaintManager::FillTaskPanel(CDC* pDC, const CRect& rcClient) {
  pDC->FillSolidRect(&rcClient, Colors().clrWindow);
}

void CXTPTaskPanelPaintManager::DrawGroupCaption(CDC* pDC, CXTPTaskPanelGroup* pGroup, const CRect& rc, BOOL bHot,
                                                 BOOL bFocused) {
  CRect rcText = rc;
  rcText.DeflateRect(GetMargin() + 4, 0, GetMargin(), 0);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(bHot ? Colors().clrTextHot : Colors().clrGroupText);
  CString text = pGroup->GetCaption();
  // DT_NOPREFIX shows an ampersand as typed, and a caption that is too wide ends in an ellipsis.
  pDC->DrawText(text, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  // A thin rule under the heading separates it from its items.
  pDC->FillSolidRect(rc.left + GetMargin(), rc.bottom - 1, rc.Width() - 2 * GetMargin(), 1, Colors().clrBorder);
  if (bFocused) pDC->DrawFocusRect(&rc);
}

void CXTPTaskPanelPaintManager::DrawItem(CDC* pDC, CXTPTaskPanelGroupItem* pItem, const CRect& rc, BOOL bHot,
                                         BOOL bPressed, BOOL bFocused) {
  const XTP_THEME_COLORS& c = Colors();
  COLORREF text = pItem->GetEnabled() ? c.clrItemText : c.clrTextDisabled;
  // Selection takes precedence over the other states, so a selected item keeps its selection
  // colours while hot, pressed or disabled.
  if (pItem->IsItemSelected()) {
    pDC->FillSolidRect(&rc, c.clrItemSelBack);
    text = c.clrItemSelText;
  } else if (pItem->GetEnabled() && (bHot || bPressed)) {
    pDC->FillSolidRect(&rc, bPressed ? c.clrFacePressed : c.clrItemHotBack);
    text = c.clrTextHot;
  }
  CRect rcText = rc;
  rcText.DeflateRect(GetItemIndent(), 0, GetMargin(), 0);
  pDC->SetBkMode(TRANSPARENT);
  pDC->SetTextColor(text);
  CString caption = pItem->GetCaption();
  pDC->DrawText(caption, &rcText, DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_NOPREFIX | DT_END_ELLIPSIS);
  if (bFocused) {
    CRect rcFocus = rc;
    // Inset by one pixel so the focus frame lies inside the row.
    rcFocus.DeflateRect(1, 1);
    pDC->DrawFocusRect(&rcFocus);
  }
}
