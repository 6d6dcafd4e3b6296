/*
 * Checks Win32-style arithmetic, random numbers, rounding control, memory, clock, timer and
 * system-information calls against fixed expected results. Most tests work on live state, while
 * the clock and multimedia timer tests hold a CTestClock and move time by hand. The random seed
 * and rounding mode belong to a thread, so those tests start further threads to show that a
 * setting stays where it was made. The timer callback reports back through the shared g_ticks and
 * g_tickEvent, which must be reset before the timer starts.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdint>
#include <thread>
#include <vector>
#include "support/TestClock.h"

// A result of -1 is ambiguous: {-1, 1, 2} is -0.5 rounded away from zero, while {7, 3, 0} fails on
// its zero divisor. The product needs more than 32 bits, as 1000000 * 1000000 / 1000 still fits.
// 0x40000000 * 4 / 2 is 2^31, one too large, but its negative is exactly INT32_MIN and passes.
TEST(MulDiv, RoundsHalvesAwayFromZeroAndFailsOnOverflow) {
  struct Case {
    int a, b, c, expected;
  } cases[] = {
      {1, 1, 2, 1},       {-1, 1, 2, -1},     {3, 1, 2, 2},      {5, 1, -2, -3},    {-5, -1, 2, 3},
      {1, 10, 4, 3},      {3, 10, 4, 8},      {2, 10, 4, 5},     {10, 10, 3, 33},   {0, 0, 1, 0},
      {7, 3, 0, -1},      {0, 0, 0, -1},      {0x7FFFFFFF, 2, 2, 0x7FFFFFFF},
      {0x7FFFFFFF, 2, 1, -1},                  {0x40000000, 4, 2, -1},
      {-0x40000000, 4, 2, INT32_MIN},          {255, 128, 255, 128},
      {1000000, 1000000, 1000, 1000000000},
  };
  for (const Case& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.expected) << c.a << "*" << c.b << "/" << c.c;
}

TEST(CrtRand, MatchesTheWindowsSequencePerThread) {
  crt_srand(1);
  const int expected[] = {41, 18467, 6334, 26500, 19169};
  for (int value : expected) EXPECT_EQ(crt_rand(), value);
  std::vector<int> other;
  // The main thread has already drawn five values, so a shared state would give this thread
  // something other than 41 and 18467.
  std::thread t([&] {
    for (int i = 0; i < 2; ++i) other.push_back(crt_rand());  // its own default seed 1
  });
  t.join();
  EXPECT_EQ(other, (std::vector<int>{41, 18467}));
  crt_srand(1);
  EXPECT_EQ(crt_rand(), 41);
  for (int i = 0; i < 1000; ++i) {
    int value = crt_rand();
    ASSERT_GE(value, 0);
    ASSERT_LE(value, CRT_RAND_MAX);
  }
}

// A block of values is the sequence the single calls give, and leaves the state where they do.
TEST(CrtRand, FillGivesTheSameSequence) {
  for (int n : {0, 1, 7, 8, 9, 23, 1000}) {
    crt_srand(7);
    // want holds one value more than got. That extra value is what the first single call after the
    // fill must return, so for n = 0 the fill must leave the state untouched.
    std::vector<int> want(size_t(n) + 1), got(static_cast<size_t>(n));
    for (int& v : want) v = crt_rand();
    crt_srand(7);
    crt_rand_fill(got.data(), n);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin())) << n;
    EXPECT_EQ(crt_rand(), want.back()) << n;
  }
}

TEST(ControlFp, SwitchesTheThreadRoundingMode) {
  // A zero mask changes no bits, so this call only reads the control word.
  unsigned start = _controlfp(0, 0);
  EXPECT_EQ(start & _MCW_RC, (unsigned)_RC_NEAR);
  // volatile forces the rounding to happen at run time; a constant folded by the compiler would
  // ignore the mode set below.
  volatile double half = 2.5, minus = -1.5;
  struct Case {
    unsigned mode;
    // Nearest mode rounds ties to even, so 2.5 gives 2 and -1.5 gives -2. Rounding down gives the
    // same pair, so only the mode read back tells these two apart.
    long atHalf, atMinus;
  } cases[] = {{_RC_NEAR, 2, -2}, {_RC_DOWN, 2, -2}, {_RC_UP, 3, -1}, {_RC_CHOP, 2, -1}};
  for (const Case& c : cases) {
    unsigned current = 0;
    EXPECT_EQ(_controlfp_s(&current, c.mode, _MCW_RC), 0);
    EXPECT_EQ(current & _MCW_RC, c.mode);
    EXPECT_EQ(lrint(half), c.atHalf) << c.mode;
    EXPECT_EQ(lrint(minus), c.atMinus) << c.mode;
  }
  // Threads start with the default mode, whatever their creator uses.
  unsigned inOther = 1;
  // The loop left this thread in _RC_CHOP, so an inherited mode would show up in inOther.
  HANDLE t = CreateThread(
      nullptr, 0, [](LPVOID p) -> DWORD { *static_cast<unsigned*>(p) = _controlfp(0, 0) & _MCW_RC; return 0; },
      &inOther, 0, nullptr);
  WaitForSingleObject(t, INFINITE);
  CloseHandle(t);
  EXPECT_EQ(inOther, (unsigned)_RC_NEAR);
  // Later tests may run on this thread and would otherwise round by chopping. It also gives the
  // next check a known starting mode.
  _controlfp(_RC_NEAR, _MCW_RC);
  std::thread down([] { _controlfp(_RC_DOWN, _MCW_RC); });
  down.join();
  EXPECT_EQ(_controlfp(0, 0) & _MCW_RC, (unsigned)_RC_NEAR);  // per thread
  EXPECT_TRUE(_isnan(NAN));
  EXPECT_FALSE(_finite(INFINITY));
  EXPECT_TRUE(_finite(1.0));
}

TEST(AlignedMalloc, HonoursTheAlignment) {
  for (size_t alignment : {16, 64, 4096}) {
    void* block = _aligned_malloc(100, alignment);
    ASSERT_NE(block, nullptr);
    EXPECT_EQ((uintptr_t)block % alignment, 0u);
    _aligned_free(block);
  }
  // 24 is not a power of two, so the request is refused however small the block is.
  EXPECT_EQ(_aligned_malloc(10, 24), nullptr);
  _aligned_free(nullptr);
  void* page = VirtualAlloc(nullptr, 1024, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE);
  ASSERT_NE(page, nullptr);
  static_cast<char*>(page)[1023] = 1;
  EXPECT_TRUE(VirtualFree(page, 0, MEM_RELEASE));
}

TEST(FileTime, ConvertsBothWaysFrom1601) {
  SYSTEMTIME st{};
  // A FILETIME counts 100 ns units from the start of 1601, so zero is that very midnight.
  FILETIME zero{0, 0};
  ASSERT_TRUE(FileTimeToSystemTime(&zero, &st));
  EXPECT_EQ(st.wYear, 1601);
  EXPECT_EQ(st.wMonth, 1);
  EXPECT_EQ(st.wDay, 1);
  EXPECT_EQ(st.wDayOfWeek, 1);  // Monday

  // The third field is the day of the week, which the conversion ignores: 0 means Sunday, though
  // this day was a Thursday. 1601 to 1970 is 11644473600 seconds, times 10^7 units.
  SYSTEMTIME unix{1970, 1, 0, 1, 0, 0, 0, 0};
  FILETIME ft;
  ASSERT_TRUE(SystemTimeToFileTime(&unix, &ft));
  EXPECT_EQ(((uint64_t)ft.dwHighDateTime << 32) | ft.dwLowDateTime, 116444736000000000ull);

  SYSTEMTIME leap{2024, 2, 0, 29, 23, 59, 58, 999};
  ASSERT_TRUE(SystemTimeToFileTime(&leap, &ft));
  SYSTEMTIME back{};
  ASSERT_TRUE(FileTimeToSystemTime(&ft, &back));
  EXPECT_EQ(back.wYear, 2024);
  EXPECT_EQ(back.wMonth, 2);
  EXPECT_EQ(back.wDay, 29);
  EXPECT_EQ(back.wDayOfWeek, 4);  // Thursday
  EXPECT_EQ(back.wHour, 23);
  EXPECT_EQ(back.wMinute, 59);
  EXPECT_EQ(back.wSecond, 58);
  EXPECT_EQ(back.wMilliseconds, 999);

  // In order: no 29 February in 2023, month 13, a year before 1601, hour 24 and millisecond 1000.
  SYSTEMTIME invalid[] = {{2023, 2, 0, 29, 0, 0, 0, 0}, {2024, 13, 0, 1, 0, 0, 0, 0}, {1600, 12, 0, 31, 0, 0, 0, 0},
                          {2024, 1, 0, 1, 24, 0, 0, 0}, {2024, 1, 0, 1, 0, 0, 0, 1000}};
  for (const SYSTEMTIME& s : invalid) {
    SetLastError(0);
    EXPECT_FALSE(SystemTimeToFileTime(&s, &ft));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  }
  // With the top bit set the value is negative as a signed 64-bit number, which is out of range.
  FILETIME huge{0, 0x80000000u};
  EXPECT_FALSE(FileTimeToSystemTime(&huge, &st));

  FILETIME now, local, again;
  GetSystemTimeAsFileTime(&now);
  ASSERT_TRUE(FileTimeToLocalFileTime(&now, &local));
  ASSERT_TRUE(LocalFileTimeToFileTime(&local, &again));
  EXPECT_EQ(CompareFileTime(&now, &again), 0);
  FILETIME later = now;
  later.dwHighDateTime += 1;
  EXPECT_EQ(CompareFileTime(&now, &later), -1);
  EXPECT_EQ(CompareFileTime(&later, &now), 1);

  SYSTEMTIME utc, fromFt;
  GetSystemTime(&utc);
  FileTimeToSystemTime(&now, &fromFt);
  EXPECT_EQ(utc.wYear, fromFt.wYear);
  EXPECT_GE(utc.wYear, 2024);
}

TEST(Clocks, TickCountsAndPerformanceCounterAdvance) {
  CTestClock clock;  // every clock reads the same time source, so the steps are exact
  LARGE_INTEGER frequency, before, after;
  ASSERT_TRUE(QueryPerformanceFrequency(&frequency));
  EXPECT_EQ(frequency.QuadPart, 10000000);
  QueryPerformanceCounter(&before);
  DWORD tick = GetTickCount();
  ULONGLONG tick64 = GetTickCount64();
  EXPECT_EQ((DWORD)tick64, timeGetTime());
  CTestClock::Advance(30);
  QueryPerformanceCounter(&after);
  // One count is 100 ns, so 30 ms is 300000 counts, and 300000 * 1000 / 10000000 gives 30.
  EXPECT_EQ((after.QuadPart - before.QuadPart) * 1000 / frequency.QuadPart, 30);
  // Unsigned subtraction keeps the difference right even if the 32-bit count wraps between the
  // readings.
  EXPECT_EQ(GetTickCount() - tick, 30u);
  EXPECT_EQ(GetTickCount64() - tick64, 30u);
  EXPECT_EQ((DWORD)GetTickCount64(), timeGetTime());
  EXPECT_EQ(timeBeginPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeEndPeriod(1), (MMRESULT)TIMERR_NOERROR);
  EXPECT_EQ(timeBeginPeriod(0), (MMRESULT)TIMERR_NOCANDO);
}

namespace {
std::atomic<int> g_ticks{0};
HANDLE g_tickEvent = nullptr;
void CALLBACK CountTick(UINT, UINT, DWORD_PTR user, DWORD_PTR, DWORD_PTR) {
  // The count must change before the event is set, so that a woken waiter already sees it. user is
  // the 1 given to timeSetEvent, so the sum equals the number of calls.
  g_ticks += (int)user;
  SetEvent(g_tickEvent);
}
}  // namespace

TEST(MultimediaTimer, PeriodicCallbackStopsWhenKilled) {
  CTestClock clock;
  g_ticks = 0;
  // An auto-reset event: each successful wait uses up one signal, so every round of the loop needs
  // a new callback.
  g_tickEvent = CreateEventW(nullptr, FALSE, FALSE, nullptr);
  UINT id = timeSetEvent(10, 1, CountTick, 1, TIME_PERIODIC);
  ASSERT_NE(id, 0u);
  CTestClock::Advance(9);
  EXPECT_EQ(g_ticks, 0);
  for (int expected = 1; expected <= 3; ++expected) {
    // 9 ms of the first 10 ms period have already passed, so 1 ms completes it.
    CTestClock::Advance(expected == 1 ? 1 : 10);
    ASSERT_EQ(WaitForSingleObject(g_tickEvent, 5000), WAIT_OBJECT_0);  // only a call sets it
    EXPECT_EQ(g_ticks, expected);
  }
  EXPECT_EQ(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  CTestClock::Advance(100);
  EXPECT_EQ(g_ticks, 3);  // nothing after the kill returned
  EXPECT_NE(timeKillEvent(id), (MMRESULT)TIMERR_NOERROR);
  CloseHandle(g_tickEvent);
}

TEST(SystemInfo, ReportsWindows10AndProcessors) {
  OSVERSIONINFOW version{};
  version.dwOSVersionInfoSize = sizeof(version);
  ASSERT_TRUE(GetVersionExW(&version));
  EXPECT_EQ(version.dwMajorVersion, 10u);
  EXPECT_EQ(version.dwMinorVersion, 0u);
  // The size field tells the call which structure it was given; 12 bytes fits none, so it fails.
  version.dwOSVersionInfoSize = 12;
  EXPECT_FALSE(GetVersionExW(&version));
  SYSTEM_INFO info;
  GetSystemInfo(&info);
  EXPECT_GE(info.dwNumberOfProcessors, 1u);
  EXPECT_EQ(info.dwNumberOfProcessors, (DWORD)std::thread::hardware_concurrency());
  MEMORYSTATUSEX memory{};
  memory.dwLength = sizeof(memory);
  EXPECT_TRUE(GlobalMemoryStatusEx(&memory));
  EXPECT_GT(memory.ullTotalPhys, 0u);
  UINT old = SetErrorMode(SEM_FAILCRITICALERRORS);
  // SetErrorMode returns the previous mode, so this one call both restores the old mode and checks
  // that the first call took effect.
  EXPECT_EQ(SetErrorMode(old), (UINT)SEM_FAILCRITICALERRORS);
}
