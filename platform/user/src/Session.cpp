// Session notification registrations: kept per window and gone with it.
#include <algorithm>
#include <mutex>
#include <vector>

#include "UserPrivate.h"
#include "WtsApi32.h"

namespace {

// Holds the set of windows registered for session notifications, guarded by one mutex. Each public
// function first drops handles whose windows have closed, then adds, removes or looks up its own.
// No hook on window destruction is needed, as stale entries go at the next call.
std::mutex g_sessionLock;
std::vector<HWND> g_sessionWindows;

void ForgetClosedSessionWindowsLocked() {
  g_sessionWindows.erase(std::remove_if(g_sessionWindows.begin(), g_sessionWindows.end(), [](HWND h) { return !IsWindow(h); }),
                     g_sessionWindows.end());
}

}  // namespace

BOOL WINAPI WTSRegisterSessionNotification(HWND hWnd, DWORD dwFlags) {
  if (dwFlags != NOTIFY_FOR_THIS_SESSION && dwFlags != NOTIFY_FOR_ALL_SESSIONS) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  if (!IsWindow(hWnd) || UserIsPeerWindow(hWnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return FALSE;
  }
  std::lock_guard<std::mutex> lock(g_sessionLock);
  ForgetClosedSessionWindowsLocked();
  // A window is stored once however often it registers, so a single unregister call ends its
  // registration.
  if (std::find(g_sessionWindows.begin(), g_sessionWindows.end(), hWnd) == g_sessionWindows.end()) g_sessionWindows.push_back(hWnd);
  return TRUE;
}

BOOL WINAPI WTSUnRegisterSessionNotification(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_sessionLock);
  ForgetClosedSessionWindowsLocked();
  auto it = std::find(g_sessionWindows.begin(), g_sessionWindows.end(), hWnd);
  // Reached for a window that never registered and also for one that has closed, since the purge
  // above has just removed it.
  if (it == g_sessionWindows.end()) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  g_sessionWindows.erase(it);
  return TRUE;
}

BOOL UserIsSessionNotificationRegistered(HWND hWnd) {
  std::lock_guard<std::mutex> lock(g_sessionLock);
  ForgetClosedSessionWindowsLocked();
  return std::find(g_sessionWindows.begin(), g_sessionWindows.end(), hWnd) != g_sessionWindows.end() ? TRUE : FALSE;
}
