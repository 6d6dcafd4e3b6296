// ATL conversion classes (CW2A, CA2W, CT2A, ...): declared with CString in AfxString.h.
#pragma once

#include "AfxString.h"
