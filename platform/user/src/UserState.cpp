/*
 * Holds the process-wide window state and the per-thread message queues, and answers questions
 * about the window tree. The state is built on the first UserState call; a thread gets its queue
 * on its first UserCurrentQueue call, and a thread-local holder tears down that queue and the
 * thread's windows at thread exit. Functions ending in Locked expect the caller to hold the lock
 * from UserLock, while UserWindowRef and UserCurrentQueue take it themselves. After waking a queue
 * under the lock, UserAfterWake is called once the lock is released.
 */
#include <algorithm>
// Global tables, thread queues, atoms and window geometry helpers.
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "KernelExtras.h"
#include "KernelClock.h"
#include "UserPrivate.h"
#include "Utf.h"

bool CUserWindow::IsDesktop() const { return this == UserState().desktop || this == UserState().messageRoot; }

namespace {

// The window table's shared pointer keeps the root alive, so CreateState can store the raw pointer
// alone. The state comes in as a parameter because UserState() is still initialising its static
// here and must not be entered again.
std::shared_ptr<CUserWindow> MakeRoot(CUserState& s, const char16_t* className) {
  auto w = std::make_shared<CUserWindow>();
  w->hwnd = reinterpret_cast<HWND>(s.nextHandle);
  s.nextHandle += 4;
  w->style = WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  w->window = w->client = RECT{0, 0, s.screenWidth, s.screenHeight};
  w->created = true;
  auto cls = std::make_shared<CUserClass>();
  cls->name = className;
  // Points into cls->name, so the name must not change while the class is in use.
  cls->wc.lpszClassName = cls->name.c_str();
  w->cls = cls;
  s.windows[w->hwnd] = w;
  return w;
}

// A move of the manual clock wakes every queue, so that timers and time-outs see it.
void UserClockMoved() {
  {
    auto lock = UserLock();
    for (auto& entry : UserState().queues) UserWakeQueueLocked(*entry.second, 0);
  }
  UserAfterWake();
}

CUserState* CreateState() {
  KernelClockAddListener(UserClockMoved);
  auto* s = new CUserState;  // never freed: threads may still use it during exit
  s->headless = true;
  const char* h = getenv("ORVANE_HEADLESS");
  const char* display = getenv("DISPLAY");
  // A display is used only if DISPLAY is non-empty and ORVANE_HEADLESS is not exactly "1"; a value
  // such as "true" does not force headless mode.
  if ((!h || std::string(h) != "1") && display && *display) s->headless = false;
  const char* screen = getenv("ORVANE_SCREEN");
  int w = 0, hgt = 0;
  // Accepts a size such as 1280x720. If a number is missing, not positive or above 16384, the
  // initial size stays.
  if (screen && sscanf(screen, "%dx%d", &w, &hgt) == 2 && w > 0 && hgt > 0 && w <= 16384 && hgt <= 16384) {
    s->screenWidth = w;
    s->screenHeight = hgt;
  }
  s->desktop = MakeRoot(*s, u"#32769").get();
  s->messageRoot = MakeRoot(*s, u"Message").get();
  s->messageRoot->style &= ~WS_VISIBLE;
  s->cursor = POINT{s->screenWidth / 2, s->screenHeight / 2};
  return s;
}

// Ends the queue when its thread exits: waiting senders get 0, the thread's windows go silently.
struct CQueueHolder {
  std::shared_ptr<CUserQueue> queue;
  ~CQueueHolder() {
    if (!queue) return;
    std::vector<std::shared_ptr<CUserWindow>> gone;
    {
      auto lock = UserLock();
      CUserState& s = UserState();
      queue->alive = false;
      for (auto& sent : queue->sent) {
        sent->done = true;
        if (sent->sender) UserWakeQueueLocked(*sent->sender, 0);
      }
      queue->sent.clear();
      queue->timers.clear();
      for (auto& [h, w] : s.windows)
        if (w->threadId == queue->threadId && !w->dead) gone.push_back(w);
      // The windows were gathered first because this loop erases from the same map. The references
      // in gone also keep them alive for UserPresentDestroy after the lock is released.
      for (auto& w : gone) {
        w->dead = true;
        UserWindowGone(w->hwnd);
        if (w->parent) {
          auto& c = w->parent->children;
          c.erase(std::remove(c.begin(), c.end(), w.get()), c.end());
        }
        // Children may belong to other threads and outlive this window, so their parent link is
        // cleared rather than left dangling.
        for (auto* child : w->children) child->parent = nullptr;
        if (w->cls) w->cls->windows--;
        s.windows.erase(w->hwnd);
      }
      s.queues.erase(queue->threadId);
    }
    UserAfterWake();
    for (auto& w : gone) UserPresentDestroy(w.get());
    UserPresentThreadEnded();
  }
};
thread_local CQueueHolder t_queue;

}  // namespace

CUserState& UserState() {
  static CUserState* state = CreateState();
  return *state;
}

DWORD UserThreadId() {
  static thread_local DWORD id = static_cast<DWORD>(syscall(SYS_gettid));
  return id;
}

ULONGLONG UserTicks() { return KernelClockNanoseconds() / 1000000ull; }

bool UserJumpClockTo(ULONGLONG ticks) {
  // Ticks are milliseconds and the kernel clock counts nanoseconds, so a jump to tick 250 advances
  // it to 250000000 ns. The clock moves only forwards here, and ~0 is refused as a target.
  if (!KernelClockIsManual() || ticks == ~0ULL || ticks <= UserTicks()) return false;
  KernelClockAdvanceTo(ticks * 1000000ull);
  return true;
}

std::shared_ptr<CUserQueue> UserCurrentQueue() {
  if (t_queue.queue) return t_queue.queue;
  auto q = std::make_shared<CUserQueue>();
  q->threadId = UserThreadId();
  {
    auto lock = UserLock();
    UserState().queues[q->threadId] = q;
  }
  t_queue.queue = q;
  return q;
}

std::shared_ptr<CUserQueue> UserQueueOfThreadLocked(DWORD threadId) {
  auto& queues = UserState().queues;
  auto it = queues.find(threadId);
  return it == queues.end() ? nullptr : it->second;
}

// The generation goes up on each call, so even a wake-up without bits, such as a clock move,
// leaves a visible change in the queue.
void UserWakeQueueLocked(CUserQueue& q, DWORD bits) {
  q.changed |= bits;
  q.generation++;
  q.cv.notify_all();
}

void UserAfterWake() { KernelWakeWaiters(); }

// The raw pointer is good only while the lock is held; use UserWindowRef to keep a window across
// an unlock. Unlike that function, this one sets the last error on failure.
CUserWindow* UserWindowLocked(HWND hwnd) {
  auto& windows = UserState().windows;
  auto it = windows.find(hwnd);
  if (it == windows.end() || it->second->dead) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return it->second.get();
}

std::shared_ptr<CUserWindow> UserWindowRef(HWND hwnd) {
  auto lock = UserLock();
  auto& windows = UserState().windows;
  auto it = windows.find(hwnd);
  if (it == windows.end() || it->second->dead) return nullptr;
  return it->second;
}

CUserWindow* UserTopLevelLocked(CUserWindow* w) {
  while (w && w->parent && !w->parent->IsDesktop()) w = w->parent;
  return w;
}

// Rectangles of a child are relative to its parent's client area, so the ancestors' client offsets
// are added up. A client area at 5,20 in a parent whose client area starts at 100,50 gives 105,70.
POINT UserClientOriginLocked(const CUserWindow* w) {
  POINT p{w->client.left, w->client.top};
  for (const CUserWindow* a = w->parent; a && !a->IsDesktop(); a = a->parent) {
    p.x += a->client.left;
    p.y += a->client.top;
  }
  return p;
}

POINT UserWindowOriginLocked(const CUserWindow* w) {
  POINT p{w->window.left, w->window.top};
  for (const CUserWindow* a = w->parent; a && !a->IsDesktop(); a = a->parent) {
    p.x += a->client.left;
    p.y += a->client.top;
  }
  return p;
}

bool UserIsVisibleLocked(const CUserWindow* w) {
  for (; w && !w->IsDesktop(); w = w->parent)
    if (!(w->style & WS_VISIBLE)) return false;
  // The walk must end at the desktop itself, so windows under messageRoot count as hidden whatever
  // their style.
  return w && w == UserState().desktop;
}

bool UserIsDescendantLocked(const CUserWindow* ancestor, const CUserWindow* w) {
  for (; w; w = w->parent)
    if (w == ancestor) return true;
  return false;
}

CUserWindow* UserWindowFromPointLocked(CUserWindow* parent, POINT pt, bool skipDisabled,
                                       const std::vector<CUserWindow*>* skip) {
  // pt is in parent's client coordinates.
  for (CUserWindow* c : parent->children) {
    if (!(c->style & WS_VISIBLE) || c->dead) continue;
    if (skip && std::find(skip->begin(), skip->end(), c) != skip->end()) continue;
    if (pt.x < c->window.left || pt.x >= c->window.right || pt.y < c->window.top || pt.y >= c->window.bottom)
      continue;
    if (c->shape) {
      CUserRegion shape = CUserRegion::FromHrgn(c->shape);
      if (!shape.Contains(POINT{pt.x - c->window.left, pt.y - c->window.top})) continue;
    }
    if (c->exStyle & WS_EX_TRANSPARENT) continue;
    if (skipDisabled && (c->style & WS_DISABLED)) return c;  // a disabled window swallows the point
    POINT inner{pt.x - c->client.left, pt.y - c->client.top};
    // Only points in the client area are passed down, converted to c's own client coordinates; a
    // point on the frame belongs to c itself.
    if (pt.x >= c->client.left && pt.x < c->client.right && pt.y >= c->client.top && pt.y < c->client.bottom) {
      if (CUserWindow* deeper = UserWindowFromPointLocked(c, inner, skipDisabled, skip)) return deeper;
    }
    return c;
  }
  return nullptr;
}

// Folds only a to z; other letters must match exactly.
bool UserEqualNoCase(const UString& a, const UString& b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    char16_t x = a[i], y = b[i];
    if (x >= 'a' && x <= 'z') x -= 32;
    if (y >= 'a' && y <= 'z') y -= 32;
    if (x != y) return false;
  }
  return true;
}

UString UserString(LPCWSTR s) { return s ? UString(s) : UString(); }

ATOM UserFindAtomLocked(const UString& name) {
  for (auto& [n, a] : UserState().atoms)
    if (UserEqualNoCase(n, name)) return a;
  return 0;
}

ATOM UserAddAtomLocked(const UString& name) {
  if (ATOM a = UserFindAtomLocked(name)) return a;
  auto& atoms = UserState().atoms;
  if (atoms.size() >= 0x3FFF) return 0;
  // Atoms are numbered by position: the first gets 0xC000 and the last one allowed 0xFFFE.
  // Removing an entry from the list would make a later atom reuse a number still in use.
  ATOM a = static_cast<ATOM>(0xC000 + atoms.size());
  atoms.emplace_back(name, a);
  return a;
}

UString UserAtomNameLocked(ATOM atom) {
  for (auto& [n, a] : UserState().atoms)
    if (a == atom) return n;
  return UString();
}

void UserTrace(const char* fmt, ...) {
  va_list ap;
  va_start(ap, fmt);
  KernelTraceV("user", fmt, ap);
  va_end(ap);
}
