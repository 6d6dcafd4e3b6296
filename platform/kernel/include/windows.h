// Umbrella header of the Windows stand-in: the basic types plus every platform
// header that exists in this build.
#pragma once

#include "WinDef.h"
#include "WinError.h"

#if __has_include("WinText.h")
#include "WinText.h"
#endif
#if __has_include("WinBase.h")
#include "WinBase.h"
#endif
#if __has_include("WinGlobal.h")
#include "WinGlobal.h"
#endif
#if __has_include("WinResource.h")
#include "WinResource.h"
#endif
#if __has_include("WinProfile.h")
#include "WinProfile.h"
#endif
#if __has_include("WinReg.h")
#include "WinReg.h"
#endif
#if __has_include("WinUser.h")
#include "WinUser.h"
#endif
#if __has_include("WinGdi.h")
#include "WinGdi.h"
#endif
