// The common-control wrappers: sliders, spin buttons, progress bars, tooltips, image lists.
#pragma once

#include "afxwin.h"
#include "CommCtrl.h"

#include "AfxCtlCommon.h"
#include "AfxImageList.h"
