#include <cmath>
#include <set>

#include "Convolve.h"
#include "Crosshatch.h"
#include "DibConvert.h"
#include "Emboss.h"
#include "FilterTestBase.h"
#include "OilPaint.h"
#include "Posterize.h"
#include "ScatteredTiles.h"
#include "Weave.h"

using ArtisticFiltersTest = FilterTest;

namespace {

CDIBHandle FlatBgr(int w, int h, int b, int g, int r) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      BYTE* p = image->GetScanLine(y) + 3 * x;
      p[0] = BYTE(b), p[1] = BYTE(g), p[2] = BYTE(r);
    }
  return image;
}

}  // namespace

TEST_F(ArtisticFiltersTest, CrosshatchEmbossAndOilPaint) {
  CDIBHandle source = Make(200, 340, 24);
  Picture(source);
  // Crosshatch is the convolution with its 5 x 5 kernel; bands with their overlap agree with one run.
  CCrosshatch crosshatch;
  CEdgeDetectParams whole;  // any record: only the base fields are read
  whole.AllowBands = 0;
  CConvolve convolve;
  CConvolveParams cp;
  cp.Kernel = {1, 0, -1, 0, 1, 0, 0, 1, 0, 0, -1, 1, 1, 1, -1, 0, 0, 1, 0, 0, 1, 0, -1, 0, 1};
  const CDIBHandle hatched = Apply(crosshatch, source, whole);
  EXPECT_TRUE(SameImage(hatched, Apply(convolve, source, cp)));
  CEdgeDetectParams banded;
  EXPECT_TRUE(SameImage(Apply(crosshatch, source, banded), hatched));

  // Emboss: a flat image is the light's level (66 at elevation 15); depth 0 counts as 1; a colour
  // image comes back in its format unless asked for the grey relief.
  CEmboss emboss;
  CEmbossParams ep;
  CDIBHandle relief = Apply(emboss, FlatBgr(20, 10, 90, 90, 90), ep);
  ASSERT_EQ(relief->GetFormat(), DIB_FORMAT_BGR24);
  EXPECT_EQ(Pixel(relief, 5, 5)[0], 66);
  EXPECT_EQ(Pixel(relief, 0, 0)[2], 66);
  ep.ConvertBack = 0;
  CDIBHandle grey = Apply(emboss, source, ep);
  ASSERT_EQ(grey->GetFormat(), DIB_FORMAT_GREY8);
  ep.Depth = 0;
  CDIBHandle shallow = Apply(emboss, source, ep);
  ep.Depth = 1;
  EXPECT_TRUE(SameImage(shallow, Apply(emboss, source, ep)));
  CEmbossParams bandedRelief;
  bandedRelief.ConvertBack = 0;
  CEmbossParams wholeRelief = bandedRelief;
  wholeRelief.AllowBands = 0;
  EXPECT_TRUE(SameImage(Apply(emboss, source, bandedRelief), Apply(emboss, source, wholeRelief)));
  // A slope rising to the right faces left: lit from the left (azimuth 180) it is bright, from
  // the right (azimuth 0) dark.
  CDIBHandle ramp = Make(30, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 30; ++x) std::memset(Pixel(ramp, x, y), x * 8, 3);
  ep.Depth = 15, ep.Azimuth = 180;
  const int facing = Pixel(Apply(emboss, ramp, ep), 15, 15)[0];
  ep.Azimuth = 0;
  EXPECT_LT(Pixel(Apply(emboss, ramp, ep), 15, 15)[0], facing);
  EXPECT_GT(facing, 66);

  // Oil paint: radius 0 keeps the image; 300 levels act as 8, 1 as 2; bands with the radius as
  // overlap agree with one run; a direct run on 32 bits fails.
  COilPaint oil;
  COilPaintParams op;
  op.AllowBands = 0;
  op.Radius = 0;
  CDIBHandle small = Make(40, 30, 24);
  Picture(small);
  EXPECT_TRUE(SameImage(Apply(oil, small, op), small));
  op.Radius = 2;
  op.Levels = 300;
  const CDIBHandle eight = Apply(oil, small, op);
  op.Levels = 8;
  EXPECT_TRUE(SameImage(eight, Apply(oil, small, op)));
  op.Levels = 1;
  const CDIBHandle one = Apply(oil, small, op);
  op.Levels = 2;
  EXPECT_TRUE(SameImage(one, Apply(oil, small, op)));
  // The mode of a window: one dark pixel among bright ones is painted over.
  CDIBHandle speck = FlatBgr(9, 9, 200, 200, 200);
  std::memset(Pixel(speck, 4, 4), 10, 3);
  op.Levels = 32;
  EXPECT_EQ(Pixel(Apply(oil, speck, op), 4, 4)[0], 200);
  // The boost brightens the dominant channel of the average.
  op.Boost = 2;
  EXPECT_EQ(Pixel(Apply(oil, FlatBgr(9, 9, 120, 50, 40), op), 4, 4)[0], 140);
  op.Boost = 0;
  COilPaintParams bandedOil;
  bandedOil.Radius = 3;
  COilPaintParams wholeOil = bandedOil;
  wholeOil.AllowBands = 0;
  CDIBHandle tall = Make(60, 200, 24);
  Picture(tall);
  EXPECT_TRUE(SameImage(Apply(oil, tall, bandedOil), Apply(oil, tall, wholeOil)));
  EXPECT_TRUE(Run(oil, ConvertDIBFormat(small, DIB_FORMAT_BGRA32), op).IsNull());
}

TEST_F(ArtisticFiltersTest, PosterizeLevels) {
  struct Case {
    int levels;
    std::vector<std::pair<int, int>> starts;  // (input, output) where each output level starts
    size_t distinct;
  };
  for (const Case& c : {Case{2, {{0, 0}, {129, 255}}, 2}, Case{4, {{0, 0}, {65, 86}, {131, 174}, {197, 255}}, 4},
                        Case{16, {}, 15}, Case{255, {}, 86}, Case{0, {{0, 0}, {129, 255}}, 2},
                        Case{-3, {{0, 0}, {129, 255}}, 2}, Case{1000, {}, 86}}) {
    BYTE table[256];
    CPosterize::BuildTable(c.levels, table);
    std::set<int> values(table, table + 256);
    EXPECT_EQ(values.size(), c.distinct) << c.levels;
    for (const auto& [input, output] : c.starts) {
      EXPECT_EQ(table[input], output) << c.levels << " at " << input;
      if (input > 0) {
        EXPECT_NE(table[input - 1], output) << c.levels << " at " << input;
      }
    }
  }
  CDIBHandle source = Make(30, 20, 24);
  Pattern(source);
  CPosterize filter;
  CPosterizeParams p;
  p.Levels = 4;
  CDIBHandle out = Apply(filter, source, p);
  BYTE table[256];
  CPosterize::BuildTable(4, table);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 90; ++x) ASSERT_EQ(out->GetScanLine(y)[x], table[source->GetScanLine(y)[x]]);
}

TEST_F(ArtisticFiltersTest, ScatteredTilesAndWeave) {
  CDIBHandle source = Make(100, 100, 24);
  Picture(source);
  // Scatter 1: every offset is 0 (or 1 for the largest draw), so the tiles keep their places
  // behind a one-pixel frame of the background colour.
  CScatteredTiles tiles;
  CScatteredTilesParams tp;
  tp.Scatter = 1;
  tp.TileWidth = 1000;  // a tenth of the diagonal: 14 pixels
  tp.BackgroundColor = RGB(1, 2, 3);
  CDIBHandle out = Apply(tiles, source, tp);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel(out, 0, 0)[0], 3);  // the frame: blue of RGB(1, 2, 3)
  EXPECT_EQ(Pixel(out, 0, 0)[2], 1);
  int kept = 0;
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 100; ++x) kept += std::memcmp(Pixel(out, x, y), Pixel(source, x, y), 3) == 0;
  EXPECT_GT(kept, 6500);
  // The same seed gives the same picture; another seed another one; square tiles ignore the
  // height.
  tp.Scatter = 400;
  const CDIBHandle scattered = Apply(tiles, source, tp);
  EXPECT_TRUE(SameImage(scattered, Apply(tiles, source, tp)));
  tp.Seed = 2;
  EXPECT_FALSE(SameImage(scattered, Apply(tiles, source, tp)));
  tp.TileHeight = 900;
  EXPECT_TRUE(SameImage(Apply(tiles, source, tp), [&] {
    CScatteredTilesParams q = tp;
    q.TileHeight = 3;
    return Apply(tiles, source, q);
  }()));

  // Weave: ribbons of the picture and gaps of the gap colour; the gap is even and at least 2.
  CWeave weave;
  CWeaveParams wp;
  wp.RibbonWidth = 200;  // 20 pixels
  wp.GapWidth = 38;      // 38 x 0.08 = 3.04: 3, raised to 4
  wp.GapColor = RGB(9, 8, 7);
  CDIBHandle woven = Apply(weave, source, wp);
  ASSERT_FALSE(woven.IsNull());
  // Rows and columns 20 .. 23 are the first gaps; their crossing shows the gap colour.
  EXPECT_EQ(Pixel(woven, 21, 21)[2], 9);
  EXPECT_EQ(Pixel(woven, 23, 23)[0], 7);
  EXPECT_NE(Pixel(woven, 24, 24)[0], 7);
  // A ribbon far from any crossing edge is the picture itself; at an edge it is darkened.
  EXPECT_EQ(std::memcmp(Pixel(woven, 10, 10), Pixel(source, 10, 10), 3), 0);
  const BYTE* under = Pixel(woven, 24, 10);  // vertical ribbon 1 at the edge of horizontal ribbon 0
  const BYTE* picture = Pixel(source, 24, 10);
  EXPECT_LT(under[0] + under[1] + under[2], picture[0] + picture[1] + picture[2]);
  wp.GapWidth = 1;  // g0 0: the gap is 2
  CDIBHandle thin = Apply(weave, source, wp);
  EXPECT_EQ(Pixel(thin, 21, 21)[2], 9);
  EXPECT_NE(Pixel(thin, 22, 22)[2], 9);
  // A ribbon width of 0 pixels makes the whole picture the gap colour.
  wp.RibbonWidth = 5;
  CDIBHandle gaps = Apply(weave, Make(10, 10, 24), wp);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 10; ++x) ASSERT_EQ(Pixel(gaps, x, y)[0], 7);
  // A callback that answers 0 on the first row: nothing.
  wp.Progress = &CancelAlways;
  tp.Progress = &CancelAlways;
  EXPECT_TRUE(Apply(weave, source, wp).IsNull());
  EXPECT_TRUE(Apply(tiles, source, tp).IsNull());
}
