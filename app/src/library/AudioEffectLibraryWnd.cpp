/*
 * Builds a library page around a newly created CAudioEffectLibrarySubWnd.
 */
#include "AudioEffectLibraryWnd.h"

IMPLEMENT_DYNAMIC(CAudioEffectLibraryWnd, CLibraryPageWnd)

CAudioEffectLibraryWnd::CAudioEffectLibraryWnd() : CLibraryPageWnd(new CAudioEffectLibrarySubWnd, IDC_SUBWND, 0) {}
