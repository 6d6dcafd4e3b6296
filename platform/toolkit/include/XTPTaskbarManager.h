// CXTPTaskbarManager: progress on a window's taskbar button. There is no taskbar here: the
// manager keeps the window, state and value it is given (so they can be read back) and shows
// nothing.
#pragma once

#include "afxwin.h"

enum XTPTaskbarProgressState {
  xtpTaskbarProgressNone = 0,
  xtpTaskbarProgressIndeterminate = 1,
  xtpTaskbarProgressNormal = 2,
  xtpTaskbarProgressError = 4,
  xtpTaskbarProgressPaused = 8,
};

class CXTPTaskbarManager {
 public:
  // FALSE for a null window.
  BOOL Create(CWnd* pWnd);
  HWND GetWindow() const { return m_hWnd; }
  BOOL SetProgressState(XTPTaskbarProgressState state);
  // done is clamped to total; FALSE without a window or with a total of 0.
  BOOL SetProgressValue(ULONGLONG ullCompleted, ULONGLONG ullTotal);
  XTPTaskbarProgressState GetProgressState() const { return m_state; }
  ULONGLONG GetProgressCompleted() const { return m_ullCompleted; }
  ULONGLONG GetProgressTotal() const { return m_ullTotal; }

 private:
  HWND m_hWnd = nullptr;
  XTPTaskbarProgressState m_state = xtpTaskbarProgressNone;
  ULONGLONG m_ullCompleted = 0;
  ULONGLONG m_ullTotal = 0;
};
