// Feeds arbitrary bytes as a packed DIB (header, colour table, bits) to the calls that take one.
// The caller of these calls guarantees the buffer's size; so does this target, padding with zeros.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "WinGdi.h"
#include "windows.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < sizeof(BITMAPINFOHEADER)) return 0;
  BITMAPINFOHEADER h;
  std::memcpy(&h, data, sizeof h);
  // Header up to a V5 one, a full colour table or the masks, then the bits of at most 64 x 64.
  const size_t headerRoom = 124 + 256 * 4 + 12;
  if (h.biSize > 124 || h.biWidth > 64 || h.biWidth < -64 || h.biHeight > 64 || h.biHeight < -64) return 0;
  size_t bitsBytes = 64 * 4 * 64;
  std::vector<BYTE> packed(headerRoom + bitsBytes, 0);
  std::memcpy(packed.data(), data, std::min(size, packed.size()));
  auto* bmi = reinterpret_cast<BITMAPINFO*>(packed.data());
  const BYTE* bits = packed.data() + headerRoom;
  for (UINT usage : {static_cast<UINT>(DIB_RGB_COLORS), static_cast<UINT>(DIB_PAL_COLORS)}) {
    void* section = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, bmi, usage, &section, nullptr, 0);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO target{};
    target.bmiHeader = {sizeof(BITMAPINFOHEADER), 16, -16, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* targetBits = nullptr;
    HBITMAP into = CreateDIBSection(nullptr, &target, DIB_RGB_COLORS, &targetBits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, into);
    StretchDIBits(dc, 0, 0, 16, 16, 0, 0, 8, 8, bits, bmi, usage, SRCCOPY);
    SetDIBitsToDevice(dc, 0, 0, 8, 8, 0, 0, 0, 8, bits, bmi, usage);
    if (bmp) {
      SetDIBits(dc, bmp, 0, 4, bits, bmi, usage);
      std::vector<BYTE> out(headerRoom + bitsBytes);
      GetDIBits(dc, bmp, 0, 4, out.data() + headerRoom, bmi, usage);
    }
    HBRUSH brush = CreateDIBPatternBrushPt(packed.data(), usage);
    if (brush) DeleteObject(brush);
    SelectObject(dc, old);
    DeleteObject(into);
    DeleteDC(dc);
    if (bmp) DeleteObject(bmp);
  }
  return 0;
}
