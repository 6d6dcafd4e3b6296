// LightenColor: adds an amount to each of red, green and blue, each kept within 0..255; a
// negative amount darkens. Used for the texts of disabled sliders and edits.
#pragma once

#include "WinGdi.h"
#include "windows.h"

COLORREF LightenColor(COLORREF clr, int nAmount);
