/*
 * Sets up a splash window with a drop shadow and a bitmap chosen by DPI.
 */
#include "VCSplashWnd.h"

#include "DpiScale.h"

IMPLEMENT_DYNCREATE(CVCSplashWnd, CSplashWnd)

CVCSplashWnd::CVCSplashWnd() {
  m_nResourceId = (UINT)CDpiScale::SelectByDpi(10001, 10002, 10003, 10004);
  m_bDropShadow = TRUE;
}
