/*
 * Hosts the page of the current tab, stretching it over the whole client area when shown and on
 * each resize, and fills its own area with a plain colour.
 */
#include "TabPageItemContainerWnd.h"

#include "SkinTables.h"
#include "TabPageItem.h"

IMPLEMENT_DYNAMIC(CTabPageItemContainerWnd, CWnd)

BEGIN_MESSAGE_MAP(CTabPageItemContainerWnd, CWnd)
ON_WM_ERASEBKGND()
ON_WM_SIZE()
ON_WM_PAINT()
END_MESSAGE_MAP()

void CTabPageItemContainerWnd::HideCurrentPage() {
  if (m_pCurrentItem) m_pCurrentItem->HidePage();
}

// OnSize calls this too, since ShowPage also sets the size.
void CTabPageItemContainerWnd::ShowCurrentPage() {
  if (!m_pCurrentItem) return;
  CRect client;
  GetClientRect(&client);
  m_pCurrentItem->ShowPage(client);
}

BOOL CTabPageItemContainerWnd::OnEraseBkgnd(CDC*) { return TRUE; }

void CTabPageItemContainerWnd::OnSize(UINT nType, int cx, int cy) {
  CWnd::OnSize(nType, cx, cy);
  ShowCurrentPage();
  UpdateWindow();
}

void CTabPageItemContainerWnd::OnPaint() {
  CPaintDC dc(this);
  CRect client;
  GetClientRect(&client);
  dc.FillSolidRect(&client, SkinColorAt(35));
}
