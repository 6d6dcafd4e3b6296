// CMXSkinButton: what the owner-drawn skin buttons share. It makes the button owner drawn, reads a
// double click as a press, skips the background erase (the item paints all of itself), and runs
// the press, click and hover handling through a CMXButtonTracker. Each kind says at construction
// how it repaints and whom it tells, and adds through the press hooks what a press means to it.
// CMXButtonStrip is the image strip all the skin buttons cut their state pictures from.
#pragma once

#include "MXButtonTracker.h"
#include "afxwin.h"

// A skin image strip of N state pictures side by side (horizontal) or stacked; not owned.
struct CMXButtonStrip {
  HBITMAP m_hBitmap = nullptr;
  CSize m_size{0, 0};
  int m_nStateCount = 1;
  BOOL m_bHorizontal = TRUE;

  void Set(HBITMAP hBitmap, SIZE size, int nStateCount, BOOL bHorizontal);
  int StateCount() const { return m_nStateCount > 0 ? m_nStateCount : 1; }
  CSize StateSize() const;
  // Blends state k (0 when k is outside the strip) into the destination rectangle at its size,
  // source-over with per-pixel alpha. Nothing without a bitmap.
  void Draw(HDC hDC, int nState, const RECT& rcDest) const;
  // Draws state k at its size, centred in a cx by cy area at 0,0.
  void DrawCentred(HDC hDC, int nState, int cx, int cy) const;
};

// Posts the button's click to its parent as the system button would word it.
void MXPostButtonClick(CWnd* pButton);

class CMXSkinButton : public CButton {
  DECLARE_DYNAMIC(CMXSkinButton)
 public:
  // How a kind of skin button answers the pointer.
  struct Behaviour {
    BOOL bFocusOnPress = FALSE;       // a press takes the focus
    BOOL bTrackWhileCaptured = TRUE;  // FALSE: no hover tracking starts during a press
    BOOL bRepaintNow = FALSE;         // hover and leave repaint at once (and erase)
    UINT nHoverNotify = 0;            // posted to the parent on hover (the button in WPARAM); 0: none
    UINT nLeaveNotify = 0;            // posted to the parent on leave; 0: none
  };

  explicit CMXSkinButton(const Behaviour& behaviour);
  ~CMXSkinButton() override;

  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  // A press the tracker has just started (the mouse is captured).
  virtual void OnPressBegin() {}
  // The end of a press, before a click is posted to the parent.
  virtual void OnPressEnd(CMXButtonTracker::Release) {}

  // The colour for the pointer and check state: pressed wins over checked, checked over hover.
  COLORREF StateColor(COLORREF clrNormal, COLORREF clrHover, COLORREF clrChecked, COLORREF clrPressed) const;

  void PreSubclassWindow() override;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

 protected:
  CString m_strText;
  CMXButtonStrip m_strip;
  BOOL m_bChecked;
  CMXButtonTracker m_tracker;

 private:
  Behaviour m_behaviour;
};
