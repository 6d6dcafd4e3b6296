// Menus, accelerators, bitmaps, icons and cursors of the program's own resources, and image
// files loaded with LR_LOADFROMFILE.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "MenuTestUtil.h"
#include "Utf.h"
#include "WinResource.h"

namespace {

using D = CUserTestDriver;

// Reads a pixel through a temporary memory DC and returns it as a COLORREF. The bitmap must not be
// selected into another DC at the time, as it can be in just one.
DWORD PixelOf(HBITMAP bmp, int x, int y) {
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, bmp);
  COLORREF c = GetPixel(dc, x, y);
  // The old bitmap goes back first, so bmp is free again and the caller can delete it.
  SelectObject(dc, old);
  DeleteDC(dc);
  return c;
}

// The icon drawn on white (or black): the colour at a point.
COLORREF IconPixel(HICON icon, int size, int x, int y, bool black = false) {
  void* bits;
  BITMAPINFO bmi{};
  // The negative height makes the bitmap top-down.
  bmi.bmiHeader = {sizeof(BITMAPINFOHEADER), size, -size, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  HBITMAP target = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, target);
  RECT all{0, 0, size, size};
  // Transparent parts of the icon let this fill show through, which is how callers tell them from
  // painted ones.
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(black ? BLACK_BRUSH : WHITE_BRUSH)));
  // Zero width and height without DI_DEFAULTSIZE draw the image at its own size, so no scaling
  // disturbs the sampled point.
  DrawIconEx(dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL);
  COLORREF c = GetPixel(dc, x, y);
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(target);
  return c;
}

// The process id keeps test processes running side by side from overwriting each other's files. An
// unset or empty TMPDIR falls back to /tmp.
std::string TempPath(const char* name) {
  const char* tmp = getenv("TMPDIR");
  return std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-menu-" + std::to_string(getpid()) + "-" + name;
}

class ResourceLoadTest : public UserTest {};

TEST_F(ResourceLoadTest, ProgramMenuAndAcceleratorsLoad) {
  HMENU m = LoadMenuW(nullptr, MAKEINTRESOURCEW(300));
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(GetMenuItemCount(m), 2);
  HMENU file = GetSubMenu(m, 0);
  EXPECT_EQ(GetMenuItemID(file, 0), 300u);
  EXPECT_EQ(GetMenuState(file, 1, MF_BYPOSITION), static_cast<UINT>(MF_SEPARATOR));
  EXPECT_EQ(GetMenuState(file, 302, MF_BYCOMMAND), static_cast<UINT>(MF_GRAYED));
  // A search by command also looks into submenus, so the top menu's handle is enough here.
  EXPECT_EQ(GetMenuState(m, 400, MF_BYCOMMAND), static_cast<UINT>(MF_CHECKED));
  DestroyMenu(m);
  EXPECT_EQ(LoadMenuW(nullptr, MAKEINTRESOURCEW(999)), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_RESOURCE_NAME_NOT_FOUND));

  HACCEL accel = LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(310));
  ASSERT_NE(accel, nullptr);
  EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(310)), accel) << "loaded once";
  // Room for one more than the expected three, so a surplus entry would show in the returned
  // count.
  ACCEL entries[4];
  ASSERT_EQ(CopyAcceleratorTableW(accel, entries, 4), 3);
  EXPECT_EQ(entries[0].fVirt, FVIRTKEY | FCONTROL);
  EXPECT_EQ(entries[0].key, 'O');
  EXPECT_EQ(entries[0].cmd, 300);
  EXPECT_EQ(entries[1].key, VK_DELETE);
  // Without FVIRTKEY the key is a character code, so a lower-case x is meant and not a virtual
  // key.
  EXPECT_EQ(entries[2].fVirt, 0);
  EXPECT_EQ(entries[2].key, 'x');
  // The table works: Ctrl+O reaches the window as an accelerator command.
  HWND w = Top();
  SetFocus(w);
  MSG msg{w, WM_KEYDOWN, 'O', 0, 0, {}, 0};
  // The message built above says nothing about Ctrl. TranslateAccelerator takes it from the key
  // state, so the press has to be pumped through first.
  D::KeyDown(VK_CONTROL);
  D::PumpUntilIdle();
  EXPECT_EQ(TranslateAcceleratorW(w, accel, &msg), 1);
  // Released again so that Ctrl does not stay down for later input.
  D::KeyUp(VK_CONTROL);
  CLogged cmd{};
  ASSERT_TRUE(CMessageLog::Get().Find(w, WM_COMMAND, &cmd));
  // The 1 in the high word marks an accelerator; a menu choice would have 0 there.
  EXPECT_EQ(cmd.wParam, MAKEWPARAM(300, 1));
  EXPECT_EQ(LoadAcceleratorsW(nullptr, MAKEINTRESOURCEW(311)), nullptr);
}

TEST_F(ResourceLoadTest, BitmapsKeepTheirPixelsAndFormats) {
  HBITMAP b = LoadBitmapW(nullptr, MAKEINTRESOURCEW(320));
  ASSERT_NE(b, nullptr);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(b, sizeof bm, &bm));
  EXPECT_EQ(bm.bmWidth, 4);
  EXPECT_EQ(bm.bmHeight, 3);
  EXPECT_EQ(bm.bmBitsPixel, 32);
  EXPECT_EQ(PixelOf(b, 0, 0), RGB(255, 0, 0));  // the file is bottom-up: its last row is the top
  EXPECT_EQ(PixelOf(b, 1, 1), RGB(0, 255, 0));
  EXPECT_EQ(PixelOf(b, 2, 2), RGB(0, 0, 255));
  EXPECT_EQ(PixelOf(b, 3, 2), RGB(255, 255, 255));
  DeleteObject(b);

  // A DIB section keeps the 8-bit palette format.
  HBITMAP pal = static_cast<HBITMAP>(
      LoadImageW(nullptr, MAKEINTRESOURCEW(321), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION | LR_DEFAULTSIZE));
  ASSERT_NE(pal, nullptr);
  DIBSECTION ds{};
  // GetObject fills a whole DIBSECTION just for a DIB section. An ordinary bitmap would return the
  // smaller size of BITMAP.
  ASSERT_EQ(GetObjectW(pal, sizeof ds, &ds), static_cast<int>(sizeof ds));
  EXPECT_EQ(ds.dsBm.bmBitsPixel, 8);
  EXPECT_EQ(ds.dsBm.bmWidth, 2);
  EXPECT_NE(ds.dsBm.bmBits, nullptr);
  EXPECT_EQ(PixelOf(pal, 0, 0), RGB(255, 0, 0));  // index 1 at the top left
  EXPECT_EQ(PixelOf(pal, 0, 1), RGB(0, 0, 255));  // index 2
  DeleteObject(pal);

  // A PNG bitmap, and a requested size.
  HBITMAP png = static_cast<HBITMAP>(LoadImageW(nullptr, MAKEINTRESOURCEW(322), IMAGE_BITMAP, 32, 8, 0));
  ASSERT_NE(png, nullptr);
  GetObjectW(png, sizeof bm, &bm);
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(bm.bmHeight, 8);
  // The point is well inside the requested 32 by 8 area, away from edges that scaling might blend.
  EXPECT_EQ(PixelOf(png, 2, 2), RGB(255, 0, 0));
  DeleteObject(png);
  EXPECT_EQ(LoadBitmapW(nullptr, MAKEINTRESOURCEW(329)), nullptr);
}

TEST_F(ResourceLoadTest, CursorsAndIconsFromResources) {
  HCURSOR arrow = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(330));
  ASSERT_NE(arrow, nullptr);
  EXPECT_EQ(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(330)), arrow) << "shared";
  // Zero for a cursor from the program's resources; the system hand at the end of the test reports
  // its own id instead.
  EXPECT_EQ(UserCursorId(arrow), 0u);
  ICONINFO ii{};
  ASSERT_TRUE(GetIconInfo(arrow, &ii));
  EXPECT_FALSE(ii.fIcon);
  EXPECT_EQ(ii.xHotspot, 3u);
  EXPECT_EQ(ii.yHotspot, 4u);
  // GetIconInfo hands out new bitmaps on each call, and the caller has to delete both.
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  EXPECT_TRUE(DestroyCursor(arrow));
  EXPECT_TRUE(GetIconInfo(arrow, &ii)) << "a shared cursor outlives DestroyCursor";
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  EXPECT_EQ(IconPixel(arrow, 16, 2, 2), RGB(255, 0, 0));
  EXPECT_EQ(IconPixel(arrow, 16, 12, 2), RGB(255, 255, 255));  // transparent
  COLORREF half = IconPixel(arrow, 16, 12, 12);                 // blue at alpha 128 over white
  // At alpha 128 the white behind keeps 127 of 255 parts, so red comes out near 127 while blue
  // stays at 255. The tolerance allows for rounding.
  EXPECT_NEAR(GetRValue(half), 127, 2);
  EXPECT_EQ(GetBValue(half), 255);

  // A cursor file inside a resource: its AND mask makes the left half transparent.
  HCURSOR hand = LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(331));
  ASSERT_NE(hand, nullptr);
  // Drawn on black, because the opaque right half is white and would look the same as the
  // background on a white fill.
  EXPECT_EQ(IconPixel(hand, 16, 2, 5, true), RGB(0, 0, 0));
  EXPECT_EQ(IconPixel(hand, 16, 12, 5, true), RGB(255, 255, 255));
  SetCursor(hand);
  EXPECT_EQ(GetCursor(), hand);
  // Takes the hand off again so that it does not stay the current cursor after the test.
  SetCursor(nullptr);

  // An icon file with two sizes: LoadIcon takes its first image, LoadImage the size asked for.
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(340));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(IconPixel(icon, 32, 4, 4), RGB(0, 255, 0));
  HICON big = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(340), IMAGE_ICON, 0, 0,
                                            LR_DEFAULTSIZE));
  ASSERT_NE(big, nullptr);
  // The reused ii now holds bitmaps from this call; the earlier pairs have already been deleted.
  ASSERT_TRUE(GetIconInfo(big, &ii));
  EXPECT_TRUE(ii.fIcon);
  BITMAP bm{};
  GetObjectW(ii.hbmColor, sizeof bm, &bm);
  // Zero sizes with LR_DEFAULTSIZE stand for the system icon size, so the 32 pixel image is
  // picked, and its blue differs from the green of the first image above.
  EXPECT_EQ(bm.bmWidth, 32);
  EXPECT_EQ(IconPixel(big, 32, 20, 20), RGB(0, 0, 255));
  DeleteObject(ii.hbmMask);
  DeleteObject(ii.hbmColor);
  // Loaded without LR_SHARED, so this icon belongs to the test and has to be destroyed.
  EXPECT_TRUE(DestroyIcon(big));
  HICON scaled = static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(341), IMAGE_ICON, 48, 48, 0));
  ASSERT_NE(scaled, nullptr);
  EXPECT_EQ(IconPixel(scaled, 48, 20, 20), RGB(255, 0, 0));
  DestroyIcon(scaled);
  EXPECT_EQ(LoadCursorW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(339)), nullptr);
  // The system cursors are still there.
  EXPECT_EQ(UserCursorId(LoadCursorW(nullptr, IDC_HAND)), 32649u);
  // Destroying a shared cursor reports success, as with the arrow above.
  EXPECT_TRUE(DestroyCursor(LoadCursorW(nullptr, IDC_HAND)));
}

TEST_F(ResourceLoadTest, ImageFilesAndBrokenOnes) {
  // The PNG of resource 322 and a BMP written here.
  HRSRC res = FindResourceW(nullptr, MAKEINTRESOURCEW(322), RT_BITMAP);
  ASSERT_NE(res, nullptr);
  const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(nullptr, res)));
  DWORD size = SizeofResource(nullptr, res);
  std::string pngPath = TempPath("a.png"), bmpPath = TempPath("a.bmp"), badPath = TempPath("bad.bmp");
  // The PNG starts 8 bytes into the resource, so those are left out of the file. The temporary
  // stream closes at the end of the statement, which completes the file before it is loaded.
  std::ofstream(pngPath, std::ios::binary).write(reinterpret_cast<const char*>(data + 8), size - 8);
  {
    // 2x1, 32 bits: a header whose bits start past a gap (bfOffBits honoured).
    BITMAPFILEHEADER fh{0x4D42, 0, 0, 0, 14 + 40 + 6};
    BITMAPINFOHEADER ih{sizeof(BITMAPINFOHEADER), 2, 1, 1, 32, BI_RGB, 8, 0, 0, 0, 0};
    DWORD px[2] = {0x00112233, 0x00445566};
    // The bits start at 14 + 40 + 6 = 60 and two pixels take 8 bytes, giving 68. A loader that
    // assumed 54 would read the filler as pixels.
    fh.bfSize = fh.bfOffBits + 8;
    // Both streams close at the end of this block, so their data is on disk before the loads
    // below.
    std::ofstream f(bmpPath, std::ios::binary);
    f.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    f.write(reinterpret_cast<const char*>(&ih), sizeof ih);
    f.write("gapgap", 6);
    f.write(reinterpret_cast<const char*>(px), sizeof px);
    // Claims 4000x4000 pixels with 8 bytes of data.
    BITMAPINFOHEADER huge{sizeof(BITMAPINFOHEADER), 4000, 4000, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    std::ofstream b(badPath, std::ios::binary);
    b.write(reinterpret_cast<const char*>(&fh), sizeof fh);
    b.write(reinterpret_cast<const char*>(&huge), sizeof huge);
    b.write(reinterpret_cast<const char*>(px), sizeof px);
  }
  std::u16string upng = Utf8ToUtf16(pngPath), ubmp = Utf8ToUtf16(bmpPath), ubad = Utf8ToUtf16(badPath);
  HBITMAP fromPng = static_cast<HBITMAP>(LoadImageW(nullptr, upng.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(fromPng, nullptr);
  EXPECT_EQ(PixelOf(fromPng, 1, 1), RGB(255, 0, 0));
  DeleteObject(fromPng);
  HBITMAP fromBmp = static_cast<HBITMAP>(
      LoadImageW(nullptr, ubmp.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION));
  ASSERT_NE(fromBmp, nullptr);
  // The pixel 0x00112233 is stored as the bytes 33 22 11 00, that is blue, green, red, so red is
  // 0x11.
  EXPECT_EQ(PixelOf(fromBmp, 0, 0), RGB(0x11, 0x22, 0x33));
  EXPECT_EQ(PixelOf(fromBmp, 1, 0), RGB(0x44, 0x55, 0x66));
  DeleteObject(fromBmp);
  // The same PNG also loads as a cursor, without any icon directory around it.
  HICON fromFile = static_cast<HICON>(LoadImageW(nullptr, upng.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE));
  ASSERT_NE(fromFile, nullptr);
  DestroyCursor(fromFile);
  // The header asks for 4000 x 4000 x 4 = 64,000,000 bytes, while the file holds 62 in all, so the
  // load has to fail.
  EXPECT_EQ(LoadImageW(nullptr, ubad.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(LoadImageW(nullptr, u"/nonexistent/x.bmp", IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE), nullptr);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_NOT_FOUND));
  // Truncated icon data is refused rather than read past its end.
  const BYTE ico[] = {0, 0, 1, 0, 1, 0, 16, 16, 0, 0, 1, 0, 32, 0, 0xFF, 0xFF, 0, 0, 22, 0, 0, 0};
  // The 22 bytes are a 6-byte header and one 16-byte entry. The entry claims 65535 bytes of image
  // at offset 22, exactly where the array ends.
  EXPECT_EQ(UserCreateIconFromFileData(ico, sizeof ico, TRUE, 0, 0, 0, 0), nullptr);
  std::remove(pngPath.c_str());
  std::remove(bmpPath.c_str());
  std::remove(badPath.c_str());
}

}  // namespace

namespace {

// A 1x1 8-bit DIB (header, two table entries, bits and, for icons, the AND mask) claiming `used` colours.
std::string ResourceLoadTinyDib(DWORD used, bool icon) {
  // An icon's height counts the colour image and the AND mask together, hence 2 for a single row.
  BITMAPINFOHEADER ih{sizeof(BITMAPINFOHEADER), 1, icon ? 2 : 1, 1, 8, BI_RGB, 0, 0, 0, used, 0};
  std::string dib(reinterpret_cast<const char*>(&ih), sizeof ih);
  // The explicit length is needed because the literal contains zero bytes, which would otherwise
  // end the string early.
  dib += std::string("\x10\x20\x30\0\x40\x50\x60\0", 8);
  // One pixel with index 1, padded to the 4 bytes that each DIB row is rounded up to.
  dib += std::string("\x01\0\0\0", 4);
  // A mask row of zeros makes the pixel opaque.
  if (icon) dib += std::string(4, '\0');
  return dib;
}

// Returns the path after the temporary stream has closed, so the file is complete when the caller
// loads it.
std::string ResourceLoadWrite(const char* name, const std::string& bytes) {
  std::string path = TempPath(name);
  std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return path;
}

}  // namespace

TEST_F(ResourceLoadTest, ColourCountsBeyondTheDepthFailTheLoad) {
  // Eight bits allow at most 256 colours, so 257 is the first count that must fail. The two huge
  // counts would wrap if multiplied by 4 in 32 bits: 0x80000000 gives 0 and 0xFFFFFFFF gives
  // 0xFFFFFFFC, so a check made after that product could miss them. The count 2 matches the table
  // really present.
  struct Case {
    DWORD used;
    bool loads;
  } cases[] = {{2, true}, {0x80000000u, false}, {0xFFFFFFFFu, false}, {257, false}};
  for (const Case& c : cases) {
    std::string dib = ResourceLoadTinyDib(c.used, false);
    // The offset stays 14 + 40 + 8 = 62 whatever count is claimed, so the header's colour count is
    // all that differs between the cases.
    BITMAPFILEHEADER fh{0x4D42, static_cast<DWORD>(14 + dib.size()), 0, 0, 14 + 40 + 8};
    std::string bmp = ResourceLoadWrite("used.bmp", std::string(reinterpret_cast<const char*>(&fh), 14) + dib);
    std::string iconDib = ResourceLoadTinyDib(c.used, true);
    std::string files[2];
    for (WORD type : {1, 2}) {
      // ICONDIR with one entry whose data follows at offset 22.
      WORD dir[3] = {0, type, 1};
      // One pixel each way and, for the icon, 8 bits. In a cursor file the words at offsets 4 and
      // 6 are the hotspot, so there the 8 is its y coordinate.
      BYTE entry[16] = {1, 1, 0, 0, 0, 0, 8, 0};
      DWORD size = static_cast<DWORD>(iconDib.size()), offset = 22;
      // The data length belongs at offset 8 of the entry and its position at 12. The position is
      // 22, the 6-byte header plus this 16-byte entry.
      std::memcpy(entry + 8, &size, 4);
      std::memcpy(entry + 12, &offset, 4);
      files[type - 1] = ResourceLoadWrite(type == 1 ? "used.ico" : "used.cur",
                                          std::string(reinterpret_cast<const char*>(dir), 6) +
                                              std::string(reinterpret_cast<const char*>(entry), 16) + iconDib);
    }
    std::u16string ubmp = Utf8ToUtf16(bmp), uico = Utf8ToUtf16(files[0]), ucur = Utf8ToUtf16(files[1]);
    HANDLE b = LoadImageW(nullptr, ubmp.c_str(), IMAGE_BITMAP, 0, 0, LR_LOADFROMFILE | LR_CREATEDIBSECTION);
    HANDLE i = LoadImageW(nullptr, uico.c_str(), IMAGE_ICON, 0, 0, LR_LOADFROMFILE);
    HANDLE k = LoadImageW(nullptr, ucur.c_str(), IMAGE_CURSOR, 0, 0, LR_LOADFROMFILE);
    // The bitmap, icon and cursor loads must all agree with the case, so each format is checked
    // for the same limit.
    EXPECT_EQ(b != nullptr, c.loads) << c.used;
    EXPECT_EQ(i != nullptr, c.loads) << c.used;
    EXPECT_EQ(k != nullptr, c.loads) << c.used;
    if (c.loads) {
      // Index 1 picks the second table entry, stored as blue 0x40, green 0x50, red 0x60.
      EXPECT_EQ(PixelOf(static_cast<HBITMAP>(b), 0, 0), RGB(0x60, 0x50, 0x40));
      DeleteObject(b);
      DestroyIcon(static_cast<HICON>(i));
      DestroyCursor(static_cast<HCURSOR>(k));
    } else {
      // The last error here is that of the cursor load, the latest of the three calls.
      EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_DATA));
    }
    // The next case writes to the same names, so the files are removed at the end of each round.
    for (const std::string& path : {bmp, files[0], files[1]}) std::remove(path.c_str());
  }
}
