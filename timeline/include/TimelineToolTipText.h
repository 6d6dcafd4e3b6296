// The two-line tooltip of a time-selection handle: "<label>  <time>\n<Duration:>  <duration>".
// The translated labels are inserted as text, never used as a format.
#pragma once

#include "AfxString.h"
#include "TimeStamp.h"

CString BuildSelectionToolTipText(LPCWSTR labelKey, LPCWSTR labelDefault, const CTimeStamp& time,
                                  const CTimeStamp& duration);
