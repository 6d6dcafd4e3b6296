// A decoder plug-in whose behaviour the tests choose: it accepts files that start with "TSTD" and
// decodes them as a 4 x 2 picture, or faults where it is told to. Built several times under
// different names, versions and error-handler answers. The banded build (TEST_BANDS) decodes only
// row by row: its picture is 4 pixels wide and as tall as the file's bytes 4 to 7 say (at most
// 1000 rows), each row (from the top) coloured by its index: blue the low byte, green the high
// byte, red 0x55.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <type_traits>

#include "PlugInRecords.h"
#include "PlugInVersion.h"

#ifndef TEST_VERSION
#define TEST_VERSION "1.0.0.0"
#endif
PLUGIN_VERSION_RECORD("FileVersion=" TEST_VERSION "\0Translation=040904e4\0040904e4\\CompanyName=Test Company\0")

#define TEST_EXPORT extern "C" __attribute__((visibility("default")))

// Mode 5 (progressive builds) places a row outside the picture; 6 reports a page depth whose product
// overflows; 7 hands out a DIB marked grey-16 at 1 bit per pixel.
enum TestMode {
  MODE_NORMAL = 0,
  MODE_CRASH_DECODE = 1,
  MODE_CRASH_OPEN = 2,
  MODE_CRASH_INIT = 3,
  MODE_BLOCK_DECODE = 4,
  MODE_HUGE_DEPTH = 6,
  MODE_GREY16_AT_1BIT = 7,
  MODE_HUGE_PAGE_COUNT = 8
};

namespace {

std::atomic<int> g_mode{MODE_NORMAL};
std::atomic<int> g_initCalls{0};
std::atomic<int> g_openCalls{0};
std::atomic<int> g_freeCalls{0};
std::atomic<int> g_height{2};
HANDLE g_entered = nullptr, g_release = nullptr, g_exited = nullptr;

PlugInFormatRecord g_format;
PlugInInfoRecord g_info;

// An unmapped address that is not null (the undefined-behaviour checker stops on null stores), read
// through a volatile pointer so that the compiler cannot see the store faults.
int* volatile g_nowhere = reinterpret_cast<int*>(uintptr_t(16));
void Crash() { *g_nowhere = 1; }

}  // namespace

TEST_EXPORT void TestPlugIn_SetMode(int mode) { g_mode = mode; }
TEST_EXPORT int TestPlugIn_GetInitCalls() { return g_initCalls; }
TEST_EXPORT int TestPlugIn_GetOpenCalls() { return g_openCalls; }
TEST_EXPORT int TestPlugIn_GetFreeCalls() { return g_freeCalls; }
TEST_EXPORT void TestPlugIn_SetBlockEvents(HANDLE entered, HANDLE release, HANDLE exited) {
  g_entered = entered;
  g_release = release;
  g_exited = exited;
}

TEST_EXPORT int32_t QDE_Init(const PlugInHostBlock*) {
  ++g_initCalls;
  if (g_mode == MODE_CRASH_INIT) Crash();
  return 0;
}

TEST_EXPORT int32_t QDE_Free() {
  ++g_freeCalls;
  return 0;
}

TEST_EXPORT int32_t QDE_GetPlugInInfo(const PlugInInfoRecord** info) {
  memset(&g_format, 0, sizeof g_format);
  g_format.formatCode = MakeFormatCode(TEST_FORMAT);
  strcpy(g_format.text, "Test format");
  strcpy(g_format.shortName, "tst");
  g_format.extensions = TEST_EXTENSIONS;
  memset(&g_info, 0, sizeof g_info);
  strcpy(g_info.name, TEST_NAME);
  g_info.itemCount = 1;
  g_info.items = &g_format;
  *info = &g_info;
  return 0;
}
static_assert(std::is_same_v<decltype(&QDE_GetPlugInInfo), PlugInGetInfoFn>);  // the host's call type

TEST_EXPORT int32_t QDE_OpenImageW(const ImageOpenRecord* record, uint64_t* handle) {
  ++g_openCalls;
  if (g_mode == MODE_CRASH_OPEN) Crash();
  if (!record->data || record->byteCount < 4 || memcmp(record->data, "TSTD", 4) != 0) return -1;
#if TEST_BANDS
  uint32_t height = 0;
  if (record->byteCount < 8) return -1;
  memcpy(&height, record->data + 4, 4);
  if (height == 0 || height > 1000) return -1;
  g_height = int(height);
#endif
  *handle = 0x100000001ull;
  return 0;
}

TEST_EXPORT int32_t QDE_CloseImage(uint64_t) { return 0; }

TEST_EXPORT int32_t QDE_GetImageInfo(uint64_t, ImageInfoRecord* info) {
  info->formatCode = MakeFormatCode(TEST_FORMAT);
  info->pageCount = g_mode == MODE_HUGE_PAGE_COUNT ? 0x30000000 : 1;
  return 0;
}

TEST_EXPORT int32_t QDE_GetPageInfo(uint64_t, int32_t page, PageInfoRecord* info) {
  if (page != 0) return -9;
  info->width = 4;
  info->height = g_height;
  info->bitsPerSample = g_mode == MODE_HUGE_DEPTH ? 0x40000000 : 8;
  info->samplesPerPixel = g_mode == MODE_HUGE_DEPTH ? 4 : 3;
  return 0;
}

TEST_EXPORT int32_t QDE_PageDecode(uint64_t, const PageDecodeParams*, PageDecodeOutput* output) {
#if TEST_BANDS
  (void)output;
  return -1;  // the whole page at once is refused
#endif
  if (g_mode == MODE_CRASH_DECODE) Crash();
  if (g_mode == MODE_BLOCK_DECODE) {
    SetEvent(g_entered);
    WaitForSingleObject(g_release, INFINITE);
    SetEvent(g_exited);
  }
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + 12 * 2);
  uint8_t* base = static_cast<uint8_t*>(GlobalLock(block));
  BITMAPINFOHEADER header;
  memset(&header, 0, sizeof header);
  header.biSize = 40;
  header.biWidth = 4;
  header.biHeight = 2;
  header.biPlanes = 1;
  header.biBitCount = 24;
  if (g_mode == MODE_GREY16_AT_1BIT) {
    header.biBitCount = 1;  // the 24 bytes hold the 1-bit rows and a 2-colour table, not 16-bit rows
    header.biCompression = 1000;
  }
  memcpy(base, &header, 40);
  for (int i = 0; i < 24; ++i) base[40 + i] = uint8_t(i * 10);
  GlobalUnlock(block);
  output->dib = block;
  return 0;
}

#if TEST_ERROR_HANDLER
TEST_EXPORT int32_t QDE_ErrorHandler(int32_t*) { return TEST_ERROR_HANDLER; }
#endif

#if TEST_PROGRESSIVE
// Rows from the top, one per step, of the same 4 x 2 picture; mode 5 delivers a row outside it.
namespace {
std::atomic<int> g_rowsOut{0};
uint8_t g_row[12];
}  // namespace

TEST_EXPORT int32_t QDE_PageDecodeStart(uint64_t, const PageDecodeParams*, PageDecodeStartOutput* output) {
  g_rowsOut = 0;
  output->flags = DECODESTART_ROWS_FROM_TOP;
  output->width = 4;
  output->height = g_height;
  output->bitCount = 24;
  return 0;
}

TEST_EXPORT int32_t QDE_PageDecodeStep(uint64_t, PageDecodeProgress* progress) {
  int n = g_rowsOut++;
#if TEST_BANDS
  const int height = g_height;
  if (n >= height) return -2;
  for (int x = 0; x < 4; ++x) {
    g_row[x * 3] = uint8_t(n & 0xFF);
    g_row[x * 3 + 1] = uint8_t(n >> 8);
    g_row[x * 3 + 2] = 0x55;
  }
  progress->rect = RECT{0, n, 4, n + 1};
  progress->row = g_row;
  progress->rowsDone = n + 1;
  progress->rowsTotal = height;
  progress->numerator = n + 1;
  progress->denominator = height;
  return 0;
#endif
  if (n >= 2) return -2;
  // The top row is the second stored row of the whole-page picture.
  for (int i = 0; i < 12; ++i) g_row[i] = uint8_t(((1 - n) * 12 + i) * 10);
  int y = g_mode == 5 ? 7 : n;
  progress->rect = RECT{0, y, 4, y + 1};
  progress->row = g_row;
  progress->rowsDone = n + 1;
  progress->rowsTotal = 2;
  progress->numerator = n + 1;
  progress->denominator = 2;
  return 0;
}

TEST_EXPORT int32_t QDE_PageDecodeStop(uint64_t) { return 0; }
#endif
