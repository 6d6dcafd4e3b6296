/*
 * Keeps one process-wide list of monitor rectangles, which RefreshMonitorList empties and refills
 * through CollectMonitorRect, called by Windows for each monitor.
 */
#include "MonitorList.h"

MonitorList& GetMonitorList() {
  static MonitorList list;
  return list;
}

BOOL CALLBACK CollectMonitorRect(HMONITOR hMonitor, HDC, LPRECT lprcMonitor, LPARAM) {
  MonitorList& list = GetMonitorList();
  MONITORINFO info{};
  info.cbSize = sizeof info;
  RECT rc = lprcMonitor ? *lprcMonitor : RECT{0, 0, 0, 0};
  // If this fails, the rectangle passed to the callback is still listed.
  if (GetMonitorInfoW(hMonitor, &info)) {
    rc = info.rcMonitor;
    if (info.dwFlags & MONITORINFOF_PRIMARY) list.primary = rc;
  }
  list.monitors.push_back(rc);
  return TRUE;
}

void RefreshMonitorList() {
  MonitorList& list = GetMonitorList();
  list.monitors.clear();
  list.primary = RECT{0, 0, 0, 0};
  EnumDisplayMonitors(nullptr, nullptr, CollectMonitorRect, 0);
}
