// CMyMessageBox: the recorder's modal message box: title, warning or error picture, a wrapped
// message and OK and Cancel (button set 1) or OK alone (2). OK or Enter answer IDOK; Cancel,
// Escape and the close button IDCANCEL.
#pragma once

#include "MXStatic.h"
#include "XTPButton.h"
#include "capture/CustomBaseDlg.h"

namespace Capture {

class CMyMessageBox : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CMyMessageBox)
 public:
  explicit CMyMessageBox(CWnd* pParent = nullptr);
  ~CMyMessageBox() override;

  void SetText(const CString& text) { m_strMessage = text; }
  // buttons 1: OK and Cancel, 2: OK only; icon kind non-zero: the warning picture, 0: the error one.
  void SetButtons(int buttons, int iconKind) {
    m_nButtons = buttons;
    m_nIconKind = iconKind;
  }
  void SetWarningImage(HBITMAP hBitmap, SIZE size) { m_warning = CSkinPicture{hBitmap, size, 1, 1}; }
  void SetErrorImage(HBITMAP hBitmap, SIZE size) { m_error = CSkinPicture{hBitmap, size, 1, 1}; }
  // The close, warning and error pictures of the application's skin.
  void SetSkinImages();

  BOOL OnInitDialog() override;
  const CRect& GetIconRect() const { return m_rcIcon; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

  CMXStatic m_stcMessage;
  CXTPButton m_btnOK;
  CXTPButton m_btnCancel;
  CString m_strMessage;
  int m_nButtons = 1;
  // Callers that do not choose get the warning picture.
  int m_nIconKind = 1;
  CSkinPicture m_warning, m_error;
  CRect m_rcIcon;
};

}  // namespace Capture
