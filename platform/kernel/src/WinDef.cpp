#include "WinDef.h"

// The geometry helpers of the Windows API live with the types they work on.
