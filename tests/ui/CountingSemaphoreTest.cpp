/*
 * Checks that a semaphore counts between zero and its maximum, that a waiter blocks until a
 * release, and that an object without a handle fails its calls instead of blocking. Each test
 * builds its own semaphore, so none depends on another.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "CountingSemaphore.h"

TEST(CountingSemaphore, BinaryReleaseBeyondTheMaximumFails) {
  CCountingSemaphore lock;  // taken
  EXPECT_FALSE(lock.Wait(0));
  EXPECT_TRUE(lock.Release());
  EXPECT_FALSE(lock.Release());  // already free: the count stays 1
  EXPECT_TRUE(lock.Wait());
  EXPECT_FALSE(lock.Wait(0));
  lock.Close();
}

TEST(CountingSemaphore, SecondWaitBlocksUntilARelease) {
  CCountingSemaphore signal(1, 1);
  EXPECT_TRUE(signal.Wait());
  std::atomic<bool> passed{false};
  std::thread waiter([&] {
    passed = signal.Wait() == TRUE;
  });
  // Gives the waiter time to reach its Wait. If it has not been scheduled by then, passed is still
  // false, so a slow machine causes no false failure.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_FALSE(passed.load());
  EXPECT_TRUE(signal.Release());
  waiter.join();
  EXPECT_TRUE(passed.load());
  signal.Close();
}

TEST(CountingSemaphore, CountsUpToTheMaximum) {
  CCountingSemaphore counter(0, 3);
  EXPECT_TRUE(counter.Release());
  EXPECT_TRUE(counter.Release());
  EXPECT_TRUE(counter.Release());
  EXPECT_FALSE(counter.Release());
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(counter.Wait(0));
  EXPECT_FALSE(counter.Wait(0));
  counter.Close();
}

TEST(CountingSemaphore, WithoutAHandleEverythingFails) {
  CCountingSemaphore bad(2, 1);  // initial above the maximum: creation fails
  EXPECT_EQ(bad.GetHandle(), nullptr);
  EXPECT_FALSE(bad.Wait());
  EXPECT_FALSE(bad.Release());

  CCountingSemaphore closed;
  closed.Close();
  EXPECT_FALSE(closed.Release());
  EXPECT_FALSE(closed.Wait());
  closed.Close();  // twice is harmless
}
