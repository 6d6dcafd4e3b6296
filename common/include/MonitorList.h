// MonitorList: the process's list of monitor rectangles and the primary monitor's, as the last
// enumeration found them. Fill it with EnumDisplayMonitors(nullptr, nullptr, CollectMonitorRect,
// 0), or RefreshMonitorList, which clears it first so that it always holds the current monitors.
// UI thread only.
#pragma once

#include <vector>

#include "WinUser.h"
#include "windows.h"

struct MonitorList {
  std::vector<RECT> monitors;
  RECT primary{0, 0, 0, 0};
};

MonitorList& GetMonitorList();
// Appends the monitor's rectangle; records it as the primary one when it is.
BOOL CALLBACK CollectMonitorRect(HMONITOR hMonitor, HDC hdc, LPRECT lprcMonitor, LPARAM dwData);
void RefreshMonitorList();
