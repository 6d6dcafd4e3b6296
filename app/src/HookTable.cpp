/*
 * Keeps a two-entry table of Windows hooks, one for low-level mouse input and one for focus
 * changes, and forwards their events to a single target window. InitHookTable must run first,
 * since toggles do nothing until the table is ready. The hook procedures read their message and
 * handle from the same table and send to the window last given to SetHookTargetWindow.
 */
#include "HookTable.h"

#include "MontrixMessages.h"

namespace {

struct HOOK_TABLE_ENTRY {
  int32_t type;
  HOOKPROC proc;
  HHOOK handle;
  UINT message;
};

HOOK_TABLE_ENTRY g_entries[2];
int32_t g_installed[2] = {0, 0};
int32_t g_tableReady = 0;
HWND g_target = nullptr;

// One call installs and the next removes, so callers must pair them. An index other than 0 or 1 is
// ignored.
void Toggle(int index, DWORD threadId) {
  if (!g_tableReady || index < 0 || index > 1) return;
  HOOK_TABLE_ENTRY& entry = g_entries[index];
  if (g_installed[index]) {
    UnhookWindowsHookEx(entry.handle);
    entry.handle = nullptr;
    g_installed[index] = 0;
  } else {
    // A failed installation leaves a null handle but counts as installed, so toggles keep pairing.
    entry.handle = SetWindowsHookExW(entry.type, entry.proc, GetModuleHandleW(nullptr), threadId);
    g_installed[index] = 1;
  }
}

}  // namespace

// Clears the installed flags without unhooking anything, so it belongs before the first toggle.
void InitHookTable() {
  g_entries[HOOK_ENTRY_MOUSE] = {WH_MOUSE_LL, LowLevelMouseHookProc, nullptr, WM_MX_HOOK_LBUTTONDOWN};
  g_entries[HOOK_ENTRY_CBT] = {WH_CBT, CbtHookProc, nullptr, WM_MX_HOOK_SETFOCUS};
  g_installed[0] = g_installed[1] = 0;
  g_tableReady = 1;
}

// Thread id 0 covers all threads of the desktop, the only scope a low-level mouse hook supports.
void ToggleGlobalHook(int index) { Toggle(index, 0); }
void ToggleThreadHook(int index) { Toggle(index, GetCurrentThreadId()); }
BOOL IsHookInstalled(int index) { return index >= 0 && index <= 1 && g_installed[index]; }
void SetHookTargetWindow(HWND target) { g_target = target; }
HWND GetHookTargetWindow() { return g_target; }

LRESULT CALLBACK LowLevelMouseHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HC_ACTION) {
    const MSLLHOOKSTRUCT* event = reinterpret_cast<const MSLLHOOKSTRUCT*>(lParam);
    if (wParam == WM_LBUTTONDOWN) {
      POINT point = event->pt;
      // The target gets a pointer to a local copy, valid only while the message is being handled.
      SendMessageW(g_target, g_entries[HOOK_ENTRY_MOUSE].message, 0, reinterpret_cast<LPARAM>(&point));
    } else if (wParam == WM_MOUSEWHEEL) {
      SendMessageW(g_target, WM_MX_HOOK_MOUSEWHEEL, 0, (LPARAM)event->mouseData);
      // Swallows the wheel event so no other window scrolls; clicks are passed on.
      return 1;
    }
  }
  return CallNextHookEx(g_entries[HOOK_ENTRY_MOUSE].handle, code, wParam, lParam);
}

LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam) {
  if (code == HCBT_SETFOCUS) SendMessageW(g_target, g_entries[HOOK_ENTRY_CBT].message, wParam, lParam);
  return CallNextHookEx(g_entries[HOOK_ENTRY_CBT].handle, code, wParam, lParam);
}
