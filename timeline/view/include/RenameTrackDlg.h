// CRenameTrackDlg: the modal "Rename Track" dialog (template 10039): one line of text, the
// track's name, with OK and Cancel. Enter in the edit or on OK confirms; Enter on Cancel, Escape
// and Cancel keep the old name. Reads the texts "CommonDialog" / "IDS_COMMON_DLG_RENAME_TRACK_TITLE"
// and "Common" / "IDS_APP_OK", "IDS_APP_CANCEL". UI thread only.
#pragma once

#include "CustomBaseDlg.h"
#include "XTPButton.h"
#include "XTPEdit.h"

#define IDD_RENAME_TRACK 10039
#define IDC_RENAME_TRACK_EDIT 10040

class CRenameTrackDlg : public CCustomBaseDlg {
  DECLARE_DYNAMIC(CRenameTrackDlg)
 public:
  CRenameTrackDlg(const CString& name, CWnd* pParent = nullptr);
  ~CRenameTrackDlg() override;

  // The edited name; valid after IDOK.
  const CString& GetName() const { return m_strName; }
  CXTPEdit& GetEdit() { return m_edit; }

  BOOL OnInitDialog() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  BOOL PreTranslateMessage(MSG* pMsg) override;
  void OnOK() override;
  void OnCancel() override;
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  DECLARE_MESSAGE_MAP()

 private:
  void TakeName();

  CString m_strName;
  CXTPEdit m_edit;
  CXTPButton m_btnOK;
  CXTPButton m_btnCancel;
};
