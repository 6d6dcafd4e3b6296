// CAudioEffectLibrarySubWnd: the audio-effect page's two items (fade-in, fade-out) in a grid
// without scrolling, the hover highlight and the drag of an item, which starts as soon as the
// pointer is over an item with the button held.
#pragma once

#include <vector>

#include "AudioEffectItem.h"
#include "afxwin.h"

class CAudioEffectLibrarySubWnd : public CWnd {
  DECLARE_DYNAMIC(CAudioEffectLibrarySubWnd)
 public:
  CAudioEffectLibrarySubWnd();
  ~CAudioEffectLibrarySubWnd() override;

  void FillItems();
  void LayoutItems(const CRect& client);
  // Selects the first item under the point (clearing the others).
  bool HitTest(CPoint point);
  void ClearSelection();
  void StartDrag();
  const std::vector<CAudioEffectItem*>& GetItems() const { return m_items; }
  int GetColumns() const { return m_nColumns; }
  int GetRows() const { return m_nRows; }

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  std::vector<CAudioEffectItem*> m_items;
  int m_nColumns;
  int m_nRows;
  BOOL m_bButtonDown;
  BOOL m_bDragging;
};
