// COptionsTemplate: the base of every option group. A group keeps its values in one registry key
// (the store's), loads itself in its constructor and writes only when the store saves all groups.
#pragma once

#include "AfxString.h"
#include "WinReg.h"
#include "windows.h"

class COptionsTemplate {
 public:
  COptionsTemplate(HKEY hRoot, const CString& keyName) : m_hRootKey(hRoot), m_strKeyName(keyName) {}
  virtual ~COptionsTemplate() = default;
  COptionsTemplate(const COptionsTemplate&) = default;
  COptionsTemplate& operator=(const COptionsTemplate&) = default;

  virtual void Load() {}
  virtual void Save() {}
  virtual HKEY GetRootKey() const { return m_hRootKey; }
  virtual CString GetKeyName() const { return m_strKeyName; }
  // Restores the built-in defaults in memory only.
  virtual void ResetToDefaults() {}

  // A copy of the in-memory values, so that a reset can be taken back (null: the group then
  // reloads what is saved instead). RestoreSnapshot takes a copy made by this group's Snapshot.
  virtual COptionsTemplate* Snapshot() const { return nullptr; }
  virtual void RestoreSnapshot(const COptionsTemplate&) {}

 private:
  HKEY m_hRootKey;
  CString m_strKeyName;
};
