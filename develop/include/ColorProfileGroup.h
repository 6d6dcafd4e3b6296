// The output colour profile of a develop ("ColorProfile." keys): the file name of a profile.
#pragma once

#include <cstdint>

#include "windows.h"

struct ColorProfileGroup {
  enum { NameLength = 260 };  // characters, the terminator included

  int32_t Active = 0;
  int32_t Version = 9;
  WCHAR ProfileName[NameLength] = {};

  void Reset() { *this = ColorProfileGroup(); }
  // Stores at most NameLength - 1 characters of name (null: empty) and terminates it.
  void SetProfileName(LPCWSTR name);
  // The name compares case-sensitively.
  bool IsEqual(const ColorProfileGroup& other) const;
};
