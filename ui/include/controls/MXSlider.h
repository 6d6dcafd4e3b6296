// CMXSlider: a trackbar that paints itself from skin images (the channel up to the position,
// the channel after it, and a thumb) on a background colour, and follows the mouse itself.
// The position and range stay in the trackbar window (TBM_GETPOS/SETPOS/GETRANGEMIN/MAX); the
// range is expected to start at 0. Every release of a drag, and every move that changes the
// position, posts WM_MX_SLIDER_CHANGED (wParam = position) to the parent. The wheel never moves it.
//
// Skin (SetSkin, not owned): background colour, filled and empty channel images, thumb image,
// thumb and channel sizes, orientation; used from the next layout (WM_SIZE) and paint.
#pragma once

#include "afxcmn.h"

#ifndef WM_MX_SLIDER_CHANGED
#define WM_MX_SLIDER_CHANGED 0x07E8
#endif
#ifndef WM_MX_PROGRESS_CHANGED
#define WM_MX_PROGRESS_CHANGED 0x05F4
#endif

class CMXSlider : public CSliderCtrl {
  DECLARE_DYNAMIC(CMXSlider)
 public:
  CMXSlider();
  ~CMXSlider() override;

  void SetSkin(COLORREF clrBackground, HBITMAP hFilledChannel, HBITMAP hEmptyChannel, HBITMAP hThumb, SIZE sizeThumb,
               SIZE sizeChannel, BOOL bHorizontal);
  // Clamps to the range, moves the trackbar and the thumb, repaints at once.
  void SetPos(int nPos);
  // The position under a client point; TRUE when it differed from the current one.
  BOOL SetPosFromPoint(CPoint point);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  const CRect& GetSkinThumbRect() const { return m_rcThumb; }
  const CRect& GetSkinChannelRect() const { return m_rcChannel; }
  BOOL IsDragging() const { return m_bDragging; }

 protected:
  // Pixel of a position along the channel (0 at its start), as the thumb placement uses it.
  int PixelOfPos(int nPos) const;
  void PlaceThumb(int nPixel);
  void Layout();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  int m_bDragging;
  int m_bHorizontal;
  BLENDFUNCTION m_blend;
  COLORREF m_clrBackground;
  HBITMAP m_hFilledChannel;
  HBITMAP m_hEmptyChannel;
  HBITMAP m_hThumb;
  CSize m_sizeThumb;
  CSize m_sizeChannel;
  CRect m_rcThumb;
  CRect m_rcChannel;
};
