// CMXButton: the flat owner-drawn tool button of panes, toolbars and dialog close buttons, with a
// hover frame and a tooltip text the owner shows on WM_MX_BUTTON_HOVER.
#pragma once

#include "MXSkinButton.h"

#define WM_MX_BUTTON_HOVER 0x0BD0
#define WM_MX_BUTTON_LEAVE 0x0BD1

class CMXButton : public CMXSkinButton {
  DECLARE_DYNAMIC(CMXButton)
 public:
  CMXButton();
  ~CMXButton() override;

  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrNormal,
                COLORREF clrHover, COLORREF clrPressed, COLORREF clrChecked, COLORREF clrBorder,
                const CString& strText);
  void EnableButton(BOOL bEnable);
  CString GetText() const { return m_strText; }
  int GetStateImageHeight() const { return m_strip.StateSize().cy; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // Set by the owner.
  using CMXSkinButton::m_bChecked;
  BOOL m_bEnabled;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  DECLARE_MESSAGE_MAP()

  COLORREF m_clrNormal;
  COLORREF m_clrHover;
  COLORREF m_clrPressed;
  COLORREF m_clrChecked;
  COLORREF m_clrBorder;
};
