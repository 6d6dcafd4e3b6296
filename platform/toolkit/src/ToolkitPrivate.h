// Shared helpers of the toolkit stand-in.
#pragma once

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "afxwin.h"

// "toolkit: ..." on standard error when ORVANE_TRACE is set.
inline void XTPTrace(const char* format, ...) {
  static const bool enabled = std::getenv("ORVANE_TRACE") != nullptr;
  if (!enabled) return;
  std::va_list args;
  va_start(args, format);
  std::fputs("toolkit: ", stderr);
  std::vfprintf(stderr, format, args);
  std::fputc('\n', stderr);
  va_end(args);
}

// The font a control draws with: its own WM_SETFONT font, else the GUI font.
inline HFONT XTPGetWindowFont(HWND hWnd) {
  HFONT hFont = hWnd != nullptr ? (HFONT)::SendMessageW(hWnd, WM_GETFONT, 0, 0) : nullptr;
  return hFont != nullptr ? hFont : (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
}
