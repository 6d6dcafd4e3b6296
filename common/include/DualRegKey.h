// CDualRegKey: one registry key opened for reading and writing at once, falling back to
// read-only access when it cannot be opened for writing. Every read goes to the read key,
// every write to the write key; without a write key writes report ERROR_CANTWRITE (1013).
#pragma once

#include "Table.h"
#include "WinReg.h"
#include "windows.h"

class CDualRegKey {
 public:
  CDualRegKey();
  ~CDualRegKey();
  CDualRegKey(const CDualRegKey&) = delete;
  CDualRegKey& operator=(const CDualRegKey&) = delete;

  // Creates or opens root\subKey for read, set-value and create-sub-key access; else read-only.
  void Open(HKEY hRoot, LPCWSTR pszSubKey);
  // Opens root\subKey for reading only; returns the system error code.
  LONG OpenReadOnly(HKEY hRoot, LPCWSTR pszSubKey);
  void OpenSubKey(CDualRegKey& parent, LPCWSTR pszSubKey);
  void Close();

  // ERROR_MORE_DATA without a data buffer counts as success.
  LONG QueryValue(LPCWSTR pszName, DWORD* pType, void* pData, DWORD* pcbSize);
  LONG QueryBinary(LPCWSTR pszName, void* pData, DWORD* pcbSize);
  // A new[] buffer with the value's bytes (any type), or null; the caller delete[]s it. Two zero
  // bytes follow the value's data, so a string stored without its terminator still ends.
  BYTE* QueryString(LPCWSTR pszName, DWORD* pcbSize = nullptr);
  DWORD GetDWORD(LPCWSTR pszName, DWORD dwDefault);

  LONG SetValue(LPCWSTR pszName, const void* pData, DWORD cbSize, DWORD dwType);
  LONG SetDWORD(LPCWSTR pszName, DWORD dwValue);
  LONG SetBinary(LPCWSTR pszName, const void* pData, DWORD cbSize);
  LONG SetString(LPCWSTR pszName, LPCWSTR pszValue);
  LONG SetStringA(LPCWSTR pszName, LPCSTR pszValue);
  // REG_BINARY: each string with its NUL, then one more NUL (an empty list is one 0 byte).
  LONG SetStringList(LPCWSTR pszName, const Table<char, char*>& list);
  LONG GetStringList(LPCWSTR pszName, Table<char, char*>& list);

  HKEY GetReadKey() const { return m_hReadKey; }
  HKEY GetWriteKey() const { return m_hWriteKey; }
  LPCWSTR GetSubKeyName() const { return m_pszSubKey; }

 private:
  void StoreSubKey(LPCWSTR pszSubKey);

  HKEY m_hReadKey;
  HKEY m_hWriteKey;
  LPWSTR m_pszSubKey;
};
