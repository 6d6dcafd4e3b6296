// Reading and writing the recorder's option values in its registry key.
#pragma once

#include <cstdint>
#include <initializer_list>

#include "AfxString.h"
#include "DualRegKey.h"

namespace Capture {

// A REG_DWORD value of a group and the member it fills.
struct DwordValue {
  const char16_t* name;
  int32_t* field;
  int32_t defaultValue;
};

// Opens the key, reads each value (its default when absent) / writes each, in the list's order.
void LoadDwords(HKEY root, const CString& key, std::initializer_list<DwordValue> values);
void SaveDwords(HKEY root, const CString& key, std::initializer_list<DwordValue> values);

// A REG_SZ value; empty and *present false when it is absent.
CString ReadString(CDualRegKey& key, LPCWSTR name, bool* present = nullptr);

}  // namespace Capture
