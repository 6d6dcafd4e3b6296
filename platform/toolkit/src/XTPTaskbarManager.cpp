/*
 * Records progress state and value for one window; both setters fail until Create has received a
 * window with a handle.
 */
#include "XTPTaskbarManager.h"

#include "ToolkitPrivate.h"

BOOL CXTPTaskbarManager::Create(CWnd* pWnd) {
  m_hWnd = AfxSafeHwnd(pWnd);
  return m_hWnd != nullptr;
}

BOOL CXTPTaskbarManager::SetProgressState(XTPTaskbarProgressState state) {
  if (m_hWnd == nullptr) return FALSE;
  m_state = state;
  XTPTrace("taskbar state %d", (int)state);
  return TRUE;
}

BOOL CXTPTaskbarManager::SetProgressValue(ULONGLONG ullCompleted, ULONGLONG ullTotal) {
  if (m_hWnd == nullptr || ullTotal == 0) return FALSE;
  m_ullTotal = ullTotal;
  m_ullCompleted = ullCompleted > ullTotal ? ullTotal : ullCompleted;
  // A value needs a measurable bar, so these two states become normal while others are kept.
  if (m_state == xtpTaskbarProgressNone || m_state == xtpTaskbarProgressIndeterminate) m_state = xtpTaskbarProgressNormal;
  return TRUE;
}
