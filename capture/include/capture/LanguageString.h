// The recorder's text lookup and its one time format.
#pragma once

#include <cstdint>

#include "AfxString.h"

namespace Capture {

// The text of key in section of the language file (read at every call, at most 599 characters),
// or the English default when the file, the section or the key is missing. An empty value is
// an empty text.
CString LoadLanguageString(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText, const CString& languageFile);

// "hh:mm:ss" of whole seconds; the hours are not limited to two digits.
void FormatElapsedTime(uint32_t seconds, CString& text);

}  // namespace Capture
