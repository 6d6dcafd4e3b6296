// CRegionWnd: the frame on the desktop that shows the rectangle to be recorded: a red dashed
// outline with eight resize handles and a move handle in the middle. Only the outline, the handles
// and the move handle's visible pixels belong to the window, so the desktop inside stays visible
// and clickable. Sizing stays inside the bounds of all monitors, above a minimum size and, when
// locked, at a fixed ratio; moving keeps the window inside the same bounds. Every size change is
// posted to the owner as WM_REGION_SIZE_CHANGED.
#pragma once

#include <vector>

#include "afxwin.h"

namespace Capture {

// What the last left-button press hit.
enum RegionHitMode {
  RHM_NONE = 0,
  RHM_TOPLEFT = 1,
  RHM_TOPRIGHT = 2,
  RHM_TOP = 3,
  RHM_LEFT = 4,
  RHM_RIGHT = 5,
  RHM_BOTTOMLEFT = 6,
  RHM_BOTTOM = 7,
  RHM_BOTTOMRIGHT = 8,
  RHM_MOVE = 9
};

class CRegionWnd : public CWnd {
  DECLARE_DYNAMIC(CRegionWnd)
 public:
  // The resize handles, in the order they are kept.
  enum Handle { TopLeft, BottomLeft, TopRight, BottomRight, TopCentre, LeftCentre, RightCentre, BottomCentre, HandleCount };
  static constexpr UINT IDB_MOVE_HANDLE = 143;
  static constexpr UINT IDB_RESIZE_HANDLE = 145;
  static constexpr COLORREF kTransparent = 0xFEFEFE;
  static constexpr COLORREF kOutline = 0x0000FF;

  CRegionWnd();
  ~CRegionWnd() override;

  BOOL Create(CWnd* owner, const RECT* rect);
  void SetAspectLock(int locked, double ratio);
  void SetMonitors(std::vector<RECT> monitors);
  RECT GetMonitorBounds() const { return m_rcMonitors; }
  int GetMonitorBoundsWidth() const { return m_rcMonitors.right - m_rcMonitors.left; }
  int GetMonitorBoundsHeight() const { return m_rcMonitors.bottom - m_rcMonitors.top; }
  // The window's rectangle on the screen: the capture region.
  RECT GetWindowRect() const;
  void ShowFrame(int show);
  void SetRegionRect(const RECT* rect);
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The handles of a client rectangle: the move handle (w1 x h1) and the resize handles (w2 x h2).
  static void LayoutHandles(const RECT& client, SIZE move, SIZE resize, RECT* moveHandle, RECT handles[HandleCount]);
  // The sizing rules for the proposed screen rectangle r by the hit mode.
  static void AdjustSizing(int mode, RECT* r, const RECT& bounds, int minSize, int locked, double ratio);
  // The moving rule: the window stays inside the bounds.
  static void AdjustPosition(WINDOWPOS* pos, const RECT& bounds);

  // State, for the owner and tests.
  int GetHitMode() const { return m_nHitMode; }
  int GetAspectLock() const { return m_bAspectLock; }
  double GetRatio() const { return m_dRatio; }
  int IsMoveHandleShown() const { return m_bShowMoveHandle; }
  const RECT& GetMoveHandleRect() const { return m_rcMoveHandle; }
  const RECT& GetHandleRect(int handle) const { return m_rcHandles[handle]; }

  int m_nMinSize = 40;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnSizing(UINT fwSide, LPRECT pRect);
  afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnClose();
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

  void ReleaseResources();
  void ResetShape();

  HDC m_hMoveDC = nullptr, m_hResizeDC = nullptr;
  HGDIOBJ m_hOldMove = nullptr, m_hOldResize = nullptr;
  HWND m_hOwner = nullptr;
  BITMAP m_bmMove{}, m_bmResize{};
  HBITMAP m_hMoveBitmap = nullptr, m_hResizeBitmap = nullptr;
  RECT m_rcCreate{0, 0, 0, 0};
  RECT m_rcMoveHandle{0, 0, 0, 0};
  RECT m_rcHandles[HandleCount]{};
  int m_nMoveWidth = 0, m_nResizeWidth = 0;
  HRGN m_hRegion = nullptr;  // the shape as this paint builds it
  HRGN m_hGiven = nullptr;   // a copy of the last shape handed to the window
  // The move handle's visible pixels: runs (x, y, length) within the bitmap.
  std::vector<RECT> m_moveRuns;
  HPEN m_hPen = nullptr;
  RECT m_rcMonitors{0, 0, 0, 0};
  int m_bAspectLock = 0;
  double m_dRatio = 0;
  int m_nHitMode = RHM_NONE;
  int m_bShowMoveHandle = 1;
};

}  // namespace Capture
