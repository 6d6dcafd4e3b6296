// CXeScrollBarBase: a scroll bar window that behaves like the standard scroll-bar control (the
// SBM_ messages, WM_HSCROLL/WM_VSCROLL to its owner, auto-repeat, thumb drag, context menu,
// keyboard and wheel) but paints nothing itself: a derived class draws it in DrawScrollBar from
// the part rectangles and draw states this class computes.
//
// Notifications go to the parent given to Create, wParam = (position << 16) | code and lParam =
// the bar. SB_THUMBPOSITION, SB_THUMBTRACK and SB_ENDSCROLL are posted, the other codes sent.
// The position field is 16 bits; owners that need more read the track position with
// SBM_GETSCROLLINFO.
//
// Timers: 1001 first repeat (200 ms), 1002 repeat (50 ms), 1003 focus blink (500 ms).
// Window class "XeScrollBarWndClass", registered on the first Create.
#pragma once

#include "afxwin.h"

// Part codes of HitTest and GetPartRect.
enum XSB_PART {
  XSB_PART_NONE = 0,
  XSB_PART_ARROW1 = 1,  // left or up
  XSB_PART_ARROW2 = 2,  // right or down
  XSB_PART_PAGE1 = 3,   // between arrow 1 and the thumb
  XSB_PART_PAGE2 = 4,   // between the thumb and arrow 2
  XSB_PART_THUMB = 5,
};

// Draw states of GetPartRect.
enum XSB_DRAWSTATE {
  XSB_STATE_DISABLED = 1,
  XSB_STATE_NORMAL = 2,
  XSB_STATE_PRESSED = 3,
  XSB_STATE_HOT = 4,
};

#define XSB_TIMER_FIRSTREPEAT 1001
#define XSB_TIMER_REPEAT 1002
#define XSB_TIMER_BLINK 1003

// Context menu command of "Scroll Here"; the others are the scroll codes plus this base.
#define XSB_MENU_BASE 4096
#define XSB_MENU_SCROLLHERE (XSB_MENU_BASE + SB_THUMBPOSITION)

#define XSB_WND_CLASS u"XeScrollBarWndClass"

class CXeScrollBarBase : public CScrollBar {
  DECLARE_DYNAMIC(CXeScrollBarBase)
 public:
  CXeScrollBarBase();
  ~CXeScrollBarBase() override;

  // Registers the window class (resource exception on failure) and creates the bar; the parent
  // becomes the owner of the notifications.
  BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID) override;
  using CScrollBar::Create;
  // Draws the whole bar; nothing here.
  virtual void DrawScrollBar(CDC* pDC);

  // The part's rectangle (null for an unknown code) and its draw state.
  const CRect* GetPartRect(int nPart, int& nDrawState) const;
  // The part at a client point; the thumb is tested first.
  int HitTest(CPoint pt) const;

  BOOL IsHorizontal() const { return m_bHorizontal; }
  // 1 unless the bar has the focus, then it toggles every 500 ms; painters blink the grip with it.
  int GetBlinkPhase() const { return m_nBlinkPhase; }
  BOOL HasFocus() const { return m_bHasFocus; }
  BOOL IsEnabled() const { return m_bEnabled; }
  BOOL IsDragging() const { return m_bDragging; }
  BOOL IsEndScrollPending() const { return m_bEndScrollPending; }
  int GetHotPart() const { return m_nHotPart; }
  int GetPressedPart() const { return m_nPressedPart; }
  int GetTrackPos() const { return m_nTrackPos; }
  int GetMaxReportedPos() const { return m_nMaxReportedPos; }
  double GetPixelsPerUnit() const { return m_dblPixelsPerUnit; }
  // Arrow length along the bar; 0 (the default) uses the bar's thickness.
  void SetArrowSize(int nSize);
  int GetArrowSize() const { return m_nArrowSize; }
  void SetMinThumbSize(int nSize);
  int GetMinThumbSize() const { return m_nMinThumbSize; }

  // Rounds to the nearest integer, halves toward zero.
  static int RoundHalfTowardZero(double v);

 protected:
  // Geometry from the stored range, page and position.
  void RecalcRects();
  // Thumb start and length along a track of nTrack pixels; FALSE when there is no thumb.
  BOOL CalcThumb(int nTrack, int& nStart, int& nLength);
  // Sends or posts WM_HSCROLL/WM_VSCROLL with the code and position.
  void NotifyOwner(UINT nSBCode, int nPos);
  // Maximum + 1 - page (maximum when page is 0), and the position pulled into range.
  void Normalise();
  // After a disable for no scroll, a new position or range enables the window again.
  void ReenableAfterNoScroll();
  // The hot part from the cursor position.
  int HotPartFromCursor() const;
  void Repaint() { Invalidate(FALSE); }
  void RepaintNow() { RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW); }
  void EndAction();
  void TrackContextMenu(CPoint ptScreen);
  void ScrollHere();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnEnable(BOOL bEnable);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt);
  afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos);
  afx_msg void OnCancelMode();
  afx_msg void OnTimer(UINT_PTR nIDEvent);
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnSetFocus(CWnd* pOldWnd);
  afx_msg void OnKillFocus(CWnd* pNewWnd);
  afx_msg void OnMenuCommand(UINT nID);
  afx_msg LRESULT OnGetDlgCodeMsg(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmSetPos(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmGetPos(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmSetRange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmSetRangeRedraw(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmGetRange(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmSetScrollInfo(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmGetScrollInfo(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmGetScrollBarInfo(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnSbmEnableArrows(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 protected:
  // The owner is kept as a handle: the parent object given to Create may be a temporary one.
  HWND m_hWndOwner;
  BOOL m_bEnabled;
  BOOL m_bHasFocus;
  int m_nBlinkPhase;
  BOOL m_bHorizontal;
  int m_nPos;
  int m_nPage;
  int m_nMinPos;
  int m_nMaxPos;
  BOOL m_bDisabledForNoScroll;
  int m_nMaxReportedPos;
  BOOL m_bDragging;
  BOOL m_bTrackingMouse;
  BOOL m_bEndScrollPending;
  int m_nHotPart;
  int m_nPressedPart;
  CPoint m_ptContext;
  CRect m_rectClient;
  CRect m_rectThumb;
  CRect m_rectArrow1;
  CRect m_rectArrow2;
  CRect m_rectPage1;
  CRect m_rectPage2;
  double m_dblPixelsPerUnit;
  int m_nArrowSize;
  int m_nMinThumbSize;
  int m_nDragOffset;
  int m_nTrackPos;
};
