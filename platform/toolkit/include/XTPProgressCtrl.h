// CXTPProgressCtrl: the standard progress bar (range, position and clamping are the system
// control's) drawn by the toolkit: a flat bar in its bar colour on the dark track.
#pragma once

#include "XTPThemeColors.h"
#include "afxcmn.h"

class CXTPProgressCtrl : public CProgressCtrl {
  DECLARE_DYNAMIC(CXTPProgressCtrl)
 public:
  CXTPProgressCtrl() = default;

  BOOL SetTheme(XTPControlTheme nTheme);
  XTPControlTheme GetTheme() const { return m_nTheme; }
  // Returns the previous colour; CLR_DEFAULT draws in the theme's accent colour.
  COLORREF SetBarColor(COLORREF clrBar);
  COLORREF GetBarColor() const { return m_clrBar; }
  COLORREF SetBkColor(COLORREF clrBack);
  COLORREF GetBkColor() const { return m_clrBack; }
  // The colour actually drawn.
  COLORREF GetDrawnBarColor() const;
  // The bar's filled part in client coordinates for the current range and position.
  CRect GetBarRect() const;

 protected:
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  void Draw(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 protected:

  XTPControlTheme m_nTheme = xtpControlThemeDefault;
  COLORREF m_clrBar = CLR_DEFAULT;
  COLORREF m_clrBack = CLR_DEFAULT;
};
