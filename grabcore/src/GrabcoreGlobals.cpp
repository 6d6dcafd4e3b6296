// The library's globals.
#include "GrabcorePrivate.h"

CRecorderView* g_pRecorder = nullptr;
HWND g_hProgressWnd = nullptr;
int g_nProgress = 0;
BYTE* g_pFrameDib = nullptr;

void FreeFrameDib() {
  delete[] g_pFrameDib;
  g_pFrameDib = nullptr;
}
