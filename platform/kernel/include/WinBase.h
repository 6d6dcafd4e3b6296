// Kernel and system services of the Windows stand-in: last error, handles, threads,
// synchronisation, waits, time, files, modules and C-runtime compatibility.
// See platform/kernel/README.md for what is exact.
#pragma once

#include "WinDef.h"
#include "WinError.h"

// ---- Last error (per thread) ----
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);
