// CVCSplashWnd: the editor's splash window: the picture of the screen's DPI class (bitmaps
// 10001-10004) with a drop shadow.
#pragma once

#include "SplashWnd.h"

class CVCSplashWnd : public CSplashWnd {
  DECLARE_DYNCREATE(CVCSplashWnd)
 public:
  CVCSplashWnd();
};
