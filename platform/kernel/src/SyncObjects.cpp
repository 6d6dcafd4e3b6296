// Events, semaphores, mutexes, waitable timers and critical sections.
#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <vector>

#include "KernelClock.h"
#include "KernelObject.h"
#include "KernelShared.h"

using Clock = std::chrono::steady_clock;

namespace {

// Objects shared with other processes are polled while waited on.
const auto kSharedPoll = std::chrono::milliseconds(5);

class CSharedGuard {
 public:
  // Holds the segment's lock for the life of a scope. Only a reference is kept, so the segment
  // must outlive the guard.
  explicit CSharedGuard(const CSharedSegment& segment) : m_segment(segment) { m_segment.Lock(); }
  ~CSharedGuard() { m_segment.Unlock(); }

 private:
  const CSharedSegment& m_segment;
};

// Signal 0 delivers nothing and only tests for the process. Only ESRCH counts as gone, because a
// permission error means the process exists. Zero and negative ids are kept away from kill, which
// would take them as process groups.
bool ProcessIsGone(int32_t pid) { return pid > 0 && kill(pid, 0) != 0 && errno == ESRCH; }

}  // namespace

// ---- Events ----

class CEventObject : public CKernelObject {
 public:
  CEventObject(bool manual, bool state) : CKernelObject(KernelKind::Event), m_manual(manual), m_state(state) {}
  bool IsWaitable() const override { return true; }
  // A pulse frees only waits that carry a serial up to the recorded one: with m_pulseSerial at 7,
  // a wait with serial 7 passes and one with serial 8 keeps waiting.
  bool IsSignaled(DWORD, uint64_t serial) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      return m_shared->Header()->state != 0;
    }
    return m_state || (m_pulsed && serial <= m_pulseSerial);
  }
  // Uses up the signal of an auto-reset event; a manual one stays set. The result tells whether
  // the object was abandoned, which only a mutex can be.
  bool Satisfy(DWORD) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      if (!m_shared->Header()->manual) m_shared->Header()->state = 0;
      return false;
    }
    if (!m_manual) {
      // A lasting signal is used up before a pulse, so one wait never consumes both.
      if (m_state)
        m_state = false;
      else
        m_pulsed = false;  // an auto-reset pulse frees one waiter
    }
    return false;
  }
  bool TryAcquire(DWORD threadId, uint64_t serial, bool* abandoned) override {
    if (!m_shared) return CKernelObject::TryAcquire(threadId, serial, abandoned);
    // The test and the reset happen under one segment lock. Done as separate IsSignaled and
    // Satisfy calls, another process could take the same auto-reset signal in between.
    CSharedGuard guard(*m_shared);
    SharedHeader* h = m_shared->Header();
    if (!h->state) return false;
    if (!h->manual) h->state = 0;
    *abandoned = false;
    return true;
  }
  Clock::time_point NextDue() const override {
    // Another process cannot notify this process's condition variable, so a shared event asks to
    // be looked at again after kSharedPoll. A private one has no due time and depends on the
    // notify.
    return m_shared ? Clock::now() + kSharedPoll : Clock::time_point::max();
  }
  // Call with the wait lock held: m_state has no lock of its own, and the segment lock covers only
  // the shared header.
  void SetState(bool state) {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      m_shared->Header()->state = state ? 1 : 0;
    } else {
      m_state = state;
    }
  }
  bool m_manual;
  bool m_state;
  bool m_pulsed = false;
  // Highest wait serial the pulse may free; it has meaning only while m_pulsed is set.
  uint64_t m_pulseSerial = 0;
  // Null for an event private to this process. Once set, the segment header holds the state and
  // m_state is no longer consulted.
  std::shared_ptr<CSharedSegment> m_shared;
};

namespace {

struct EventArgs {
  bool manual;
  bool state;
};

void InitEvent(SharedHeader* header, void* args) {
  auto* a = static_cast<EventArgs*>(args);
  header->manual = a->manual;
  header->state = a->state;
}

// With an empty key the event stays private and *existed is left untouched. Null means that the
// segment could not be opened.
KernelObjectPtr MakeEvent(void* args, const std::u16string& key, bool* existed) {
  auto* a = static_cast<EventArgs*>(args);
  auto event = std::make_shared<CEventObject>(a->manual, a->state);
  if (!key.empty()) {
    bool created = false;
    event->m_shared = KernelOpenSegment(key, KernelKind::Event, 0, true, &created, InitEvent, args);
    if (!event->m_shared) return nullptr;
    *existed = !created;
    // An existing event keeps the reset mode it was created with: asking for auto-reset on a
    // manual one yields a manual one.
    event->m_manual = event->m_shared->Header()->manual != 0;
  }
  return event;
}

KernelObjectPtr OpenSharedEvent(const std::u16string& key) {
  bool created = false;
  auto segment = KernelOpenSegment(key, KernelKind::Event, 0, false, &created, nullptr, nullptr);
  if (!segment) return nullptr;
  // The false is only a filler: once m_shared is set, the state is read from the header.
  auto event = std::make_shared<CEventObject>(segment->Header()->manual != 0, false);
  event->m_shared = segment;
  return event;
}

std::shared_ptr<CEventObject> LookupEvent(HANDLE handle) {
  return KernelLookupAs<CEventObject>(handle, KernelKind::Event);
}

}  // namespace

HANDLE WINAPI CreateEventW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, BOOL bInitialState, LPCWSTR lpName) {
  EventArgs args{bManualReset != FALSE, bInitialState != FALSE};
  return KernelCreateNamed(lpName, KernelKind::Event, MakeEvent, &args);
}

HANDLE WINAPI CreateEventExW(LPSECURITY_ATTRIBUTES lpEventAttributes, LPCWSTR lpName, DWORD dwFlags, DWORD) {
  return CreateEventW(lpEventAttributes, (dwFlags & CREATE_EVENT_MANUAL_RESET) != 0,
                      (dwFlags & CREATE_EVENT_INITIAL_SET) != 0, lpName);
}

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName) {
  return KernelOpenNamed(lpName, KernelKind::Event, OpenSharedEvent);
}

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  {
    // The state changes under the lock that goes with KernelWaitCv, so a thread that checks it
    // under the same lock cannot miss the change between its check and its sleep.
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    event->SetState(true);
  }
  // One condition variable serves all object kinds here, so waking a single thread could pick one
  // that waits for something else. Notifying after the unlock lets woken threads take the lock at
  // once.
  KernelWaitCv().notify_all();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  // No notify is needed, because clearing a signal cannot free a waiter.
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  event->SetState(false);
  return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    event->SetState(false);
    // Without a waiter the pulse leaves no trace, and the event simply ends up reset.
    if (!event->m_shared && event->m_waiters > 0) {
      // Frees the threads waiting now (one of them for an auto-reset event), nobody later.
      event->m_pulsed = true;
      event->m_pulseSerial = KernelCurrentWaitSerial();
    }
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

// ---- Semaphores ----

class CSemaphoreObject : public CKernelObject {
 public:
  CSemaphoreObject(LONG count, LONG maximum) : CKernelObject(KernelKind::Semaphore), m_count(count), m_max(maximum) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD, uint64_t) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      return m_shared->Header()->count > 0;
    }
    return m_count > 0;
  }
  bool Satisfy(DWORD) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      // The count is tested again because the segment was unlocked since IsSignaled, and another
      // process may have taken the last unit; this keeps it from going below zero.
      if (m_shared->Header()->count > 0) --m_shared->Header()->count;
      return false;
    }
    // Needs no test as long as the caller has held the wait lock since IsSignaled returned true.
    --m_count;
    return false;
  }
  bool TryAcquire(DWORD threadId, uint64_t serial, bool* abandoned) override {
    if (!m_shared) return CKernelObject::TryAcquire(threadId, serial, abandoned);
    // Test and decrement share one segment lock, so two processes cannot both take the last unit.
    CSharedGuard guard(*m_shared);
    if (m_shared->Header()->count <= 0) return false;
    --m_shared->Header()->count;
    *abandoned = false;
    return true;
  }
  Clock::time_point NextDue() const override {
    return m_shared ? Clock::now() + kSharedPoll : Clock::time_point::max();
  }
  // Adds release to the count unless that passes the maximum; returns the count before.
  bool Release(LONG release, LONG* previous) {
    LONG* count = &m_count;
    LONG maximum = m_max;
    // Held by pointer because the lock is needed only for a shared semaphore, yet must last beyond
    // the if block until the count is updated.
    std::unique_ptr<CSharedGuard> guard;
    if (m_shared) {
      guard = std::make_unique<CSharedGuard>(*m_shared);
      count = &m_shared->Header()->count;
      maximum = m_shared->Header()->maximum;
    }
    // Written as a subtraction because count plus release could overflow a LONG. With maximum 10
    // and count 8, a release of 3 exceeds the 2 left and is refused, with *previous unwritten.
    if (release > maximum - *count) return false;
    *previous = *count;
    *count += release;
    return true;
  }
  // This count and m_max apply only while m_shared is null; otherwise the header's pair is used.
  LONG m_count;
  LONG m_max;
  std::shared_ptr<CSharedSegment> m_shared;
};

namespace {

struct SemaphoreArgs {
  LONG initial;
  LONG maximum;
};

void InitSemaphore(SharedHeader* header, void* args) {
  auto* a = static_cast<SemaphoreArgs*>(args);
  header->count = a->initial;
  header->maximum = a->maximum;
}

KernelObjectPtr MakeSemaphore(void* args, const std::u16string& key, bool* existed) {
  auto* a = static_cast<SemaphoreArgs*>(args);
  auto semaphore = std::make_shared<CSemaphoreObject>(a->initial, a->maximum);
  if (!key.empty()) {
    bool created = false;
    semaphore->m_shared = KernelOpenSegment(key, KernelKind::Semaphore, 0, true, &created, InitSemaphore, args);
    if (!semaphore->m_shared) return nullptr;
    *existed = !created;
  }
  return semaphore;
}

KernelObjectPtr OpenSharedSemaphore(const std::u16string& key) {
  bool created = false;
  auto segment = KernelOpenSegment(key, KernelKind::Semaphore, 0, false, &created, nullptr, nullptr);
  if (!segment) return nullptr;
  // Filler values: the count and maximum come from the header once m_shared is set.
  auto semaphore = std::make_shared<CSemaphoreObject>(0, 1);
  semaphore->m_shared = segment;
  return semaphore;
}

}  // namespace

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  // Establishes 0 <= count <= maximum, which Release relies on when it subtracts the count from
  // the maximum.
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SemaphoreArgs args{lInitialCount, lMaximumCount};
  return KernelCreateNamed(lpName, KernelKind::Semaphore, MakeSemaphore, &args);
}

HANDLE WINAPI OpenSemaphoreW(DWORD, BOOL, LPCWSTR lpName) {
  return KernelOpenNamed(lpName, KernelKind::Semaphore, OpenSharedSemaphore);
}

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = KernelLookupAs<CSemaphoreObject>(hSemaphore, KernelKind::Semaphore);
  if (!semaphore) return FALSE;
  // Zero is refused as well as negative values, so this call cannot be used just to read the
  // count.
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    LONG previous = 0;
    if (!semaphore->Release(lReleaseCount, &previous)) {
      SetLastError(ERROR_TOO_MANY_POSTS);  // the count is left as it was
      return FALSE;
    }
    // Written only on success; a refused release leaves the caller's variable alone.
    if (lpPreviousCount) *lpPreviousCount = previous;
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

// ---- Mutexes ----

class CMutexObject : public CKernelObject, public std::enable_shared_from_this<CMutexObject> {
 public:
  CMutexObject() : CKernelObject(KernelKind::Mutex) {}
  bool IsWaitable() const override { return true; }
  // The owner itself sees the mutex as signaled, which is what makes recursive waits succeed. A
  // shared mutex is also free to take when its owner's process no longer exists.
  bool IsSignaled(DWORD threadId, uint64_t) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      SharedHeader* h = m_shared->Header();
      return h->ownerPid == 0 || IsMine(h, threadId) || ProcessIsGone(h->ownerPid);
    }
    return m_owner == 0 || m_owner == threadId;
  }
  bool Satisfy(DWORD threadId) override {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      return TakeShared(threadId);
    }
    // Noted only when ownership begins, not on recursive takes. It runs before m_owner is set, and
    // KernelNoteOwnedMutex allows for that. shared_from_this needs the mutex to be held by a
    // shared_ptr, hence make_shared wherever one is built.
    if (m_owner == 0) KernelNoteOwnedMutex(shared_from_this());
    m_owner = threadId;
    ++m_recursion;
    // The mark is read and cleared together, so only the first owner after an abandonment is told.
    bool abandoned = m_abandoned;
    m_abandoned = false;
    return abandoned;
  }
  bool TryAcquire(DWORD threadId, uint64_t serial, bool* abandoned) override {
    if (!m_shared) return CKernelObject::TryAcquire(threadId, serial, abandoned);
    CSharedGuard guard(*m_shared);
    SharedHeader* h = m_shared->Header();
    // Repeats the IsSignaled test under the same lock that TakeShared runs under, which meets that
    // method's precondition.
    if (!(h->ownerPid == 0 || IsMine(h, threadId) || ProcessIsGone(h->ownerPid))) return false;
    *abandoned = TakeShared(threadId);
    return true;
  }
  Clock::time_point NextDue() const override {
    return m_shared ? Clock::now() + kSharedPoll : Clock::time_point::max();
  }
  bool OwnedBy(DWORD threadId) {
    if (!m_shared) return m_owner == threadId;
    CSharedGuard guard(*m_shared);
    return IsMine(m_shared->Header(), threadId);
  }
  // Drops one level of ownership; false when the caller does not own it.
  bool Release(DWORD threadId) {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      SharedHeader* h = m_shared->Header();
      if (!IsMine(h, threadId)) return false;
      // An ownerPid of 0 marks the mutex as free. Taken twice, the first release goes from 2 to 1
      // and keeps the owner; the second reaches 0 and clears all three fields.
      if (--h->recursion <= 0) h->ownerPid = h->ownerTid = h->recursion = 0;
      return true;
    }
    if (m_owner != threadId) return false;
    if (--m_recursion <= 0) {
      m_owner = 0;
      m_recursion = 0;
    }
    return true;
  }
  // Gives up every recursion level at once and marks the mutex for its next owner. It does nothing
  // when the thread is not the owner, since the thread's list may still name mutexes released long
  // ago.
  void Abandon(DWORD threadId) {
    if (m_shared) {
      CSharedGuard guard(*m_shared);
      SharedHeader* h = m_shared->Header();
      if (!IsMine(h, threadId)) return;
      h->ownerPid = h->ownerTid = h->recursion = 0;
      h->abandoned = 1;
      return;
    }
    if (m_owner != threadId) return;
    m_owner = 0;
    m_recursion = 0;
    m_abandoned = true;
  }
  // Thread id of the owner, 0 when free. This and the next two fields are used only while m_shared
  // is null.
  DWORD m_owner = 0;
  LONG m_recursion = 0;
  bool m_abandoned = false;
  std::shared_ptr<CSharedSegment> m_shared;

 private:
  // Takes no lock itself, so the caller must hold the segment. The process id and the thread id
  // must both match.
  static bool IsMine(const SharedHeader* h, DWORD threadId) {
    return h->ownerPid == (int32_t)getpid() && h->ownerTid == (int32_t)threadId;
  }
  // Call with the segment locked and the mutex free or ours.
  bool TakeShared(DWORD threadId) {
    SharedHeader* h = m_shared->Header();
    bool abandoned = h->abandoned != 0;
    if (h->ownerPid != 0 && !IsMine(h, threadId)) {
      abandoned = true;  // its owner process ended while holding it
      // Starts the count afresh. Had the dead owner left 2, the increment below would give 3, and
      // a single release by the new owner would not free the mutex.
      h->recursion = 0;
    }
    if (h->recursion == 0) KernelNoteOwnedMutex(shared_from_this());
    h->ownerPid = (int32_t)getpid();
    h->ownerTid = (int32_t)threadId;
    ++h->recursion;
    h->abandoned = 0;
    return abandoned;
  }
};

namespace {

// The mutexes a thread took; those it still owns when it ends become abandoned.
struct COwnedMutexes {
  // Weak references, so that the list does not keep a mutex alive after its last handle is closed.
  std::vector<std::weak_ptr<CMutexObject>> mutexes;
  // Runs as the thread ends. The vector is destroyed only after this body, so the function can
  // still walk it.
  ~COwnedMutexes() { KernelAbandonOwnedMutexes(); }
};
thread_local COwnedMutexes t_owned;

}  // namespace

void KernelNoteOwnedMutex(const std::shared_ptr<CMutexObject>& mutex) {
  // Runs with the wait lock held; drops entries no longer owned so the list stays short.
  const DWORD self = GetCurrentThreadId();
  auto& list = t_owned.mutexes;
  // Shared mutexes are not asked here: that would lock a second segment while one is held.
  bool listed = false;
  std::erase_if(list, [&](const std::weak_ptr<CMutexObject>& weak) {
    auto held = weak.lock();
    if (held == mutex) listed = true;
    // The mutex being taken is exempt because its m_owner is not set yet. Shared ones leave the
    // list only once the object itself is gone.
    return !held || (held != mutex && !held->m_shared && held->m_owner != self);
  });
  // A retaken mutex may still be listed from earlier, so it is added only when absent.
  if (!listed) list.push_back(mutex);
}

void KernelAbandonOwnedMutexes() {
  const DWORD self = GetCurrentThreadId();
  {
    // Takes the wait lock itself, so the caller must not hold it.
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    for (auto& weak : t_owned.mutexes)
      if (auto mutex = weak.lock()) mutex->Abandon(self);
    // Emptying the list leaves nothing to do for a second call, such as the one from the
    // COwnedMutexes destructor.
    t_owned.mutexes.clear();
  }
  KernelWaitCv().notify_all();
}

namespace {

KernelObjectPtr MakeMutex(void*, const std::u16string& key, bool* existed) {
  auto mutex = std::make_shared<CMutexObject>();
  if (!key.empty()) {
    bool created = false;
    // No init callback is given, so a new segment has to start with ownerPid 0, the mark of a free
    // mutex.
    mutex->m_shared = KernelOpenSegment(key, KernelKind::Mutex, 0, true, &created, nullptr, nullptr);
    if (!mutex->m_shared) return nullptr;
    *existed = !created;
  }
  return mutex;
}

KernelObjectPtr OpenSharedMutex(const std::u16string& key) {
  bool created = false;
  auto segment = KernelOpenSegment(key, KernelKind::Mutex, 0, false, &created, nullptr, nullptr);
  if (!segment) return nullptr;
  auto mutex = std::make_shared<CMutexObject>();
  mutex->m_shared = segment;
  return mutex;
}

}  // namespace

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  HANDLE handle = KernelCreateNamed(lpName, KernelKind::Mutex, MakeMutex, nullptr);
  // Initial ownership goes only to the call that created the mutex. The test reads the last error
  // left by KernelCreateNamed, so nothing that may change it can come in between.
  if (handle && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    auto mutex = KernelLookupAs<CMutexObject>(handle, KernelKind::Mutex);
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    mutex->Satisfy(GetCurrentThreadId());
    // Leaves a plain success for the caller, who reads the last error to tell a new mutex from an
    // existing one.
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) {
  return KernelOpenNamed(lpName, KernelKind::Mutex, OpenSharedMutex);
}

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = KernelLookupAs<CMutexObject>(hMutex, KernelKind::Mutex);
  if (!mutex) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    if (!mutex->Release(GetCurrentThreadId())) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
  }
  // Also runs when only one recursion level was dropped; the waiters then look, find the mutex
  // still owned and go on waiting.
  KernelWaitCv().notify_all();
  return TRUE;
}

// ---- Waitable timers ----

class CTimerObject : public CKernelObject {
 public:
  explicit CTimerObject(bool manual) : CKernelObject(KernelKind::Timer), m_manual(manual) {}
  bool IsWaitable() const override { return true; }
  // No thread drives the timer: an expiry takes effect when somebody looks at it here, so this
  // test changes state and needs the wait lock.
  bool IsSignaled(DWORD, uint64_t) override {
    if (m_armed && KernelClockNanoseconds() >= m_due) {
      m_state = true;
      if (m_period > 0)
        m_due += (uint64_t)m_period * 1000000ull;
      else
        m_armed = false;
    }
    return m_state;
  }
  bool Satisfy(DWORD) override {
    // A manual timer stays signaled until SetWaitableTimer arms it again.
    if (!m_manual) m_state = false;
    return false;
  }
  // Tells a waiter how long it may sleep, translating the due time from the kernel clock to the
  // steady clock. An unarmed timer gives no limit.
  Clock::time_point NextDue() const override { return m_armed ? KernelClockRealDeadline(m_due) : Clock::time_point::max(); }
  bool m_manual;
  bool m_state = false;
  bool m_armed = false;
  uint64_t m_due = 0;  // kernel clock nanoseconds
  // Milliseconds between expiries, 0 for a timer that fires once.
  LONG m_period = 0;
};

namespace {

KernelObjectPtr MakeTimer(void* args, const std::u16string&, bool*) {
  return std::make_shared<CTimerObject>(*static_cast<bool*>(args));  // named timers stay in the process
}

}  // namespace

HANDLE WINAPI CreateWaitableTimerW(LPSECURITY_ATTRIBUTES, BOOL bManualReset, LPCWSTR lpTimerName) {
  bool manual = bManualReset != FALSE;
  return KernelCreateNamed(lpTimerName, KernelKind::Timer, MakeTimer, &manual);
}

BOOL WINAPI SetWaitableTimer(HANDLE hTimer, const LARGE_INTEGER* lpDueTime, LONG lPeriod, PTIMERAPCROUTINE, LPVOID,
                             BOOL) {
  auto timer = KernelLookupAs<CTimerObject>(hTimer, KernelKind::Timer);
  if (!timer) return FALSE;
  if (!lpDueTime || lPeriod < 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  LONGLONG due = lpDueTime->QuadPart;
  uint64_t delay;
  if (due < 0) {
    // A negative due time is relative, in units of 100 ns: -10000000 becomes 1000000000 ns, one
    // second.
    delay = (uint64_t)-due * 100;
  } else {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LONGLONG nowTicks = ((LONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
    // An absolute time is turned into a delay from the present system time, because m_due counts
    // on the kernel clock. A time already past gives 0, so the timer fires at the next look.
    delay = due > nowTicks ? (uint64_t)(due - nowTicks) * 100 : 0;
  }
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    // Arming replaces the former setting entirely, including a signal nobody has consumed.
    timer->m_state = false;
    timer->m_armed = true;
    timer->m_due = KernelClockNanoseconds() + delay;
    timer->m_period = lPeriod;
  }
  // Sleeping waiters worked out their wake-up from the old due time, so they must wake and ask
  // NextDue again.
  KernelWaitCv().notify_all();
  return TRUE;
}

BOOL WINAPI CancelWaitableTimer(HANDLE hTimer) {
  auto timer = KernelLookupAs<CTimerObject>(hTimer, KernelKind::Timer);
  if (!timer) return FALSE;
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  // Only future expiries are stopped; a signal already recorded in m_state stays. Waiters need no
  // notify, as there is nothing new for them to take.
  timer->m_armed = false;
  return TRUE;
}

// ---- Critical sections ----

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  // Recursive, so that a thread already inside can enter again without blocking itself.
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->Mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
  cs->SpinCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  InitializeCriticalSection(cs);
  // Has to follow the initialization, which sets the spin count to 0. The value is only stored;
  // entering does not use it.
  cs->SpinCount = dwSpinCount;
  return TRUE;
}

BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD dwSpinCount, DWORD) {
  return InitializeCriticalSectionAndSpinCount(cs, dwSpinCount);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(&cs->Mutex);
  // Atomic because LeaveCriticalSection reads it before knowing whether it holds the mutex.
  // Relaxed order is enough: a thread only has to recognise its own id, which it wrote itself.
  // RecursionCount can be plain, as it is touched only by the holder.
  __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
  ++cs->RecursionCount;
}

BOOL WINAPI TryEnterCriticalSection(LPCRITICAL_SECTION cs) {
  if (pthread_mutex_trylock(&cs->Mutex) != 0) return FALSE;
  __atomic_store_n(&cs->OwningThread, GetCurrentThreadId(), __ATOMIC_RELAXED);
  ++cs->RecursionCount;
  return TRUE;
}

void WINAPI LeaveCriticalSection(LPCRITICAL_SECTION cs) {
  // A leave by a thread that does not hold it would corrupt the lock; it is ignored.
  if (__atomic_load_n(&cs->OwningThread, __ATOMIC_RELAXED) != GetCurrentThreadId() || cs->RecursionCount <= 0) return;
  // The owner is cleared before the unlock. Afterwards another thread may already have stored its
  // id, and this would wipe it out.
  if (--cs->RecursionCount == 0) __atomic_store_n(&cs->OwningThread, 0u, __ATOMIC_RELAXED);
  pthread_mutex_unlock(&cs->Mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  // No thread may hold or wait for the section now, and it must be initialized again before
  // further use.
  pthread_mutex_destroy(&cs->Mutex);
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  DWORD previous = (DWORD)cs->SpinCount;
  cs->SpinCount = dwSpinCount;
  return previous;
}
