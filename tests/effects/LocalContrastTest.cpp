#include <cmath>
#include <stdexcept>

#include "EffectsTestBase.h"
#include "LocalContrastEnhancement.h"
#include "LocalMinMax.h"

namespace {

std::vector<BYTE> Plane(const CDIBHandle& map) {
  std::vector<BYTE> v;
  for (int y = 0; y < map->GetHeight(); ++y) v.insert(v.end(), map->GetScanLine(y), map->GetScanLine(y) + map->GetWidth());
  return v;
}

// The pass as defined, by plain sums: box means of half-width e = a / 2 (rows, then columns, each
// window clipped; complete windows rounded), then the multistage median with neighbours at
// r = a - e, the south row at min(y + r, H - r) kept inside the plane.
std::vector<BYTE> ReferenceMedianPass(const std::vector<BYTE>& in, int W, int H, int a) {
  const int e = a / 2, r = a - e;
  auto mean = [e](uint32_t sum, int count) {
    if (count == 2 * e + 1) return BYTE(e == 0 ? sum : (sum + e + 1) / uint32_t(2 * e + 1));
    return BYTE(sum / uint32_t(count));
  };
  std::vector<BYTE> rows(in.size()), M(in.size()), out(in.size());
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint32_t sum = 0;
      int count = 0;
      for (int i = std::max(0, x - e); i <= std::min(W - 1, x + e); ++i, ++count) sum += in[size_t(y) * W + i];
      rows[size_t(y) * W + x] = mean(sum, count);
    }
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      uint32_t sum = 0;
      int count = 0;
      for (int i = std::max(0, y - e); i <= std::min(H - 1, y + e); ++i, ++count) sum += rows[size_t(i) * W + x];
      M[size_t(y) * W + x] = mean(sum, count);
    }
  auto med3 = [](int a, int b, int c) { return std::max(std::min(a, b), std::min(std::max(a, b), c)); };
  for (int y = 0; y < H; ++y)
    for (int x = 0; x < W; ++x) {
      const int n = std::max(0, y - r), s = std::clamp(std::min(y + r, H - r), 0, H - 1);
      const int xw = std::max(0, x - r), xe = std::min(x + r, W - 1);
      auto m = [&](int row, int col) { return int(M[size_t(row) * W + col]); };
      const int v = in[size_t(y) * W + x];
      const int p1 = med3(v, med3(v, m(n, x), m(s, x)), med3(v, m(y, xw), m(y, xe)));
      const int p2 = med3(v, med3(v, m(n, xw), m(s, xe)), med3(v, m(n, xe), m(s, xw)));
      out[size_t(y) * W + x] = BYTE(med3(v, p1, p2));
    }
  return out;
}

}  // namespace

class LocalContrastTest : public EffectsTest {
 protected:
  // Both level maps of a source as planes (rows of the level layout).
  bool Maps(const CDIBHandle& source, int r1, int r2, int mode, int type, std::vector<BYTE>& black,
            std::vector<BYTE>& white, FilterProgressCallback cb = nullptr, void* data = nullptr) {
    CDIBHandle b = Make(source->GetWidth(), source->GetHeight(), 8), w = Make(source->GetWidth(), source->GetHeight(), 8);
    const int ok = IP_LocalMinMax(source, b->GetBits(), w->GetBits(), r1, r2, mode, type, cb, data, 0.0f, 1.0f);
    black = Plane(b);
    white = Plane(w);
    return ok != 0;
  }
  LocalContrastParams Params(int radius = 4) {
    LocalContrastParams p;
    p.WhiteRadius = p.BlackRadius = radius;
    return p;
  }
};

TEST_F(LocalContrastTest, RadiusSchedulesAndTuningLimits) {
  const LocalLevelTuning defaults;
  struct Case {
    int radius, type;
    std::vector<int32_t> schedule;
  } cases[] = {{100, 2, {100, 20, 4, 1}}, {100, 0, {100, 50, 25, 13}}, {5, 0, {5}}, {0, 1, {0}}, {3, 3, {3}}};
  for (const Case& c : cases) EXPECT_EQ(locallevels::RadiusSchedule(c.radius, c.type, defaults), c.schedule) << c.radius;

  // Values that would make the schedule endless or a weight undefined keep the built-in ones.
  struct Tuning {
    const char* text;
    int divFac, minRad, mFac, dFac, sigmaCentre, divisor, t;
  } tunings[] = {
      {"[LocalLevels]\nIterDivFac=3\nIterMinRad=2\nMFac=4\nDFac=1\n[GIWO]\nDivFac=7\n[SMCM]\nT=9\n", 3, 2, 4, 1, 10, 7, 9},
      {"[LocalLevels]\nIterDivFac=1\nMFac=0\nDFac=0\n[Sigma]\n10CenterWeight=0\n[GIWO]\nDivFac=0\n[SMCM]\nT=0\n", 5, 1,
       2, 2, 10, 120, 35},
      {"[LocalLevels]\nIterDivFac=2\nIterMinRad=1\n", 5, 1, 2, 2, 10, 120, 35},
      {"[LocalLevels]\nIterDivFac=4\nIterMinRad=0\n", 5, 1, 2, 2, 10, 120, 35},
  };
  for (const Tuning& c : tunings) {
    UseTuningFile(c.text);
    const LocalLevelTuning t = LocalLevelTuning::Read();
    EXPECT_EQ(t.IterDivFac, c.divFac) << c.text;
    EXPECT_EQ(t.IterMinRad, c.minRad) << c.text;
    EXPECT_EQ(t.MFac, c.mFac) << c.text;
    EXPECT_EQ(t.DFac, c.dFac) << c.text;
    EXPECT_EQ(t.SigmaCenterWeight, c.sigmaCentre) << c.text;
    EXPECT_EQ(t.GiwoDivFac, c.divisor) << c.text;
    EXPECT_EQ(t.SmcmT, c.t) << c.text;
    EXPECT_FALSE(locallevels::RadiusSchedule(1000, 1, t).empty());
  }
}

TEST_F(LocalContrastTest, BoxRowMeansRoundCompleteWindows) {
  const BYTE in[5] = {0, 3, 6, 9, 12};
  BYTE out[5];
  locallevels::BoxFilterRow(in, out, 5, 1);
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{1, 3, 6, 9, 10}));
  locallevels::BoxFilterRow(in, out, 5, 0);  // one sample is its own mean
  EXPECT_EQ(std::vector<BYTE>(out, out + 5), (std::vector<BYTE>{0, 3, 6, 9, 12}));
}

TEST_F(LocalContrastTest, MedianPassEqualsItsDefinitionInBothKernelForms) {
  // Widths below, at and past the vector widths, radii with windows longer than the plane; on
  // eight threads the last two run in bands, and with whole planes of means.
  struct Case {
    int W, H, radius;
  } cases[] = {{37, 23, 4},  {64, 40, 10}, {100, 9, 21},   {5, 50, 3},  {150, 70, 1},
               {300, 64, 40}, {71, 33, 0},  {90, 12, 300}, {400, 400, 5}, {400, 200, 30}};
  for (const Case& c : cases) {
    std::vector<BYTE> in(size_t(c.W) * c.H);
    unsigned v = unsigned(c.W * 31 + c.H);
    for (int y = 0; y < c.H; ++y)
      for (int x = 0; x < c.W; ++x) {
        v = v * 1103515245u + 12345u;
        in[size_t(y) * c.W + x] = BYTE(std::min(255u, (x < c.W / 2 ? 40u : 170u) + unsigned(y) + ((v >> 16) & 63)));
      }
    const std::vector<BYTE> expected = ReferenceMedianPass(in, c.W, c.H, c.radius);
    // The level layout: rows of W bytes rounded up to 4.
    const int stride = (c.W + 3) & ~3;
    std::vector<BYTE> padded(size_t(stride) * c.H), out(padded.size());
    for (int y = 0; y < c.H; ++y) std::copy_n(in.begin() + ptrdiff_t(y) * c.W, c.W, padded.begin() + ptrdiff_t(y) * stride);
    for (int threads : {1, 8})
      for (int avx2 : {0, 1}) {
        omp_set_num_threads(threads);
        filters::SetAvx2ForTesting(avx2);
        ASSERT_TRUE(locallevels::LocalMedianPass(c.W, c.H, padded.data(), out.data(), c.radius, nullptr, nullptr));
        for (int y = 0; y < c.H; ++y)
          ASSERT_TRUE(std::equal(out.begin() + ptrdiff_t(y) * stride, out.begin() + ptrdiff_t(y) * stride + c.W,
                                 expected.begin() + ptrdiff_t(y) * c.W))
              << c.W << "x" << c.H << " radius " << c.radius << " threads " << threads << " avx2 " << avx2
              << " row " << y;
      }
  }
  // The channel minimum and maximum of 24- and 32-bit rows, through the whole two-thread run.
  for (int bits : {24, 32}) {
    CDIBHandle picture = Make(77, 41, bits);
    Pattern(picture, 5);
    std::vector<BYTE> black[2], white[2];
    for (int avx2 : {0, 1}) {
      filters::SetAvx2ForTesting(avx2);
      ASSERT_TRUE(Maps(picture, 12, 30, 1, 0, black[avx2], white[avx2]));
    }
    EXPECT_EQ(black[0], black[1]) << bits;
    EXPECT_EQ(white[0], white[1]) << bits;
  }
  filters::SetAvx2ForTesting(-1);
}

TEST_F(LocalContrastTest, WeightedPassesAreTheSameInBothKernelForms) {
  // The three weightings; radii whose windows reach past the plane on both sides; tuning that
  // makes the sums too large for 32-bit lanes.
  const LocalLevelTuning defaults;
  LocalLevelTuning heavy;
  heavy.GiwoCenterWeight = 5000000;
  struct Case {
    int W, H, radius, type;
    const LocalLevelTuning* tuning;
  } cases[] = {{100, 37, 9, 1, &defaults}, {100, 37, 30, 2, &defaults}, {77, 50, 120, 3, &defaults},
               {64, 20, 6, 2, &defaults},  {90, 31, 14, 2, &heavy}};
  for (const Case& c : cases) {
    const int stride = (c.W + 3) & ~3;
    std::vector<BYTE> in(size_t(stride) * c.H), out[2];
    unsigned v = unsigned(c.W * 7 + c.radius);
    for (BYTE& b : in) {
      v = v * 1103515245u + 12345u;
      b = BYTE(v >> 24);
    }
    for (int avx2 : {0, 1}) {
      filters::SetAvx2ForTesting(avx2);
      out[avx2].assign(in.size(), 0);
      ASSERT_TRUE(locallevels::WeightedLocalPass(c.W, c.H, in.data(), out[avx2].data(), c.radius, c.type, *c.tuning,
                                                 nullptr, nullptr));
    }
    EXPECT_EQ(out[0], out[1]) << c.W << "x" << c.H << " radius " << c.radius << " type " << c.type;
    if (c.type != 1) {
      EXPECT_NE(out[1], in);  // range thresholds of the built-in values keep the input
    }
  }
  filters::SetAvx2ForTesting(-1);
}

TEST_F(LocalContrastTest, LevelMapsOfFlatAndGreyImages) {
  std::vector<BYTE> black, white;
  // A flat colour: its channel minimum and maximum in every filter type (two-thread mode).
  CDIBHandle colour = Make(40, 30, 24);
  Fill(colour, {10, 50, 200});
  for (int type = 0; type < 4; ++type) {
    ASSERT_TRUE(Maps(colour, 12, 30, 1, type, black, white)) << type;
    EXPECT_EQ(black, std::vector<BYTE>(black.size(), 10)) << type;
    EXPECT_EQ(white, std::vector<BYTE>(white.size(), 200)) << type;
  }
  // Equal radii outside mode 1: identical maps; a 16-bit grey source is filtered on its high bytes.
  CDIBHandle grey = Make(50, 20, 8), grey16 = Make(50, 20, 16, true);
  Pattern(grey, 3);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 50; ++x) *Pixel16(grey16, x, y) = WORD(*Pixel(grey, x, y) << 8 | (x * 7 & 0xFF));
  std::vector<BYTE> black16, white16;
  for (int type = 0; type < 4; ++type) {
    ASSERT_TRUE(Maps(grey, 15, 15, 0, type, black, white));
    EXPECT_EQ(black, white);
    ASSERT_TRUE(Maps(grey16, 15, 15, 0, type, black16, white16));
    EXPECT_EQ(black, black16) << type;
  }
  // With the built-in values the range-threshold weights return the input: nine samples of weight
  // 1 move the mean by less than half a level against the centre weight.
  ASSERT_TRUE(Maps(grey, 20, 9, 0, 1, black, white));
  EXPECT_EQ(black, Plane(grey));
  EXPECT_EQ(white, Plane(grey));
}

TEST_F(LocalContrastTest, MedianPassNearTheEdgesAndOnShortImages) {
  // A bright spot is removed by the multistage median; a radius beyond the image height keeps
  // every neighbour row inside the image.
  CDIBHandle spot = Make(32, 32, 8);
  Fill(spot, {40});
  *Pixel(spot, 16, 16) = 250;
  std::vector<BYTE> black, white;
  ASSERT_TRUE(Maps(spot, 6, 6, 0, 0, black, white));
  EXPECT_LE(black[16 * 32 + 16], 50);
  EXPECT_EQ(black[4 * 32 + 4], 40);
  CDIBHandle flat = Make(20, 3, 8);
  Fill(flat, {77});
  ASSERT_TRUE(Maps(flat, 9, 9, 0, 0, black, white));
  EXPECT_EQ(black, std::vector<BYTE>(black.size(), 77));
  // A step: the median keeps the edge.
  CDIBHandle step = Make(40, 10, 8);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 40; ++x) *Pixel(step, x, y) = x < 20 ? 20 : 220;
  ASSERT_TRUE(Maps(step, 4, 4, 0, 0, black, white));
  EXPECT_EQ(black[5 * 40 + 2], 20);
  EXPECT_EQ(black[5 * 40 + 37], 220);
}

TEST_F(LocalContrastTest, MapsAreTheSameOnAnyThreadsAndCancelStops) {
  CDIBHandle picture = Make(320, 210, 24);
  Picture(picture);
  for (auto [mode, type] : {std::pair{0, 0}, std::pair{1, 2}, std::pair{2, 3}}) {
      std::vector<BYTE> b1, w1, b8, w8;
      omp_set_num_threads(1);
      ASSERT_TRUE(Maps(picture, 40, 16, mode, type, b1, w1));
      omp_set_num_threads(8);
      ASSERT_TRUE(Maps(picture, 40, 16, mode, type, b8, w8));
      EXPECT_EQ(b1, b8) << mode << type;
      EXPECT_EQ(w1, w8) << mode << type;
  }
  std::vector<BYTE> black, white;
  for (int mode : {0, 1}) {
    int calls = 2;
    EXPECT_FALSE(Maps(picture, 40, 16, mode, 2, black, white, CancelOnCall, &calls)) << mode;
  }
}

TEST_F(LocalContrastTest, AWorkerWithoutMemoryFailsTheRun) {
  // The channel planes fit the limit, the weighted pass's planes of means (a few bytes more) do
  // not: the workers fail, and so does the run.
  CDIBHandle picture = Make(64, 48, 24);
  Picture(picture);
  std::vector<BYTE> black, white;
  const size_t plane = 64 * 48;
  CDIB::SetAllocationLimit(plane + 3);
  const bool ok = Maps(picture, 12, 30, 1, 2, black, white);
  CDIB::SetAllocationLimit(0);
  EXPECT_FALSE(ok);
  EXPECT_TRUE(Maps(picture, 12, 30, 1, 2, black, white));
}

TEST_F(LocalContrastTest, GainTableEntries) {
  std::vector<double> ones(256, 1.0), gains(256, 1.0);
  gains[10] = 2.0;
  gains[200] = 0.5;
  std::unique_ptr<float[]> t(CLocalContrastEnhancement::BuildLocalGainTable(ones.data(), 0));
  for (int j : {0, 100, 255})
    for (int i : {0, 1, 128, 255}) EXPECT_NEAR(t[j * 256 + i], i, 0.01) << j << " " << i;
  t.reset(CLocalContrastEnhancement::BuildLocalGainTable(ones.data(), 1));
  EXPECT_EQ(t[0], 0.0f);
  for (int i : {1, 77, 255}) EXPECT_NEAR(t[45 * 256 + i], 1.0, 0.01);
  t.reset(CLocalContrastEnhancement::BuildLocalGainTable(gains.data(), 0));
  for (auto [j, i] : {std::pair{10, 128}, std::pair{200, 128}, std::pair{10, 30}}) {
    const double x = i / 255.0, c = (std::pow(50.0, x * x * x) - 1.0) / 49.0, g = gains[j];
    const double d = std::cbrt(std::log(c * 49.0 * g * g * g + 1.0) / std::log(50.0)) * 255.0;
    EXPECT_NEAR(t[j * 256 + i], d, 1e-3 * d) << j << " " << i;
  }
  EXPECT_GT(t[10 * 256 + 128], 128.0f);
  EXPECT_LT(t[200 * 256 + 128], 128.0f);
}

TEST_F(LocalContrastTest, UnitGainsLeaveEveryFormatUnchanged) {
  for (auto [bits, grey16] : {std::pair{8, false}, std::pair{16, true}, std::pair{24, false}, std::pair{32, false},
                              std::pair{64, false}}) {
    CDIBHandle source = Make(64, 48, bits, grey16);
    Pattern(source, bits);
    CLocalContrastEnhancement lce;
    LocalContrastParams p = Params();
    CDIBHandle out = Apply(lce, source, p);
    ASSERT_FALSE(out.IsNull()) << bits;
    EXPECT_TRUE(SameImage(out, source)) << bits;
    // A region equal to the whole image gives the same.
    p.Region = RECT{0, 0, 64, 48};
    EXPECT_TRUE(SameImage(Apply(lce, source, p), out)) << bits;
  }
}

TEST_F(LocalContrastTest, PixelRulesPerFormat) {
  std::vector<double> half(256, 0.5), two(256, 2.0);
  struct Case {
    int bits;
    std::vector<int> value;
    std::vector<double>* white;
    std::vector<double>* black;
    int colorMix;
    std::vector<int> expected;
  } cases[] = {
      // 2p - 255 on grey: 255 stays, 127 and below go to 0.
      {8, {255}, nullptr, &two, 100, {255}},
      {8, {200}, nullptr, &two, 100, {145}},
      {8, {127}, nullptr, &two, 100, {0}},
      // Black gains at or below 1: the grey paths subtract the negative offset, colour paths none.
      {8, {200}, nullptr, &half, 100, {228}},
      {24, {200, 100, 50}, nullptr, &half, 100, {100, 50, 25}},
      {16, {40000}, nullptr, &two, 100, {14465}},
      // 64-bit with the colour mix at 100 subtracts T0 straight away.
      {64, {60000, 40000, 30000}, nullptr, &two, 100, {54465, 14465, 0}},
      // Y' = 0 with an offset: every channel ends at 0.
      {64, {0, 0, 1, 65535}, nullptr, &two, 50, {0, 0, 0, 65535}},
      {24, {20, 200, 100}, &two, nullptr, 0, {0, 0, 0}},
  };
  for (const Case& c : cases) {
    CDIBHandle source = Make(8, 8, c.bits, c.bits == 16);
    Fill(source, c.value);
    CLocalContrastEnhancement lce;
    LocalContrastParams p = Params(2);
    if (c.white) p.WhiteGains = *c.white;
    if (c.black) p.BlackGains = *c.black;
    p.ColorMix = c.colorMix;
    CDIBHandle out = Run(lce, source, p);
    ASSERT_FALSE(out.IsNull()) << c.bits;
    for (size_t k = 0; k < c.expected.size(); ++k) {
      const int got = c.bits == 16 || c.bits == 64 ? Pixel16(out, 3, 3)[k] : Pixel(out, 3, 3)[k];
      if (c.bits == 24 && c.colorMix == 0) {
        // Colour mix 0 with white gain 2: luminance-only change, more than the source.
        EXPECT_GT(got, c.value[k]) << k;
        continue;
      }
      EXPECT_EQ(got, c.expected[k]) << c.bits << " sample " << k << " value " << c.value[0];
    }
  }
}

TEST_F(LocalContrastTest, NegativeGainsClampAndTheRowGoesOn) {
  // Left half dark, right half bright; a negative white gain for the dark levels.
  CDIBHandle source = Make(64, 8, 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 64; ++x) {
      BYTE* px = Pixel(source, x, y);
      px[0] = px[1] = px[2] = x < 32 ? 30 : 220;
    }
  CLocalContrastEnhancement lce;
  LocalContrastParams p = Params(2);
  p.LevelSourceMode = 0;
  for (int k = 0; k < 128; ++k) p.WhiteGains[k] = -1.0;
  CDIBHandle out = Run(lce, source, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel(out, 2, 4)[1], 0);
  EXPECT_EQ(Pixel(out, 60, 4)[1], 220);
}

TEST_F(LocalContrastTest, ShowClippingAndHistograms) {
  CDIBHandle source = Make(32, 8, 24);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 32; ++x) {
      BYTE* px = Pixel(source, x, y);
      px[0] = px[1] = px[2] = x < 16 ? 40 : 200;
    }
  CLocalContrastEnhancement lce;
  LocalContrastParams p = Params(2);
  p.LevelSourceMode = 0;
  p.ShowClipping = 1;
  for (int k = 0; k < 128; ++k) p.BlackGains[k] = 3.0;  // crushes the dark half
  for (int k = 128; k < 256; ++k) p.WhiteGains[k] = 3.0;  // blows the bright half
  CDIBHandle out = Run(lce, source, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(std::vector<int>(Pixel(out, 2, 3), Pixel(out, 2, 3) + 3), (std::vector<int>{0, 255, 0}));
  EXPECT_EQ(std::vector<int>(Pixel(out, 29, 3), Pixel(out, 29, 3) + 3), (std::vector<int>{0, 0, 255}));

  // The 16-bit grey output histogram counts the values from 65408 up in its last bin.
  CDIBHandle white16 = Make(10, 10, 16, true);
  Fill(white16, {65535});
  lce.SetCollectOutputHistogram(1);
  ASSERT_FALSE(Run(lce, white16, p).IsNull());
  EXPECT_EQ(lce.GetOutputHistogram()[255], 100);
  lce.SetCollectInputHistograms(1);
  ASSERT_EQ(lce.ComputeLocalLevels(white16, 3, 3, 0, 2, 0, nullptr, nullptr, 0, 1, nullptr), 1);
  EXPECT_EQ(lce.GetInputHistogram()[255], 100);
  EXPECT_EQ(lce.GetBlackJointHistogram()[255 * 256 + 255], 100u);
}

TEST_F(LocalContrastTest, GainVectorsAndRegionsAreChecked) {
  CDIBHandle source = Make(16, 16, 24);
  Pattern(source);
  CLocalContrastEnhancement lce;
  LocalContrastParams p = Params(2);
  p.WhiteGains.resize(100);
  EXPECT_TRUE(Run(lce, source, p).IsNull());
  p.WhiteGains.clear();
  EXPECT_THROW(Run(lce, source, p), std::out_of_range);
  p = Params(2);
  for (RECT bad : {RECT{-1, 0, 4, 4}, RECT{0, 0, 17, 4}, RECT{5, 0, 2, 4}}) {
    p.Region = bad;
    EXPECT_TRUE(Run(lce, source, p).IsNull());
  }
  p.Region = RECT{4, 2, 12, 10};
  CDIBHandle part = Run(lce, source, p);
  ASSERT_FALSE(part.IsNull());
  EXPECT_EQ(part->GetWidth(), 8);
  EXPECT_EQ(0, std::memcmp(Pixel(part, 0, 0), Pixel(source, 4, 2), 24));
}

TEST_F(LocalContrastTest, CachedMapsKeysTokensAndStretch) {
  CDIBHandle source = Make(40, 30, 24);
  Picture(source);
  CLocalContrastEnhancement lce;
  ASSERT_EQ(lce.ComputeLocalLevels(source, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, nullptr), 1);
  const CDIB* first = lce.GetBlackMap().Get();
  ASSERT_EQ(lce.ComputeLocalLevels(source, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, nullptr), 1);
  EXPECT_EQ(lce.GetBlackMap().Get(), first);
  // Another size without a token recomputes.
  CDIBHandle other = Make(20, 30, 24);
  Picture(other);
  ASSERT_EQ(lce.ComputeLocalLevels(other, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, nullptr), 1);
  EXPECT_EQ(lce.GetBlackMap()->GetWidth(), 20);
  // A token: equal tokens reuse, another recomputes.
  const uint64_t token = 77, token2 = 78;
  ASSERT_EQ(lce.PrepareLocalLevels(source, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, &token), 1);
  const CDIB* tokened = lce.GetBlackMap().Get();
  ASSERT_EQ(lce.PrepareLocalLevels(source, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, &token), 1);
  EXPECT_EQ(lce.GetBlackMap().Get(), tokened);
  ASSERT_EQ(lce.PrepareLocalLevels(source, 8, 4, 1, 2, 0, nullptr, nullptr, 0, 1, &token2), 1);
  EXPECT_EQ(lce.GetToken(), token2);
  // Keep-caches off always recomputes and forgets the token.
  lce.SetKeepCaches(0);
  EXPECT_EQ(lce.GetToken(), 0u);
  EXPECT_TRUE(lce.GetBlackMap().IsNull());
  // Stretch: a flat map becomes 128 everywhere.
  CDIBHandle flat = Make(12, 12, 8);
  Fill(flat, {90});
  ASSERT_EQ(lce.ComputeLocalLevels(flat, 3, 3, 0, 2, 1, nullptr, nullptr, 0, 1, nullptr), 1);
  EXPECT_EQ(Plane(lce.GetWhiteMap()), std::vector<BYTE>(144, 128));
  // A failed computation leaves no maps.
  EXPECT_EQ(lce.ComputeLocalLevels(source, 8, 4, 1, 2, 0, CancelAlways, nullptr, 0, 1, nullptr), 0);
  EXPECT_TRUE(lce.GetWhiteMap().IsNull());
}

TEST_F(LocalContrastTest, DebugSwitchOfTheTuningFileReturnsALevelMap) {
  CDIBHandle source = Make(24, 16, 24);
  Fill(source, {10, 60, 180});
  CLocalContrastEnhancement lce;
  LocalContrastParams p = Params(3);
  UseTuningFile("[LocalLevels]\nDebug=1\n");
  CDIBHandle map = Run(lce, source, p);
  ASSERT_FALSE(map.IsNull());
  EXPECT_EQ(map->GetBitCount(), 8);
  EXPECT_EQ(*Pixel(map, 5, 5), 10);
  EXPECT_TRUE(lce.GetBlackMap().IsNull());
  UseTuningFile("[LocalLevels]\nDebug=2\n");
  EXPECT_EQ(*Pixel(Run(lce, source, p), 5, 5), 180);
  UseTuningFile("[LocalLevels]\nDebug=0\n");
  EXPECT_EQ(Run(lce, source, p)->GetBitCount(), 24);
}

TEST_F(LocalContrastTest, ApplyIsTheSameOnAnyThreads) {
  for (int bits : {8, 16, 24, 32, 64}) {
    CDIBHandle source = Make(300, 240, bits, bits == 16);
    Picture(source);
    LocalContrastParams p = Params(30);
    for (int k = 0; k < 256; ++k) {
      p.WhiteGains[k] = 1.0 + (255 - k) / 300.0;
      p.BlackGains[k] = 1.0 + k / 600.0;
    }
    p.ColorMix = 70;
    p.Brighten = 20;
    p.SCurve = 30;
    p.LogCurve = bits == 24;
    p.UseGainTable = bits == 32;
    ExpectSameOnAnyThreads([&] {
      CLocalContrastEnhancement lce;
      return Apply(lce, source, p);
    });
  }
}
