// CXTPComboBox: the standard combo box in a toolkit theme. Items, selection, the drop-down list
// and notifications are the system control's; the theme gives the colours of its edit field and
// list (through the reflected WM_CTLCOLOREDIT / WM_CTLCOLORLISTBOX / WM_CTLCOLORSTATIC).
#pragma once

#include "XTPEdit.h"
#include "XTPThemeColors.h"
#include "afxwin.h"

class CXTPComboBox : public CComboBox {
  DECLARE_DYNAMIC(CXTPComboBox)
 public:
  CXTPComboBox() = default;

  BOOL SetTheme(XTPControlTheme nTheme);
  XTPControlTheme GetTheme() const { return m_nTheme; }

 protected:
  afx_msg HBRUSH CtlColor(CDC* pDC, UINT nCtlColor);
  DECLARE_MESSAGE_MAP()

 protected:
  XTPControlTheme m_nTheme = xtpControlThemeDefault;
  CXTPEditThemeVisualStudio2015 m_colors;
  CBrush m_brBack;
};
