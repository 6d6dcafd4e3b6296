// Hooks within the process. A chain per hook type, newest first; thread-specific hooks see only
// their thread's events, and low-level hooks run on the thread that installed them.
#include <algorithm>

#include "UserPrivate.h"

namespace {

struct CHook {
  HHOOK handle;
  int id;
  HOOKPROC proc;
  DWORD thread;     // 0 = every thread
  DWORD installer;  // where low-level hooks run
  std::shared_ptr<CUserQueue> installerQueue;
  bool dead = false;
};

std::vector<std::shared_ptr<CHook>> g_hooks;  // guarded by UserLock, newest first
uintptr_t g_nextHook = 0x30000;
std::atomic<int> g_hookCount[16];

bool LowLevel(int id) { return id == WH_MOUSE_LL || id == WH_KEYBOARD_LL; }

std::shared_ptr<CHook> NextLocked(int id, HHOOK after, DWORD thread) {
  bool passed = after == nullptr;
  for (auto& h : g_hooks) {
    if (!passed) {
      passed = h->handle == after;
      continue;
    }
    if (h->dead || h->id != id) continue;
    if (!LowLevel(id) && h->thread && h->thread != thread) continue;
    return h;
  }
  return nullptr;
}

// A low-level hook whose thread does not answer in this time is skipped, as on Windows.
const DWORD kLowLevelTimeout = 1000;

// Runs a low-level hook on its thread with a copy of the event record, which must outlive a
// call that timed out here but already started there.
LRESULT RunLowLevel(const std::shared_ptr<CHook>& h, HOOKPROC proc, int code, WPARAM w, LPARAM l) {
  size_t size = h->id == WH_MOUSE_LL ? sizeof(MSLLHOOKSTRUCT) : sizeof(KBDLLHOOKSTRUCT);
  auto copy = std::make_shared<std::vector<BYTE>>(reinterpret_cast<const BYTE*>(l),
                                                  reinterpret_cast<const BYTE*>(l) + size);
  return UserCallOnThread(
      h->installerQueue, [proc, code, w, copy] { return proc(code, w, reinterpret_cast<LPARAM>(copy->data())); },
      kLowLevelTimeout);
}

LRESULT Run(const std::shared_ptr<CHook>& h, int code, WPARAM w, LPARAM l) {
  if (LowLevel(h->id) && h->installer != UserThreadId() && l) return RunLowLevel(h, h->proc, code, w, l);
  return h->proc(code, w, l);
}

// The thread whose event is being hooked, for CallNextHookEx from a low-level hook.
thread_local DWORD t_hookedThread = 0;

}  // namespace

HHOOK WINAPI SetWindowsHookExW(int id, HOOKPROC proc, HINSTANCE, DWORD thread) {
  if (id < WH_MSGFILTER || id > WH_MOUSE_LL || !proc) {
    SetLastError(id < WH_MSGFILTER || id > WH_MOUSE_LL ? ERROR_INVALID_HOOK_FILTER : ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (id == WH_JOURNALRECORD || id == WH_JOURNALPLAYBACK) {
    SetLastError(ERROR_ACCESS_DENIED);
    return nullptr;
  }
  auto q = UserCurrentQueue();
  auto lock = UserLock();
  if (thread && thread != UserThreadId() && !UserQueueOfThreadLocked(thread)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto h = std::make_shared<CHook>();
  h->handle = reinterpret_cast<HHOOK>(g_nextHook);
  g_nextHook += 4;
  h->id = id;
  h->proc = proc;
  h->thread = LowLevel(id) ? 0 : thread;
  h->installer = UserThreadId();
  h->installerQueue = q;
  g_hooks.insert(g_hooks.begin(), h);
  g_hookCount[id + 1]++;
  return h->handle;
}

BOOL WINAPI UnhookWindowsHookEx(HHOOK handle) {
  auto lock = UserLock();
  auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](auto& h) { return h->handle == handle; });
  if (it == g_hooks.end()) {
    SetLastError(ERROR_INVALID_HOOK_HANDLE);
    return FALSE;
  }
  (*it)->dead = true;
  g_hookCount[(*it)->id + 1]--;
  g_hooks.erase(it);
  return TRUE;
}

bool UserHasHooks(int id) { return id >= WH_MSGFILTER && id <= WH_MOUSE_LL && g_hookCount[id + 1] > 0; }

LRESULT UserCallHooks(int id, int code, WPARAM w, LPARAM l, bool* called) {
  std::shared_ptr<CHook> h;
  {
    auto lock = UserLock();
    h = NextLocked(id, nullptr, UserThreadId());
  }
  if (called) *called = h != nullptr;
  if (!h) return 0;
  DWORD saved = t_hookedThread;
  t_hookedThread = UserThreadId();
  LRESULT r = Run(h, code, w, l);
  t_hookedThread = saved;
  return r;
}

LRESULT WINAPI CallNextHookEx(HHOOK current, int code, WPARAM w, LPARAM l) {
  std::shared_ptr<CHook> next;
  {
    auto lock = UserLock();
    auto it = std::find_if(g_hooks.begin(), g_hooks.end(), [&](auto& h) { return h->handle == current; });
    if (it == g_hooks.end()) return 0;
    DWORD thread = t_hookedThread ? t_hookedThread : UserThreadId();
    next = NextLocked((*it)->id, current, thread);
  }
  if (!next) return 0;
  if (LowLevel(next->id) && next->installer != UserThreadId() && l) return RunLowLevel(next, next->proc, code, w, l);
  return next->proc(code, w, l);
}
