// CCustomBaseDlg: the base of the editor's dark modal dialogs. It takes the caption, system menu
// and sizing frame off the template's window, adds a drop shadow, and paints (PaintFrame) the
// dialog background, a 30-px title band with the window title, a one-pixel border and, unless
// suppressed before creation, a close button (command 315, result IDCANCEL) in the top right
// corner. The title band drags the window.
//
// Reads: skin colours 90 (border), 91 (title band, close button), 92 (background), 7 and 8
// (close button hover and pressed), the skin image "Dialog_Close.png", the theme font
// SkinFontTahoma16 (the GUI font before the skin is loaded), and the text "Common" /
// "IDS_APP_CLOSE" (the close button's tooltip). UI thread only.
#pragma once

#include <memory>

#include "AppServices.h"
#include "MXButton.h"
#include "MultiLanguage.h"
#include "afxdialogex.h"


#define IDC_CUSTOMBASEDLG_CLOSE 315

class CCustomBaseDlg : public CDialogEx {
  DECLARE_DYNAMIC(CCustomBaseDlg)
 public:
  CCustomBaseDlg(UINT nIDTemplate, CWnd* pParent = nullptr);
  ~CCustomBaseDlg() override;

  // Called before the window exists; 0 creates no close button.
  void SetShowCloseButton(int bShow) { m_bShowCloseButton = bShow; }
  BOOL OnInitDialog() override;

  // Paints background, title band, border and window title of a CCustomBaseDlg-derived window.
  static void PaintFrame(CWnd* pWnd, CDC* pDC);
  // The text of key in section of the application's language file, or the default.
  static CString LoadText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText);
  // Height of the title band in pixels (YS(30)).
  static int GetTitleBandHeight();

  CMXButton& GetCloseButton() { return m_btnClose; }

 protected:
  void PlaceCloseButton();

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnNcHitTest(CPoint point);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnMouseMove(UINT nFlags, CPoint point);
  afx_msg void OnCloseButton();
  DECLARE_MESSAGE_MAP()

 protected:
  CMXButton m_btnClose;
  CFont* m_pTitleFont;
  int m_bShowCloseButton;
};
