// CMXCheckButton: the two-state image button of the media bin (thumbnail and list view). A click
// checks it; only the owner clears it.
#pragma once

#include "MXSkinButton.h"

class CMXCheckButton : public CMXSkinButton {
  DECLARE_DYNAMIC(CMXCheckButton)
 public:
  CMXCheckButton();
  ~CMXCheckButton() override;

  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrBk,
                const CString& strText);
  void SetCheck(BOOL bCheck);
  BOOL GetCheck() const { return m_bChecked; }
  int GetStateImageHeight() const { return m_strip.StateSize().cy; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

 protected:
  void OnPressEnd(CMXButtonTracker::Release release) override;

  COLORREF m_clrBk;
};
