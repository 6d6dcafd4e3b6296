// The handle table, named objects and the wait engine.
#include "KernelClock.h"
#include "KernelCrash.h"
#include "KernelObject.h"

#include <unistd.h>

#include <set>
#include <unordered_map>
#include <vector>

namespace {

// Never destroyed: detached threads may still close or wait while the process exits.
std::mutex& g_tableLock = *new std::mutex;
// Each entry owns a reference, so an object lives at least as long as one of its handles is open.
// g_tableLock guards the map and g_nextHandle.
std::unordered_map<uintptr_t, KernelObjectPtr>& g_handles = *new std::unordered_map<uintptr_t, KernelObjectPtr>;
// Values start at 4 and go up in steps of 4, so a null handle is not given out.
uintptr_t g_nextHandle = 4;

std::mutex g_nameLock;
// Weak references: a name does not keep its object alive. KernelFindNamed drops an expired entry
// when it meets one.
std::unordered_map<std::u16string, std::weak_ptr<CKernelObject>> g_names;

uint64_t g_waitSerial = 0;  // under the wait lock
// Deadlines of the timed waits now blocked while the clock is manual, for tests that move the
// clock to the next one (under the wait lock; g_timedWaitCv tells of each new one).
std::multiset<uint64_t>& g_timedWaits = *new std::multiset<uint64_t>;
std::condition_variable& g_timedWaitCv = *new std::condition_variable;
// Held across the whole find, make and register sequence. g_nameLock and g_tableLock are taken and
// released inside it, so code holding either of those must not start a named create or open.
std::mutex g_createLock;     // one named create or open at a time, so two callers agree

// Pseudo objects for GetCurrentProcess and GetCurrentThread: waitable, never signalled.
class CPseudoObject : public CKernelObject {
 public:
  explicit CPseudoObject(KernelKind kind) : CKernelObject(kind) {}
  bool IsWaitable() const override { return true; }
};

// The value -1 is also INVALID_HANDLE_VALUE, so a lookup of that handle yields the process pseudo
// object, not null.
const uintptr_t kProcessPseudo = (uintptr_t)-1;
const uintptr_t kThreadPseudo = (uintptr_t)-2;

}  // namespace

// The one mutex for all waits; it guards the wait serial, the waiter counts and the tracked
// deadlines. It is not recursive, so code that holds it must not call KernelWakeWaiters or start a
// wait.
std::mutex& KernelWaitLock() {
  static std::mutex* lock = new std::mutex;  // outlives threads still ending at exit
  return *lock;
}

// All waiters share this one condition variable, so a notification wakes each of them and each
// checks its own objects again.
std::condition_variable& KernelWaitCv() {
  static std::condition_variable* cv = new std::condition_variable;
  return *cv;
}

KernelObjectPtr KernelCurrentThreadObject();  // Thread.cpp

HANDLE KernelInsertHandle(KernelObjectPtr object) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  // Handle values grow so a closed handle is not soon reused; they wrap far below 2^31.
  for (;;) {
    uintptr_t value = g_nextHandle;
    // After 0x3FFFFFFC is given out, the counter returns to 4. Values still open are then skipped
    // by the search below.
    g_nextHandle = g_nextHandle >= 0x3FFFFFFC ? 4 : g_nextHandle + 4;
    if (g_handles.find(value) == g_handles.end()) {
      g_handles.emplace(value, std::move(object));
      return (HANDLE)value;
    }
  }
}

// Returns a shared reference, so the object stays alive for the caller even if another thread
// closes the handle. It sets no last error itself; that is left to the callers.
KernelObjectPtr KernelLookup(HANDLE handle) {
  uintptr_t value = (uintptr_t)handle;
  if (value == kProcessPseudo) {
    static KernelObjectPtr process = std::make_shared<CPseudoObject>(KernelKind::Process);
    return process;
  }
  if (value == kThreadPseudo) {
    return KernelCurrentThreadObject();
  }
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_handles.find(value);
  return it == g_handles.end() ? nullptr : it->second;
}

// An unknown handle and one of the wrong kind fail alike, with ERROR_INVALID_HANDLE.
KernelObjectPtr KernelLookupKind(HANDLE handle, KernelKind kind) {
  KernelObjectPtr object = KernelLookup(handle);
  if (!object || object->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return object;
}

KernelObjectPtr KernelRemoveHandle(HANDLE handle) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_handles.find((uintptr_t)handle);
  if (it == g_handles.end()) return nullptr;
  // Moving the reference out first means the erase does not destroy the object. Its destructor can
  // then run in the caller, after the table lock is released.
  KernelObjectPtr object = std::move(it->second);
  g_handles.erase(it);
  return object;
}

BOOL WINAPI CloseHandle(HANDLE hObject) {
  uintptr_t value = (uintptr_t)hObject;
  if (value == kProcessPseudo || value == kThreadPseudo) return TRUE;
  // Descriptors of the crash filter are checked before the table, because the filter runs in a
  // signal handler and must not take the table lock.
  if (int fd = KernelCrashFileDescriptor(hObject); fd >= 0) return close(fd) == 0 ? TRUE : FALSE;
  KernelObjectPtr object = KernelLookup(hObject);
  if (!object || object->Kind() == KernelKind::Find) {  // find handles close with FindClose
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Lets go of this function's own reference, so that removing the handle can release the last
  // one.
  object.reset();
  if (!KernelRemoveHandle(hObject)) {  // closed meanwhile by another thread
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;  // the object goes when its last handle (and last user) lets go
}

// Works within the current process only, and ignores the access and inherit arguments. The new
// handle refers to the same object. Duplicating the thread pseudo handle gives an ordinary handle
// to the calling thread's object, which other threads can then use.
BOOL WINAPI DuplicateHandle(HANDLE hSourceProcessHandle, HANDLE hSourceHandle, HANDLE hTargetProcessHandle,
                            LPHANDLE lpTargetHandle, DWORD /*dwDesiredAccess*/, BOOL /*bInheritHandle*/,
                            DWORD dwOptions) {
  if ((uintptr_t)hSourceProcessHandle != kProcessPseudo || (uintptr_t)hTargetProcessHandle != kProcessPseudo) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  KernelObjectPtr object = KernelLookup(hSourceHandle);
  if (!object) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  if (lpTargetHandle) *lpTargetHandle = KernelInsertHandle(object);
  // The source is closed even when no target pointer was given. The local reference keeps the
  // object alive through this step.
  if (dwOptions & DUPLICATE_CLOSE_SOURCE) KernelRemoveHandle(hSourceHandle);
  return TRUE;
}

// ---- Named objects ----

std::u16string KernelNormaliseName(LPCWSTR name) {
  // A null name becomes an empty one, which the callers treat as unnamed.
  std::u16string text = name ? std::u16string(name) : std::u16string();
  // One namespace per user: the session's and the machine's prefixes name the same objects.
  static const std::u16string prefixes[] = {u"Local\\", u"Global\\"};
  for (const auto& prefix : prefixes) {
    if (text.compare(0, prefix.size(), prefix) == 0) {
      text.erase(0, prefix.size());
      // Just one prefix is removed: "Global\Local\x" becomes "Local\x". The comparison is
      // case-sensitive.
      break;
    }
  }
  return text;
}

KernelObjectPtr KernelFindNamed(const std::u16string& name) {
  std::lock_guard<std::mutex> lock(g_nameLock);
  auto it = g_names.find(name);
  if (it == g_names.end()) return nullptr;
  // The object may have died since it was registered; the entry is then erased and the name counts
  // as free.
  KernelObjectPtr object = it->second.lock();
  if (!object) g_names.erase(it);
  return object;
}

void KernelAddNamed(const std::u16string& name, const KernelObjectPtr& object) {
  std::lock_guard<std::mutex> lock(g_nameLock);
  object->m_name = name;
  // Assignment replaces an entry already under this name, so callers look the name up first,
  // holding g_createLock.
  g_names[name] = object;
}

// Returns a handle to the object of this name, or makes one. A caller learns that the object was
// already there from ERROR_ALREADY_EXISTS, which comes with a valid handle. When make fails, no
// error is set here.
HANDLE KernelCreateNamed(LPCWSTR name, KernelKind kind, KernelMakeFunction make, void* args) {
  std::u16string key = KernelNormaliseName(name);
  bool existed = false;
  // Unnamed objects cannot clash, so they skip the create lock and the name table.
  if (key.empty()) {
    KernelObjectPtr object = make(args, key, &existed);
    if (!object) return nullptr;
    SetLastError(ERROR_SUCCESS);
    return KernelInsertHandle(std::move(object));
  }
  std::lock_guard<std::mutex> lock(g_createLock);
  if (KernelObjectPtr existing = KernelFindNamed(key)) {
    // A name belongs to one object whatever its kind, so asking for an event under a mutex's name
    // fails.
    if (existing->Kind() != kind) {
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
    }
    HANDLE handle = KernelInsertHandle(existing);
    SetLastError(ERROR_ALREADY_EXISTS);
    return handle;
  }
  KernelObjectPtr object = make(args, key, &existed);
  if (!object) return nullptr;
  KernelAddNamed(key, object);
  HANDLE handle = KernelInsertHandle(std::move(object));
  // The last error is set after the handle is inserted, so it is the final word on the call. make
  // can set existed to report that the object was already there although this name table did not
  // have it.
  SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
  return handle;
}

HANDLE KernelOpenNamed(LPCWSTR name, KernelKind kind, KernelOpenFunction open) {
  std::u16string key = KernelNormaliseName(name);
  if (key.empty()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  std::lock_guard<std::mutex> lock(g_createLock);
  KernelObjectPtr existing = KernelFindNamed(key);
  // The name table comes first; open is an optional second source, asked only when the name is not
  // found there. When it returns null, no error is set here.
  if (!existing && open) {
    existing = open(key);
    if (!existing) return nullptr;
    KernelAddNamed(key, existing);
  }
  if (!existing) {
    SetLastError(ERROR_FILE_NOT_FOUND);
    return nullptr;
  }
  if (existing->Kind() != kind) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return KernelInsertHandle(existing);
}

// ---- Waits ----

namespace {

// Common to all the waits. Handles are resolved to objects first, then the wait lock is held while
// conditions are checked and released only while sleeping. A wake function adds one more
// condition, reported as WAIT_OBJECT_0 + count.
DWORD WaitCore(DWORD count, const HANDLE* handles, bool waitAll, DWORD ms, KERNEL_WAKE_FUNCTION wake,
               void* context) {
  // Waiting on no handles is allowed only with a wake function to end the wait.
  if (count > MAXIMUM_WAIT_OBJECTS || (count == 0 && !wake) || (count > 0 && !handles)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return WAIT_FAILED;
  }
  // These references keep the objects alive throughout the wait, even if their handles are closed
  // meanwhile.
  std::vector<KernelObjectPtr> objects(count);
  for (DWORD i = 0; i < count; ++i) {
    objects[i] = KernelLookup(handles[i]);
    if (!objects[i] || !objects[i]->IsWaitable()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return WAIT_FAILED;
    }
    // A wait for all rejects the same object twice, also when it is reached through two different
    // handles.
    if (waitAll)
      for (DWORD j = 0; j < i; ++j)
        if (objects[j] == objects[i]) {
          SetLastError(ERROR_INVALID_PARAMETER);
          return WAIT_FAILED;
        }
  }
  using Clock = std::chrono::steady_clock;
  // The time-out runs on the kernel clock, which a test may drive.
  const uint64_t deadline = ms == INFINITE ? UINT64_MAX : KernelClockNanoseconds() + (uint64_t)ms * 1000000ull;
  const DWORD threadId = GetCurrentThreadId();

  std::unique_lock<std::mutex> lock(KernelWaitLock());
  // Each wait gets a serial of its own, which is passed to the objects with every check.
  const uint64_t serial = ++g_waitSerial;
  for (auto& object : objects) ++object->m_waiters;
  std::multiset<uint64_t>::iterator tracked = g_timedWaits.end();
  // Only timed waits that begin under a manual clock are recorded; KernelClockNextTimedWait reads
  // them from here.
  if (deadline != UINT64_MAX && KernelClockIsManual()) {
    tracked = g_timedWaits.insert(deadline);
    g_timedWaitCv.notify_all();
  }
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    bool done = false;
    if (waitAll) {
      bool all = true;
      // All objects are checked before one is taken, so a wait for all that cannot finish leaves
      // every object unchanged.
      for (auto& object : objects)
        if (!object->IsSignaled(threadId, serial)) {
          all = false;
          break;
        }
      if (all && count > 0) {
        result = WAIT_OBJECT_0;
        bool abandoned = false;
        for (DWORD i = 0; i < count; ++i)
          if (objects[i]->Satisfy(threadId) && !abandoned) {
            // Satisfy stands first in the condition, so it runs for each object even after an
            // abandoned one is found. The result names the first abandoned index.
            abandoned = true;
            result = WAIT_ABANDONED_0 + i;
          }
        done = true;
      }
    } else {
      // The lowest ready index wins, and only that object is acquired.
      for (DWORD i = 0; i < count && !done; ++i) {
        bool abandoned = false;
        if (objects[i]->TryAcquire(threadId, serial, &abandoned)) {
          result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + i;
          done = true;
        }
      }
    }
    // The wake function is asked after the objects, so a ready object takes precedence. It runs
    // under the wait lock and must not take that lock again.
    if (!done && wake && wake(context)) {
      result = WAIT_OBJECT_0 + count;
      done = true;
    }
    if (done) break;
    // The time-out is tested after the objects, so a wait of 0 ms still tries them once.
    if (deadline != UINT64_MAX && KernelClockNanoseconds() >= deadline) {
      result = WAIT_TIMEOUT;
      break;
    }
    // Under a manual clock there is no real deadline, so the thread sleeps until it is notified.
    // Moving the clock notifies all waiters.
    Clock::time_point until = deadline == UINT64_MAX ? Clock::time_point::max() : KernelClockRealDeadline(deadline);
    // An object may fall due without a notification, so the sleep ends at the earliest of these
    // times and the loop checks again.
    for (auto& object : objects) until = std::min(until, object->NextDue());
    if (until == Clock::time_point::max())
      KernelWaitCv().wait(lock);
    else
      KernelWaitCv().wait_until(lock, until);
  }
  // The counts and the tracked deadline are undone before the lock is released, so other threads
  // do not see a wait that has ended.
  for (auto& object : objects) --object->m_waiters;
  if (tracked != g_timedWaits.end()) g_timedWaits.erase(tracked);
  lock.unlock();
  return result;
}

}  // namespace

// Waits up to the given real time for a recorded deadline later than the current clock, and
// returns it, or 0 if none appears. With deadlines 100 and 250 and the clock at 100, the answer is
// 250.
ULONGLONG KernelClockNextTimedWait(DWORD realMilliseconds) {
  std::unique_lock<std::mutex> lock(KernelWaitLock());
  auto later = [] { return g_timedWaits.upper_bound(KernelClockNanoseconds()); };
  g_timedWaitCv.wait_for(lock, std::chrono::milliseconds(realMilliseconds),
                         [&] { return later() != g_timedWaits.end(); });
  auto it = later();
  return it == g_timedWaits.end() ? 0 : *it;
}

uint64_t KernelCurrentWaitSerial() {
  return g_waitSerial;  // caller holds the wait lock
}

DWORD WINAPI WaitForSingleObject(HANDLE hHandle, DWORD dwMilliseconds) {
  return WaitCore(1, &hHandle, false, dwMilliseconds, nullptr, nullptr);
}

// The alertable flag is ignored, so this behaves exactly like WaitForSingleObject.
DWORD WINAPI WaitForSingleObjectEx(HANDLE hHandle, DWORD dwMilliseconds, BOOL /*bAlertable*/) {
  return WaitCore(1, &hHandle, false, dwMilliseconds, nullptr, nullptr);
}

DWORD WINAPI WaitForMultipleObjects(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds) {
  return WaitCore(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds, nullptr, nullptr);
}

DWORD WINAPI WaitForMultipleObjectsEx(DWORD nCount, const HANDLE* lpHandles, BOOL bWaitAll, DWORD dwMilliseconds,
                                      BOOL /*bAlertable*/) {
  return WaitCore(nCount, lpHandles, bWaitAll != FALSE, dwMilliseconds, nullptr, nullptr);
}

// nCount may be 0 when wake is given. The wake result is then WAIT_OBJECT_0 itself.
DWORD KernelWaitAny(DWORD nCount, const HANDLE* lpHandles, DWORD dwMilliseconds, KERNEL_WAKE_FUNCTION wake,
                    void* context) {
  return WaitCore(nCount, lpHandles, false, dwMilliseconds, wake, context);
}

void KernelWakeWaiters() {
  { std::lock_guard<std::mutex> lock(KernelWaitLock()); }
  // Taking the wait lock just before this matters: a waiter holds it from its check until it
  // sleeps, so the notification cannot fall between the two and be lost.
  KernelWaitCv().notify_all();
}

BOOL WINAPI SetEvent(HANDLE hEvent);
BOOL WINAPI ReleaseMutex(HANDLE hMutex);

// Signals the first object according to its kind, then waits on the second as a separate step. The
// alertable flag is ignored.
DWORD WINAPI SignalObjectAndWait(HANDLE hObjectToSignal, HANDLE hObjectToWaitOn, DWORD dwMilliseconds,
                                 BOOL /*bAlertable*/) {
  KernelObjectPtr object = KernelLookup(hObjectToSignal);
  BOOL signalled = FALSE;
  if (object && object->Kind() == KernelKind::Event)
    signalled = SetEvent(hObjectToSignal);
  else if (object && object->Kind() == KernelKind::Semaphore)
    signalled = ReleaseSemaphore(hObjectToSignal, 1, nullptr);
  else if (object && object->Kind() == KernelKind::Mutex)
    signalled = ReleaseMutex(hObjectToSignal);
  else
    SetLastError(ERROR_INVALID_HANDLE);
  // If signalling fails, the wait is not started and the last error is the one left by the failed
  // step.
  if (!signalled) return WAIT_FAILED;
  return WaitForSingleObject(hObjectToWaitOn, dwMilliseconds);
}
