// A shared object loaded by the shared-library tests: it makes a kernel event and a window with
// the process's one kernel and window system, and sets the event from a thread of its own.
#include "WinGdi.h"
#include "WinUser.h"
#include <windows.h>

#include <thread>

namespace {

LRESULT CALLBACK ModuleWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
  if (msg == WM_USER + 7) return static_cast<LRESULT>(wParam * 2 + 1);
  return DefWindowProcW(hwnd, msg, wParam, lParam);
}

}  // namespace

extern "C" HANDLE SharedModuleCreateEvent() { return CreateEventW(nullptr, TRUE, FALSE, nullptr); }

// The thread's code lives in this object, so it is joined before the program unloads it.
std::thread g_setter;

extern "C" void SharedModuleSetLater(HANDLE event) {
  g_setter = std::thread([event] { SetEvent(event); });
}

extern "C" void SharedModuleJoin() {
  if (g_setter.joinable()) g_setter.join();
}

extern "C" HWND SharedModuleCreateWindow() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = ModuleWindowProc;
  wc.lpszClassName = u"SharedModuleWindow";
  RegisterClassW(&wc);
  return CreateWindowExW(0, u"SharedModuleWindow", u"module", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                         nullptr);
}
