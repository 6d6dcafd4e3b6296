// CCaptionLibrarySubWnd: the caption page's list: every enabled caption of the project in time
// order, each entry a time label and a card with the caption's compact text; scrolling, and a
// click that selects the caption and moves the playhead to it. UI thread only.
#pragma once

#include <vector>

#include "MXScrollControl.h"
#include "TElement.h"
#include "afxwin.h"

class CTCaption;
class CTDocument;
class CCaptionLibraryWnd;

class CCaptionLibrarySubWnd : public CWnd {
  DECLARE_DYNAMIC(CCaptionLibrarySubWnd)
 public:
  enum { IDC_SCROLL = 2105 };
  explicit CCaptionLibrarySubWnd(CCaptionLibraryWnd* page);
  ~CCaptionLibrarySubWnd() override;

  void Reload();
  void LayoutItems();
  void UpdateScrollRange(int position);
  void EnsureSelectedVisible();
  int HasSelectedItem() const;
  void Clear();

  const CTElementList& GetItems() const { return m_items; }
  int GetScrollOffset() const { return m_nScrollOffset; }
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }

 protected:
  CTDocument* Document() const;
  void SetScrollPosition(int position);

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  DECLARE_MESSAGE_MAP()

  CCaptionLibraryWnd* m_pPage;
  CMXScrollControl m_scrollBar;
  int m_nScrollOffset;
  CTElementList m_items;  // captions only
  LOGFONTW m_compactFont;
};
