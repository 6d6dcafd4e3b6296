// CSkinFont: holds one theme font's HFONT with the CFont calls the skin code needs
// (CreateFontIndirect, DeleteObject, GetSafeHandle, GetLogFont, operator HFONT).
#pragma once

#include "windows.h"

class CSkinFont {
 public:
  CSkinFont() = default;
  ~CSkinFont() { DeleteObject(); }
  CSkinFont(const CSkinFont&) = delete;
  CSkinFont& operator=(const CSkinFont&) = delete;

  BOOL CreateFontIndirect(const LOGFONTW* lpLogFont) {
    DeleteObject();
    m_hObject = ::CreateFontIndirectW(lpLogFont);
    return m_hObject != nullptr;
  }
  BOOL DeleteObject() {
    if (!m_hObject) return FALSE;
    BOOL ok = ::DeleteObject(m_hObject);
    m_hObject = nullptr;
    return ok;
  }
  HFONT GetSafeHandle() const { return m_hObject; }
  operator HFONT() const { return m_hObject; }
  int GetLogFont(LOGFONTW* pLogFont) const {
    return m_hObject ? ::GetObjectW(m_hObject, sizeof(LOGFONTW), pLogFont) : 0;
  }

  HFONT m_hObject = nullptr;
};
