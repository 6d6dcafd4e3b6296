// BitBlt ROPs, stretching, AlphaBlend arithmetic and DIB-to-device copies.
#include <gtest/gtest.h>

#include <vector>

#include "Canvas.h"
#include "GdiTestColors.h"

namespace {

// Exact x*y/255 rounded to nearest, the reference for AlphaBlend.
int Mul(int x, int y) { return (x * y + 127) / 255; }
}  // namespace

TEST(Blit, RopsCombineSourceAndDestination) {
  struct Case {
    DWORD rop;
    DWORD expect;  // src 0x00F0F0F0 over dst 0x003C3C3C
  } cases[] = {{SRCCOPY, 0xF0F0F0}, {SRCAND, 0x303030},   {SRCPAINT, 0xFCFCFC}, {SRCINVERT, 0xCCCCCC},
               {NOTSRCCOPY, 0x0F0F0F}, {DSTINVERT, 0xC3C3C3}, {BLACKNESS, 0}, {WHITENESS, 0xFFFFFF},
               {SRCERASE, 0xC0C0C0}, {NOTSRCERASE, 0x030303}, {SRCCOPY | CAPTUREBLT, 0xF0F0F0}};
  for (const Case& c : cases) {
    CCanvas src(2, 2, RGB(0xF0, 0xF0, 0xF0));
    CCanvas dst(2, 2, RGB(0x3C, 0x3C, 0x3C));
    EXPECT_TRUE(BitBlt(dst.dc(), 0, 0, 2, 2, src.dc(), 0, 0, c.rop));
    EXPECT_EQ(dst.Raw(1, 1) & 0xFFFFFF, c.expect) << std::hex << c.rop;
  }
}

TEST(Blit, SrcCopyKeepsAlphaAndClipsToBothSurfaces) {
  CCanvas src(3, 3);
  src.bits()[0] = 0x80102030;
  CCanvas dst(4, 4, kBlack);
  EXPECT_TRUE(BitBlt(dst.dc(), 2, 2, 3, 3, src.dc(), 0, 0, SRCCOPY));
  EXPECT_EQ(dst.Raw(2, 2), 0x80102030u);
  EXPECT_EQ(dst.Count(kWhite), 3);  // only the 2x2 that fits, minus the coloured pixel
  // Overlapping copy within one bitmap reads the original pixels.
  CCanvas line(5, 1, kBlack);
  line.bits()[0] = 0x00FF0000;
  line.bits()[1] = 0x0000FF00;
  BitBlt(line.dc(), 1, 0, 4, 1, line.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(line.At(1, 0), kRed);
  EXPECT_EQ(line.At(2, 0), RGB(0, 255, 0));
  EXPECT_FALSE(BitBlt(dst.dc(), 0, 0, 1, 1, nullptr, 0, 0, SRCCOPY));
  EXPECT_TRUE(PatBlt(dst.dc(), 0, 0, 1, 1, WHITENESS));
  EXPECT_EQ(dst.At(0, 0), kWhite);
}

TEST(Blit, MonochromeConversionsUseDcColours) {
  HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
  HDC mdc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(mdc, mono);
  // Colour to mono: pixels of the source's background colour become 1 (white).
  CCanvas color(2, 1, kRed);
  SetPixel(color.dc(), 1, 0, RGB(0, 0, 255));
  SetBkColor(color.dc(), kRed);
  BitBlt(mdc, 0, 0, 2, 1, color.dc(), 0, 0, SRCCOPY);
  EXPECT_EQ(GetPixel(mdc, 0, 0), kWhite);
  EXPECT_EQ(GetPixel(mdc, 1, 0), kBlack);
  // Mono to colour: 0 takes the text colour, 1 the background colour of the destination.
  CCanvas out(2, 1);
  SetTextColor(out.dc(), RGB(1, 2, 3));
  SetBkColor(out.dc(), RGB(4, 5, 6));
  BitBlt(out.dc(), 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
  EXPECT_EQ(out.At(0, 0), RGB(4, 5, 6));
  EXPECT_EQ(out.At(1, 0), RGB(1, 2, 3));
  SelectObject(mdc, old);
  DeleteDC(mdc);
  DeleteObject(mono);
}

TEST(Stretch, ModesWhenShrinkingAndEnlarging) {
  // Source row: black, white, white, black, shrunk 4 -> 2.
  CCanvas src(4, 1, kWhite);
  SetPixel(src.dc(), 0, 0, kBlack);
  SetPixel(src.dc(), 3, 0, kBlack);
  struct Case {
    int mode;
    COLORREF left, right;
  } cases[] = {{BLACKONWHITE, kBlack, kBlack}, {WHITEONBLACK, kWhite, kWhite}, {HALFTONE, RGB(128, 128, 128), RGB(128, 128, 128)}};
  for (const Case& c : cases) {
    CCanvas dst(2, 1, kRed);
    SetStretchBltMode(dst.dc(), c.mode);
    EXPECT_EQ(GetStretchBltMode(dst.dc()), c.mode);
    StretchBlt(dst.dc(), 0, 0, 2, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
    EXPECT_EQ(dst.At(0, 0), c.left) << c.mode;
    EXPECT_EQ(dst.At(1, 0), c.right) << c.mode;
  }
  // COLORONCOLOR keeps whole pixels: 2x enlarge duplicates, mirrored width flips.
  CCanvas dst(8, 1, kRed);
  SetStretchBltMode(dst.dc(), COLORONCOLOR);
  StretchBlt(dst.dc(), 0, 0, 8, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(dst.Map(kBlack), "##....##\n");
  SetPixel(src.dc(), 1, 0, kRed);
  StretchBlt(dst.dc(), 4, 0, -4, 1, src.dc(), 0, 0, 4, 1, SRCCOPY);
  EXPECT_EQ(dst.At(2, 0), kRed);  // source x 1 lands at 4 - 1 - 1
  EXPECT_EQ(SetStretchBltMode(dst.dc(), 0), 0);  // 0 is refused and leaves the mode
  EXPECT_EQ(GetStretchBltMode(dst.dc()), COLORONCOLOR);
}

TEST(AlphaBlendTest, PerPixelAndConstantAlphaArithmetic) {
  struct Case {
    DWORD src;   // premultiplied BGRA
    DWORD dst;
    BYTE constant;
    BYTE format;
  } cases[] = {
      {0x80400000, 0x00FFFFFF, 255, AC_SRC_ALPHA}, {0xFF102030, 0x00FFFFFF, 255, AC_SRC_ALPHA},
      {0x00000000, 0x00123456, 255, AC_SRC_ALPHA}, {0x80808080, 0xFF204060, 100, AC_SRC_ALPHA},
      {0x00FF0000, 0x000000FF, 60, 0},             {0xFFFFFFFF, 0xFF000000, 128, 0},
  };
  for (const Case& c : cases) {
    CCanvas src(1, 1), dst(1, 1);
    src.bits()[0] = c.src;
    dst.bits()[0] = c.dst;
    BLENDFUNCTION bf = {AC_SRC_OVER, 0, c.constant, c.format};
    ASSERT_TRUE(AlphaBlend(dst.dc(), 0, 0, 1, 1, src.dc(), 0, 0, 1, 1, bf));
    DWORD want = 0;
    for (int ch = 0; ch < 4; ++ch) {
      int s = (c.src >> (8 * ch)) & 0xFF, d = (c.dst >> (8 * ch)) & 0xFF, r;
      if (c.format == AC_SRC_ALPHA) {
        int sa = Mul(c.src >> 24, c.constant);
        r = Mul(s, c.constant) + Mul(d, 255 - sa);
      } else {
        r = (s * c.constant + d * (255 - c.constant) + 127) / 255;
      }
      want |= (DWORD)(r > 255 ? 255 : r) << (8 * ch);
    }
    EXPECT_EQ(dst.bits()[0], want) << std::hex << c.src << " over " << c.dst;
  }
}

TEST(AlphaBlendTest, RefusesBadArguments) {
  CCanvas src(4, 4), dst(4, 4);
  BLENDFUNCTION ok = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  BLENDFUNCTION badOp = {1, 0, 255, AC_SRC_ALPHA};
  BLENDFUNCTION badFlags = {AC_SRC_OVER, 1, 255, AC_SRC_ALPHA};
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 1, 1, 4, 4, ok));  // source outside its bitmap
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, -4, 4, src.dc(), 0, 0, 4, 4, ok));
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, badOp));
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 4, 4, src.dc(), 0, 0, 4, 4, badFlags));
  EXPECT_FALSE(AlphaBlend(dst.dc(), 0, 0, 2, 2, dst.dc(), 1, 1, 2, 2, ok));  // overlapping itself
  EXPECT_TRUE(AlphaBlend(dst.dc(), 0, 0, 2, 2, dst.dc(), 2, 2, 2, 2, ok));
  EXPECT_TRUE(AlphaBlend(dst.dc(), 0, 0, 8, 8, src.dc(), 0, 0, 4, 4, ok));  // stretched and clipped
}

TEST(DibToDevice, BottomUpSourcesCountFromTheLastRow) {
  // A 1x3 bottom-up 24-bit DIB: memory rows bottom to top are red, green, blue.
  BITMAPINFO bi = {};
  bi.bmiHeader = {sizeof(BITMAPINFOHEADER), 1, 3, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  BYTE bits[12] = {0, 0, 255, 0, 0, 255, 0, 0, 255, 0, 0, 0};
  CCanvas dst(1, 3, kBlack);
  // Source rect (0, 0, 1, 1) is the bottom row: red.
  EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 1, 1, 0, 0, 1, 1, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 1);
  EXPECT_EQ(dst.At(0, 0), kRed);
  EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 1, 3, 0, 0, 1, 3, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 3);
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(dst.At(0, 2), kRed);
  dst.Fill(kBlack);
  EXPECT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 1, 3, 0, 0, 0, 3, bits, &bi, DIB_RGB_COLORS), 3);
  EXPECT_EQ(dst.At(0, 1), RGB(0, 255, 0));
  // Only scans 1..2 held: the bottom destination row keeps its colour.
  dst.Fill(kBlack);
  EXPECT_EQ(SetDIBitsToDevice(dst.dc(), 0, 0, 1, 3, 0, 0, 1, 2, bits + 4, &bi, DIB_RGB_COLORS), 2);
  EXPECT_EQ(dst.At(0, 2), kBlack);
  EXPECT_EQ(dst.At(0, 1), RGB(0, 255, 0));
  EXPECT_EQ(dst.At(0, 0), RGB(0, 0, 255));
  bi.bmiHeader.biCompression = 1001;
  EXPECT_EQ(StretchDIBits(dst.dc(), 0, 0, 1, 1, 0, 0, 1, 1, bits, &bi, DIB_RGB_COLORS, SRCCOPY), 0);
}

TEST(Icons, DrawIconExMaskAndAlpha) {
  // 2x1 icon: left pixel transparent (mask 1, colour 0), right opaque red.
  const BYTE maskBits[2] = {0x80, 0};
  HBITMAP mask = CreateBitmap(2, 1, 1, 1, maskBits);
  HBITMAP color = CreateBitmap(2, 1, 1, 32, nullptr);
  DWORD px[2] = {0, 0x00FF0000};
  SetBitmapBits(color, sizeof px, px);
  ICONINFO ii = {TRUE, 0, 0, mask, color};
  HICON icon = CreateIconIndirect(&ii);
  ASSERT_NE(icon, nullptr);
  CCanvas c(2, 1, RGB(0, 0, 255));
  EXPECT_TRUE(DrawIconEx(c.dc(), 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
  EXPECT_EQ(c.At(0, 0), RGB(0, 0, 255));
  EXPECT_EQ(c.At(1, 0), kRed);
  ICONINFO back = {};
  ASSERT_TRUE(GetIconInfo(icon, &back));
  EXPECT_EQ(back.xHotspot, 1u);
  EXPECT_NE(back.hbmColor, color);  // copies the caller deletes
  DeleteObject(back.hbmMask);
  DeleteObject(back.hbmColor);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_FALSE(DestroyIcon(icon));
  // A 32-bit colour bitmap with alpha blends with straight alpha.
  DWORD apx[2] = {0x80FF0000, 0x00000000};
  SetBitmapBits(color, sizeof apx, apx);
  icon = CreateIconIndirect(&ii);
  c.Fill(RGB(0, 0, 0));
  DrawIconEx(c.dc(), 0, 0, icon, 2, 1, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(c.At(0, 0), RGB(128, 0, 0));
  EXPECT_EQ(c.At(1, 0), RGB(0, 0, 0));
  DestroyIcon(icon);
  DeleteObject(mask);
  DeleteObject(color);
}
