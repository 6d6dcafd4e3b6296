// Channel histograms and the develop histogram set: counting every image layout, gathered
// counts, and the clipped fractions.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Dib.h"
#include "DevelopHistogramSet.h"
#include "develop/DevelopTestSupport.h"

namespace {

// Counts small hand-filled images and ready-made count arrays, then checks which bin each pixel or
// count ends in. Channels 0, 1 and 2 are red, green and blue, and channel 3 is luma. Images come
// from the fixture's factory through one helper, a test writes the scan lines, and the result is
// read back through GetSet. One histogram set serves many layouts in turn, so a count has to
// replace whatever its slot held before. A refused input must leave its slot cleared and invalid,
// which the clipped fractions then rely on.
class DevelopHistogramTest : public DevelopTest {
 protected:
  CDIBHandle Image(int width, int height, int bits, const RGBQUAD* table = nullptr, int colours = 0, BOOL grey16 = FALSE) {
    CDIBHandle image;
    m_factory->GetDIB(image, width, height, bits, colours, table, nullptr, grey16);
    return image;
  }
};

TEST(ChannelHistogramTest, RecordOperations) {
  ChannelHistogram h(65536);
  EXPECT_EQ(h.BinCount, 65536);
  EXPECT_EQ(h.Valid, 1);
  for (int c = 0; c < 4; ++c)
    std::fill(h.Bins[c].begin(), h.Bins[c].end(), c == 0 ? 1 : 0);
  h.Bins[2][65535] = 7;
  // Kept only as an address to compare with later; the reduction moves the bins to other storage,
  // so this pointer must not be read after it.
  const int32_t* before = h.GetBins(1);
  h.ComputeMaxima();
  EXPECT_EQ(h.Maxima[0], 1);
  EXPECT_EQ(h.Maxima[2], 7);
  // Groups of 256 neighbouring bins are summed: 256 bins of 1 give 256, and bin 65535 goes to
  // 65535 / 256 = 255. A record that already has 256 bins answers false.
  EXPECT_TRUE(h.ReduceTo256());
  EXPECT_EQ(h.BinCount, 256);
  for (int k = 0; k < 256; ++k)
    EXPECT_EQ(h.Bins[0][size_t(k)], 256);
  EXPECT_EQ(h.Bins[2][255], 7);
  // The largest bin of channel 0 is now 256, so Maxima describes the reduced bins only after
  // another ComputeMaxima.
  EXPECT_EQ(h.Maxima[0], 1);  // left as they were
  EXPECT_FALSE(h.ReduceTo256());

  const int32_t* kept = h.GetBins(1);
  h.Reset(256);  // same count: the arrays stay, cleared
  EXPECT_EQ(h.GetBins(1), kept);
  EXPECT_NE(kept, before);
  EXPECT_EQ(h.Bins[0][3], 0);
  h.ComputeMaxima();
  EXPECT_EQ(h.Maxima[2], 0);

  ChannelHistogram large(65536);
  // Marking a record invalid also brings it down to 256 bins, whatever size it was created with.
  large.SetValid(0);
  EXPECT_EQ(large.BinCount, 256);
  EXPECT_EQ(large.Valid, 0);
}

TEST_F(DevelopHistogramTest, CountsEveryLayout) {
  DevelopHistogramSet set;

  CDIBHandle bgr = Image(1, 1, 24);
  BYTE* p = bgr->GetScanLine(0);
  // The bytes of a pixel lie in the order blue, green, red.
  p[0] = 10, p[1] = 20, p[2] = 30;
  ASSERT_TRUE(set.ComputeFromImage(bgr, 0));
  const ChannelHistogram& h = set.GetSet(0);
  EXPECT_EQ(h.Bins[0][30], 1);
  EXPECT_EQ(h.Bins[1][20], 1);
  EXPECT_EQ(h.Bins[2][10], 1);
  // The integer luma weights add up to 1024, so the shift by 10 divides by their sum: 9180 + 12020
  // + 1170 = 22370, and 22370 / 1024 rounds down to 21.
  EXPECT_EQ(h.Bins[3][(306 * 30 + 601 * 20 + 117 * 10) >> 10], 1);
  EXPECT_EQ(h.Bins[3][21], 1);
  EXPECT_EQ(set.PixelCount, 1);
  EXPECT_EQ(set.LumaOnly, 0);

  RGBQUAD palette[2] = {{0, 0, 0, 0}, {0, 0, 255, 0}};  // entry 1 pure red
  CDIBHandle indexed = Image(2, 1, 8, palette, 2);
  indexed->GetScanLine(0)[0] = 1;
  indexed->GetScanLine(0)[1] = 200;  // past the table: black
  ASSERT_TRUE(set.ComputeFromImage(indexed, 1));
  EXPECT_EQ(set.GetSet(1).Bins[0][255], 1);
  // Pure red gives 306 * 255 = 78030, and 78030 >> 10 = 76.
  EXPECT_EQ(set.GetSet(1).Bins[3][76], 1);
  EXPECT_EQ(set.GetSet(1).Bins[3][0], 1);

  CDIBHandle bits = Image(10, 1, 1, palette, 2);
  std::memset(bits->GetScanLine(0), 0, 4);
  bits->GetScanLine(0)[0] = 0xA0;  // pixels 0 and 2 set, most significant bit first
  ASSERT_TRUE(set.ComputeFromImage(bits, 2));
  EXPECT_EQ(set.GetSet(2).Bins[0][255], 2);
  // Two red and eight black make the ten pixels; the unused bits at the end of the row are not
  // counted.
  EXPECT_EQ(set.GetSet(2).Bins[0][0], 8);

  CDIBHandle nibbles = Image(2, 1, 4, palette, 2);
  nibbles->GetScanLine(0)[0] = 0x10;  // high nibble first: red, then black
  ASSERT_TRUE(set.ComputeFromImage(nibbles, 0));
  EXPECT_EQ(set.GetSet(0).Bins[0][255], 1);

  CDIBHandle grey16 = Image(3, 2, 16, nullptr, 0, TRUE);
  for (int row = 0; row < 2; ++row) {
    // A 16-bit grey sample is binned by its high byte, so 0x00FF counts as black. Both rows hold
    // the same samples, hence the counts of 2.
    uint16_t samples[3] = {0x1234, 0xFF00, 0x00FF};
    std::memcpy(grey16->GetScanLine(row), samples, sizeof samples);
    std::memset(grey16->GetScanLine(row) + 6, 0xEE, 2);  // the row padding is never counted
  }
  // With -1 instead of an index, the counts land in set 0 here.
  ASSERT_TRUE(set.ComputeFromImage(grey16, -1));
  EXPECT_EQ(set.GetSet(0).Bins[3][0x12], 2);
  EXPECT_EQ(set.GetSet(0).Bins[3][0xFF], 2);
  EXPECT_EQ(set.GetSet(0).Bins[3][0x00], 2);
  EXPECT_EQ(set.GetSet(0).Bins[3][0xEE], 0);
  EXPECT_EQ(set.LumaOnly, 1);

  CDIBHandle deep = Image(2, 1, 64);
  uint16_t pixels[8] = {65535, 0, 0, 65535, 256, 512, 1024, 65535};
  std::memcpy(deep->GetScanLine(0), pixels, sizeof pixels);
  ASSERT_TRUE(set.ComputeFromImage(deep, 0));
  EXPECT_EQ(set.GetSet(0).BinCount, 256);
  EXPECT_EQ(set.GetSet(0).Bins[0][255], 1);
  EXPECT_EQ(set.GetSet(0).Bins[0][1], 1);
  // For 16-bit channels the luma weight of red is 299 / 1000: 19594965 / 1000 = 19594, and 19594 /
  // 256 = 76.
  EXPECT_EQ(set.GetSet(0).Bins[3][(299 * 65535) / 1000 / 256], 1);

  CDIBHandle grey8 = Image(4, 1, 8);  // the factory's 8-bit default palette is grey
  ASSERT_EQ(grey8->GetFormat(), DIB_FORMAT_GREY8);
  std::memset(grey8->GetScanLine(0), 9, 4);
  ASSERT_TRUE(set.ComputeFromImage(grey8, 0));
  EXPECT_EQ(set.GetSet(0).Bins[3][9], 4);
  // A grey image fills only the luma channel.
  EXPECT_EQ(set.GetSet(0).Maxima[0], 0);

  CDIBHandle bgra = Image(1, 1, 32);
  BYTE* q = bgra->GetScanLine(0);
  q[0] = 1, q[1] = 2, q[2] = 3, q[3] = 99;
  ASSERT_TRUE(set.ComputeFromImage(bgra, 0));
  EXPECT_EQ(set.GetSet(0).Bins[0][3], 1);
  EXPECT_EQ(set.GetSet(0).Bins[2][1], 1);
}

TEST_F(DevelopHistogramTest, RefusedLayoutsLeaveAClearedInvalidSet) {
  DevelopHistogramSet set;
  CDIBHandle bgr = Image(1, 1, 24);
  std::memset(bgr->GetScanLine(0), 0, 3);
  ASSERT_TRUE(set.ComputeFromImage(bgr, 1));
  EXPECT_FALSE(set.ComputeFromImage(Image(2, 2, 16), 0));  // 5-5-5 colour
  EXPECT_EQ(set.GetSet(0).Valid, 0);
  EXPECT_EQ(set.GetSet(0).BinCount, 256);
  EXPECT_FALSE(set.ComputeFromImage(CDIBHandle(), 0));
  EXPECT_EQ(set.GetSet(1).Valid, 1);  // the other sets are untouched
  EXPECT_EQ(set.GetSet(1).Bins[3][0], 1);
}

TEST_F(DevelopHistogramTest, GatheredCounts) {
  DevelopHistogramSet set;
  std::vector<int32_t> red(65536, 0), green(65536, 0), blue(65536, 0), luma(65536, 0);
  red[65535] = 4;
  luma[0] = 2;
  // 65536 bins are accepted and reduced to 256, so red[65535] moves to bin 255 and the maxima
  // follow. The last two arguments are the pixel count and the set index.
  ASSERT_TRUE(set.SetFromCounts(red.data(), green.data(), blue.data(), luma.data(), 65536, 6, 2));
  EXPECT_EQ(set.GetSet(2).BinCount, 256);
  EXPECT_EQ(set.GetSet(2).Bins[0][255], 4);
  EXPECT_EQ(set.GetSet(2).Maxima[0], 4);
  EXPECT_EQ(set.BinCount, 256);
  // A bin count of 1000 is refused, and the refusal clears the counts stored just before.
  EXPECT_FALSE(set.SetFromCounts(red.data(), green.data(), blue.data(), luma.data(), 1000, 6, 2));
  EXPECT_EQ(set.GetSet(2).Valid, 0);
  EXPECT_EQ(set.GetSet(2).Bins[0][255], 0);
}

TEST_F(DevelopHistogramTest, ClippedFractions) {
  DevelopHistogramSet set;
  std::vector<int32_t> red(256, 0), green(256, 0), blue(256, 0), luma(256, 0);
  red[255] = 3;
  green[255] = 3;
  blue[0] = 6;
  luma[255] = 5;
  ASSERT_TRUE(set.SetFromCounts(red.data(), green.data(), blue.data(), luma.data(), 256, 10, 0));
  double high = -1, low = -1;
  set.GetClippedFractions(high, low);
  // The end bins of the three colours are added and divided by three times the pixel count: 3 + 3
  // + 0 = 6 of 30, or 0.2. The luma count of 5 plays no part.
  EXPECT_DOUBLE_EQ(high, 6 * (0.3333333333333333 / 10));
  EXPECT_DOUBLE_EQ(low, 6 * (0.3333333333333333 / 10));
  // With LumaOnly set, only channel 3 counts: 5 of 10 pixels high, none low.
  set.LumaOnly = 1;
  set.GetClippedFractions(high, low);
  EXPECT_DOUBLE_EQ(high, 0.5);
  EXPECT_DOUBLE_EQ(low, 0.0);

  // A set whose last count failed, or a current set out of range, writes nothing.
  EXPECT_FALSE(set.ComputeFromImage(Image(1, 1, 16), 0));
  // The value -1 cannot be a fraction, so finding it afterwards shows that nothing was written.
  high = low = -1;
  set.GetClippedFractions(high, low);
  EXPECT_EQ(high, -1);
  set.CurrentSet = 5;
  set.GetClippedFractions(high, low);
  EXPECT_EQ(low, -1);
}

}  // namespace
