// CMXSwitchButton: the recorder's owner-drawn on/off slide switch. States 1 on (knob right) and 2
// off (knob left, the start). A click toggles it; the knob can be dragged and the switch settles
// on the side the drag ends on; the space bar toggles it too. After each the parent gets a posted
// WM_COMMAND (the id, BN_CLICKED) and reads GetState. It draws three pictures its owner lends it:
// the whole switch when off, the track when on, and the knob (frame 0 normal, frame 1 disabled).
#pragma once

#include "afxwin.h"

namespace Capture {

class CMXSwitchButton : public CButton {
  DECLARE_DYNAMIC(CMXSwitchButton)
 public:
  CMXSwitchButton();
  ~CMXSwitchButton() override;

  void SetImages(HBITMAP hOff, SIZE sizeOff, int offFrames, int offSideBySide, COLORREF clrBackground, HBITMAP hTrack,
                 SIZE sizeTrack, HBITMAP hKnob, SIZE sizeKnob, int knobFrames, int knobSideBySide);
  // 1 on or 2 off: moves the knob and repaints; no notification.
  void SetState(int nState);
  int GetState() const { return m_nState; }
  // The switch's own flag (the window stays enabled): 0 ignores the mouse and draws the
  // disabled frames. No repaint.
  void SetEnabled(int bEnabled) { m_bEnabled = bEnabled; }
  int GetEnabled() const { return m_bEnabled; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // The knob's box in client coordinates, edges included, for the current state.
  CRect GetKnobBox() const;
  bool InKnob(CPoint point) const;
  int GetKnobX() const { return m_ptKnob.x; }
  BOOL IsDragging() const { return m_bDragging; }
  BOOL IsHover() const { return m_bHover; }

 protected:
  void PreSubclassWindow() override;
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point) { OnLButtonDown(nFlags, point); }
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg void OnKeyUp(UINT nChar, UINT nRepCnt, UINT nFlags);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  struct Strip {
    HBITMAP bitmap = nullptr;
    SIZE size{0, 0};
    int frames = 1;
    int sideBySide = 0;
    SIZE FrameSize() const;
    // Blends frame k at (x, y) at its size.
    void Draw(HDC dc, int k, int x, int y, const BLENDFUNCTION& blend) const;
  };
  int OnRight() const;  // knob x when on
  void Notify();

  COLORREF m_clrBackground;
  Strip m_off;
  Strip m_track;
  Strip m_knob;
  int m_bEnabled;
  int m_bHover;
  int m_bDragging;
  int m_bPressedOnKnob;
  int m_bButtonDown;
  int m_bLeaveTrackingNeeded;
  CPoint m_ptPress;
  CPoint m_ptKnob;
  int m_nState;
  BLENDFUNCTION m_blend;
};

}  // namespace Capture
