// CFileDialog: the open and save file dialogs of the shell stand-in (CommDlg.h) wrapped as in MFC.
// The filter is MFC's form ("Name (*.a)|*.a|Other|*.b;*.c||"); the name buffer is m_szFileName
// (MAX_PATH characters) unless the caller points m_ofn.lpstrFile at a larger one (multi-select).
// Paths are joined with '/'.
#pragma once

#include "AfxColl.h"
#include "CommDlg.h"
#include "ShlObj.h"
#include "afxwin.h"

#include <vector>

class CCommonDialog : public CDialog {
  DECLARE_DYNAMIC(CCommonDialog)
 public:
  explicit CCommonDialog(CWnd* pParentWnd) : CDialog() { m_pParentWnd = pParentWnd; }
};

class CFileDialog : public CCommonDialog {
  DECLARE_DYNAMIC(CFileDialog)
 public:
  explicit CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = nullptr, LPCTSTR lpszFileName = nullptr,
                       DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCTSTR lpszFilter = nullptr,
                       CWnd* pParentWnd = nullptr, DWORD dwSize = 0, BOOL bVistaStyle = TRUE);
  ~CFileDialog() override;

  // IDOK or IDCANCEL (also after an error; CommDlgExtendedError tells which).
  INT_PTR DoModal() override;

  OPENFILENAME& GetOFN() { return m_ofn; }
  const OPENFILENAME& GetOFN() const { return m_ofn; }

  // The chosen path. With several files selected this is the text before the first NUL, the folder.
  CString GetPathName() const;
  // The file name part of the path name, its extension (without '.') and the name without it.
  CString GetFileName() const;
  CString GetFileExt() const;
  CString GetFileTitle() const;
  // The folder of the chosen file(s).
  CString GetFolderPath() const;
  BOOL GetReadOnlyPref() const { return (m_ofn.Flags & OFN_READONLY) != 0; }
  // Iterates the chosen files as full paths (one file: its path once).
  POSITION GetStartPosition() const;
  CString GetNextPathName(POSITION& pos) const;

  OPENFILENAME m_ofn;

 protected:
  BOOL m_bOpenFileDialog;
  BOOL m_bVistaStyle;
  CString m_strDefExt;
  CString m_strTitle;
  std::vector<WCHAR> m_filter;
  TCHAR m_szFileTitle[64];
  TCHAR m_szFileName[MAX_PATH];
};

// CFolderPickerDialog: the folder picker, here the shell stand-in's folder browser (file-system
// folders only, with "Make New Folder"), opened on lpszFolder when that folder exists. The flags,
// the size and the non-file-system switch are kept only.
class CFolderPickerDialog : public CFileDialog {
  DECLARE_DYNAMIC(CFolderPickerDialog)
 public:
  explicit CFolderPickerDialog(LPCTSTR lpszFolder = nullptr, DWORD dwFlags = 0, CWnd* pParentWnd = nullptr,
                               DWORD dwSize = 0, BOOL fNonFileSystemFolders = FALSE);
  ~CFolderPickerDialog() override;

  // IDOK with the chosen folder, IDCANCEL otherwise.
  INT_PTR DoModal() override;
  // The chosen folder (GetFolderPath gives the same).
  CString GetPathName() const { return m_strFolder; }
  CString GetFolderPath() const { return m_strFolder; }

 protected:
  static int CALLBACK BrowseCallback(HWND hwnd, UINT uMsg, LPARAM lParam, LPARAM lpData);

  CString m_strInitialFolder;
  CString m_strFolder;
};
