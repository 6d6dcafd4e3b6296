/*
 * Wraps one registry key behind a read handle and a write handle, which are often the same handle.
 * Open asks for both rights at once and falls back to reading alone; OpenReadOnly can then point
 * reads at another key while writes stay where they were. The Query and Get methods go through the
 * read handle, the Set methods through the write handle, and both report an error code when theirs
 * is null. Close, also run by the destructor, releases whatever is held.
 */
#include "DualRegKey.h"

#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The right to create subkeys is needed because OpenSubKey creates children through a parent's
// write handle.
constexpr REGSAM kReadWrite = KEY_READ | KEY_SET_VALUE | KEY_CREATE_SUB_KEY;

}  // namespace

CDualRegKey::CDualRegKey() : m_hReadKey(nullptr), m_hWriteKey(nullptr), m_pszSubKey(nullptr) {}

CDualRegKey::~CDualRegKey() { Close(); }

// The copy comes from _wcsdup, so it must be released with free, not delete.
void CDualRegKey::StoreSubKey(LPCWSTR pszSubKey) {
  free(m_pszSubKey);
  m_pszSubKey = pszSubKey ? _wcsdup(pszSubKey) : nullptr;
}

// Failure is not returned: both handles simply stay null. Handles already held are overwritten,
// not closed, so call Close before reusing an object.
void CDualRegKey::Open(HKEY hRoot, LPCWSTR pszSubKey) {
  StoreSubKey(pszSubKey);
  HKEY key = nullptr;
  if (RegCreateKeyExW(hRoot, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr, &key, nullptr) ==
      ERROR_SUCCESS) {
    m_hWriteKey = key;
    m_hReadKey = key;
    return;
  }
  if (RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_READ, &key) == ERROR_SUCCESS) m_hReadKey = key;
}

LONG CDualRegKey::OpenReadOnly(HKEY hRoot, LPCWSTR pszSubKey) {
  HKEY key = nullptr;
  LONG status = RegOpenKeyExW(hRoot, pszSubKey, 0, KEY_READ, &key);
  if (status == ERROR_SUCCESS) {
    // The old read handle is replaced only after the new key has opened, so a failure keeps the
    // previous one. A handle shared with the write side must stay open for writing.
    if (m_hReadKey && m_hReadKey != m_hWriteKey) RegCloseKey(m_hReadKey);
    m_hReadKey = key;
  }
  return status;
}

void CDualRegKey::OpenSubKey(CDualRegKey& parent, LPCWSTR pszSubKey) {
  StoreSubKey(pszSubKey);
  bool created = false;
  if (parent.m_hWriteKey) {
    HKEY key = nullptr;
    if (RegCreateKeyExW(parent.m_hWriteKey, pszSubKey, 0, nullptr, REG_OPTION_NON_VOLATILE, kReadWrite, nullptr,
                        &key, nullptr) == ERROR_SUCCESS) {
      m_hWriteKey = key;
      created = true;
    }
  }
  // A child shares one handle only if its parent does. Otherwise reads must come from the parent's
  // own read key, which may be a different place from the one just created.
  if (created && parent.m_hReadKey == parent.m_hWriteKey) {
    m_hReadKey = m_hWriteKey;
  } else if (parent.m_hReadKey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(parent.m_hReadKey, pszSubKey, 0, KEY_READ, &key) == ERROR_SUCCESS) m_hReadKey = key;
  }
}

void CDualRegKey::Close() {
  if (m_hReadKey) RegCloseKey(m_hReadKey);
  // A shared handle is closed once, which is why the comparison comes before the fields are
  // cleared.
  if (m_hWriteKey && m_hWriteKey != m_hReadKey) RegCloseKey(m_hWriteKey);
  m_hReadKey = nullptr;
  m_hWriteKey = nullptr;
  free(m_pszSubKey);
  m_pszSubKey = nullptr;
}

LONG CDualRegKey::QueryValue(LPCWSTR pszName, DWORD* pType, void* pData, DWORD* pcbSize) {
  if (!m_hReadKey) return ERROR_INVALID_HANDLE;
  LONG status = RegQueryValueExW(m_hReadKey, pszName, nullptr, pType, static_cast<LPBYTE>(pData), pcbSize);
  // Without a buffer the caller only wants the size, so a report of more data counts as success.
  if (status == ERROR_MORE_DATA && !pData) return ERROR_SUCCESS;
  return status;
}

LONG CDualRegKey::QueryBinary(LPCWSTR pszName, void* pData, DWORD* pcbSize) {
  return QueryValue(pszName, nullptr, pData, pcbSize);
}

// Asks for the size, then reads into a zeroed buffer that the caller frees with delete[]. Returns
// null on failure, also when the value grew between the two calls. The size handed back leaves out
// the extra zero bytes.
BYTE* CDualRegKey::QueryString(LPCWSTR pszName, DWORD* pcbSize) {
  DWORD size = 0;
  if (QueryValue(pszName, nullptr, nullptr, &size) != ERROR_SUCCESS) return nullptr;
  // Room for a whole UTF-16 terminator even after an odd byte count: the value need not end.
  BYTE* buffer = new BYTE[size + 3]();
  DWORD read = size;
  if (QueryValue(pszName, nullptr, buffer, &read) != ERROR_SUCCESS) {
    delete[] buffer;
    return nullptr;
  }
  if (pcbSize) *pcbSize = read;
  return buffer;
}

DWORD CDualRegKey::GetDWORD(LPCWSTR pszName, DWORD dwDefault) {
  DWORD value = 0, size = sizeof value;
  // The size must match exactly, so a value of 2 or 8 bytes gives the default. The registry type
  // is not checked.
  if (QueryValue(pszName, nullptr, &value, &size) != ERROR_SUCCESS || size != sizeof value) return dwDefault;
  return value;
}

LONG CDualRegKey::SetValue(LPCWSTR pszName, const void* pData, DWORD cbSize, DWORD dwType) {
  if (!m_hWriteKey) return ERROR_CANTWRITE;
  return RegSetValueExW(m_hWriteKey, pszName, 0, dwType, static_cast<const BYTE*>(pData), cbSize);
}

LONG CDualRegKey::SetDWORD(LPCWSTR pszName, DWORD dwValue) {
  return SetValue(pszName, &dwValue, sizeof dwValue, REG_DWORD);
}

LONG CDualRegKey::SetBinary(LPCWSTR pszName, const void* pData, DWORD cbSize) {
  return SetValue(pszName, pData, cbSize, REG_BINARY);
}

LONG CDualRegKey::SetString(LPCWSTR pszName, LPCWSTR pszValue) {
  // Null is replaced first because wcslen cannot take it. The stored size includes the terminator:
  // "ab" is written as 6 bytes.
  if (!pszValue) pszValue = u"";
  return SetValue(pszName, pszValue, (DWORD)((wcslen(pszValue) + 1) * sizeof(WCHAR)), REG_SZ);
}

LONG CDualRegKey::SetStringA(LPCWSTR pszName, LPCSTR pszValue) {
  if (!m_hWriteKey) return ERROR_CANTWRITE;
  // The narrow registry call takes name and value alike in the ANSI code page, so the wide name
  // has to be converted.
  std::string name = pszName ? WideToCodePage(CP_ACP, pszName, wcslen(pszName)) : std::string();
  if (!pszValue) pszValue = "";
  return RegSetValueExA(m_hWriteKey, name.c_str(), 0, REG_SZ, reinterpret_cast<const BYTE*>(pszValue),
                        (DWORD)(strlen(pszValue) + 1));
}

LONG CDualRegKey::SetStringList(LPCWSTR pszName, const Table<char, char*>& list) {
  if (!m_hWriteKey) return ERROR_CANTWRITE;
  std::string bytes;
  for (int i = 0; i < list.GetCount(); ++i) {
    bytes += list.GetAt(i);
    bytes += '\0';
  }
  // An extra zero closes the list: "ab" and "c" are stored as the 6 bytes a, b, 0, c, 0, 0.
  bytes += '\0';
  return SetBinary(pszName, bytes.data(), (DWORD)bytes.size());
}

LONG CDualRegKey::GetStringList(LPCWSTR pszName, Table<char, char*>& list) {
  // Clearing comes first, so a failed read leaves no earlier entries in the list.
  list.RemoveAll();
  list.SetOwnsItems(true);
  DWORD size = 0;
  LONG status = QueryBinary(pszName, nullptr, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return status;
  std::string buffer(size, '\0');
  DWORD read = size;
  status = QueryBinary(pszName, buffer.data(), &read);
  if (status != ERROR_SUCCESS) return status;
  buffer.resize(read);
  // An unterminated tail is kept as a last string: its bytes are the value's, nothing past them.
  size_t at = 0;
  while (at < buffer.size()) {
    size_t end = buffer.find('\0', at);
    if (end == std::string::npos) end = buffer.size();
    // Two zeros in a row end the list. For a, b, 0, c, 0, 0 the strings start at 0 and 3, and at 5
    // the end equals the start.
    if (end == at) break;
    list.Add(strndup(buffer.data() + at, end - at));
    at = end + 1;
  }
  return ERROR_SUCCESS;
}
