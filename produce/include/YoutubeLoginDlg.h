// CYoutubeLoginDlg: the video site's sign-in (template 33869, fixed size). It shows the consent
// page in a browser control that fills it and ends with IDOK and the authorization code once a
// page on the authorization origin reports it in its title, or with IDCANCEL on a denial or when
// the user closes it. Escape does not close it; Enter is kept from the dialog.
#pragma once

#include <memory>

#include "YoutubeUploadSettings.h"
#include "YoutubeWebCtrl.h"
#include "afxwin.h"

#define IDD_YOUTUBE_LOGIN 33869

class CYoutubeLoginDlg : public CDialog {
 public:
  explicit CYoutubeLoginDlg(YoutubeUploadSettings settings = YoutubeUploadSettings::Defaults(),
                            CWnd* pParent = nullptr);
  ~CYoutubeLoginDlg() override;

  CString GetCode() const { return m_strCode; }
  CYoutubeWebCtrl* GetWebCtrl() const { return m_pWebCtrl.get(); }

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

 protected:
  afx_msg LRESULT OnCodeReceived(WPARAM wParam, LPARAM lParam);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 private:
  YoutubeUploadSettings m_settings;
  CString m_strCode;
  std::unique_ptr<CYoutubeWebCtrl> m_pWebCtrl;
};
