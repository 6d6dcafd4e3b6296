// Window opacity through SetLayeredWindowAttributes, looked up at run time: a system without it
// leaves the window opaque.
#pragma once

#include "WinUser.h"

// Sets WS_EX_LAYERED when asked, then the constant alpha; false when the function is missing.
bool SetLayeredAlpha(HWND hwnd, BYTE alpha, bool addLayeredStyle);
