/*
 * Keeps the transition, image and caption durations in seconds, while the registry holds them as
 * whole milliseconds. Loading falls back to an older value in whole seconds, then to a default.
 * ResetToDefaults changes only memory, so Save is needed to store its result.
 */
#include "TimingOptions.h"

#include <algorithm>

#include "DualRegKey.h"

namespace {

// A current value of 2500 gives 2.5 seconds; without it, an older value of 3 gives 3. The result
// is kept between 0.1 and the maximum.
double ReadDuration(CDualRegKey& key, LPCWSTR current, LPCWSTR older, DWORD defaultSeconds, double maxSeconds) {
  DWORD milliseconds = 0, size = sizeof milliseconds;
  double seconds;
  if (key.QueryValue(current, nullptr, &milliseconds, &size) == ERROR_SUCCESS && size == sizeof milliseconds)
    seconds = milliseconds / 1000.0;
  else
    seconds = key.GetDWORD(older, defaultSeconds);
  return std::clamp(seconds, 0.1, maxSeconds);
}

DWORD ToMilliseconds(double seconds) {
  // Truncated toward zero; kept within a DWORD whatever a setter was given.
  double ms = seconds * 1000.0;
  // Written as a negated test so that NaN also ends here.
  if (!(ms > 0)) return 0;
  // Converting a double beyond the DWORD range is undefined, so the limit comes before the cast.
  if (ms >= 4294967295.0) return 0xFFFFFFFF;
  return (DWORD)ms;
}

}  // namespace

CTimingOptions::CTimingOptions(const CString& keyName) : COptionsTemplate(HKEY_CURRENT_USER, keyName) { Load(); }

void CTimingOptions::Load() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  m_dTransitionDuration = ReadDuration(key, u"TransitionDuration", u"TransitionTiming", 2, 5.0);
  m_dImageDuration = ReadDuration(key, u"ImageDuration", u"ImageTiming", 5, 60.0);
  m_dCaptionDuration = ReadDuration(key, u"CaptionDuration", u"CaptionTiming", 4, 60.0);
}

void CTimingOptions::Save() {
  CDualRegKey key;
  key.Open(GetRootKey(), GetKeyName());
  key.SetDWORD(u"TransitionDuration", ToMilliseconds(m_dTransitionDuration));
  key.SetDWORD(u"ImageDuration", ToMilliseconds(m_dImageDuration));
  key.SetDWORD(u"CaptionDuration", ToMilliseconds(m_dCaptionDuration));
}

void CTimingOptions::ResetToDefaults() {
  m_dTransitionDuration = 2;
  m_dImageDuration = 5;
  m_dCaptionDuration = 4;
}
