// CSliderTrackingWnd: the dark bar (#575E66) a pane's sizing edge shows over its screen
// rectangle while the user drags a splitter. A top-most tool popup that never activates.
#pragma once

#include "afxwin.h"

class CSliderTrackingWnd : public CWnd {
  DECLARE_DYNAMIC(CSliderTrackingWnd)
 public:
  CSliderTrackingWnd();
  // rect in screen coordinates; owned by pParent, or by the thread's main window when null.
  BOOL Create(const RECT& rect, CWnd* pParent = nullptr);
  using CWnd::Create;

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 protected:
  CBrush m_brush;
};
