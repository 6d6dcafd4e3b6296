// SKINCOLORS: the colours of one theme, 125 COLORREF slots that other code names by number.
#pragma once

#include "WinGdi.h"
#include "windows.h"

#define SKIN_COLOR_COUNT 125

struct SKINCOLORS {
  COLORREF colors[SKIN_COLOR_COUNT] = {};

  COLORREF& operator[](int k) { return colors[k]; }
  COLORREF operator[](int k) const { return colors[k]; }
};

// One listed slot of the dark theme.
struct SKINCOLORVALUE {
  int slot;
  COLORREF value;
};

// The dark theme's listed slots in slot order; *count receives their number.
const SKINCOLORVALUE* GetDarkSkinColorValues(int* count);
