// qelID::RegStorage: qelID::Storage on the registry, stateless: every call opens and closes its
// key. Reads never look at the stored type (a 4-byte binary value reads as a number, any value as
// text); numbers need their exact size.
#pragma once

#include "qelID/Storage.h"

namespace qelID {

// Holds no data members, so calls on one instance share no object state; what two callers can
// contend for is the registry itself. The typed methods differ in how they view the bytes, not in
// where they are kept: the registry has one value per name in a key, so SetString on a name
// replaces what SetInt left there.
class RegStorage : public Storage {
 public:
  // REGSAM can also carry the 32-bit or 64-bit view flag. On 64-bit Windows a value written in one
  // view of a redirected key is not found through the other, so setter, getter and delete must
  // agree on it.
  bool SetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t value,
              REGSAM access) override;
  bool SetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, const std::string& value,
                  REGSAM access) override;
  bool SetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name, const std::u16string& value,
                  REGSAM access) override;
  bool SetString(HKEY root, const std::u16string& subKey, const std::u16string& name, const std::u16string& value,
                 REGSAM access) override;
  bool SetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool value,
               REGSAM access) override;
  bool SetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, const BYTE* data, DWORD size,
                 REGSAM access) override;
  bool SetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t value,
                REGSAM access) override;
  // Needs exactly 4 bytes, so a number stored with SetInt64 (8 bytes) does not read here, nor one
  // from SetInt through GetInt64.
  bool GetInt(HKEY root, const std::u16string& subKey, const std::u16string& name, int32_t& value,
              REGSAM access) override;
  bool GetBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, std::string& value,
                  REGSAM access) override;
  bool GetBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name, std::u16string& value,
                  REGSAM access) override;
  bool GetString(HKEY root, const std::u16string& subKey, const std::u16string& name, std::u16string& value,
                 REGSAM access) override;
  bool GetBool(HKEY root, const std::u16string& subKey, const std::u16string& name, bool& value,
               REGSAM access) override;
  bool GetBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, BYTE* buffer, DWORD bufferSize,
                 DWORD& count, REGSAM access) override;
  bool GetInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, int64_t& value,
                REGSAM access) override;
  // The seven deletes return nothing: a caller that must know whether the value is gone has to
  // read it again.
  void DeleteInt(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteBinaryA(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteBinaryW(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteString(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteBool(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteBinary(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;
  void DeleteInt64(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access) override;

 private:
  // The data is untyped, so the size counts bytes, not characters: "abc" with its terminator is (3
  // + 1) * 2 = 8 in UTF-16.
  bool Write(HKEY root, const std::u16string& subKey, const std::u16string& name, DWORD type, const void* data,
             DWORD size, REGSAM access);
  // The value's bytes when the key opens and the value reads; `exactSize` (non-zero) also
  // requires that size.
  bool Read(HKEY root, const std::u16string& subKey, const std::u16string& name, std::string& bytes,
            DWORD extraBytes, DWORD exactSize, REGSAM access);
  // Receives no value type, so a delete cannot be limited to one kind: the name alone decides what
  // goes.
  void Delete(HKEY root, const std::u16string& subKey, const std::u16string& name, REGSAM access);
};

}  // namespace qelID
