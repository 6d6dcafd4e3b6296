// CMXProgress: the seek bar. A CMXSlider whose position changes by the mouse are sent (not
// posted) to the parent as WM_MX_PROGRESS_CHANGED (wParam = position), and only when the
// position changed; a press and release on the current position sends nothing.
#pragma once

#include "MXSlider.h"

class CMXProgress : public CMXSlider {
  DECLARE_DYNAMIC(CMXProgress)
 public:
  CMXProgress() = default;

  void SetPos(int nPos);
  BOOL SetPosFromPoint(CPoint point);

 protected:
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
