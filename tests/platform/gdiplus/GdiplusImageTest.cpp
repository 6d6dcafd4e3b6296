// Bitmaps: DIB and HBITMAP sources, LockBits formats, files, image drawing, and Graphics on DCs.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "GdiSurface.h"
#include "Utf.h"
#include "gdiplus.h"

// INT32 comes from the Windows types already.
#define XMD_H
#include <jpeglib.h>
#include <png.h>

#include "support/TestFuzzSeed.h"
#include "support/TestPngChunk.h"
#include "support/TestJpeg.h"

using namespace Gdiplus;

namespace {

// Returns straight, non-premultiplied ARGB. A failed read is reported without ending the test,
// since ASSERT cannot be used in a function with a result.
ARGB ImagePixel(Bitmap& b, int x, int y) {
  Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

// The process id keeps test processes running at the same time off each other's files. An unset or
// empty TMPDIR falls back to /tmp.
std::string TempPath(const char* name) {
  const char* dir = std::getenv("TMPDIR");
  return std::string(dir && *dir ? dir : "/tmp") + "/gdiplus_test_" + std::to_string(getpid()) + "_" + name;
}

// A 32-bit DIB section and a memory DC holding it.
struct DibDC {
  HDC dc = nullptr;
  HBITMAP bitmap = nullptr;
  // What the DC held before the bitmap was selected; it has to go back in before either is
  // deleted.
  HGDIOBJ old = nullptr;
  // Points into the memory of the DIB section, so it is valid for as long as the bitmap exists and
  // is not freed separately.
  BYTE* bits = nullptr;
  int width, height, bpp;
  bool topDown;
  DibDC(int w, int h, bool topDownRows, int bitCount = 32) : width(w), height(h), bpp(bitCount), topDown(topDownRows) {
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    // A negative height in the header marks rows stored from the top down, a positive one rows
    // stored from the bottom up.
    bmi.bmiHeader.biHeight = topDownRows ? -h : h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = (WORD)bitCount;
    void* p = nullptr;
    bitmap = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &p, nullptr, 0);
    bits = static_cast<BYTE*>(p);
    dc = CreateCompatibleDC(nullptr);
    old = SelectObject(dc, bitmap);
  }
  ~DibDC() {
    // The order matters: GDI does not delete a bitmap that is still selected into a DC, so the
    // first object is put back before the DC and the bitmap go.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
  }
  // B, G, R of pixel (x, y) counted from the top.
  const BYTE* At(int x, int y) const {
    // DIB rows are padded to a multiple of 4 bytes: 10 pixels at 24 bits are 240 bits, rounded up
    // to 8 words of 32 bits, so 32 bytes.
    int stride = ((width * bpp + 31) / 32) * 4;
    // In a bottom-up bitmap the top row is stored last: with a height of 6, y = 0 is stored row 5.
    int row = topDown ? y : height - 1 - y;
    return bits + (size_t)row * stride + (size_t)x * (bpp / 8);
  }
};

}  // namespace

TEST(GdiplusBitmapTest, LockBitsFormatsAndStrides) {
  Bitmap b(5, 3, PixelFormat32bppARGB);
  b.SetPixel(1, 1, Color(128, 255, 0, 0));
  struct Case {
    PixelFormat format;
    INT stride;
    // In memory order B, G, R, A. Red 255 at alpha 128 stays 255 in the straight format and
    // becomes 128 when premultiplied; the 24-bit format also gives 128, as over black. Its fourth
    // entry is not compared.
    BYTE expect[4];
  } cases[] = {
      {PixelFormat32bppARGB, 20, {0, 0, 255, 128}},
      {PixelFormat32bppPARGB, 20, {0, 0, 128, 128}},
      {PixelFormat24bppRGB, 16, {0, 0, 128, 0}},
  };
  for (const auto& c : cases) {
    BitmapData data;
    ASSERT_EQ(b.LockBits(nullptr, ImageLockModeRead, c.format, &data), Ok);
    // Five pixels take 20 bytes at 32 bits; at 24 bits they take 15, padded to 16.
    EXPECT_EQ(data.Stride, c.stride);
    EXPECT_EQ(data.Width, 5u);
    EXPECT_EQ(data.Height, 3u);
    EXPECT_EQ(data.PixelFormat, c.format);
    int bytes = (int)GetPixelFormatSize(c.format) / 8;
    // One row down and one pixel along: the translucent pixel set at (1, 1).
    const BYTE* p = static_cast<BYTE*>(data.Scan0) + data.Stride + bytes;
    for (int i = 0; i < bytes; ++i) EXPECT_NEAR(p[i], c.expect[i], 1) << c.format << " byte " << i;
    // The lock has to be released before the next format is tried, as a bitmap that is already
    // locked refuses another lock.
    EXPECT_EQ(b.UnlockBits(&data), Ok);
  }
  // Writing through a lock of part of the bitmap.
  Rect r(2, 1, 2, 2);
  BitmapData data;
  ASSERT_EQ(b.LockBits(&r, ImageLockModeWrite, PixelFormat32bppARGB, &data), Ok);
  // The refused call is handed the same data, which must keep describing the first lock, because
  // the loop below writes through it.
  EXPECT_EQ(b.LockBits(&r, ImageLockModeRead, PixelFormat32bppARGB, &data), WrongState);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) {
      BYTE px[4] = {255, 0, 0, 255};
      // Scan0 is the corner of the locked rectangle, not of the bitmap, so (1, 1) here is bitmap
      // pixel (3, 2). Data.Stride steps between rows, whatever layout the lock chose.
      std::memcpy(static_cast<BYTE*>(data.Scan0) + y * data.Stride + 4 * x, px, 4);
    }
  ASSERT_EQ(b.UnlockBits(&data), Ok);
  // Read after the unlock, when written pixels must have reached the bitmap. Column 4 lies just
  // right of the locked columns 2 and 3 and must be untouched.
  EXPECT_EQ(ImagePixel(b, 3, 2), 0xFF0000FFu);
  EXPECT_EQ(ImagePixel(b, 4, 2), 0u);
  // Columns 4 and 5 are asked for, but the bitmap ends at column 4; a rectangle that sticks out is
  // refused, not trimmed.
  Rect outside(4, 0, 2, 1);
  EXPECT_EQ(b.LockBits(&outside, ImageLockModeRead, PixelFormat32bppARGB, &data), InvalidParameter);
}

TEST(GdiplusBitmapTest, CallerMemoryIsDrawnInto) {
  std::vector<BYTE> pixels(4 * 4 * 4, 0);
  // The bitmap works directly on this memory, with 16 bytes per row of four pixels. The vector is
  // declared first, so it is destroyed after the bitmap and the Graphics.
  Bitmap b(4, 4, 16, PixelFormat32bppARGB, pixels.data());
  Graphics g(&b);
  SolidBrush brush(Color(255, 1, 2, 3));
  g.FillRectangle(&brush, 1, 1, 1, 1);
  // Pixel (1, 1): one row of 16 bytes plus one pixel of 4. The bytes follow as B, G, R, A, hence
  // 3, 2, 1, 255.
  const BYTE* p = &pixels[16 + 4];
  EXPECT_EQ(p[0], 3);
  EXPECT_EQ(p[1], 2);
  EXPECT_EQ(p[2], 1);
  EXPECT_EQ(p[3], 255);
  EXPECT_EQ(pixels[0], 0);
}

TEST(GdiplusBitmapTest, FromBitmapInfoReadsBothRowOrders) {
  // 2 x 2, 24 bits: rows padded to 8 bytes.
  BYTE bits[16] = {};
  bits[0] = 255;       // first row stored: blue at column 0
  bits[8 + 5] = 255;   // second row stored: red at column 1
  for (bool topDown : {false, true}) {
    BITMAPINFO bmi;
    std::memset(&bmi, 0, sizeof bmi);
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = topDown ? -2 : 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    Bitmap b(&bmi, bits);
    ASSERT_EQ(b.GetLastStatus(), Ok);
    EXPECT_EQ(b.GetPixelFormat(), PixelFormat24bppRGB);
    // The first stored row is the top one when top-down and the bottom one otherwise, so blue
    // moves from row 0 to row 1 while the bytes stay the same.
    int blueRow = topDown ? 0 : 1, redRow = 1 - blueRow;
    EXPECT_EQ(ImagePixel(b, 0, blueRow), 0xFF0000FFu);
    EXPECT_EQ(ImagePixel(b, 1, redRow), 0xFFFF0000u);
    // A pixel of zero bytes reads as opaque black, since 24-bit data carries no alpha.
    EXPECT_EQ(ImagePixel(b, 1, blueRow), 0xFF000000u);
  }
}

TEST(GdiplusBitmapTest, FromHBITMAPCopiesPixels) {
  DibDC dib(3, 2, false);
  // Right and bottom are exclusive, so this paints the single pixel (1, 0).
  RECT r = {1, 0, 2, 1};
  HBRUSH brush = CreateSolidBrush(RGB(0, 200, 0));
  FillRect(dib.dc, &r, brush);
  DeleteObject(brush);
  // GDI+ requires that a bitmap passed to FromHBITMAP is not selected into a DC, so it is taken
  // out for the call and put back afterwards.
  SelectObject(dib.dc, dib.old);
  Bitmap* b = Bitmap::FromHBITMAP(dib.bitmap, nullptr);
  SelectObject(dib.dc, dib.bitmap);
  ASSERT_EQ(b->GetLastStatus(), Ok);
  EXPECT_EQ(b->GetWidth(), 3u);
  EXPECT_EQ(b->GetHeight(), 2u);
  // 200 is 0xC8. Alpha must read as opaque although GDI's fill does not set the fourth byte of a
  // 32-bit pixel.
  EXPECT_EQ(ImagePixel(*b, 1, 0), 0xFF00C800u);
  EXPECT_EQ(ImagePixel(*b, 0, 1), 0xFF000000u);
  delete b;
}

TEST(GdiplusBitmapTest, ShortJpegsAndOversizedOnesFailToLoad) {
  std::string plain = TestJpegBytes(64, 48);
  // Cut short; declaring more than any picture may be; declaring 15640 x 8240, an allowed size,
  // whose scan stops at its end marker after a few hundred bytes (each 8 x 8 block takes a bit at
  // least: refused unread); declaring twice its size, so that the scan stops at the marker half way.
  const std::string cases[] = {plain.substr(0, plain.size() / 2), TestJpegDeclaring(plain, 12000, 21000, 400),
                               TestJpegDeclaring(plain, 12000, 21000, plain.size()),
                               TestJpegDeclaring(plain, 15640, 8240, plain.size()),
                               TestJpegDeclaring(plain, 128, 96, plain.size())};
  // Index 3 is the 15640 x 8240 file, so this line depends on the order of the cases above.
  WriteFuzzSeed("image_file", "declared-15640x8240.jpg", cases[3].data(), cases[3].size(), {3});
  std::string path = TempPath("bad.jpg");
  for (const std::string& bytes : cases) {
    // Opening with "wb" empties the file, so each case replaces the one before under the same
    // path.
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
    Bitmap b(Utf8ToUtf16(path).c_str());
    EXPECT_NE(b.GetLastStatus(), Ok) << bytes.size();
    // A failed load must leave an object that can still be asked for its size, and that size is
    // zero.
    EXPECT_EQ(b.GetWidth(), 0u);
  }
  std::remove(path.c_str());
}

TEST(GdiplusBitmapTest, APngDeclaringMoreThanItsDataHoldsIsRefusedUnread) {
  // 11000 x 11000 declared over the rows of a 16 x 16 picture: deflate packs at most 1032 to 1,
  // so the file cannot hold the rows, and no memory is taken for them (484 MB otherwise).
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = image.height = 16;
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(16 * 16 * 4, 0x80);
  png_alloc_size_t size = 0;
  // With no buffer, libpng just reports the size it needs; the second call then writes into a
  // buffer of that size.
  ASSERT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
  std::vector<uint8_t> bytes(size);
  ASSERT_TRUE(png_image_write_to_memory(&image, bytes.data(), &size, 0, rgba.data(), 0, nullptr));
  // The second call sets size to the bytes really written, so any unused tail is cut off.
  bytes.resize(size);
  TestPngDeclare(bytes, 11000, 11000);
  const std::string path = TempPath("declared.png");
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_TRUE(f);
  std::fwrite(bytes.data(), 1, bytes.size(), f);
  std::fclose(f);
  rusage before{}, after{};
  // ru_maxrss is a high-water mark, so memory taken and freed again inside the constructor would
  // still show. The two readings enclose the load and nothing else large.
  getrusage(RUSAGE_SELF, &before);
  Bitmap b(Utf8ToUtf16(path).c_str());
  getrusage(RUSAGE_SELF, &after);
  EXPECT_NE(b.GetLastStatus(), Ok);
  // On Linux the value is in kilobytes, so the limit is 100 MB, far below the 11000 * 11000 * 4
  // bytes that the declared size would need.
  EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 100 * 1024) << "kB more at the peak";
  WriteFuzzSeed("image_file", "declared-11000x11000.png", bytes.data(), bytes.size(), {3});
  std::remove(path.c_str());
}

TEST(GdiplusBitmapTest, FilesKeepTheirStraightAlphaAndIndexedFormats) {
  // 2 x 1: a nearly transparent pixel, whose colour premultiplied storage would lose, and an opaque one.
  std::string straight = TempPath("straight.png"), palette = TempPath("palette.png");
  {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 2;
    image.height = 1;
    image.format = PNG_FORMAT_RGBA;
    const BYTE rgba[8] = {200, 100, 50, 1, 10, 20, 30, 255};
    ASSERT_TRUE(png_image_write_to_file(&image, straight.c_str(), 0, rgba, 0, nullptr));
    png_image indexed;
    std::memset(&indexed, 0, sizeof indexed);
    indexed.version = PNG_IMAGE_VERSION;
    indexed.width = 2;
    indexed.height = 1;
    indexed.format = PNG_FORMAT_RGB_COLORMAP;
    indexed.colormap_entries = 2;
    // Two R, G, B entries: index 0 is red and index 1 is blue.
    const BYTE map[6] = {255, 0, 0, 0, 0, 255};
    const BYTE indices[2] = {0, 1};
    ASSERT_TRUE(png_image_write_to_file(&indexed, palette.c_str(), 0, indices, 0, map));
  }
  Bitmap a(Utf8ToUtf16(straight).c_str());
  ASSERT_EQ(a.GetLastStatus(), Ok);
  EXPECT_EQ(a.GetPixelFormat(), PixelFormat32bppARGB);
  // Alpha 1, then 200, 100 and 50 as C8, 64 and 32. Premultiplied, 200 * 1 / 255 would round to 1
  // and come back as 255, so an exact match requires the file's own values to be kept.
  EXPECT_EQ(ImagePixel(a, 0, 0), 0x01C86432u);
  BitmapData data;
  Rect all(0, 0, 2, 1);
  ASSERT_EQ(a.LockBits(&all, ImageLockModeRead, PixelFormat32bppARGB, &data), Ok);
  const BYTE* row = static_cast<const BYTE*>(data.Scan0);
  // A lock must hand out the same straight values as GetPixel, with blue first.
  EXPECT_EQ(row[0], 50);
  EXPECT_EQ(row[1], 100);
  EXPECT_EQ(row[2], 200);
  EXPECT_EQ(row[3], 1);
  a.UnlockBits(&data);
  Bitmap p(Utf8ToUtf16(palette).c_str());
  ASSERT_EQ(p.GetLastStatus(), Ok);
  EXPECT_EQ(p.GetPixelFormat(), PixelFormat1bppIndexed);  // two colours: a 1-bit palette file
  EXPECT_EQ(ImagePixel(p, 1, 0), 0xFF0000FFu);
  std::remove(straight.c_str());
  std::remove(palette.c_str());
}

TEST(GdiplusBitmapTest, DecodesPngJpegAndBmpFiles) {
  // PNG with alpha.
  std::string png = TempPath("a.png");
  {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = 3;
    image.height = 2;
    image.format = PNG_FORMAT_RGBA;
    BYTE rgba[24] = {};
    // The buffer is R, G, B, A with 12 bytes per row. Offset 12 + 8 is row 1, column 2; adding 2
    // reaches its blue and adding 3 its alpha.
    rgba[0] = 255, rgba[3] = 255;                    // (0,0) opaque red
    rgba[12 + 8 + 2] = 255, rgba[12 + 8 + 3] = 128;  // (2,1) half blue
    ASSERT_TRUE(png_image_write_to_file(&image, png.c_str(), 0, rgba, 0, nullptr));
  }
  Bitmap a(Utf8ToUtf16(png).c_str());
  ASSERT_EQ(a.GetLastStatus(), Ok);
  EXPECT_EQ(a.GetWidth(), 3u);
  EXPECT_EQ(a.GetPixelFormat(), PixelFormat32bppARGB);
  EXPECT_EQ(ImagePixel(a, 0, 0), 0xFFFF0000u);
  ARGB half = ImagePixel(a, 2, 1);
  EXPECT_EQ(half >> 24, 128u);
  EXPECT_NEAR((int)(half & 0xff), 255, 2);
  EXPECT_EQ(ImagePixel(a, 1, 0), 0u);
  std::remove(png.c_str());

  // JPEG, a flat grey.
  std::string jpg = TempPath("b.jpg");
  {
    FILE* f = std::fopen(jpg.c_str(), "wb");
    ASSERT_TRUE(f);
    jpeg_compress_struct info;
    jpeg_error_mgr err;
    // libjpeg reports errors through this handler, so it must be set before the compressor is
    // created.
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, f);
    info.image_width = 8;
    info.image_height = 8;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<BYTE> row(24, 100);
    // jpeg_write_scanlines advances next_scanline, which ends the loop after eight rows. The same
    // 24 bytes, 8 pixels of 3 channels, serve for each row.
    while (info.next_scanline < 8) {
      JSAMPROW rows[1] = {row.data()};
      jpeg_write_scanlines(&info, rows, 1);
    }
    // Finishing writes the remaining data to the file, so it has to come before fclose.
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    std::fclose(f);
  }
  Image* j = Image::FromFile(Utf8ToUtf16(jpg).c_str());
  ASSERT_EQ(j->GetLastStatus(), Ok);
  EXPECT_EQ(j->GetWidth(), 8u);
  EXPECT_EQ(j->GetPixelFormat(), PixelFormat24bppRGB);
  // The cast relies on FromFile having made a Bitmap for this file; Image itself offers no pixel
  // access.
  ARGB grey = ImagePixel(*static_cast<Bitmap*>(j), 4, 4);
  EXPECT_EQ(grey >> 24, 255u);
  // JPEG is lossy, so even a flat grey is compared with a small tolerance.
  EXPECT_NEAR((int)(grey & 0xff), 100, 3);
  delete j;
  std::remove(jpg.c_str());

  // BMP, 24 bits bottom-up, 1 x 2: green at the top.
  std::string bmp = TempPath("c.bmp");
  {
    // A 14-byte file header, a 40-byte info header and two rows of one 3-byte pixel padded to 4.
    // The pixels therefore start at offset 54.
    BYTE file[14 + 40 + 8] = {'B', 'M'};
    DWORD size = sizeof file, off = 54;
    // Offsets 2 and 10 are not aligned for a DWORD, so the values are copied in bytewise.
    std::memcpy(file + 2, &size, 4);
    std::memcpy(file + 10, &off, 4);
    BITMAPINFOHEADER h = {};
    h.biSize = 40, h.biWidth = 1, h.biHeight = 2, h.biPlanes = 1, h.biBitCount = 24;
    std::memcpy(file + 14, &h, 40);
    file[54 + 4 + 1] = 255;  // second stored row (the top) green
    FILE* f = std::fopen(bmp.c_str(), "wb");
    ASSERT_TRUE(f);
    std::fwrite(file, 1, sizeof file, f);
    std::fclose(f);
  }
  Bitmap c(Utf8ToUtf16(bmp).c_str());
  ASSERT_EQ(c.GetLastStatus(), Ok);
  EXPECT_EQ(ImagePixel(c, 0, 0), 0xFF00FF00u);
  EXPECT_EQ(ImagePixel(c, 0, 1), 0xFF000000u);
  std::remove(bmp.c_str());

  Bitmap missing(u"/nonexistent/none.png");
  EXPECT_EQ(missing.GetLastStatus(), FileNotFound);
  EXPECT_EQ(missing.GetWidth(), 0u);
}

TEST(GdiplusImageDrawTest, StretchSourceRectAndAttributes) {
  Bitmap src(2, 2, PixelFormat32bppARGB);
  src.SetPixel(0, 0, Color(255, 255, 0, 0));
  src.SetPixel(1, 0, Color(255, 0, 255, 0));
  src.SetPixel(0, 1, Color(255, 0, 0, 255));
  src.SetPixel(1, 1, Color(255, 255, 255, 255));

  Bitmap dst(8, 8, PixelFormat32bppARGB);
  Graphics g(&dst);
  // Nearest neighbour keeps the colours unmixed, so exact values can be expected: each source
  // pixel becomes a 4 x 4 block, and (6, 1) comes from source (1, 0).
  g.SetInterpolationMode(InterpolationModeNearestNeighbor);
  ASSERT_EQ(g.DrawImage(&src, 0, 0, 8, 8), Ok);
  EXPECT_EQ(ImagePixel(dst, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(ImagePixel(dst, 6, 1), 0xFF00FF00u);
  EXPECT_EQ(ImagePixel(dst, 1, 6), 0xFF0000FFu);
  EXPECT_EQ(ImagePixel(dst, 6, 6), 0xFFFFFFFFu);

  // Unscaled copy of the source's lower-right pixel.
  Bitmap one(3, 3, PixelFormat32bppARGB);
  Graphics g1(&one);
  // The first pair is the destination, the next four numbers are the source rectangle: source
  // pixel (1, 1), white, lands on (1, 1) and its neighbours stay empty.
  ASSERT_EQ(g1.DrawImage(&src, 1, 1, 1, 1, 1, 1, UnitPixel), Ok);
  EXPECT_EQ(ImagePixel(one, 1, 1), 0xFFFFFFFFu);
  EXPECT_EQ(ImagePixel(one, 0, 0), 0u);
  EXPECT_EQ(ImagePixel(one, 2, 2), 0u);

  // A colour matrix that halves alpha, and a colour key that drops red.
  ColorMatrix cm = {{{1, 0, 0, 0, 0}, {0, 1, 0, 0, 0}, {0, 0, 1, 0, 0}, {0, 0, 0, 0.5f, 0}, {0, 0, 0, 0, 1}}};
  ImageAttributes attr;
  attr.SetColorMatrix(&cm);
  // The key is a range per channel: red 250 to 255, green and blue 0 to 5. Pure red falls inside
  // and vanishes; green does not, as its red is 0 and its green 255.
  attr.SetColorKey(Color(0, 250, 0, 0), Color(255, 255, 5, 5));
  Bitmap out(2, 2, PixelFormat32bppARGB);
  Graphics g2(&out);
  ASSERT_EQ(g2.DrawImage(&src, Rect(0, 0, 2, 2), 0, 0, 2, 2, UnitPixel, &attr), Ok);
  EXPECT_EQ(ImagePixel(out, 0, 0), 0u);
  ARGB green = ImagePixel(out, 1, 0);
  // The matrix turns alpha 255 into 127.5, so either rounding is accepted, while the straight
  // green value stays at 255.
  EXPECT_NEAR((int)(green >> 24), 128, 1);
  EXPECT_EQ((green >> 8) & 0xff, 255u);
}

TEST(GdiplusDCTest, DrawsIntoDibSectionsOfBothRowOrders) {
  for (bool topDown : {true, false}) {
    DibDC dib(6, 6, topDown);
    // GDI's own drawing (alpha byte 0) survives next to the shapes.
    RECT left = {0, 0, 1, 6};
    HBRUSH grey = CreateSolidBrush(RGB(90, 90, 90));
    FillRect(dib.dc, &left, grey);
    DeleteObject(grey);
    Graphics g(dib.dc);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    SolidBrush brush(Color(255, 10, 20, 30));
    ASSERT_EQ(g.FillRectangle(&brush, 1, 2, 2, 1), Ok);
    const BYTE* p = dib.At(1, 2);
    EXPECT_EQ(p[0], 30) << topDown;
    EXPECT_EQ(p[1], 20);
    EXPECT_EQ(p[2], 10);
    EXPECT_EQ(p[3], 255);
    // In six rows, row 3 is the mirror image of row 2, so a fill that mistook the row order would
    // land exactly here.
    EXPECT_EQ(dib.At(1, 3)[2], 0) << topDown;
    EXPECT_EQ(dib.At(3, 2)[2], 0) << topDown;
    // Column 0 was painted by GDI and lies next to the fill; it must keep its grey after Graphics
    // has drawn on the same bitmap.
    EXPECT_EQ(dib.At(0, 2)[2], 90) << topDown;
  }
}

TEST(GdiplusDCTest, RespectsClipAndWindowOrigin) {
  for (int bpp : {32, 24})
    for (bool topDown : {true, false}) {
      DibDC dib(10, 10, topDown, bpp);
      // Set while the window origin is still (0, 0), so the clip is device columns 0 to 4 and rows
      // 1 to 2.
      IntersectClipRect(dib.dc, 0, 1, 5, 3);
      // Maps logical x = 2 to device x = 0. The fill below starts at logical 2, so it reaches
      // device column 0 when the origin is honoured.
      SetWindowOrgEx(dib.dc, 2, 0, nullptr);
      Graphics g(dib.dc);
      SolidBrush brush(Color(255, 255, 255, 255));
      g.FillRectangle(&brush, 2, 0, 10, 10);  // device x 0..9, clipped to 0..4, rows 1..2
      EXPECT_EQ(dib.At(0, 1)[0], 255) << bpp << topDown;
      EXPECT_EQ(dib.At(4, 2)[0], 255) << bpp << topDown;
      EXPECT_EQ(dib.At(5, 1)[0], 0) << bpp << topDown;
      EXPECT_EQ(dib.At(0, 0)[0], 0) << bpp << topDown;
      EXPECT_EQ(dib.At(0, 3)[0], 0) << bpp << topDown;
    }
}

TEST(GdiplusDCTest, TranslucentFillOver24BitDib) {
  DibDC dib(4, 4, true, 24);
  RECT all = {0, 0, 4, 4};
  HBRUSH white = CreateSolidBrush(RGB(255, 255, 255));
  FillRect(dib.dc, &all, white);
  DeleteObject(white);
  Graphics g(dib.dc);
  SolidBrush black(Color(100, 0, 0, 0));
  ASSERT_EQ(g.FillRectangle(&black, 0, 0, 2, 4), Ok);
  // White under black at alpha 100 keeps 255 * (255 - 100) / 255 = 155.
  EXPECT_NEAR(dib.At(0, 0)[0], 155, 2);
  EXPECT_EQ(dib.At(3, 0)[0], 255);
}

TEST(GdiplusDCTest, WindowSurfacesStayOpaqueInsideTheirClip) {
  auto surface = std::make_shared<CGdiSurface>(8, 8);
  // Fills the surface with opaque white, so a change to any byte can be told apart from untouched
  // pixels.
  std::memset(surface->Bits(), 0xFF, (size_t)surface->Stride() * 8);
  HRGN clip = CreateRectRgn(2, 2, 6, 6);
  HDC dc = GdiCreateSurfaceDC(surface, POINT{2, 2}, clip);
  // The region handle is deleted before drawing starts, so the DC has to go on clipping without
  // it.
  DeleteObject(clip);
  {
    Graphics g(dc);
    g.SetCompositingMode(CompositingModeSourceCopy);
    SolidBrush brush(Color(50, 0, 0, 0));
    ASSERT_EQ(g.FillRectangle(&brush, -10, -10, 30, 30), Ok);
  }
  auto at = [&](int x, int y) { return surface->Bits() + (size_t)y * surface->Stride() + 4 * x; };
  // Blending black at alpha 50 over white would leave 205; 0 shows that the colour was copied.
  // Alpha must nevertheless stay 255, unlike in a bitmap with its own alpha channel.
  EXPECT_EQ(at(3, 3)[0], 0);
  EXPECT_EQ(at(3, 3)[3], 255);
  // Columns 1 and 6 lie just outside the clip, which runs from 2 up to but not including 6.
  EXPECT_EQ(at(1, 3)[0], 255);
  EXPECT_EQ(at(6, 3)[0], 255);
  GdiDeleteSurfaceDC(dc);
}

TEST(GdiplusClipTest, GdiRegionClip) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  HRGN rgn = CreateRectRgn(1, 1, 3, 4);
  HRGN other = CreateRectRgn(6, 6, 8, 8);
  CombineRgn(rgn, rgn, other, RGN_OR);
  ASSERT_EQ(g.SetClip(rgn), Ok);
  // Both regions are deleted before the fill, so the clip may not depend on the caller's handle
  // after SetClip returns.
  DeleteObject(rgn);
  DeleteObject(other);
  SolidBrush brush(Color(255, 0, 0, 0));
  g.FillRectangle(&brush, 0, 0, 10, 10);
  int n = 0;
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) n += (ImagePixel(b, x, y) >> 24) != 0;
  EXPECT_EQ(n, 6 + 4);
  EXPECT_EQ(ImagePixel(b, 7, 7) >> 24, 255u);
  // (4, 4) lies between the two rectangles and inside their common bounding box, which must not be
  // used in place of the region.
  EXPECT_EQ(ImagePixel(b, 4, 4) >> 24, 0u);
}

TEST(GdiplusBitmapTest, CorruptAndUnknownFiles) {
  std::string bad = TempPath("bad.png");
  FILE* f = std::fopen(bad.c_str(), "wb");
  ASSERT_TRUE(f);
  // The correct PNG signature, so that the file is recognised as PNG and the failure comes from
  // what follows it.
  const BYTE header[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::fwrite(header, 1, 8, f);
  std::fwrite("garbage", 1, 7, f);
  std::fclose(f);
  Bitmap b(Utf8ToUtf16(bad).c_str());
  EXPECT_NE(b.GetLastStatus(), Ok);
  EXPECT_EQ(b.GetWidth(), 0u);
  f = std::fopen(bad.c_str(), "wb");
  std::fwrite("hello world", 1, 11, f);
  std::fclose(f);
  Bitmap u(Utf8ToUtf16(bad).c_str());
  // The name still ends in .png, but the content matches no known format, so the status shows that
  // content decides and not the extension.
  EXPECT_EQ(u.GetLastStatus(), UnknownImageFormat);
  std::remove(bad.c_str());
}

TEST(GdiplusDCTest, ImageDrawnOnCompatibleBitmapKeepsItsAlpha) {
  // A half-transparent image drawn into a memory DC, as overlays are before AlphaBlend.
  Bitmap image(2, 2, PixelFormat32bppARGB);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) image.SetPixel(x, y, Color(128, 255, 0, 0));
  HDC screen = GdiCreateScreenDC();
  HDC dc = CreateCompatibleDC(screen);
  // Made compatible with the screen and not with dc: a new memory DC holds a monochrome bitmap,
  // and a bitmap compatible with it would be monochrome too.
  HBITMAP bm = CreateCompatibleBitmap(screen, 4, 4);
  GdiDeleteSurfaceDC(screen);
  HGDIOBJ old = SelectObject(dc, bm);
  {
    Graphics g(dc);
    ASSERT_EQ(g.GetLastStatus(), Ok);
    ASSERT_EQ(g.DrawImage(&image, 0, 0, 4, 4), Ok);
  }
  // Taken out of the DC first, as FromHBITMAP needs a bitmap that is not selected; the Graphics
  // has already ended with the block above.
  SelectObject(dc, old);
  DeleteDC(dc);
  Bitmap* copy = Bitmap::FromHBITMAP(bm, nullptr);
  // FromHBITMAP reads opaque RGB: the premultiplied red shows as half red.
  EXPECT_NEAR((int)((ImagePixel(*copy, 1, 1) >> 16) & 0xff), 128, 2);
  // The copy and the GDI bitmap are separate objects, and both are the test's to release.
  delete copy;
  DeleteObject(bm);
}

TEST(GdiplusRegionTest, FillRegionOfCombinedShapes) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  Region r(Rect(0, 0, 10, 10));
  // Leaves a frame two pixels wide: the hole covers columns and rows 2 to 7, so (5, 5) is empty
  // while (1, 1) and (9, 5) are painted.
  r.Exclude(Rect(2, 2, 6, 6));
  SolidBrush brush(Color(255, 0, 0, 0));
  ASSERT_EQ(g.FillRegion(&brush, &r), Ok);
  EXPECT_EQ(ImagePixel(b, 1, 1) >> 24, 255u);
  EXPECT_EQ(ImagePixel(b, 5, 5) >> 24, 0u);
  EXPECT_EQ(ImagePixel(b, 9, 5) >> 24, 255u);
}
