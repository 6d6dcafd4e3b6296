// The switchable clock: real monotonic time plus an offset, or a manual value a test moves.
#include "KernelClock.h"

#include <sys/syscall.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <vector>

#include "KernelObject.h"

namespace {

uint64_t RealNs() {
  timespec ts;
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return (uint64_t)ts.tv_sec * 1000000000ull + (uint64_t)ts.tv_nsec;
}

std::mutex& g_clockLock = *new std::mutex;
std::atomic<bool> g_manual{false};
std::atomic<uint64_t> g_manualNs{0};
// Added to real time, so that leaving manual time never moves the clock back.
std::atomic<int64_t> g_realOffset{0};
// The thread that made the clock manual (0 while it is real).
std::atomic<long> g_driverThread{0};
std::vector<KERNEL_CLOCK_LISTENER>& g_listeners = *new std::vector<KERNEL_CLOCK_LISTENER>;

void ClockMoved() {
  {
    std::lock_guard<std::mutex> lock(KernelWaitLock());
  }
  KernelWaitCv().notify_all();
  KernelClockNotifyTimers();
  std::vector<KERNEL_CLOCK_LISTENER> listeners;
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    listeners = g_listeners;
  }
  for (KERNEL_CLOCK_LISTENER listener : listeners) listener();
}

}  // namespace

ULONGLONG KernelClockNanoseconds() {
  if (g_manual.load(std::memory_order_acquire)) return g_manualNs.load(std::memory_order_acquire);
  return (ULONGLONG)((int64_t)RealNs() + g_realOffset.load(std::memory_order_relaxed));
}

namespace {

// The system's calendar time moved by however far this clock has left real time.
int64_t RealWallNs() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  int64_t wall = (int64_t)ts.tv_sec * 1000000000ll + (int64_t)ts.tv_nsec;
  return wall + g_realOffset.load(std::memory_order_relaxed);
}

// Calendar time minus the manual clock, fixed when manual time begins: two readings of a frozen
// clock are then equal to the nanosecond, whatever the system's clocks do in between.
std::atomic<int64_t> g_manualWallOffset{0};

}  // namespace

LONGLONG KernelClockWallNanoseconds() {
  // Calendar time moves exactly as this clock does: frozen and stepped under a test, on again
  // afterwards.
  if (g_manual.load(std::memory_order_acquire))
    return (LONGLONG)((int64_t)g_manualNs.load(std::memory_order_acquire) +
                      g_manualWallOffset.load(std::memory_order_acquire));
  return (LONGLONG)RealWallNs();
}

BOOL KernelClockIsDrivenByThisThread() {
  return KernelClockIsManual() && g_driverThread.load() == (long)syscall(SYS_gettid) ? TRUE : FALSE;
}

BOOL KernelClockIsManual() { return g_manual.load(std::memory_order_acquire) ? TRUE : FALSE; }

void KernelClockSetManual(BOOL manual) {
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    if (g_manual.load() == (manual != FALSE)) return;
    if (manual) {
      uint64_t now = KernelClockNanoseconds();
      g_manualNs.store(now);
      g_manualWallOffset.store(RealWallNs() - (int64_t)now, std::memory_order_release);
      g_manual.store(true, std::memory_order_release);
      g_driverThread.store((long)syscall(SYS_gettid));
    } else {
      g_realOffset.store((int64_t)g_manualNs.load() - (int64_t)RealNs());
      g_manual.store(false, std::memory_order_release);
      g_driverThread.store(0);
    }
  }
  ClockMoved();
}

void KernelClockAdvanceTo(ULONGLONG nanoseconds) {
  {
    std::lock_guard<std::mutex> lock(g_clockLock);
    if (!g_manual.load() || nanoseconds <= g_manualNs.load()) return;
    g_manualNs.store(nanoseconds, std::memory_order_release);
  }
  ClockMoved();
}

void KernelClockAdvance(DWORD milliseconds) {
  if (!g_manual.load()) return;
  KernelClockAdvanceTo(g_manualNs.load() + (ULONGLONG)milliseconds * 1000000ull);
}

void KernelClockAddListener(KERNEL_CLOCK_LISTENER listener) {
  std::lock_guard<std::mutex> lock(g_clockLock);
  g_listeners.push_back(listener);
}

std::chrono::steady_clock::time_point KernelClockRealDeadline(uint64_t clockNs) {
  using Clock = std::chrono::steady_clock;
  if (KernelClockIsManual()) return Clock::time_point::max();
  uint64_t now = KernelClockNanoseconds();
  return Clock::now() + std::chrono::nanoseconds(clockNs > now ? clockNs - now : 0);
}
