// CImageFilterLibrarySubWnd: the filter page's grid of the ten image filters: scroll bar, hover
// and press highlight, and the drag of a filter once the pointer has moved more than 3 pixels
// from the press.
#pragma once

#include <memory>

#include "ImageFilterRender.h"
#include "LibraryGridWnd.h"

class CImageFilterLibrarySubWnd : public CLibraryGridWnd {
  DECLARE_DYNAMIC(CImageFilterLibrarySubWnd)
 public:
  enum { kDragDistance = 3 };
  CImageFilterLibrarySubWnd();
  ~CImageFilterLibrarySubWnd() override;
  CImageFilterRender* GetRender() const { return m_pRender.get(); }

 protected:
  int CalcContentHeight(const CRect& client) override;
  void LayoutContent(const CRect& content, int offset) override;
  void DrawContent(CDC* pDC) override;

  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  BOOL m_bButtonDown;
  BOOL m_bDragArmed;
  CPoint m_ptPress;
  std::shared_ptr<CImageFilterRender> m_pRender;
};
