/*
 * Reads, writes and deletes typed values in the Windows registry, opening and closing the key
 * within each call. The typed setters go through Write, which creates a missing key, and most
 * getters go through Read, which fetches raw bytes for them to convert. GetBinary does its own
 * query because it fills a caller's buffer. No state is kept between calls, and failures come back
 * as false, except that deletes report nothing.
 */
#include "qelID/RegStorage.h"

#include <cstring>
#include <vector>

namespace qelID {

namespace {

// Closes the key on every path.
class CKeyHolder {
 public:
  // The key is still null when opening failed, and then there is nothing to close.
  ~CKeyHolder() {
    if (m_key) RegCloseKey(m_key);
  }
  // Lets the holder stand where the registry functions expect an HKEY* to fill. Use a holder for
  // one open only, since a second would overwrite the first handle without closing it.
  HKEY* operator&() { return &m_key; }
  operator HKEY() const { return m_key; }

 private:
  HKEY m_key = nullptr;
};

}  // namespace

// The access mask must allow setting values, since the key is opened with it and then written to.
// size is in bytes.
bool RegStorage::Write(HKEY root, const std::u16string& subKey, const std::u16string& name, DWORD type,
                       const void* data, DWORD size, REGSAM access) {
  CKeyHolder key;
  if (RegCreateKeyExW(root, subKey.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE, access, nullptr, &key, nullptr) !=
      ERROR_SUCCESS)
    return false;
  return RegSetValueExW(key, name.c_str(), 0, type, static_cast<const BYTE*>(data), size) == ERROR_SUCCESS;
}

// Asks for the size first, then reads into a buffer of that size. On success bytes holds the value
// plus extraBytes zeros; on failure it is unchanged.
bool RegStorage::Read(HKEY root, const std::u16string& subKey, const std::u16string& name, std::string& bytes,
                      DWORD extraBytes, DWORD exactSize, REGSAM access) {
  CKeyHolder key;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size);
  if (status != ERROR_SUCCESS && status != ERROR_MORE_DATA) return false;
  // An exactSize of 0 accepts any length. Only the size is checked, not the registry type, so a
  // four-byte binary value also reads as an int.
  if (exactSize && size != exactSize) return false;
  // The zero fill gives the text getters their terminator. If the value grows beyond this buffer
  // before the second query, that query fails and so does the read.
  std::string buffer(size + extraBytes, '\0');
  DWORD read = (DWORD)buffer.size();
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, reinterpret_cast<BYTE*>(buffer.data()), &read) !=
      ERROR_SUCCESS)
    return false;
  bytes = std::move(buffer);
  return true;
}

// A missing key or value is passed over silently, so deleting twice does no harm.
void RegStorage::Delete(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  CKeyHolder key;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) return;
  RegDeleteValueW(key, name.c_str());
}

bool RegStorage::SetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t value,
                        REGSAM access) {
  return Write(root, subKey, name, REG_DWORD, &value, sizeof(value), access);
}

bool RegStorage::SetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name,
                            const std::string& value, REGSAM access) {
  return Write(root, subKey, name, REG_BINARY, value.data(), (DWORD)value.size(), access);
}

bool RegStorage::SetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name,
                            const std::u16string& value, REGSAM access) {
  // Counts bytes, not characters, and stores no terminator: three characters take 6 bytes.
  return Write(root, subKey, name, REG_BINARY, value.data(), (DWORD)(value.size() * sizeof(char16_t)), access);
}

bool RegStorage::SetString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                           const std::u16string& value, REGSAM access) {
  // The terminator is stored too, as REG_SZ expects: "abc" takes (3 + 1) * 2 = 8 bytes.
  return Write(root, subKey, name, REG_SZ, value.c_str(), (DWORD)((value.size() + 1) * sizeof(char16_t)), access);
}

bool RegStorage::SetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool value,
                         REGSAM access) {
  // A bool is kept as a DWORD of 1 or 0, which GetBool reads back through GetInt.
  return SetInt(root, subKey, name, value ? 1 : 0, access);
}

bool RegStorage::SetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, const BYTE* data,
                           DWORD size, REGSAM access) {
  return Write(root, subKey, name, REG_BINARY, data, size, access);
}

bool RegStorage::SetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t value,
                          REGSAM access) {
  return Write(root, subKey, name, REG_QWORD, &value, sizeof(value), access);
}

bool RegStorage::GetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t& value,
                        REGSAM access) {
  std::string bytes;
  // Demanding the exact size keeps the memcpy below within the bytes read.
  if (!Read(root, subKey, name, bytes, 0, sizeof(int32_t), access)) return false;
  memcpy(&value, bytes.data(), sizeof(value));
  return true;
}

bool RegStorage::GetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t& value,
                          REGSAM access) {
  std::string bytes;
  if (!Read(root, subKey, name, bytes, 0, sizeof(int64_t), access)) return false;
  memcpy(&value, bytes.data(), sizeof(value));
  return true;
}

bool RegStorage::GetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool& value,
                         REGSAM access) {
  int32_t number = 0;
  if (!GetInt(root, subKey, name, number, access)) return false;
  // Only 1 is true; a stored 2 reads as false, yet the call succeeds.
  value = number == 1;
  return true;
}

bool RegStorage::GetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, std::string& value,
                            REGSAM access) {
  std::string bytes;
  if (!Read(root, subKey, name, bytes, 1, 0, access)) return false;
  // The last byte is the extra one asked of Read. The text ends at the first zero byte, so
  // anything stored after an embedded zero is lost.
  bytes.back() = 0;
  value.assign(bytes.c_str());
  return true;
}

bool RegStorage::GetString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                           std::u16string& value, REGSAM access) {
  // Room for the stored bytes plus one whole terminating unit, also after an odd byte count.
  std::string bytes;
  if (!Read(root, subKey, name, bytes, 3, 0, access)) return false;
  // With 3 extra bytes an empty value still gives one unit, so back() below is valid. "abc" stored
  // in 8 bytes gives 11 bytes and 5 units; 5 stored bytes give 8 bytes and 4 units, the last one
  // zero.
  size_t units = bytes.size() / sizeof(char16_t);
  std::vector<char16_t> text(units);
  memcpy(text.data(), bytes.data(), units * sizeof(char16_t));
  text.back() = 0;
  value.assign(text.data());
  return true;
}

bool RegStorage::GetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name,
                            std::u16string& value, REGSAM access) {
  // Works for binary values because Read ignores the type and GetString supplies the terminator
  // that SetBinaryW leaves out.
  return GetString(root, subKey, name, value, access);
}

// Call with a null buffer to learn the size, then again with a buffer at least that large.
bool RegStorage::GetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, BYTE* buffer,
                           DWORD bufferSize, DWORD& count, REGSAM access) {
  CKeyHolder key;
  if (RegOpenKeyExW(root, subKey.c_str(), 0, access, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG status = RegQueryValueExW(key, name.c_str(), nullptr, nullptr, nullptr, &size);
  bool present = status == ERROR_SUCCESS || status == ERROR_MORE_DATA;
  if (!buffer) {
    // In a size query an absent value is a success with count 0; only a key that can't be opened
    // gives false.
    count = present ? size : 0;
    return true;
  }
  // A buffer that is too small fails without touching count, so the needed size must come from a
  // size query.
  if (!present || bufferSize < size) return false;
  DWORD read = bufferSize;
  if (RegQueryValueExW(key, name.c_str(), nullptr, nullptr, buffer, &read) != ERROR_SUCCESS) return false;
  count = read;
  return true;
}

// This and the deletes below act alike: a value is removed by its name, whatever type it was
// stored with.
void RegStorage::DeleteInt(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteString(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteBool(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}
void RegStorage::DeleteInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) {
  Delete(root, subKey, name, access);
}

}  // namespace qelID
