// CMXImageTextButton: the player toolbar's rounded button with an image, a text or both side by
// side. The owner sets the modes, colours, image, text and flags directly.
#pragma once

#include "MXButton.h"

class CMXImageTextButton : public CButton {
  DECLARE_DYNAMIC(CMXImageTextButton)
 public:
  CMXImageTextButton();
  ~CMXImageTextButton() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;
  // Lays out the image and text rectangles for the client size (done on every WM_SIZE).
  void Layout();

  const CRect& GetImageRect() const { return m_rcImage; }
  const CRect& GetTextRect() const { return m_rcText; }

  int m_nContentMode;  // 0 image only, 1 text only, 2 image and text
  int m_nArrangement;  // mode 2: 0 image then text, 1 text then image
  COLORREF m_clrNormal, m_clrHover, m_clrPressed, m_clrChecked;
  COLORREF m_clrBorder;
  COLORREF m_clrTextNormal, m_clrTextHover, m_clrTextPressed, m_clrTextChecked;
  CString m_strText;
  CMXButtonStrip m_strip;
  CSize m_szText;  // measured at creation
  BOOL m_bChecked;
  BOOL m_bInactive;  // shows state picture 2
  CFont m_font;

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  CRect m_rcImage;
  CRect m_rcText;
  CMXButtonTracker m_tracker;
};
