// ATL string header: the stand-in's CString lives in AfxString.h.
#pragma once

#include "AfxString.h"
