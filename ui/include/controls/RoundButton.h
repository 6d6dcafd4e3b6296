// CRoundButton: the skin image button with an optional caption and a toggle mode (player and
// preview toolbars, media bin view switches, the "Add Track" strip, the watermark position grid).
#pragma once

#include "MXSkinButton.h"

#define WM_MX_ROUNDBUTTON_HOVER 0x0FB8
#define WM_MX_ROUNDBUTTON_LEAVE 0x0FB9

class CRoundButton : public CMXSkinButton {
  DECLARE_DYNAMIC(CRoundButton)
 public:
  CRoundButton();
  ~CRoundButton() override;

  // nTextPlacement: 0 or 2 centred, 1 left, 3 right.
  void SetImage(BOOL bToggle, HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrBk,
                const CString& strText, int nTextPlacement);
  // A new Tahoma font of height ScaleX(nSize) and the weight; the text argument is not used.
  void SetTextFont(const CString& strText, int nWeight, int nSize);
  void SetBkColor(COLORREF clrBk);
  void SetChecked(BOOL bChecked);
  BOOL GetChecked() const { return m_bChecked; }
  void EnableButton(BOOL bEnable);
  int GetStateImageWidth() const { return m_strip.StateSize().cx; }
  int GetStateImageHeight() const { return m_strip.StateSize().cy; }

  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawButtonText(CDC* pDC, int nImageWidth, int nImageHeight);

 protected:
  // A toggle button flips on the press; a release away from it flips it back.
  void OnPressBegin() override;
  void OnPressEnd(CMXButtonTracker::Release release) override;

  COLORREF m_clrBk;
  COLORREF m_clrText;
  COLORREF m_clrDisabledText;
  int m_nTextPlacement;
  CFont* m_pFont;  // owned
  BOOL m_bToggle;
  BOOL m_bEnabled;
  BOOL m_bToggledOnPress;
};
