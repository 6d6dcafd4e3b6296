// Calendar time on the kernel clock, the C runtime's 64-bit time calls, and "Global\" names.
#include <gtest/gtest.h>

#include <cstdlib>

#include "support/TestClock.h"
#include "windows.h"

namespace {

TEST(CalendarClock, FollowsTheTestClockInEveryCalendarReading) {
  CTestClock clock;
  __time64_t before = _time64(nullptr);
  FILETIME ft0;
  GetSystemTimeAsFileTime(&ft0);
  // The clock takes milliseconds, so a day is 86400 * 1000 = 86,400,000, while _time64 moves by
  // 86400 seconds.
  CTestClock::Advance(86400u * 1000u);  // a day
  __time64_t after = 0;
  __time64_t returned = _time64(&after);
  EXPECT_EQ(returned, after);
  EXPECT_EQ(after - before, 86400);
  FILETIME ft1;
  GetSystemTimeAsFileTime(&ft1);
  // A FILETIME counts 100 ns ticks in two 32-bit halves. A day is 864,000,000,000 ticks, more than
  // the low half can hold, so the halves are joined before subtracting, and dividing by 10,000,000
  // gives seconds.
  int64_t ticks0 = (int64_t)(((uint64_t)ft0.dwHighDateTime << 32) | ft0.dwLowDateTime);
  int64_t ticks1 = (int64_t)(((uint64_t)ft1.dwHighDateTime << 32) | ft1.dwLowDateTime);
  EXPECT_EQ((ticks1 - ticks0) / 10000000, 86400);
  SYSTEMTIME utc;
  GetSystemTime(&utc);
  tm split{};
  ASSERT_EQ(_localtime64_s(&split, &after), 0);
  // Only in the UTC zone must the local day equal the one GetSystemTime gives; tzset makes the
  // changed variable take effect.
  setenv("TZ", "UTC", 1);
  tzset();
  ASSERT_EQ(_localtime64_s(&split, &after), 0);
  EXPECT_EQ(split.tm_mday, utc.wDay);
  unsetenv("TZ");
  tzset();
}

TEST(CalendarClock, LocalSplitAndMakeFollowTheZonesDaylightSaving) {
  setenv("TZ", "America/New_York", 1);
  tzset();
  __time64_t summer = 1720000000;  // 2024-07-03 09:46:40 UTC = 05:46:40 EDT
  tm local{};
  ASSERT_EQ(_localtime64_s(&local, &summer), 0);
  EXPECT_EQ(local.tm_hour, 5);
  EXPECT_EQ(local.tm_isdst, 1);
  // With -1 the zone rules decide. A leftover 1 would read 05:46:40 as daylight time, an hour off
  // the expected 10:46:40 UTC.
  local.tm_isdst = -1;
  local.tm_mon = 0;  // January: standard time, so the same wall clock is one hour later in UTC
  EXPECT_EQ(_mktime64(&local), 1704278800);
  __time64_t negative = -1;
  EXPECT_EQ(_localtime64_s(&local, &negative), EINVAL);
  EXPECT_EQ(local.tm_hour, -1);
  EXPECT_EQ(_localtime64_s(nullptr, &summer), EINVAL);
  unsetenv("TZ");
  tzset();
}

TEST(NamedObjects, GlobalNamesAreTheUsersOwnNamespace) {
  HANDLE local = CreateEventW(nullptr, TRUE, FALSE, u"Local\\orvane_calendar_test_event");
  ASSERT_NE(local, nullptr);
  HANDLE global = CreateEventW(nullptr, TRUE, FALSE, u"Global\\orvane_calendar_test_event");
  ASSERT_NE(global, nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  HANDLE plain = OpenEventW(SYNCHRONIZE, FALSE, u"orvane_calendar_test_event");
  ASSERT_NE(plain, nullptr);
  // The event is manual-reset and starts unsignalled, so the zero-timeout wait succeeds only if
  // the unprefixed name opened this same object.
  SetEvent(global);
  EXPECT_EQ(WaitForSingleObject(plain, 0), (DWORD)WAIT_OBJECT_0);
  for (HANDLE h : {local, global, plain}) CloseHandle(h);
}

}  // namespace
