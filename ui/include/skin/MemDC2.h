// CMemDC2: a memory DC over a rectangle of a target DC, for painting without flicker. Drawing
// uses the target's coordinates (map mode, extents and the window origin at the rectangle's
// corner); the destructor copies the picture back. A printing target is drawn into directly.
#pragma once

#include "afxwin.h"

class CMemDC2 : public CDC {
 public:
  // pRect null: the target's clip box. bCopyBackground: start from the target's pixels, else
  // from its background colour.
  CMemDC2(CDC* pDC, const CRect* pRect = nullptr, BOOL bCopyBackground = FALSE);
  ~CMemDC2() override;

  BOOL IsMemDC() const { return m_bMemDC; }
  const CRect& GetRect() const { return m_rect; }

 private:
  CBitmap m_bitmap;
  HGDIOBJ m_hOldBitmap;
  CDC* m_pDC;
  CRect m_rect;
  BOOL m_bMemDC;
};
