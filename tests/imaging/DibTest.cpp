#include <cmath>

#include "DibTestBase.h"

namespace {

// Builds a 4 x 2 header with its colour table directly behind the 40 header bytes, entry i being
// the grey (i, i, i). The caller must release it with FreeDIBHeader.
BITMAPINFOHEADER* Header(int bits, DWORD compression, int colors) {
  BITMAPINFOHEADER* h = AllocDIBHeader(colors);
  h->biSize = 40;
  h->biWidth = 4;
  h->biHeight = 2;
  h->biPlanes = 1;
  h->biBitCount = WORD(bits);
  h->biCompression = compression;
  h->biClrUsed = DWORD(colors);
  RGBQUAD* t = reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(h) + 40);
  for (int i = 0; i < colors; ++i) t[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
  return h;
}

}  // namespace

// The codes in the table add up from parts: 64 + bits for grey, 128 + bits for a coloured palette,
// 32 + bits per channel for colour (16-bit pixels: 32 + 5 = 37), and 256 more for 32-bit pixels.
// Compression 1000 gives 80 even at 8 bits, and an unsupported pair gives 0.
TEST(DibFormat, CodesFromHeaders) {
  struct Case {
    int bits;
    DWORD compression;
    int colors;
    bool tint;
    int format;
  } cases[] = {
      {16, 0, 0, false, 37},     {24, 0, 0, false, 40},    {32, 0, 0, false, 296},  {32, 1002, 0, false, 296},
      {64, 1001, 0, false, 48},  {16, 1000, 0, false, 80}, {8, 1000, 256, false, 80}, {1, 0, 2, false, 65},
      {4, 0, 16, false, 68},     {8, 0, 256, false, 72},   {1, 0, 2, true, 129},    {4, 0, 16, true, 132},
      {8, 0, 256, true, 136},    {48, 1001, 0, false, 0},  {8, 0, 7, false, 72},
  };
  for (const Case& c : cases) {
    BITMAPINFOHEADER* h = Header(c.bits, c.compression, c.colors);
    // One entry with unequal channels is enough to turn a grey table into a palette: the 8-bit
    // code goes from 72 to 136.
    if (c.tint) reinterpret_cast<RGBQUAD*>(reinterpret_cast<BYTE*>(h) + 40)[1].rgbRed ^= 0x40;
    EXPECT_EQ(GetDIBFormatCode(h), c.format) << c.bits << " bits, compression " << c.compression;
    FreeDIBHeader(h);
  }
}

TEST(DibFormat, ColorCountRule) {
  struct Case {
    int bits;
    DWORD used;
    int count;
  } cases[] = {{8, 0, 256}, {4, 0, 16}, {1, 0, 2}, {8, 300, 256}, {8, 12, 12}, {24, 0, 0}, {24, 5, 5}, {32, 0, 0}};
  for (const Case& c : cases) {
    BITMAPINFOHEADER h{};
    h.biBitCount = WORD(c.bits);
    h.biClrUsed = c.used;
    EXPECT_EQ(GetHeaderColorCount(&h), c.count);
  }
}

TEST_F(DibTest, StridesAndPaddedRows) {
  struct Case {
    int width, bits, stride, padded;
  } cases[] = {{3, 32, 16, 1}, {4, 32, 16, 0}, {5, 32, 32, 1}, {1, 24, 4, 0}, {33, 1, 8, 0},
               {3, 16, 8, 0},  {7, 4, 4, 0},   {5, 8, 8, 0},   {3, 64, 24, 0}};
  // 32-bit rows round up to 16 bytes, other depths to 4: five 32-bit pixels take 20 bytes and get
  // 32, while 33 one-bit pixels take 5 and get 8. AreRowsPadded reports just the 32-bit kind, so
  // it stays 0 for the 5-pixel 8-bit row although 3 bytes are padding.
  for (const Case& c : cases) {
    CDIBHandle h = Make(c.width, 3, c.bits);
    ASSERT_TRUE(h.Get());
    EXPECT_EQ(h->GetStride(), c.stride) << c.width << "x" << c.bits;
    EXPECT_EQ(h->GetImageSize(), 3 * c.stride);
    EXPECT_EQ(int(h->AreRowsPadded()), c.padded);
  }
}

TEST_F(DibTest, HeaderConventionsAndGreyRamps) {
  CDIBHandle h8 = Make(5, 2, 8, nullptr, 3);  // the count is ignored without a table
  ASSERT_TRUE(h8.Get());
  EXPECT_EQ(h8->GetColorCount(), 256);
  EXPECT_EQ(h8->GetFormat(), 72);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(h8->GetColorTable()[i].rgbRed, i);
  CDIBHandle h4 = Make(5, 2, 4);
  // The 4-bit ramp steps by 17 so that its last entry reaches 15 * 17 = 255.
  for (int i = 0; i < 16; ++i) EXPECT_EQ(h4->GetColorTable()[i].rgbGreen, 17 * i);
  CDIBHandle h1 = Make(5, 2, 1);
  EXPECT_EQ(h1->GetColorTable()[0].rgbBlue, 0);
  EXPECT_EQ(h1->GetColorTable()[1].rgbBlue, 255);
  EXPECT_EQ(Make(2, 2, 32)->GetHeader()->bmiHeader.biCompression, DWORD(1002));
  EXPECT_EQ(Make(2, 2, 64)->GetHeader()->bmiHeader.biCompression, DWORD(1001));
  EXPECT_EQ(Make(2, 2, 16, nullptr, 0, TRUE)->GetFormat(), 80);
  CDIBHandle rgb = Make(2, 2, 24);
  EXPECT_EQ(rgb->GetColorTable(), nullptr);
  EXPECT_EQ(rgb->GetChannelCount(), 3);
  EXPECT_FALSE(rgb->HasAlpha());
  EXPECT_DOUBLE_EQ(Make(3, 4, 24)->GetDiagonal(), 5.0);
}

TEST_F(DibTest, ScanLinesAndPixelColors) {
  CDIBHandle h = Make(3, 2, 24);
  EXPECT_EQ(h->GetScanLine(-1), nullptr);
  EXPECT_EQ(h->GetScanLine(2), nullptr);
  EXPECT_EQ(h->GetScanLine(1), h->GetBits() + h->GetStride());
  // Picture row 0 is the top, stored row height - 1.
  BYTE* top = h->GetScanLine(1);
  top[0] = 1, top[1] = 2, top[2] = 3;
  RGBQUAD c = h->GetPixelColor(0, 0);
  EXPECT_EQ(c.rgbBlue, 1);
  EXPECT_EQ(c.rgbGreen, 2);
  EXPECT_EQ(c.rgbRed, 3);
  // A position outside the picture yields black instead of reading past the rows.
  EXPECT_EQ(h->GetPixelColor(3, 0).rgbRed, 0);
  EXPECT_EQ(h->GetPixelColor(0, -1).rgbRed, 0);

  CDIBHandle w = Make(2, 1, 16);
  // Five bits per channel are shifted up without filling the low bits, so full intensity reads 31
  // * 8 = 248, not 255.
  WORD v = 0x7FFF;
  std::memcpy(w->GetScanLine(0), &v, 2);
  c = w->GetPixelColor(0, 0);
  EXPECT_EQ(c.rgbBlue, 248);
  EXPECT_EQ(c.rgbRed, 248);

  CDIBHandle q = Make(1, 1, 64);
  uint16_t px[4] = {0x1234, 0x5678, 0x9ABC, 0xFFFF};
  std::memcpy(q->GetScanLine(0), px, 8);
  UINT64 raw = 0;
  // The colour takes the high byte of each word, while raw receives the untouched pixel. On a
  // little-endian machine the first word, red, ends up in its lowest 16 bits.
  c = q->GetPixelColor(0, 0, &raw);
  EXPECT_EQ(c.rgbRed, 0x12);
  EXPECT_EQ(c.rgbGreen, 0x56);
  EXPECT_EQ(c.rgbBlue, 0x9A);
  EXPECT_EQ(raw, 0xFFFF9ABC56781234ull);

  CDIBHandle p = Make(10, 1, 1);
  // The leftmost pixel sits in the highest bit: in byte 1, 0x80 is pixel 8 and 0x40 is pixel 9.
  // The 4-bit case below likewise has its first pixel in the high nibble.
  p->GetScanLine(0)[1] = 0x40;  // pixel 9
  EXPECT_EQ(p->GetPixelColor(9, 0).rgbRed, 255);
  EXPECT_EQ(p->GetPixelColor(8, 0).rgbRed, 0);
  CDIBHandle n = Make(3, 1, 4);
  n->GetScanLine(0)[0] = 0x1F;
  EXPECT_EQ(n->GetPixelColor(0, 0).rgbRed, 17);
  EXPECT_EQ(n->GetPixelColor(1, 0).rgbRed, 255);
}

TEST_F(DibTest, StripedStorage) {
  // Contiguous allocation fails under the limit, so the 64-bit image falls back to strips.
  CDIB::SetAllocationLimit(5 * 1024 * 1024);
  // The image needs 8000 * 1100 = 8,800,000 bytes, over the limit of 5,242,880. TearDown resets
  // the limit, which would otherwise carry over into later tests.
  m_factory->SetAllowStrips(1);
  CDIBHandle h = Make(1000, 1100, 64);
  m_factory->SetAllowStrips(0);
  ASSERT_TRUE(h.Get());
  ASSERT_TRUE(h->IsStriped());
  EXPECT_EQ(h->GetBits(), nullptr);
  // A strip holds the whole rows that fit 4 MiB: 4,194,304 / 8000 gives 524, leaving 1100 - 2 *
  // 524 = 52 for the last.
  ASSERT_EQ(h->GetStrips().size(), 3u);
  EXPECT_EQ(h->GetStrips()[0]->rows, 524);
  EXPECT_EQ(h->GetStrips()[1]->rows, 524);
  EXPECT_EQ(h->GetStrips()[2]->rows, 52);
  // Row 525 is row 1 of the second strip, and row 1099 is row 51 of the third. With no single
  // block GetBits is null, so rows must be reached through GetScanLine.
  EXPECT_EQ(h->GetScanLine(525), h->GetStrips()[1]->pixels + 8000);
  EXPECT_EQ(h->GetScanLine(1099), h->GetStrips()[2]->pixels + 51 * 8000);
  // Without strips the same request fails.
  CDIBHandle none = Make(1000, 1100, 64);
  EXPECT_TRUE(none.IsNull());
  // 32-bit images never stripe.
  m_factory->SetAllowStrips(1);
  EXPECT_TRUE(Make(1000, 1400, 32).IsNull());
  m_factory->SetAllowStrips(0);
}

TEST_F(DibTest, SizeLimitIsCheckedIn64Bits) {
  // 50,000 x 20,000 x 32 bits overflows 32-bit arithmetic; it must fail, not allocate a wrapped size.
  EXPECT_TRUE(Make(50000, 20000, 32).IsNull());
  // 210,000 * 70,000 = 14,700,000,000 bytes would wrap to 1,815,098,112 in 32 bits, a positive
  // size that looks plausible.
  EXPECT_TRUE(Make(70000, 70000, 24).IsNull());
  EXPECT_TRUE(Make(0, 5, 24).IsNull());
  EXPECT_TRUE(Make(5, -1, 24).IsNull());
}

TEST_F(DibTest, ViewsKeepTheirParentAlive) {
  CDIBHandle parent = Make(4, 4, 24);
  Pattern(parent);
  CDIB* p = parent.Get();
  CDIBHandle view;
  m_factory->CreateView(view, 4, 2, 24, 0, nullptr, FALSE, parent, size_t(p->GetStride()));
  ASSERT_TRUE(view.Get());
  EXPECT_EQ(view->GetBits(), p->GetBits() + p->GetStride());
  BYTE first = p->GetScanLine(1)[0];
  // The view now holds the last reference to the parent, so two images stay alive and the pixels
  // remain readable. Releasing the view must free both.
  parent.Release();
  EXPECT_EQ(CDIB::GetLiveCount(), 2);
  EXPECT_EQ(view->GetScanLine(0)[0], first);
  view.Release();
}

TEST_F(DibTest, ViewsThatDoNotFitAreRefused) {
  CDIBHandle parent = Make(4, 4, 24);
  struct Case {
    int width, height;
    size_t offset;
  } cases[] = {{4, 5, 0}, {4, 4, 1}, {4, 1, 48}, {8, 3, 0}, {4, 1, size_t(1) << 40}};
  for (const Case& c : cases) {
    CDIBHandle view;
    m_factory->CreateView(view, c.width, c.height, 24, 0, nullptr, FALSE, parent, c.offset);
    EXPECT_TRUE(view.IsNull()) << c.width << "x" << c.height << "+" << c.offset;
  }
  CDIBHandle fits;
  // 36 + 12 = 48 ends exactly at the parent's last byte, which is still allowed.
  m_factory->CreateView(fits, 4, 1, 24, 0, nullptr, FALSE, parent, 36);
  EXPECT_FALSE(fits.IsNull());
}

TEST_F(DibTest, AttributesTravelWithCopiesNotConversions) {
  CDIBHandle h;
  m_factory->GetDIB(h, 2, 2, 24, 0, nullptr, nullptr, FALSE, 0, 5);
  h->AddAttributes(8);
  EXPECT_EQ(h->GetAttributes(), 13u);
  CDIBHandle copy;
  m_factory->CopyDIB(copy, h);
  EXPECT_EQ(copy->GetAttributes(), 13u);
}

TEST_F(DibTest, PackedDibFromGlobalMemory) {
  const int w = 3, hgt = 2;
  size_t stride = 12;  // 3 x 3 bytes padded to 4
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 40 + stride * hgt);
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  BITMAPINFOHEADER bh{40, w, hgt, 1, 24, BI_RGB, 0, 0, 0, 0, 0};
  std::memcpy(p, &bh, 40);
  for (size_t i = 0; i < stride * hgt; ++i) p[40 + i] = BYTE(i);
  GlobalUnlock(block);

  CDIBHandle copy;
  m_factory->CreateFromHGLOBAL(copy, block, TRUE);
  ASSERT_TRUE(copy.Get());
  EXPECT_EQ(copy->GetScanLine(1)[2], 14);
  copy.Release();
  EXPECT_NE(GlobalSize(block), 0u);  // the copy leaves the block to the caller

  CDIBHandle attached;
  // FALSE hands the block over, so from here on the caller must not free it; the image does.
  m_factory->CreateFromHGLOBAL(attached, block, FALSE);
  ASSERT_TRUE(attached.Get());
  EXPECT_EQ(attached->GetScanLine(0)[5], 5);
  attached.Release();  // frees the block it owns
  EXPECT_EQ(GlobalSize(block), 0u);
}

TEST_F(DibTest, PackedDib32BitWithLongHeaderAndMasks) {
  // A 124-byte header: the pixels start after biSize, not after 40 bytes.
  const int w = 3, hgt = 2;
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 124 + 4 * w * hgt);
  BYTE* p = static_cast<BYTE*>(GlobalLock(block));
  std::memset(p, 0, 124);
  BITMAPINFOHEADER bh{124, w, hgt, 1, 32, BI_BITFIELDS, 0, 0, 0, 0, 0};
  std::memcpy(p, &bh, 40);
  for (int i = 0; i < 4 * w * hgt; ++i) p[124 + i] = BYTE(100 + i);
  GlobalUnlock(block);
  CDIBHandle h;
  // Packed rows of 12 bytes do not meet the 16-byte stride of 32-bit images, so the pixels have to
  // be copied row by row even though the block was handed over. Row 1 therefore starts with source
  // byte 12, value 112.
  m_factory->CreateFromHGLOBAL(h, block, FALSE);
  ASSERT_TRUE(h.Get());
  EXPECT_EQ(h->GetFormat(), 296);
  EXPECT_EQ(h->GetStride(), 16);
  EXPECT_EQ(h->GetScanLine(0)[0], 100);
  EXPECT_EQ(h->GetScanLine(1)[0], 112);
  EXPECT_EQ(GlobalSize(block), 0u);  // copied and freed
}

TEST_F(DibTest, MalformedPackedDibsAreRefused) {
  struct Case {
    const char* what;
    BITMAPINFOHEADER header;
    size_t blockSize;
  } cases[] = {
      {"pixels past the block", {40, 100, 100, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 40 + 100},
      {"table past the block", {40, 1, 1, 1, 8, BI_RGB, 0, 0, 0, 256, 0}, 40 + 8},
      {"header past the block", {4000, 1, 1, 1, 24, BI_RGB, 0, 0, 0, 0, 0}, 64},
      {"compressed", {40, 1, 1, 1, 8, BI_RLE8, 0, 0, 0, 1, 0}, 64},
      {"odd depth", {40, 1, 1, 1, 7, BI_RGB, 0, 0, 0, 0, 0}, 64},
      {"huge", {40, 0x7FFFFFFF, 0x7FFFFFFF, 1, 32, BI_RGB, 0, 0, 0, 0, 0}, 64},
      // Private layouts whose bit count does not match: the row converters would read past the rows.
      {"grey-16 code at 1 bit", {40, 64, 1, 1, 1, BI_DIB_GREY16, 0, 0, 0, 0, 0}, 40 + 8 + 8},
      {"grey-16 code at 8 bits", {40, 4, 1, 1, 8, BI_DIB_GREY16, 0, 0, 0, 0, 0}, 40 + 1024 + 4},
      {"16-bit-per-channel code at 24 bits", {40, 4, 1, 1, 24, BI_DIB_16BPC, 0, 0, 0, 0, 0}, 64},
      {"aligned code at 24 bits", {40, 4, 1, 1, 24, BI_DIB_ALIGNED32, 0, 0, 0, 0, 0}, 64},
      {"bit fields at 8 bits", {40, 4, 1, 1, 8, BI_BITFIELDS, 0, 0, 0, 0, 0}, 40 + 12 + 1024 + 4},
  };
  // The mismatched-layout blocks are large enough for their stated bit count, so a size check
  // alone would let them pass: 64 one-bit pixels take 8 bytes, but read as 16-bit grey they would
  // take 128.
  for (const Case& c : cases) {
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.blockSize);
    std::memcpy(GlobalLock(block), &c.header, 40);
    GlobalUnlock(block);
    CDIBHandle h;
    m_factory->CreateFromHGLOBAL(h, block, TRUE);
    EXPECT_TRUE(h.IsNull()) << c.what;
    // GlobalFree returns null on success, which shows that a refused copy left the block with the
    // caller.
    EXPECT_EQ(GlobalFree(block), nullptr) << c.what;
    // Handed over without a copy (as a decoder hands its page over), the block is freed: a
    // plug-in's malformed pages would otherwise stay allocated one after another.
    block = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, c.blockSize);
    std::memcpy(GlobalLock(block), &c.header, 40);
    GlobalUnlock(block);
    m_factory->CreateFromHGLOBAL(h, block, FALSE);
    EXPECT_TRUE(h.IsNull()) << c.what;
    EXPECT_EQ(GlobalSize(block), 0u) << c.what << ": freed";
  }
  EXPECT_TRUE(m_factory->HasFailed());
}

// A large image's block is kept for the next image of its size once the image goes; releasing
// the kept blocks frees them, once.
TEST_F(DibTest, KeptPixelBlocksAreReleasedOnRequest) {
  // Drops blocks kept from earlier tests, so that the reuse and the byte counts below depend on
  // this image alone.
  CDIB::ReleaseKeptMemory();
  const BYTE* first = nullptr;
  {
    CDIBHandle h = Make(1024, 512, 32);  // 2 MB
    ASSERT_TRUE(h.Get());
    first = h->GetBits();
  }
  {
    CDIBHandle again = Make(1024, 512, 32);
    ASSERT_TRUE(again.Get());
    EXPECT_EQ(again->GetBits(), first);  // the kept block
  }
  EXPECT_GE(CDIB::ReleaseKeptMemory(), size_t(2) << 20);
  // Nothing is left the second time; a non-zero count would mean a block was still listed after
  // being freed.
  EXPECT_EQ(CDIB::ReleaseKeptMemory(), 0u);
}
