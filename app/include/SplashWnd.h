// CSplashWnd: the start-up picture with "Loading..." in its lower left corner, a topmost popup
// of the picture's size centred on the work area, owned by a hidden window (so it has no taskbar
// button). It lives on the splash thread (SplashThread.h). WM_CLOSE is ignored until closing is
// allowed, so Alt+F4 does not close it; the whole window drags like a caption.
#pragma once

#include <atomic>

#include "afxwin.h"

class CSplashWnd : public CWnd {
  DECLARE_DYNCREATE(CSplashWnd)
 public:
  CSplashWnd();
  ~CSplashWnd() override;

  virtual BOOL CreateSplash();
  virtual BOOL LoadSplashBitmap();

  void AllowClose() { m_bCloseAllowed = TRUE; }
  BOOL IsCloseAllowed() const { return m_bCloseAllowed; }
  int GetBitmapWidth() const { return m_nWidth; }
  int GetBitmapHeight() const { return m_nHeight; }
  // The loading text's rectangle of the last paint.
  const CRect& GetTextRect() const { return m_rcText; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 protected:
  std::atomic<BOOL> m_bCloseAllowed;
  HBITMAP m_hBitmap;
  CPalette m_palette;
  int m_nHeight;
  int m_nWidth;
  CWnd m_wndOwner;
  UINT m_nResourceId;
  HICON m_hIcon;
  BOOL m_bDragAnywhere;
  BOOL m_bDropShadow;
  CRect m_rcText;
};
