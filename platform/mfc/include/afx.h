// Umbrella header of the MFC stand-in.
#pragma once

#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

#include "AfxString.h"
#include "AfxColl.h"
#include "afxwin.h"
