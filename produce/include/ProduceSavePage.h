// CProduceSavePage: the produce wizard's second page (template 32849, a child of the wizard): the
// produced file's name and folder. The name keeps the chosen format's extension; moving on checks
// the name, offers to create a missing folder and asks before an existing file is replaced. The
// existing file is left in place: the render writes a new file beside it and puts it in its place
// only when complete, so a cancelled or failed render keeps the old file. The folder it ends with
// becomes the next run's output folder. Texts from the language section "ProduceSavePage".
#pragma once

#include "MXGroupBox.h"
#include "MXStatic.h"
#include "XTPButton.h"
#include "XTPEdit.h"
#include "afxwin.h"

class CProduceSavePage : public CDialog {
  DECLARE_DYNAMIC(CProduceSavePage)
 public:
  CProduceSavePage();
  // Stores the folder as the output folder of the generic options.
  ~CProduceSavePage() override;

  BOOL OnInitDialog() override;
  BOOL PreTranslateMessage(MSG* pMsg) override;

  // The extension with its dot; replaces the name's own one (an empty name becomes "Untitled").
  void SetExtension(const CString& extension);
  // Checks the name and the folder as the user moves on (asking its own questions).
  bool Validate();
  // The folder and the name, joined with one separator.
  CString GetOutputPath() const;

  const CString& GetFolder() const { return m_strFolder; }
  const CString& GetFileName() const { return m_strFileName; }
  const CString& GetExtension() const { return m_strExtension; }
  CXTPEdit& GetNameEdit() { return m_editName; }
  CXTPEdit& GetFolderEdit() { return m_editFolder; }

  // Whether the produce can put a new file at the path in place of what is there (a regular file
  // in a folder the user may write to).
  static bool CanReplaceFile(const CString& path);

  afx_msg void OnBrowse();

 protected:
  void DoDataExchange(CDataExchange* pDX) override;
  void InitControls();
  // Base (the name before its last dot) and the kept extension; false when the base is empty.
  bool NormalizeFileName();
  void LayoutControls();
  static int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* pDC);
  afx_msg void OnSize(UINT nType, int cx, int cy);
  DECLARE_MESSAGE_MAP()

 protected:
  CString m_strFolder;
  CString m_strFileName;
  CString m_strExtension;
  CMXGroupBox m_group;
  CMXStatic m_stcName, m_stcFolder;
  CXTPEdit m_editName, m_editFolder;
  CXTPButton m_btnBrowse;
};
