/*
 * Supplies the library page with the image filter grid as its pane.
 */
#include "ImageFilterLibraryWnd.h"

IMPLEMENT_DYNAMIC(CImageFilterLibraryWnd, CLibraryPageWnd)

CImageFilterLibraryWnd::CImageFilterLibraryWnd() : CLibraryPageWnd(new CImageFilterLibrarySubWnd, IDC_SUBWND, 0) {}
