// Private: the unhandled-exception filter behind the fault handlers, and the system modules
// ("kernel32.dll", "DBGHELP.DLL") whose exports the kernel serves itself.
#pragma once

#include <signal.h>

#include <string>

#include "WinBase.h"

// Installs the fault handlers once (shared with the fault guard) and gives the calling thread an
// alternate signal stack, so that a stack overflow still reaches the handler.
void KernelEnsureFaultHandlers();
void KernelEnsureAltStack();
// Called by the fault handler for a signal outside any guard. Runs the unhandled-exception filter
// and ends the process, or returns true to resume execution (EXCEPTION_CONTINUE_EXECUTION);
// false when there is no filter.
bool KernelDispatchUnhandled(int sig, siginfo_t* info, void* context);

// ---- Inside the crash filter ----
// The filter runs in a signal handler on the faulting thread, which may hold the allocator's or
// any other lock: what it calls there allocates nothing and takes no lock.
// The files the filter opens are their descriptors, outside the handle table: these handles take
// no lock to write or close, and mean nothing outside the filter. KernelCrashFileDescriptor gives
// -1 for any other handle, and for every handle outside the filter.
HANDLE KernelCrashFileHandle(int fd);
int KernelCrashFileDescriptor(HANDLE handle);

// A function as GetProcAddress hands it out; the caller casts it back to its own type.
template <class F>
FARPROC KernelProc(F* function) {
  return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(function));
}

FARPROC KernelLookupKernel32(LPCSTR lpProcName);
FARPROC KernelLookupDbgHelp(LPCSTR lpProcName);

// The module whose file is nativePath (the executable or a loaded shared object), or null.
HMODULE KernelModuleOfFile(const std::string& nativePath);
