/*
 * Exercises CImage through its life: creating a bitmap, addressing its pixels, saving and loading
 * it, drawing into it and handing its handle over. File tests write into a temporary folder made
 * anew for each test, then load through a CImage and compare pixels or check for failure. Where
 * CImage's own answers are not enough, RawBits asks GDI about the bitmap directly, both to check
 * addresses and to see whether a handle is still alive.
 */
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Utf.h"
#include "atlimage.h"
#include "support/TestTempFolder.h"

#define XMD_H
#include <jpeglib.h>
#include <memory>

namespace {

class ImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    m_temp = std::make_unique<CTestTempFolder>("cimage");
    m_dir = m_temp->Path();
  }
  void TearDown() override { m_temp.reset(); }
  // CImage takes UTF-16 paths, while m_dir stays in UTF-8 for stdio and the filesystem library.
  std::u16string Path(const char* name) { return Utf8ToUtf16(m_dir + "/" + name); }
  void WriteBytes(const char* name, const void* data, size_t n) {
    FILE* f = std::fopen((m_dir + "/" + name).c_str(), "wb");
    std::fwrite(data, 1, n, f);
    std::fclose(f);
  }
  std::string m_dir;
  std::unique_ptr<CTestTempFolder> m_temp;
};

// GetObjectW fills a whole DIBSECTION only for a DIB section. Any other result, including the 0
// for a deleted handle, gives nullptr. The pointer is the lowest address of the pixels, whichever
// row is stored there.
void* RawBits(HBITMAP bmp) {
  DIBSECTION ds;
  if (GetObjectW(bmp, sizeof(ds), &ds) != (int)sizeof(ds)) return nullptr;
  return ds.dsBm.bmBits;
}

TEST_F(ImageTest, PitchAndBitsFollowTheRowOrder) {
  struct Row {
    int w, h, bpp, pitch;
  };
  // The pitch is the row size rounded up to 4 bytes, so 3 pixels at 24 bits take 9 and become 12.
  // A positive height means bottom-up and a negative pitch, a negative height top-down and a
  // positive one.
  const Row rows[] = {{5, 3, 32, -20}, {3, 4, 24, -12}, {5, -3, 32, 20}, {2, -2, 24, 8}};
  for (const Row& r : rows) {
    CImage img;
    ASSERT_TRUE(img.Create(r.w, r.h, r.bpp)) << r.w << "x" << r.h;
    int rows_ = r.h < 0 ? -r.h : r.h;
    EXPECT_EQ(img.GetWidth(), r.w);
    EXPECT_EQ(img.GetHeight(), rows_);
    EXPECT_EQ(img.GetBPP(), r.bpp);
    EXPECT_EQ(img.GetPitch(), r.pitch);
    BYTE* raw = (BYTE*)RawBits(img);
    // Bottom-up: memory starts with the bottom row and GetBits is the top row.
    if (r.pitch < 0)
      EXPECT_EQ((BYTE*)img.GetBits(), raw + (size_t)(rows_ - 1) * -r.pitch);
    else
      EXPECT_EQ((BYTE*)img.GetBits(), raw);
    // One row down and one pixel right. For 5x3 at 32 bits GetBits is raw + 40, so (1, 1) is at
    // raw + 40 - 20 + 4 = raw + 24.
    EXPECT_EQ((BYTE*)img.GetPixelAddress(1, 1), (BYTE*)img.GetBits() + r.pitch + r.bpp / 8);
  }
}

TEST_F(ImageTest, CreateRefusesBadShapes) {
  CImage img;
  EXPECT_FALSE(img.Create(0, 4, 32));
  EXPECT_FALSE(img.Create(4, 0, 32));
  EXPECT_FALSE(img.Create(4, 4, 12));
  EXPECT_TRUE(img.IsNull());
}

TEST_F(ImageTest, PngRoundTripKeepsStraightAlpha) {
  CImage out;
  ASSERT_TRUE(out.Create(4, 3, 32, CImage::createAlphaChannel));
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) {
      BYTE* p = (BYTE*)out.GetPixelAddress(x, y);
      // The bytes are blue, green, red, alpha. Column 0 has a colour under alpha 0, which survives
      // the round trip only if the colours are never multiplied by alpha.
      p[0] = (BYTE)(200 + x), p[1] = (BYTE)(100 + y), p[2] = 50, p[3] = (BYTE)(x == 0 ? 0 : 128);
    }
  ASSERT_EQ(out.Save((LPCWSTR)Path("a.png").c_str()), S_OK);
  CImage in;
  ASSERT_EQ(in.Load((LPCWSTR)Path("a.png").c_str()), S_OK);
  EXPECT_EQ(in.GetBPP(), 32);
  EXPECT_EQ(in.GetWidth(), 4);
  EXPECT_EQ(in.GetHeight(), 3);
  EXPECT_LT(in.GetPitch(), 0);
  EXPECT_EQ(in.GetHasAlphaChannel(), 1);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x)
      EXPECT_EQ(std::memcmp(in.GetPixelAddress(x, y), out.GetPixelAddress(x, y), 4), 0) << x << "," << y;
}

TEST_F(ImageTest, PngWithoutAlphaLoadsAs24Bits) {
  CImage out;
  ASSERT_TRUE(out.Create(3, 2, 24));
  out.SetPixel(0, 0, RGB(1, 2, 3));
  out.SetPixel(2, 1, RGB(250, 128, 7));
  ASSERT_EQ(out.Save((LPCWSTR)Path("rgb.png").c_str()), S_OK);
  CImage in;
  ASSERT_EQ(in.Load((LPCWSTR)Path("rgb.png").c_str()), S_OK);
  EXPECT_EQ(in.GetBPP(), 24);
  EXPECT_EQ(in.GetPixel(0, 0), RGB(1, 2, 3));
  EXPECT_EQ(in.GetPixel(2, 1), RGB(250, 128, 7));
  // (5, 5) is outside the 3x2 image; such a read gives 0.
  EXPECT_EQ(in.GetPixel(5, 5), 0u);
}

TEST_F(ImageTest, BackslashesAreSeparators) {
  CImage out;
  ASSERT_TRUE(out.Create(2, 2, 24));
  // The folder is made beforehand, so that only the separators in the load path are under test.
  std::filesystem::create_directories(m_dir + "/sub");
  ASSERT_EQ(out.Save((LPCWSTR)Path("sub/b.png").c_str()), S_OK);
  CImage in;
  EXPECT_EQ(in.Load((LPCWSTR)Utf8ToUtf16(m_dir + "\\sub\\b.png").c_str()), S_OK);
}

TEST_F(ImageTest, FailedLoadLeavesTheImageEmpty) {
  const unsigned char truncated[] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  WriteBytes("trunc.png", truncated, sizeof(truncated));
  WriteBytes("text.png", "hello, world", 12);
  WriteBytes("empty.png", "", 0);
  const unsigned char jpegStart[] = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'};
  WriteBytes("trunc.jpg", jpegStart, sizeof(jpegStart));
  for (const char* name : {"missing.png", "trunc.png", "text.png", "empty.png", "trunc.jpg"}) {
    CImage img;
    // The image starts out filled, so the checks below prove that a failed Load drops the old
    // bitmap as well.
    ASSERT_TRUE(img.Create(2, 2, 32));
    EXPECT_EQ(img.Load((LPCWSTR)Path(name).c_str()), E_FAIL) << name;
    EXPECT_TRUE(img.IsNull()) << name;
    EXPECT_EQ(img.GetWidth(), 0);
    EXPECT_EQ(img.GetBits(), nullptr);
  }
}

TEST_F(ImageTest, JpegLoadsAs24Bits) {
  std::string path = m_dir + "/c.jpg";
  FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  jpeg_stdio_dest(&c, f);
  c.image_width = 16;
  c.image_height = 8;
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  jpeg_start_compress(&c, TRUE);
  unsigned char row[16 * 3];
  // One flat colour keeps JPEG losses small, so the decoded pixel can be held to within 6 of the
  // original; the same row is written for every line.
  for (int x = 0; x < 16; ++x) row[3 * x] = 200, row[3 * x + 1] = 40, row[3 * x + 2] = 90;
  while (c.next_scanline < c.image_height) {
    JSAMPROW r = row;
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  std::fclose(f);

  CImage img;
  ASSERT_EQ(img.Load((LPCWSTR)Utf8ToUtf16(path).c_str()), S_OK);
  EXPECT_EQ(img.GetBPP(), 24);
  EXPECT_EQ(img.GetWidth(), 16);
  EXPECT_EQ(img.GetHeight(), 8);
  COLORREF px = img.GetPixel(7, 3);
  EXPECT_NEAR(GetRValue(px), 200, 6);
  EXPECT_NEAR(GetGValue(px), 40, 6);
  EXPECT_NEAR(GetBValue(px), 90, 6);
}

TEST_F(ImageTest, DetachHandsTheBitmapOver) {
  CImage img;
  ASSERT_TRUE(img.Create(3, 3, 32, CImage::createAlphaChannel));
  HDC dc = img.GetDC();
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(img.GetDC(), dc);  // nested use shares the DC
  // One release for each GetDC. Both come before Detach, so the bitmap is no longer in use by the
  // DC when it is handed over.
  img.ReleaseDC();
  img.ReleaseDC();
  // From here the test holds the only reference to the bitmap, until Attach passes ownership to
  // other.
  HBITMAP bmp = img.Detach();
  EXPECT_TRUE(img.IsNull());
  EXPECT_EQ(img.GetBPP(), 0);
  ASSERT_NE(RawBits(bmp), nullptr);

  CImage other;
  other.Attach(bmp);
  EXPECT_EQ(other.GetWidth(), 3);
  // Attach has only the handle to go by, so the row order must be worked out from the bitmap
  // itself.
  EXPECT_LT(other.GetPitch(), 0);
  other.Destroy();
  EXPECT_TRUE(other.IsNull());
  EXPECT_EQ(RawBits(bmp), nullptr);  // deleted
}

TEST_F(ImageTest, BitBltCopiesIntoADC) {
  CImage src, dst;
  ASSERT_TRUE(src.Create(2, 2, 32));
  ASSERT_TRUE(dst.Create(4, 4, 32));
  src.SetPixel(1, 0, RGB(10, 20, 30));
  HDC dc = dst.GetDC();
  EXPECT_TRUE(src.BitBlt(dc, 2, 2));
  dst.ReleaseDC();
  // The 2x2 source lands at (2, 2), so its pixel (1, 0) arrives at (3, 2), while (2, 2) receives
  // the source's untouched black corner.
  EXPECT_EQ(dst.GetPixel(3, 2), RGB(10, 20, 30));
  EXPECT_EQ(dst.GetPixel(2, 2), 0u);
}

}  // namespace
