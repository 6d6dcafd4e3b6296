// The common controls: trackbar, up-down, progress bar, tooltip, image lists.
#pragma once

#include "windows.h"

#if __has_include("WinCommonControls.h")
#include "WinCommonControls.h"
#endif
#if __has_include("WinImageList.h")
#include "WinImageList.h"
#endif
