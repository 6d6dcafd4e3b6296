/*
 * Colours a combo box from the toolkit theme by answering the reflected WM_CTLCOLOR message
 * itself.
 */
#include "XTPComboBox.h"

#include "ToolkitPrivate.h"

IMPLEMENT_DYNAMIC(CXTPComboBox, CComboBox)

BEGIN_MESSAGE_MAP(CXTPComboBox, CComboBox)
  ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

BOOL CXTPComboBox::SetTheme(XTPControlTheme nTheme) {
  if (nTheme != xtpControlThemeVisualStudio2015 && nTheme != xtpControlThemeDefault)
    XTPTrace("combo theme %d drawn with the Visual Studio 2015 look", (int)nTheme);
  m_nTheme = nTheme;
  if (m_hWnd != nullptr) Invalidate(FALSE);
  return TRUE;
}

HBRUSH CXTPComboBox::CtlColor(CDC* pDC, UINT nCtlColor) {
  (void)nCtlColor;
  BOOL bEnabled = IsWindowEnabled();
  COLORREF back = m_colors.GetBackColor(bEnabled, FALSE);
  LOGBRUSH lb = {};
  // The brush is kept between calls because the caller goes on using the returned handle. Its
  // colour is read back from GDI, and it is rebuilt only when that differs from the wanted
  // background.
  if (m_brBack.m_hObject == nullptr || ::GetObjectW(m_brBack.m_hObject, sizeof(lb), &lb) != sizeof(lb) ||
      lb.lbColor != back) {
    m_brBack.DeleteObject();
    m_brBack.CreateSolidBrush(back);
  }
  pDC->SetTextColor(m_colors.GetTextColor(bEnabled));
  pDC->SetBkColor(back);
  return (HBRUSH)m_brBack.m_hObject;
}
