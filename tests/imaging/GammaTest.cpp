// Gamma tables and the gamma filter.
#include "DibTestBase.h"
#include "GammaTable.h"

namespace {

TEST(GammaTableTest, TablesAtOneAndTwoPointTwo) {
  CGammaTable t;
  // The default table is not an exact identity: these 24 inputs map one lower, so 33 gives 32,
  // while the rest map to themselves.
  const int below8[] = {33, 37, 41, 45, 49, 53, 57, 61, 66, 74, 82, 90, 98, 106, 114, 122, 132, 148, 164, 180, 196, 212, 228, 244};
  int off = 0;
  for (int i = 0; i < 256; ++i) {
    bool listed = std::find(std::begin(below8), std::end(below8), i) != std::end(below8);
    EXPECT_EQ(t.GetTable8()[i], listed ? i - 1 : i) << i;
    // The bool adds 0 or 1, so the total of 24 confirms each listed input was met inside 0..255.
    off += listed;
  }
  EXPECT_EQ(off, 24);
  for (int i = 0; i < 32; ++i) {
    bool listed = i == 9 || i == 13 || i == 18 || i == 26;
    EXPECT_EQ(t.GetTable5()[i], listed ? i - 1 : i) << i;
  }
  t.SetGamma(2.2);
  // 255 * (128 / 255)^(1 / 2.2) is about 186.4, stored as 186.
  EXPECT_EQ(t.GetTable8()[128], 186);
  for (double g : {0.3, 1.0, 2.2, 9.0}) {
    t.SetGamma(g);
    EXPECT_EQ(t.GetTable8()[0], 0);
    EXPECT_EQ(t.GetTable8()[255], 255);
  }
  // The loop left gamma at 9.0, so reading 9.0 back shows that neither value replaced it.
  t.SetGamma(0.0);
  t.SetGamma(-1.0);
  EXPECT_EQ(t.GetGamma(), 9.0);  // refused
  WORD in = 0x7FFF, out = 0xFFFF;
  t.Apply555(&in, &out, 1);
  EXPECT_EQ(out, 0x7FFF);
}

class GammaFilterTest : public DibTest {};

TEST_F(GammaFilterTest, TrueColourAndPalettised) {
  CDIBHandle src = Make(4, 3, 24);
  std::memset(src->GetBits(), 128, size_t(src->GetImageSize()));
  CGamma gamma;
  CGammaParams p;
  p.Gamma = 2.2f;
  CDIBHandle out;
  gamma.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  // Byte 11 ends the last row's 4 * 3 pixel bytes.
  EXPECT_EQ(out->GetScanLine(2)[11], 186);
  EXPECT_EQ(src->GetScanLine(2)[11], 128);

  // Palettised: the result carries the source's indices and the corrected table.
  RGBQUAD pal[16] = {};
  // RGBQUAD lists blue, green, red, so red is 128 in each entry and corrects to 186.
  for (int i = 0; i < 16; ++i) pal[i] = RGBQUAD{BYTE(i * 8), BYTE(i * 8), BYTE(128), 0};
  CDIBHandle idx = Make(5, 2, 4, pal, 16);
  std::memset(idx->GetBits(), 0x3C, size_t(idx->GetImageSize()));
  gamma.Apply(out, idx, &p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetBitCount(), 4);
  EXPECT_EQ(out->GetScanLine(1)[0], 0x3C);
  EXPECT_EQ(out->GetColorTable()[3].rgbRed, 186);
  ASSERT_EQ(p.ColorTable.size(), 16u);

  // Gamma at or below 0 fails instead of filling the tables with nonsense.
  CGammaParams bad;
  bad.Gamma = 0.0f;
  // out still holds the previous result here, so a null handle afterwards proves the failed run
  // cleared it.
  gamma.Apply(out, src, &bad);
  EXPECT_TRUE(out.IsNull());
  bad.Gamma = -2.0f;
  gamma.Apply(out, src, &bad);
  EXPECT_TRUE(out.IsNull());

  // In place: the source itself comes back corrected.
  CGammaParams inPlace;
  inPlace.Gamma = 2.2f;
  inPlace.InPlace = 1;
  // Earlier runs left src at 128, so 186 means exactly one correction.
  gamma.Apply(out, src, &inPlace);
  EXPECT_TRUE(out == src);
  EXPECT_EQ(src->GetScanLine(0)[0], 186);
}

}  // namespace
