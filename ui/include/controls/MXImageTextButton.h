// CMXImageTextButton: the player toolbar's rounded button with an image, a text or both side by
// side. The owner sets the modes, colours, image, text and flags directly.
#pragma once

#include "MXSkinButton.h"

class CMXImageTextButton : public CMXSkinButton {
  DECLARE_DYNAMIC(CMXImageTextButton)
 public:
  CMXImageTextButton();
  ~CMXImageTextButton() override;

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
  using CMXSkinButton::m_strText;
  using CMXSkinButton::m_strip;
  CSize m_szText;  // measured at creation
  using CMXSkinButton::m_bChecked;
  BOOL m_bInactive;  // shows state picture 2
  CFont m_font;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

  CRect m_rcImage;
  CRect m_rcText;
};
