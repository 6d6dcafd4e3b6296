/*
 * Fills CString objects from plain text or from string resources, which come from a lookup service
 * that may be absent.
 */
#include "WideStringHelpers.h"

#include <cstdint>

const CAppServiceSlot<StringResourceLookup> AppStringResourceLookup{u"string-table lookup"};

void AssignWideString(CString& str, LPCWSTR text) {
  if (text == nullptr) {
    str.Empty();
    return;
  }
  // Copied first: text may point into str's own buffer.
  const std::u16string copy(text);
  str = copy.c_str();
}

bool LoadResourceString(CString& str, UINT id, HMODULE module) {
  std::shared_ptr<StringResourceLookup> lookup = GetAppService(AppStringResourceLookup);
  if (!lookup || *lookup == nullptr)
    return false;
  std::u16string text;
  // An empty resource counts as not found, and str keeps its old value.
  if (!(*lookup)(module, id, text) || text.empty())
    return false;
  str = text.c_str();
  return true;
}

CString MakeWideString(LPCWSTR textOrId) {
  CString out;
  if (textOrId == nullptr)
    return out;
  const uintptr_t value = reinterpret_cast<uintptr_t>(textOrId);
  // A value below 0x10000, such as 0x0065, is a resource id carried in the pointer, not an
  // address.
  if ((value >> 16) == 0) {
    LoadResourceString(out, static_cast<UINT>(value));
    return out;
  }
  AssignWideString(out, textOrId);
  return out;
}
