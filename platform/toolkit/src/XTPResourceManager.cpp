/*
 * Keeps the single module that string resources are read from. A module passed by handle is only
 * borrowed, while one loaded by path is owned here and freed when a different module replaces it
 * or the manager is destroyed.
 */
#include "XTPResourceManager.h"

#include "ToolkitPrivate.h"

CXTPResourceManager* XTPResourceManager() {
  static CXTPResourceManager manager;
  return &manager;
}

CXTPResourceManager::~CXTPResourceManager() {
  if (m_hOwnedModule != nullptr) ::FreeLibrary(m_hOwnedModule);
}

void CXTPResourceManager::SetResourceHandle(HMODULE hModule) {
  XTPTrace("resource module %p", (void*)hModule);
  m_hModule = hModule;
  if (m_hOwnedModule != nullptr && m_hOwnedModule != hModule) {
    ::FreeLibrary(m_hOwnedModule);
    m_hOwnedModule = nullptr;
  }
}

BOOL CXTPResourceManager::SetResourceFile(LPCTSTR lpszPath) {
  if (lpszPath == nullptr || *lpszPath == 0) return FALSE;
  HMODULE hModule = ::LoadLibraryW(lpszPath);
  if (hModule == nullptr) {
    XTPTrace("resource module %s not loaded", (const char*)CStringA(lpszPath));
    return FALSE;
  }
  // Must run before m_hOwnedModule is assigned, since it frees the previously owned module through
  // that field.
  SetResourceHandle(hModule);
  m_hOwnedModule = hModule;
  return TRUE;
}

BOOL CXTPResourceManager::LoadString(CString* pString, UINT nIDResource) const {
  if (m_hModule == nullptr || pString == nullptr) return FALSE;
  const WCHAR* text = nullptr;
  // With a buffer size of 0, LoadStringW returns a pointer into the resource itself. That text
  // need not be null-terminated, so the copy depends on the returned length.
  int length = ::LoadStringW(m_hModule, nIDResource, (LPWSTR)&text, 0);
  if (length <= 0 || text == nullptr) return FALSE;
  *pString = CString(text, length);
  return TRUE;
}
