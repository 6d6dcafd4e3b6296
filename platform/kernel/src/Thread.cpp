// Threads as waitable handles, with suspend counts, exit codes and priorities.
#include <fenv.h>
#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "KernelObject.h"
#include "Utf.h"

// Runs threads on pthreads behind kernel handles. CreateThread and _beginthreadex wrap their entry
// point in a routine for StartThread, which starts ThreadMain and waits until the new thread has
// published its id. Creator and thread share one CThreadObject; its id, suspend count and exit
// state are exchanged under KernelWaitLock, and KernelWaitCv wakes those waiting for a change.
// Each thread reaches its own object through t_self, while the handle functions look it up and
// work on it under the lock.
class CThreadObject : public CKernelObject {
 public:
  CThreadObject() : CKernelObject(KernelKind::Thread) {}
  bool IsWaitable() const override { return true; }
  bool IsSignaled(DWORD, uint64_t) override { return m_finished; }

  // Set while a thread started here has its routine pending or running, and empty otherwise.
  // ExitThread uses this to choose how to end the thread.
  std::function<DWORD()> m_routine;
  pthread_t m_pthread{};
  bool m_hasPthread = false;
  DWORD m_threadId = 0;  // 0 until the thread runs
  DWORD m_suspendCount = 0;
  DWORD m_exitCode = STILL_ACTIVE;
  // Goes from false to true once and is not reset here, so a finished thread stays signalled for
  // every later wait.
  bool m_finished = false;
  int m_priority = THREAD_PRIORITY_NORMAL;
};

namespace {

// Carries the exit code from ExitThread up to ThreadMain. Being an exception, it runs the
// destructors of the frames it leaves.
struct CThreadExit {
  DWORD code;
};

// The calling thread's object; threads this library did not start get one on first use,
// signalled when they end.
struct CThreadSelf {
  std::shared_ptr<CThreadObject> object;
  ~CThreadSelf() {
    if (!object) return;
    {
      std::lock_guard<std::mutex> lock(KernelWaitLock());
      // ThreadMain and ExitThread set the flag themselves; testing it here keeps their exit code
      // from being replaced by 0.
      if (!object->m_finished) {
        object->m_finished = true;
        object->m_exitCode = 0;
      }
    }
    KernelWaitCv().notify_all();
  }
};
thread_local CThreadSelf t_self;

// The lookup asks for the Thread kind, which is what makes the unchecked cast valid. A null result
// stays null, and callers test for it.
std::shared_ptr<CThreadObject> ThreadFromHandle(HANDLE handle) {
  KernelObjectPtr object = KernelLookupKind(handle, KernelKind::Thread);
  return std::static_pointer_cast<CThreadObject>(object);
}

void* ThreadMain(void* param) {
  // Takes its own reference before freeing the heap copy, so the object lives as long as the
  // thread does, even if the creator drops its handle.
  std::shared_ptr<CThreadObject> self = *static_cast<std::shared_ptr<CThreadObject>*>(param);
  delete static_cast<std::shared_ptr<CThreadObject>*>(param);
  t_self.object = self;
  fesetround(FE_TONEAREST);  // threads start in the default mode, as on Windows
  {
    std::unique_lock<std::mutex> lock(KernelWaitLock());
    // The id is published before the suspend wait. StartThread waits for it, so in the other order
    // creating a suspended thread would block the creator.
    self->m_threadId = GetCurrentThreadId();
    KernelWaitCv().notify_all();
    KernelWaitCv().wait(lock, [&] { return self->m_suspendCount == 0; });
  }
  DWORD code = 0;
  try {
    code = self->m_routine();
  } catch (const CThreadExit& exit) {
    code = exit.code;
  }
  // Destroys whatever the routine captured, and from here on ExitThread no longer throws, as
  // nothing would catch it.
  self->m_routine = nullptr;
  // Comes before m_finished is set, so this step is complete by the time a waiter on the thread
  // wakes.
  KernelAbandonOwnedMutexes();
  {
    // Code and flag change under one lock, so GetExitCodeThread cannot see a finished thread with
    // the old code.
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    self->m_exitCode = code;
    self->m_finished = true;
  }
  KernelWaitCv().notify_all();
  return nullptr;
}

HANDLE StartThread(SIZE_T stackSize, std::function<DWORD()> routine, DWORD flags, DWORD* threadId) {
  auto object = std::make_shared<CThreadObject>();
  object->m_routine = std::move(routine);
  // Set before the thread exists, so it cannot slip past the suspend check in ThreadMain.
  object->m_suspendCount = (flags & CREATE_SUSPENDED) ? 1 : 0;

  pthread_attr_t attr;
  pthread_attr_init(&attr);
  // No one joins these threads; their end is learned from m_finished, and the system frees their
  // resources by itself.
  pthread_attr_setdetachstate(&attr, PTHREAD_CREATE_DETACHED);
  if (stackSize > 0) {
    const SIZE_T page = 4096, minimum = 64 * 1024;
    // Rounds up to whole pages: 100000 becomes 25 pages, or 102400 bytes, while 1000 is raised to
    // 65536. A request of 0 keeps the system's default.
    SIZE_T size = stackSize < minimum ? minimum : (stackSize + page - 1) / page * page;
    pthread_attr_setstacksize(&attr, size);
  }
  // ThreadMain deletes this copy. If the thread cannot be created, ownership stays here and the
  // error path deletes it.
  auto* param = new std::shared_ptr<CThreadObject>(object);
  pthread_t thread;
  int error = pthread_create(&thread, &attr, ThreadMain, param);
  pthread_attr_destroy(&attr);
  if (error != 0) {
    delete param;
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  {
    std::unique_lock<std::mutex> lock(KernelWaitLock());
    object->m_pthread = thread;
    object->m_hasPthread = true;
    // Returns at once if the id is already there. After this, the id handed to the caller is valid
    // even for a suspended thread.
    KernelWaitCv().wait(lock, [&] { return object->m_threadId != 0; });
    if (threadId) *threadId = object->m_threadId;
  }
  return KernelInsertHandle(object);
}

bool IsValidPriority(int priority) {
  return (priority >= THREAD_PRIORITY_LOWEST && priority <= THREAD_PRIORITY_HIGHEST) ||
         priority == THREAD_PRIORITY_IDLE || priority == THREAD_PRIORITY_TIME_CRITICAL;
}

}  // namespace

KernelObjectPtr KernelCurrentThreadObject() {
  // Only the calling thread touches its t_self, and the new object is not yet shared, so no lock
  // is needed to fill it in.
  if (!t_self.object) {
    auto object = std::make_shared<CThreadObject>();
    object->m_threadId = GetCurrentThreadId();
    object->m_pthread = pthread_self();
    object->m_hasPthread = true;
    t_self.object = object;
  }
  return t_self.object;
}

DWORD WINAPI GetCurrentThreadId() {
  // Asked of the system once per thread and then kept. It is the kernel's task id, which
  // SetThreadDescription needs for its path.
  static thread_local DWORD id = (DWORD)syscall(SYS_gettid);
  return id;
}

HANDLE WINAPI GetCurrentThread() { return (HANDLE)(LONG_PTR)-2; }
DWORD WINAPI GetCurrentProcessId() { return (DWORD)getpid(); }
HANDLE WINAPI GetCurrentProcess() { return (HANDLE)(LONG_PTR)-1; }

BOOL WINAPI SwitchToThread() {
  sched_yield();
  return TRUE;
}

HANDLE WINAPI CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T dwStackSize, LPTHREAD_START_ROUTINE lpStartAddress,
                           LPVOID lpParameter, DWORD dwCreationFlags, LPDWORD lpThreadId) {
  if (!lpStartAddress) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StartThread(
      dwStackSize, [lpStartAddress, lpParameter] { return lpStartAddress(lpParameter); }, dwCreationFlags,
      lpThreadId);
}

uintptr_t _beginthreadex(void*, unsigned stack_size, unsigned(__stdcall* start_address)(void*), void* arglist,
                         unsigned initflag, unsigned* thrdaddr) {
  if (!start_address) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  DWORD id = 0;
  HANDLE handle = StartThread(
      stack_size, [start_address, arglist] { return (DWORD)start_address(arglist); }, initflag, &id);
  // On failure id is still 0, so the caller's variable is written in either case.
  if (thrdaddr) *thrdaddr = id;
  return (uintptr_t)handle;
}

void _endthreadex(unsigned retval) { ExitThread(retval); }

void WINAPI ExitThread(DWORD dwExitCode) {
  if (t_self.object && t_self.object->m_routine) throw CThreadExit{dwExitCode};
  // A thread this library did not start ends the plain way.
  KernelAbandonOwnedMutexes();
  if (t_self.object) {
    {
      std::lock_guard<std::mutex> lock(KernelWaitLock());
      // Recording the code here keeps it: the destructor of t_self sees a finished thread and
      // leaves the code alone.
      t_self.object->m_exitCode = dwExitCode;
      t_self.object->m_finished = true;
    }
    KernelWaitCv().notify_all();
  }
  pthread_exit(nullptr);
}

DWORD WINAPI ResumeThread(HANDLE hThread) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread) return (DWORD)-1;
  DWORD previous;
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    previous = thread->m_suspendCount;
    if (previous > 0) --thread->m_suspendCount;
  }
  // Only the step from 1 to 0 can release the thread. From 2 to 1 it stays suspended, and at 0
  // nothing changed.
  if (previous == 1) KernelWaitCv().notify_all();
  return previous;
}

DWORD WINAPI SuspendThread(HANDLE hThread) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread) return (DWORD)-1;
  std::unique_lock<std::mutex> lock(KernelWaitLock());
  if (thread->m_finished) {
    SetLastError(ERROR_ACCESS_DENIED);
    return (DWORD)-1;
  }
  DWORD previous = thread->m_suspendCount++;
  // A thread that suspends itself waits here. The wait gives up the lock, so another thread can
  // get in through ResumeThread.
  if (thread->m_threadId == GetCurrentThreadId())
    KernelWaitCv().wait(lock, [&] { return thread->m_suspendCount == 0; });
  return previous;
}

BOOL WINAPI GetExitCodeThread(HANDLE hThread, LPDWORD lpExitCode) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  if (!lpExitCode) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Until the thread has finished the caller gets STILL_ACTIVE; flag and code are read under the
  // same lock that wrote them.
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  *lpExitCode = thread->m_finished ? thread->m_exitCode : STILL_ACTIVE;
  return TRUE;
}

BOOL WINAPI SetThreadPriority(HANDLE hThread, int nPriority) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread) return FALSE;
  if (!IsValidPriority(nPriority)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  thread->m_priority = nPriority;  // kept, not applied: scheduling stays the system's
  return TRUE;
}

int WINAPI GetThreadPriority(HANDLE hThread) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread) return THREAD_PRIORITY_ERROR_RETURN;
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  return thread->m_priority;
}

DWORD WINAPI GetThreadId(HANDLE Thread) {
  auto thread = ThreadFromHandle(Thread);
  if (!thread) return 0;
  std::lock_guard<std::mutex> lock(KernelWaitLock());
  return thread->m_threadId;
}

HRESULT WINAPI SetThreadDescription(HANDLE hThread, PCWSTR lpThreadDescription) {
  auto thread = ThreadFromHandle(hThread);
  if (!thread || !lpThreadDescription) return E_INVALIDARG;
  DWORD threadId;
  {
    // Only the id is copied under the lock, so the file work below does not hold up other kernel
    // calls.
    std::lock_guard<std::mutex> lock(KernelWaitLock());
    if (thread->m_finished || thread->m_threadId == 0) return E_HANDLE;
    threadId = thread->m_threadId;
  }
  std::string name = Utf16ToUtf8(lpThreadDescription);
  if (name.size() > 15) name.resize(15);  // the system's limit
  // Through the task's file, which simply fails once the thread is gone.
  std::string path = "/proc/self/task/" + std::to_string(threadId) + "/comm";
  FILE* file = fopen(path.c_str(), "w");
  if (!file) return E_HANDLE;
  fputs(name.c_str(), file);
  fclose(file);
  return S_OK;
}
