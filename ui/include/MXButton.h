// CMXButton: the flat owner-drawn tool button of panes, toolbars and dialog close buttons, with a
// hover frame and a tooltip text the owner shows on WM_MX_BUTTON_HOVER. CMXButtonStrip is the
// image strip all the skin buttons cut their state pictures from.
#pragma once

#include "MXButtonTracker.h"
#include "afxwin.h"

#define WM_MX_BUTTON_HOVER 0x0BD0
#define WM_MX_BUTTON_LEAVE 0x0BD1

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

class CMXButton : public CButton {
  DECLARE_DYNAMIC(CMXButton)
 public:
  CMXButton();
  ~CMXButton() override;

  void SetImage(HBITMAP hBitmap, SIZE szImage, int nStateCount, BOOL bHorizontal, COLORREF clrNormal,
                COLORREF clrHover, COLORREF clrPressed, COLORREF clrChecked, COLORREF clrBorder,
                const CString& strText);
  void EnableButton(BOOL bEnable);
  CString GetText() const { return m_strText; }
  int GetStateImageHeight() const { return m_strip.StateSize().cy; }

  BOOL PreTranslateMessage(MSG* pMsg) override;
  void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct) override;

  // Set by the owner.
  BOOL m_bChecked;
  BOOL m_bEnabled;

 protected:
  void PreSubclassWindow() override;
  afx_msg int OnCreate(LPCREATESTRUCT lpCreateStruct);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
  afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnMouseHover(UINT nFlags, CPoint point);
  afx_msg void OnMouseLeave();
  DECLARE_MESSAGE_MAP()

  COLORREF m_clrNormal;
  COLORREF m_clrHover;
  COLORREF m_clrPressed;
  COLORREF m_clrChecked;
  COLORREF m_clrBorder;
  CString m_strText;
  CMXButtonStrip m_strip;
  CMXButtonTracker m_tracker;
};
