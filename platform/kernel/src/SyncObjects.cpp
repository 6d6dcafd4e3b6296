// Events, semaphores, mutexes, waitable timers and critical sections.
#include <climits>
#include <vector>

#include "KernelObject.h"

using Clock = std::chrono::steady_clock;

// ---- Events ----

class CEventObject : public CKernelObject {
 public:
  CEventObject(bool manual, bool state) : CKernelObject(KernelKind::Event), m_manual(manual), m_state(state) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD, uint64_t serial) override {
    return m_state || (m_pulsed && serial <= m_pulseSerial);
  }
  bool Satisfy(DWORD) override {
    if (!m_manual) {
      if (m_state)
        m_state = false;
      else
        m_pulsed = false;  // an auto-reset pulse frees one waiter
    }
    return false;
  }
  bool m_manual;
  bool m_state;
  bool m_pulsed = false;
  uint64_t m_pulseSerial = 0;
};

namespace {

struct EventArgs {
  bool manual;
  bool state;
};

KernelObjectPtr MakeEvent(void* args) {
  auto* a = static_cast<EventArgs*>(args);
  return std::make_shared<CEventObject>(a->manual, a->state);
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

HANDLE WINAPI OpenEventW(DWORD, BOOL, LPCWSTR lpName) { return KernelOpenNamed(lpName, KernelKind::Event); }

BOOL WINAPI SetEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    event->m_state = true;
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

BOOL WINAPI ResetEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  event->m_state = false;
  return TRUE;
}

BOOL WINAPI PulseEvent(HANDLE hEvent) {
  auto event = LookupEvent(hEvent);
  if (!event) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    event->m_state = false;
    if (event->m_waiters > 0) {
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
  bool IsSignaled(DWORD, uint64_t) override { return m_count > 0; }
  bool Satisfy(DWORD) override {
    --m_count;
    return false;
  }
  LONG m_count;
  LONG m_max;
};

namespace {

struct SemaphoreArgs {
  LONG initial;
  LONG maximum;
};

KernelObjectPtr MakeSemaphore(void* args) {
  auto* a = static_cast<SemaphoreArgs*>(args);
  return std::make_shared<CSemaphoreObject>(a->initial, a->maximum);
}

}  // namespace

HANDLE WINAPI CreateSemaphoreW(LPSECURITY_ATTRIBUTES, LONG lInitialCount, LONG lMaximumCount, LPCWSTR lpName) {
  if (lMaximumCount <= 0 || lInitialCount < 0 || lInitialCount > lMaximumCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  SemaphoreArgs args{lInitialCount, lMaximumCount};
  return KernelCreateNamed(lpName, KernelKind::Semaphore, MakeSemaphore, &args);
}

HANDLE WINAPI OpenSemaphoreW(DWORD, BOOL, LPCWSTR lpName) { return KernelOpenNamed(lpName, KernelKind::Semaphore); }

BOOL WINAPI ReleaseSemaphore(HANDLE hSemaphore, LONG lReleaseCount, LPLONG lpPreviousCount) {
  auto semaphore = KernelLookupAs<CSemaphoreObject>(hSemaphore, KernelKind::Semaphore);
  if (!semaphore) return FALSE;
  if (lReleaseCount <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    if (lReleaseCount > semaphore->m_max - semaphore->m_count) {
      SetLastError(ERROR_TOO_MANY_POSTS);  // the count is left as it was
      return FALSE;
    }
    if (lpPreviousCount) *lpPreviousCount = semaphore->m_count;
    semaphore->m_count += lReleaseCount;
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

// ---- Mutexes ----

class CMutexObject : public CKernelObject, public std::enable_shared_from_this<CMutexObject> {
 public:
  CMutexObject() : CKernelObject(KernelKind::Mutex) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD threadId, uint64_t) override { return m_owner == 0 || m_owner == threadId; }
  bool Satisfy(DWORD threadId) override {
    if (m_owner == 0) KernelNoteOwnedMutex(shared_from_this());
    m_owner = threadId;
    ++m_recursion;
    bool abandoned = m_abandoned;
    m_abandoned = false;
    return abandoned;
  }
  DWORD m_owner = 0;
  LONG m_recursion = 0;
  bool m_abandoned = false;
};

namespace {

// The mutexes a thread took; those it still owns when it ends become abandoned.
struct COwnedMutexes {
  std::vector<std::weak_ptr<CMutexObject>> mutexes;
  ~COwnedMutexes() { KernelAbandonOwnedMutexes(); }
};
thread_local COwnedMutexes t_owned;

}  // namespace

void KernelNoteOwnedMutex(const std::shared_ptr<CMutexObject>& mutex) {
  // Runs with the wait lock held; drops entries no longer owned so the list stays short.
  const DWORD self = GetCurrentThreadId();
  auto& list = t_owned.mutexes;
  std::erase_if(list, [self](const std::weak_ptr<CMutexObject>& weak) {
    auto held = weak.lock();
    return !held || held->m_owner != self;
  });
  list.push_back(mutex);
}

void KernelAbandonOwnedMutexes() {
  const DWORD self = GetCurrentThreadId();
  bool any = false;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    for (auto& weak : t_owned.mutexes)
      if (auto mutex = weak.lock(); mutex && mutex->m_owner == self) {
        mutex->m_owner = 0;
        mutex->m_recursion = 0;
        mutex->m_abandoned = true;
        any = true;
      }
    t_owned.mutexes.clear();
  }
  if (any) KernelWaitCv().notify_all();
}

namespace {

KernelObjectPtr MakeMutex(void*) { return std::make_shared<CMutexObject>(); }

}  // namespace

HANDLE WINAPI CreateMutexW(LPSECURITY_ATTRIBUTES, BOOL bInitialOwner, LPCWSTR lpName) {
  HANDLE handle = KernelCreateNamed(lpName, KernelKind::Mutex, MakeMutex, nullptr);
  if (handle && bInitialOwner && GetLastError() != ERROR_ALREADY_EXISTS) {
    auto mutex = KernelLookupAs<CMutexObject>(handle, KernelKind::Mutex);
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    mutex->Satisfy(GetCurrentThreadId());
    SetLastError(ERROR_SUCCESS);
  }
  return handle;
}

HANDLE WINAPI OpenMutexW(DWORD, BOOL, LPCWSTR lpName) { return KernelOpenNamed(lpName, KernelKind::Mutex); }

BOOL WINAPI ReleaseMutex(HANDLE hMutex) {
  auto mutex = KernelLookupAs<CMutexObject>(hMutex, KernelKind::Mutex);
  if (!mutex) return FALSE;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    if (mutex->m_owner != GetCurrentThreadId()) {
      SetLastError(ERROR_NOT_OWNER);
      return FALSE;
    }
    if (--mutex->m_recursion > 0) return TRUE;
    mutex->m_owner = 0;
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

// ---- Waitable timers ----

class CTimerObject : public CKernelObject {
 public:
  explicit CTimerObject(bool manual) : CKernelObject(KernelKind::Timer), m_manual(manual) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD, uint64_t) override {
    if (m_armed && Clock::now() >= m_due) {
      m_state = true;
      if (m_period > 0)
        m_due += std::chrono::milliseconds(m_period);
      else
        m_armed = false;
    }
    return m_state;
  }
  bool Satisfy(DWORD) override {
    if (!m_manual) m_state = false;
    return false;
  }
  Clock::time_point NextDue() const override { return m_armed ? m_due : Clock::time_point::max(); }
  bool m_manual;
  bool m_state = false;
  bool m_armed = false;
  Clock::time_point m_due;
  LONG m_period = 0;
};

namespace {

KernelObjectPtr MakeTimer(void* args) { return std::make_shared<CTimerObject>(*static_cast<bool*>(args)); }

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
  Clock::duration delay;
  if (due < 0) {
    delay = std::chrono::nanoseconds(-due * 100);
  } else {
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    LONGLONG nowTicks = ((LONGLONG)now.dwHighDateTime << 32) | now.dwLowDateTime;
    delay = std::chrono::nanoseconds(due > nowTicks ? (due - nowTicks) * 100 : 0);
  }
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    timer->m_state = false;
    timer->m_armed = true;
    timer->m_due = Clock::now() + delay;
    timer->m_period = lPeriod;
  }
  KernelWaitCv().notify_all();
  return TRUE;
}

BOOL WINAPI CancelWaitableTimer(HANDLE hTimer) {
  auto timer = KernelLookupAs<CTimerObject>(hTimer, KernelKind::Timer);
  if (!timer) return FALSE;
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  timer->m_armed = false;
  return TRUE;
}

// ---- Critical sections ----

void WINAPI InitializeCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutexattr_t attr;
  pthread_mutexattr_init(&attr);
  pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&cs->Mutex, &attr);
  pthread_mutexattr_destroy(&attr);
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
  cs->SpinCount = 0;
}

BOOL WINAPI InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  InitializeCriticalSection(cs);
  cs->SpinCount = dwSpinCount;
  return TRUE;
}

BOOL WINAPI InitializeCriticalSectionEx(LPCRITICAL_SECTION cs, DWORD dwSpinCount, DWORD) {
  return InitializeCriticalSectionAndSpinCount(cs, dwSpinCount);
}

void WINAPI EnterCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_lock(&cs->Mutex);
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
  if (--cs->RecursionCount == 0) __atomic_store_n(&cs->OwningThread, 0u, __ATOMIC_RELAXED);
  pthread_mutex_unlock(&cs->Mutex);
}

void WINAPI DeleteCriticalSection(LPCRITICAL_SECTION cs) {
  pthread_mutex_destroy(&cs->Mutex);
  cs->OwningThread = 0;
  cs->RecursionCount = 0;
}

DWORD WINAPI SetCriticalSectionSpinCount(LPCRITICAL_SECTION cs, DWORD dwSpinCount) {
  DWORD previous = (DWORD)cs->SpinCount;
  cs->SpinCount = dwSpinCount;
  return previous;
}
