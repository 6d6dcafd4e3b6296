// Umbrella header of the MFC stand-in.
#pragma once

#include "windows.h"

#include "AfxString.h"
#if __has_include("AfxColl.h")
#include "AfxColl.h"
#endif
#if __has_include("afxwin.h")
#include "afxwin.h"
#endif
