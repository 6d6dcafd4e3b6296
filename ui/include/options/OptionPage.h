// COptionPage: what every page of the options dialog shares. A page shows its option group when it
// starts (LoadFromOptions), writes it only when the dialog's OK asks (SaveToOptions), shows the
// group's defaults after the dialog's reset (OnResetToDefault), and swallows the OK and Cancel
// that Enter and Escape would otherwise end the page (a child dialog) with. It paints through
// PaintPage, also when a child asks for the page's picture under it (WM_PRINTCLIENT): a group box
// under a page that clips its children has the page paint its inside.
#pragma once

#include "afxdialogex.h"
#include "afxwin.h"

class COptionPage : public CDialogEx {
  DECLARE_DYNAMIC(COptionPage)
 public:
  COptionPage(UINT nIDTemplate, CWnd* pParent) : CDialogEx(nIDTemplate, pParent) {}

  virtual void LoadFromOptions() = 0;
  virtual void SaveToOptions() = 0;
  // By default the page shows the group again, which the dialog has reset.
  virtual void OnResetToDefault() { LoadFromOptions(); }

 protected:
  void OnOK() override {}
  void OnCancel() override {}
  // The page's whole picture in client coordinates.
  virtual void PaintPage(CDC* pDC, const CRect& rcClient) = 0;

  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg LRESULT OnPrintClient(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()
};
