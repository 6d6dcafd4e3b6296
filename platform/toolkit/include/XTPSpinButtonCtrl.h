// CXTPSpinButtonCtrl: the standard up-down control (buddy, range, UDN_DELTAPOS and the buddy's
// number are the system control's) drawn by the toolkit as two flat arrow buttons.
#pragma once

#include "XTPThemeColors.h"
#include "afxcmn.h"

class CXTPSpinButtonCtrl : public CSpinButtonCtrl {
  DECLARE_DYNAMIC(CXTPSpinButtonCtrl)
 public:
  CXTPSpinButtonCtrl() = default;

  BOOL SetTheme(XTPControlTheme nTheme);
  XTPControlTheme GetTheme() const { return m_nTheme; }
  BOOL IsHorizontal() const { return (GetStyle() & UDS_HORZ) != 0; }
  // 0 none, 1 the up (right) half, 2 the down (left) half.
  int GetHotButton() const { return m_nHot; }
  int GetPressedButton() const { return m_nPressed; }

 protected:
  int ButtonFromPoint(CPoint point) const;
  void Draw(CDC* pDC);
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnCaptureChanged(CWnd* pWnd);
  DECLARE_MESSAGE_MAP()

 protected:

  XTPControlTheme m_nTheme = xtpControlThemeDefault;
  int m_nHot = 0;
  int m_nPressed = 0;
  BOOL m_bTracking = FALSE;
};
