// Kernel and system services of the Windows stand-in: last error, handles, threads,
// synchronisation, waits, time, files, modules and C-runtime compatibility.
// See platform/kernel/README.md for what is exact.
#pragma once

#include <pthread.h>

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <ctime>

#include "WinDef.h"
#include "WinError.h"

// Codes WinError.h does not carry yet.
#ifndef WAIT_TIMEOUT
#define WAIT_TIMEOUT 258L
#endif
#ifndef ERROR_NOT_SAME_DEVICE
// WinError.h is included above, so each guard in this group lets that header's value win and
// defines the code only where it is absent.
#define ERROR_NOT_SAME_DEVICE 17L
#endif
#ifndef ERROR_INVALID_PRIORITY
#define ERROR_INVALID_PRIORITY 1450L
#endif
#ifndef ERROR_REQUEST_ABORTED
#define ERROR_REQUEST_ABORTED 1235L
#endif
#ifndef ERROR_POSSIBLE_DEADLOCK
#define ERROR_POSSIBLE_DEADLOCK 1131L
#endif
#ifndef ERROR_GEN_FAILURE
#define ERROR_GEN_FAILURE 31L
#endif
#ifndef ERROR_CANT_RESOLVE_FILENAME
#define ERROR_CANT_RESOLVE_FILENAME 1921L
#endif
#ifndef ERROR_MR_MID_NOT_FOUND
#define ERROR_MR_MID_NOT_FOUND 317L
#endif
#ifndef ERROR_FILE_INVALID
#define ERROR_FILE_INVALID 1006L
#endif
#ifndef ERROR_MAPPED_ALIGNMENT
#define ERROR_MAPPED_ALIGNMENT 1132L
#endif
#ifndef ERROR_DELETE_PENDING
#define ERROR_DELETE_PENDING 303L
#endif

// ---- Last error (per thread) ----
DWORD WINAPI GetLastError();
void WINAPI SetLastError(DWORD dwErrCode);

// ---- Handles ----
typedef struct _SECURITY_ATTRIBUTES {
  DWORD nLength;
  LPVOID lpSecurityDescriptor;
  BOOL bInheritHandle;
} SECURITY_ATTRIBUTES, *PSECURITY_ATTRIBUTES, *LPSECURITY_ATTRIBUTES;

// Kernel handles are small table entries (multiples of 4), never addresses.
BOOL WINAPI CloseHandle(HANDLE hObject);
#define DUPLICATE_CLOSE_SOURCE 0x00000001
#define DUPLICATE_SAME_ACCESS 0x00000002
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD dwDesiredAccess, BOOL bInheritHandle, DWORD dwOptions);

// ---- Waits ----
#define WAIT_OBJECT_0 0x00000000L
// The result for handle i is the base plus i. With at most 64 handles, signalled results cover 0
// to 63 and abandoned ones 0x80 to 0xBF, ending just below WAIT_IO_COMPLETION (0xC0); a larger
// MAXIMUM_WAIT_OBJECTS would make the ranges run into each other.
#define WAIT_ABANDONED 0x00000080L
#define WAIT_ABANDONED_0 0x00000080L
#define WAIT_IO_COMPLETION 0x000000C0L
#define WAIT_FAILED ((DWORD)0xFFFFFFFF)
#define MAXIMUM_WAIT_OBJECTS 64
#define STATUS_WAIT_0 ((DWORD)0x00000000L)
#define STATUS_ABANDONED_WAIT_0 ((DWORD)0x00000080L)
#define STATUS_TIMEOUT ((DWORD)0x00000102L)
// Doubles as the exit code reported for a thread that has not ended, so a routine that returns 259
// looks as if it still runs. A wait with time-out 0 on the thread handle tells the two apart.
#define STILL_ACTIVE 259

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds);
DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL bAlertable);
DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds);
DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                      BOOL bAlertable);
DWORD WINAPI SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds,
                                 BOOL bAlertable);


// ---- Events, semaphores, mutexes, waitable timers ----
#define SYNCHRONIZE 0x00100000L
#define EVENT_MODIFY_STATE 0x0002
#define EVENT_ALL_ACCESS 0x1F0003
#define SEMAPHORE_MODIFY_STATE 0x0002
#define SEMAPHORE_ALL_ACCESS 0x1F0003
#define MUTEX_MODIFY_STATE 0x0001
#define MUTEX_ALL_ACCESS 0x1F0001
#define TIMER_ALL_ACCESS 0x1F0003
#define CREATE_EVENT_MANUAL_RESET 0x00000001
#define CREATE_EVENT_INITIAL_SET 0x00000002
#define CREATE_MUTEX_INITIAL_OWNER 0x00000001
#define CREATE_WAITABLE_TIMER_MANUAL_RESET 0x00000001

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES lpEventAttributes, BOOL bManualReset, BOOL bInitialState,
                           LPCWSTR lpName);
// Takes the name second, and one flag word in place of the two BOOLs of CreateEventW: manual reset
// and initially set is 0x1 | 0x2 = 0x3, and 0 gives an auto-reset, unsignalled event.
HANDLE WINAPI CreateEventExW(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCWSTR lpName, DWORD dwFlags,
                             DWORD dwDesiredAccess);
HANDLE WINAPI OpenEventW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
BOOL WINAPI SetEvent(HANDLE hEvent);
// Matters for manual-reset events, which stay signalled until reset; an auto-reset event goes back
// by itself once it has released one wait.
BOOL WINAPI ResetEvent(HANDLE hEvent);
BOOL WINAPI PulseEvent(HANDLE hEvent);

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES lpSemaphoreAttributes, LONG lInitialCount, LONG lMaximumCount,
                               LPCWSTR lpName);
HANDLE WINAPI OpenSemaphoreW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// A release that would take the count past its maximum fails and adds nothing: at count 3 of 4,
// releasing 2 leaves 3.
BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount);

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES lpMutexAttributes, BOOL bInitialOwner, LPCWSTR lpName);
HANDLE WINAPI OpenMutexW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// Only the owning thread may release, once for each time it acquired the mutex. If a thread ends
// while owning it, the next waiter gets WAIT_ABANDONED, a sign that the protected data may be half
// changed.
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

typedef void(CALLBACK* PTIMERAPCROUTINE)(LPVOID lpArgToCompletionRoutine, DWORD dwTimerLowValue,
                                         DWORD dwTimerHighValue);
// The timer is idle until SetWaitableTimer arms it. The two times given there use different units:
// a first expiry in 50 ms is a due time of -500000, while a repeat at that interval is an lPeriod
// of 50.
HANDLE WINAPI CreateWaitableTimerW(LPSECURITY_ATTRIBUTES lpTimerAttributes, BOOL bManualReset, LPCWSTR lpTimerName);
// A negative due time is relative, in 100 ns units; a positive one is an absolute FILETIME.
BOOL WINAPI SetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* lpDueTime, LONG lPeriod,
                             PTIMERAPCROUTINE pfnCompletionRoutine, LPVOID lpArgToCompletionRoutine, BOOL fResume);
BOOL WINAPI CancelWaitableTimer(HANDLE hTimer);

// These are plain macros, so they also rewrite a member function or variable of the same name in
// code that includes this header.
#define CreateEvent CreateEventW
#define CreateEventEx CreateEventExW
#define OpenEvent OpenEventW
#define CreateSemaphore CreateSemaphoreW
#define OpenSemaphore OpenSemaphoreW
#define CreateMutex CreateMutexW
#define OpenMutex OpenMutexW
#define CreateWaitableTimer CreateWaitableTimerW

// ---- Critical sections (re-entrant) ----
typedef struct _RTL_CRITICAL_SECTION {
  // The mutex lives inside the structure, so an initialised section must stay at its address:
  // using a copy of a pthread mutex is undefined.
  pthread_mutex_t Mutex;
  DWORD OwningThread;
  LONG RecursionCount;
  ULONG_PTR SpinCount;
} CRITICAL_SECTION, *PCRITICAL_SECTION, *LPCRITICAL_SECTION, RTL_CRITICAL_SECTION;

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);
BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount, DWORD Flags);
// The owning thread may enter again without blocking; each entry needs its own
// LeaveCriticalSection before another thread can get in.
void WINAPI EnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
// Does not wait: FALSE means another thread owns the section, and only a TRUE result may be paired
// with LeaveCriticalSection.
BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION lpCriticalSection);
DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION lpCriticalSection, DWORD dwSpinCount);

// ---- Interlocked operations (sequentially consistent; return values as on Windows) ----
inline LONG InterlockedIncrement(LONG volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
// Returns the new value, so when several threads drop references to an object exactly one of them
// sees 0 and can free it.
inline LONG InterlockedDecrement(LONG volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG InterlockedExchange(LONG volatile* p, LONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
// Returns the value before the addition, while InterlockedAdd returns the one after: with *p at 5
// and v at 3 both store 8, but this gives 5 and InterlockedAdd gives 8.
inline LONG InterlockedExchangeAdd(LONG volatile* p, LONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAdd(LONG volatile* p, LONG v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedCompareExchange(LONG volatile* p, LONG exchange, LONG comparand) {
  // On a mismatch the builtin writes the current *p into comparand; on a match comparand already
  // equals the old value, so returning it gives the old value either way. With comparand 5 and
  // exchange 9, a *p of 5 becomes 9 and 5 is returned, while a *p of 7 stays and 7 is returned.
  // The false asks for the strong form: a weak one may fail on equal values, and the result would
  // then look like success.
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
// The bit operations return the value before the change, which shows whether a flag was already
// set: 0x1 OR 0x4 stores 0x5 and returns 0x1.
inline LONG InterlockedOr(LONG volatile* p, LONG v) { return __atomic_fetch_or(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedAnd(LONG volatile* p, LONG v) { return __atomic_fetch_and(p, v, __ATOMIC_SEQ_CST); }
inline LONG InterlockedXor(LONG volatile* p, LONG v) { return __atomic_fetch_xor(p, v, __ATOMIC_SEQ_CST); }
// Overloads for unsigned counters, picked by the pointer's type; decrementing 0 here wraps to the
// largest ULONG instead of going negative.
inline ULONG InterlockedIncrement(ULONG volatile* p) { return __atomic_add_fetch(p, 1u, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedDecrement(ULONG volatile* p) { return __atomic_sub_fetch(p, 1u, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedExchange(ULONG volatile* p, ULONG v) { return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedExchangeAdd(ULONG volatile* p, ULONG v) { return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST); }
inline ULONG InterlockedCompareExchange(ULONG volatile* p, ULONG exchange, ULONG comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline LONG64 InterlockedIncrement64(LONG64 volatile* p) { return __atomic_add_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedDecrement64(LONG64 volatile* p) { return __atomic_sub_fetch(p, 1, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedExchange64(LONG64 volatile* p, LONG64 v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline LONG64 InterlockedExchangeAdd64(LONG64 volatile* p, LONG64 v) {
  return __atomic_fetch_add(p, v, __ATOMIC_SEQ_CST);
}
inline LONG64 InterlockedAdd64(LONG64 volatile* p, LONG64 v) { return __atomic_add_fetch(p, v, __ATOMIC_SEQ_CST); }
inline LONG64 InterlockedCompareExchange64(LONG64 volatile* p, LONG64 exchange, LONG64 comparand) {
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline PVOID InterlockedExchangePointer(PVOID volatile* p, PVOID v) {
  return __atomic_exchange_n(p, v, __ATOMIC_SEQ_CST);
}
inline PVOID InterlockedCompareExchangePointer(PVOID volatile* p, PVOID exchange, PVOID comparand) {
  // Suits publishing a shared object once: with a null comparand, a null result means exchange was
  // installed, and a non-null result is the pointer another thread put there first, so the caller
  // must dispose of its own.
  __atomic_compare_exchange_n(p, &comparand, exchange, false, __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  return comparand;
}
inline void MemoryBarrier() { __atomic_thread_fence(__ATOMIC_SEQ_CST); }

// ---- Threads and processes ----
typedef DWORD(WINAPI* PTHREAD_START_ROUTINE)(LPVOID lpThreadParameter);
typedef PTHREAD_START_ROUTINE LPTHREAD_START_ROUTINE;
#define CREATE_SUSPENDED 0x00000004
#define STACK_SIZE_PARAM_IS_A_RESERVATION 0x00010000
#define THREAD_PRIORITY_IDLE (-15)
#define THREAD_PRIORITY_LOWEST (-2)
#define THREAD_PRIORITY_BELOW_NORMAL (-1)
#define THREAD_PRIORITY_NORMAL 0
#define THREAD_PRIORITY_ABOVE_NORMAL 1
#define THREAD_PRIORITY_HIGHEST 2
#define THREAD_PRIORITY_TIME_CRITICAL 15
// Lies far outside the -15 to 15 of the priorities above, so a failed GetThreadPriority cannot be
// mistaken for a real priority; 0 would not do, being THREAD_PRIORITY_NORMAL.
#define THREAD_PRIORITY_ERROR_RETURN 0x7FFFFFFF

// Threads are waitable handles signalled when the thread ends. A thread created with
// CREATE_SUSPENDED does not run its routine until its suspend count drops to 0.
HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES lpThreadAttributes, SIZE_T dwStackSize,
                           LPTHREAD_START_ROUTINE lpStartAddress, LPVOID lpParameter, DWORD dwCreationFlags,
                           LPDWORD lpThreadId);
// Differs from CreateThread in its types: the start routine returns unsigned, and the handle comes
// back as an integer, 0 on failure. The caller casts it to HANDLE and has to close it, since the
// thread's end does not.
uintptr_t _beginthreadex(void* security, unsigned stack_size, unsigned(__stdcall* start_address)(void*),
                         void* arglist, unsigned initflag, unsigned* thrdaddr);
[[noreturn]] void _endthreadex(unsigned retval);
[[noreturn]] void WINAPI ExitThread(DWORD dwExitCode);
// Returns the suspend count before the call: 1 means the thread now runs, 2 means it is still held
// with a count of 1, and (DWORD)-1 means failure.
DWORD WINAPI ResumeThread(HANDLE hThread);
// Counts as on Windows; only a thread suspending itself is actually stopped (until resumed).
DWORD WINAPI SuspendThread(HANDLE hThread);
BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode);
BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority);
int WINAPI GetThreadPriority(HANDLE hThread);
DWORD WINAPI GetThreadId(HANDLE Thread);
// Reports through an HRESULT, where S_OK is 0: test it with SUCCEEDED, since a BOOL-style check
// would read it backwards.
HRESULT WINAPI SetThreadDescription(HANDLE hThread, PCWSTR lpThreadDescription);
DWORD WINAPI GetCurrentThreadId();
// The value means whichever thread uses it, so handing it to another thread names that thread
// instead; DuplicateHandle turns it into a real handle.
HANDLE WINAPI GetCurrentThread();  // pseudo handle (HANDLE)-2
DWORD WINAPI GetCurrentProcessId();
HANDLE WINAPI GetCurrentProcess();  // pseudo handle (HANDLE)-1
BOOL WINAPI SwitchToThread();

// ---- Time ----
void WINAPI Sleep(DWORD dwMilliseconds);
DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL bAlertable);
// Measure spans by unsigned subtraction, which survives the wrap: from 0xFFFFFF00 to 0x00000100
// the difference is 0x200, or 512 ms. Comparing two readings with < goes wrong across the wrap,
// about every 49.7 days.
DWORD WINAPI GetTickCount();  // monotonic milliseconds, wraps at 2^32
ULONGLONG WINAPI GetTickCount64();
BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount);
// One count is 100 ns, so 25,000 counts are 2.5 ms. Multiply before dividing when converting:
// 25,000 / 10,000,000 in integers is 0.
BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency);  // 10 MHz
void WINAPI GetLocalTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTime(LPSYSTEMTIME lpSystemTime);
void WINAPI GetSystemTimeAsFileTime(LPFILETIME lpSystemTimeAsFileTime);
BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME lpSystemTime);
BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* lpSystemTime, LPFILETIME lpFileTime);
// Both use the current bias from UTC (as on Windows), not the bias at the given time.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime);
// In a zone with daylight saving, a winter time converted in summer therefore lands an hour away
// from what clocks showed then; SystemTimeToTzSpecificLocalTime goes by the date itself.
BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime);
// Only the current time zone (lpTimeZoneInformation NULL); daylight saving of that date applies.
BOOL WINAPI SystemTimeToTzSpecificLocalTime(const void* lpTimeZoneInformation, const SYSTEMTIME* lpUniversalTime,
                                            LPSYSTEMTIME lpLocalTime);
BOOL WINAPI TzSpecificLocalTimeToSystemTime(const void* lpTimeZoneInformation, const SYSTEMTIME* lpLocalTime,
                                            LPSYSTEMTIME lpUniversalTime);
LONG WINAPI CompareFileTime(const FILETIME* lpFileTime1, const FILETIME* lpFileTime2);

// Multimedia timer services.
typedef UINT MMRESULT;
// Success is 0 for the calls that return one of these codes. timeSetEvent is the reverse: it
// returns a timer id, and 0 is its failure.
#define TIMERR_NOERROR 0
#define TIMERR_NOCANDO 97
#define MMSYSERR_INVALPARAM 11
#define TIME_ONESHOT 0x0000
#define TIME_PERIODIC 0x0001
#define TIME_CALLBACK_FUNCTION 0x0000
#define TIME_KILL_SYNCHRONOUS 0x0100
typedef void(CALLBACK* LPTIMECALLBACK)(UINT uTimerID, UINT uMsg, DWORD_PTR dwUser, DWORD_PTR dw1, DWORD_PTR dw2);
DWORD WINAPI timeGetTime();
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod);
MMRESULT WINAPI timeEndPeriod(UINT uPeriod);
// The callback runs on a thread of its own; timeKillEvent waits for a running callback to end
// unless called from inside that callback.
MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT uResolution, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser,
                             UINT fuEvent);
// Because of that wait, a caller must not hold a lock the callback takes: the callback could not
// finish, and this call would not return.
MMRESULT WINAPI timeKillEvent(UINT uTimerID);

// ---- C-runtime compatibility ----
// a * b / c with a 64-bit product, halves rounded away from zero; -1 for c == 0 or overflow.
int WINAPI MulDiv(int nNumber, int nNumerator, int nDenominator);

// The Windows C runtime's generator: per thread, seed 1 by default, values 0..CRT_RAND_MAX.
// Named apart from rand/srand so the C library's own stay usable.
#define CRT_RAND_MAX 0x7fff
// With state per thread, each new thread starts the same sequence unless it seeds itself. A result
// is at most 32,767, so crt_rand() % n cannot cover the whole range for an n above 32,768.
int crt_rand();
void crt_srand(unsigned int seed);
// The next n values of crt_rand at once, the same as n calls.
void crt_rand_fill(int* values, int n);

// Floating-point control word (rounding control only is live; it sets the thread's mode).
#define _MCW_RC 0x00000300
#define _RC_NEAR 0x00000000
#define _RC_DOWN 0x00000100
#define _RC_UP 0x00000200
// Has both rounding bits set, so _RC_DOWN and _RC_UP each match it in a bit test; compare the word
// masked with _MCW_RC instead.
#define _RC_CHOP 0x00000300
// The six _EM_ bits below together: 0x1F for the first five and 0x80000 for _EM_DENORMAL. A set
// bit masks that exception rather than enabling it.
#define _MCW_EM 0x0008001F
#define _EM_INEXACT 0x00000001
#define _EM_UNDERFLOW 0x00000002
#define _EM_OVERFLOW 0x00000004
#define _EM_ZERODIVIDE 0x00000008
#define _EM_INVALID 0x00000010
#define _EM_DENORMAL 0x00080000
#define _MCW_PC 0x00030000
#define _PC_53 0x00010000
#define _MCW_DN 0x03000000
#define _DN_SAVE 0x00000000
#ifndef _ERRNO_T_DEFINED
#define _ERRNO_T_DEFINED
typedef int errno_t;
#endif
// Only the bits in mask are taken from newValue: (old & ~mask) | (newValue & mask). A mask of 0
// just reads the word; do that before changing the rounding, so the old mode can be put back for
// the rest of the thread's work.
unsigned int _controlfp(unsigned int newValue, unsigned int mask);
errno_t _controlfp_s(unsigned int* currentControl, unsigned int newValue, unsigned int mask);
int _isnan(double x);

// Calendar time of the C runtime, on the kernel's clock (KernelClock.h). _localtime64_s fails with
// EINVAL for a negative time (every field -1); _mktime64 takes tm_isdst -1 as "ask the system".
typedef long long __time64_t;
__time64_t _time64(__time64_t* timer);
// Fills the C library's struct tm, where months count from 0 and years from 1900: December 2024 is
// tm_mon 11 and tm_year 124.
errno_t _localtime64_s(struct tm* result, const __time64_t* timer);
// Reads timeptr as local time and may rewrite it, bringing fields into range: 32 January becomes 1
// February. Callers that need their original fields must keep a copy.
__time64_t _mktime64(struct tm* timeptr);
int _finite(double x);

// Aligned heap blocks; the alignment must be a power of two.
void* _aligned_malloc(size_t size, size_t alignment);
// Pairs with _aligned_malloc only: its blocks must not go to free or delete, nor ordinary heap
// blocks here.
void _aligned_free(void* memblock);

// Success gives the length without the terminator; a buffer that is too small gives the size
// needed with it. A value of "abc" returns 3 for nSize 4, but 4 for nSize 3, so a result below
// nSize is the one to accept.
DWORD WINAPI GetEnvironmentVariableW(LPCWSTR lpName, LPWSTR lpBuffer, DWORD nSize);
BOOL WINAPI SetEnvironmentVariableW(LPCWSTR lpName, LPCWSTR lpValue);
#define GetEnvironmentVariable GetEnvironmentVariableW
#define SetEnvironmentVariable SetEnvironmentVariableW

// ---- Virtual memory ----
#define MEM_COMMIT 0x00001000
#define MEM_RESERVE 0x00002000
#define MEM_DECOMMIT 0x00004000
// Releases a whole reservation: VirtualFree then needs dwSize 0 and the base address that
// VirtualAlloc returned.
#define MEM_RELEASE 0x00008000
#define PAGE_NOACCESS 0x01
#define PAGE_READONLY 0x02
#define PAGE_READWRITE 0x04
#define PAGE_WRITECOPY 0x08
#define PAGE_EXECUTE 0x10
#define PAGE_EXECUTE_READ 0x20
#define PAGE_EXECUTE_READWRITE 0x40
LPVOID WINAPI VirtualAlloc(LPVOID lpAddress, SIZE_T dwSize, DWORD flAllocationType, DWORD flProtect);
BOOL WINAPI VirtualFree(LPVOID lpAddress, SIZE_T dwSize, DWORD dwFreeType);

// ---- Files ----
#define GENERIC_READ 0x80000000L
#define GENERIC_WRITE 0x40000000L
#define GENERIC_EXECUTE 0x20000000L
#define GENERIC_ALL 0x10000000L
#define DELETE 0x00010000L
#define FILE_READ_DATA 0x0001
// Shares its bit with FILE_READ_DATA; which right it means depends on whether the handle is for a
// directory or a file.
#define FILE_LIST_DIRECTORY 0x0001
#define FILE_WRITE_DATA 0x0002
#define FILE_APPEND_DATA 0x0004
#define FILE_READ_EA 0x0008
#define FILE_WRITE_EA 0x0010
#define FILE_READ_ATTRIBUTES 0x0080
#define FILE_WRITE_ATTRIBUTES 0x0100
#define FILE_GENERIC_READ 0x00120089L
#define FILE_GENERIC_WRITE 0x00120116L
#define FILE_ALL_ACCESS 0x001F01FFL

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002
#define FILE_SHARE_DELETE 0x00000004

// These five are alternatives, not flags to combine. CREATE_ALWAYS empties a file that exists
// while OPEN_ALWAYS keeps its contents; CREATE_NEW fails if the file exists, and the two _EXISTING
// values fail if it does not.
#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_DEVICE 0x00000040
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_ATTRIBUTE_REPARSE_POINT 0x00000400
#define FILE_ATTRIBUTE_COMPRESSED 0x00000800
#define FILE_ATTRIBUTE_OFFLINE 0x00001000
#define FILE_ATTRIBUTE_NOT_CONTENT_INDEXED 0x00002000
// Has every bit set, so compare for equality before testing single attributes; otherwise a missing
// path would pass for a directory.
#define INVALID_FILE_ATTRIBUTES ((DWORD)-1)

// Passed in the same CreateFileW argument as the attributes above. The flags start at 0x00200000
// and the attributes end at 0x00002000, so both can be ORed together.
#define FILE_FLAG_WRITE_THROUGH 0x80000000
#define FILE_FLAG_OVERLAPPED 0x40000000
#define FILE_FLAG_NO_BUFFERING 0x20000000
#define FILE_FLAG_RANDOM_ACCESS 0x10000000
#define FILE_FLAG_SEQUENTIAL_SCAN 0x08000000
#define FILE_FLAG_DELETE_ON_CLOSE 0x04000000
#define FILE_FLAG_BACKUP_SEMANTICS 0x02000000
#define FILE_FLAG_POSIX_SEMANTICS 0x01000000
#define FILE_FLAG_OPEN_REPARSE_POINT 0x00200000

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2
// Can also be the low half of a real position, such as 0xFFFFFFFF itself. Call SetLastError(0)
// first and treat it as failure only if GetLastError is then not 0; INVALID_FILE_SIZE has the same
// ambiguity.
#define INVALID_SET_FILE_POINTER ((DWORD)-1)
#define INVALID_FILE_SIZE ((DWORD)0xFFFFFFFF)

#define FILE_TYPE_UNKNOWN 0x0000
#define FILE_TYPE_DISK 0x0001
#define FILE_TYPE_CHAR 0x0002
#define FILE_TYPE_PIPE 0x0003

#define MOVEFILE_REPLACE_EXISTING 0x00000001
#define MOVEFILE_COPY_ALLOWED 0x00000002
#define MOVEFILE_DELAY_UNTIL_REBOOT 0x00000004
#define MOVEFILE_WRITE_THROUGH 0x00000008

#define PROGRESS_CONTINUE 0
// Cancelling removes the partly written destination, while PROGRESS_STOP leaves it in place.
// PROGRESS_QUIET goes on copying without further callbacks.
#define PROGRESS_CANCEL 1
#define PROGRESS_STOP 2
#define PROGRESS_QUIET 3
#define CALLBACK_CHUNK_FINISHED 0x00000000
#define CALLBACK_STREAM_SWITCH 0x00000001
#define COPY_FILE_FAIL_IF_EXISTS 0x00000001

typedef struct _OVERLAPPED {
  ULONG_PTR Internal;
  ULONG_PTR InternalHigh;
  union {
    struct {
      // Low half of the 64-bit file position, with OffsetHigh above it: 5 GiB is 0x140000000, so
      // Offset is 0x40000000 and OffsetHigh is 1.
      DWORD Offset;
      DWORD OffsetHigh;
    };
    PVOID Pointer;
  };
  HANDLE hEvent;
} OVERLAPPED, *LPOVERLAPPED;

typedef struct _WIN32_FIND_DATAW {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  // The high half comes before the low one, the reverse of FILETIME, so build the size as
  // ((ULONGLONG)nFileSizeHigh << 32) | nFileSizeLow and do not copy the pair as one integer.
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
  DWORD dwReserved0;
  DWORD dwReserved1;
  // Holds the bare name without its folder, so callers must join it to the folder they searched
  // before opening the file.
  WCHAR cFileName[MAX_PATH];
  WCHAR cAlternateFileName[14];
} WIN32_FIND_DATAW, *PWIN32_FIND_DATAW, *LPWIN32_FIND_DATAW;
typedef WIN32_FIND_DATAW WIN32_FIND_DATA;
typedef LPWIN32_FIND_DATAW LPWIN32_FIND_DATA;

typedef enum _GET_FILEEX_INFO_LEVELS { GetFileExInfoStandard, GetFileExMaxInfoLevel } GET_FILEEX_INFO_LEVELS;
typedef struct _WIN32_FILE_ATTRIBUTE_DATA {
  DWORD dwFileAttributes;
  FILETIME ftCreationTime;
  FILETIME ftLastAccessTime;
  FILETIME ftLastWriteTime;
  DWORD nFileSizeHigh;
  DWORD nFileSizeLow;
} WIN32_FILE_ATTRIBUTE_DATA, *LPWIN32_FILE_ATTRIBUTE_DATA;

typedef DWORD(CALLBACK* LPPROGRESS_ROUTINE)(LARGE_INTEGER TotalFileSize, LARGE_INTEGER TotalBytesTransferred,
                                            LARGE_INTEGER StreamSize, LARGE_INTEGER StreamBytesTransferred,
                                            DWORD dwStreamNumber, DWORD dwCallbackReason, HANDLE hSourceFile,
                                            HANDLE hDestinationFile, LPVOID lpData);

// Paths are UTF-16 POSIX paths; '\\' is taken as '/'. Share modes are enforced between the
// opens of this process (by file identity).
HANDLE WINAPI CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode,
                          LPSECURITY_ATTRIBUTES lpSecurityAttributes, DWORD dwCreationDisposition,
                          DWORD dwFlagsAndAttributes, HANDLE hTemplateFile);
// Reading at the end of a file succeeds with a count of 0, so a read loop must stop on the count
// as well as on FALSE.
BOOL WINAPI ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
                     LPOVERLAPPED lpOverlapped);
BOOL WINAPI WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
                      LPOVERLAPPED lpOverlapped);
// With a null lpDistanceToMoveHigh the distance is a signed 32-bit value. Otherwise the high part
// goes in through that pointer and the new position's high part comes back there; SetFilePointerEx
// avoids the split.
DWORD WINAPI SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod);
BOOL WINAPI SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                             DWORD dwMoveMethod);
// Cuts or extends the file at the current file pointer, so move the pointer to the wanted length
// first.
BOOL WINAPI SetEndOfFile(HANDLE hFile);
DWORD WINAPI GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh);
BOOL WINAPI GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize);
DWORD WINAPI GetFileType(HANDLE hFile);
BOOL WINAPI GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime,
                        LPFILETIME lpLastWriteTime);
BOOL WINAPI SetFileTime(HANDLE hFile, const FILETIME* lpCreationTime, const FILETIME* lpLastAccessTime,
                        const FILETIME* lpLastWriteTime);
BOOL WINAPI FlushFileBuffers(HANDLE hFile);
DWORD WINAPI GetFileAttributesW(LPCWSTR lpFileName);
// For GetFileExInfoStandard, lpFileInformation must point to a WIN32_FILE_ATTRIBUTE_DATA; the
// untyped pointer leaves that match to the caller.
BOOL WINAPI GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation);
// Replaces the whole attribute set, so to change one bit read the current attributes, alter them
// and write them back.
BOOL WINAPI SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes);
BOOL WINAPI CreateDirectoryW(LPCWSTR lpPathName, LPSECURITY_ATTRIBUTES lpSecurityAttributes);
BOOL WINAPI RemoveDirectoryW(LPCWSTR lpPathName);
BOOL WINAPI DeleteFileW(LPCWSTR lpFileName);
BOOL WINAPI MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName);
BOOL WINAPI MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags);
BOOL WINAPI MoveFileWithProgressW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName,
                                  LPPROGRESS_ROUTINE lpProgressRoutine, LPVOID lpData, DWORD dwFlags);
// TRUE protects an existing target, the opposite sense of MOVEFILE_REPLACE_EXISTING, which permits
// replacing it.
BOOL WINAPI CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists);
BOOL WINAPI CopyFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, LPPROGRESS_ROUTINE lpProgressRoutine,
                        LPVOID lpData, LPBOOL pbCancel, DWORD dwCopyFlags);
// Failure is INVALID_HANDLE_VALUE, not null. Success has already filled in the first entry, so use
// it before calling FindNextFileW or it is skipped.
HANDLE WINAPI FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData);
BOOL WINAPI FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData);
// Search handles are closed here, not with CloseHandle.
BOOL WINAPI FindClose(HANDLE hFindFile);
// lpFilePart receives a pointer into lpBuffer, so it is good only as long as that buffer is.
DWORD WINAPI GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart);
DWORD WINAPI GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer);
// With uUnique 0 the call picks a free name and creates the file, which the caller must delete;
// another value only forms a name. The buffer must hold MAX_PATH characters.
UINT WINAPI GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName);
DWORD WINAPI GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer);
// The current directory belongs to the process, so a change also affects relative paths used by
// other threads.
BOOL WINAPI SetCurrentDirectoryW(LPCWSTR lpPathName);
// "$XDG_DATA_HOME/Orvane/Windows" (default ~/.local/share/Orvane/Windows); not created.
UINT WINAPI GetWindowsDirectoryW(LPWSTR lpBuffer, UINT uSize);
UINT WINAPI GetSystemDirectoryW(LPWSTR lpBuffer, UINT uSize);
BOOL WINAPI GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                                PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes);

#define CreateFile CreateFileW
#define GetFileAttributes GetFileAttributesW
#define GetFileAttributesEx GetFileAttributesExW
#define SetFileAttributes SetFileAttributesW
#define CreateDirectory CreateDirectoryW
#define RemoveDirectory RemoveDirectoryW
#define DeleteFile DeleteFileW
#define MoveFile MoveFileW
#define MoveFileEx MoveFileExW
#define MoveFileWithProgress MoveFileWithProgressW
#define CopyFile CopyFileW
#define CopyFileEx CopyFileExW
#define FindFirstFile FindFirstFileW
#define FindNextFile FindNextFileW
#define GetFullPathName GetFullPathNameW
#define GetTempPath GetTempPathW
#define GetTempFileName GetTempFileNameW
#define GetCurrentDirectory GetCurrentDirectoryW
#define SetCurrentDirectory SetCurrentDirectoryW
#define GetWindowsDirectory GetWindowsDirectoryW
#define GetSystemDirectory GetSystemDirectoryW
#define GetDiskFreeSpaceEx GetDiskFreeSpaceExW

// ---- File mappings ----
#define FILE_MAP_COPY 0x0001
// Views opened with FILE_MAP_COPY take writes in private pages instead; only this access carries
// them to the mapped file or shared memory.
#define FILE_MAP_WRITE 0x0002
#define FILE_MAP_READ 0x0004
#define FILE_MAP_ALL_ACCESS 0x000F001F
#define SEC_COMMIT 0x08000000
// hFile INVALID_HANDLE_VALUE gives memory of the given size (named ones are shared with other
// processes of this user); a file handle maps that file (size 0 = the file's size).
HANDLE WINAPI CreateFileMappingW(HANDLE hFile, LPSECURITY_ATTRIBUTES lpFileMappingAttributes, DWORD flProtect,
                                 DWORD dwMaximumSizeHigh, DWORD dwMaximumSizeLow, LPCWSTR lpName);
HANDLE WINAPI OpenFileMappingW(DWORD dwDesiredAccess, BOOL bInheritHandle, LPCWSTR lpName);
// The two offset halves form one 64-bit position, which must be a multiple of
// dwAllocationGranularity from GetSystemInfo. A size of 0 maps from there to the end of the
// mapping.
LPVOID WINAPI MapViewOfFile(HANDLE hFileMappingObject, DWORD dwDesiredAccess, DWORD dwFileOffsetHigh,
                            DWORD dwFileOffsetLow, SIZE_T dwNumberOfBytesToMap);
BOOL WINAPI UnmapViewOfFile(LPCVOID lpBaseAddress);
#define CreateFileMapping CreateFileMappingW
#define OpenFileMapping OpenFileMappingW

// ---- Modules ----
// "Name.dll" loads "Name.so" from the same folder; a bare name is looked up in the
// executable's folder first. Other stand-ins may register built-in modules (see README).
#define LOAD_LIBRARY_AS_DATAFILE 0x00000002
#define DONT_RESOLVE_DLL_REFERENCES 0x00000001
#define LOAD_WITH_ALTERED_SEARCH_PATH 0x00000008
#define LOAD_LIBRARY_SEARCH_DEFAULT_DIRS 0x00001000
HMODULE WINAPI LoadLibraryW(LPCWSTR lpLibFileName);
HMODULE WINAPI LoadLibraryExW(LPCWSTR lpLibFileName, HANDLE hFile, DWORD dwFlags);
HMODULE WINAPI LoadLibraryA(LPCSTR lpLibFileName);
// Balances one successful LoadLibrary call. After the last one, function pointers from
// GetProcAddress into that module must not be called.
BOOL WINAPI FreeLibrary(HMODULE hLibModule);
FARPROC WINAPI GetProcAddress(HMODULE hModule, LPCSTR lpProcName);
// Does not add a reference, so the result must not be passed to FreeLibrary.
HMODULE WINAPI GetModuleHandleW(LPCWSTR lpModuleName);  // NULL: the executable
// A path that does not fit is cut off and nSize is returned, so treat a result equal to nSize as a
// truncated name.
DWORD WINAPI GetModuleFileNameW(HMODULE hModule, LPWSTR lpFilename, DWORD nSize);
#define LoadLibrary LoadLibraryW
#define LoadLibraryEx LoadLibraryExW
#define GetModuleHandle GetModuleHandleW
#define GetModuleFileName GetModuleFileNameW


// ---- Debugging, errors and system information ----
// Written to standard error when ORVANE_TRACE is set, dropped otherwise.
void WINAPI OutputDebugStringW(LPCWSTR lpOutputString);
void WINAPI OutputDebugStringA(LPCSTR lpOutputString);
#define OutputDebugString OutputDebugStringW
BOOL WINAPI IsDebuggerPresent();
#define SEM_FAILCRITICALERRORS 0x0001
#define SEM_NOGPFAULTERRORBOX 0x0002
#define SEM_NOALIGNMENTFAULTEXCEPT 0x0004
#define SEM_NOOPENFILEERRORBOX 0x8000
// Replaces the whole mode and returns the previous one. To add a flag, pass GetErrorMode() | flag;
// to undo it, pass the returned value.
UINT WINAPI SetErrorMode(UINT uMode);

// ---- Unhandled exceptions ----
// A fault (SIGSEGV, SIGBUS, SIGFPE, SIGILL) or abort (SIGABRT, also what an uncaught C++ exception
// ends in) outside a fault guard (FaultGuard.h) reaches the filter on the thread that raised it.
// EXCEPTION_EXECUTE_HANDLER and EXCEPTION_CONTINUE_SEARCH end the process by that signal;
// EXCEPTION_CONTINUE_EXECUTION returns to the faulting instruction.
#define EXCEPTION_MAXIMUM_PARAMETERS 15
#define EXCEPTION_ACCESS_VIOLATION 0xC0000005u
#define EXCEPTION_IN_PAGE_ERROR 0xC0000006u
#define EXCEPTION_ILLEGAL_INSTRUCTION 0xC000001Du
#define EXCEPTION_FLT_DIVIDE_BY_ZERO 0xC000008Eu
#define EXCEPTION_FLT_INVALID_OPERATION 0xC0000090u
#define EXCEPTION_INT_DIVIDE_BY_ZERO 0xC0000094u
#define EXCEPTION_INT_OVERFLOW 0xC0000095u
#define EXCEPTION_STACK_OVERFLOW 0xC00000FDu
#define STATUS_FATAL_APP_EXIT 0x40000015u  // abort()
#define EXCEPTION_EXECUTE_HANDLER 1
#define EXCEPTION_CONTINUE_SEARCH 0
#define EXCEPTION_CONTINUE_EXECUTION (-1)
typedef struct _EXCEPTION_RECORD {
  DWORD ExceptionCode;
  DWORD ExceptionFlags;
  struct _EXCEPTION_RECORD* ExceptionRecord;
  PVOID ExceptionAddress;
  DWORD NumberParameters;
  ULONG_PTR ExceptionInformation[EXCEPTION_MAXIMUM_PARAMETERS];  // access violations: [0] 0, [1] address
} EXCEPTION_RECORD, *PEXCEPTION_RECORD;
// Only the registers a report names; Signal is the POSIX signal behind the exception.
typedef struct _CONTEXT {
  DWORD64 Rip;
  DWORD64 Rsp;
  DWORD64 Rbp;
  DWORD Signal;
} CONTEXT, *PCONTEXT;
// A filter can pass this pointer on unchanged as ExceptionPointers of
// MINIDUMP_EXCEPTION_INFORMATION to have the fault reported.
typedef struct _EXCEPTION_POINTERS {
  PEXCEPTION_RECORD ExceptionRecord;
  PCONTEXT ContextRecord;
} EXCEPTION_POINTERS, *PEXCEPTION_POINTERS;
// As the filter runs on the faulting thread, locks that thread held are still held; waiting for
// one of them, the heap's included, can hang the process instead of ending it.
typedef LONG(WINAPI* PTOP_LEVEL_EXCEPTION_FILTER)(PEXCEPTION_POINTERS ExceptionInfo);
typedef PTOP_LEVEL_EXCEPTION_FILTER LPTOP_LEVEL_EXCEPTION_FILTER;
// Returns the filter set before; NULL removes the filter.
LPTOP_LEVEL_EXCEPTION_FILTER WINAPI SetUnhandledExceptionFilter(LPTOP_LEVEL_EXCEPTION_FILTER lpTopLevelExceptionFilter);
// "kernel32.dll" (LoadLibraryW) also serves GetProcessUserModeExceptionPolicy and
// SetProcessUserModeExceptionPolicy (flag PROCESS_CALLBACK_FILTER_ENABLED, kept as a value).
#define PROCESS_CALLBACK_FILTER_ENABLED 0x1

// The process's command line, arguments quoted as Windows does; the text lives as long as the process.
LPWSTR WINAPI GetCommandLineW();
#define GetCommandLine GetCommandLineW

// lpBuffer is then really the address of an LPWSTR variable, cast to LPWSTR, and nSize becomes the
// smallest size to allocate.
#define FORMAT_MESSAGE_ALLOCATE_BUFFER 0x00000100
// Use it when no arguments are supplied: without it, a %1 in the text would be looked up in
// Arguments.
#define FORMAT_MESSAGE_IGNORE_INSERTS 0x00000200
#define FORMAT_MESSAGE_FROM_STRING 0x00000400
#define FORMAT_MESSAGE_FROM_HMODULE 0x00000800
#define FORMAT_MESSAGE_FROM_SYSTEM 0x00001000
// Arguments is then an array of pointer-sized values cast to va_list*, not a real va_list.
#define FORMAT_MESSAGE_ARGUMENT_ARRAY 0x00002000
#define FORMAT_MESSAGE_MAX_WIDTH_MASK 0x000000FF
#ifndef LANG_NEUTRAL
#define LANG_NEUTRAL 0x00
#endif
#ifndef LANG_ENGLISH
#define LANG_ENGLISH 0x09
#endif
#ifndef SUBLANG_NEUTRAL
#define SUBLANG_NEUTRAL 0x00
#endif
#ifndef SUBLANG_DEFAULT
#define SUBLANG_DEFAULT 0x01
#endif
#ifndef SUBLANG_SYS_DEFAULT
#define SUBLANG_SYS_DEFAULT 0x02
#endif
#ifndef MAKELANGID
// The sublanguage goes above the low ten bits: MAKELANGID(LANG_ENGLISH, SUBLANG_DEFAULT) is (1 <<
// 10) | 9 = 0x409.
#define MAKELANGID(p, s) ((((WORD)(s)) << 10) | (WORD)(p))
#endif
// System texts are the English ones of the common codes (also as FACILITY_WIN32 HRESULTs);
// inserts %1..%99 take strings (or !d! !u! !x! numbers), %n is a line break, %% a percent.
// With FORMAT_MESSAGE_ALLOCATE_BUFFER, lpBuffer receives a LocalAlloc block (free with LocalFree).
DWORD WINAPI FormatMessageW(DWORD dwFlags, LPCVOID lpSource, DWORD dwMessageId, DWORD dwLanguageId, LPWSTR lpBuffer,
                            DWORD nSize, va_list* Arguments);
#define FormatMessage FormatMessageW
UINT WINAPI GetErrorMode();

typedef struct _OSVERSIONINFOW {
  // Set by the caller before GetVersionExW to show which structure it passed: five DWORDs and 128
  // WCHARs make 276 bytes here.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
} OSVERSIONINFOW, *POSVERSIONINFOW, *LPOSVERSIONINFOW, OSVERSIONINFO, *LPOSVERSIONINFO;
typedef struct _OSVERSIONINFOEXW {
  // 284 for this form: the 276 bytes of OSVERSIONINFOW, laid out the same, then three WORDs and
  // two BYTEs. The shared beginning is what lets a pointer to it be cast to LPOSVERSIONINFOW.
  DWORD dwOSVersionInfoSize;
  DWORD dwMajorVersion;
  DWORD dwMinorVersion;
  DWORD dwBuildNumber;
  DWORD dwPlatformId;
  WCHAR szCSDVersion[128];
  WORD wServicePackMajor;
  WORD wServicePackMinor;
  WORD wSuiteMask;
  BYTE wProductType;
  BYTE wReserved;
} OSVERSIONINFOEXW, *POSVERSIONINFOEXW, *LPOSVERSIONINFOEXW, OSVERSIONINFOEX;
#define VER_PLATFORM_WIN32_NT 2
#define VER_NT_WORKSTATION 0x0000001
// Reports Windows 10.0 (build 19045); dwOSVersionInfoSize must be 276 or 284.
BOOL WINAPI GetVersionExW(LPOSVERSIONINFOW lpVersionInformation);
#define GetVersionEx GetVersionExW

typedef struct _SYSTEM_INFO {
  union {
    DWORD dwOemId;
    struct {
      WORD wProcessorArchitecture;
      WORD wReserved;
    };
  };
  DWORD dwPageSize;
  LPVOID lpMinimumApplicationAddress;
  LPVOID lpMaximumApplicationAddress;
  // One bit for each processor, so it can describe no more than 64 in a 64-bit process.
  DWORD_PTR dwActiveProcessorMask;
  DWORD dwNumberOfProcessors;
  DWORD dwProcessorType;
  DWORD dwAllocationGranularity;
  WORD wProcessorLevel;
  WORD wProcessorRevision;
} SYSTEM_INFO, *LPSYSTEM_INFO;
#define PROCESSOR_ARCHITECTURE_AMD64 9
#define PROCESSOR_ARCHITECTURE_ARM64 12
void WINAPI GetSystemInfo(LPSYSTEM_INFO lpSystemInfo);
void WINAPI GetNativeSystemInfo(LPSYSTEM_INFO lpSystemInfo);

typedef struct _MEMORYSTATUSEX {
  // The caller sets this to sizeof(MEMORYSTATUSEX) before GlobalMemoryStatusEx: two DWORDs and
  // seven 8-byte counts, 64 bytes.
  DWORD dwLength;
  DWORD dwMemoryLoad;
  DWORDLONG ullTotalPhys;
  DWORDLONG ullAvailPhys;
  DWORDLONG ullTotalPageFile;
  DWORDLONG ullAvailPageFile;
  DWORDLONG ullTotalVirtual;
  DWORDLONG ullAvailVirtual;
  DWORDLONG ullAvailExtendedVirtual;
} MEMORYSTATUSEX, *LPMEMORYSTATUSEX;
BOOL WINAPI GlobalMemoryStatusEx(LPMEMORYSTATUSEX lpBuffer);
