/*
 * Moves values between the registry and the members bound to them, opening the key once per list.
 */
#include "RegistryValues.h"

namespace Capture {

void LoadDwords(HKEY root, const CString& key, std::initializer_list<DwordValue> values) {
  CDualRegKey reg;
  reg.Open(root, key);
  for (const DwordValue& v : values) *v.field = (int32_t)reg.GetDWORD(v.name, (DWORD)v.defaultValue);
}

void SaveDwords(HKEY root, const CString& key, std::initializer_list<DwordValue> values) {
  CDualRegKey reg;
  reg.Open(root, key);
  for (const DwordValue& v : values) reg.SetDWORD(v.name, (DWORD)*v.field);
}

CString ReadString(CDualRegKey& key, LPCWSTR name, bool* present) {
  DWORD size = 0;
  BYTE* data = key.QueryString(name, &size);
  if (present) *present = data != nullptr;
  CString text = data ? CString(reinterpret_cast<const WCHAR*>(data)) : CString();
  // Freed after CString has copied the text; deleting null does nothing, so an absent value needs
  // no branch.
  delete[] data;
  return text;
}

}  // namespace Capture
