// Feeds arbitrary bytes as a font and a text to the text engines: the first 16 bytes are the
// LOGFONT's height, width, weight and flags (as a stored caption or title font may carry them),
// the rest is UTF-16 text that is measured, laid out and drawn into a small bitmap with GDI,
// and measured with GDI+ from the same LOGFONT.
#include <stdlib.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "gdiplus.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "windows.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  setenv("ORVANE_HEADLESS", "1", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 16) return 0;
  LOGFONTW lf = {};
  int32_t fields[3];
  std::memcpy(fields, data, sizeof fields);
  lf.lfHeight = fields[0];
  lf.lfWidth = fields[1];
  lf.lfWeight = fields[2];
  lf.lfItalic = data[12] & 1;
  lf.lfUnderline = data[12] >> 1 & 1;
  lf.lfStrikeOut = data[12] >> 2 & 1;
  lf.lfQuality = data[13] % 7;
  std::memcpy(lf.lfFaceName, data[14] & 1 ? u"DejaVu Sans" : u"Arial", data[14] & 1 ? 24 : 12);
  const UINT format = (data[15] & 1 ? DT_SINGLELINE : DT_WORDBREAK) | (data[15] & 2 ? DT_CENTER : 0) |
                      (data[15] & 4 ? DT_END_ELLIPSIS : 0) | (data[15] & 8 ? DT_RIGHT : 0);
  std::u16string text((size - 16) / 2, u' ');
  std::memcpy(text.data(), data + 16, text.size() * 2);
  if (text.size() > 512) text.resize(512);

  HDC dc = CreateCompatibleDC(nullptr);
  BITMAPINFO bmi = {};
  bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
  bmi.bmiHeader.biWidth = 64;
  bmi.bmiHeader.biHeight = 32;
  bmi.bmiHeader.biPlanes = 1;
  bmi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
  HFONT font = CreateFontIndirectW(&lf);
  HGDIOBJ oldFont = SelectObject(dc, font);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SIZE extent;
  GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &extent);
  RECT r = {0, 0, 64, 0};
  DrawTextW(dc, text.c_str(), int(text.size()), &r, format | DT_CALCRECT);
  RECT box = {0, 0, 64, 32};
  DrawTextW(dc, text.c_str(), int(text.size()), &box, format);
  TextOutW(dc, 2, 2, text.c_str(), int(text.size()));
  {
    Gdiplus::Font gdiplus(dc, &lf);
    Gdiplus::Graphics graphics(dc);
    Gdiplus::RectF bounds;
    if (gdiplus.GetLastStatus() == Gdiplus::Ok)
      graphics.MeasureString(text.c_str(), int(text.size()), &gdiplus, Gdiplus::PointF(0, 0), &bounds);
  }
  SelectObject(dc, oldFont);
  DeleteObject(font);
  SelectObject(dc, oldBitmap);
  DeleteObject(bitmap);
  DeleteDC(dc);
  return 0;
}
