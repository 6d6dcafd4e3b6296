#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>

#include "Demosaik.h"
#include "DemosaikDuplicateRows.h"
#include "DemosaikRows.h"
#include "FilterTestBase.h"
#include "XTransDemosaic.h"

namespace {

// CFA words by their 2 x 2 layout from stored row 0, column 0.
const uint32_t kRGGB = 0x94949494u, kBGGR = 0x16161616u, kGRBG = 0x61616161u, kGBRG = 0x49494949u;
// Red, green / blue, second green (code 3).
const uint32_t kRGBG3 = 0xB4B4B4B4u;

typedef std::array<int, 3> Rgb;
typedef std::function<Rgb(int r, int c)> Scene;

class DemosaikTest : public FilterTest {
 protected:
  // Each photosite holds its colour's sample of the scene (code 3 takes green); the other
  // channels hold a marker the demosaic must overwrite.
  CDIBHandle Mosaic(int width, int height, uint32_t pattern, const Scene& scene) {
    CDIBHandle h = Make(width, height, 64);
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < width; ++c) {
        WORD* p = Pixel16(h, c, r);
        const int k = XTransColour(pattern, r, c);
        const Rgb v = scene(r, c);
        for (int j = 0; j < 4; ++j) p[j] = 7;
        p[k] = WORD(v[k == 3 ? 1 : k]);
      }
    return h;
  }
  static CDemosaikParams Params(uint32_t pattern, int method, int height) {
    CDemosaikParams p;
    p.Settings[raw::kPattern] = int32_t(pattern);
    p.Settings[raw::kMethod] = method;
    p.FirstRow = 0;
    p.EndRow = height;
    p.AllowConversion = 0;
    return p;
  }
  CDIBHandle Demosaic(const CDIBHandle& mosaic, CDemosaikParams& p) {
    CDemosaik filter;
    return Apply(filter, mosaic, p);
  }
  static Rgb At(const CDIBHandle& h, int r, int c) {
    const WORD* p = Pixel16(h, c, r);
    return {p[0], p[1], p[2]};
  }
  // The largest change of a channel between neighbours along (dr, dc), over pixels at least
  // `margin` from every edge: zipper shows as alternation along an edge.
  static int AlongEdge(const CDIBHandle& h, int dr, int dc, int margin) {
    int worst = 0;
    for (int r = margin; r < h->GetHeight() - margin; ++r)
      for (int c = margin; c < h->GetWidth() - margin; ++c) {
        const Rgb a = At(h, r, c), b = At(h, r + dr, c + dc);
        for (int j = 0; j < 3; ++j) worst = std::max(worst, std::abs(a[j] - b[j]));
      }
    return worst;
  }
};

Rgb Flat(int, int) { return {21000, 33000, 12000}; }

// A smooth picture with a few hard edges and seeded noise, never flat.
Scene Busy(unsigned seed) {
  return [seed](int r, int c) {
    unsigned v = (unsigned(r) * 73856093u) ^ (unsigned(c) * 19349663u) ^ seed;
    v = v * 1103515245u + 12345u;
    const int noise = int((v >> 16) % 2001) - 1000;
    const bool disc = (r - 60) * (r - 60) + (c - 90) * (c - 90) < 900;
    const int base = disc ? 50000 : 8000 + 90 * c + 40 * r;
    return Rgb{std::clamp(base + noise, 0, 65535), std::clamp(base / 2 + 3000 + noise, 0, 65535),
               std::clamp(60000 - base / 3 + noise, 0, 65535)};
  };
}

}  // namespace

TEST_F(DemosaikTest, PatternWordGivesTheColourOfEveryPhotosite) {
  struct Case {
    uint32_t word;
    int layout[2][2];
  } cases[] = {{kRGGB, {{0, 1}, {1, 2}}}, {kBGGR, {{2, 1}, {1, 0}}}, {kGRBG, {{1, 0}, {2, 1}}},
               {kGBRG, {{1, 2}, {0, 1}}}, {kRGBG3, {{0, 1}, {3, 2}}}};
  for (const Case& k : cases)
    for (int r = 0; r < 16; ++r)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(XTransColour(k.word, r, c), k.layout[r & 1][c & 1]) << k.word;
  // Each pair of stored rows has its own byte: rows 0/1 red-green, rows 2/3 blue-green.
  EXPECT_EQ(XTransColour(0x1694u, 2, 0), 2);
  EXPECT_EQ(XTransColour(0x1694u, 0, 0), 0);
  EXPECT_EQ(XTransColour(0x1694u, 4, 0), 0);  // byte 2 is zero: red
  // The X-Trans table repeats every six rows and columns, also before row and column 0.
  EXPECT_EQ(XTransColour(9, 0, 2), 0);
  EXPECT_EQ(XTransColour(9, 5, 1), 2);
  EXPECT_EQ(XTransColour(9, 6, 8), 0);
  EXPECT_EQ(XTransColour(9, -1, -1), 1);
}

TEST_F(DemosaikTest, FlatColourStaysExactlyFlatForEveryLayoutAndMethod) {
  for (uint32_t pattern : {kRGGB, kBGGR, kGRBG, kGBRG})
    for (int method = 0; method <= 2; ++method) {
      CDIBHandle mosaic = Mosaic(40, 37, pattern, Flat);
      CDemosaikParams p = Params(pattern, method, 37);
      CDIBHandle out = Demosaic(mosaic, p);
      ASSERT_FALSE(out.IsNull());
      EXPECT_EQ(out.Get(), mosaic.Get());  // in place
      // Exact but for one step near the edges, where the second round of methods 1 and 2 weighs
      // neighbours that the border pass has not filled yet.
      int wrong = 0;
      for (int r = 0; r < 37; ++r)
        for (int c = 0; c < 40; ++c) {
          const bool inner = r >= 5 && c >= 5 && r < 32 && c < 35;
          for (int j = 0; j < 3; ++j) wrong += std::abs(At(out, r, c)[j] - Flat(r, c)[j]) > (inner ? 0 : 1);
        }
      EXPECT_EQ(wrong, 0) << pattern << " method " << method;
    }
}

TEST_F(DemosaikTest, PassesSweptTogetherGiveThePicturePassAfterPass) {
  // Tall enough for several bands on eight threads (and strips across their cuts); balance on,
  // both lane forms.
  auto params = [](uint32_t pattern, int method, int height) {
    CDemosaikParams p = Params(pattern, method, height);
    p.Flags = 1;
    p.Gains[0] = 1.9;
    p.Gains[1] = 1.0;
    p.Gains[2] = 1.4;
    p.Gains[3] = 1.0;
    return p;
  };
  auto passAfterPass = [&](const CDIBHandle& mosaic, CDemosaikParams& p) {
    omp_set_num_threads(1);
    filters::SetAvx2ForTesting(0);
    CDemosaik plain;
    plain.Wavefront = false;
    return Apply(plain, mosaic, p);
  };
  // Besides the noisy picture, blocks of four levels: many equal differences in every median
  // window and gradients that tie.
  const Scene blocks = [](int r, int c) {
    const int v = 9000 * (((r / 5) ^ (c / 3)) & 3);
    return Rgb{v, 40000 - v, v / 2};
  };
  const int W = 150, H = 420;
  for (const Scene& scene : {Busy(3), blocks})
    for (uint32_t pattern : {kRGGB, kGBRG})
      for (int method = 0; method <= 2; ++method) {
        CDemosaikParams p = params(pattern, method, H);
        const CDIBHandle reference = passAfterPass(Mosaic(W, H, pattern, scene), p);
        ASSERT_FALSE(reference.IsNull());
        for (int threads : {1, 8})
          for (int avx2 : {0, 1}) {
            omp_set_num_threads(threads);
            filters::SetAvx2ForTesting(avx2);
            CDemosaik filter;
            const CDIBHandle swept = Apply(filter, Mosaic(W, H, pattern, scene), p);
            EXPECT_TRUE(SameImage(swept, reference)) << pattern << " method " << method << " threads " << threads
                                                     << " avx2 " << avx2;
          }
      }
  // Planes large enough to be reused from freed memory come back dirty: the entries no pass
  // writes are cleared.
  const int bigW = 640, bigH = 420;
  CDemosaikParams p = params(kRGGB, 1, bigH);
  const CDIBHandle reference = passAfterPass(Mosaic(bigW, bigH, kRGGB, Busy(5)), p);
  for (BYTE junk : {0x5A, 0xA5}) {
    const size_t bytes = size_t(bigW) * bigH * 4;
    BYTE* blocks[2] = {AllocDIBMemory(bytes), AllocDIBMemory(bytes)};
    for (BYTE* b : blocks) std::memset(b, junk, bytes);
    for (BYTE* b : blocks) FreeDIBMemory(b);
    omp_set_num_threads(1);
    CDemosaik plain;
    plain.Wavefront = false;
    EXPECT_TRUE(SameImage(Apply(plain, Mosaic(bigW, bigH, kRGGB, Busy(5)), p), reference)) << int(junk);
  }
  // The swept passes' plane blocks stay with the filter: a run on a wider picture leaves them
  // dirty where the next run writes nothing.
  omp_set_num_threads(8);
  filters::SetAvx2ForTesting(-1);
  CDemosaik filter;
  ASSERT_FALSE(Apply(filter, Mosaic(bigW + 60, bigH, kRGGB, Busy(9)), p).IsNull());
  EXPECT_TRUE(SameImage(Apply(filter, Mosaic(bigW, bigH, kRGGB, Busy(5)), p), reference));
}

TEST_F(DemosaikTest, EdgesInEveryDirectionShowNoZipper) {
  // Grey scenes with a step of 30000: along the edge every channel must stay nearly constant.
  struct Case {
    const char* name;
    std::function<bool(int, int)> bright;
    int dr, dc;
  } cases[] = {{"horizontal", [](int r, int) { return r >= 20; }, 0, 1},
               {"vertical", [](int, int c) { return c >= 21; }, 1, 0},
               {"diagonal", [](int r, int c) { return r + c >= 41; }, 1, -1}};
  for (const Case& k : cases)
    for (int method = 0; method <= 2; ++method) {
      Scene scene = [&k](int r, int c) {
        const int v = k.bright(r, c) ? 40000 : 10000;
        return Rgb{v, v, v};
      };
      CDIBHandle mosaic = Mosaic(44, 42, kRGGB, scene);
      CDemosaikParams p = Params(kRGGB, method, 42);
      CDIBHandle out = Demosaic(mosaic, p);
      ASSERT_FALSE(out.IsNull());
      EXPECT_LE(AlongEdge(out, k.dr, k.dc, 8), 1500) << k.name << " method " << method;
      // Away from the edge the picture is exact.
      EXPECT_EQ(At(out, 10, 5), scene(10, 5)) << k.name;
      EXPECT_EQ(At(out, 34, 38), scene(34, 38)) << k.name;
    }
}

TEST_F(DemosaikTest, GreenAtRedOrBlueFollowsTheCalmerDirection) {
  // Around the red site (4, 4) of RGGB: W = E = 1000, T = 600, W2 = E2 = 500.
  struct Case {
    int north, south, north2, south2;
    int green;
  } cases[] = {
      {0, 4000, 600, 600, 1000 + (200 >> 1)},  // stronger vertical gradient: second difference halved
      {1000, 1000, 500, 500, 1000 + (400 >> 3)},  // equal gradients: four greens, an eighth
  };
  for (const Case& k : cases) {
    CDIBHandle mosaic = Mosaic(12, 12, kRGGB, [](int, int) { return Rgb{500, 1000, 800}; });
    Pixel16(mosaic, 4, 4)[0] = 600;
    Pixel16(mosaic, 4, 3)[1] = WORD(k.north);
    Pixel16(mosaic, 4, 5)[1] = WORD(k.south);
    Pixel16(mosaic, 4, 2)[0] = WORD(k.north2);
    Pixel16(mosaic, 4, 6)[0] = WORD(k.south2);
    CDemosaikParams p = Params(kRGGB, 0, 12);
    CDIBHandle out = Demosaic(mosaic, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(Pixel16(out, 4, 4)[1], k.green);
  }
}

TEST_F(DemosaikTest, ColourBalanceScalesAndKeepsTheBalancedGreenInChannelFour) {
  CDIBHandle mosaic = Mosaic(24, 24, kRGGB, [](int, int) { return Rgb{20000, 40000, 30000}; });
  CDemosaikParams p = Params(kRGGB, 1, 24);
  p.Gains[0] = 2.0;  // the largest of the first three: factors 1, 0.5, 0.25
  p.Gains[1] = 1.0;
  p.Gains[2] = 0.5;
  p.Gains[3] = 8.0;  // takes no part in the normalisation
  CDIBHandle out = Demosaic(mosaic, p);
  ASSERT_FALSE(out.IsNull());
  const WORD* px = Pixel16(out, 12, 12);
  EXPECT_EQ(px[0], 20000);
  EXPECT_EQ(px[1], 40000);
  EXPECT_EQ(px[2], 30000);
  EXPECT_EQ(px[3], 20000);  // the green of the balanced image

  CDIBHandle unbalanced = Mosaic(24, 24, kRGGB, Flat);
  CDemosaikParams off = Params(kRGGB, 0, 24);
  off.Flags = 0;
  ASSERT_FALSE(Demosaic(unbalanced, off).IsNull());
  EXPECT_EQ(Pixel16(unbalanced, 12, 12)[3], 7);  // channel 3 keeps its input
}

TEST_F(DemosaikTest, InvalidSettingsAndAStopGiveNoResult) {
  struct Case {
    const char* name;
    std::function<void(CDemosaikParams&)> change;
  } cases[] = {{"pattern 0", [](CDemosaikParams& p) { p.Settings[raw::kPattern] = 0; }},
               {"pattern mode", [](CDemosaikParams& p) { p.Settings[raw::kPatternMode] = 1; }},
               {"colour count", [](CDemosaikParams& p) { p.Settings[raw::kColourCount] = 4; }},
               {"method", [](CDemosaikParams& p) { p.Settings[raw::kMethod] = 3; }},
               {"stop", [](CDemosaikParams& p) { p.Progress = &CancelAlways; }},
               {"split stop", [](CDemosaikParams& p) {
                  p.Settings[raw::kColumnDuplication] = 2;
                  p.Progress = &CancelAlways;
                }},
               {"X-Trans stop", [](CDemosaikParams& p) {
                  p.Settings[raw::kPattern] = 9;
                  p.Progress = &CancelAlways;
                }}};
  for (const Case& k : cases) {
    CDIBHandle mosaic = Mosaic(200, 180, kRGGB, Flat);
    CDemosaikParams p = Params(kRGGB, 1, 180);
    k.change(p);
    EXPECT_TRUE(Demosaic(mosaic, p).IsNull()) << k.name;
  }
  // Pattern 0 leaves the source as it was.
  CDIBHandle mosaic = Mosaic(20, 20, kRGGB, Flat);
  CDIBHandle copy;
  m_factory->CopyDIB(copy, mosaic);
  CDemosaikParams p = Params(0, 1, 20);
  EXPECT_TRUE(Demosaic(mosaic, p).IsNull());
  EXPECT_TRUE(SameImage(mosaic, copy));
}

TEST_F(DemosaikTest, SlidingMedianFindsTheThirteenthOfTwentyFive) {
  std::vector<int32_t> bins(131072, 0);
  // Twelve low values and thirteen high ones: the median is the lowest high value.
  bins[10] = 12;
  bins[500] = 13;
  int level = 0, below = 0;
  raw::CDemosaikRows::SeekMedian(bins.data(), level, below);
  EXPECT_EQ(level, 500);
  EXPECT_EQ(below, 12);
  // Slide: two high values leave, two lower ones come in below the median's bin.
  bins[500] -= 2;
  bins[300] += 2;
  below += 2;
  raw::CDemosaikRows::SeekMedian(bins.data(), level, below);
  EXPECT_EQ(level, 300);
  EXPECT_EQ(below, 12);
  // Two of the low values move above 300: ranks 12 and 13 now lie in bin 400.
  bins[10] -= 2;
  bins[400] += 2;
  below -= 2;
  raw::CDemosaikRows::SeekMedian(bins.data(), level, below);
  EXPECT_EQ(level, 400);
}

TEST_F(DemosaikTest, XTransFlatStaysFlatAndBandsDoNotChangeThePicture) {
  // 290 rows: sixteen bands of 17 rows; 300 columns: two tile columns. 56 rows: bands of 2 rows.
  for (int height : {290, 56}) {
    CDIBHandle mosaic = Mosaic(300, height, 9, Flat);
    CDemosaikParams p = Params(9, 1, height);
    CDIBHandle out = Demosaic(mosaic, p);
    ASSERT_FALSE(out.IsNull());
    int wrong = 0;
    for (int r = 0; r < height; ++r)
      for (int c = 0; c < 300; ++c) wrong += At(out, r, c) != Flat(r, c);
    EXPECT_EQ(wrong, 0) << height;
    EXPECT_EQ(Pixel16(out, 100, 30)[3], 33000);  // the balanced green
  }

  CDIBHandle one = Mosaic(300, 290, 9, Busy(3)), sixteen = Mosaic(300, 290, 9, Busy(3));
  CDemosaikParams p = Params(9, 1, 290);
  CDemosaik single;
  single.XTransBands = 1;
  ASSERT_FALSE(Apply(single, one, p).IsNull());
  ASSERT_FALSE(Demosaic(sixteen, p).IsNull());
  EXPECT_TRUE(SameImage(one, sixteen));
  // Inside, the busy picture comes back close to the scene.
  const Scene scene = Busy(3);
  double error = 0;
  int n = 0;
  for (int r = 20; r < 270; ++r)
    for (int c = 20; c < 280; ++c, ++n)
      for (int j = 0; j < 3; ++j) error += std::abs(At(one, r, c)[j] - scene(r, c)[j]);
  EXPECT_LT(error / (3.0 * n), 1200.0);
}

TEST_F(DemosaikTest, AlreadyDemosaicedXTransComesBackUnchanged) {
  CDIBHandle mosaic = Mosaic(64, 64, 9, Flat);
  mosaic->AddAttributes(0x20);
  CDIBHandle copy;
  m_factory->CopyDIB(copy, mosaic);
  CDemosaikParams p = Params(9, 1, 64);
  ASSERT_FALSE(Demosaic(mosaic, p).IsNull());
  EXPECT_TRUE(SameImage(mosaic, copy));
}

TEST_F(DemosaikTest, SplitBandsEqualOneBandSeamIncluded) {
  // Method 0 of the split route does what the pass pipeline does on 2 x 2 layouts: a column
  // duplication factor takes the route and keeps every row. 160 rows run in one band, the others
  // in two with the seam strip; 206 rows put the cut on an odd half (103, lowered to 102).
  for (int height : {160, 161, 200, 206}) {
    CDIBHandle split = Mosaic(120, height, kGRBG, Busy(5)), whole = Mosaic(120, height, kGRBG, Busy(5));
    CDemosaikParams ps = Params(kGRBG, 0, height);
    ps.Settings[raw::kColumnDuplication] = 2;
    CDemosaikParams pw = Params(kGRBG, 0, height);
    ASSERT_FALSE(Demosaic(split, ps).IsNull());
    ASSERT_FALSE(Demosaic(whole, pw).IsNull());
    EXPECT_TRUE(SameImage(split, whole)) << height;
  }
  // Methods 1 and 2 filter the differences in place, row after row, so the bands and the strip,
  // each starting afresh, differ slightly from one band near the cut (stored row 100 or 102), and
  // nowhere else.
  for (int method = 1; method <= 2; ++method)
    for (int height : {200, 206}) {
      const int cut = height == 200 ? 100 : 102;
      CDIBHandle split = Mosaic(120, height, kRGGB, Busy(7)), whole = Mosaic(120, height, kRGGB, Busy(7));
      CDemosaikParams p = Params(kRGGB, method, height);
      p.Settings[raw::kColumnDuplication] = 2;
      ASSERT_FALSE(Demosaic(split, p).IsNull());
      std::vector<int32_t> pairs(size_t(120) * height * 2, 0);
      CDemosaikDuplicateRows route;
      ASSERT_TRUE(route.Demosaik(whole, &p, pairs.data()));
      int far = 0, near = 0;
      for (int r = 0; r < height; ++r)
        for (int c = 0; c < 120; ++c)
          for (int j = 0; j < 3; ++j) {
            const int d = std::abs(At(split, r, c)[j] - At(whole, r, c)[j]);
            (std::abs(r - cut) > 40 ? far : near) = std::max(std::abs(r - cut) > 40 ? far : near, d);
          }
      EXPECT_EQ(far, 0) << method << " " << height;
      EXPECT_LT(near, 1000) << method << " " << height;  // below the picture's noise
    }
}

TEST_F(DemosaikTest, DuplicatedRowsAreDemosaicedOnceAndRepeated) {
  // Factor 2 on 400 rows (200 left, split in two bands); factor 3 on 301 rows leaves a last group
  // of one row, which must be demosaiced like the others.
  struct Case {
    int factor, height;
  } cases[] = {{2, 400}, {3, 301}};
  for (const Case& k : cases) {
    // The sensor's mosaic with every stored row repeated F times.
    const int kept = (k.height + k.factor - 1) / k.factor;
    CDIBHandle sensor = Mosaic(90, kept, kRGGB, Busy(9));
    CDIBHandle mosaic = Make(90, k.height, 64);
    for (int r = 0; r < k.height; ++r) std::memcpy(mosaic->GetScanLine(r), sensor->GetScanLine(r / k.factor), 90 * 8);
    CDemosaikParams p = Params(kRGGB, 1, k.height);
    p.Settings[raw::kRowDuplication] = k.factor;
    CDIBHandle out = Demosaic(mosaic, p);
    ASSERT_FALSE(out.IsNull());
    // The same as the kept rows demosaiced alone, each repeated.
    CDemosaikParams alone = Params(kRGGB, 1, kept);
    alone.Settings[raw::kColumnDuplication] = 2;
    ASSERT_FALSE(Demosaic(sensor, alone).IsNull());
    int wrong = 0;
    for (int r = 0; r < k.height; ++r) wrong += std::memcmp(out->GetScanLine(r), sensor->GetScanLine(r / k.factor), 90 * 8) != 0;
    EXPECT_EQ(wrong, 0) << k.factor;
  }
}

TEST_F(DemosaikTest, SplitRouteTreatsCodeThreeAsGreenAndClampsItsBalance) {
  CDIBHandle mosaic = Mosaic(60, 60, kRGBG3, Flat);
  CDemosaikParams p = Params(kRGBG3, 0, 60);
  p.Settings[raw::kColumnDuplication] = 2;
  ASSERT_FALSE(Demosaic(mosaic, p).IsNull());
  int wrong = 0;
  for (int r = 0; r < 60; ++r)
    for (int c = 0; c < 60; ++c) wrong += At(mosaic, r, c) != Flat(r, c);
  EXPECT_EQ(wrong, 0);

  // A fourth multiplier above the others scales channel 3 past 65535: it stops there.
  CDIBHandle bright = Mosaic(60, 60, kRGBG3, [](int, int) { return Rgb{20000, 40000, 20000}; });
  p.Gains[3] = 4.0;
  ASSERT_FALSE(Demosaic(bright, p).IsNull());
  EXPECT_EQ(Pixel16(bright, 30, 31)[1], 65535);  // a code-3 site: green from channel 3
  EXPECT_EQ(Pixel16(bright, 31, 30)[1], 40000);  // a code-1 site
}
