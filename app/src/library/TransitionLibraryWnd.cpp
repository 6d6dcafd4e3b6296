#include "TransitionLibraryWnd.h"

#include "DpiScale.h"

IMPLEMENT_DYNAMIC(CTransitionLibraryWnd, CLibraryPageWnd)

// The grid starts a little below the title band.
CTransitionLibraryWnd::CTransitionLibraryWnd()
    : CLibraryPageWnd(new CTransitionLibrarySubWnd, IDC_SUBWND, CDpiScale::ScaleYStep(45)) {}

void CTransitionLibraryWnd::StopActivity() {
  if (GetSubWnd()->m_hWnd) GetSubWnd()->StopPreview();
}
