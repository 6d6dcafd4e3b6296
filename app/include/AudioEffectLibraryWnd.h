// CAudioEffectLibraryWnd: the "Audio Effects" library page: the title band over the two effects.
#pragma once

#include "AudioEffectLibrarySubWnd.h"
#include "LibraryPageWnd.h"

class CAudioEffectLibraryWnd : public CLibraryPageWnd {
  DECLARE_DYNAMIC(CAudioEffectLibraryWnd)
 public:
  enum { IDC_SUBWND = 3007 };
  CAudioEffectLibraryWnd();
  CAudioEffectLibrarySubWnd* GetSubWnd() const { return static_cast<CAudioEffectLibrarySubWnd*>(GetInnerWnd()); }
};
