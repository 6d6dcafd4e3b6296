// The library's globals.
#include "GrabcorePrivate.h"

CRecorderView* g_pRecorder = nullptr;
HWND g_hProgressWnd = nullptr;
int g_nProgress = 0;
BYTE* g_pFrameDib = nullptr;

namespace {
// g_pFrameDib starts 2 bytes into its block, so that the info header after the 14-byte file
// header is aligned for its fields.
constexpr size_t kAlign = 2;
BYTE* g_pBlock = nullptr;  // the block of g_pFrameDib
size_t g_nBlockBytes = 0;
// The memory of the last freed frame bitmap, for the next frame of the same size.
BYTE* g_pSpare = nullptr;
size_t g_nSpareBytes = 0;
}  // namespace

BYTE* AllocateFrameDib(size_t bytes) {
  FreeFrameDib();
  if (g_pSpare && g_nSpareBytes == bytes) {
    g_pBlock = g_pSpare;
    g_pSpare = nullptr;
  } else {
    ReleaseFrameMemory();
    g_pBlock = new (std::nothrow) BYTE[bytes + kAlign];
  }
  g_nBlockBytes = g_pBlock ? bytes : 0;
  g_pFrameDib = g_pBlock ? g_pBlock + kAlign : nullptr;
  return g_pFrameDib;
}

void FreeFrameDib() {
  if (!g_pBlock) return;
  ReleaseFrameMemory();
  g_pSpare = g_pBlock;
  g_nSpareBytes = g_nBlockBytes;
  g_pBlock = nullptr;
  g_pFrameDib = nullptr;
}

void ReleaseFrameMemory() {
  delete[] g_pSpare;
  g_pSpare = nullptr;
  g_nSpareBytes = 0;
}
