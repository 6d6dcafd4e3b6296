// qelID::Storage: typed registry access in which every call names the root, the sub-key, the
// value and the access mask to open the key with.
#pragma once

#include <cstdint>
#include <string>

#include "WinReg.h"

namespace qelID {

// Keeps no state of its own: root, sub-key and access mask come with each call, so nothing has to
// be opened or selected first and calls may mix roots freely. IsServiceLogEnabled works this way,
// asking one RegStorage for a value below HKEY_LOCAL_MACHINE and then below HKEY_CURRENT_USER.
class Storage {
 public:
  // Virtual, so that an implementation may be deleted through a Storage pointer.
  virtual ~Storage() = default;
  virtual bool SetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t value,
                      REGSAM access) = 0;
  // The std::string brings its own length, so zero bytes inside the value can be passed.
  virtual bool SetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name,
                          const std::string& value, REGSAM access) = 0;
  virtual bool SetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name,
                          const std::u16string& value, REGSAM access) = 0;
  virtual bool SetString(HKEY root, const std::u16string& subKey, const std::u16string& name,
                         const std::u16string& value, REGSAM access) = 0;
  virtual bool SetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool value,
                       REGSAM access) = 0;
  // The pointer carries no length: size must be the number of readable bytes at data.
  virtual bool SetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, const BYTE* data,
                         DWORD size, REGSAM access) = 0;
  // For values an int32_t cannot hold, such as 2147483648, which SetInt's parameter would narrow.
  virtual bool SetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t value,
                        REGSAM access) = 0;
  // The result tells whether value may be used, so test it first; IsServiceLogEnabled also presets
  // its variable to 0.
  virtual bool GetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t& value,
                      REGSAM access) = 0;
  virtual bool GetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, std::string& value,
                          REGSAM access) = 0;
  virtual bool GetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name,
                          std::u16string& value, REGSAM access) = 0;
  virtual bool GetString(HKEY root, const std::u16string& subKey, const std::u16string& name, std::u16string& value,
                         REGSAM access) = 0;
  // Two separate answers: the result says whether the read succeeded and value says what was read,
  // so a failed read need not look like a stored false.
  virtual bool GetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool& value,
                       REGSAM access) = 0;
  // No buffer: the value's size (0 when missing) into count. Else the value, when it fits.
  virtual bool GetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, BYTE* buffer,
                         DWORD bufferSize, DWORD& count, REGSAM access) = 0;
  virtual bool GetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t& value,
                        REGSAM access) = 0;
  // The Delete calls report nothing; a caller who must know the outcome has to read the value
  // again.
  virtual void DeleteInt(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteString(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteBool(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
  virtual void DeleteInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) = 0;
};

}  // namespace qelID
