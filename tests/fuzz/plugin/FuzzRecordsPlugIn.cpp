// A decoder plug-in whose records come from the fuzz input: the image and page information, the
// whole-page DIB, and the start record and rows of a band-by-band decoding. Pointers are never
// taken from the input; rows point into a buffer as wide as the start record says.
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "PlugInRecords.h"
#include "PlugInVersion.h"

PLUGIN_VERSION_RECORD("FileVersion=1.0.0.0\0Translation=040904e4\0040904e4\\CompanyName=Fuzz\0")

#define FUZZ_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

std::vector<uint8_t> g_input;
size_t g_at = 0;
PlugInFormatRecord g_format;
PlugInInfoRecord g_info;
std::vector<uint8_t> g_row;
int g_rowsLeft = 0;

// The next n bytes of the input, zeros past its end.
void Take(void* out, size_t n) {
  std::memset(out, 0, n);
  const size_t have = g_at < g_input.size() ? std::min(n, g_input.size() - g_at) : 0;
  if (have) std::memcpy(out, g_input.data() + g_at, have);
  g_at += n;
}

}  // namespace

FUZZ_EXPORT void FuzzRecords_Set(const uint8_t* data, size_t size) {
  g_input.assign(data, data + size);
  g_at = 0;
  g_rowsLeft = 0;
}

FUZZ_EXPORT int32_t QDE_Init(const PlugInHostBlock*) { return 0; }
FUZZ_EXPORT int32_t QDE_Free() { return 0; }

FUZZ_EXPORT int32_t QDE_GetPlugInInfo(const PlugInInfoRecord** info) {
  std::memset(&g_format, 0, sizeof g_format);
  g_format.formatCode = MakeFormatCode("FUZ ");
  std::strcpy(g_format.text, "Fuzz records");
  std::strcpy(g_format.shortName, "fuz");
  g_format.extensions = "fuz\0";
  std::memset(&g_info, 0, sizeof g_info);
  std::strcpy(g_info.name, "Fuzz Records");
  g_info.itemCount = 1;
  g_info.items = &g_format;
  *info = &g_info;
  return 0;
}

FUZZ_EXPORT int32_t QDE_OpenImageW(const ImageOpenRecord*, uint64_t* handle) {
  g_at = 0;
  *handle = 0x100000001ull;
  return 0;
}

FUZZ_EXPORT int32_t QDE_CloseImage(uint64_t) { return 0; }

FUZZ_EXPORT int32_t QDE_GetImageInfo(uint64_t, ImageInfoRecord* info) {
  Take(info, offsetof(ImageInfoRecord, block));
  info->block = nullptr;
  return 0;
}

FUZZ_EXPORT int32_t QDE_GetPageInfo(uint64_t, int32_t page, PageInfoRecord* info) {
  if (page > 3) return -9;
  const uint32_t hostFlags = info->flags;
  Take(info, offsetof(PageInfoRecord, block));
  info->flags = (info->flags & ~PAGEINFO_HOST_OWNS_BLOCK) | (hostFlags & PAGEINFO_HOST_OWNS_BLOCK);
  info->block = nullptr;
  return 0;
}

FUZZ_EXPORT int32_t QDE_PageDecode(uint64_t, const PageDecodeParams*, PageDecodeOutput* output) {
  uint32_t size = 0;
  Take(&size, 4);
  size = std::min<uint32_t>(size, 1u << 20);
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, std::max<uint32_t>(size, 1));
  if (!block) return -1;
  Take(GlobalLock(block), size);
  GlobalUnlock(block);
  Take(&output->flags, 4);
  output->dib = block;
  return 0;
}

FUZZ_EXPORT int32_t QDE_PageDecodeStart(uint64_t, const PageDecodeParams*, PageDecodeStartOutput* output) {
  uint8_t progressive = 0;
  Take(&progressive, 1);
  if (!(progressive & 1)) return -1;  // the host decodes the whole page and hands its rows out
  Take(output, offsetof(PageDecodeStartOutput, colors));
  const int64_t width = std::clamp<int64_t>(output->width, 0, 1 << 17);
  g_row.assign(size_t(width) * 4 + 16, 0x5A);
  g_rowsLeft = 64;
  return 0;
}

FUZZ_EXPORT int32_t QDE_PageDecodeStep(uint64_t, PageDecodeProgress* progress) {
  if (g_rowsLeft-- <= 0) return -2;
  Take(&progress->rect, sizeof progress->rect);
  Take(&progress->rowsDone, 4);
  Take(&progress->rowsTotal, 4);
  Take(&progress->numerator, 4);
  Take(&progress->denominator, 4);
  progress->row = g_row.data();
  return 0;
}

FUZZ_EXPORT int32_t QDE_PageDecodeStop(uint64_t) { return 0; }
