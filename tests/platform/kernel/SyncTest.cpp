/*
 * Checks the Win32 handle, wait, synchronization, timer and thread calls within one process,
 * including the values they return and the last errors they leave. Tests that hold a CTestClock
 * run time-outs on a clock that moves only when the test moves it, so they can check exact limits
 * without real delays. In those tests one thread waits while another advances the clock, and plain
 * variables shared between them are read after a join. Other tests use real time or zero
 * time-outs. Last error belongs to the calling thread, so it is read on the thread that made the
 * failing call.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include <unistd.h>

#include "KernelExtras.h"
#include "Utf.h"
#include "support/TestClock.h"

namespace {

// Going through uintptr_t allows the narrowing to 32 bits. A parameter of 42 becomes exit code 42.
DWORD WINAPI ReturnParameter(LPVOID parameter) { return (DWORD)(uintptr_t)parameter; }

// Runs a timed wait on a thread of its own while this one moves the test clock a millisecond at a
// time until the wait returns; gives its result and the clock time it took.
DWORD TimedWait(const std::function<DWORD()>& wait, DWORD* took) {
  // Only done is read while the waiter runs, so only it is atomic; result and took are read after
  // the join. The caller must hold a CTestClock. The clock may move on between the end of the wait
  // and the second reading, so took can exceed the time-out, and callers check only its lower
  // bound.
  std::atomic<bool> done{false};
  DWORD result = 0;
  std::thread waiter([&] {
    // Read on the waiting thread, so that milliseconds advanced before the thread got going are
    // not counted.
    const DWORD start = GetTickCount();
    result = wait();
    *took = GetTickCount() - start;
    done = true;
  });
  while (!done) {
    CTestClock::Advance(1);
    std::this_thread::yield();
  }
  waiter.join();
  return result;
}

}  // namespace

TEST(Handles, NullAndClosedHandlesFailWithInvalidHandle) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(event, nullptr);
  // Windows handle values are multiples of four, and callers may use the two low bits for their
  // own marks.
  EXPECT_EQ((uintptr_t)event % 4, 0u);
  EXPECT_LT((uintptr_t)event, 0x40000000u);  // a table entry, not an address
  EXPECT_TRUE(CloseHandle(event));

  HANDLE bad[] = {nullptr, event, INVALID_HANDLE_VALUE};
  // Runs the same checks on null and on the handle just closed. The last error is cleared first,
  // so that a code left by an earlier call cannot pass for this one's.
  for (HANDLE h : {bad[0], bad[1]}) {
    SetLastError(0);
    EXPECT_FALSE(CloseHandle(h));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    SetLastError(0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
    EXPECT_FALSE(SetEvent(h));
    EXPECT_FALSE(ReleaseSemaphore(h, 1, nullptr));
    EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  }
  // A wait on the process pseudo handle simply times out.
  EXPECT_EQ(WaitForSingleObject(GetCurrentProcess(), 0), (DWORD)WAIT_TIMEOUT);

  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 1, nullptr);
  EXPECT_FALSE(SetEvent(semaphore));  // wrong kind
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HANDLE copy = nullptr;
  // The copy is a second handle to the same semaphore, so closing the first one must not end the
  // object.
  EXPECT_TRUE(DuplicateHandle(GetCurrentProcess(), semaphore, GetCurrentProcess(), &copy, 0, FALSE,
                              DUPLICATE_SAME_ACCESS));
  EXPECT_TRUE(CloseHandle(semaphore));
  EXPECT_TRUE(ReleaseSemaphore(copy, 1, nullptr));  // the object lives while a handle does
  EXPECT_EQ(WaitForSingleObject(copy, 0), WAIT_OBJECT_0);
  EXPECT_TRUE(CloseHandle(copy));
}

TEST(Events, ManualAndAutoResetStates) {
  // The second argument selects manual reset and the third the initial state: this event starts
  // unset and stays set once set, while the next starts set and is used up by one successful wait.
  HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
  EXPECT_TRUE(ResetEvent(manual));
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);

  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // initially set
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);  // consumed
  EXPECT_TRUE(PulseEvent(manual));  // nobody waits: no effect
  EXPECT_EQ(WaitForSingleObject(manual, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(manual);
  CloseHandle(automatic);
}

TEST(Events, PulseFreesCurrentWaiters) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<int> freed{0};
  // Each thread adds 1 only if its wait ended by the signal. The wait has no time-out, so the loop
  // below has to free both threads before they can be joined.
  std::thread a([&] { freed += WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; });
  std::thread b([&] { freed += WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0; });
  // A pulse frees only the threads already waiting, and a loaded machine may start them late,
  // so pulse until both are out; the event must never stay signalled.
  while (freed.load() < 2) {
    std::this_thread::yield();
    PulseEvent(event);
  }
  a.join();
  b.join();
  EXPECT_EQ(freed, 2);
  EXPECT_EQ(WaitForSingleObject(event, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(event);
}

TEST(Waits, TimeoutsAndIndexes) {
  CTestClock clock;  // time-outs end only when the test moves the clock
  HANDLE events[3];
  for (HANDLE& h : events) h = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  DWORD took = 0;
  EXPECT_EQ(TimedWait([&] { return WaitForMultipleObjects(3, events, FALSE, 60); }, &took), (DWORD)WAIT_TIMEOUT);
  EXPECT_GE(took, 60u);

  SetEvent(events[2]);
  // The result is WAIT_OBJECT_0 plus the position of the signalled handle. Only events[2] is set
  // here, which gives 2; once events[1] is set as well, the answer becomes 1.
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 2);
  SetEvent(events[1]);
  EXPECT_EQ(WaitForMultipleObjects(3, events, FALSE, 0), WAIT_OBJECT_0 + 1);  // lowest index wins
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 0), (DWORD)WAIT_TIMEOUT);  // not all yet

  std::thread setter([&] { SetEvent(events[0]); });
  // Events 1 and 2 are already set, so this wait ends when the other thread sets events[0]. The
  // clock stands still, so the 3000 ms cannot run out first.
  EXPECT_EQ(WaitForMultipleObjects(3, events, TRUE, 3000), WAIT_OBJECT_0);
  setter.join();

  // Waiting for all does not accept the same handle twice, even though the event is set.
  HANDLE twice[] = {events[0], events[0]};
  EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  HANDLE withNull[] = {events[0], nullptr};
  // One null entry fails the whole call, although events[0] is signalled and would satisfy the
  // wait.
  EXPECT_EQ(WaitForMultipleObjects(2, withNull, FALSE, 0), WAIT_FAILED);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  for (HANDLE h : events) CloseHandle(h);
}

TEST(Waits, WaitAllTakesEverythingAtOnce) {
  // An auto-reset event must not be consumed while the semaphore is still empty.
  HANDLE automatic = CreateEventW(nullptr, FALSE, TRUE, nullptr);
  // The semaphore starts at 0 of 5, so the wait for both can't finish although the event is
  // already set.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 0, 5, nullptr);
  HANDLE both[] = {automatic, semaphore};
  CTestClock clock;
  DWORD took = 0;
  EXPECT_EQ(TimedWait([&] { return WaitForMultipleObjects(2, both, TRUE, 20); }, &took), (DWORD)WAIT_TIMEOUT);
  EXPECT_GE(took, 20u);
  // This wait uses up the event, so it is set again before the wait for both is repeated.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);  // still set until now
  SetEvent(automatic);
  ReleaseSemaphore(semaphore, 1, nullptr);
  EXPECT_EQ(WaitForMultipleObjects(2, both, TRUE, 0), WAIT_OBJECT_0);
  // The successful wait took from both objects: the event is unset again and the semaphore went
  // from 1 back to 0.
  EXPECT_EQ(WaitForSingleObject(automatic, 0), (DWORD)WAIT_TIMEOUT);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), (DWORD)WAIT_TIMEOUT);
  CloseHandle(automatic);
  CloseHandle(semaphore);
}

TEST(Waits, KernelWaitAnyEndsOnTheWakeCondition) {
  HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> flag{false};
  // Plain function form of the condition: the context pointer carries the flag that it reads.
  auto wake = [](void* context) { return static_cast<std::atomic<bool>*>(context)->load(); };
  CTestClock clock;  // the time-out cannot pass first
  std::thread other([&] {
    // The flag is raised before the waiters are woken, so a waiter that checks its condition on
    // waking finds it true.
    flag = true;
    KernelWakeWaiters();
  });
  // The wake condition counts as one more entry after the handles. With one handle it gives
  // WAIT_OBJECT_0 + 1, and with none, as in the next call, WAIT_OBJECT_0.
  EXPECT_EQ(KernelWaitAny(1, &event, 3000, wake, &flag), WAIT_OBJECT_0 + 1);
  other.join();
  EXPECT_EQ(KernelWaitAny(0, nullptr, 10, wake, &flag), WAIT_OBJECT_0);
  SetEvent(event);
  EXPECT_EQ(KernelWaitAny(1, &event, 0, wake, &flag), WAIT_OBJECT_0);  // handles come first
  CloseHandle(event);
}

TEST(Semaphores, ReleasePastTheMaximumFailsAndKeepsTheCount) {
  // Starts at 1 of 2. The first release raises the count to 2 and reports 1 as the previous value;
  // the second would make it 3 and must fail.
  HANDLE semaphore = CreateSemaphoreW(nullptr, 1, 2, nullptr);
  LONG previous = -1;
  EXPECT_TRUE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(previous, 1);
  previous = -1;
  SetLastError(0);
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, &previous));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_TOO_MANY_POSTS);
  // A failed release leaves the output variable alone as well. The two successful waits that
  // follow show that the count stayed at 2.
  EXPECT_EQ(previous, -1);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(semaphore, 0), (DWORD)WAIT_TIMEOUT);
  // The count is 0 by now, and adding 3 would pass the maximum of 2 in one step.
  EXPECT_FALSE(ReleaseSemaphore(semaphore, 3, nullptr));
  // An initial count of 2 above a maximum of 1 is refused at creation.
  EXPECT_EQ(CreateSemaphoreW(nullptr, 2, 1, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  CloseHandle(semaphore);
}

TEST(Mutexes, OwnershipRecursionAndAbandonment) {
  // Created already owned by this thread. The wait below makes it owned twice, so two releases are
  // needed and a third fails.
  HANDLE mutex = CreateMutexW(nullptr, TRUE, nullptr);
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // recursion
  BOOL otherReleased = TRUE;
  DWORD otherError = 0, otherWait = 0;
  // Ownership belongs to a thread, so another one can neither release the mutex nor take it. The
  // error is copied here because this thread's last error can't be read from outside.
  std::thread other([&] {
    otherReleased = ReleaseMutex(mutex);
    otherError = GetLastError();
    otherWait = WaitForSingleObject(mutex, 0);
  });
  other.join();
  EXPECT_FALSE(otherReleased);
  EXPECT_EQ(otherError, (DWORD)ERROR_NOT_OWNER);
  EXPECT_EQ(otherWait, (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_FALSE(ReleaseMutex(mutex));  // no longer owned

  // The mutex is free again, so the zero time-out is enough. Ending without a release is what
  // makes the next wait report abandonment.
  std::thread taker([&] { EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0); });
  taker.join();  // ends while owning it
  EXPECT_EQ(WaitForSingleObject(mutex, 1000), (DWORD)WAIT_ABANDONED);
  EXPECT_TRUE(ReleaseMutex(mutex));
  EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // abandonment reported once
  ReleaseMutex(mutex);
  CloseHandle(mutex);
}

TEST(NamedObjects, SecondCreateOpensTheSameObject) {
  // Named objects are visible to this user's other processes: keep the names to this run.
  const std::u16string eventName = Utf8ToUtf16("KernelTestEvent" + std::to_string(getpid()));
  const std::u16string instanceName = eventName + u"Instance";
  HANDLE first = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_SUCCESS);
  HANDLE second = CreateEventW(nullptr, TRUE, FALSE, eventName.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  ASSERT_NE(second, nullptr);
  // Two handle values refer to one object, so setting the event through the first is seen through
  // the second.
  EXPECT_NE(first, second);
  SetEvent(first);
  EXPECT_EQ(WaitForSingleObject(second, 0), WAIT_OBJECT_0);
  HANDLE opened = OpenEventW(SYNCHRONIZE, FALSE, eventName.c_str());
  EXPECT_NE(opened, nullptr);
  EXPECT_EQ(CreateSemaphoreW(nullptr, 0, 1, eventName.c_str()), nullptr);  // another kind
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  // All three handles must be closed before the name can disappear; one left open would let the
  // next OpenEventW succeed.
  for (HANDLE h : {first, second, opened}) CloseHandle(h);
  EXPECT_EQ(OpenEventW(SYNCHRONIZE, FALSE, eventName.c_str()), nullptr);  // gone with its handles
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_FILE_NOT_FOUND);

  HANDLE instance = CreateSemaphoreW(nullptr, 0, 1, instanceName.c_str());
  HANDLE again = CreateSemaphoreW(nullptr, 0, 1, instanceName.c_str());
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_ALREADY_EXISTS);
  CloseHandle(again);
  CloseHandle(instance);
}

TEST(CriticalSections, AreReentrantAndExclusive) {
  CRITICAL_SECTION cs;
  InitializeCriticalSection(&cs);
  EnterCriticalSection(&cs);
  EnterCriticalSection(&cs);
  // This is the third entry by the same thread, so three leaves are needed before another thread
  // can get in.
  EXPECT_TRUE(TryEnterCriticalSection(&cs));
  // Starts as TRUE so that the FALSE checked later must come from the other thread's attempt.
  BOOL otherGot = TRUE;
  std::thread other([&] { otherGot = TryEnterCriticalSection(&cs); });
  other.join();
  EXPECT_FALSE(otherGot);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  LeaveCriticalSection(&cs);
  std::thread again([&] {
    otherGot = TryEnterCriticalSection(&cs);
    // Only the thread that entered may leave, so the section is given back before that thread
    // ends.
    if (otherGot) LeaveCriticalSection(&cs);
  });
  again.join();
  EXPECT_TRUE(otherGot);

  // A plain long, protected by the critical section alone. Four workers adding 10000 each reach
  // 40000 only if no update is lost.
  long counter = 0;
  std::thread workers[4];
  for (auto& w : workers)
    w = std::thread([&] {
      for (int i = 0; i < 10000; ++i) {
        EnterCriticalSection(&cs);
        ++counter;
        LeaveCriticalSection(&cs);
      }
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(counter, 40000);
  DeleteCriticalSection(&cs);
}

TEST(Interlocked, ReturnValuesMatchWindows) {
  LONG value = 5;
  // Increment and decrement return the new value, while the exchange calls return the old one: 5,
  // 6, 5, then 9 with 5 returned, then 12 with 9 returned.
  EXPECT_EQ(InterlockedIncrement(&value), 6);
  EXPECT_EQ(InterlockedDecrement(&value), 5);
  EXPECT_EQ(InterlockedExchange(&value, 9), 5);
  EXPECT_EQ(InterlockedExchangeAdd(&value, 3), 9);
  EXPECT_EQ(value, 12);
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 7), 12);  // no match: unchanged
  EXPECT_EQ(InterlockedCompareExchange(&value, 1, 12), 12);
  EXPECT_EQ(value, 1);
  // Two to the power of 40 does not fit in 32 bits, so an operation that cut the value short would
  // show here.
  LONG64 big = 1LL << 40;
  EXPECT_EQ(InterlockedIncrement64(&big), (1LL << 40) + 1);
  EXPECT_EQ(InterlockedCompareExchange64(&big, 0, (1LL << 40) + 1), (1LL << 40) + 1);
  EXPECT_EQ(big, 0);
  int a = 0, b = 0;
  // The slot goes from &a to &b to null, and each call returns the pointer it replaced.
  PVOID slot = &a;
  EXPECT_EQ(InterlockedCompareExchangePointer(&slot, &b, &a), &a);
  EXPECT_EQ(InterlockedExchangePointer(&slot, nullptr), &b);

  // No lock this time: the total depends on the increment itself being atomic.
  LONG shared = 0;
  std::thread workers[4];
  for (auto& w : workers)
    w = std::thread([&] {
      for (int i = 0; i < 10000; ++i) InterlockedIncrement(&shared);
    });
  for (auto& w : workers) w.join();
  EXPECT_EQ(shared, 40000);
}

TEST(WaitableTimers, RelativeDueTimeSignals) {
  CTestClock clock;
  HANDLE timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  LARGE_INTEGER due;
  // A negative due time is relative and counts units of 100 ns. 10 * 1000 units make 1 ms, so 40
  // ms is -400000.
  due.QuadPart = -10 * 1000 * 40;  // 40 ms
  ASSERT_TRUE(SetWaitableTimer(timer, &due, 0, nullptr, nullptr, FALSE));
  EXPECT_EQ(WaitForSingleObject(timer, 0), (DWORD)WAIT_TIMEOUT);
  // 39 ms is one short of the due time, and the next step lands on it exactly, which checks the
  // limit from both sides.
  CTestClock::Advance(39);
  EXPECT_EQ(WaitForSingleObject(timer, 0), (DWORD)WAIT_TIMEOUT);
  CTestClock::Advance(1);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);
  EXPECT_EQ(WaitForSingleObject(timer, 0), WAIT_OBJECT_0);  // manual reset stays set
  CloseHandle(timer);
}

TEST(TestClock, NeverGoesBackAndWakesTimedWaits) {
  // Taken on real time, before the test clock takes over, as the base for the last check.
  ULONGLONG before = KernelClockNanoseconds();
  {
    CTestClock clock;
    DWORD t0 = GetTickCount();
    CTestClock::Advance(10000);
    EXPECT_EQ(GetTickCount() - t0, 10000u);
    // A wait with a time-out on another thread ends when the clock passes it.
    HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    std::atomic<bool> done{false};
    std::thread waiter([&] {
      EXPECT_EQ(WaitForSingleObject(ev, 50), (DWORD)WAIT_TIMEOUT);
      done = true;
    });
    // The waiter may start late, so no fixed number of steps would surely cover its 50 ms. The
    // clock keeps moving until the wait has ended.
    while (!done) {
      CTestClock::Advance(5);
      std::this_thread::yield();
    }
    waiter.join();
    CloseHandle(ev);
  }
  // Back on real time, from where the test clock stood.
  EXPECT_GE(KernelClockNanoseconds(), before + 10000ull * 1000000ull);
}

TEST(TestClock, TellsWhereTheNextTimedWaitEnds) {
  CTestClock clock;
  EXPECT_EQ(KernelClockNextTimedWait(0), 0u);  // nobody waits
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  // The clock stands still until the test moves it, so the first wait begins at this value however
  // late its thread is scheduled.
  ULONGLONG start = KernelClockNanoseconds();
  std::atomic<int> ended{0};
  std::thread waiter([&] {
    EXPECT_EQ(WaitForSingleObject(ev, 30), (DWORD)WAIT_TIMEOUT);
    ended = 1;
    EXPECT_EQ(WaitForSingleObject(ev, 20), (DWORD)WAIT_TIMEOUT);  // a second one from where the first ended
    ended = 2;
  });
  ULONGLONG due = KernelClockNextTimedWait(10000);
  // 30 ms is 30000000 ns, the end of the first wait.
  EXPECT_EQ(due, start + 30000000ull);
  CTestClock::AdvanceToNextWait();  // moves to the first one's end, once the second has begun
  // The second wait begins where the first ended, at 30 ms, and lasts 20 ms, so it is due at 50
  // ms.
  EXPECT_EQ(KernelClockNextTimedWait(10000), start + 50000000ull);
  EXPECT_EQ(ended.load(), 1);
  ASSERT_TRUE(CTestClock::AdvanceToNextWait());
  waiter.join();
  EXPECT_EQ(ended.load(), 2);
  // Advancing to the next wait stops exactly at its end and does not overshoot.
  EXPECT_EQ(KernelClockNanoseconds(), start + 50000000ull);
  CloseHandle(ev);
}

TEST(TestClock, SleepRunsOnTheKernelClock) {
  CTestClock clock;
  // On another thread a Sleep is a timed wait: it ends when the test moves the clock past it.
  const ULONGLONG start = KernelClockNanoseconds();
  std::atomic<bool> awake{false};
  std::thread sleeper([&] {
    Sleep(40);
    awake = true;
  });
  // Knowing that the sleep is already waiting matters here: had the clock moved first, the sleep
  // would begin later and end later.
  ASSERT_EQ(KernelClockNextTimedWait(10000), start + 40000000ull) << "the sleep waits on the kernel clock";
  CTestClock::Advance(39);
  EXPECT_EQ(KernelClockNextTimedWait(10000), start + 40000000ull) << "still asleep a millisecond before its end";
  EXPECT_FALSE(awake.load());
  CTestClock::Advance(1);
  // Waking still takes the thread some real time, so the flag is checked after the join and not
  // right after the clock moves.
  sleeper.join();
  EXPECT_TRUE(awake.load());
  // The thread that drives the clock is the only one that could move it: its own Sleep does.
  const DWORD before = GetTickCount();
  Sleep(250);
  EXPECT_EQ(GetTickCount() - before, 250u);
}

TEST(Threads, SuspendedStartResumeAndExitCode) {
  DWORD id = 0;
  // The thread starts with a suspend count of 1, so it does not run and its exit code reads
  // STILL_ACTIVE.
  HANDLE thread = CreateThread(nullptr, 0, ReturnParameter, (LPVOID)42, CREATE_SUSPENDED, &id);
  ASSERT_NE(thread, nullptr);
  EXPECT_NE(id, 0u);
  EXPECT_EQ(GetThreadId(thread), id);
  DWORD code = 0;
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, (DWORD)STILL_ACTIVE);
  EXPECT_EQ(WaitForSingleObject(thread, 50), (DWORD)WAIT_TIMEOUT);  // not running
  // Suspend and resume return the count before the call: 1 going to 2 here, then 2 going to 1
  // below. The thread is still held after that first resume.
  EXPECT_EQ(SuspendThread(thread), 1u);
  EXPECT_EQ(ResumeThread(thread), 2u);
  EXPECT_EQ(WaitForSingleObject(thread, 20), (DWORD)WAIT_TIMEOUT);
  EXPECT_TRUE(SetThreadPriority(thread, THREAD_PRIORITY_BELOW_NORMAL));
  EXPECT_EQ(GetThreadPriority(thread), THREAD_PRIORITY_BELOW_NORMAL);
  EXPECT_FALSE(SetThreadPriority(thread, 7));
  // The count goes from 1 to 0, and only now does the thread run.
  EXPECT_EQ(ResumeThread(thread), 1u);
  EXPECT_EQ(WaitForSingleObject(thread, 3000), WAIT_OBJECT_0);
  EXPECT_TRUE(GetExitCodeThread(thread, &code));
  EXPECT_EQ(code, 42u);
  // The thread has ended, so there is nothing to resume and the count is 0. After the handle is
  // closed, the same call fails with -1.
  EXPECT_EQ(ResumeThread(thread), 0u);
  EXPECT_TRUE(CloseHandle(thread));
  EXPECT_EQ(ResumeThread(thread), (DWORD)-1);
}

namespace {
unsigned __stdcall EndEarly(void* parameter) {
  *static_cast<DWORD*>(parameter) = GetCurrentThreadId();
  // Ends the thread at once with exit code 7 and does not return, so the function needs no return
  // statement.
  _endthreadex(7);
}
}  // namespace

TEST(Threads, BeginThreadExHandleIsWaitable) {
  DWORD seenId = 0;
  unsigned id = 0;
  HANDLE thread = (HANDLE)_beginthreadex(nullptr, 128 * 1024, EndEarly, &seenId, 0, &id);
  ASSERT_NE(thread, nullptr);
  HANDLE waitOn[] = {thread};
  EXPECT_EQ(WaitForMultipleObjects(1, waitOn, FALSE, 3000), WAIT_OBJECT_0);
  // seenId is a plain variable written by the other thread. It can be read here because the wait
  // has shown that the thread ended.
  EXPECT_EQ(seenId, (DWORD)id);
  EXPECT_NE(GetCurrentThreadId(), (DWORD)id);
  DWORD code = 0;
  GetExitCodeThread(thread, &code);
  EXPECT_EQ(code, 7u);
  CloseHandle(thread);
  EXPECT_EQ(GetCurrentProcessId(), (DWORD)getpid());
  EXPECT_EQ(GetThreadPriority(GetCurrentThread()), THREAD_PRIORITY_NORMAL);
}
