// CMXVolumeSlider: a CMXSlider that ignores the mouse; the owner sets the level with
// CMXSlider::SetPos (the recording pane's input level meter). Sends no notification.
#pragma once

#include "MXSlider.h"

class CMXVolumeSlider : public CMXSlider {
  DECLARE_DYNAMIC(CMXVolumeSlider)
 public:
  CMXVolumeSlider() = default;

 protected:
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()
};
