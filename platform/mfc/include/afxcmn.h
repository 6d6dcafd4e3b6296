// The common-control wrappers: sliders, spin buttons, progress bars, tooltips, image lists.
#pragma once

#include "afxwin.h"
#include "CommCtrl.h"

#if __has_include("AfxCtlCommon.h")
#include "AfxCtlCommon.h"
#endif
#if __has_include("AfxImageList.h")
#include "AfxImageList.h"
#endif
