// The common controls: trackbar, up-down, progress bar, tooltip, image lists.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

#include "WinCommonControls.h"
#include "WinImageList.h"
