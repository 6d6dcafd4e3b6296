// StrStrIW, StrCmpLogicalW and ExtractIconExW of the shell stand-in.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "ShellAPI.h"
#include "Shlwapi.h"
#include "Utf.h"
#include "WinGdi.h"
#include "WinUser.h"
#include "support/TestTempFolder.h"
#include "windows.h"

namespace {

// A match is returned as a pointer into the searched text: "tif" starts at index 6 of
// "Photo.TIFF". An empty search string finds nothing, unlike strstr.
TEST(ShellStrings, StrStrIFindsWithoutCase) {
  const char16_t* text = u"Photo.TIFF";
  EXPECT_EQ(StrStrIW(text, u"tif"), text + 6);
  EXPECT_EQ(StrStrIW(text, u"PHOTO"), text);
  EXPECT_EQ(StrStrIW(text, u"tiffs"), nullptr);
  EXPECT_EQ(StrStrIW(text, u""), nullptr);
  EXPECT_EQ(StrStrIW(nullptr, u"a"), nullptr);
}

// Comparing each neighbouring pair of the nine strings checks the whole order. "01b" follows "1"
// because both numbers equal 1 and the letter then decides, "2" precedes "10" by value, and "A2"
// falls between "a" and "a10" because case is ignored. Null sorts before the empty string.
TEST(ShellStrings, LogicalOrderSortsNumbersByValue) {
  const char16_t* sorted[] = {u"", u"1", u"01b", u"2", u"10", u"a", u"A2", u"a10", u"b"};
  for (size_t i = 0; i + 1 < sizeof sorted / sizeof *sorted; ++i)
    EXPECT_LT(StrCmpLogicalW(sorted[i], sorted[i + 1]), 0) << i;
  EXPECT_LT(StrCmpLogicalW(nullptr, u""), 0);
  EXPECT_EQ(StrCmpLogicalW(nullptr, nullptr), 0);
}

TEST(ShellStrings, IconsOfFiles) {
  CTestTempFolder folder("orvane-shell-icons");
  const std::string& root = folder.Path();
  std::ofstream(root + "/doc.bin") << "x";
  std::u16string doc = Utf8ToUtf16(root + "/doc.bin"), missing = Utf8ToUtf16(root + "/none.bin");
  // Index -1 with no output arrays asks for the number of icons instead of extracting one.
  EXPECT_EQ(ExtractIconExW(doc.c_str(), -1, nullptr, nullptr, 0), 1u);
  EXPECT_EQ(ExtractIconExW(missing.c_str(), -1, nullptr, nullptr, 0), 0u);
  HICON large = nullptr, small = nullptr;
  EXPECT_EQ(ExtractIconExW(doc.c_str(), 0, &large, &small, 1), 1u);
  ASSERT_NE(large, nullptr);
  ASSERT_NE(small, nullptr);
  // The page is white inside with a dark outline, clear at the sides.
  BITMAPINFO bmi{};
  // The negative height makes the bitmap top-down, with row 0 at the top.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), 32, -32, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits;
  HBITMAP target = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, 32, 32};
  HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
  // The red background shows through wherever the icon is transparent, as the pixel at (1, 16)
  // proves.
  FillRect(dc, &all, red);
  DrawIconEx(dc, 0, 0, large, 0, 0, 0, nullptr, DI_NORMAL);
  EXPECT_EQ(GetPixel(dc, 16, 20), RGB(255, 255, 255));
  EXPECT_EQ(GetPixel(dc, 1, 16), RGB(255, 0, 0));
  EXPECT_EQ(GetPixel(dc, 4, 16), RGB(0x40, 0x40, 0x40));
  // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
  // back first.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  DeleteObject(red);
  DestroyIcon(large);
  DestroyIcon(small);
  EXPECT_EQ(ExtractIconExW(doc.c_str(), 1, &large, nullptr, 1), 0u);
}

}  // namespace
