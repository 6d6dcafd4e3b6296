// CXTPAccessible: the accessibility side of toolkit windows. There is no accessibility bridge
// here; the class keeps the name a window reports, so code that sets it still works.
#pragma once

#include "AfxString.h"

class CXTPAccessible {
 public:
  virtual ~CXTPAccessible() = default;
  void SetAccessibleName(LPCTSTR lpszName) { m_strAccessibleName = lpszName != nullptr ? lpszName : u""; }
  const CString& GetAccessibleName() const { return m_strAccessibleName; }

 private:
  CString m_strAccessibleName;
};
