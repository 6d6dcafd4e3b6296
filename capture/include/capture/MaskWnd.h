// CMaskWnd: eight green bars just outside the captured rectangle while recording, amber while the
// recording is paused. The window's
// region is the bars alone, so the screen around and inside stays visible and clickable; dragging
// a bar moves the window, and the capture origin of the recording follows it.
#pragma once

#include "RecorderSettings.h"
#include "afxwin.h"

namespace Capture {

class CMaskWnd : public CWnd {
  DECLARE_DYNAMIC(CMaskWnd)
 public:
  static constexpr int kMargin = 5;
  static constexpr COLORREF kBarColour = RGB(0, 255, 0);
  static constexpr COLORREF kPausedColour = RGB(255, 176, 0);

  CMaskWnd();
  ~CMaskWnd() override;

  void SetLimitRect(const RECT& limits) { m_rcLimits = limits; }
  BOOL Create(HWND owner, const RECT& region);
  void SetVideoParams(VideoParams* video) { m_pVideo = video; }
  void SetPaused(bool paused);
  bool IsPaused() const { return m_bPaused; }
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The eight bars for a window of w x h (window coordinates).
  static void ComputeBars(int w, int h, RECT bars[8]);
  // The moving rule for a proposed window rectangle of the stored size.
  static void AdjustMove(RECT* r, int w, int h, const RECT& limits);

  const RECT& GetRegionRect() const { return m_rcRegion; }
  const RECT& GetWindowRectStored() const { return m_rcWindow; }

 protected:
  afx_msg void OnPaint();
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnMove(int x, int y);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg void OnSysCommand(UINT nID, LPARAM lParam);
  afx_msg void OnClose();
  DECLARE_MESSAGE_MAP()

 private:
  bool HitBar(CPoint point) const;
  void FreeGdi();

  HWND m_hOwner = nullptr;
  RECT m_rcRegion{};
  RECT m_rcWindow{};
  RECT m_rcLimits{};
  HPEN m_hGreenPen = nullptr;
  HPEN m_hWhitePen = nullptr;
  HRGN m_hRegion = nullptr;
  RECT m_bars[8]{};
  VideoParams* m_pVideo = nullptr;
  bool m_bMoving = false;
  bool m_bPaused = false;
};

}  // namespace Capture
