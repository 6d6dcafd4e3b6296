// CLibraryGridWnd: the inner window of a library page that shows its items in a scrolling grid
// (transitions, image filters): the skinned vertical scroll bar, its range from the grid's content
// height, line, page, thumb and wheel scrolling, and the double-buffered paint. The pages give the
// grid's height, layout and drawing. UI thread only.
#pragma once

#include "MXScrollControl.h"
#include "afxwin.h"

class CLibraryGridWnd : public CWnd {
  DECLARE_DYNAMIC(CLibraryGridWnd)
 public:
  enum { IDC_SCROLL = 2064 };
  CLibraryGridWnd();
  ~CLibraryGridWnd() override;

  // Client rectangle; nothing for an empty one.
  void UpdateScroll(const CRect& client);
  void LayoutItems(const CRect& client);
  int GetScrollOffset() const { return m_nScrollOffset; }
  BOOL IsScrollBarShown() const { return m_bScrollShown; }
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }

 protected:
  // Content height of the grid for the client rectangle.
  virtual int CalcContentHeight(const CRect& client) = 0;
  virtual void LayoutContent(const CRect& content, int offset) = 0;
  virtual void DrawContent(CDC* pDC) = 0;
  // Bar moved to the right edge, scroll range and layout redone.
  void Relayout();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  DECLARE_MESSAGE_MAP()

  CMXScrollControl m_scrollBar;
  BOOL m_bScrollShown;
  int m_nScrollOffset;
};
