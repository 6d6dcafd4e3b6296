// The kernel's part of the Windows headers: types, error codes, text, the base services, global
// memory, resources and INI files. The other stand-ins' headers (WinReg.h, WinGdi.h, WinUser.h,
// ...) are included by the code that uses them, so that what a file sees never depends on which
// include folders its target happens to have.
#pragma once

#include "WinDef.h"
#include "WinError.h"
#include "WinText.h"
#include "WinBase.h"
#include "WinGlobal.h"
#include "WinResource.h"
#include "WinProfile.h"
#include "WinVer.h"
