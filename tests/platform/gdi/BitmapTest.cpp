// DIB sections, device-dependent bitmaps, colour tables and DIB conversion.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "GdiExtras.h"
#include "WinGdi.h"
#include "windows.h"

namespace {

// Checks how GDI bitmaps are laid out in memory, which descriptions are refused, and how pixels
// change form between drawing calls and raw bits. Most tests build an Info, a BITMAPINFOHEADER
// with room for 256 colour entries behind it, and cast it to BITMAPINFO for the GDI call. The
// created bitmap is then selected into a memory DC, drawn on or read back, and compared with the
// bits, colour table or GetObjectW record. Cleanup order matters: a bitmap must leave its DC, by
// selecting another one or deleting the DC, before it is deleted.
struct Info {
  BITMAPINFOHEADER h;
  RGBQUAD colors[256];
};

// Everything not set here stays zero, including biSizeImage, biClrUsed and the colour table, so
// callers fill in only what their case needs. A negative h describes a top-down bitmap.
Info Header(int w, int h, int bpp, DWORD compression = BI_RGB) {
  Info i = {};
  i.h.biSize = sizeof(BITMAPINFOHEADER);
  i.h.biWidth = w;
  i.h.biHeight = h;
  i.h.biPlanes = 1;
  i.h.biBitCount = (WORD)bpp;
  i.h.biCompression = compression;
  return i;
}

}  // namespace

// Rows are rounded up to 32 bits: 9 pixels at 4 bpp are 36 bits, so 8 bytes; 5 pixels at 24 bpp
// are 15 bytes, so 16.
TEST(DibSection, DepthsGiveDwordAlignedRows) {
  struct Case {
    int bpp;
    int width;
    LONG stride;
  } cases[] = {{1, 9, 4}, {4, 9, 8}, {8, 5, 8}, {16, 3, 8}, {24, 5, 16}, {32, 3, 12}};
  for (const Case& c : cases) {
    Info info = Header(c.width, 2, c.bpp);
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr) << c.bpp;
    ASSERT_NE(bits, nullptr);
    DIBSECTION ds = {};
    // The size passed in selects the record: room for a DIBSECTION returns the full one for a DIB
    // section, while the BITMAP-sized request below returns just the leading part.
    ASSERT_EQ(GetObjectW(bmp, sizeof ds, &ds), (int)sizeof(DIBSECTION));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, c.stride) << c.bpp;
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    EXPECT_EQ(ds.dsBm.bmBitsPixel, c.bpp);
    EXPECT_EQ(ds.dsBmih.biSizeImage, (DWORD)(c.stride * 2));
    BITMAP bm = {};
    ASSERT_EQ(GetObjectW(bmp, sizeof bm, &bm), (int)sizeof(BITMAP));
    EXPECT_EQ(bm.bmWidth, c.width);
    EXPECT_EQ(bm.bmHeight, 2);
    EXPECT_EQ(bm.bmPlanes, 1);
    EXPECT_EQ(GetObjectType(bmp), (DWORD)OBJ_BITMAP);
    EXPECT_TRUE(DeleteObject(bmp));
  }
}

TEST(DibSection, RefusesWhatItCannotLayOut) {
  // Each row breaks one thing: a compression that a section cannot hold, colour masks at 24 bpp
  // (they belong to 16 and 32 bpp), a zero width or height, or a depth of 7.
  struct Case {
    int w, h, bpp;
    DWORD compression;
  } cases[] = {{4, 4, 32, 1000}, {4, 4, 32, 1001}, {4, 4, 24, 1002}, {4, 4, 8, BI_RLE8},
               {4, 4, 32, BI_JPEG}, {4, 4, 32, BI_PNG}, {4, 4, 24, BI_BITFIELDS}, {0, 4, 32, BI_RGB},
               {4, 0, 32, BI_RGB},  {4, 4, 7, BI_RGB}};
  for (const Case& c : cases) {
    Info info = Header(c.w, c.h, c.bpp, c.compression);
    // Starts as a non-null marker so that the null check after the call proves the failing call
    // cleared the pointer.
    void* bits = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0),
              nullptr)
        << c.compression << " " << c.bpp;
    EXPECT_EQ(bits, nullptr);
  }
  EXPECT_EQ(CreateDIBSection(nullptr, nullptr, DIB_RGB_COLORS, nullptr, nullptr, 0), nullptr);
}

TEST(DibSection, DrawingThroughMemoryDcReachesBitsInBothOrientations) {
  for (int height : {3, -3}) {
    Info info = Header(2, height, 32);
    BYTE* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                   reinterpret_cast<void**>(&bits), nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    ASSERT_NE(old, nullptr);
    // DC coordinates count from the top whatever the memory order is, so y = 0 is the top row for
    // both heights.
    SetPixel(dc, 1, 0, RGB(10, 20, 30));  // top row, right pixel
    // Top-down: the top row is first in memory; bottom-up: last.
    int row = height < 0 ? 0 : 2;
    // A row is 2 pixels of 4 bytes, and +4 skips the left pixel. With height 3 this is byte 2 * 8
    // + 4 = 20, with -3 it is byte 4. Bytes run blue, green, red, hence 30, 20, 10.
    const BYTE* p = bits + row * 8 + 4;
    EXPECT_EQ(p[0], 30);
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(GetPixel(dc, 1, 0), RGB(10, 20, 30));
    // Bits written by the program are seen by the DC.
    bits[(height < 0 ? 2 : 0) * 8 + 0] = 0xFF;  // bottom row, left pixel, blue
    EXPECT_EQ(GetPixel(dc, 0, 2), RGB(0, 0, 255));
    // Outside the 2x3 bitmap there is no pixel to read.
    EXPECT_EQ(GetPixel(dc, 5, 5), CLR_INVALID);
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bmp);
  }
}

TEST(DibSection, ColourTableThroughSelectedDc) {
  Info info = Header(4, 1, 8);
  // Only two colours are supplied, yet the table read back below has the full 256 entries of an 8
  // bpp section.
  info.h.biClrUsed = 2;
  info.colors[0] = {0, 0, 0, 0};
  // RGBQUAD starts with blue, so this is pure blue, not red.
  info.colors[1] = {255, 0, 0, 0};
  BYTE* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS,
                                 reinterpret_cast<void**>(&bits), nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  RGBQUAD table[256] = {};
  EXPECT_EQ(GetDIBColorTable(dc, 0, 256, table), 0u);  // nothing selected yet
  SelectObject(dc, bmp);
  EXPECT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
  EXPECT_EQ(table[1].rgbBlue, 255);
  bits[2] = 1;
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 0, 255));
  RGBQUAD green = {0, 255, 0, 0};
  // Pixel 2 still stores index 1; replacing that entry recolours it without touching the bits.
  EXPECT_EQ(SetDIBColorTable(dc, 1, 1, &green), 1u);
  EXPECT_EQ(GetPixel(dc, 2, 0), RGB(0, 255, 0));
  // Drawing picks the nearest table entry.
  SetPixel(dc, 0, 0, RGB(0, 250, 0));
  // RGB(0, 250, 0) is 5 away from the green in entry 1 and 250 away from the black in entry 0, so
  // index 1 is stored.
  EXPECT_EQ(bits[0], 1);
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(DibSection, ColourCountsBeyondTheDepthReadOnlyTheDepthsTable) {
  // 2^31 and more must not become negative copy sizes; the table holds at most 2^bpp entries.
  for (DWORD used : {0x80000000u, 0xFFFFFFFFu, 257u}) {
    // Info reserves all 256 entries, so bits sits exactly where an 8 bpp packed DIB keeps its
    // pixels, after 40 + 1024 bytes.
    struct Packed {
      Info info;
      BYTE bits[4];
    } packed = {Header(4, 1, 8), {1, 1, 1, 1}};
    packed.info.h.biClrUsed = used;
    packed.info.colors[1] = {255, 0, 0, 0};
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&packed.info), DIB_RGB_COLORS, &bits,
                                   nullptr, 0);
    ASSERT_NE(bmp, nullptr) << used;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    RGBQUAD table[256] = {};
    EXPECT_EQ(GetDIBColorTable(dc, 0, 256, table), 256u);
    EXPECT_EQ(table[1].rgbBlue, 255);
    DeleteDC(dc);
    DeleteObject(bmp);
    // A packed DIB's bits follow the table of 2^bpp entries.
    HBRUSH brush = CreateDIBPatternBrushPt(&packed, DIB_RGB_COLORS);
    ASSERT_NE(brush, nullptr) << used;
    DeleteObject(brush);
  }
}

TEST(DibSection, PaletteColoursResolveThroughDcPalette) {
  // LOGPALETTE declares a single entry; the second one follows it directly in more, giving the two
  // entries that the count promises.
  struct {
    LOGPALETTE lp;
    PALETTEENTRY more[1];
  } pal = {{0x300, 2, {{1, 2, 3, 0}}}, {{200, 100, 50, 0}}};
  HPALETTE hpal = CreatePalette(&pal.lp);
  ASSERT_NE(hpal, nullptr);
  PALETTEENTRY e[4] = {};
  // With no buffer and a count of 0 the call returns the size of the palette.
  EXPECT_EQ(GetPaletteEntries(hpal, 0, 0, nullptr), 2u);
  // Four entries are requested from index 1, but just one remains, so the count is cut to 1.
  EXPECT_EQ(GetPaletteEntries(hpal, 1, 4, e), 1u);
  EXPECT_EQ(e[0].peRed, 200);
  HDC dc = CreateCompatibleDC(nullptr);
  // The palette has to be selected before the sections are created, since DIB_PAL_COLORS looks up
  // its indices in the DC's palette.
  HPALETTE oldPal = SelectPalette(dc, hpal, FALSE);
  EXPECT_EQ(oldPal, GetStockObject(DEFAULT_PALETTE));
  EXPECT_NE(RealizePalette(dc), GDI_ERROR);
  struct {
    BITMAPINFOHEADER h;
    // The indices are swapped on purpose: table entry 0 takes palette entry 1 (red 200) and entry
    // 1 takes palette entry 0 (blue 3), so an unmapped copy would fail.
    WORD idx[2];
  } info = {Header(1, 1, 1).h, {1, 0}};
  HBITMAP bmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(&info), DIB_PAL_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(bmp, nullptr);
  SelectObject(dc, bmp);
  RGBQUAD t[2];
  ASSERT_EQ(GetDIBColorTable(dc, 0, 2, t), 2u);
  EXPECT_EQ(t[0].rgbRed, 200);
  EXPECT_EQ(t[1].rgbBlue, 3);
  // An odd header size puts the palette indices at odd addresses; they read the same.
  alignas(4) BYTE odd[41 + 4] = {};
  BITMAPINFOHEADER oddHeader = Header(1, 1, 1).h;
  oddHeader.biSize = 41;
  std::memcpy(odd, &oddHeader, sizeof oddHeader);
  const WORD oddIndices[2] = {1, 0};
  std::memcpy(odd + 41, oddIndices, sizeof oddIndices);
  HBITMAP oddBmp = CreateDIBSection(dc, reinterpret_cast<BITMAPINFO*>(odd), DIB_PAL_COLORS, nullptr, nullptr, 0);
  ASSERT_NE(oddBmp, nullptr);
  SelectObject(dc, oddBmp);
  ASSERT_EQ(GetDIBColorTable(dc, 0, 2, t), 2u);
  EXPECT_EQ(t[0].rgbRed, 200);
  EXPECT_EQ(t[1].rgbBlue, 3);
  // Puts the first bitmap back so that oddBmp is no longer selected when it is deleted.
  SelectObject(dc, bmp);
  DeleteObject(oddBmp);
  LOGPALETTE bad = {0x200, 1, {{0, 0, 0, 0}}};
  EXPECT_EQ(CreatePalette(&bad), nullptr);
  DeleteDC(dc);
  DeleteObject(bmp);
  DeleteObject(hpal);
}

TEST(Bitmap, CompatibleBitmapsFollowTheDc) {
  HDC mem = CreateCompatibleDC(nullptr);
  HDC screen = GdiCreateScreenDC();
  // A fresh memory DC holds a 1x1 monochrome bitmap, so its compatible bitmaps are monochrome.
  HBITMAP mono = CreateCompatibleBitmap(mem, 10, 10);
  HBITMAP color = CreateCompatibleBitmap(screen, 10, 10);
  BITMAP bm = {};
  ASSERT_EQ(GetObjectW(mono, sizeof bm, &bm), (int)sizeof(BITMAP));
  EXPECT_EQ(bm.bmBitsPixel, 1);
  // Device-dependent rows are aligned to 16 bits, not 32: 10 pixels at 1 bpp need 2 bytes.
  EXPECT_EQ(bm.bmWidthBytes, 2);
  ASSERT_EQ(GetObjectW(color, sizeof bm, &bm), (int)sizeof(BITMAP));
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(bm.bmBits, nullptr);
  DIBSECTION ds;
  EXPECT_EQ(GetObjectW(color, sizeof ds, &ds), (int)sizeof(BITMAP));  // not a DIB section
  // A bitmap is selected into one DC at a time.
  HDC other = CreateCompatibleDC(nullptr);
  EXPECT_NE(SelectObject(mem, color), nullptr);
  EXPECT_EQ(SelectObject(other, color), nullptr);
  DeleteDC(mem);
  // Deleting mem released the bitmap, so the selection that failed above now succeeds.
  EXPECT_NE(SelectObject(other, color), nullptr);
  DeleteDC(other);
  GdiDeleteSurfaceDC(screen);
  DeleteObject(mono);
  DeleteObject(color);
}

TEST(Bitmap, GetDIBitsConvertsAndReportsFormat) {
  HBITMAP bmp = CreateBitmap(3, 2, 1, 32, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  SelectObject(dc, bmp);
  SetPixel(dc, 0, 0, RGB(1, 2, 3));
  SetPixel(dc, 2, 1, RGB(4, 5, 6));
  SelectObject(dc, GetStockObject(DEFAULT_PALETTE));  // not a selectable object: ignored
  Info info = {};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  // A null buffer with biBitCount 0 asks for the format alone: the header is filled in and no
  // pixels are copied.
  ASSERT_NE(GetDIBits(dc, bmp, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS), 0);
  EXPECT_EQ(info.h.biWidth, 3);
  EXPECT_EQ(info.h.biHeight, 2);
  EXPECT_EQ(info.h.biBitCount, 32);
  // 24-bit bottom-up copy: the bottom row comes first.
  Info want = Header(3, 2, 24);
  // 3 pixels of 3 bytes are 9 bytes, padded to 12 per row.
  std::vector<BYTE> buf(12 * 2);
  EXPECT_EQ(GetDIBits(dc, bmp, 0, 2, buf.data(), reinterpret_cast<BITMAPINFO*>(&want), DIB_RGB_COLORS), 2);
  // Offset 6 is the third pixel of the bottom row, RGB(4, 5, 6) stored as blue, green, red. Offset
  // 12 starts the top row, whose first byte is the blue 3 of RGB(1, 2, 3).
  EXPECT_EQ(buf[6], 6);
  EXPECT_EQ(buf[7], 5);
  EXPECT_EQ(buf[8], 4);
  EXPECT_EQ(buf[12 + 0], 3);
  // 32-bit top-down copy.
  Info top = Header(3, -2, 32);
  std::vector<DWORD> px(6);
  EXPECT_EQ(GetDIBits(dc, bmp, 0, 2, px.data(), reinterpret_cast<BITMAPINFO*>(&top), DIB_RGB_COLORS), 2);
  // A 32-bit pixel read as a DWORD has red in the high colour byte, the reverse of a COLORREF. The
  // mask drops the unused top byte.
  EXPECT_EQ(px[0] & 0xFFFFFF, 0x010203u);
  EXPECT_EQ(px[5] & 0xFFFFFF, 0x040506u);
  // SetDIBits writes back through the same conversion.
  px[1] = 0x00A0B0C0;
  EXPECT_EQ(SetDIBits(dc, bmp, 0, 2, px.data(), reinterpret_cast<BITMAPINFO*>(&top), DIB_RGB_COLORS), 2);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(0xA0, 0xB0, 0xC0));
  DeleteDC(dc);
  DeleteObject(bmp);
}

TEST(Bitmap, BitmapBitsAndDibitmapRoundTrip) {
  const BYTE mono[4] = {0xA0, 0, 0x50, 0};  // 4x2, word-aligned rows
  HBITMAP bmp = CreateBitmap(4, 2, 1, 1, mono);
  ASSERT_NE(bmp, nullptr);
  BYTE out[4] = {};
  EXPECT_EQ(GetBitmapBits(bmp, sizeof out, out), 4);
  EXPECT_EQ(std::memcmp(out, mono, 4), 0);
  DeleteObject(bmp);
  // Two colour planes are refused.
  EXPECT_EQ(CreateBitmap(4, 2, 2, 1, nullptr), nullptr);

  Info info = Header(2, 1, 24);
  // Two 3-byte pixels plus two bytes of padding to reach a 4-byte boundary. The second pixel 4, 5,
  // 6 is blue, green, red, so it reads back as RGB(6, 5, 4).
  BYTE rgb[8] = {1, 2, 3, 4, 5, 6, 0, 0};
  HDC screen = GdiCreateScreenDC();
  HBITMAP ddb = CreateDIBitmap(screen, &info.h, CBM_INIT, rgb, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS);
  ASSERT_NE(ddb, nullptr);
  HDC dc = CreateCompatibleDC(screen);
  SelectObject(dc, ddb);
  EXPECT_EQ(GetPixel(dc, 1, 0), RGB(6, 5, 4));
  DeleteDC(dc);
  GdiDeleteSurfaceDC(screen);
  DeleteObject(ddb);
}

TEST(Bitmap, RecordLayouts) {
  // The file header must be packed to 2 bytes; natural alignment would pad after bfType and make
  // it 16 bytes.
  EXPECT_EQ(sizeof(BITMAPFILEHEADER), 14u);
  EXPECT_EQ(offsetof(BITMAPFILEHEADER, bfOffBits), 10u);
  // These two offsets assume 8-byte pointers: BITMAP is 20 bytes, 4 of padding and the bits
  // pointer, 32 in all. Then 40 bytes of header and 12 of masks end at 84, and the handle aligns
  // to 88.
  EXPECT_EQ(offsetof(DIBSECTION, dsBmih), 32u);
  EXPECT_EQ(offsetof(DIBSECTION, dshSection), 88u);
  EXPECT_EQ(offsetof(LOGFONTW, lfFaceName), 28u);
}

TEST(DibSection, DrawingConvertsToEachDepth) {
  struct Case {
    int bpp;
    DWORD compression;
    DWORD masks[3];
    int height;
  } cases[] = {{16, BI_RGB, {0, 0, 0}, 2},           {16, BI_BITFIELDS, {0xF800, 0x07E0, 0x001F}, -2},
               {24, BI_RGB, {0, 0, 0}, 2},           {32, BI_BITFIELDS, {0xFF0000, 0xFF00, 0xFF}, 2},
               {8, BI_RGB, {0, 0, 0}, -2},           {4, BI_RGB, {0, 0, 0}, 2},
               {1, BI_RGB, {0, 0, 0}, 2}};
  for (const Case& c : cases) {
    Info info = Header(3, c.height, c.bpp, c.compression);
    // With BI_BITFIELDS the three masks occupy the place right after the header where a colour
    // table would start.
    if (c.compression == BI_BITFIELDS) std::memcpy(info.colors, c.masks, sizeof c.masks);
    if (c.bpp <= 8) {
      info.colors[0] = {0, 0, 0, 0};
      info.colors[1] = {0, 0, 255, 0};  // red
      info.colors[2] = {255, 255, 255, 0};
      // At 1 bpp an index can only be 0 or 1, so the third colour is not counted.
      info.h.biClrUsed = c.bpp == 1 ? 2 : 3;
    }
    HBITMAP bmp = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, nullptr, nullptr, 0);
    ASSERT_NE(bmp, nullptr) << c.bpp;
    HDC dc = CreateCompatibleDC(nullptr);
    SelectObject(dc, bmp);
    HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
    // Right and bottom are exclusive, so pixels 1 and 2 of the top row are filled.
    RECT r = {1, 0, 3, 1};
    FillRect(dc, &r, red);
    COLORREF want = RGB(255, 0, 0);  // exact in every table and mask layout here
    EXPECT_EQ(GetPixel(dc, 1, 0), want) << c.bpp;
    EXPECT_EQ(GetPixel(dc, 2, 0), want) << c.bpp;
    // At 1 and 4 bpp this pixel shares a byte with the filled pixel 1, so it shows that the fill
    // preserves neighbouring bits. The next check shows that the other row was not touched.
    EXPECT_EQ(GetPixel(dc, 0, 0), RGB(0, 0, 0)) << c.bpp;
    EXPECT_EQ(GetPixel(dc, 1, 1), RGB(0, 0, 0)) << c.bpp;
    DeleteDC(dc);
    DeleteObject(red);
    DeleteObject(bmp);
  }
}
