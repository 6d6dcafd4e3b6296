/*
 * Loads text from the running executable's string resources and fills in a placeholder.
 */
#include "ServiceResources.h"

#include "WinUser.h"
#include "windows.h"

std::u16string LoadServiceString(UINT id) {
  LPCWSTR text = nullptr;
  // With a buffer size of 0, LoadStringW returns a pointer to the resource itself, which need not
  // be terminated, so the length decides the copy.
  int length = LoadStringW(GetModuleHandleW(nullptr), id, (LPWSTR)&text, 0);
  return length > 0 && text ? std::u16string(text, (size_t)length) : std::u16string();
}

std::u16string ReplaceFirstPlaceholder(const std::u16string& text, const std::u16string& argument) {
  std::u16string out = text;
  size_t mark = out.find(u"%s");
  // Later marks stay, and text without a mark is returned unchanged.
  if (mark != std::u16string::npos) out.replace(mark, 2, argument);
  return out;
}
