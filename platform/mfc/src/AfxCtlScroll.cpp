// CScrollBar.
#include "afxwin.h"

IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return CWnd::Create(u"ScrollBar", nullptr, dwStyle, rect, pParentWnd, nID);
}
