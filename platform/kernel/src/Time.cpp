// Clocks, sleeps, SYSTEMTIME/FILETIME conversions and the multimedia timer.
#include <errno.h>
#include <string.h>
#include <time.h>

#include <atomic>
#include <map>
#include <thread>

#include "KernelClock.h"
#include "KernelObject.h"

namespace {

// 100 ns intervals between 1601-01-01 and 1970-01-01.
const int64_t kEpochDifference = 116444736000000000LL;
const int64_t kTicksPerSecond = 10000000LL;

uint64_t MonotonicNs() { return KernelClockNanoseconds(); }

// Splits the kernel clock's wall time so that tv_nsec is within 0..999999999 even before 1970,
// which the divisions by 100 and 1000000 in the callers rely on.
timespec WallTime() {
  int64_t ns = KernelClockWallNanoseconds();
  timespec ts;
  ts.tv_sec = (time_t)(ns / 1000000000ll);
  ts.tv_nsec = (long)(ns % 1000000000ll);
  // C++ division rounds towards zero, so -1 ns gives 0 s and -1 ns here; the borrow turns that
  // into -1 s and 999999999 ns.
  if (ts.tv_nsec < 0) {
    ts.tv_nsec += 1000000000l;
    --ts.tv_sec;
  }
  return ts;
}

int64_t ToTicks(const FILETIME& ft) { return (int64_t)(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime); }

void FromTicks(int64_t ticks, FILETIME* ft) {
  ft->dwLowDateTime = (DWORD)(uint64_t)ticks;
  ft->dwHighDateTime = (DWORD)((uint64_t)ticks >> 32);
}

// Days since 1970-01-01 of a proleptic Gregorian date, and back.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d) {
  // The year is counted from March, so January and February belong to the year before and the leap
  // day falls at the very end of a year.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const unsigned yoe = (unsigned)(y - era * 400);
  const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // 400 years have 146097 days, and 719468 days lie between 0000-03-01 and 1970-01-01. For
  // 1970-01-01 the year is 1969, era 4, yoe 369, doy 306 and doe 135080: 584388 + 135080 - 719468
  // = 0.
  return era * 146097 + (int64_t)doe - 719468;
}

void CivilFromDays(int64_t z, int64_t* y, unsigned* m, unsigned* d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const unsigned doe = (unsigned)(z - era * 146097);
  // Takes the leap days out before dividing by 365. On the last day of an era, 146096, this is
  // (146096 - 100 + 4 - 1) / 365 = 399, not 400.
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = (int64_t)yoe + era * 400 + (*m <= 2);
}

bool IsLeap(unsigned y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// The month must be 1 to 12, as it indexes the table unchecked.
unsigned DaysInMonth(unsigned y, unsigned m) {
  static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : days[m - 1];
}

void SystemTimeFromTm(const tm& t, unsigned ms, SYSTEMTIME* st) {
  st->wYear = (WORD)(t.tm_year + 1900);
  st->wMonth = (WORD)(t.tm_mon + 1);
  st->wDayOfWeek = (WORD)t.tm_wday;
  st->wDay = (WORD)t.tm_mday;
  st->wHour = (WORD)t.tm_hour;
  st->wMinute = (WORD)t.tm_min;
  st->wSecond = (WORD)t.tm_sec;
  st->wMilliseconds = (WORD)ms;
}

// The current bias from UTC in seconds (local - UTC).
long CurrentUtcOffset() {
  time_t now = time(nullptr);
  tm local;
  localtime_r(&now, &local);
  return local.tm_gmtoff;
}

}  // namespace

void WINAPI Sleep(DWORD dwMilliseconds) {
  if (dwMilliseconds == 0) {
    sched_yield();
    return;
  }
  // pause() returns once a signal handler has run, so only the loop keeps this sleep endless.
  if (dwMilliseconds == INFINITE) {
    for (;;) pause();
  }
  if (KernelClockIsDrivenByThisThread()) {
    KernelClockAdvance(dwMilliseconds);  // the test's own thread: the time passes at once
    return;
  }
  // A wait on nothing, so the time-out runs on the kernel clock (a test's clock moves it).
  KernelWaitAny(0, nullptr, dwMilliseconds, [](void*) { return false; }, nullptr);
}

DWORD WINAPI SleepEx(DWORD dwMilliseconds, BOOL) {
  Sleep(dwMilliseconds);
  return 0;
}

// The cast wraps to 0 after 2^32 ms, about 49.7 days; callers must compare times by unsigned
// subtraction.
DWORD WINAPI GetTickCount() { return (DWORD)(MonotonicNs() / 1000000ull); }
ULONGLONG WINAPI GetTickCount64() { return MonotonicNs() / 1000000ull; }
DWORD WINAPI timeGetTime() { return GetTickCount(); }
MMRESULT WINAPI timeBeginPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }
MMRESULT WINAPI timeEndPeriod(UINT uPeriod) { return uPeriod == 0 ? TIMERR_NOCANDO : TIMERR_NOERROR; }

BOOL WINAPI QueryPerformanceCounter(LARGE_INTEGER* lpPerformanceCount) {
  if (!lpPerformanceCount) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  // Counts are 100 ns long to match the frequency reported below; the two must change together.
  // 1500000000 ns gives 15000000 counts, and over 10000000 per second that is 1.5 s.
  lpPerformanceCount->QuadPart = (LONGLONG)(MonotonicNs() / 100ull);
  return TRUE;
}

BOOL WINAPI QueryPerformanceFrequency(LARGE_INTEGER* lpFrequency) {
  if (!lpFrequency) {
    SetLastError(ERROR_NOACCESS);
    return FALSE;
  }
  lpFrequency->QuadPart = kTicksPerSecond;
  return TRUE;
}

void WINAPI GetSystemTimeAsFileTime(LPFILETIME ft) {
  timespec ts = WallTime();
  FromTicks((int64_t)ts.tv_sec * kTicksPerSecond + ts.tv_nsec / 100 + kEpochDifference, ft);
}

void WINAPI GetSystemTime(LPSYSTEMTIME st) {
  timespec ts = WallTime();
  tm t;
  gmtime_r(&ts.tv_sec, &t);
  SystemTimeFromTm(t, (unsigned)(ts.tv_nsec / 1000000), st);
}

void WINAPI GetLocalTime(LPSYSTEMTIME st) {
  timespec ts = WallTime();
  tm t;
  localtime_r(&ts.tv_sec, &t);
  SystemTimeFromTm(t, (unsigned)(ts.tv_nsec / 1000000), st);
}

__time64_t _time64(__time64_t* timer) {
  __time64_t now = (__time64_t)WallTime().tv_sec;
  if (timer) *timer = now;
  return now;
}

errno_t _localtime64_s(struct tm* result, const __time64_t* timer) {
  if (!result || !timer || *timer < 0) {
    if (result) memset(result, 0xFF, sizeof(*result));  // as the C runtime leaves it: all fields -1
    return EINVAL;
  }
  time_t t = (time_t)*timer;
  if (!localtime_r(&t, result)) return EINVAL;
  return 0;
}

// mktime reads the fields as local time and also normalises them in the caller's structure.
__time64_t _mktime64(struct tm* timeptr) {
  if (!timeptr) return -1;
  return (__time64_t)mktime(timeptr);
}

BOOL WINAPI FileTimeToSystemTime(const FILETIME* lpFileTime, LPSYSTEMTIME st) {
  // With the top bit set the ticks would be negative as int64_t, and the division and remainder
  // below would give negative parts of a day.
  if (!lpFileTime || !st || (lpFileTime->dwHighDateTime & 0x80000000u)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t ticks = ToTicks(*lpFileTime);
  int64_t days = ticks / (86400 * kTicksPerSecond);
  int64_t rest = ticks % (86400 * kTicksPerSecond);
  int64_t y;
  unsigned m, d;
  // DaysFromCivil(1601, 1, 1) is -134774, which moves the day count from the FILETIME epoch to the
  // 1970 one.
  CivilFromDays(days + DaysFromCivil(1601, 1, 1), &y, &m, &d);
  st->wYear = (WORD)y;
  st->wMonth = (WORD)m;
  st->wDay = (WORD)d;
  st->wDayOfWeek = (WORD)((days + 1) % 7);  // 1601-01-01 was a Monday
  st->wHour = (WORD)(rest / (3600 * kTicksPerSecond));
  st->wMinute = (WORD)(rest / (60 * kTicksPerSecond) % 60);
  st->wSecond = (WORD)(rest / kTicksPerSecond % 60);
  st->wMilliseconds = (WORD)(rest / 10000 % 1000);
  return TRUE;
}

BOOL WINAPI SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME lpFileTime) {
  // The month is tested before DaysInMonth uses it, so this order must stay. wDayOfWeek is not
  // looked at. 30827 is the last whole year whose ticks fit in a signed 64-bit number.
  if (!st || !lpFileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12 ||
      st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59 ||
      st->wSecond > 59 || st->wMilliseconds > 999) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) - DaysFromCivil(1601, 1, 1);
  int64_t seconds = days * 86400 + st->wHour * 3600 + st->wMinute * 60 + st->wSecond;
  FromTicks(seconds * kTicksPerSecond + (int64_t)st->wMilliseconds * 10000, lpFileTime);
  return TRUE;
}

// Applies the offset in force now, whatever the date of the file time, so a winter time converted
// in summer gets the summer offset. At UTC+2 it adds 7200 * 10000000 ticks.
BOOL WINAPI FileTimeToLocalFileTime(const FILETIME* lpFileTime, LPFILETIME lpLocalFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromTicks(ToTicks(*lpFileTime) + (int64_t)CurrentUtcOffset() * kTicksPerSecond, lpLocalFileTime);
  return TRUE;
}

BOOL WINAPI LocalFileTimeToFileTime(const FILETIME* lpLocalFileTime, LPFILETIME lpFileTime) {
  if (!lpFileTime || !lpLocalFileTime) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  FromTicks(ToTicks(*lpLocalFileTime) - (int64_t)CurrentUtcOffset() * kTicksPerSecond, lpFileTime);
  return TRUE;
}

// Only the host's own zone is served, so a zone argument is refused. Unlike
// FileTimeToLocalFileTime, localtime_r applies the offset that holds on the given date.
BOOL WINAPI SystemTimeToTzSpecificLocalTime(const void* lpTimeZoneInformation, const SYSTEMTIME* lpUniversalTime,
                                            LPSYSTEMTIME lpLocalTime) {
  FILETIME ft;
  if (lpTimeZoneInformation || !lpLocalTime || !SystemTimeToFileTime(lpUniversalTime, &ft)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  time_t seconds = (time_t)((ToTicks(ft) - kEpochDifference) / kTicksPerSecond);
  tm local;
  localtime_r(&seconds, &local);
  SystemTimeFromTm(local, lpUniversalTime->wMilliseconds, lpLocalTime);
  return TRUE;
}

BOOL WINAPI TzSpecificLocalTimeToSystemTime(const void* lpTimeZoneInformation, const SYSTEMTIME* lpLocalTime,
                                            LPSYSTEMTIME lpUniversalTime) {
  // Filled only because the conversion validates the fields and rejects a null input; its value is
  // not used.
  FILETIME check;
  if (lpTimeZoneInformation || !lpUniversalTime || !SystemTimeToFileTime(lpLocalTime, &check)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  tm local{};
  local.tm_year = lpLocalTime->wYear - 1900;
  local.tm_mon = lpLocalTime->wMonth - 1;
  local.tm_mday = lpLocalTime->wDay;
  local.tm_hour = lpLocalTime->wHour;
  local.tm_min = lpLocalTime->wMinute;
  local.tm_sec = lpLocalTime->wSecond;
  // -1 lets mktime decide whether daylight saving applies on that date; 0 would read a summer time
  // as standard time.
  local.tm_isdst = -1;
  time_t seconds = mktime(&local);
  tm utc;
  gmtime_r(&seconds, &utc);
  SystemTimeFromTm(utc, lpLocalTime->wMilliseconds, lpUniversalTime);
  return TRUE;
}

// Compares as unsigned, so values with the top bit set sort last, though FileTimeToSystemTime
// rejects them.
LONG WINAPI CompareFileTime(const FILETIME* a, const FILETIME* b) {
  uint64_t x = ((uint64_t)a->dwHighDateTime << 32) | a->dwLowDateTime;
  uint64_t y = ((uint64_t)b->dwHighDateTime << 32) | b->dwLowDateTime;
  return x < y ? -1 : (x > y ? 1 : 0);
}

// ---- Multimedia timer: one thread per timer event ----

namespace {

// Shared by the map, the timer's thread and a killer. g_mediaLock guards killed and
// callbackThread; the other fields are set before the thread starts and not changed afterwards.
struct CMediaTimer {
  UINT id;
  UINT delay;
  LPTIMECALLBACK proc;
  DWORD_PTR user;
  bool periodic;
  bool killed = false;
  DWORD callbackThread = 0;  // the thread running it
  uint64_t next = 0;         // kernel clock time of the next call, counted from timeSetEvent
};

// Never destroyed: timer threads may still be ending while the process exits.
std::mutex& g_mediaLock = *new std::mutex;
// One condition serves the timer threads and the callers of timeKillEvent, so signals go to all
// and each waiter tests its own condition again.
std::condition_variable& g_mediaCv = *new std::condition_variable;
// An entry stays until its thread is done with the last callback; timeKillEvent waits for it to
// vanish.
std::map<UINT, std::shared_ptr<CMediaTimer>>& g_mediaTimers = *new std::map<UINT, std::shared_ptr<CMediaTimer>>;
UINT g_nextMediaId = 1;

// Body of a timer's thread. The pointer is taken by value, so the timer outlives its removal from
// the map.
void RunMediaTimer(std::shared_ptr<CMediaTimer> timer) {
  const uint64_t period = (uint64_t)timer->delay * 1000000ull;
  uint64_t next = timer->next;
  std::unique_lock<std::mutex> lock(g_mediaLock);
  timer->callbackThread = GetCurrentThreadId();
  for (;;) {
    // Woken by a kill or a move of the manual clock; due when the kernel clock says so.
    while (!timer->killed && KernelClockNanoseconds() < next)
      g_mediaCv.wait_until(lock, KernelClockRealDeadline(next));
    if (timer->killed) break;
    // The callback runs unlocked because it may call timeSetEvent or timeKillEvent, which take
    // this same non-recursive mutex.
    lock.unlock();
    timer->proc(timer->id, 0, timer->user, 0, 0);
    lock.lock();
    if (!timer->periodic || timer->killed) break;
    // Counts from the last due time, not from the end of the callback, so periods do not drift.
    // With a 10 ms delay, a call due at 100 ms is followed by one at 110; if the callback ends at
    // 135, the next runs at 135 and the one after is due at 145.
    next += period;
    uint64_t now = KernelClockNanoseconds();
    if (next < now) next = now;  // a slow callback does not cause a burst
  }
  // Also reached by a timer killed before its first call, so a waiting killer is released in that
  // case too.
  g_mediaTimers.erase(timer->id);
  timer->callbackThread = 0;
  g_mediaCv.notify_all();
}

}  // namespace

// Call this after the clock has moved and without holding g_mediaLock. Passing through the lock
// makes sure that a timer thread which has just read the old time is already waiting; otherwise it
// could miss the signal.
void KernelClockNotifyTimers() {
  { std::lock_guard<std::mutex> lock(g_mediaLock); }
  g_mediaCv.notify_all();
}

// Returns 0 on failure. A zero delay is refused, and the resolution argument is ignored.
MMRESULT WINAPI timeSetEvent(UINT uDelay, UINT, LPTIMECALLBACK lpTimeProc, DWORD_PTR dwUser, UINT fuEvent) {
  if (!lpTimeProc || uDelay == 0) return 0;
  auto timer = std::make_shared<CMediaTimer>();
  timer->delay = uDelay;
  timer->proc = lpTimeProc;
  timer->user = dwUser;
  timer->periodic = (fuEvent & TIME_PERIODIC) != 0;
  // Taken here rather than in the thread, so the time the thread needs to start does not postpone
  // the first call.
  timer->next = KernelClockNanoseconds() + (uint64_t)uDelay * 1000000ull;
  {
    std::lock_guard<std::mutex> lock(g_mediaLock);
    // The entry must exist before the thread starts, so that the callback, or a kill right after
    // this call, can find the id.
    timer->id = g_nextMediaId++;
    // After a wrap the ids skip 0, which means failure to the caller.
    if (g_nextMediaId == 0) g_nextMediaId = 1;
    g_mediaTimers[timer->id] = timer;
  }
  std::thread(RunMediaTimer, timer).detach();
  return timer->id;
}

MMRESULT WINAPI timeKillEvent(UINT uTimerID) {
  std::unique_lock<std::mutex> lock(g_mediaLock);
  auto it = g_mediaTimers.find(uTimerID);
  // An expired one-shot timer, an unknown id and a second kill end alike here.
  if (it == g_mediaTimers.end() || it->second->killed) return MMSYSERR_INVALPARAM;
  // Keeps the timer alive while the wait below lets its thread erase the map entry.
  auto timer = it->second;
  timer->killed = true;
  g_mediaCv.notify_all();
  // Waits for a callback in progress, unless the callback itself kills its timer.
  if (timer->callbackThread != GetCurrentThreadId())
    g_mediaCv.wait(lock, [&] { return g_mediaTimers.find(uTimerID) == g_mediaTimers.end(); });
  return TIMERR_NOERROR;
}
