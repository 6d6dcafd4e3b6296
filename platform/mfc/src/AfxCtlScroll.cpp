// CScrollBar.
#include "AfxCtlPrivate.h"

// Creates a system scroll bar as a child window, through AfxCreateControl.
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

BOOL CScrollBar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) {
  return AfxCreateControl(*this, 0, u"ScrollBar", nullptr, dwStyle, rect, pParentWnd, nID);
}
