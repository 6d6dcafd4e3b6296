// IPrivateStorage: a value store bound to one root and sub-key; RegistryPrivateStorage keeps it
// in the registry through the dual key (created when missing).
#pragma once

#include <cstdint>
#include <string>

#include "WinReg.h"

class IPrivateStorage {
 public:
  virtual ~IPrivateStorage() = default;
  virtual bool HasValue(const std::u16string& name) = 0;
  virtual bool GetInt64(const std::u16string& name, int64_t& value) = 0;
  virtual bool GetInt(const std::u16string& name, int32_t& value) = 0;
  virtual bool GetString(const std::u16string& name, std::u16string& value) = 0;
  virtual bool SetInt64(const std::u16string& name, int64_t value) = 0;
  virtual bool SetInt(const std::u16string& name, int32_t value) = 0;
  virtual bool SetString(const std::u16string& name, LPCWSTR text) = 0;
};

class RegistryPrivateStorage : public IPrivateStorage {
 public:
  RegistryPrivateStorage(HKEY root, std::u16string subKey) : m_root(root), m_subKey(std::move(subKey)) {}

  bool HasValue(const std::u16string& name) override;
  bool GetInt64(const std::u16string& name, int64_t& value) override;
  // Always true: the output is 0 when the value is missing or not a 4-byte number.
  bool GetInt(const std::u16string& name, int32_t& value) override;
  // Only a non-empty text replaces the output; true when the value was read.
  bool GetString(const std::u16string& name, std::u16string& value) override;
  bool SetInt64(const std::u16string& name, int64_t value) override;
  bool SetInt(const std::u16string& name, int32_t value) override;
  bool SetString(const std::u16string& name, LPCWSTR text) override;

 private:
  HKEY m_root;
  std::u16string m_subKey;
};
