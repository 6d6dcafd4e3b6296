// Shell functions of the stand-in beyond folders and paths.
#pragma once

#include "WinDef.h"

// Icons of a file. The stand-in has no icon resources in other programs' files: an .ico file
// gives its own image; any other existing file has one icon, a generic document page of our
// own (32x32 large, 16x16 small) at index 0. nIconIndex -1 with no arrays returns the count
// (0 for a missing file). Returns the number of icons extracted into each array given.
UINT WINAPI ExtractIconExW(LPCWSTR lpszFile, int nIconIndex, HICON* phiconLarge, HICON* phiconSmall, UINT nIcons);
#define ExtractIconEx ExtractIconExW
