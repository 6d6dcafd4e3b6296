// The per-thread last-error value.
#include "WinBase.h"

namespace {
// One value per thread: a failure on one never overwrites another's.
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

DWORD WINAPI GetLastError() { return t_lastError; }

void WINAPI SetLastError(DWORD dwErrCode) { t_lastError = dwErrCode; }
