// The text functions report errors through the thread's last error. Until the kernel's
// WinBase.h exists they keep their own per-thread value.
#include "WinText.h"

#if __has_include("WinBase.h")
#include "WinBase.h"

void TextSetLastError(DWORD error) { SetLastError(error); }
DWORD TextGetLastError() { return GetLastError(); }
#else
namespace {
thread_local DWORD t_lastError = ERROR_SUCCESS;
}

void TextSetLastError(DWORD error) { t_lastError = error; }
DWORD TextGetLastError() { return t_lastError; }
#endif
