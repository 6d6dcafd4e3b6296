// CExportToZipDlg: the modal "Export Project as Zip" (template 10026): the archive path, proposed
// as the export folder and the project's name with ".zip", and whether every media-bin file goes
// into the archive ("ExportIncludeMediaBin"). OK completes the path to one ending in ".zip" whose
// folder exists; the frame does the zipping. Texts from the language section "CommonDialog".
#pragma once

#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "ZipDialogBase.h"

class CExportToZipDlg : public CZipDialogBase {
  DECLARE_DYNAMIC(CExportToZipDlg)
 public:
  explicit CExportToZipDlg(CWnd* pParent = nullptr);
  ~CExportToZipDlg() override;

  BOOL OnInitDialog() override;

  CString GetZipPath() const { return m_strZipPath; }
  // The path OK accepts for a typed text (ending in ".zip" with an existing folder), or empty.
  static CString CompleteZipPath(const CString& text);

  CMXStatic m_stcPathLabel;
  CXTPEdit m_editZipPath;
  CXTPButton m_btnBrowse;
  CXTPButton m_chkIncludeAll;
  CXTPButton m_btnOK, m_btnCancel;
  CString m_strZipPath;

  afx_msg void OnBrowse();
  void OnOK() override;

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  DECLARE_MESSAGE_MAP()
};
