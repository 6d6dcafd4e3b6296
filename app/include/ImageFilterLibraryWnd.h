// CImageFilterLibraryWnd: the "Filters" library page: the title band over the filter grid.
#pragma once

#include "ImageFilterLibrarySubWnd.h"
#include "LibraryPageWnd.h"

class CImageFilterLibraryWnd : public CLibraryPageWnd {
  DECLARE_DYNAMIC(CImageFilterLibraryWnd)
 public:
  enum { IDC_SUBWND = 2090 };
  CImageFilterLibraryWnd();
  CImageFilterLibrarySubWnd* GetSubWnd() const { return static_cast<CImageFilterLibrarySubWnd*>(GetInnerWnd()); }
};
