// CDeltaTimer: a scoped stage timer. A named timer sends "<name>: <ms> ms" to the debugger
// output when it ends; an unnamed one reports nothing.
#pragma once

#include "windows.h"

class CDeltaTimer {
 public:
  explicit CDeltaTimer(LPCWSTR name = nullptr);
  ~CDeltaTimer();
  CDeltaTimer(const CDeltaTimer&) = delete;
  CDeltaTimer& operator=(const CDeltaTimer&) = delete;

  void Report();
  // Milliseconds since construction, rounded as the report rounds them.
  int ElapsedMilliseconds() const;

 private:
  WCHAR* m_pName;
  LONGLONG m_nStart;
  float m_fFrequency;
};
