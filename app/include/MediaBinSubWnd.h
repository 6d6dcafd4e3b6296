// CMediaBinSubWnd: the common base of the media bin's two views (thumbnail grid, list): the
// vertical scroll bar, double-buffered painting, click, rubber-band and keyboard selection, the
// hover tip, the drag of items to the timeline, the context menu and its commands. The item
// geometry, hit tests and selection rules are the bin's; points handed to it are in content
// coordinates (client coordinates with the scroll position added to y). UI thread only.
#pragma once

#include <memory>

#include "MXScrollControl.h"
#include "OleDropTargetEx.h"
#include "afxwin.h"

class CMediaBinWnd;
class CMediaInfoManager;

enum {
  IDC_MEDIABIN_SCROLL = 2060,
  ID_MEDIABIN_ADD_TO_TIMELINE = 2066,
  ID_MEDIABIN_PREVIEW = 2067,
  ID_MEDIABIN_DETAILS = 2068,
  ID_MEDIABIN_REMOVE = 2069,
  ID_MEDIABIN_REMOVE_UNUSED = 2070,
  ID_MEDIABIN_LOCATION = 2071,
  ID_MEDIABIN_IMPORT = 2072,
  ID_MEDIABIN_SORT_TYPE = 2073,
  ID_MEDIABIN_SORT_SIZE = 2074,
  ID_MEDIABIN_SORT_NAME = 2075,
  ID_MEDIABIN_SORT_TIME = 2076,
  ID_MEDIABIN_SORT_ASCEND = 2077,
  ID_MEDIABIN_SORT_DESCEND = 2078,
  ID_MEDIABIN_SELECT_ALL = 3011,
  ID_MEDIABIN_KEY_LEFT = 382,
  ID_MEDIABIN_KEY_RIGHT = 383,
  ID_MEDIABIN_KEY_UP = 384,
  ID_MEDIABIN_KEY_DOWN = 385,
  ID_MEDIABIN_SHIFT_LEFT = 386,
  ID_MEDIABIN_SHIFT_RIGHT = 387,
  ID_MEDIABIN_SHIFT_UP = 388,
  ID_MEDIABIN_SHIFT_DOWN = 389,
};

class CMediaBinSubWnd : public CWnd {
  DECLARE_DYNAMIC(CMediaBinSubWnd)
 public:
  explicit CMediaBinSubWnd(int kind);
  ~CMediaBinSubWnd() override;

  BOOL CreateView(CMediaBinWnd* pane, UINT id);

  virtual void HideEmptyState() {}
  virtual void LayoutItems(const CRect& rect);
  virtual void UpdateScrollRange(const CRect& rect);
  virtual void DrawItems(CDC* pDC);
  virtual void CreateEmptyState() {}
  virtual void LayoutEmptyState(const CRect& rect) { (void)rect; }
  virtual void DrawEmptyImage(CDC* pDC) { (void)pDC; }
  virtual void DrawEmptyText(CDC* pDC) { (void)pDC; }

  // Empty state or not, scroll range and item layout for the client area.
  void Relayout();
  // Fills the context menu (with the sort submenu appended) for the current selection.
  BOOL BuildContextMenu(CMenu& menu, CMenu& sortMenu);
  // The keyboard step of a navigation command in this view.
  int NavigationStep(UINT command) const;
  // Applies a scroll position as the bar's own scrolling does (clamped, stored, repainted).
  void ScrollTo(int position);

  BOOL PreTranslateMessage(MSG* pMsg) override;

  int GetKind() const { return m_nKind; }
  int GetScrollPosition() const { return m_nScrollPos; }
  int GetContentHeight() const { return m_nContentHeight; }
  BOOL IsScrollBarShown() const { return m_bScrollShown; }
  BOOL IsRubberBandActive() const { return m_bRubberBand; }
  const CRect& GetRubberBand() const { return m_rcRubberBand; }
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }
  CMediaInfoManager* GetModel() const;

 protected:
  BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
  void RunCommand(UINT command);
  void Navigate(UINT command);
  void SortCommand(UINT command);
  void OpenFileLocation();
  void ShowDetails();
  // Opens the selected item in the preview dialog of its kind (MediaBinSubWndPreview.cpp).
  void PreviewSelected();
  CPoint ContentPoint(CPoint client) const { return CPoint(client.x, client.y + m_nScrollPos); }
  CRect ItemScreenRect(int index) const;
  // The OLE drag of the selection (MediaBinSubWndDrag.cpp); FALSE when nothing was dragged.
  BOOL DragSelection();
  // Files dropped from outside are imported; library drags are shown by the main frame.
  void RegisterDropTarget();

  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
  afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
  DECLARE_MESSAGE_MAP()

 protected:
  int m_nKind;  // 0 thumbnails, 1 list
  CMenu m_menu;
  CMenu m_sortMenu;
  CMXScrollControl m_scrollBar;
  int m_nContentHeight;
  BOOL m_bScrollShown;
  int m_nScrollPos;
  BOOL m_bCtrlAtPress;
  BOOL m_bShiftAtPress;
  BOOL m_bButtonDown;
  BOOL m_bRubberBand;
  BOOL m_bDragCandidate;
  BOOL m_bDragDone;
  BOOL m_bLeaveTracking;
  CPoint m_ptPress;
  CRect m_rcRubberBand;
  BLENDFUNCTION m_rubberBlend;
  HACCEL m_hAccel;
  CMediaBinWnd* m_pPane;
  COleDropTargetEx m_dropTarget;
  // The last preview dialog of each kind, kept until the next one of that kind or the view's end.
  std::shared_ptr<struct CMediaBinPreviews> m_previews;
};
