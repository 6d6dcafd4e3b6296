/*
 * Holds the current skin and the theme image folder, each in a static object created on first use.
 * Both setters convert the path and check it on disk before storing it, but they fail differently:
 * a missing skin clears the current one, while a bad folder leaves the previous folder and theme
 * name in place.
 */
#include "XTPSkinManager.h"

#include "ToolkitPrivate.h"

namespace {

// Paths may use either separator; the file system wants '/'.
CString NativePath(LPCTSTR path) {
  CString p = path != nullptr ? path : u"";
  p.Replace(u'\\', u'/');
  return p;
}

}  // namespace

CXTPSkinManager* XTPSkinManager() {
  static CXTPSkinManager manager;
  return &manager;
}

BOOL CXTPSkinManager::LoadSkin(LPCTSTR lpszResourcePath, LPCTSTR lpszIniFileName) {
  m_colors.clear();
  // An empty path is a request for no skin, so it counts as success.
  if (lpszResourcePath == nullptr || *lpszResourcePath == 0) {
    m_strSkinPath.Empty();
    m_strSchema.Empty();
    return TRUE;
  }
  CString path = NativePath(lpszResourcePath);
  DWORD attributes = ::GetFileAttributesW(path);
  if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    XTPTrace("skin %s not found", (const char*)CStringA(path));
    m_strSkinPath.Empty();
    m_strSchema.Empty();
    return FALSE;
  }
  m_strSkinPath = path;
  m_strSchema = lpszIniFileName != nullptr ? lpszIniFileName : u"";
  return TRUE;
}

COLORREF CXTPSkinManager::GetSchemaColor(int nIndex) const {
  auto it = m_colors.find(nIndex);
  return it == m_colors.end() ? CLR_NONE : it->second;
}

CXTPResourceImages* XTPResourceImages() {
  static CXTPResourceImages images;
  return &images;
}

BOOL CXTPResourceImages::SetHandle(LPCTSTR lpszFolder, LPCTSTR lpszThemeName) {
  CString folder = NativePath(lpszFolder);
  DWORD attributes = ::GetFileAttributesW(folder);
  // The explicit INVALID_FILE_ATTRIBUTES test is needed because that value has all bits set,
  // including the directory bit.
  if (folder.IsEmpty() || attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    XTPTrace("theme folder %s not found", (const char*)CStringA(folder));
    return FALSE;
  }
  m_strFolder = folder;
  m_strThemeName = lpszThemeName != nullptr ? lpszThemeName : u"";
  return TRUE;
}
