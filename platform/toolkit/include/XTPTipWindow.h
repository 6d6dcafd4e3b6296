// CXTPTipWindow: the balloon tip, a top-most pop-up that shows a bold title line and a message
// (split at line feeds) near a screen point, after a delay and for a time.
// - ShowTipWindow(point, style, delay, elapse, centre, title): with a delay of 0 it appears at
//   once, else after delay ms (timer 1); it hides itself after elapse ms (timer 2; 0 keeps it
//   up). The window's top-left corner is the point, or its top centre when bCenterHorz; it is
//   kept inside the monitor of the point. It never takes the focus.
// - A click on the tip hides it. The tip does not capture the mouse while it is shown (it would
//   keep the mouse from the controls under it); HideTipWindow stops both timers and releases the
//   capture when the tip holds it.
#pragma once

#include "afxwin.h"

#define TWS_XTP_THICKBORDER 0x0001
#define TWS_XTP_DROPSHADOW 0x0002
#define TWS_XTP_ALPHASHADOW 0x0004

class CXTPTipWindow : public CWnd {
  DECLARE_DYNAMIC(CXTPTipWindow)
 public:
  enum { TIMER_DELAY = 1, TIMER_ELAPSE = 2 };

  CXTPTipWindow();
  ~CXTPTipWindow() override;

  // Creates the (hidden) pop-up owned by the parent's top-level window.
  virtual BOOL Create(CWnd* pParentWnd);
  void SetTipText(LPCTSTR lpszTitle, LPCTSTR lpszText, BOOL bRedraw = TRUE);
  const CString& GetTitle() const { return m_strTitle; }
  const CString& GetText() const { return m_strText; }
  void SetMargins(const CSize& size) { m_szMargin = size; }
  void SetLineSpace(int nLineSpace) { m_nLineSpace = nLineSpace; }

  virtual BOOL ShowTipWindow(const CPoint& point, DWORD dwTipStyle = TWS_XTP_DROPSHADOW, UINT nDelay = 0,
                             UINT nElapse = 5000, BOOL bCenterHorz = FALSE, BOOL bShowTitle = TRUE);
  virtual void HideTipWindow();
  // TRUE while shown or waiting for its delay.
  BOOL IsTipPending() const { return m_bPending; }
  DWORD GetTipStyle() const { return m_dwTipStyle; }

  // The window size the current texts need (for the current font).
  CSize CalcTipSize();

 protected:
  void ShowNow();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
  afx_msg LRESULT OnSetFontMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnGetFontMsg(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:

  CString m_strTitle;
  CString m_strText;
  CPoint m_ptShow{0, 0};
  DWORD m_dwTipStyle = TWS_XTP_DROPSHADOW;
  UINT m_nElapse = 0;
  BOOL m_bCenterHorz = FALSE;
  BOOL m_bShowTitle = TRUE;
  BOOL m_bPending = FALSE;
  CSize m_szMargin{8, 6};
  int m_nLineSpace = 2;
  HFONT m_hFont = nullptr;
  CFont m_fontTitle;
};
