// The library's globals.
#include "GrabcorePrivate.h"

CRecorderView* g_pRecorder = nullptr;
HWND g_hProgressWnd = nullptr;
int g_nProgress = 0;
BYTE* g_pFrameDib = nullptr;

namespace {
// The memory of the last freed frame bitmap, for the next frame of the same size.
BYTE* g_pSpare = nullptr;
size_t g_nSpareBytes = 0;
size_t g_nFrameDibBytes = 0;
}  // namespace

BYTE* AllocateFrameDib(size_t bytes) {
  FreeFrameDib();
  if (g_pSpare && g_nSpareBytes == bytes) {
    g_pFrameDib = g_pSpare;
    g_pSpare = nullptr;
  } else {
    ReleaseFrameMemory();
    g_pFrameDib = new (std::nothrow) BYTE[bytes];
  }
  g_nFrameDibBytes = g_pFrameDib ? bytes : 0;
  return g_pFrameDib;
}

void FreeFrameDib() {
  if (!g_pFrameDib) return;
  ReleaseFrameMemory();
  g_pSpare = g_pFrameDib;
  g_nSpareBytes = g_nFrameDibBytes;
  g_pFrameDib = nullptr;
}

void ReleaseFrameMemory() {
  delete[] g_pSpare;
  g_pSpare = nullptr;
  g_nSpareBytes = 0;
}
