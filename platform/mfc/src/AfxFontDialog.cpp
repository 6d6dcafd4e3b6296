/*
 * Wraps the Windows font and colour choosers as modal dialogs. Each constructor prepares the
 * structure Windows expects, and DoModal adds an owner window if none is set and reports IDOK or
 * IDCANCEL. The choice is left in the member structures, so the dialog object must outlive any use
 * of it.
 */
#include "AfxFontDialog.h"

IMPLEMENT_DYNAMIC(CFontDialog, CCommonDialog)
IMPLEMENT_DYNAMIC(CColorDialog, CCommonDialog)

CFontDialog::CFontDialog(LPLOGFONTW lplfInitial, DWORD dwFlags, CDC* pdcPrinter, CWnd* pParentWnd)
    : CCommonDialog(pParentWnd), m_cf{}, m_lf{} {
  m_cf.lStructSize = sizeof(m_cf);
  // ChooseFontW writes the chosen font into m_lf through this pointer.
  m_cf.lpLogFont = &m_lf;
  m_cf.Flags = dwFlags;
  if (lplfInitial != nullptr) {
    m_lf = *lplfInitial;
    // Without this flag Windows would not start from the contents of m_lf.
    m_cf.Flags |= CF_INITTOLOGFONTSTRUCT;
  }
  if (pdcPrinter != nullptr) m_cf.hDC = pdcPrinter->GetSafeHdc();
}

INT_PTR CFontDialog::DoModal() {
  if (m_cf.hwndOwner == nullptr) m_cf.hwndOwner = AfxSafeHwnd(GetSafeOwnerForModal());
  return ::ChooseFontW(&m_cf) ? IDOK : IDCANCEL;
}

// One static array serves all colour dialogs, so custom colours defined in one show up in the
// next. Windows requires exactly 16 entries.
COLORREF* CColorDialog::GetSavedCustomColors() {
  static COLORREF saved[16] = {0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF,
                               0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF, 0xFFFFFF};
  return saved;
}

CColorDialog::CColorDialog(COLORREF clrInit, DWORD dwFlags, CWnd* pParentWnd) : CCommonDialog(pParentWnd), m_cc{} {
  m_cc.lStructSize = sizeof(m_cc);
  m_cc.lpCustColors = GetSavedCustomColors();
  // CC_RGBINIT makes clrInit the colour selected at the start.
  m_cc.Flags = dwFlags | CC_RGBINIT;
  m_cc.rgbResult = clrInit;
}

INT_PTR CColorDialog::DoModal() {
  if (m_cc.hwndOwner == nullptr) m_cc.hwndOwner = AfxSafeHwnd(GetSafeOwnerForModal());
  return ::ChooseColorW(&m_cc) ? IDOK : IDCANCEL;
}
