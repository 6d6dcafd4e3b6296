// The update dialog (template 20013): the banner, "an update for <name> is available", the change
// log as it arrives, and Download, Remind me later and Ignore. Escape and the close box mean
// remind me later.
#pragma once

#include "UpdateDisplayController.h"
#include "afxwin.h"
#include "atlimage.h"

class UpdateDisplayDlg : public CDialog {
 public:
  UpdateDisplayDlg(UpdateDisplayController* controller, CWnd* parent);

  BOOL OnInitDialog() override;
  // "UIConfig/images/<scale>/update_banner.bmp" beside the program, the scale folder from the
  // vertical pixel density: 100, 125, 150, 200 or 250.
  static std::u16string BannerPath(int pixelsPerInch);

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void OnCancel() override;
  afx_msg LRESULT OnLoadChangeLog(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnChangeLogText(WPARAM wParam, LPARAM lParam);
  afx_msg void OnDownload();
  afx_msg void OnRemindLater();
  afx_msg void OnIgnore();
  afx_msg void OnDestroy();
  DECLARE_MESSAGE_MAP()

 private:
  CStatic m_picture;
  CStatic m_description;
  CEdit m_changeLog;
  CImage m_banner;
  UpdateDisplayController* m_controller;
};
