// CAboutDlg: the recorder's about box: product name, version, rights notices, the codec credits
// with their web address, the licence link and OK, on the recorder's base dialog with its banner.
#pragma once

#include "AboutBoxLook.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "capture/CustomBaseDlg.h"

namespace Capture {

class CAboutDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CAboutDlg)
 public:
  explicit CAboutDlg(CWnd* pParent = nullptr);
  ~CAboutDlg() override;

  BOOL OnInitDialog() override;

  // Texts the implementation supplies: section "About" of the language file.
  static const char16_t* const kCodecCreditKey;
  static const char16_t* const kCodecRightsKey;
  static const char16_t* const kCodecLinkKey;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnOK();
  afx_msg void OnCodecLink();
  afx_msg void OnLicense();
  DECLARE_MESSAGE_MAP()

  CMXStatic m_stcProduct, m_stcVersionLabel, m_stcVersion, m_stcCopyright, m_stcSpare, m_stcCodec, m_stcCodecRights,
      m_stcCodecLink, m_stcLicense;
  CAboutBoxFonts m_fonts;
  CXTPButton m_btnOK;
};

}  // namespace Capture
