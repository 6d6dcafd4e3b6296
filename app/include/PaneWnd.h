// CPaneWnd: a workspace pane that only paints its background (one skin colour and, for some
// panes, a one-pixel separator line along one side). The frame creates the library, canvas, edit,
// caption and properties panes of this kind until their own windows exist.
#pragma once

#include "CustomWnd.h"

class CPaneWnd : public CCustomWnd {
  DECLARE_DYNAMIC(CPaneWnd)
 public:
  enum SeparatorSide { NoSeparator = -1, SeparatorLeft = 0, SeparatorRight = 1, SeparatorTop = 2 };
  CPaneWnd(int skinColor, int separatorSide) : m_nSkinColor(skinColor), m_nSeparatorSide(separatorSide) {}
  int GetSkinColorIndex() const { return m_nSkinColor; }

 protected:
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  int m_nSkinColor;
  int m_nSeparatorSide;
};
