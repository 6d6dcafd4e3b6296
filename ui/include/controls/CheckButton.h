// CCheckButton: the skin image check button with text colours and a frame (canvas and dimension
// settings). A press flips the check state; the owner reads and sets it too.
#pragma once

#include "MXSkinButton.h"

class CCheckButton : public CMXSkinButton {
  DECLARE_DYNAMIC(CCheckButton)
 public:
  CCheckButton();
  ~CCheckButton() override;

  // The fourth colour is both the pressed and the checked background.
  void SetColors(COLORREF clrNormalBk, COLORREF clrDisabledBk, COLORREF clrHoverBk, COLORREF clrPressedBk,
                 COLORREF clrPressedText);
  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrFrame,
                const CString& strText, int nTextPlacement);
  void SetChecked(BOOL bChecked);
  BOOL GetChecked() const { return m_bChecked; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawButtonText(CDC* pDC, CRect rcText);

  // Supplied by the owner; the button deletes it.
  CFont* m_pFont;
  int m_nTextGap;

 protected:
  // A press flips the check state; a release away from the button flips it back, as a system
  // check box does.
  void OnPressBegin() override;
  void OnPressEnd(CMXButtonTracker::Release release) override;

  bool IsDisabled() const;

  COLORREF m_clrFrame;
  COLORREF m_clrNormalBk, m_clrDisabledBk, m_clrHoverBk, m_clrPressedBk, m_clrCheckedBk;
  COLORREF m_clrNormalText, m_clrDisabledText, m_clrHoverText, m_clrPressedText, m_clrCheckedText;
  int m_nTextPlacement;
  BOOL m_bEnabled;
};
