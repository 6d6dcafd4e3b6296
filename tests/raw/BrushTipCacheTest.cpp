/*
 * Checks the round brush tips that a cache produces for a size, a feather and a bit depth, and
 * that an equal request returns the same image.
 */
#include "BrushTipCache.h"
#include "FilterTestBase.h"

using BrushTipCacheTest = FilterTest;

TEST_F(BrushTipCacheTest, TipsBySizeFeatherAndDepth) {
  CBrushTipCache cache;
  CDIBHandle hard, again, soft, deep, dot;
  cache.GetTip(hard, 10, 0, 8);
  ASSERT_FALSE(hard.IsNull());
  EXPECT_EQ(hard->GetWidth(), 10);
  EXPECT_EQ(Pixel(hard, 5, 5)[0], 255);
  EXPECT_EQ(Pixel(hard, 0, 5)[0], 0);  // distance 5 is not below 5
  EXPECT_EQ(Pixel(hard, 1, 5)[0], 255);
  cache.GetTip(again, 10, 0, 8);
  EXPECT_EQ(again.Get(), hard.Get());  // the cached image

  cache.GetTip(soft, 10, 3, 8);
  ASSERT_FALSE(soft.IsNull());
  // The feather widens the tip on both sides: 10 + 2 x 3 = 16.
  EXPECT_EQ(soft->GetWidth(), 16);
  EXPECT_NE(soft.Get(), hard.Get());
  // Measured from the centre at 8, the rim sample lies at distance 5, the hard radius, and the
  // last one at 8.
  const int centre = Pixel(soft, 8, 8)[0], rim = Pixel(soft, 3, 8)[0], out = Pixel(soft, 0, 8)[0];
  EXPECT_GT(centre, rim);
  EXPECT_GT(rim, out);
  EXPECT_GT(rim, 0);
  EXPECT_EQ(hard->GetWidth(), 10);  // the caller's handle keeps the old tip

  cache.GetTip(deep, 10, 3, 16);
  ASSERT_FALSE(deep.IsNull());
  EXPECT_EQ(deep->GetBitCount(), 16);
  EXPECT_GT(Pixel16(deep, 8, 8)[0], 60000);

  cache.GetTip(dot, 1, 2, 8);  // radius 0: nothing passes the test
  ASSERT_FALSE(dot.IsNull());
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) ASSERT_EQ(Pixel(dot, x, y)[0], 0);
}
