/*
 * Sends mouse wheel events to the window under the pointer, using a low-level mouse hook. Init
 * must run first, since Toggle does nothing before it; Toggle then installs and removes the hook
 * in turn.
 */
#include "MouseWheelHook.h"

namespace {
typedef BOOL(WINAPI* PhysicalToLogicalPointFn)(HWND, LPPOINT);
}

void CMouseWheelHook::Init(HWND mainWindow) {
  s_hookType = WH_MOUSE_LL;
  s_proc = &CMouseWheelHook::HookProc;
  s_mainWindow = mainWindow;
  s_installed = false;
  s_initialised = true;
}

void CMouseWheelHook::Toggle() {
  if (!s_initialised) return;
  if (s_installed) {
    if (s_hook) UnhookWindowsHookEx(s_hook);
    s_hook = nullptr;
    s_installed = false;
    return;
  }
  s_hook = SetWindowsHookExW(s_hookType, s_proc, GetModuleHandleW(nullptr), 0);
  s_installed = true;
}

LRESULT CALLBACK CMouseWheelHook::HookProc(int code, WPARAM message, LPARAM hookRecord) {
  // Negative codes and other mouse messages must go on to the next hook.
  if (code != 0 || message != WM_MOUSEWHEEL || !hookRecord) return CallNextHookEx(s_hook, code, message, hookRecord);
  const MSLLHOOKSTRUCT* rec = (const MSLLHOOKSTRUCT*)hookRecord;
  POINT pt = rec->pt;
  // Looked up at every event: systems without it simply keep the physical point.
  HMODULE user = GetModuleHandleW(u"User32.DLL");
  if (user && s_mainWindow) {
    auto convert = reinterpret_cast<PhysicalToLogicalPointFn>(
        reinterpret_cast<void*>(GetProcAddress(user, "PhysicalToLogicalPointForPerMonitorDPI")));
    if (convert) convert(s_mainWindow, &pt);
  }
  HWND target = WindowFromPoint(pt);
  if (target) {
    WPARAM wp = MAKEWPARAM(LOWORD(rec->flags), HIWORD(rec->mouseData));
    // Going through short keeps negative coordinates, which occur on monitors left of or above the
    // primary one.
    LPARAM lp = MAKELPARAM((WORD)(short)pt.x, (WORD)(short)pt.y);
    SendMessageW(target, WM_MOUSEWHEEL, wp, lp);
  }
  // A nonzero result swallows the original event; otherwise the wheel would act twice.
  return 1;
}
