// Private to Grabcore: the library's globals and its developer trace.
#pragma once

#include <cstdio>

#include "Grabcore.h"
#include "WinUser.h"

class CRecorderView;

// One set per loaded library.
extern CRecorderView* g_pRecorder;  // null until InitVideoRecorder
extern HWND g_hProgressWnd;         // receiver of WM_RECORD_PROGRESS
extern int g_nProgress;             // the percent whose address the progress message carries
extern BYTE* g_pFrameDib;           // the bitmap file of the last GDI capture; freed by its consumer

// Releases a counted object and clears the pointer.
template <class T>
void SafeRelease(T*& p) {
  if (p) p->Release();
  p = nullptr;
}

// Makes g_pFrameDib a new block of `bytes` (null when there is no memory); the last frame's
// memory is taken again when its size matches, so that frames do not fault in fresh pages.
BYTE* AllocateFrameDib(size_t bytes);
// Frees g_pFrameDib (its memory is kept for the next frame).
void FreeFrameDib();
// Gives back the memory kept for the next frame.
void ReleaseFrameMemory();

// Debugger output (OutputDebugStringW, seen under ORVANE_TRACE); the format is the library's own.
template <class... A>
void GrabcoreTrace(const char16_t* format, A... args) {
  CString text;
  text.Format(format, args...);
  OutputDebugStringW(text);
}
inline void GrabcoreTrace(const char16_t* text) { OutputDebugStringW(text); }
