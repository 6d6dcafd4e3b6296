// COptionPage: what every page of the options dialog shares. A page shows its option group when it
// starts (LoadFromOptions), writes it only when the dialog's OK asks (SaveToOptions), shows the
// group's defaults after the dialog's reset (OnResetToDefault), and swallows the OK and Cancel
// that Enter and Escape would otherwise end the page (a child dialog) with.
#pragma once

#include "afxdialogex.h"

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
};
