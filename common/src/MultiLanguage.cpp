/*
 * Looks up interface text in an INI file per language. Folder and file name are set separately,
 * and each setter rebuilds the full path that GetString reads from.
 */
#include "MultiLanguage.h"

#include "WinProfile.h"
#include "windows.h"

namespace {

CString Native(LPCWSTR text) {
  CString result(text);
  result.Replace(u'\\', u'/');
  return result;
}

}  // namespace

CMultiLanguage::CMultiLanguage() : m_strLanguageCode(u"en"), m_strFileName(u"1English.ini") {}

CMultiLanguage::~CMultiLanguage() = default;

bool CMultiLanguage::SetFolderFromModule(LPCWSTR relativeFolder) {
  WCHAR path[MAX_PATH] = {0};
  DWORD n = GetModuleFileNameW(nullptr, path, MAX_PATH);
  // A result of MAX_PATH means the path was cut short. The folder set earlier then stays in force.
  if (n == 0 || n >= MAX_PATH) return false;
  int cut = -1;
  for (int i = (int)n - 1; i >= 1; --i) {
    if (path[i] == u'/' || path[i] == u'\\') {
      cut = i;
      break;
    }
  }
  if (cut < 1) return false;
  // The separator is left out of the folder and added below if needed: "C:\App\x.exe" with "Lang"
  // gives "C:\App/Lang".
  CString folder(path, cut);
  CString relative = Native(relativeFolder);
  if (!relative.IsEmpty() && relative[0] != u'/') folder += u"/";
  folder += relative;
  m_strFolder = folder;
  UpdatePath();
  return true;
}

void CMultiLanguage::SetFolder(LPCWSTR folder) {
  m_strFolder = Native(folder);
  UpdatePath();
}

void CMultiLanguage::SetLanguage(LPCWSTR languageCode, LPCWSTR fileName) {
  m_strLanguageCode = languageCode;
  m_strFileName = fileName;
  UpdatePath();
}

void CMultiLanguage::UpdatePath() { m_strPath = m_strFolder + u"/" + m_strFileName; }

CString CMultiLanguage::GetString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) const {
  // Text beyond 511 characters is cut, as one place goes to the terminator.
  WCHAR buffer[512];
  DWORD n = GetPrivateProfileStringW(section, key, defaultText, buffer, 512, m_strPath);
  return CString(buffer, (int)n);
}
