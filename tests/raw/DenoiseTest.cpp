/*
 * Checks non-local means denoising, from a single averaging level up to the pyramid filter, its
 * caches and its GPU route. Synthetic planes and charts are built from coordinates or seeded
 * noise, so each run sees the same pixels. The level function rewrites its plane in place and is
 * held to exact equality with a slow pair-by-pair model, while the pyramid filter is judged by
 * statistics: noise falls, steps keep their height, alpha survives. State kept between runs is
 * probed by reusing one filter object and comparing with a fresh one or counting progress calls.
 */
#include <algorithm>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

#include "D2DEffectDenoise.h"
#include "FilterTestBase.h"
#include "LumaChromaConverter.h"
#include "NLMDenoiseLevel.h"
#include "PlaneDenoise.h"
#include "PyramidNLMDenoise.h"

namespace {

// Supplies the test pictures, the measurements on them and a counting progress callback.
// Coordinates need care: the pixel accessors and Sample take x before y, whereas the value
// functions are called with y first.
class DenoiseTest : public FilterTest {
 protected:
  // Builds a one-channel plane of bytes or, for 16 bits, words. The value is narrowed without
  // clamping, so the function passed in must stay within the range of that depth.
  CDIBHandle Plane(int w, int h, int bits, const std::function<int(int, int)>& value) {
    CDIBHandle p = Make(w, h, bits, bits == 16);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        if (bits == 16)
          Pixel16(p, x, y)[0] = WORD(value(y, x));
        else
          Pixel(p, x, y)[0] = BYTE(value(y, x));
      }
    return p;
  }
  static int Sample(const CDIBHandle& p, int x, int y) {
    return p->GetBitCount() == 16 ? Pixel16(p, x, y)[0] : Pixel(p, x, y)[0];
  }
  // A 24-bit chart: four flat patches, the right half brighter by a step, seeded noise of sigma 8.
  CDIBHandle Chart(int bits, unsigned seed, double sigma = 8.0) {
    CDIBHandle h = Make(128, 128, bits);
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0.0, sigma);
    // Four 16-bit words per pixel at 64 bits, bytes otherwise; step 2 selects the word accessor
    // below.
    const int step = bits / 8 == 8 ? 2 : 1;
    for (int y = 0; y < 128; ++y)
      for (int x = 0; x < 128; ++x)
        for (int c = 0; c < 3; ++c) {
          // Example: x = 70, y = 10, c = 2 gives 170 + 0 + 20 = 190. The bases run from 70 to 210,
          // far enough from 0 and 255 that clamping hardly distorts noise of sigma 8.
          const int base = (x < 64 ? 70 : 170) + (y < 64 ? 0 : 20) + 10 * c;
          const int v = std::clamp(int(std::lround(base + noise(random))), 0, 255);
          // The factor 257 maps 255 to exactly 65535; PatchSigma divides by it again to compare
          // all depths in 8-bit units.
          if (step == 2)
            Pixel16(h, x, y)[c] = WORD(v * 257);
          else
            Pixel(h, x, y)[c] = BYTE(v);
        }
    // The fourth channel gets a gradient rather than a constant, so a filter that smoothed,
    // shifted or overwrote alpha would be noticed.
    if (bits == 32)
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) Pixel(h, x, y)[3] = BYTE((x * 2 + y) & 0xFF);
    if (bits == 64)
      for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) Pixel16(h, x, y)[3] = WORD(x * 500 + y);
    return h;
  }
  // The standard deviation of channel c over the inner part of one patch (8-bit units).
  static double PatchSigma(const CDIBHandle& h, int x0, int y0, int c) {
    double sum = 0, squares = 0;
    int n = 0;
    // Leaves out 12 pixels on each side of the 64-pixel patch, so the 40 x 40 sample holds noise
    // alone and not the steps between patches.
    for (int y = y0 + 12; y < y0 + 52; ++y)
      for (int x = x0 + 12; x < x0 + 52; ++x, ++n) {
        const double v = h->GetBitCount() == 64 ? Pixel16(h, x, y)[c] / 257.0 : Pixel(h, x, y)[c];
        sum += v;
        squares += v * v;
      }
    // Mean of the squares minus the square of the mean, over n = 1600 samples.
    return std::sqrt(squares / n - (sum / n) * (sum / n));
  }
  // Rows 10 to 53 stay inside the upper patches, so the vertical step at row 64 does not enter the
  // mean. Reads bytes, hence not usable on 64-bit images.
  static double Mean(const CDIBHandle& h, int x0, int x1, int c) {
    double sum = 0;
    int n = 0;
    for (int y = 10; y < 54; ++y)
      for (int x = x0; x < x1; ++x, ++n) sum += Pixel(h, x, y)[c];
    return sum / n;
  }
  static CPyramidNLMDenoiseParams Params(float luma, float color) {
    CPyramidNLMDenoiseParams p;
    p.Strengths[denoise::kLuma] = luma;
    p.Strengths[denoise::kColor] = color;
    return p;
  }
  CDIBHandle Copy(const CDIBHandle& h) {
    CDIBHandle c;
    m_factory->CopyDIB(c, h);
    return c;
  }
  // Counts its calls through the data pointer; returning 1 lets the run continue.
  static int32_t Count(void* data, int32_t, int32_t) {
    ++*static_cast<int*>(data);
    return 1;
  }
};

// Values from 108 to 148: the top byte of the hash modulo 41 gives 0 to 40, added to 108. It
// depends on the coordinates alone, so two planes built from it are identical.
int Noise8(int y, int x) { return 128 + int((unsigned(y * 131 + x * 71) * 2654435761u >> 24) % 41) - 20; }

// The level as defined, pair by pair: for every offset of the half disc the clipped patch sums
// of squared differences (with the partner clamped into the image), the map, and the pair
// updates, plain or over the inner windows; then the rounded mean mixed by the table.
std::vector<int> ReferenceLevel(const std::vector<int>& in, int W, int H, bool wide, float threshold, float strength,
                                float R, int r, bool spread, int tableMode) {
  // A 16-bit difference squared reaches 4294836225, which still fits 32 unsigned bits; the shift
  // by 8 then leaves room to add up a whole patch.
  const int shift = wide ? 8 : 0, maximum = wide ? 65535 : 255;
  const float scale = wide ? 524280.0f : 2040.0f, side = float(2 * r + 1);
  // The limit is for a full patch: threshold 0.6 at 8 bits with r = 2 gives 0.6 * 2040 * 25 =
  // 30600. Threshold 0 gives limit 0, which no patch sum can be below, so nothing is averaged.
  const auto limit = uint32_t(threshold * scale * (side * side) + 0.5f);
  float table[256];
  for (int k = 0; k < 256; ++k) {
    // Mode 0 lowers the weight towards bright values, mode 1 towards both ends of the range. With
    // strength 0.8 in mode 0, level 0 gives 1.2, capped to 1, and level 255 gives 0.6 * 0.8 =
    // 0.48.
    const float x = tableMode == 0 ? float(k) / 255.0f : std::fabs(float(k) - 127.5f) / 127.5f;
    table[k] = std::min(1.0f, (1.5f - 0.9f * x * x * x) * strength);
  }
  auto I = [&](int y, int x) { return int64_t(in[size_t(y) * W + x]); };
  // Sums and counts gather beside the untouched input, so each pair sees original values and the
  // order of the pairs does not affect the result.
  std::vector<int64_t> sum(in.size(), 0), count(in.size(), 0);
  const int Ri = int(std::ceil(R)), u = r - 1;
  for (int dy = -Ri; dy <= 0; ++dy)
    for (int dx = -Ri; dx <= Ri; ++dx) {
      // Offsets (0, 0) and those to its right are left out: each offset stands for its opposite
      // too, because a pair updates both of its pixels. Visiting both would count the pairs twice.
      if (dy == 0 && dx >= 0) break;
      // The disc uses the unrounded radius: with R = 2.5 the offset (1, 2) at 2.24 is in and (2,
      // 2) at 2.83 is out.
      if (!(std::sqrt(float(dx * dx + dy * dy)) <= R)) continue;
      auto e = [&](int y, int x) {
        const int64_t d = I(std::clamp(y + dy, 0, H - 1), std::clamp(x + dx, 0, W - 1)) - I(y, x);
        return uint32_t(uint32_t(d * d) >> shift);
      };
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          uint32_t box = 0;
          // Near a border the patch loses its outer rows and columns, but the limit is not reduced
          // to match. A corner patch with r = 2 sums 9 terms instead of 25 and so passes more
          // easily.
          for (int yy = std::max(0, y - r); yy <= std::min(H - 1, y + r); ++yy) {
            uint32_t row = 0;
            for (int xx = std::max(0, x - r); xx <= std::min(W - 1, x + r); ++xx) row += e(yy, xx);
            // At 8 bits a row sum saturates at 65535. For r = 2 and a threshold up to 1 the limit
            // is at most 51000, so a saturated row still rejects the patch.
            box += wide ? row : std::min<uint32_t>(row, 65535);
          }
          if (box >= limit) continue;
          // Each pixel receives the other's value, so one comparison serves both directions.
          auto pair = [&](int y2, int x2) {
            sum[size_t(y2) * W + x2] += I(y2 + dy, x2 + dx);
            sum[size_t(y2 + dy) * W + x2 + dx] += I(y2, x2);
            ++count[size_t(y2) * W + x2];
            ++count[size_t(y2 + dy) * W + x2 + dx];
          };
          // Plain mode credits only the patch centres, and only if the partner lies in the image.
          // With r = 1 the inner window is that single pixel, so spreading would give the same.
          if (!spread || r <= 1) {
            if (y + dy >= 0 && y + dy < H && x + dx >= 0 && x + dx < W) pair(y, x);
            continue;
          }
          // The bounds keep both the pixel and its partner inside the image. With r = 2 a match
          // credits up to 3 x 3 pairs, so one pair of pixels can be counted several times through
          // overlapping patches.
          for (int y2 = std::max({0, y - u, -dy}); y2 <= std::min({H - 1, y + u, H - 1 - dy}); ++y2)
            for (int x2 = std::max({0, x - u, -dx}); x2 <= std::min({W - 1, x + u, W - 1 - dx}); ++x2) pair(y2, x2);
        }
    }
  std::vector<int> out(in.size());
  for (size_t p = 0; p < in.size(); ++p) {
    // The pixel itself counts once, which keeps m above zero and leaves an unmatched pixel as it
    // was. Half of m rounds the quotient: v = 100 with two partners summing to 206 gives (306 + 1)
    // / 3 = 102.
    const int64_t v = in[p], m = count[p] + 1, a = (sum[p] + v + m / 2) / m;
    const float f = table[wide ? (a >> 8) : a];
    // The cast truncates towards zero, so a difference of -3 at full weight would become -2. The
    // separate case for f = 1 therefore takes the mean directly.
    const int64_t result = f != 1.0f ? v + int64_t(float(a - v) * f + 0.5f) : a;
    out[p] = int(std::clamp<int64_t>(result, 0, maximum));
  }
  return out;
}

}  // namespace

TEST_F(DenoiseTest, PatchAveragingLeavesWhatItMustAndSmoothsNoise) {
  // Unchanged cases reach that in different ways: equal values average to themselves, threshold 0
  // accepts no patch, and no offset other than zero lies within radius 0.9.
  struct Case {
    const char* name;
    int bits;
    std::function<int(int, int)> value;
    float threshold, radius;
    bool unchanged;
  } cases[] = {
      {"constant", 8, [](int, int) { return 90; }, 0.5f, 3.0f, true},
      {"constant 16", 16, [](int, int) { return 40000; }, 0.5f, 3.0f, true},
      {"threshold 0", 8, Noise8, 0.0f, 3.0f, true},
      {"radius below 1", 8, Noise8, 0.5f, 0.9f, true},
      {"noise", 8, Noise8, 0.8f, 3.0f, false},
      {"noise 16", 16, [](int y, int x) { return Noise8(y, x) * 256; }, 0.8f, 3.0f, false},
  };
  for (const Case& k : cases)
    for (int spread : {0, 1}) {
      CDIBHandle plane = Plane(40, 30, k.bits, k.value);
      // The level works in place, so the input has to be copied beforehand.
      CDIBHandle before = Copy(plane);
      ASSERT_EQ(NLMDenoiseLevel(plane, k.threshold, 1.0f, k.radius, 2, spread, 0, nullptr, nullptr, 0, 1), 1);
      if (k.unchanged) {
        EXPECT_TRUE(SameImage(plane, before)) << k.name;
        continue;
      }
      // The noise shrinks around its mean of 128.
      double spreadBefore = 0, spreadAfter = 0;
      const int scale = k.bits == 16 ? 256 : 1;
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) {
          spreadBefore += std::abs(Sample(before, x, y) / scale - 128);
          spreadAfter += std::abs(Sample(plane, x, y) / double(scale) - 128);
        }
      EXPECT_LT(spreadAfter, spreadBefore * 0.6) << k.name << " spread " << spread;
    }
}

TEST_F(DenoiseTest, LevelEqualsThePairByPairDefinition) {
  // Planes wide enough for several row bands on eight threads; both depths, plain and spread
  // pairs, both patch sizes and both mix tables.
  struct Case {
    int W, H, bits;
    float threshold, radius;
    int patch, spread, table;
  } cases[] = {{37, 23, 8, 0.6f, 3.0f, 2, 1, 0}, {37, 23, 16, 0.6f, 2.5f, 1, 0, 1}, {230, 210, 8, 0.5f, 3.2f, 2, 1, 0},
               {230, 210, 16, 0.7f, 2.0f, 1, 0, 1}, {230, 205, 8, 0.4f, 1.5f, 2, 0, 0}};
  for (const Case& k : cases) {
    const int scale = k.bits == 16 ? 257 : 1;
    // The step of 60 makes patches differ strongly across the middle, so rejection is exercised as
    // well as averaging. The largest value, 208 * 257 = 53456, still fits a WORD.
    auto value = [&](int y, int x) { return (Noise8(y, x) + (x > k.W / 2 ? 60 : 0)) * scale; };
    std::vector<int> in;
    for (int y = 0; y < k.H; ++y)
      for (int x = 0; x < k.W; ++x) in.push_back(value(y, x));
    const std::vector<int> expected =
        ReferenceLevel(in, k.W, k.H, k.bits == 16, k.threshold, 0.8f, k.radius, k.patch, k.spread != 0, k.table);
    // The expected plane is computed once; one thread and eight must both match it exactly, so a
    // seam between bands would show as wrong pixels.
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      CDIBHandle plane = Plane(k.W, k.H, k.bits, value);
      ASSERT_EQ(NLMDenoiseLevel(plane, k.threshold, 0.8f, k.radius, k.patch, k.spread, k.table, nullptr, nullptr, 0, 1), 1);
      int wrong = 0;
      for (int y = 0; y < k.H; ++y)
        for (int x = 0; x < k.W; ++x) wrong += Sample(plane, x, y) != expected[size_t(y) * k.W + x];
      EXPECT_EQ(wrong, 0) << k.W << "x" << k.H << " bits " << k.bits << " threads " << threads;
    }
  }
}

TEST_F(DenoiseTest, SearchRadiusIsCappedAndTheCallbackStopsALevel) {
  CDIBHandle capped = Plane(24, 24, 8, Noise8), reference = Plane(24, 24, 8, Noise8);
  ASSERT_EQ(NLMDenoiseLevel(capped, 0.8f, 1.0f, 1.0e6f, 2, 1, 0, nullptr, nullptr, 0, 1), 1);
  ASSERT_EQ(NLMDenoiseLevel(reference, 0.8f, 1.0f, kMaxSearchRadius, 2, 1, 0, nullptr, nullptr, 0, 1), 1);
  EXPECT_TRUE(SameImage(capped, reference));
  CDIBHandle stopped = Plane(24, 24, 8, Noise8);
  // A level reports 1 when it has run through and 0 when the callback stopped it.
  EXPECT_EQ(NLMDenoiseLevel(stopped, 0.8f, 1.0f, 3.0f, 2, 1, 0, &CancelAlways, nullptr, 0, 1), 0);
}

TEST_F(DenoiseTest, PyramidLevelsFollowTheSmallerSide) {
  const int cases[][2] = {{1, 1}, {3, 1}, {4, 2}, {7, 2}, {8, 3}, {15, 3}, {16, 4}, {1000, 4}};
  // A level is added at side 4, 8 and 16, then the count stays at 4, the third argument, even for
  // side 1000. The other side, 2000, does not matter as long as it is the larger.
  for (const auto& k : cases) EXPECT_EQ(PyramidLevelCount(k[0], 2000, 4), k[1]) << k[0];
}

TEST_F(DenoiseTest, GammaPlanesRoundTrip) {
  // The weights are set before the tables are built, and both come before any conversion.
  CLumaChromaConverter converter;
  converter.SetLumaWeights();
  converter.BuildTables();
  // Neutral greys: both differences neutral, each channel back as itself or one more.
  std::vector<BYTE> row(256 * 3), back(256 * 3);
  for (int v = 0; v < 256; ++v) row[size_t(v) * 3] = row[size_t(v) * 3 + 1] = row[size_t(v) * 3 + 2] = BYTE(v);
  std::vector<WORD> y(256), cb(256), cr(256);
  converter.ToPlanes8(row.data(), 256, 3, y.data(), cb.data(), cr.data());
  converter.FromPlanes8(y.data(), cb.data(), cr.data(), 256, 3, back.data(), 7);
  for (int v = 0; v < 256; ++v) {
    EXPECT_EQ(cb[size_t(v)], 32768) << v;
    EXPECT_EQ(cr[size_t(v)], 32768) << v;
    for (int c = 0; c < 3; ++c) {
      const int out = back[size_t(v) * 3 + c];
      // The bound at 255 keeps white from wrapping round to black in the expectation.
      EXPECT_TRUE(out == v || out == std::min(v + 1, 255)) << v << " " << out;
    }
  }
  // 16-bit colours come back within a quarter of an 8-bit step (the halved differences lose the
  // lowest bits of strongly saturated colours).
  std::vector<WORD> colours = {0, 0, 0, 1, 65535, 65535, 65535, 7, 30000, 12000, 50000, 9, 1000, 64000, 200, 3};
  std::vector<WORD> again(colours.size());
  std::vector<WORD> py(4), pcb(4), pcr(4);
  converter.ToPlanes16(colours.data(), 4, py.data(), pcb.data(), pcr.data());
  converter.FromPlanes16(py.data(), pcb.data(), pcr.data(), 4, again.data());
  // Every fourth word is a pixel's fourth channel, which the three planes do not carry, so it is
  // not compared.
  for (size_t i = 0; i < colours.size(); ++i)
    if (i % 4 != 3) {
      EXPECT_LE(std::abs(int(again[i]) - int(colours[i])), 64) << i;
    }
}

TEST_F(DenoiseTest, NoiseFallsAndTheStepKeepsItsHeight) {
  for (int bits : {24, 32, 64}) {
    CDIBHandle chart = Chart(bits, 11);
    CDIBHandle original = Copy(chart);
    CPyramidNLMDenoise filter;
    CPyramidNLMDenoiseParams p = Params(0.7f, 0.7f);
    CDIBHandle out = Apply(filter, chart, p);
    ASSERT_FALSE(out.IsNull()) << bits;
    for (int c = 0; c < 3; ++c)
      for (int patch = 0; patch < 4; ++patch) {
        // Bit 0 of the patch number picks the left or right half, bit 1 the upper or lower.
        const int x0 = (patch & 1) * 64, y0 = (patch >> 1) * 64;
        EXPECT_LT(PatchSigma(out, x0, y0, c), PatchSigma(original, x0, y0, c) / 2.0) << bits << " " << c;
      }
    if (bits != 64) {
      for (int c = 0; c < 3; ++c) {
        // The two column ranges lie equally far from the step at x = 64 and leave a few pixels
        // beside it out. Their means differ by about 100, so the tolerance is about 5 levels.
        const double before = Mean(original, 68, 90, c) - Mean(original, 38, 60, c);
        const double after = Mean(out, 68, 90, c) - Mean(out, 38, 60, c);
        EXPECT_NEAR(after, before, 0.05 * before) << bits;
      }
    }
    // Alpha passes untouched.
    if (bits == 32) {
      EXPECT_EQ(Pixel(out, 10, 20)[3], BYTE((10 * 2 + 20) & 0xFF));
    }
    if (bits == 64) {
      EXPECT_EQ(Pixel16(out, 10, 20)[3], WORD(10 * 500 + 20));
    }
  }
}

TEST_F(DenoiseTest, GreyImagePassesWithoutLumaAndIsDenoisedWithIt) {
  CDIBHandle grey = Plane(64, 64, 8, Noise8);
  CDIBHandle before = Copy(grey);
  CPyramidNLMDenoise filter;
  CPyramidNLMDenoiseParams off = Params(0.0f, 0.5f);
  CDIBHandle same = Apply(filter, grey, off);
  ASSERT_FALSE(same.IsNull());
  EXPECT_TRUE(SameImage(same, before));
  CPyramidNLMDenoiseParams on = Params(0.8f, 0.0f);
  CDIBHandle out = Apply(filter, grey, on);
  ASSERT_FALSE(out.IsNull());
  EXPECT_FALSE(SameImage(out, before));
  EXPECT_TRUE(SameImage(grey, before));  // not in place: the source stays
}

TEST_F(DenoiseTest, DetailMaskAndPreservation) {
  CDIBHandle chart = Chart(24, 5);
  CPyramidNLMDenoise filter;
  CPyramidNLMDenoiseParams p = Params(0.8f, 0.3f);
  p.Detail = 0.3f;
  p.Levels[denoise::kShowDetailMask] = 1;
  CDIBHandle mask = Apply(filter, chart, p);
  ASSERT_FALSE(mask.IsNull());
  EXPECT_EQ(mask->GetFormat(), DIB_FORMAT_BGR24);
  // Bright along the step, dark inside the patches.
  EXPECT_GT(Pixel(mask, 64, 30)[0], Pixel(mask, 30, 30)[0]);

  p.Levels[denoise::kShowDetailMask] = 0;
  CPyramidNLMDenoise plain;
  // Same strengths without detail, run on a filter of its own so that nothing from the mask run
  // can take part.
  CPyramidNLMDenoiseParams without = Params(0.8f, 0.3f);
  CDIBHandle preserved = Apply(filter, chart, p), denoised = Apply(plain, chart, without);
  ASSERT_FALSE(preserved.IsNull());
  ASSERT_FALSE(denoised.IsNull());
  EXPECT_FALSE(SameImage(preserved, denoised));
  // A 2 x 2 image has no interior: nothing to blend, the run still succeeds.
  CDIBHandle tiny = Make(2, 2, 24);
  Pattern(tiny);
  EXPECT_FALSE(Apply(filter, tiny, p).IsNull());
}

TEST_F(DenoiseTest, ChromaOfOneRunNeverServesAnotherPicture) {
  // The pictures differ in seed and noise level, so chroma left over from the first would visibly
  // change the second result.
  CDIBHandle first = Chart(24, 1), second = Chart(24, 2, 20.0);
  CPyramidNLMDenoise kept, fresh;
  CPyramidNLMDenoiseParams p = Params(0.7f, 0.9f);
  ASSERT_FALSE(Apply(kept, first, p).IsNull());
  CDIBHandle a = Apply(kept, second, p), b = Apply(fresh, second, p);
  EXPECT_TRUE(SameImage(a, b));
}

TEST_F(DenoiseTest, CachesAnswerOnlyTheSameInputAndSettings) {
  CDIBHandle first = Chart(24, 1), second = Chart(24, 2);
  CPyramidNLMDenoise filter;
  filter.SetKeepCaches(1);
  CPyramidNLMDenoiseParams p = Params(0.8f, 0.5f);
  p.Extra2 = 1;
  p.Detail = 0.3f;
  int calls = 0;
  // Progress calls stand in for work done: a run answered from the caches makes none.
  p.Progress = &Count;
  p.ProgressData = &calls;
  struct Step {
    const char* name;
    const CDIBHandle* image;
    std::function<void(CPyramidNLMDenoiseParams&)> change;
    bool recomputed;
  } steps[] = {{"first", &first, [](CPyramidNLMDenoiseParams&) {}, true},
               {"again", &first, [](CPyramidNLMDenoiseParams&) {}, false},
               {"detail only", &first, [](CPyramidNLMDenoiseParams& q) { q.Detail = 0.4f; }, false},
               {"other picture", &second, [](CPyramidNLMDenoiseParams&) {}, true},
               {"luma", &second, [](CPyramidNLMDenoiseParams& q) { q.Strengths[denoise::kLuma] = 0.9f; }, true}};
  CDIBHandle last;
  for (const Step& s : steps) {
    // Changes accumulate in p: the detail of 0.4 stays in force for the later steps, and each step
    // is compared with the run just before it.
    s.change(p);
    calls = 0;
    CDIBHandle out = Apply(filter, *s.image, p);
    ASSERT_FALSE(out.IsNull()) << s.name;
    EXPECT_EQ(calls > 0, s.recomputed) << s.name;
    if (std::string(s.name) == "again") {
      EXPECT_TRUE(SameImage(out, last));
    }
    last = out;
  }
  // Without keeping, the caches are cleared.
  filter.SetKeepCaches(0);
  calls = 0;
  // Picture and settings equal those of the last step, so calls here can only mean that the stored
  // results were dropped.
  ASSERT_FALSE(Apply(filter, second, p).IsNull());
  EXPECT_GT(calls, 0);
}

TEST_F(DenoiseTest, GpuRouteRunsTheDenoiseEffect) {
  // useGpu hands the picture to the Denoise effect with the amounts, size and scale: the same
  // pixels as the effect drawn over it directly, and less noise on the patches.
  CDIBHandle chart = Chart(32, 11);
  // Replaces the alpha gradient from Chart with full opacity.
  for (int y = 0; y < 128; ++y)
    for (int x = 0; x < 128; ++x) Pixel(chart, x, y)[3] = 255;
  CPyramidNLMDenoiseParams p = Params(0.7f, 0.5f);
  p.Strengths[denoise::kScale] = 1.0f;
  p.Extra1 = 1;
  CPyramidNLMDenoise filter;
  const CDIBHandle out = Apply(filter, chart, p);
  ASSERT_FALSE(out.IsNull());
  const CDIBHandle direct = RunEffectDirectly<CD2DEffectDenoise>(chart, [](ID2D1Effect* effect) {
    effect->SetValue(CD2DEffectDenoise::kLumaAmountProperty, 0.7f);
    effect->SetValue(CD2DEffectDenoise::kColorAmountProperty, 0.5f);
    // The size is that of the chart, in pixels; it must follow if the chart's dimensions change.
    effect->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{128.0f, 128.0f});
    effect->SetValue(CD2DEffectDenoise::kScaleProperty, 1.0f);
  });
  ASSERT_FALSE(direct.IsNull());
  EXPECT_TRUE(SameImage(out, direct));
  EXPECT_LT(PatchSigma(out, 0, 0, 1), PatchSigma(chart, 0, 0, 1) * 0.8);
}
