// CTransitionLibraryWnd: the "Transitions" library page: the title band over the transition grid.
#pragma once

#include "LibraryPageWnd.h"
#include "TransitionLibrarySubWnd.h"

class CTransitionLibraryWnd : public CLibraryPageWnd {
  DECLARE_DYNAMIC(CTransitionLibraryWnd)
 public:
  enum { IDC_SUBWND = 2063 };
  CTransitionLibraryWnd();
  CTransitionLibrarySubWnd* GetSubWnd() const { return static_cast<CTransitionLibrarySubWnd*>(GetInnerWnd()); }
  // The preview ends when the library shuts down.
  void StopActivity() override;
};
