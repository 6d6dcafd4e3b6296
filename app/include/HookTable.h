// The process-wide hook table: entry 0 a low-level mouse hook that reports presses
// (WM_MX_HOOK_LBUTTONDOWN, lParam the screen point) and wheel turns (WM_MX_HOOK_MOUSEWHEEL, lParam
// the mouse data; the turn is swallowed) to the hook target; entry 1 a CBT hook of the UI thread
// that reports focus changes (WM_MX_HOOK_SETFOCUS, gaining / losing window). A popup sets the
// target and toggles its entry on when it opens and off when it closes, in pairs. UI thread only.
#pragma once

#include "WinUser.h"

enum { HOOK_ENTRY_MOUSE = 0, HOOK_ENTRY_CBT = 1 };

void InitHookTable();
// Installs the entry for every thread (global) or the calling thread, or removes it when it is
// installed; nothing before InitHookTable.
void ToggleGlobalHook(int index);
void ToggleThreadHook(int index);
BOOL IsHookInstalled(int index);
void SetHookTargetWindow(HWND target);
HWND GetHookTargetWindow();

LRESULT CALLBACK LowLevelMouseHookProc(int code, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK CbtHookProc(int code, WPARAM wParam, LPARAM lParam);
