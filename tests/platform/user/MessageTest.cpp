// Queues: posts, sends within and across threads, WM_QUIT, timers, waits and hooks.
#include <atomic>
#include <thread>

#include "UserTestUtil.h"
#include "support/TestClock.h"

// Checks how a thread's message queue behaves, by calling the Win32 functions directly and
// comparing what comes out. Tests make windows on the test thread with Top and then pump by hand
// or through CUserTestDriver; where a test needs its own replies, it sets a lambda through
// CurrentHandler that returns true for a message it handled and puts the result in *r. Worker
// threads and the test thread signal each other through atomics, and a wake-up message follows a
// flag when the other side may be blocked in GetMessage. Tests that depend on time hold a
// CTestClock, so time moves through Advance or through a pump waiting for a timer, not through
// real delays.
TEST_F(UserTest, PostedMessagesComeInOrderThenQuit) {
  HWND h = Top(0, 0, 50, 50, WS_POPUP);
  PostMessageW(h, WM_USER + 1, 1, 0);
  PostThreadMessageW(GetCurrentThreadId(), WM_USER + 2, 2, 0);
  PostMessageW(h, WM_USER + 3, 3, 0);
  PostQuitMessage(7);
  PostMessageW(h, WM_USER + 4, 4, 0);  // posted after the quit, still comes before it
  MSG msg;
  std::vector<UINT> got;
  // GetMessageW returns 0 for WM_QUIT, which ends the loop before the push. The quit is therefore
  // not in got, but msg still holds it, and the checks below read the exit code 7 from wParam.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    got.push_back(msg.message);
    // The thread message has a null window, so dispatching it calls no window procedure; only the
    // push above records it.
    DispatchMessageW(&msg);
  }
  EXPECT_EQ(got, (std::vector<UINT>{WM_USER + 1, WM_USER + 2, WM_USER + 3, WM_USER + 4}));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
  EXPECT_EQ(msg.wParam, 7u);
  // Filters and PM_NOREMOVE.
  PostMessageW(h, WM_USER + 10, 0, 0);
  PostMessageW(h, WM_USER + 11, 0, 0);
  // Equal lower and upper bounds select one message number, so the peek passes over the older
  // WM_USER + 10. PM_NOREMOVE leaves the match queued: the second peek takes it and the third
  // finds nothing.
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 11, WM_USER + 11, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 11));
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, WM_USER + 11, WM_USER + 11, PM_REMOVE));
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 11, WM_USER + 11, PM_REMOVE));
  EXPECT_TRUE(PeekMessageW(&msg, h, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 10));
  // Messages to a window that is gone are dropped.
  HWND gone = Top(0, 0, 10, 10, WS_POPUP);
  PostMessageW(gone, WM_USER + 12, 0, 0);
  DestroyWindow(gone);
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, WM_USER + 12, WM_USER + 12, PM_REMOVE));
  EXPECT_FALSE(PostThreadMessageW(0x7FFFFFF0, WM_USER, 0, 0));
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_THREAD_ID));
}

TEST_F(UserTest, RegisteredMessagesAreSharedAtoms) {
  UINT a = RegisterWindowMessageW(u"OrvaneTestMessage");
  // Registered numbers start at 0xC000, above the WM_USER and WM_APP ranges, so they cannot clash
  // with a window's private messages.
  EXPECT_GE(a, 0xC000u);
  // The name is matched without regard to case, so this spelling gives the same number.
  EXPECT_EQ(RegisterWindowMessageW(u"orvanetestmessage"), a);
  EXPECT_NE(RegisterWindowMessageW(u"OrvaneOtherMessage"), a);
  EXPECT_EQ(RegisterWindowMessageW(u""), 0u);
}

TEST_F(UserTest, CrossThreadSendRunsOnTheOwnerThread) {
  HWND h = Top(0, 0, 50, 50, WS_POPUP);
  DWORD owner = GetCurrentThreadId();
  std::atomic<DWORD> ranOn{0};
  CurrentHandler() = [&](HWND, UINT m, WPARAM w, LPARAM, LRESULT* r) {
    if (m != WM_USER + 1) return false;
    // Records which thread runs the handler. The send comes from the worker, but the window's
    // owner must execute it.
    ranOn = GetCurrentThreadId();
    *r = static_cast<LRESULT>(w * 2);
    return true;
  };
  std::atomic<LRESULT> result{0};
  std::atomic<bool> done{false};
  std::thread worker([&] {
    result = SendMessageW(h, WM_USER + 1, 21, 0);
    done = true;
    // GetMessageW runs incoming sends inside the call and does not return for them, so without a
    // posted message the main loop could stay blocked after the answer was given. The flag is set
    // first, so the loop sees it once this message wakes it.
    PostMessageW(h, WM_NULL, 0, 0);
  });
  MSG msg;
  while (!done && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
  worker.join();
  EXPECT_EQ(result, 42);
  EXPECT_EQ(ranOn, owner);
}

TEST_F(UserTest, WaitingSenderHandlesSendsMadeToIt) {
  // Main thread sends to a worker window; the worker's handler sends back to a main-thread window
  // while main is still waiting. Both must complete.
  HWND mainWnd = Top(0, 0, 10, 10, WS_POPUP);
  std::atomic<HWND> workerWnd{nullptr};
  std::atomic<bool> quit{false};
  std::atomic<LRESULT> inner{0};
  // One handler serves both threads, so each branch checks the window as well as the message
  // number.
  CurrentHandler() = [&](HWND h, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m == WM_USER + 1 && h == workerWnd) {
      // Runs on the worker while the main thread is blocked in its own SendMessageW. Main has to
      // handle this send during that wait, or each thread would wait for the other.
      inner = SendMessageW(mainWnd, WM_USER + 2, 0, 0);
      *r = 100 + inner;
      return true;
    }
    if (m == WM_USER + 2 && h == mainWnd) {
      *r = GetCurrentThreadId() == GetWindowThreadProcessId(mainWnd, nullptr) ? 5 : -1;
      return true;
    }
    return false;
  };
  std::thread worker([&] {
    HWND w = CreateWindowExW(0, TestClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    workerWnd = w;
    MSG msg;
    while (!quit && GetMessageW(&msg, nullptr, 0, 0)) DispatchMessageW(&msg);
    DestroyWindow(w);
  });
  while (!workerWnd) std::this_thread::yield();
  // Main answers the inner send with 5 when the handler runs on the thread that owns mainWnd, and
  // the worker adds 100, giving 105. On the wrong thread the inner reply would be -1 and the
  // result 99.
  EXPECT_EQ(SendMessageW(workerWnd, WM_USER + 1, 0, 0), 105);
  EXPECT_EQ(inner, 5);
  // A notify does not wait; a timed send to a thread that does not answer times out.
  EXPECT_TRUE(SendNotifyMessageW(workerWnd, WM_USER + 3, 0, 0));
  // Set before the post: the WM_NULL wakes the worker from GetMessageW, and its loop then finds
  // quit true.
  quit = true;
  PostMessageW(workerWnd, WM_NULL, 0, 0);
  worker.join();
  EXPECT_FALSE(IsWindow(workerWnd));
  // The handle outlives its window, and a send to it returns 0 at once instead of waiting for a
  // thread that has ended.
  EXPECT_EQ(SendMessageW(workerWnd, WM_USER + 1, 0, 0), 0);
}

TEST_F(UserTest, SendTimeoutAndThreadExit) {
  CTestClock clock;  // the time-out passes only when the clock is moved there
  // A thread with a window that never pumps; it notes when a send waits in its queue.
  struct Silent {
    std::atomic<HWND> w{nullptr};
    std::atomic<bool> release{false}, blocked{false};
    std::thread thread;
    explicit Silent(LPCWSTR className) {
      // The thread starts in the constructor body, when the atomics it uses are ready. The
      // constructor returns only after w is set, so a caller can send at once.
      thread = std::thread([this, className] {
        w = CreateWindowExW(0, className, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        while (!release) {
          // GetQueueStatus reports a waiting send without running it, so the thread stays silent.
          // The low word covers only what arrived since the last call, which is why blocked is set
          // and not cleared again.
          if (LOWORD(GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE) blocked = true;
          std::this_thread::yield();
        }
      });
      while (!w) std::this_thread::yield();
    }
    ~Silent() {
      release = true;
      // The test may already have joined the thread by hand, and joining it a second time would
      // throw.
      if (thread.joinable()) thread.join();
    }
  };
  {
    Silent silent(TestClass());
    std::atomic<bool> timedOut{false};
    // The test thread is blocked inside the timed send, so another thread has to move the clock to
    // the deadline.
    std::thread mover([&] {
      while (!timedOut) {
        CTestClock::Advance(1);
        std::this_thread::yield();
      }
    });
    DWORD_PTR r = 1;
    const DWORD start = GetTickCount();
    SetLastError(0);
    EXPECT_EQ(SendMessageTimeoutW(silent.w, WM_USER, 0, 0, SMTO_NORMAL, 30, &r), 0);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_TIMEOUT));
    // At least 30, not exactly 30, because the mover may advance the clock further before this
    // line reads it.
    EXPECT_GE(GetTickCount() - start, 30u);
    timedOut = true;
    mover.join();
  }
  // A send blocked on a thread that exits returns 0 instead of hanging.
  Silent silent(TestClass());
  std::atomic<bool> sent{false};
  // Starts at 1 so that the 0 expected below must come from the send.
  std::atomic<LRESULT> result{1};
  std::thread sender([&] {
    result = SendMessageW(silent.w, WM_USER, 0, 0);
    sent = true;
  });
  while (!silent.blocked && !sent) std::this_thread::yield();
  EXPECT_FALSE(sent) << "the send waits for the thread that never answers";
  // By now the send is known to be waiting, so the owner exits with it unanswered. Its exit must
  // release the sender, or sender.join() would not return.
  silent.release = true;
  silent.thread.join();
  sender.join();
  EXPECT_TRUE(sent);
  EXPECT_EQ(result, 0);
  EXPECT_FALSE(IsWindow(silent.w));
}

TEST_F(UserTest, ReplyMessageAndInSendMessage) {
  HWND h = Top(0, 0, 10, 10, WS_POPUP);
  std::atomic<bool> replied{false}, finished{false};
  CurrentHandler() = [&](HWND, UINT m, WPARAM, LPARAM, LRESULT* r) {
    if (m != WM_USER + 1) return false;
    EXPECT_TRUE(InSendMessage());
    // Gives the sender 9 while the handler is still running. The wait below depends on it:
    // finished is set only after the send returns, so without the early reply both threads would
    // wait forever. The later 1 in *r comes too late to reach the sender.
    ReplyMessage(9);
    replied = true;
    EXPECT_TRUE(InSendMessageEx(nullptr) & ISMEX_REPLIED);
    while (!finished) std::this_thread::yield();
    *r = 1;
    return true;
  };
  std::atomic<LRESULT> got{0};
  std::thread t([&] {
    got = SendMessageW(h, WM_USER + 1, 0, 0);
    finished = true;
  });
  MSG msg;
  while (!replied) {
    // The peek itself runs the waiting send, so the handler has finished by the time it returns;
    // nothing needs dispatching.
    PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE);
    std::this_thread::yield();
  }
  t.join();
  EXPECT_EQ(got, 9);
  EXPECT_FALSE(InSendMessage());
}

namespace {
std::atomic<int> g_timerCalls{0};
void CALLBACK TimerCallback(HWND, UINT msg, UINT_PTR, DWORD) {
  if (msg == WM_TIMER) g_timerCalls++;
}
}  // namespace

TEST_F(UserTest, TimersFireWhilePumpingAndStopWhenKilled) {
  CTestClock clock;
  HWND h = Top(0, 0, 10, 10, WS_POPUP);
  EXPECT_EQ(SetTimer(h, 1001, 20, nullptr), 1001u);
  CUserTestDriver::PumpFor(130);
  EXPECT_EQ(CMessageLog::Get().Count(h, WM_TIMER), 6);  // at 20, 40, ... 120
  CLogged t{};
  ASSERT_TRUE(CMessageLog::Get().Find(h, WM_TIMER, &t));
  EXPECT_EQ(t.wParam, 1001u);
  EXPECT_TRUE(KillTimer(h, 1001));
  EXPECT_FALSE(KillTimer(h, 1001));
  // Drops the six ticks already logged, so the next count covers only the time after the timer was
  // killed.
  CMessageLog::Get().Clear();
  CUserTestDriver::PumpFor(60);
  EXPECT_EQ(CMessageLog::Get().Count(h, WM_TIMER), 0);
  // Thread timer with a callback; the id comes from the system.
  g_timerCalls = 0;
  UINT_PTR id = SetTimer(nullptr, 0, 10, TimerCallback);
  EXPECT_NE(id, 0u);
  CUserTestDriver::PumpFor(80);
  // Due at 10, 20 and so on to 80, so the tick that falls exactly on the end of the pump counts
  // too.
  EXPECT_EQ(g_timerCalls.load(), 8);
  EXPECT_TRUE(KillTimer(nullptr, id));
  // Timers go with their window.
  SetTimer(h, 5, 10, nullptr);
  DestroyWindow(h);
  CMessageLog::Get().Clear();
  CUserTestDriver::PumpFor(40);
  EXPECT_EQ(CMessageLog::Get().Count(nullptr, WM_TIMER), 0);
}

TEST_F(UserTest, TimersComeAfterPostedMessages) {
  CTestClock clock;
  HWND h = Top(0, 0, 10, 10, WS_POPUP);
  SetTimer(h, 1, 10, nullptr);
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));  // not due yet
  CTestClock::Advance(20);
  // Posted after the timer came due, yet fetched first: WM_TIMER is produced only when no posted
  // message is waiting.
  PostMessageW(h, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  KillTimer(h, 1);
}

TEST_F(UserTest, AWindowPaintedAgainAndAgainLetsDueTimersTakeTurns) {
  CTestClock clock;
  HWND h = Top(0, 0, 10, 10, WS_POPUP | WS_VISIBLE);
  // Each paint asks for the next, as a view playing pictures does: a WM_PAINT is always waiting.
  CurrentHandler() = [](HWND w, UINT m, WPARAM, LPARAM, LRESULT*) {
    if (m != WM_PAINT) return false;
    PAINTSTRUCT ps;
    BeginPaint(w, &ps);
    EndPaint(w, &ps);
    // Must come after BeginPaint, which clears the update region; an earlier request would be
    // wiped out and no further WM_PAINT would follow.
    InvalidateRect(w, nullptr, FALSE);
    return true;
  };
  SetTimer(h, 1, 10, nullptr);
  std::vector<UINT> order;
  MSG msg;
  // Step 0 paints. At step 1 the timer is due, but a paint still goes first, and step 2 gives the
  // timer its turn. Step 3 paints, and steps 4 and 5 repeat the pair with the clock at 20.
  for (int step = 0; step < 6; ++step) {
    if (step == 1 || step == 4) CTestClock::Advance(10);  // the timer is due
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    order.push_back(msg.message);
    DispatchMessageW(&msg);
  }
  // A due timer waits for one paint at most; a message peeked without removing it changes nothing.
  EXPECT_EQ(order, (std::vector<UINT>{WM_PAINT, WM_PAINT, WM_TIMER, WM_PAINT, WM_PAINT, WM_TIMER}));
  CTestClock::Advance(10);
  // Looking without removing must not use up the one paint the due timer waits for, so the next
  // peek still returns WM_PAINT and only the one after it the timer.
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_PAINT));
  DispatchMessageW(&msg);
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  KillTimer(h, 1);
  // With the handler left in place each paint would ask for another, and a pump that runs until
  // idle would not end.
  CurrentHandler() = nullptr;
}

TEST_F(UserTest, TestClockDrivesTicksWaitsAndIdleLoops) {
  CTestClock clock;
  DWORD start = GetTickCount();
  LARGE_INTEGER c0, c1;
  QueryPerformanceCounter(&c0);
  CTestClock::Advance(250);
  QueryPerformanceCounter(&c1);
  EXPECT_EQ(GetTickCount() - start, 250u);
  // 250 ms is a quarter of a second, so 10,000,000 / 4 = 2,500,000 counts.
  EXPECT_EQ(c1.QuadPart - c0.QuadPart, 2500000);  // 10 MHz
  // An idle GetMessage goes straight to its timer's time; nothing else moves the clock.
  HWND h = Top(0, 0, 10, 10, WS_POPUP);
  SetTimer(h, 3, 5000, nullptr);
  MSG msg;
  ASSERT_TRUE(GetMessageW(&msg, nullptr, 0, 0));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_TIMER));
  // 250 from the Advance above plus the timer's 5000; the exact match shows that the wait did not
  // overshoot.
  EXPECT_EQ(GetTickCount() - start, 5250u);
  KillTimer(h, 3);
  // A time-out elapses only when the clock gets there, whichever thread moves it.
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  std::atomic<bool> waited{false};
  std::atomic<DWORD> waitedFor{0};
  std::thread waiter([&] {
    DWORD t0 = GetTickCount();
    EXPECT_EQ(WaitForSingleObject(ev, 1000), static_cast<DWORD>(WAIT_TIMEOUT));
    waitedFor = GetTickCount() - t0;
    waited = true;
  });
  while (!waited) {
    CTestClock::Advance(1);
    std::this_thread::yield();
  }
  waiter.join();
  EXPECT_GE(waitedFor.load(), 1000u);
  // A send with a time-out to a thread that never answers gives up only once the clock is there.
  std::atomic<HWND> other{nullptr};
  std::atomic<bool> release{false}, done{false};
  std::thread owner([&] {
    other = CreateWindowExW(0, TestClass(), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    while (!release) std::this_thread::yield();  // never pumps
  });
  while (!other) std::this_thread::yield();
  DWORD sendStart = GetTickCount();
  std::thread mover([&] {
    while (!done) {
      CTestClock::Advance(10);
      std::this_thread::yield();
    }
  });
  DWORD_PTR r = 0;
  EXPECT_EQ(SendMessageTimeoutW(other, WM_USER, 0, 0, SMTO_NORMAL, 300, &r), 0);
  EXPECT_GE(GetTickCount() - sendStart, 300u);
  // Each flag has to be set before its join, because the mover and the owner loop until they see
  // theirs.
  done = true;
  mover.join();
  release = true;
  owner.join();
  CloseHandle(ev);
}

TEST_F(UserTest, MsgWaitWakesOnPostsAndHandles) {
  UserTest::Top(0, 0, 10, 10, WS_POPUP);
  DWORD self = GetCurrentThreadId();
  CTestClock clock;  // the time-outs cannot pass first
  // The post may land before or after the wait begins. Either order works, since a message not yet
  // looked at counts as new input.
  std::thread t([self] { PostThreadMessageW(self, WM_USER + 7, 0, 0); });
  HANDLE ev = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ASSERT_NE(ev, nullptr);
  // Results below the handle count name a handle; the count itself, here 1, means input arrived.
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_ALLINPUT), WAIT_OBJECT_0 + 1);
  t.join();
  MSG msg;
  EXPECT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 7));
  SetEvent(ev);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 2000, QS_ALLINPUT), WAIT_OBJECT_0);
  // The event is manual-reset, so the successful wait left it set. With it cleared and the queue
  // empty, the zero time-out makes the last call a plain poll.
  ResetEvent(ev);
  EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 0, QS_ALLINPUT), static_cast<DWORD>(WAIT_TIMEOUT));
  CloseHandle(ev);
}

namespace {
// A hook procedure gets no context pointer, so the hooks and the test share their state through
// these globals.
std::vector<int> g_cbtCodes;
HHOOK g_cbt;
HWND g_refuseFocus;
LRESULT CALLBACK CbtHook(int code, WPARAM w, LPARAM l) {
  g_cbtCodes.push_back(code);
  // A nonzero return from a CBT hook blocks the action, here the focus change, and the rest of the
  // hook chain is not called.
  if (code == HCBT_SETFOCUS && reinterpret_cast<HWND>(w) == g_refuseFocus) return 1;
  return CallNextHookEx(g_cbt, code, w, l);
}
std::vector<UINT> g_getMessage;
HHOOK g_gm;
LRESULT CALLBACK GetMessageHook(int code, WPARAM w, LPARAM l) {
  auto* m = reinterpret_cast<MSG*>(l);
  // Keeps system messages out of the list, so the test can compare it exactly. The number is
  // stored before the change below: the list holds WM_USER + 1 while the caller receives WM_USER +
  // 2.
  if (m->message >= WM_USER) g_getMessage.push_back(m->message);
  if (m->message == WM_USER + 1) m->message = WM_USER + 2;  // hooks may change the message
  return CallNextHookEx(g_gm, code, w, l);
}
}  // namespace

TEST_F(UserTest, CbtAndGetMessageHooks) {
  g_cbtCodes.clear();
  // Installed before the windows are made so that their creation is seen. The thread id limits the
  // hook to this thread.
  g_cbt = SetWindowsHookExW(WH_CBT, CbtHook, nullptr, GetCurrentThreadId());
  ASSERT_NE(g_cbt, nullptr);
  HWND h = Top(0, 0, 100, 100, WS_POPUP | WS_VISIBLE);
  HWND c = Child(h, 0, 0, 10, 10);
  EXPECT_NE(std::find(g_cbtCodes.begin(), g_cbtCodes.end(), HCBT_CREATEWND), g_cbtCodes.end());
  EXPECT_NE(std::find(g_cbtCodes.begin(), g_cbtCodes.end(), HCBT_ACTIVATE), g_cbtCodes.end());
  g_refuseFocus = c;
  EXPECT_EQ(SetFocus(c), nullptr);
  EXPECT_NE(GetFocus(), c);
  g_refuseFocus = nullptr;
  SetFocus(c);
  EXPECT_EQ(GetFocus(), c);
  g_cbtCodes.clear();
  DestroyWindow(c);
  // The child has the focus here, so destroying it can also report a focus change; the destroy
  // notice must come before that.
  EXPECT_EQ(g_cbtCodes.front(), HCBT_DESTROYWND);
  EXPECT_TRUE(UnhookWindowsHookEx(g_cbt));
  EXPECT_FALSE(UnhookWindowsHookEx(g_cbt));
  g_cbtCodes.clear();
  Child(h, 0, 0, 10, 10);
  EXPECT_TRUE(g_cbtCodes.empty());

  g_getMessage.clear();
  g_gm = SetWindowsHookExW(WH_GETMESSAGE, GetMessageHook, nullptr, GetCurrentThreadId());
  PostMessageW(h, WM_USER + 1, 0, 0);
  MSG msg;
  ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_USER + 2));
  EXPECT_EQ(g_getMessage, (std::vector<UINT>{WM_USER + 1}));
  UnhookWindowsHookEx(g_gm);
}
