// CBitmapSlider: the track window of the property panels' value slider. A static-control child
// that draws a flat horizontal bar (light grey #C7C7C7 up to the value, #939393 after it), a
// black triangle thumb at the value, an optional open or closed frame and a label; follows the
// mouse and the keys and posts every change of the value to its parent as
// WM_BITMAPSLIDER_MOVED (wParam = control id, lParam = value).
//
// Only the flat drawing exists: channel and thumb bitmap identifiers other than 0 are refused.
// A track of one value (maximum = minimum) or without room between its margins keeps the thumb
// at the left margin and maps every point to the minimum.
#pragma once

#include "afxwin.h"

#define WM_BITMAPSLIDER_MOVED 10450

class CBitmapSlider : public CStatic {
  DECLARE_DYNAMIC(CBitmapSlider)
 public:
  CBitmapSlider();
  ~CBitmapSlider() override;

  // Identifier 0: the bar is the client area and is painted flat. Returns FALSE for bitmaps.
  BOOL SetChannelBitmaps(UINT nChannelID, UINT nActiveID, BOOL bTransparent = FALSE,
                         COLORREF clrTransparent = 0xFF000000, int iTransPixelX = 0, int iTransPixelY = 0);
  // Identifier 0: a triangle X(13) wide and a third of the client height high.
  BOOL SetThumbBitmaps(UINT nThumbID, UINT nActiveID, BOOL bTransparent = FALSE,
                       COLORREF clrTransparent = 0xFF000000, int iTransPixelX = 0, int iTransPixelY = 0);
  void SetMargins(int nLeft, int nTop, int nRight, int nBottom);
  // Returns the old page.
  int SetPageSize(int nSize);
  int GetPageSize() const { return m_nPage; }
  void SetPos(int nPos);
  int GetPos() const { return m_nPos; }
  void SetRange(int nMin, int nMax, BOOL bRedraw = FALSE);
  int GetRangeMin() const { return m_nMin; }
  int GetRangeMax() const { return m_nMax; }
  void SetStyle(int nStyle, BOOL bVertical);
  void SetDrawFocusRect(BOOL bDraw, BOOL bRedraw = FALSE);
  // Disabling during a drag ends it and releases the mouse.
  void EnableSlider(BOOL bEnable = TRUE);
  BOOL IsSliderEnabled() const { return m_bEnable; }
  BOOL IsDragging() const { return m_bLButtonDown; }
  BOOL HasFocus() const { return m_bFocus; }

  // x of a value on the bar, and the value at an x.
  int ValueToPixel(int nValue) const;
  int PixelToValue(int x) const;

  // Set by the owner directly.
  CString m_strLabel;
  BOOL m_bBorder;
  BOOL m_bBorderClosed;

 protected:
  int Clamp(int nValue) const;
  void PostMoved();

  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg UINT OnGetDlgCode();
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

  int m_nMax;
  int m_nMin;
  int m_nPos;
  int m_nPage;
  CRect m_rect;
  int m_nWidth;
  int m_nHeight;
  int m_nThumbWidth;
  int m_nThumbHeight;
  int m_nMarginLeft;
  int m_nMarginRight;
  int m_nMarginTop;
  int m_nMarginBottom;
  BOOL m_bLButtonDown;
  BOOL m_bFocus;
  BOOL m_bEnable;
  int m_nStyle;
  BOOL m_bVertical;
  BOOL m_bDrawFocusRect;
};
