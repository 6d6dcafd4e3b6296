/*
 * A new thread starts with no last error, and what it sets leaves the starting thread's value
 * alone.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

TEST(LastError, IsKeptPerThread) {
  SetLastError(ERROR_FILE_NOT_FOUND);
  DWORD seenInOther = 1234;
  std::thread other([&] {
    seenInOther = GetLastError();
    SetLastError(ERROR_ACCESS_DENIED);
  });
  other.join();
  EXPECT_EQ(seenInOther, (DWORD)ERROR_SUCCESS);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);
}
