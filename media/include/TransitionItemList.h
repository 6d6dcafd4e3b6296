// CTransitionItemList: the transition library. Only the name lookup that the transition tooltip
// uses so far; the items and their previews come with the transition library.
#pragma once

#include <cstdint>

#include "AfxString.h"

class CTransitionItemList {
 public:
  static CTransitionItemList* GetInstance();
  static void DestroyInstance();
  // The name of the first item with that type id, or an empty string.
  CString GetNameByType(int32_t type) const;

 private:
  CTransitionItemList() = default;
};
