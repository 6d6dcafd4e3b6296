// Shared helpers of the toolkit stand-in.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "KernelExtras.h"
#include "afxwin.h"

// "toolkit: ..." on standard error when ORVANE_TRACE is set.
inline void XTPTrace(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  KernelTraceV("toolkit", format, args);
  va_end(args);
}

// The font a control draws with: its own WM_SETFONT font, else the GUI font.
inline HFONT XTPGetWindowFont(HWND hWnd) {
  HFONT hFont = hWnd != nullptr ? (HFONT)::SendMessageW(hWnd, WM_GETFONT, 0, 0) : nullptr;
  return hFont != nullptr ? hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}
