// DrawDIB on a memory device context: private layouts are converted, the stretch mode is kept.
#include "DibResize.h"
#include "DibTestBase.h"

namespace {

// Draws into an 8 by 8 bitmap selected into a memory context, so results can be read back with
// GetPixel without a window.
class DibDrawTest : public DibTest {
 protected:
  void SetUp() override {
    DibTest::SetUp();
    m_dc = CreateCompatibleDC(nullptr);
    m_bitmap = CreateBitmap(8, 8, 1, 32, nullptr);
    m_old = SelectObject(m_dc, m_bitmap);
  }
  void TearDown() override {
    // GDI objects must not be deleted while selected into a context, so the old bitmap goes back
    // in first.
    SelectObject(m_dc, m_old);
    DeleteObject(m_bitmap);
    DeleteDC(m_dc);
    DibTest::TearDown();
  }
  HDC m_dc = nullptr;
  HBITMAP m_bitmap = nullptr;
  HGDIOBJ m_old = nullptr;
};

TEST_F(DibDrawTest, BgraOverBackgroundAndStretchMode) {
  CDIBHandle img = Make(4, 4, 32);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      BYTE* p = img->GetScanLine(y) + x * 4;
      // Bytes are stored blue, green, red, alpha. Columns 0 and 1 are fully transparent, 2 and 3
      // fully opaque.
      p[0] = 200, p[1] = 100, p[2] = 50, p[3] = x < 2 ? 0 : 255;
    }
  RECT rc = {0, 0, 4, 4};
  // A COLORREF keeps red in its low byte, so this background is pure red.
  ASSERT_TRUE(DrawDIB(img, m_dc, rc, 0, 0x000000FF));
  EXPECT_EQ(GetPixel(m_dc, 0, 0), COLORREF(0x000000FF));  // transparent: the background
  EXPECT_EQ(GetPixel(m_dc, 3, 0), COLORREF(RGB(50, 100, 200)));

  SetStretchBltMode(m_dc, COLORONCOLOR);
  RECT big = {0, 0, 8, 8};
  ASSERT_TRUE(DrawDIB(img, m_dc, big, 0, 0));
  // A mode of 0 leaves the context's stretch mode alone, while an explicit mode, as in the next
  // call, stays set after drawing.
  EXPECT_EQ(GetStretchBltMode(m_dc), COLORONCOLOR);
  ASSERT_TRUE(DrawDIB(img, m_dc, big, HALFTONE, 0));
  EXPECT_EQ(GetStretchBltMode(m_dc), HALFTONE);

  // 16-bit grey draws its 24-bit conversion.
  CDIBHandle grey = Make(4, 4, 16, nullptr, 0, TRUE);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) reinterpret_cast<WORD*>(grey->GetScanLine(y))[x] = 0x8000;
  ASSERT_TRUE(DrawDIB(grey, m_dc, rc, 0, 0));
  // The high byte of 0x8000 is 128, which all three channels receive.
  EXPECT_EQ(GetPixel(m_dc, 1, 1), COLORREF(RGB(128, 128, 128)));
  EXPECT_FALSE(DrawDIB(CDIBHandle(), m_dc, rc, 0, 0));
}

}  // namespace

TEST_F(DibDrawTest, GdiBitmapOfEveryPlainDepth) {
  // Allocated 32-bit images carry the aligned-row mark; the GDI copy must still be made.
  const int depths[] = {8, 24, 32};
  for (int bits : depths) {
    RGBQUAD grey[256];
    // Each index maps to the grey of the same value, so the pixel byte can be compared directly
    // with the colour read back.
    for (int i = 0; i < 256; ++i) grey[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
    CDIBHandle img = bits == 8 ? Make(3, 2, 8, grey, 256) : Make(3, 2, bits);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        BYTE* p = img->GetScanLine(y) + x * (bits / 8);
        if (bits == 8) {
          p[0] = BYTE(40 * x + 100 * y);
        } else {
          p[0] = BYTE(10 * x), p[1] = BYTE(20 + y), p[2] = BYTE(200 - x);
          if (bits == 32) p[3] = 255;
        }
      }
    HBITMAP gdi = img->CreateHBITMAP();
    ASSERT_NE(gdi, nullptr) << bits;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, gdi);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x) {
        // Bottom-up: scan line 0 is the bottom row on the device.
        COLORREF expected = bits == 8 ? RGB(40 * x + 100 * y, 40 * x + 100 * y, 40 * x + 100 * y)
                                      : RGB(200 - x, 20 + y, 10 * x);
        EXPECT_EQ(GetPixel(dc, x, 1 - y), expected) << bits << " " << x << "," << y;
      }
    // The caller owns the bitmap from CreateHBITMAP: deselect it, then delete the context and the
    // bitmap.
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(gdi);
  }
}
