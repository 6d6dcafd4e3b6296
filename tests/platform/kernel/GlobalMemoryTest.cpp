/*
 * Walks global and local memory blocks through allocation, locking, resizing and freeing. A
 * moveable block is reached through a handle that must be locked to get its address, while a fixed
 * block's handle is the address itself. Several calls return the same value for success and
 * failure, so the tests also read the last error.
 */
#include <gtest/gtest.h>

#include <cstring>

#include "windows.h"

TEST(GlobalMemory, MoveableBlocksLockAndUnlock) {
  HGLOBAL h = GlobalAlloc(GHND, 100);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalSize(h), 100u);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  ASSERT_NE(p, nullptr);
  EXPECT_NE(static_cast<void*>(p), h);
  for (int i = 0; i < 100; ++i) EXPECT_EQ(p[i], 0);
  EXPECT_EQ(GlobalFlags(h) & GMEM_LOCKCOUNT, 1u);
  EXPECT_EQ(GlobalLock(h), p);
  EXPECT_TRUE(GlobalUnlock(h));  // still locked once
  // The unlock that drops the count to zero returns FALSE like a failed one. The 1234 proves that
  // the call itself stores NO_ERROR.
  SetLastError(1234);
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(NO_ERROR));
  EXPECT_FALSE(GlobalUnlock(h));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_LOCKED));
  EXPECT_EQ(GlobalHandle(p), h);
  EXPECT_EQ(GlobalFree(h), nullptr);
}

TEST(GlobalMemory, FixedBlocksAreTheirAddress) {
  HGLOBAL h = GlobalAlloc(GPTR, 16);
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(GlobalLock(h), h);
  EXPECT_TRUE(GlobalUnlock(h));
  static_cast<BYTE*>(h)[15] = 7;
  // The Local functions accept a block that came from GlobalAlloc.
  EXPECT_EQ(LocalSize(h), 16u);
  EXPECT_EQ(LocalFree(h), nullptr);
  HLOCAL l = LocalAlloc(LPTR, 8);
  EXPECT_EQ(static_cast<BYTE*>(LocalLock(l))[7], 0);
  EXPECT_EQ(LocalFree(l), nullptr);
}

TEST(GlobalMemory, UnknownAndFreedHandlesFail) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 8);
  ASSERT_EQ(GlobalFree(h), nullptr);
  SetLastError(0);
  EXPECT_EQ(GlobalLock(h), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(GlobalSize(h), 0u);
  EXPECT_EQ(GlobalFree(h), h);  // failure returns the handle
  int local = 0;
  EXPECT_EQ(GlobalLock(&local), nullptr);
  EXPECT_EQ(GlobalFlags(&local), UINT(GMEM_INVALID_HANDLE));
  // Null is also the success result, so freeing null counts as done.
  EXPECT_EQ(GlobalFree(nullptr), nullptr);
}

TEST(GlobalMemory, ReAllocKeepsContents) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 4);
  std::memcpy(GlobalLock(h), "abcd", 4);
  GlobalUnlock(h);
  HGLOBAL g = GlobalReAlloc(h, 64, GMEM_MOVEABLE | GMEM_ZEROINIT);
  ASSERT_EQ(g, h);  // moveable blocks keep their handle
  BYTE* p = static_cast<BYTE*>(GlobalLock(g));
  EXPECT_EQ(std::memcmp(p, "abcd", 4), 0);
  // The block grew from 4 to 64 bytes, and GMEM_ZEROINIT clears the added part.
  EXPECT_EQ(p[63], 0);
  GlobalUnlock(g);
  EXPECT_EQ(GlobalSize(g), 64u);
  GlobalFree(g);

  HGLOBAL f = GlobalAlloc(GMEM_FIXED, 4);
  std::memcpy(f, "wxyz", 4);
  EXPECT_EQ(GlobalReAlloc(f, 1024, 0), nullptr);  // a fixed block may not move without GMEM_MOVEABLE
  // The refused call above left the old block valid, so it can be resized again here.
  HGLOBAL moved = GlobalReAlloc(f, 1024, GMEM_MOVEABLE);
  ASSERT_NE(moved, nullptr);
  EXPECT_EQ(std::memcmp(moved, "wxyz", 4), 0);
  EXPECT_EQ(GlobalFree(moved), nullptr);
}
