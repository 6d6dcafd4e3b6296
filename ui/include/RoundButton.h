// CRoundButton: the skin image button with an optional caption and a toggle mode (player and
// preview toolbars, media bin view switches, the "Add Track" strip, the watermark position grid).
#pragma once

#include "MXButton.h"

#define WM_MX_ROUNDBUTTON_HOVER 0x0FB8
#define WM_MX_ROUNDBUTTON_LEAVE 0x0FB9

class CRoundButton : public CButton {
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

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  virtual void DrawButtonText(CDC* pDC, int nImageWidth, int nImageHeight);

 protected:
  void PreSubclassWindow() override;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  COLORREF m_clrBk;
  COLORREF m_clrText;
  COLORREF m_clrDisabledText;
  CMXButtonStrip m_strip;
  CString m_strText;
  int m_nTextPlacement;
  CFont* m_pFont;  // owned
  BOOL m_bToggle;
  BOOL m_bChecked;
  BOOL m_bEnabled;
  CMXButtonTracker m_tracker;
  BOOL m_bToggledOnPress;
};
