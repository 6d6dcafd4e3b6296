/*
 * Measures the time since construction with the performance counter and, if named, writes it to
 * the debug output on destruction.
 */
#include "DeltaTimer.h"

#include <cmath>

#include "AfxString.h"
#include "Win32Utils.h"

CDeltaTimer::CDeltaTimer(LPCWSTR name) : m_pName(name ? DupStringW(name) : nullptr) {
  LARGE_INTEGER f, now;
  QueryPerformanceFrequency(&f);
  m_fFrequency = (float)f.QuadPart;
  QueryPerformanceCounter(&now);
  m_nStart = now.QuadPart;
}

CDeltaTimer::~CDeltaTimer() {
  if (m_pName) Report();
  delete[] m_pName;
}

int CDeltaTimer::ElapsedMilliseconds() const {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // Adding 0.5 before truncating rounds to the nearest millisecond: 12.4 gives 12 and 12.6 gives
  // 13.
  return (int)std::trunc((float)(now.QuadPart - m_nStart) / m_fFrequency * 1000.0f + 0.5f);
}

void CDeltaTimer::Report() {
  CString line;
  line.Format(u"%s: %5d ms\n", m_pName ? m_pName : u"", ElapsedMilliseconds());
  OutputDebugStringW(line.Left(255));
}
