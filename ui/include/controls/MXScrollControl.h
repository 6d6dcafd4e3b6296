// CMXScrollControl: the skinned scroll bar of the panes and the main frame. CXeScrollBarBase does
// all the scrolling; this class cuts the theme's scroll bar image ("Horizontal_Scroll.png" or
// "Vertical_Scroll.png", four states) into four state images and paints arrows, page areas and a
// three-part thumb with a centre grip from fixed slices of them.
//
// State images: 0 disabled, 1 pressed, 2 hot, 3 normal. Slices along the bar at 96 dpi (scaled by
// CDpiScale::ScaleXStep): arrow 1 0..17, page 17..26, thumb 26..54, page 54..63, arrow 2 63..80;
// inside the thumb: cap 0..4, tile 4..8, grip 8..20, tile 20..24, cap 24..28.
#pragma once

#include "SkinImage.h"
#include "XeScrollBarBase.h"

#define MXSCROLL_STATE_COUNT 4

class CMXScrollControl : public CXeScrollBarBase {
  DECLARE_DYNAMIC(CMXScrollControl)
 public:
  CMXScrollControl();
  ~CMXScrollControl() override;

  // Cuts the four state images for the bar's orientation from the main frame's DCs holding the
  // whole horizontal and vertical images (the DCs stay the caller's). Call after Create.
  void PrepareImages(CDC* pHorizontalSource, CDC* pVerticalSource);
  BOOL IsLeftButtonDown() const { return m_bLeftButtonDown; }

  // The state image for a draw state of the base (1 disabled, 2 normal, 3 pressed, 4 hot).
  static int StateImageOfDrawState(int nDrawState);
  SIZE GetStateImageSize(int nImage) const { return m_stateImageSizes[nImage]; }
  CDC* GetStateImage(int nImage) { return m_stateImages[nImage].GetSafeHdc() ? &m_stateImages[nImage] : nullptr; }

  // How a thumb of nLength pixels is split along the bar.
  struct ThumbLayout {
    int nFirstCap;
    int nMiddle1;
    int nGrip;
    int nMiddle2;
    int nSecondCap;
  };
  static ThumbLayout CalcThumbLayout(int nLength, int nBlinkPhase);

  void DrawScrollBar(CDC* pDC) override;

 protected:
  void FreeStateImages();
  // Copies nAlong pixels of the state image's slice at nSliceOffset into the part at nAt.
  void DrawSlice(CDC* pDC, CDC* pImage, SIZE szImage, const CRect& rcPart, int nAt, int nAlong, int nSliceOffset,
                 int nSliceLength) const;
  void DrawTiled(CDC* pDC, CDC* pImage, SIZE szImage, const CRect& rcPart, int nAt, int nAlong, int nSliceOffset,
                 int nSliceLength) const;

  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CDC m_stateImages[MXSCROLL_STATE_COUNT];
  SIZE m_stateImageSizes[MXSCROLL_STATE_COUNT];
  CDC* m_pHorizontalSource;
  CDC* m_pVerticalSource;
  SKINIMAGE* m_pHorizontalImage;
  SKINIMAGE* m_pVerticalImage;
  BOOL m_bLeftButtonDown;
  // The bitmaps of the state images and what their DCs held before.
  CBitmap m_stateBitmaps[MXSCROLL_STATE_COUNT];
  HGDIOBJ m_hOldBitmaps[MXSCROLL_STATE_COUNT];
};
