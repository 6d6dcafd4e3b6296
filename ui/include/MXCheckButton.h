// CMXCheckButton: the two-state image button of the media bin (thumbnail and list view). A click
// checks it; only the owner clears it.
#pragma once

#include "MXButton.h"

class CMXCheckButton : public CButton {
  DECLARE_DYNAMIC(CMXCheckButton)
 public:
  CMXCheckButton();
  ~CMXCheckButton() override;

  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrBk,
                const CString& strText);
  void SetCheck(BOOL bCheck);
  BOOL GetCheck() const { return m_bChecked; }
  int GetStateImageHeight() const { return m_strip.StateSize().cy; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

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
  CString m_strText;
  CMXButtonStrip m_strip;
  BOOL m_bChecked;
  CMXButtonTracker m_tracker;
};
