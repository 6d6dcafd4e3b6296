/*
 * Sets a window's overall opacity through SetLayeredWindowAttributes, looked up in User32 at run
 * time, so a failed lookup gives false.
 */
#include "PreviewLayered.h"

#include <windows.h>

bool SetLayeredAlpha(HWND hwnd, BYTE alpha, bool addLayeredStyle) {
  // The layered style must be on the window before its alpha can be set.
  if (addLayeredStyle) ::SetWindowLongW(hwnd, GWL_EXSTYLE, ::GetWindowLongW(hwnd, GWL_EXSTYLE) | WS_EX_LAYERED);
  using SetLayeredFn = BOOL(WINAPI*)(HWND, COLORREF, BYTE, DWORD);
  bool done = false;
  if (HMODULE user = ::LoadLibraryW(u"User32.DLL")) {
    auto setLayered =
        reinterpret_cast<SetLayeredFn>(reinterpret_cast<void*>(::GetProcAddress(user, "SetLayeredWindowAttributes")));
    if (setLayered) done = setLayered(hwnd, 0, alpha, LWA_ALPHA) != FALSE;
    ::FreeLibrary(user);
  }
  return done;
}
