// Session notifications. This machine runs one session that never changes (no fast user
// switching, no remote sessions), so a registered window never gets WM_WTSSESSION_CHANGE; the
// registration itself is kept and checked as the system checks it.
#pragma once

#include "WinDef.h"

#define NOTIFY_FOR_THIS_SESSION 0
#define NOTIFY_FOR_ALL_SESSIONS 1
#define WM_WTSSESSION_CHANGE 0x02B1

// FALSE with ERROR_INVALID_PARAMETER for other flags, ERROR_INVALID_WINDOW_HANDLE for a window
// that is not one of this process's.
BOOL WINAPI WTSRegisterSessionNotification(HWND hWnd, DWORD dwFlags);
// FALSE with ERROR_INVALID_PARAMETER when the window was not registered.
BOOL WINAPI WTSUnRegisterSessionNotification(HWND hWnd);
// Whether the window is registered now (tests).
BOOL UserIsSessionNotificationRegistered(HWND hWnd);
