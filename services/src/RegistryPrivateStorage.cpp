/*
 * Reads and writes named values in one registry key, fixed by the root and subkey the object
 * holds. The 64-bit methods call the registry directly, while the others go through a CDualRegKey.
 * Each call opens the key for itself, so no handle outlives a call.
 */
#include "RegistryPrivateStorage.h"

#include <cstring>

#include "DualRegKey.h"

bool RegistryPrivateStorage::HasValue(const std::u16string& name) {
  CDualRegKey key;
  key.Open(m_root, m_subKey.c_str());
  DWORD size = 0;
  // Passing no data buffer asks only whether the value is there.
  return key.QueryValue(name.c_str(), nullptr, nullptr, &size) == ERROR_SUCCESS;
}

bool RegistryPrivateStorage::GetInt64(const std::u16string& name, int64_t& value) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(m_root, m_subKey.c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  int64_t number = 0;
  DWORD size = sizeof(number);
  // A shorter value would also be read successfully, so the returned size is compared: only eight
  // bytes count.
  bool ok = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(&number), &size) ==
                ERROR_SUCCESS &&
            size == sizeof(number);
  RegCloseKey(key);
  if (ok) value = number;
  return ok;
}

bool RegistryPrivateStorage::GetInt(const std::u16string& name, int32_t& value) {
  CDualRegKey key;
  key.Open(m_root, m_subKey.c_str());
  // The result is true whatever comes back here, so it doesn't show that the value exists;
  // HasValue does.
  value = (int32_t)key.GetDWORD(name.c_str(), 0);
  return true;
}

bool RegistryPrivateStorage::GetString(const std::u16string& name, std::u16string& value) {
  CDualRegKey key;
  key.Open(m_root, m_subKey.c_str());
  BYTE* bytes = key.QueryString(name.c_str());
  if (!bytes) return false;
  // The array belongs to this method, so the text is copied out before it is freed.
  std::u16string text(reinterpret_cast<const char16_t*>(bytes));
  delete[] bytes;
  // An empty stored string returns true but leaves the caller's value as it was.
  if (!text.empty()) value = text;
  return true;
}

bool RegistryPrivateStorage::SetInt64(const std::u16string& name, int64_t value) {
  HKEY key = nullptr;
  // Creates the key when missing, so a first write needs no preparation.
  if (RegCreateKeyExW(m_root, m_subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS, nullptr, &key,
                      nullptr) != ERROR_SUCCESS)
    return false;
  bool ok = RegSetValueExW(key, name.c_str(), 0, REG_QWORD, reinterpret_cast<const BYTE*>(&value), sizeof(value)) ==
            ERROR_SUCCESS;
  RegCloseKey(key);
  return ok;
}

bool RegistryPrivateStorage::SetInt(const std::u16string& name, int32_t value) {
  CDualRegKey key;
  key.Open(m_root, m_subKey.c_str());
  return key.SetDWORD(name.c_str(), (DWORD)value) == ERROR_SUCCESS;
}

bool RegistryPrivateStorage::SetString(const std::u16string& name, LPCWSTR text) {
  CDualRegKey key;
  key.Open(m_root, m_subKey.c_str());
  return key.SetString(name.c_str(), text) == ERROR_SUCCESS;
}
