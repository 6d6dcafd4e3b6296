// CHelpAboutDlg: the editor's About box (Help > About): banner, name, version, notice, the codec
// credit with the vendor's web link, the licence agreement link and OK, on the skinned base dialog.
#pragma once

#include "AboutBoxLook.h"
#include "CustomBaseDlg.h"
#include "MXStatic.h"
#include "XTPButton.h"

enum {
  IDD_HELP_ABOUT = 32861,
  IDC_ABOUT_APP_NAME = 32862,
  IDC_ABOUT_VERSION_LABEL = 32863,
  IDC_ABOUT_VERSION = 32864,
  IDC_ABOUT_NOTICE = 32865,
  IDC_ABOUT_LICENSE = 32867,
  IDC_ABOUT_OK = 32868,
  IDC_ABOUT_CODEC = 33891,
  IDC_ABOUT_CODEC_NOTICE = 33892,
  IDC_ABOUT_CODEC_LINK = 33893,
};

class CHelpAboutDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CHelpAboutDlg)
 public:
  explicit CHelpAboutDlg(CWnd* pParent = nullptr);
  ~CHelpAboutDlg() override;
  BOOL OnInitDialog() override;
  CMXStatic& GetStatic(int id);
  CXTPButton& GetOkButton() { return m_btnOK; }

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnPaint();
  afx_msg void OnSize(UINT nType, int cx, int cy);
  afx_msg void OnOkButton();
  afx_msg void OnLicense();
  afx_msg void OnCodecLink();
  DECLARE_MESSAGE_MAP()

 private:
  CMXStatic m_stcName, m_stcVersionLabel, m_stcVersion, m_stcNotice, m_stcLicense, m_stcCodec, m_stcCodecNotice,
      m_stcCodecLink;
  CXTPButton m_btnOK;
  CAboutBoxFonts m_fonts;
};
