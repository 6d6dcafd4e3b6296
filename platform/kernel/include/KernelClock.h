// The one clock of the kernel and window system: GetTickCount, the performance counter, wait
// time-outs, waitable, multimedia and window timers, hover and the test driver's pumps all read
// it. It follows the monotonic clock until a test takes it over with KernelClockSetManual(TRUE):
// from then on time moves only when KernelClockAdvance moves it (or, for a thread whose message
// queue has nothing to do but wait for a timer, when that wait jumps to the timer's time), so a
// test's timers fire at exact times whatever the machine's load.
#pragma once

#include "WinDef.h"

// Nanoseconds of the clock; never goes back, also across manual and real periods.
ULONGLONG KernelClockNanoseconds();
void KernelClockSetManual(BOOL manual);
// Calendar time (nanoseconds since 1970-01-01 UTC) on this clock: the system's time plus however
// far this clock has moved apart from real time, so advancing a test clock by a day makes every
// calendar reading (GetSystemTime, GetLocalTime, _time64, ...) a day later.
LONGLONG KernelClockWallNanoseconds();
BOOL KernelClockIsManual();
// TRUE on the thread that made the clock manual while it stays so: nobody else moves the clock
// while that thread waits, so its Sleep moves the clock on by the sleep's length instead.
BOOL KernelClockIsDrivenByThisThread();
// Moves the manual clock on (no effect on the real one) and wakes every wait to look at it.
void KernelClockAdvance(DWORD milliseconds);
// Moves the manual clock to a time of KernelClockNanoseconds, if that is later.
void KernelClockAdvanceTo(ULONGLONG nanoseconds);
// For tests on the manual clock: the earliest end of a wait with a time-out that is blocked now
// and ends later than the clock's present time, waiting up to realMilliseconds of real time for
// one to begin (a condition, not a pause); 0 when none did. Waits begun on the real clock are not seen.
ULONGLONG KernelClockNextTimedWait(DWORD realMilliseconds);
// Called after every move of the manual clock; the window system wakes its queues this way.
typedef void (*KERNEL_CLOCK_LISTENER)();
void KernelClockAddListener(KERNEL_CLOCK_LISTENER listener);
