// CCustomBaseDlg: the base of the recorder's secondary dialogs. It takes the system frame off the
// template's window and paints its own (PaintFrame): the dark background, a title band that drags
// the window, a thin blue border and the title; a close button (command 1058, cancel) sits at the
// top right unless suppressed before creation. Fixed colours; the close image comes from the
// application object.
#pragma once

#include "MXButton.h"
#include "afxdialogex.h"
#include "capture/RecorderSkin.h"

namespace Capture {

class CCustomBaseDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCustomBaseDlg)
 public:
  CCustomBaseDlg(UINT nIDTemplate, CWnd* pParent = nullptr);
  ~CCustomBaseDlg() override;

  // Before the window exists; 0 creates no close button.
  void SetShowCloseButton(int bShow) { m_bShowCloseButton = bShow; }
  void SetCloseImage(HBITMAP hBitmap, SIZE size, int columns, int rows);
  void SetCloseImage(const CSkinPicture& picture) {
    SetCloseImage(picture.bitmap, picture.size, picture.columns, picture.rows);
  }
  BOOL OnInitDialog() override;

  // Background, title band, border and title of a recorder dialog; each paint handler calls it
  // first.
  static void PaintFrame(CWnd* pWnd, CDC* pDC);
  // Height of the title band (Sy(30)).
  static int GetTitleBandHeight();

  CMXButton& GetCloseButton() { return m_btnClose; }

  static constexpr COLORREF kBackground = 0x322B21;  // #212B32
  static constexpr COLORREF kTitleBand = 0x262017;   // #172026
  static constexpr COLORREF kBorder = 0x815931;      // #315981

 protected:
  void PlaceCloseButton();
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCloseButton();
  DECLARE_MESSAGE_MAP()

  CFont* m_pTitleFont;  // owned
  CMXButton m_btnClose;
  int m_bShowCloseButton;
  CSkinPicture m_closeImage;
};

}  // namespace Capture
