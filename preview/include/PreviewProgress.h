// CPreviewProgress: the preview toolbar's seek bar. A CMXProgress that paints itself in three
// slices: the played part (left cap and stretched middle of its image), the remaining part
// (stretched middle and right cap) and the thumb centred on the position. Its channel spans the
// client width less half a thumb at each end. A range of 0 draws only the background.
#pragma once

#include "MXProgress.h"

class CPreviewProgress : public CMXProgress {
  DECLARE_DYNAMIC(CPreviewProgress)
 public:
  CPreviewProgress();
  // The colour behind the slices (black in the full-screen look).
  void SetBackgroundColor(COLORREF color);

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

 private:
  void Blend(HDC target, HDC source, HBITMAP image, int x, int y, int w, int h, int sx, int sw) const;

  BLENDFUNCTION m_blendFunction;
};
