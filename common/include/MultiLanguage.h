// CMultiLanguage: looks every visible text up by section, key and English default in the
// language file (an INI file), read at every call. At most 511 characters come back.
#pragma once

#include "AfxString.h"

class CMultiLanguage {
 public:
  CMultiLanguage();
  ~CMultiLanguage();

  // Folder = the program's folder + relativeFolder (the editor passes "\Languages"); false, with
  // nothing changed, when the program path has no separator after its first character.
  bool SetFolderFromModule(LPCWSTR relativeFolder);
  void SetFolder(LPCWSTR folder);
  void SetLanguage(LPCWSTR languageCode, LPCWSTR fileName);
  // The text of key in section, or the default when the file, section or key is missing.
  CString GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) const;

  const CString& GetFolder() const { return m_strFolder; }
  const CString& GetLanguageCode() const { return m_strLanguageCode; }
  const CString& GetFileName() const { return m_strFileName; }
  const CString& GetPath() const { return m_strPath; }

 private:
  void UpdatePath();

  CString m_strFolder;
  CString m_strLanguageCode;
  CString m_strFileName;
  CString m_strPath;
};
