// CCustomWnd: the base window of the editor's panes. Each pane gets a window class of its own,
// registered on first use, and may have a sizing edge: a strip Sx(4) thick along one side that the
// user drags with the left button; a tracking bar follows the mouse within limits the derived pane
// sets in BeginEdgeDrag, and EndEdgeDrag reports the offset (the derived pane sends it to its
// parent as an EDGE_DRAG_DELTA). The base never resizes a window itself. UI thread only.
#pragma once

#include "afxwin.h"

class CSliderTrackingWnd;

// dx, dy: the tracking bar's left and top minus the strip's, in screen coordinates.
struct EDGE_DRAG_DELTA {
  int32_t dx;
  int32_t dy;
};
static_assert(sizeof(EDGE_DRAG_DELTA) == 8);

class CCustomWnd : public CWnd {
  DECLARE_DYNAMIC(CCustomWnd)
 public:
  enum EdgeSide { EdgeLeft = 0, EdgeRight = 1, EdgeTop = 2, EdgeBottom = 3, EdgeNone = 4 };

  CCustomWnd();
  ~CCustomWnd() override;

  // Registers the class when it is new, then creates the pane as a child with the class-specific
  // bit 0x100 added to the style.
  virtual BOOL Create(LPCTSTR lpszClassName, CWnd* pParentWnd, const RECT& rect, UINT nID, DWORD dwStyle);
  using CWnd::Create;
  virtual void BeginEdgeDrag();
  virtual void EndEdgeDrag();

  void SetEdgeSide(int side);
  BOOL IsEdgeEnabled() const { return m_bEdgeEnabled; }
  int GetEdgeSide() const { return m_nEdgeSide; }
  const CRect& GetStripRect() const { return m_rcStrip; }
  const CRect& GetTrackingRect() const { return m_rcTracking; }
  BOOL IsDragging() const { return m_bDragging; }

 protected:
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

 protected:
  BOOL m_bEdgeEnabled;
  int m_nEdgeSide;
  CRect m_rcStrip;
  CSliderTrackingWnd* m_pTrackingWnd;
  BOOL m_bDragging;
  CRect m_rcTracking;
  CRect m_rcDragLimits;  // screen rectangle the bar stays inside
};
