// Short forms of the DPI scaling that the option pages and dialogs lay their children out with.
#pragma once

#include "DpiScale.h"

inline int SX(int v) { return CDpiScale::ScaleX(v); }
inline int SY(int v) { return CDpiScale::ScaleY(v); }
