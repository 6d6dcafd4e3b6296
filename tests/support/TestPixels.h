// A colour as the test driver reads window pixels back: opaque ARGB.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include <windows.h>

inline DWORD Argb(COLORREF c) { return 0xFF000000 | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
