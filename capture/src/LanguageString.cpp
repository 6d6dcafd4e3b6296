/*
 * Looks up translated texts in an INI file and formats elapsed times.
 */
#include "capture/LanguageString.h"

#include "windows.h"

namespace Capture {

CString LoadLanguageString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, const CString& languageFile) {
  CString text;
  WCHAR* buffer = text.GetBuffer(600);
  // The limit of 600 includes the terminator, so a longer text is cut to 599 characters.
  GetPrivateProfileStringW(section, key, defaultText, buffer, 600, languageFile);
  text.ReleaseBuffer();
  return text;
}

// Hours do not wrap: 3725 splits into 1, 2 and 5, while 360000 gives 100 hours.
void FormatElapsedTime(uint32_t seconds, CString& text) {
  text.Format(u"%02ld:%02ld:%02ld", (uint32_t)(seconds / 3600), (uint32_t)((seconds / 60) % 60),
              (uint32_t)(seconds % 60));
}

}  // namespace Capture
