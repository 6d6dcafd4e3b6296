// Reduced copies: box sizes, shrinking constants and averages, the 64-bit reader.
#include "DibTestBase.h"
#include "ReducedCopy.h"

namespace {

TEST(ReducedCopyTest, BoxSizes) {
  auto a = ComputeBoxSizes(5, 2);
  EXPECT_EQ(a[0], 2);
  EXPECT_EQ(a[1], 3);
  auto b = ComputeBoxSizes(4, 3);
  // Only the first three entries are compared, so the result's own length is not pinned down.
  // Where the division is uneven, the larger box comes last here.
  EXPECT_EQ(std::vector<int32_t>(b.begin(), b.begin() + 3), (std::vector<int32_t>{1, 1, 2}));
  for (int s : {7, 100, 1921})
    for (int d : {1, 3, 7}) {
      auto boxes = ComputeBoxSizes(s, d);
      int sum = 0;
      for (int j = 0; j < d; ++j) {
        sum += boxes[size_t(j)];
        EXPECT_GE(boxes[size_t(j)], s / d);
        EXPECT_LE(boxes[size_t(j)], (s + d - 1) / d);
      }
      // Boxes that add up to the source length leave no source pixel out and count none twice; for
      // 100 to 7 each box is 14 or 15.
      EXPECT_EQ(sum, s);
    }
}

class ReduceTest : public DibTest {};

TEST_F(ReduceTest, ShrinksEveryDepthToBGR24) {
  RGBQUAD pal[256];
  for (int i = 0; i < 256; ++i) pal[i] = RGBQUAD{BYTE(i), BYTE(255 - i), 7, 0};
  // For palettised depths the fill byte repeats one index, and the expected colour is that palette
  // entry: 0x55 holds two 4-bit pixels of index 5, giving blue 5, green 255 - 5 = 250, red 7.
  struct Case {
    int bits;
    BYTE fill;
    BYTE b, g, r;
  } cases[] = {{24, 100, 100, 100, 100}, {8, 3, 3, 252, 7}, {4, 0x55, 5, 250, 7}, {1, 0xFF, 1, 254, 7}};
  for (const Case& c : cases) {
    CDIBHandle src = Make(64, 40, c.bits, c.bits <= 8 ? pal : nullptr, c.bits <= 8 ? 1 << c.bits : 0);
    std::memset(src->GetBits(), c.fill, size_t(src->GetImageSize()));
    // The sizes cover uneven boxes, an exact 4 to 1 ratio, boxes of one or two pixels, and an
    // unchanged size.
    for (SIZE size : {SIZE{5, 3}, SIZE{16, 10}, SIZE{40, 33}, SIZE{64, 40}}) {
      CDIBHandle out;
      ASSERT_TRUE(ReduceDIBToSize(src, out, size)) << c.bits;
      ASSERT_EQ(out->GetBitCount(), 24);
      for (int y = 0; y < size.cy; ++y)
        for (int x = 0; x < size.cx; ++x) {
          const BYTE* p = out->GetScanLine(y) + x * 3;
          ASSERT_EQ(p[0], c.b) << c.bits << " bits at " << x << "," << y;
          ASSERT_EQ(p[1], c.g);
          ASSERT_EQ(p[2], c.r);
        }
    }
  }
}

TEST_F(ReduceTest, BlockMeansAndSixtyFourBit) {
  // 16 x 16 checker of 0 and 200 shrunk to 2 x 2: each 8 x 8 block averages to 100.
  CDIBHandle src = Make(16, 16, 24);
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) std::memset(src->GetScanLine(y) + x * 3, (x + y) % 2 ? 200 : 0, 3);
  CDIBHandle out;
  ASSERT_TRUE(ReduceDIBToSize(src, out, SIZE{2, 2}));
  // Each block holds 32 pixels of 200 and 32 of 0: 6400 / 64 = 100.
  EXPECT_EQ(out->GetScanLine(0)[0], 100);

  CDIBHandle wide = Make(16, 16, 64);
  for (int y = 0; y < 16; ++y) {
    WORD* p = reinterpret_cast<WORD*>(wide->GetScanLine(y));
    // The 64-bit words run red, green, blue, then a fourth that has no place in the result; the
    // high byte of each colour is what survives.
    for (int x = 0; x < 16; ++x) p[x * 4] = 0x1200, p[x * 4 + 1] = 0x3400, p[x * 4 + 2] = 0x5600, p[x * 4 + 3] = 1;
  }
  ASSERT_TRUE(ReduceDIBToSize(wide, out, SIZE{3, 5}));
  const BYTE* p = out->GetScanLine(4) + 6;
  EXPECT_EQ(p[0], 0x56);
  EXPECT_EQ(p[1], 0x34);
  EXPECT_EQ(p[2], 0x12);

  CDIBHandle small = Make(4, 4, 24);
  // The target must be 24-bit, and a null source is refused with FALSE by both functions.
  EXPECT_FALSE(ShrinkIntoBGR24(small, Make(2, 2, 8)));
  EXPECT_FALSE(ShrinkIntoBGR24(CDIBHandle(), Make(2, 2, 24)));
  CDIBHandle none;
  EXPECT_FALSE(ReduceDIBToSize(CDIBHandle(), none, SIZE{1, 1}));
}

}  // namespace
