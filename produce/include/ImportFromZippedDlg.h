// CImportFromZippedDlg: the modal "Import Zipped Project File" (template 10027): the archive, the
// project folder to import into, and whether the project is opened afterwards
// ("OpenProjectAfterImport", which the check box stores but never shows: it starts cleared). OK
// needs an existing archive whose extension is zip (any case) and an existing destination;
// nothing is created. Texts from the language section "CommonDialog".
#pragma once

#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "ZipDialogBase.h"

class CImportFromZippedDlg : public CZipDialogBase {
  DECLARE_DYNAMIC(CImportFromZippedDlg)
 public:
  explicit CImportFromZippedDlg(CWnd* pParent = nullptr);
  ~CImportFromZippedDlg() override;

  BOOL OnInitDialog() override;

  CString GetZipPath() const { return m_strZipPath; }
  CString GetTargetFolder() const { return m_strTargetFolder; }
  // Whether OK takes the archive and the destination.
  static bool IsAcceptable(const CString& zipPath, const CString& targetFolder);

  CMXStatic m_stcZipLabel, m_stcFolderLabel;
  CXTPEdit m_editZipPath, m_editTargetFolder;
  CXTPButton m_btnBrowseZip, m_btnBrowseFolder;
  CXTPButton m_chkOpenAfterImport;
  CXTPButton m_btnOK, m_btnCancel;
  CString m_strZipPath, m_strTargetFolder;

  afx_msg void OnBrowseZip();
  afx_msg void OnBrowseFolder();
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
