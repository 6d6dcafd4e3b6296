/*
 * Keeps the sizes of the edit area and the library for the maximized and the restored frame, and
 * stores layout and window placement under HKEY_CURRENT_USER. Sizes are scaled pixels in memory
 * and unscaled in the registry: Load scales them and Save converts them back. Load must therefore
 * run before the getters, which copy the current size into a state's slot on first use.
 */
#include "WndLayoutManager.h"

#include "DpiScale.h"
#include "DualRegKey.h"

namespace {
CWndLayoutManager* g_instance = nullptr;
}  // namespace

CWndLayoutManager* CWndLayoutManager::GetInstance() {
  if (!g_instance) g_instance = new CWndLayoutManager();
  return g_instance;
}

void CWndLayoutManager::DestroyInstance() {
  delete g_instance;
  g_instance = nullptr;
}

void CWndLayoutManager::Load() {
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  m_editHeight = CDpiScale::ScaleYStep((int)key.GetDWORD(u"EditWndHeight", 350));
  m_tabTitleWidth = CDpiScale::ScaleXStep((int)key.GetDWORD(u"TabPageTitleWidth", 160));
  // The library width is not stored but derived: with the default title width and no scaling it is
  // 296 + 160 = 456.
  m_libraryWidth = CDpiScale::ScaleXStep(296) + m_tabTitleWidth;
}

// A slot of 0 means not set yet. The first request stores the current size, and later requests
// return that value even if the current size has changed since.
int CWndLayoutManager::Remembered(int& slot, int current) {
  if (slot == 0) slot = current;
  return slot;
}

int CWndLayoutManager::GetEditHeight(BOOL maximized) {
  return Remembered(maximized ? m_maximizedEditHeight : m_restoredEditHeight, m_editHeight);
}

int CWndLayoutManager::GetLibraryWidth(BOOL maximized) {
  return Remembered(maximized ? m_maximizedLibraryWidth : m_restoredLibraryWidth, m_libraryWidth);
}

// Two thirds of the client height: 900 gives 600.
int CWndLayoutManager::GetMaxEditHeight(const RECT& client) { return (client.bottom - client.top) * 2 / 3; }

int CWndLayoutManager::GetMaxLibraryWidth(const RECT& client) {
  return client.right - client.left - CDpiScale::ScaleXStep(420);
}

// An unclamped value applies to both window states. A clamped one was limited by the window as it
// is now, so the other state keeps its own size.
void CWndLayoutManager::SetEditHeight(int value, BOOL clamped, BOOL maximized) {
  if (!clamped)
    m_restoredEditHeight = m_maximizedEditHeight = value;
  else
    (maximized ? m_maximizedEditHeight : m_restoredEditHeight) = value;
  m_editHeight = value;
}

void CWndLayoutManager::SetLibraryWidth(int value, BOOL clamped, BOOL maximized) {
  if (!clamped)
    m_restoredLibraryWidth = m_maximizedLibraryWidth = value;
  else
    (maximized ? m_maximizedLibraryWidth : m_restoredLibraryWidth) = value;
  m_libraryWidth = value;
}

void CWndLayoutManager::SetTabPageTitleWidth(int value) {
  m_tabTitleWidth = m_restoredTabTitleWidth = m_maximizedTabTitleWidth = value;
}

// The two members are left holding unscaled values, so this belongs at the end of the layout's
// use; call Load before relying on the sizes again.
void CWndLayoutManager::Save(HWND frame) {
  SavePlacement(MONTRIX_REGISTRY_KEY, u"ModeWndPos", frame);
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, MONTRIX_REGISTRY_KEY);
  m_editHeight = CDpiScale::UnscaleYStep(m_editHeight);
  key.SetDWORD(u"EditWndHeight", (DWORD)m_editHeight);
  m_tabTitleWidth = CDpiScale::UnscaleXStep(m_tabTitleWidth);
  key.SetDWORD(u"TabPageTitleWidth", (DWORD)m_tabTitleWidth);
}

void CWndLayoutManager::SavePlacement(LPCWSTR keyPath, LPCWSTR valueName, HWND window) {
  WINDOWPLACEMENT placement{};
  placement.length = sizeof placement;
  if (!GetWindowPlacement(window, &placement)) return;
  RECT rect;
  GetWindowRect(window, &rect);
  MONITORINFO monitor{};
  monitor.cbSize = sizeof monitor;
  if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &monitor)) {
    // Placements are in workspace coordinates: the work area's origin is 0, 0.
    int dx = monitor.rcMonitor.left - monitor.rcWork.left, dy = monitor.rcMonitor.top - monitor.rcWork.top;
    // Converts screen to workspace coordinates. With a 60 pixel taskbar on the left, dx is 0 - 60
    // = -60, and a window at 100 is stored at 40.
    OffsetRect(&rect, dx, dy);
  }
  // For a snapped window the normal position still holds the place before snapping, so the actual
  // rectangle is saved instead. In a maximized or minimized state the rectangle is not the
  // restored one and is left out.
  if (placement.showCmd == SW_SHOWNORMAL && !EqualRect(&rect, &placement.rcNormalPosition))
    placement.rcNormalPosition = rect;
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, keyPath);
  key.SetBinary(valueName, &placement, sizeof placement);
}

// Returns the show command that was applied. If the value is missing, has another size or was
// saved maximized, the stored position is ignored and the caller's command is used.
int CWndLayoutManager::RestorePlacement(LPCWSTR keyPath, LPCWSTR valueName, HWND window, int showCommand) {
  WINDOWPLACEMENT placement{};
  DWORD size = sizeof placement;
  CDualRegKey key;
  key.Open(HKEY_CURRENT_USER, keyPath);
  if (key.QueryBinary(valueName, &placement, &size) != ERROR_SUCCESS || size != sizeof placement ||
      placement.showCmd == SW_SHOWMAXIMIZED) {
    ShowWindow(window, showCommand);
    return showCommand;
  }
  placement.length = sizeof placement;
  // A window saved hidden or minimized comes back in its normal state, so that it is visible on
  // start.
  if (placement.showCmd == SW_HIDE || placement.showCmd == SW_SHOWMINIMIZED || placement.showCmd == SW_MINIMIZE)
    placement.showCmd = SW_SHOWNORMAL;
  SetWindowPlacement(window, &placement);
  return (int)placement.showCmd;
}
