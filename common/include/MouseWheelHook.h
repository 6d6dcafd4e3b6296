// CMouseWheelHook: a process-wide low-level mouse hook that sends each wheel turn to the window
// under the cursor (rather than the focus window). Installed at start-up on systems before
// version 10.0 and toggled by the preview player around its volume pop-up. UI thread only.
#pragma once

#include "WinUser.h"
#include "windows.h"

class CMouseWheelHook {
 public:
  // Records the hook type, the procedure and the main window; not yet installed.
  static void Init(HWND mainWindow);
  // Nothing unless initialised; removes the hook when installed, else installs it.
  static void Toggle();
  static bool IsInstalled() { return s_installed; }
  // Wheel messages go to the window under the point as a sent WM_MOUSEWHEEL and are
  // swallowed (1); everything else goes on to the next hook.
  static LRESULT CALLBACK HookProc(int code, WPARAM message, LPARAM hookRecord);

 private:
  static inline int s_hookType = 0;
  static inline HOOKPROC s_proc = nullptr;
  static inline HWND s_mainWindow = nullptr;
  static inline bool s_installed = false;
  static inline bool s_initialised = false;
  static inline HHOOK s_hook = nullptr;
};
