/*
 * Gives option pages one drawing routine: WM_PAINT reaches PaintPage through a CMemDC2 and
 * WM_PRINTCLIENT passes the caller's DC directly, so a derived page supplies its background only
 * once.
 */
#include "OptionPage.h"

#include "MemDC2.h"

IMPLEMENT_DYNAMIC(COptionPage, CDialogEx)

BEGIN_MESSAGE_MAP(COptionPage, CDialogEx)
  ON_WM_PAINT()
  ON_WM_ERASEBKGND()
  ON_MESSAGE(WM_PRINTCLIENT, OnPrintClient)
END_MESSAGE_MAP()

void COptionPage::OnPaint() {
  CPaintDC dc(this);
  CRect rc;
  GetClientRect(&rc);
  CMemDC2 mem(&dc, &rc);
  PaintPage(&mem, rc);
}

BOOL COptionPage::OnEraseBkgnd(CDC*) { return TRUE; }  // PaintPage covers everything

LRESULT COptionPage::OnPrintClient(WPARAM wParam, LPARAM) {
  CDC* pDC = CDC::FromHandle(reinterpret_cast<HDC>(wParam));
  if (pDC == nullptr) return 0;
  CRect rc;
  GetClientRect(&rc);
  PaintPage(pDC, rc);
  return 0;
}
