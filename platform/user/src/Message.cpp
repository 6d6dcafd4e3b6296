// Thread message queues: sends within and across threads, posts, retrieval order, timers and
// waits. Retrieval order is: sends from other threads (handled, not returned), posted messages,
// WM_QUIT, input, WM_PAINT, WM_TIMER.
#include <algorithm>
#include <chrono>

#include "KernelClock.h"
#include "UserPrivate.h"

namespace {

// A filter of 0, 0 lets everything through; otherwise both ends are included. With 0x100 to 0x109,
// message 0x109 passes and 0x10A does not.
bool InRange(UINT msg, UINT min, UINT max) { return (min == 0 && max == 0) || (msg >= min && msg <= max); }

// The filter follows the window arguments of GetMessageW and PeekMessageW: null takes all
// messages, -1 only those without a window, and a handle that window and its descendants. The
// caller holds the lock, because both handles are looked up here.
bool WindowMatches(HWND target, HWND filter) {
  if (!filter) return true;
  if (filter == reinterpret_cast<HWND>(-1)) return target == nullptr;
  if (target == filter) return true;
  // A filter or target that no longer exists matches nothing, except that equal handles were
  // already accepted above without a lookup.
  CUserWindow* f = UserWindowLocked(filter);
  CUserWindow* t = target ? UserWindowLocked(target) : nullptr;
  return f && t && UserIsDescendantLocked(f, t);
}

// Runs one message sent to this thread; lock held on entry and on return.
void HandleSent(std::unique_lock<std::mutex>& lock, CUserQueue& q, std::shared_ptr<CUserSent> sent) {
  // receiving is a stack: a procedure that waits in a send of its own can be handed another
  // message, so back() is the innermost one. ReplyMessage and InSendMessageEx read it there.
  q.receiving.push_back(sent);
  // The procedure runs without the lock, since it may call functions here that take the same
  // non-recursive mutex.
  lock.unlock();
  LRESULT r = 0;
  // A stored function runs even if the window has gone; a plain message is dropped then and leaves
  // the result at 0.
  if (sent->call)
    r = sent->call();
  else if (IsWindow(sent->hwnd))
    r = UserCallProc(sent->hwnd, sent->msg, sent->wParam, sent->lParam);
  lock.lock();
  q.receiving.pop_back();
  // ReplyMessage may have set done and a result already. That answer stands, and the procedure's
  // return value is discarded.
  if (!sent->done) {
    sent->result = r;
    sent->done = true;
  }
  // Wakes the thread blocked in SendAndWait so that it sees done. Notify sends have no sender, and
  // a send that timed out has had it cleared.
  if (sent->sender) UserWakeQueueLocked(*sent->sender, 0);
}

// The return value tells SendAndWait that the lock was dropped meanwhile, so its state must be
// read again.
bool HandleAllSent(std::unique_lock<std::mutex>& lock, CUserQueue& q) {
  bool any = false;
  // The queue is looked at afresh each round because HandleSent releases the lock. Each entry is
  // popped before it runs, so a nested call cannot run it a second time.
  while (!q.sent.empty()) {
    auto s = q.sent.front();
    q.sent.pop_front();
    HandleSent(lock, q, s);
    any = true;
  }
  return any;
}

// Stamps the message with the present tick count, cut to 32 bits, and the present cursor position.
// Callers hold the lock, which covers the shared cursor field.
MSG MakeMsg(HWND hwnd, UINT msg, WPARAM w, LPARAM l) {
  MSG m{hwnd, msg, w, l, static_cast<DWORD>(UserTicks()), UserState().cursor, 0};
  return m;
}

std::deque<MSG>& CookedOf(CUserQueue& q) { return q.cooked; }

}  // namespace

// Calls the window's procedure on the current thread, between the two kinds of call hooks. It
// takes the lock itself, so it must be entered without it. A window that is gone yields 0.
LRESULT UserCallProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  WNDPROC proc;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return 0;
    // Only the pointer is copied under the lock. The window may be destroyed while the procedure
    // runs, so w is not used after this block.
    proc = w->proc;
  }
  // Without a procedure of its own the window gets default handling, and neither hook is called.
  if (!proc) return DefWindowProcW(hwnd, msg, wParam, lParam);
  if (UserHasHooks(WH_CALLWNDPROC)) {
    // CWPSTRUCT lists its members in the reverse of the argument order, lParam first and hwnd
    // last.
    CWPSTRUCT cwp{lParam, wParam, msg, hwnd};
    UserCallHooks(WH_CALLWNDPROC, HC_ACTION, 0, reinterpret_cast<LPARAM>(&cwp));
  }
  LRESULT r = proc(hwnd, msg, wParam, lParam);
  if (UserHasHooks(WH_CALLWNDPROCRET)) {
    CWPRETSTRUCT ret{r, lParam, wParam, msg, hwnd};
    UserCallHooks(WH_CALLWNDPROCRET, HC_ACTION, 0, reinterpret_cast<LPARAM>(&ret));
  }
  return r;
}

namespace {

// Sends and waits, handling sends made to this thread meanwhile. Returns false on time-out.
bool SendAndWait(const std::shared_ptr<CUserQueue>& target, std::shared_ptr<CUserSent> sent, DWORD timeoutMs) {
  auto me = UserCurrentQueue();
  auto lock = UserLock();
  // A queue that is no longer alive counts as finished, not as timed out. Callers then read the
  // result with which sent was created.
  if (!target->alive) return true;
  // With the sender set, HandleSent and ReplyMessage know whom to wake. It has to be in place
  // before the entry is queued.
  sent->sender = me;
  target->sent.push_back(sent);
  UserWakeQueueLocked(*target, QS_SENDMESSAGE);
  lock.unlock();
  // UserAfterWake is called with the lock released, here and after the posts below.
  UserAfterWake();
  lock.lock();
  // The time-out runs on the kernel clock; a move of a manual clock wakes this queue.
  const ULONGLONG deadline = timeoutMs == INFINITE ? ~0ULL : UserTicks() + timeoutMs;
  while (!sent->done) {
    // Handling incoming sends while waiting prevents a deadlock when two threads send to each
    // other at once. The continue tests done again, as the answer may have come while the lock was
    // dropped.
    if (HandleAllSent(lock, *me)) continue;
    ULONGLONG now = UserTicks();
    // A manual clock does not advance with real time, so a timed wait would prove nothing; the
    // thread sleeps until it is woken. On a running clock, now >= deadline is tested first, which
    // keeps the unsigned deadline - now from wrapping. After a timed-out wait the kernel clock
    // still has the last word: at deadline 5100 and tick 5098 the loop goes round again.
    if (timeoutMs == INFINITE || (KernelClockIsManual() && now < deadline)) {
      me->cv.wait(lock);
    } else if ((now >= deadline ||
                me->cv.wait_for(lock, std::chrono::milliseconds(deadline - now)) == std::cv_status::timeout) &&
               !sent->done && UserTicks() >= deadline) {
      // The receiver may be running this message now. With no sender it wakes nobody when it ends,
      // ReplyMessage returns FALSE, and the shared pointer in its own stack keeps the entry alive.
      sent->sender = nullptr;
      auto& pending = target->sent;
      pending.erase(std::remove(pending.begin(), pending.end(), sent), pending.end());  // not started: never runs
      return false;
    }
  }
  return true;
}

}  // namespace

// Queues fn for the window's thread and returns without waiting. Even a call from that same thread
// only queues it, to run when the thread next handles its sends. False means the window is gone or
// has no queue.
bool UserNotifyCall(HWND hwnd, std::function<LRESULT()> fn) {
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->queue) return false;
    auto sent = std::make_shared<CUserSent>();
    sent->hwnd = hwnd;
    sent->call = std::move(fn);
    // Makes InSendMessageEx answer ISMEX_NOTIFY while fn runs. The sender stays unset, because
    // nobody waits.
    sent->notify = true;
    w->queue->sent.push_back(sent);
    UserWakeQueueLocked(*w->queue, QS_SENDMESSAGE);
  }
  UserAfterWake();
  return true;
}

void UserHandleIncomingSends() {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  HandleAllSent(lock, *q);
}

// Runs fn at once when there is no queue or it belongs to this thread; waiting on oneself would
// not end. A time-out returns 0, which looks the same as a result of 0. A function that had
// already started goes on after the time-out, so whatever it refers to must outlive this call.
LRESULT UserCallOnThread(const std::shared_ptr<CUserQueue>& q, std::function<LRESULT()> fn, DWORD timeoutMs) {
  if (!q || q->threadId == UserThreadId()) return fn();
  auto sent = std::make_shared<CUserSent>();
  sent->call = std::move(fn);
  if (!SendAndWait(q, sent, timeoutMs)) return 0;
  return sent->result;
}

LRESULT WINAPI SendMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (hwnd == HWND_BROADCAST) {
    // The handles are copied first, because the procedures run without the lock and may create or
    // destroy top-level windows. A handle that has died by its turn is found missing in the nested
    // call, which returns 0.
    std::vector<HWND> tops;
    {
      auto lock = UserLock();
      for (CUserWindow* c : UserState().desktop->children) tops.push_back(c->hwnd);
    }
    for (HWND h : tops) SendMessageW(h, msg, wParam, lParam);
    return 0;
  }
  // A peer window's message is handed to UserPeerSend and does not pass through the queues of this
  // file.
  if (UserIsPeerWindow(hwnd)) {
    LRESULT result = 0;
    UserPeerSend(hwnd, msg, wParam, lParam, INFINITE, false, &result);
    return result;
  }
  std::shared_ptr<CUserQueue> target;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w) return 0;
    target = w->queue;
    if (!target) return 0;  // the desktop
  }
  // On the same thread the procedure is called directly. Nothing enters receiving, so
  // InSendMessage does not report this call as a send.
  if (target->threadId == UserThreadId()) return UserCallProc(hwnd, msg, wParam, lParam);
  auto sent = std::make_shared<CUserSent>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  SendAndWait(target, sent, INFINITE);
  return sent->result;
}

// Returns 1 if the message was handled and 0 on failure. *result is written only on success, and
// only if the caller gave a pointer.
LRESULT WINAPI SendMessageTimeoutW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, UINT, UINT timeout,
                                   PDWORD_PTR result) {
  if (UserIsPeerWindow(hwnd)) {
    LRESULT r = 0;
    if (!UserPeerSend(hwnd, msg, wParam, lParam, timeout, false, &r)) return 0;
    if (result) *result = (DWORD_PTR)r;
    return 1;
  }
  std::shared_ptr<CUserQueue> target;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->queue) return 0;
    target = w->queue;
  }
  if (target->threadId == UserThreadId()) {
    LRESULT r = UserCallProc(hwnd, msg, wParam, lParam);
    if (result) *result = r;
    return 1;
  }
  auto sent = std::make_shared<CUserSent>();
  sent->hwnd = hwnd;
  sent->msg = msg;
  sent->wParam = wParam;
  sent->lParam = lParam;
  // On a time-out the message is withdrawn if it had not started, but one in progress runs to its
  // end.
  if (!SendAndWait(target, sent, timeout)) {
    SetLastError(ERROR_TIMEOUT);
    return 0;
  }
  if (result) *result = sent->result;
  return 1;
}

// For a window of this thread the procedure has finished when this returns; for another thread the
// message is only queued. TRUE therefore does not mean that it was handled.
BOOL WINAPI SendNotifyMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  std::shared_ptr<CUserQueue> target;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->queue) return FALSE;
    target = w->queue;
    if (target->threadId != UserThreadId()) {
      auto sent = std::make_shared<CUserSent>();
      sent->hwnd = hwnd;
      sent->msg = msg;
      sent->wParam = wParam;
      sent->lParam = lParam;
      sent->notify = true;
      target->sent.push_back(sent);
      UserWakeQueueLocked(*target, QS_SENDMESSAGE);
      // Unlocked by hand, because UserAfterWake must run before the return and the block would
      // otherwise still hold the lock.
      lock.unlock();
      UserAfterWake();
      return TRUE;
    }
  }
  UserCallProc(hwnd, msg, wParam, lParam);
  return TRUE;
}

// Answers the innermost message being handled before its procedure returns. The sender goes on at
// once while the procedure continues, and HandleSent later keeps this result.
BOOL WINAPI ReplyMessage(LRESULT result) {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  if (q->receiving.empty()) return FALSE;
  auto& s = q->receiving.back();
  // There is nobody to answer after an earlier reply, for a notify send, or once the sender has
  // given up.
  if (s->done || !s->sender) return FALSE;
  s->result = result;
  s->done = true;
  UserWakeQueueLocked(*s->sender, 0);
  return TRUE;
}

BOOL WINAPI InSendMessage() { return (InSendMessageEx(nullptr) & ISMEX_SEND) != 0; }

DWORD WINAPI InSendMessageEx(LPVOID) {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  if (q->receiving.empty()) return ISMEX_NOSEND;
  auto& s = q->receiving.back();
  // Notify is tested before the sender, since such a send has no sender and would otherwise be
  // reported as ISMEX_NOSEND.
  if (s->notify) return ISMEX_NOTIFY;
  if (!s->sender) return ISMEX_NOSEND;
  // After ReplyMessage the procedure is still inside the send, so both flags are returned:
  // ISMEX_SEND with ISMEX_REPLIED.
  return ISMEX_SEND | (s->done ? ISMEX_REPLIED : 0);
}

namespace {

// The caller holds the lock and calls UserAfterWake once it is released.
BOOL PostToQueue(CUserQueue& q, const MSG& m) {
  if (!q.alive) return FALSE;
  // A queue holds up to 10000 posted messages. The next post fails and is not stored, so a thread
  // that stops reading cannot grow its queue without end.
  if (q.posted.size() >= 10000) {
    SetLastError(ERROR_NOT_ENOUGH_QUOTA);
    return FALSE;
  }
  q.posted.push_back(m);
  UserWakeQueueLocked(q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  return TRUE;
}

}  // namespace

BOOL WINAPI PostMessageW(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Without a window the message goes to this thread's own queue, with a null hwnd.
  if (!hwnd) return PostThreadMessageW(UserThreadId(), msg, wParam, lParam);
  if (UserIsPeerWindow(hwnd)) return UserPeerSend(hwnd, msg, wParam, lParam, INFINITE, true, nullptr) ? TRUE : FALSE;
  BOOL ok = FALSE;
  {
    auto lock = UserLock();
    if (hwnd == HWND_BROADCAST) {
      // Each top-level window gets its own copy. A full or dead queue is passed over, and the
      // broadcast still returns TRUE.
      for (CUserWindow* c : UserState().desktop->children)
        if (c->queue) PostToQueue(*c->queue, MakeMsg(c->hwnd, msg, wParam, lParam));
      ok = TRUE;
    } else {
      CUserWindow* w = UserWindowLocked(hwnd);
      if (!w || !w->queue) return FALSE;
      ok = PostToQueue(*w->queue, MakeMsg(hwnd, msg, wParam, lParam));
    }
  }
  UserAfterWake();
  return ok;
}

BOOL WINAPI PostThreadMessageW(DWORD threadId, UINT msg, WPARAM wParam, LPARAM lParam) {
  // Called for its effect, not its result: this thread should have a queue before the lookup by
  // thread id below. It comes before the lock, as do the other calls of UserCurrentQueue in this
  // file.
  if (threadId == UserThreadId()) UserCurrentQueue();
  BOOL ok;
  {
    auto lock = UserLock();
    auto q = UserQueueOfThreadLocked(threadId);
    if (!q) {
      SetLastError(ERROR_INVALID_THREAD_ID);
      return FALSE;
    }
    ok = PostToQueue(*q, MakeMsg(nullptr, msg, wParam, lParam));
  }
  UserAfterWake();
  return ok;
}

// Only sets a flag; no message is stored. FindMessageLocked makes WM_QUIT from it after looking
// through the posted messages, so a message posted after this call is still returned first. A
// second call before retrieval replaces the code.
void WINAPI PostQuitMessage(int code) {
  auto q = UserCurrentQueue();
  {
    auto lock = UserLock();
    q->quit = true;
    q->quitCode = code;
    UserWakeQueueLocked(*q, QS_POSTMESSAGE | QS_ALLPOSTMESSAGE);
  }
  UserAfterWake();
}

UINT WINAPI RegisterWindowMessageW(LPCWSTR name) {
  if (!name || !*name) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  auto lock = UserLock();
  // The atom of the name serves as the message number.
  return UserAddAtomLocked(UString(name));
}

namespace {

// ~0 means no timer at all; the waits take it as no limit.
ULONGLONG NextTimerDueLocked(CUserQueue& q) {
  ULONGLONG due = ~0ULL;
  for (auto& t : q.timers) due = std::min(due, t.due);
  return due;
}

// One attempt to find a message; lock held. Returns true with *out filled.
bool FindMessageLocked(std::unique_lock<std::mutex>& lock, CUserQueue& q, MSG* out, HWND hwnd, UINT min, UINT max,
                       UINT flags, ULONGLONG* wakeAt) {
  bool remove = (flags & PM_REMOVE) != 0;
  // Posted messages; messages to destroyed windows are dropped.
  for (auto it = q.posted.begin(); it != q.posted.end();) {
    // Messages with a null hwnd belong to the thread and are kept. Dead ones are erased during any
    // search, even a peek or one whose filter would not match them.
    if (it->hwnd && !UserWindowLocked(it->hwnd)) {
      it = q.posted.erase(it);
      continue;
    }
    if (InRange(it->message, min, max) && WindowMatches(it->hwnd, hwnd)) {
      *out = *it;
      if (remove) q.posted.erase(it);
      return true;
    }
    ++it;
  }
  // The window filter is not asked here, only the message range. A peek without PM_REMOVE leaves
  // the flag set, so WM_QUIT is found again.
  if (q.quit && InRange(WM_QUIT, min, max)) {
    *out = MakeMsg(nullptr, WM_QUIT, static_cast<WPARAM>(q.quitCode), 0);
    if (remove) q.quit = false;
    return true;
  }
  // Input, hit-tested on this thread.
  auto& cooked = CookedOf(q);
  // Raw input is turned into messages one event at a time, and cooked is searched again after
  // each. Events behind the first match stay raw, and a message that does not match stays in
  // cooked for a later search with another filter.
  for (;;) {
    for (auto it = cooked.begin(); it != cooked.end(); ++it) {
      if (InRange(it->message, min, max) && WindowMatches(it->hwnd, hwnd)) {
        *out = *it;
        if (remove) cooked.erase(it);
        return true;
      }
    }
    if (q.input.empty()) break;
    CUserInput in = q.input.front();
    // Popped before the lock is dropped, so a retrieval nested in UserProcessInput cannot process
    // the same event again.
    q.input.pop_front();
    lock.unlock();
    MSG m{};
    bool got = UserProcessInput(q, in, &m);
    lock.lock();
    if (got) CookedOf(q).push_back(m);
  }
  ULONGLONG now = UserTicks();
  CUserTimer* dueTimer = nullptr;
  if (InRange(WM_TIMER, min, max))
    for (auto& t : q.timers)
      if (t.due <= now && WindowMatches(t.hwnd, hwnd) && (!dueTimer || t.due < dueTimer->due)) dueTimer = &t;
  auto takeTimer = [&] {
    *out = MakeMsg(dueTimer->hwnd, WM_TIMER, dueTimer->id, reinterpret_cast<LPARAM>(dueTimer->proc));
    if (remove) {
      // Counted from now, not from the old due time, so missed periods merge into one message. A
      // 50 ms timer due at 100 and fetched at 260 is next due at 310.
      dueTimer->due = now + dueTimer->elapse;
      q.timerPassedOver = false;
    }
    return true;
  };
  // A timer that lost its turn to a WM_PAINT goes ahead of the next one. Otherwise a window that
  // keeps asking to be painted would hold back timers for good.
  if (dueTimer && q.timerPassedOver) return takeTimer();
  if (InRange(WM_PAINT, min, max)) {
    HWND p = UserFindPaintWindowLocked(q.threadId);
    if (p && WindowMatches(p, hwnd)) {
      *out = MakeMsg(p, WM_PAINT, 0, 0);
      // Only a real removal counts as passing the timer over; a peek leaves the order as it was.
      if (remove && dueTimer) q.timerPassedOver = true;
      return true;
    }
  }
  if (dueTimer) return takeTimer();
  ULONGLONG hoverDue = ~0ULL;
  // UserHoverDue is called without the lock. If it reports a hover, the whole search starts again,
  // since the queue may have changed meanwhile.
  lock.unlock();
  bool hover = UserHoverDue(q, now, &hoverDue);
  lock.lock();
  if (hover) return FindMessageLocked(lock, q, out, hwnd, min, max, flags, wakeAt);
  *wakeAt = std::min(NextTimerDueLocked(q), hoverDue);
  return false;
}

// The loop behind GetMessageW and PeekMessageW: handle sends, search once, then either return or
// wait and start again. With wait set it returns only when it has a message.
bool Retrieve(MSG* msg, HWND hwnd, UINT min, UINT max, UINT flags, bool wait) {
  auto q = UserCurrentQueue();
  for (;;) {
    bool display = !UserState().headless;
    if (display) UserPresentPump();
    auto lock = UserLock();
    HandleAllSent(lock, *q);
    // Taken before the search: the search drops the lock for input and hover work, and a post
    // made meanwhile must still end the wait below.
    unsigned gen = q->generation;
    ULONGLONG wakeAt = ~0ULL;
    MSG m{};
    if (FindMessageLocked(lock, *q, &m, hwnd, min, max, flags, &wakeAt)) {
      // Kept for GetMessageTime and GetMessagePos. Peeking updates them too.
      q->msgTime = m.time;
      q->msgPos = m.pt;
      lock.unlock();
      // The hooks get the local copy without the lock held, and the caller receives it as they
      // leave it.
      if (UserHasHooks(WH_GETMESSAGE))
        UserCallHooks(WH_GETMESSAGE, HC_ACTION, flags & PM_REMOVE, reinterpret_cast<LPARAM>(&m));
      *msg = m;
      return true;
    }
    // A send may have arrived while the search had dropped the lock. It is handled before a peek
    // reports nothing and before any wait.
    if (!q->sent.empty()) continue;
    if (!wait) return false;
    ULONGLONG now = UserTicks();
    if (wakeAt != ~0ULL && wakeAt > now && KernelClockIsManual()) {
      // Nothing to do but wait for a timer: the test clock goes to its time, once the display
      // has delivered every event it owes this thread.
      lock.unlock();
      if (display && UserPresentSettle()) continue;
      UserJumpClockTo(wakeAt);
      continue;
    }
    // On a display, the changed windows are shown before the wait, and its events are looked
    // for every 10 ms.
    if (display) {
      lock.unlock();
      UserPresentIdle();
      lock.lock();
    }
    // With a display the wait lasts 10 ms at most, even if the next timer is far off: at tick 1000
    // the limit is 1010. The next round pumps events and finds any timer that has come due.
    ULONGLONG limit = display ? now + 10 : wakeAt;
    if (limit == ~0ULL) {
      // Comparing with gen, and not waiting blindly, catches a wake that came after gen was read,
      // such as during UserPresentIdle.
      q->cv.wait(lock, [&] { return q->generation != gen; });
    } else if (limit > now) {
      q->cv.wait_for(lock, std::chrono::milliseconds(limit - now), [&] { return q->generation != gen; });
    }
  }
}

}  // namespace

BOOL WINAPI GetMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max) {
  if (!msg) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  // The -1 filter is no window handle, so it is let past the IsWindow test.
  if (hwnd && hwnd != reinterpret_cast<HWND>(-1) && !IsWindow(hwnd)) return -1;
  Retrieve(msg, hwnd, min, max, PM_REMOVE, true);
  // Looks at the message after the hooks have run, so FALSE follows what the caller actually
  // receives.
  return msg->message == WM_QUIT ? FALSE : TRUE;
}

BOOL WINAPI PeekMessageW(LPMSG msg, HWND hwnd, UINT min, UINT max, UINT flags) {
  if (!msg) return FALSE;
  return Retrieve(msg, hwnd, min, max, flags, false) ? TRUE : FALSE;
}

// TRUE does not promise a message: the wait also ends after 10 ms on a display, or when a timer is
// due. Callers look in the queue again afterwards.
BOOL WINAPI WaitMessage() {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  HandleAllSent(lock, *q);
  // Read before the checks below, so that a post made while the lock is dropped for
  // UserPresentIdle ends the wait at once.
  unsigned gen = q->generation;
  if (!q->posted.empty() || !q->input.empty() || q->quit || UserFindPaintWindowLocked(q->threadId)) return TRUE;
  ULONGLONG due = NextTimerDueLocked(*q), now = UserTicks();
  if (due <= now) return TRUE;
  if (due != ~0ULL && KernelClockIsManual()) {
    lock.unlock();
    // Idle: the test clock goes to the timer's time, unless the display had events still owed.
    if (!UserState().headless && UserPresentSettle()) return TRUE;
    UserJumpClockTo(due);
    return TRUE;
  }
  if (!UserState().headless) {
    due = std::min(due, now + 10);
    lock.unlock();
    UserPresentIdle();  // shown before the wait
    lock.lock();
  }
  if (due == ~0ULL)
    q->cv.wait(lock, [&] { return q->generation != gen; });
  else
    q->cv.wait_for(lock, std::chrono::milliseconds(due - now), [&] { return q->generation != gen; });
  return TRUE;
}

LRESULT WINAPI DispatchMessageW(const MSG* msg) {
  if (!msg) return 0;
  if (UserDispatchFileDrop(msg)) return 0;
  // The lParam of such a message is a function address. It is called only if this thread still has
  // a timer with the same window, id and procedure; a WM_TIMER fetched before KillTimer is dropped
  // here.
  if (msg->message == WM_TIMER && msg->lParam) {
    bool valid = false;
    {
      auto lock = UserLock();
      auto q = UserQueueOfThreadLocked(UserThreadId());
      if (q)
        for (auto& t : q->timers)
          if (t.hwnd == msg->hwnd && t.id == msg->wParam && reinterpret_cast<LPARAM>(t.proc) == msg->lParam)
            valid = true;
    }
    if (!valid) return 0;
    reinterpret_cast<TIMERPROC>(msg->lParam)(msg->hwnd, WM_TIMER, msg->wParam, static_cast<DWORD>(UserTicks()));
    return 0;
  }
  if (!msg->hwnd) return 0;
  {
    auto lock = UserLock();
    CUserWindow* w = UserWindowLocked(msg->hwnd);
    if (!w) return 0;
    // A procedure runs only on the thread that owns its window, so a message for another thread's
    // window is refused with an error.
    if (w->threadId != UserThreadId()) {
      SetLastError(ERROR_MESSAGE_SYNC_ONLY);
      return 0;
    }
  }
  return UserCallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
}

DWORD WINAPI GetMessagePos() {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  // Each coordinate keeps its low 16 bits, x in the low word. The point (-5, 10) gives 0x000AFFFB,
  // so callers must read the halves as signed numbers.
  return static_cast<DWORD>(MAKELONG(q->msgPos.x, q->msgPos.y));
}

LONG WINAPI GetMessageTime() {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  return static_cast<LONG>(q->msgTime);
}

LPARAM WINAPI GetMessageExtraInfo() {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  return q->msgExtra;
}

namespace {

DWORD StatusLocked(CUserQueue& q) {
  DWORD bits = 0;
  if (!q.sent.empty()) bits |= QS_SENDMESSAGE;
  // A pending quit counts as a posted message, because it is stored only as a flag.
  if (!q.posted.empty() || q.quit) bits |= QS_POSTMESSAGE | QS_ALLPOSTMESSAGE;
  for (auto& in : q.input) bits |= (in.msg >= WM_KEYFIRST && in.msg <= WM_KEYLAST) ? QS_KEY
                                   : in.msg == WM_MOUSEMOVE                        ? QS_MOUSEMOVE
                                                                                   : QS_MOUSEBUTTON;
  for (auto& m : CookedOf(q)) bits |= (m.message >= WM_KEYFIRST && m.message <= WM_KEYLAST) ? QS_KEY : QS_MOUSEBUTTON;
  if (UserFindPaintWindowLocked(q.threadId)) bits |= QS_PAINT;
  ULONGLONG now = UserTicks();
  for (auto& t : q.timers)
    if (t.due <= now) bits |= QS_TIMER;
  return bits;
}

// What QueueChanged needs during a kernel wait: the queue and the generation seen before it. The
// pointer does not own the queue; MsgWaitForMultipleObjectsEx holds a shared pointer for the
// length of the wait.
struct CWaitContext {
  CUserQueue* q;
  unsigned gen;
};

bool QueueChanged(void* ctx) {
  auto* c = static_cast<CWaitContext*>(ctx);
  return c->q->generation.load() != c->gen;
}

}  // namespace

// The low word tells what is pending now, the high word what has arrived since the last call or is
// still pending. Only the bits asked for are cleared from changed, so the others wait for their
// own query.
DWORD WINAPI GetQueueStatus(UINT flags) {
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  DWORD now = StatusLocked(*q) & flags;
  DWORD changed = (q->changed | now) & flags;
  q->changed &= ~flags;
  return MAKELONG(now, changed);
}

BOOL WINAPI GetInputState() { return (GetQueueStatus(QS_INPUT) & 0xFFFF) != 0; }

DWORD WINAPI MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD ms, DWORD mask, DWORD flags) {
  // One place fewer than the kernel's limit, because the queue takes the index after the last
  // handle. With two handles, WAIT_OBJECT_0 + 2 means the queue has something.
  if (count > MAXIMUM_WAIT_OBJECTS - 1 || (count && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  auto q = UserCurrentQueue();
  ULONGLONG start = UserTicks();
  if (flags & MWMO_WAITALL) {
    // Every handle first, then the queue.
    DWORD r = count ? WaitForMultipleObjects(count, handles, TRUE, ms) : WAIT_OBJECT_0;
    if (r != WAIT_OBJECT_0 || count) return r;
  }
  for (;;) {
    unsigned gen;
    ULONGLONG due, hoverDue = ~0ULL;
    UserHoverDue(*q, UserTicks(), &hoverDue);  // a due hover is posted here
    {
      auto lock = UserLock();
      if (StatusLocked(*q) & mask) return WAIT_OBJECT_0 + count;
      // Read under the same lock as the status. A message that arrives after the check changes the
      // generation, and QueueChanged then ends the wait.
      gen = q->generation;
      due = std::min(NextTimerDueLocked(*q), hoverDue);
    }
    ULONGLONG now = UserTicks();
    ULONGLONG end = ms == INFINITE ? ~0ULL : start + ms;
    if (now >= end) return WAIT_TIMEOUT;
    // Timers and hovers shorten the wait only if the caller asked for QS_TIMER.
    ULONGLONG until = std::min<ULONGLONG>(end, (mask & QS_TIMER) ? due : ~0ULL);
    // The manual clock is moved only when no handles are waited for, since a handle could be
    // signalled before that time.
    if (count == 0 && until != ~0ULL && until > now && KernelClockIsManual()) {
      // Idle: the test clock moves, once the display has delivered the events it owes.
      if (!UserState().headless && UserPresentSettle()) continue;
      if (UserJumpClockTo(until)) continue;
    }
    if (!UserState().headless) {
      until = std::min<ULONGLONG>(until, now + 10);
      UserPresentIdle();  // shown before the wait
    }
    // The max keeps the unsigned subtraction from wrapping when until is already past; the slice
    // is then 0.
    DWORD slice = until == ~0ULL ? INFINITE : static_cast<DWORD>(std::max<ULONGLONG>(until, now) - now);
    CWaitContext ctx{q.get(), gen};
    DWORD r = KernelWaitAny(count, handles, slice, QueueChanged, &ctx);
    if (!UserState().headless) UserPresentPump();
    if (r == WAIT_FAILED) return r;
    // Only a signalled or abandoned handle ends the call here. The end of a slice or a change in
    // the queue goes round again, where the status and the time-out are judged.
    if (r < WAIT_OBJECT_0 + count || (r >= WAIT_ABANDONED_0 && r < WAIT_ABANDONED_0 + count)) return r;
  }
}

DWORD WINAPI MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD ms, DWORD mask) {
  return MsgWaitForMultipleObjectsEx(count, handles, ms, mask, waitAll ? MWMO_WAITALL : 0);
}

// ---- timers ----

UINT_PTR WINAPI SetTimer(HWND hwnd, UINT_PTR id, UINT elapse, TIMERPROC proc) {
  elapse = std::clamp<UINT>(elapse, USER_TIMER_MINIMUM, USER_TIMER_MAXIMUM);
  std::shared_ptr<CUserQueue> q;
  if (!hwnd) q = UserCurrentQueue();
  auto lock = UserLock();
  if (hwnd) {
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->queue) return 0;
    q = w->queue;
  }
  ULONGLONG due = UserTicks() + elapse;
  for (auto& t : q->timers)
    if (t.hwnd == hwnd && t.id == id && (hwnd || id)) {
      t.elapse = elapse;
      t.proc = proc;
      t.due = due;
      UserWakeQueueLocked(*q, 0);
      return hwnd ? (id ? id : 1) : id;
    }
  UINT_PTR useId = id;
  if (!hwnd) {
    // A thread timer that matched none gets an id made here, not the one passed in. The caller
    // needs the returned id for KillTimer or to restart the timer.
    useId = 0x7FFF + q->nextTimerId++;
  }
  q->timers.push_back(CUserTimer{hwnd, useId, elapse, proc, due});
  // A thread already waiting worked out its limit without this timer; the wake makes it work it
  // out again.
  UserWakeQueueLocked(*q, 0);
  return hwnd ? (id ? id : 1) : useId;
}

BOOL WINAPI KillTimer(HWND hwnd, UINT_PTR id) {
  std::shared_ptr<CUserQueue> q;
  if (!hwnd) q = UserCurrentQueue();
  auto lock = UserLock();
  if (hwnd) {
    CUserWindow* w = UserWindowLocked(hwnd);
    if (!w || !w->queue) return FALSE;
    q = w->queue;
  }
  auto& v = q->timers;
  auto it = std::find_if(v.begin(), v.end(), [&](const CUserTimer& t) { return t.hwnd == hwnd && t.id == id; });
  if (it == v.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  v.erase(it);
  // A WM_TIMER of this timer already queued as a posted copy is removed too.
  return TRUE;
}

// The caller holds the lock. Timers are kept in the queue of the window's thread, so no other
// queue has to be searched.
void UserKillWindowTimersLocked(CUserWindow* w) {
  if (!w->queue) return;
  auto& v = w->queue->timers;
  v.erase(std::remove_if(v.begin(), v.end(), [&](const CUserTimer& t) { return t.hwnd == w->hwnd; }), v.end());
}
