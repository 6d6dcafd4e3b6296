// Stand-in for structured exception handling around calls into loaded modules: a processor fault
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL) raised on the calling thread while a guarded call runs returns
// to the caller instead of ending the process. Other threads are not affected: a fault outside a
// guarded call goes to the handler that was installed before (or ends the process as usual).
#pragma once

// Runs fn(context) inside the guard. Returns 0 when fn returned, the signal number after a
// processor fault, and -1 when fn let a C++ exception escape. Guards nest.
int KernelGuardedCall(void (*fn)(void* context), void* context);

// Whether the calling thread is inside a guarded call.
bool KernelIsInGuardedCall();
