#include "afxwin.h"

IMPLEMENT_DYNAMIC(CControlBar, CWnd)

BEGIN_MESSAGE_MAP(CControlBar, CWnd)
  ON_MESSAGE(WM_IDLEUPDATECMDUI, OnIdleUpdateCmdUI)
END_MESSAGE_MAP()

CControlBar::CControlBar() = default;

CControlBar::~CControlBar() = default;

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) {
  CRect rc;
  if (m_hWnd != nullptr) GetWindowRect(&rc);
  return rc.Size();
}

LRESULT CControlBar::OnIdleUpdateCmdUI(WPARAM wParam, LPARAM) {
  if (m_hWnd == nullptr || !IsWindowVisible()) return 0;
  // A bar in a dialog has no frame; it is then told null and picks its own target.
  OnUpdateCmdUI(dynamic_cast<CFrameWnd*>(GetOwner()), (BOOL)wParam);
  return 0;
}
