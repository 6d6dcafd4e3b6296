// CMXCaptionButton: one button (Close, Maximize, Restore, Minimize) that CMXDialog paints in its
// own non-client title bar. A copyable value record, not a window: the dialog positions it,
// hit-tests the mouse against it, sets its hover and pressed flags and has it paint itself.
// The image is a skin strip the button does not own.
#pragma once

#include "afxwin.h"

class CMXCaptionButton {
 public:
  CMXCaptionButton();

  void Initialise(CWnd* pOwner, int nID, COLORREF clrNormal, COLORREF clrHover, COLORREF clrPressed,
                  const CString& strTooltip, BOOL bVisible);
  // Sizes the button to the scaled 32 x 32 and centres one state picture in it (bitmap not null).
  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal);
  // Moves both rectangles so the button's top-left corner lands on the point.
  void MoveTo(POINT pt);
  CRect GetRect() const { return m_rcButton; }
  CRect GetImageRect() const { return m_rcImage; }
  BOOL HitTest(POINT pt) const { return m_rcButton.PtInRect(pt); }

  // Kept only while the button is visible.
  void SetActive(BOOL bActive);
  BOOL GetActive() const { return m_bActive; }
  void SetHover(BOOL bHover) { m_bHover = bHover; }
  BOOL GetHover() const { return m_bHover; }
  void SetPressed(BOOL bPressed) { m_bPressed = bPressed; }
  BOOL GetPressed() const { return m_bPressed; }
  // A latched button paints its normal colour and its second state picture.
  void SetLatched(BOOL bLatched) { m_bLatched = bLatched; }
  BOOL GetLatched() const { return m_bLatched; }

  // Paints into the window DC; nothing when invisible, without image or with an empty clip.
  void Draw(HDC hDC, const RECT& rcClip) const;
  void Draw(CDC* pDC, const RECT& rcClip) const { Draw(pDC ? AfxSafeHdc(pDC) : nullptr, rcClip); }

  int GetID() const { return m_nID; }
  BOOL GetVisible() const { return m_bVisible; }
  void SetVisible(BOOL bVisible) { m_bVisible = bVisible; }
  CWnd* GetOwner() const { return m_pOwner; }
  const CString& GetTooltip() const { return m_strTooltip; }

 private:
  CSize StateSize() const;

  CWnd* m_pOwner;
  int m_nID;
  HBITMAP m_hBitmap;
  CSize m_szImage;
  int m_nStateCount;
  BOOL m_bHorizontal;
  COLORREF m_clrNormal;
  COLORREF m_clrHover;
  COLORREF m_clrPressed;
  CString m_strTooltip;
  BOOL m_bVisible;
  CRect m_rcButton;
  CRect m_rcImage;
  BOOL m_bHover;
  BOOL m_bPressed;
  BLENDFUNCTION m_blend;
  BOOL m_bActive;
  BOOL m_bLatched;
};
