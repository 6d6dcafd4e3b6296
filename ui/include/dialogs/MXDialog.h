// CMXDialog: a resizable dialog that draws its whole non-client area itself: a two-colour border
// of 2 px (step-scaled), a caption band of 34 px with Minimize, Maximize or Restore and Close
// at its right end, and whatever title a derived dialog draws into the caption. It drives its
// caption buttons from the non-client mouse messages, keeps its window region in step with its
// size and hands the client layout to the derived dialog.
//
// Reads: skin colours 3 (caption, #202B32), 5, 6, 7, 8 (button states), 86 and 2 (border) and
// the skin images "Preview_Close.png", "Preview_Max.png", "Preview_Restore.png",
// "Preview_Min.png" (a button without its image has no size and is never hit).
// Sends WM_SYSCOMMAND SC_CLOSE / SC_MAXIMIZE / SC_RESTORE / SC_MINIMIZE to itself; what closing
// does is the derived dialog's business. UI thread only.
#pragma once

#include "AfxColl.h"
#include "MXCaptionButton.h"
#include "afxdialogex.h"

class CMXDialog : public CDialogEx {
  DECLARE_DYNAMIC(CMXDialog)

 public:
  CMXDialog(UINT nIDTemplate, CWnd* pParent = nullptr);
  ~CMXDialog() override;

  BOOL OnInitDialog() override;

  // Placement asked for by the owner; the derived dialog positions itself from it.
  void SetPlacementPoint(POINT pt);
  void SetPlacementRect(const RECT& rc);
  void SetPlacementRect2(const RECT& rc);

  // Caption buttons: 0 Close, 1 Maximize, 2 Restore, 3 Minimize. Points are relative to the
  // window's top-left corner. -1 when none.
  int HitTestCaptionButton(POINT pt) const;
  int GetActiveCaptionButton() const;
  void ResetCaptionButtons();
  // Maximize always paints in its normal colour with its second picture (it still answers clicks).
  void LatchMaximizeButton();
  // The buttons as painted and hit-tested (copies of the four records), in identifier order.
  const CMXCaptionButton& GetCaptionButton(int nIndex) const { return m_arrButtons[nIndex]; }
  int GetCaptionButtonCount() const { return (int)m_arrButtons.GetSize(); }

  // Caption, border and button geometry (step-scaled).
  static int CaptionHeight();
  static int FrameWidth();
  static int FrameHeight();

 protected:
  // The derived dialog positions its child windows in the client rectangle.
  virtual void LayoutClient(const CRect& rcClient) = 0;
  // The derived dialog draws its title into the caption band of the window-sized memory DC.
  virtual void DrawTitle(CDC* pDC, const CRect& rcClip) {
    (void)pDC;
    (void)rcClip;
  }

  afx_msg LRESULT OnNcCreateMessage(WPARAM wParam, LPARAM lParam);
  afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);
  afx_msg void OnNcPaint();
  afx_msg BOOL OnNcActivate(BOOL bActive);
  afx_msg void OnNcMouseMove(UINT nHitTest, CPoint point);
  afx_msg void OnNcMouseHover(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDown(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonUp(UINT nHitTest, CPoint point);
  afx_msg void OnNcLButtonDblClk(UINT nHitTest, CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMoving(UINT fwSide, LPRECT pRect);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);

  CString m_strTitle;
  // Placement block.
  POINT m_ptPlacement;
  BOOL m_bPointGiven;
  CRect m_rcPlacement;
  CRect m_rcPlacement2;
  CFont m_fontTitle;  // Tahoma, ScaleYStep(18), for the derived dialog's title
  CMXCaptionButton m_btnClose;
  CMXCaptionButton m_btnMaximize;
  CMXCaptionButton m_btnRestore;
  CMXCaptionButton m_btnMinimize;
  CArray<CMXCaptionButton, CMXCaptionButton&> m_arrButtons;
  COLORREF m_clrCaption;
  int m_nRelayoutPending;  // set by WM_NCCALCSIZE, used by the next WM_NCPAINT
  int m_nNcTracking;       // a non-client leave/hover request was made
  int m_nNcPressed;        // a caption button is pressed and not yet released
  int m_nOffMonitor;       // a corner was off every monitor during the last move

 private:
  void InitCaptionButtons();
  void RepaintFrame();
  CPoint ToWindow(CPoint ptScreen) const;

  DECLARE_MESSAGE_MAP()
};
