#include "ResampleHighQuality.h"

#include <cmath>

#include "FilterTestBase.h"
#include "Resample.h"

using ResampleHighQualityTest = FilterTest;

namespace {

float CatmullRom(float t) {
  if (t < 1.0f) return (1.5f * t - 2.5f) * t * t + 1.0f;
  if (t < 2.0f) return ((-0.5f * t + 2.5f) * t - 4.0f) * t + 2.0f;
  return 0.0f;
}

// The area mode as its rule states it, pixel by pixel: S = sum over the window's rows of wy x (sum
// over its columns of wx x sample), T the same of the weights.
CDIBHandle ReferenceArea(const CDIBHandle& source, const CDIBHandle& dest) {
  const bool wide = source->GetBitCount() == 64;
  const int step = wide ? 4 : 3, sw = source->GetWidth(), sh = source->GetHeight();
  const int dw = dest->GetWidth(), dh = dest->GetHeight();
  const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
  const float rx = std::min(std::min(2.0f * float(sw) / float(dw), float(sw) * 0.5f - 1.0f), 16.0f);
  const float ry = std::min(std::min(2.0f * float(sh) / float(dh), float(sh) * 0.5f - 1.0f), 16.0f);
  auto weight = [&](float d, float r) {
    const int k = int(d * 512.0f / r);
    if (k >= 512) return 0.0f;
    const float v = CatmullRom(float(k) / 256.0f);
    return wide ? v : float(int(v * 1024.0f + 0.5f));
  };
  auto sample = [&](int y, int x, int ch) {
    return wide ? float(reinterpret_cast<const WORD*>(source->GetScanLine(y))[x * 4 + ch])
                : float(source->GetScanLine(y)[x * 3 + ch]);
  };
  for (int r = 0; r < dh; ++r) {
    const float y = float(r) * sy;
    const int y0 = std::max(int(y - ry) + 1, 0), y1 = std::min(int(y + ry), sh - 1);
    for (int c = 0; c < dw; ++c) {
      const float x = float(c) * sx;
      const int x0 = std::max(int(x - rx) + 1, 0), x1 = std::min(int(x + rx), sw - 1);
      for (int ch = 0; ch < 3; ++ch) {
        float S = 0.0f, T = 0.0f;
        for (int yy = y0; yy <= y1; ++yy) {
          const float wy = weight(std::fabs(float(yy) - y), ry);
          float inner = 0.0f, innerT = 0.0f;
          for (int xx = x0; xx <= x1; ++xx) {
            const float wx = weight(std::fabs(float(xx) - x), rx);
            inner = inner + wx * sample(yy, xx, ch);
            innerT = innerT + wx;
          }
          S = S + wy * inner;
          T = T + wy * innerT;
        }
        const float v = S * (1.0f / T) + 0.5f;
        const float max = wide ? 65535.0f : 255.0f;
        const int stored = int(v < 1.0f ? 0.0f : v > max ? max : v);
        if (wide)
          reinterpret_cast<WORD*>(dest->GetScanLine(r))[c * 4 + ch] = WORD(stored);
        else
          dest->GetScanLine(r)[c * 3 + ch] = BYTE(stored);
      }
      if (wide) reinterpret_cast<WORD*>(dest->GetScanLine(r))[c * 4 + 3] = 0;
    }
  }
  (void)step;
  return dest;
}

// The known members of the Mitchell-Netravali family the sharpness selects.
float Known(float s, float t) {
  if (s == 0.0f) return t < 1 ? 0.5f * t * t * t - t * t + 2.0f / 3.0f : t < 2 ? (2 - t) * (2 - t) * (2 - t) / 6.0f : 0;
  if (s == 1.5f) return CatmullRom(t);
  return t < 1 ? (7 * t * t * t - 12 * t * t + 16.0f / 3.0f) / 6.0f
               : t < 2 ? (-7.0f / 3.0f * t * t * t + 12 * t * t - 20 * t + 32.0f / 3.0f) / 6.0f : 0;
}

// The cubic mode of the scale pass of a 24-bit image: 5 x 5 taps in 10-bit weights.
CDIBHandle ReferenceCubic(const CDIBHandle& source, const CDIBHandle& dest, float s) {
  const int sw = source->GetWidth(), sh = source->GetHeight(), dw = dest->GetWidth(), dh = dest->GetHeight();
  const float sx = float(sw) / float(dw), sy = float(sh) / float(dh);
  auto taps = [&](float pos, int n, int* index, int* weight) {
    const int X = std::clamp(int(std::floor(pos + 0.5f)), 0, n - 1);
    const int offsets[5] = {0, -1, 1, -2, 2};
    for (int k = 0; k < 5; ++k) {
      index[k] = std::clamp(X + offsets[k], 0, n - 1);
      weight[k] = int(Known(s, std::fabs(pos - float(X + offsets[k]))) * 1024.0f + 0.5f);
    }
  };
  for (int r = 0; r < dh; ++r) {
    int ri[5], rw[5];
    taps(float(r) * sy + (sy - 1.0f) * 0.5f, sh, ri, rw);
    for (int c = 0; c < dw; ++c) {
      int ci[5], cw[5];
      taps(float(c) * sx + (sx - 1.0f) * 0.5f, sw, ci, cw);
      for (int ch = 0; ch < 3; ++ch) {
        int64_t sum = 0;
        for (int k = 0; k < 5; ++k) {
          int64_t line = 0;
          for (int m = 0; m < 5; ++m) line += int64_t(cw[m]) * source->GetScanLine(ri[k])[ci[m] * 3 + ch];
          sum += rw[k] * line;
        }
        const int64_t v = sum / 1048576;
        dest->GetScanLine(r)[c * 3 + ch] = BYTE(v < 1 ? 0 : v > 255 ? 255 : v);
      }
    }
  }
  return dest;
}

// A 24-bit picture with a sharp vertical edge: 40 on the left, 200 on the right.
CDIBHandle Edge(FilterTest& t, int w, int h, int at) {
  (void)t;
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, w, h, 24);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) std::memset(image->GetScanLine(y) + 3 * x, x < at ? 40 : 200, 3);
  return image;
}

int HQ(const CDIBHandle& source, const CDIBHandle& dest, float sharpness = 1.0f, int hue = 0,
       FilterProgressCallback progress = nullptr, void* data = nullptr) {
  return ResampleHighQuality(source, dest, sharpness, hue, progress, data);
}

}  // namespace

TEST_F(ResampleHighQualityTest, AreaModeMatchesTheNestedSums) {
  struct Case {
    int bits, sw, sh, dw, dh;
  };
  // Radii 3 (60 to 40), 16 (100 to 10, held), 2.8 across and 2 along (a mild height, a strong width);
  // targets wider than one column group (the last one partial), and a reduction so strong along
  // that the strips are held short, on one thread and on a team.
  for (const Case& c : {Case{24, 60, 60, 40, 40}, Case{24, 100, 100, 10, 10}, Case{24, 90, 70, 30, 50},
                        Case{64, 60, 45, 20, 30}, Case{64, 100, 100, 10, 10}, Case{24, 1100, 300, 300, 60},
                        Case{24, 600, 3000, 270, 20}, Case{64, 700, 200, 260, 50}}) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits " << c.sw << "x" << c.sh << " to " << c.dw << "x" << c.dh);
    CDIBHandle source = Make(c.sw, c.sh, c.bits);
    Pattern(source, unsigned(c.sw));
    const CDIBHandle expected = ReferenceArea(source, Make(c.dw, c.dh, c.bits));
    for (int threads : {1, 8}) {
      omp_set_num_threads(threads);
      CDIBHandle out = Make(c.dw, c.dh, c.bits);
      ASSERT_EQ(HQ(source, out), 1);
      EXPECT_TRUE(SameImage(out, expected)) << threads << " threads";
    }
  }
}

TEST_F(ResampleHighQualityTest, SharpnessChoosesTheCubic) {
  // 300 to 250 is a mild reduction: the cubic mode, whose weights follow the sharpness.
  CDIBHandle source = Make(30, 30, 24);
  Pattern(source, 2);
  for (float s : {0.0f, 1.0f, 1.5f}) {
    CDIBHandle out = Make(25, 25, 24);
    ASSERT_EQ(HQ(source, out, s), 1);
    EXPECT_TRUE(SameImage(out, ReferenceCubic(source, Make(25, 25, 24), s))) << s;
  }
  // A flat picture enlarged moves by at most one level (the rounded weights), and the refinement
  // leaves it alone.
  CDIBHandle flat = Make(20, 20, 24);
  for (int y = 0; y < 20; ++y) std::memset(flat->GetScanLine(y), 100, size_t(flat->GetStride()));
  CDIBHandle big = Make(50, 47, 24);
  ASSERT_EQ(HQ(flat, big, 0.0f), 1);
  EXPECT_TRUE(SameImage(big, ReferenceCubic(flat, Make(50, 47, 24), 0.0f)));
  for (int y = 0; y < 47; ++y)
    for (int x = 0; x < 150; ++x) ASSERT_NEAR(big->GetScanLine(y)[x], 100, 1);
}

TEST_F(ResampleHighQualityTest, RefinementRunsOnEnlargementsAndStaysBelowTheLocalMaximum) {
  CDIBHandle edge = Edge(*this, 20, 20, 10);
  struct Case {
    int dw, dh;
    bool refined;
  };
  // Wider and taller, or only taller: refined; wider but shorter: the scale pass alone.
  for (const Case& c : {Case{60, 60, true}, Case{20, 50, true}, Case{30, 16, false}}) {
    SCOPED_TRACE(testing::Message() << c.dw << "x" << c.dh);
    CDIBHandle out = Make(c.dw, c.dh, 24);
    ASSERT_EQ(HQ(edge, out), 1);
    CDIBHandle scaled = ReferenceCubic(edge, Make(c.dw, c.dh, 24), 1.0f);
    EXPECT_EQ(!SameImage(out, scaled), c.refined);
    // The scale pass may overshoot the edge; a refined value is held near the local maximum.
    for (int y = 0; y < c.dh; ++y)
      for (int x = 0; x < c.dw * 3; ++x)
        if (out->GetScanLine(y)[x] != scaled->GetScanLine(y)[x]) {
          ASSERT_LE(out->GetScanLine(y)[x], 201);
        }
  }
  // The colour classes only change coloured pixels: a grey picture is the same with them.
  CDIBHandle plain = Make(60, 60, 24), classes = Make(60, 60, 24);
  ASSERT_EQ(HQ(edge, plain, 1.0f, 0), 1);
  ASSERT_EQ(HQ(edge, classes, 1.0f, 1), 1);
  EXPECT_TRUE(SameImage(plain, classes));
  // A soft edge between two skin tones: refined at the plain threshold, below the skin class's.
  CDIBHandle skin = Make(20, 20, 24);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) {
      BYTE* p = Pixel(skin, x, y);
      const int lift = x < 10 ? 0 : 15;
      p[0] = BYTE(120 + lift), p[1] = BYTE(150 + lift), p[2] = BYTE(200 + lift);
    }
  ASSERT_EQ(HQ(skin, plain, 1.0f, 0), 1);
  ASSERT_EQ(HQ(skin, classes, 1.0f, 1), 1);
  EXPECT_FALSE(SameImage(plain, classes));
}

TEST_F(ResampleHighQualityTest, RefusedRunsAndCopies) {
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source);
  // Out-of-range sharpness, small sides and other bit counts fail instead of leaving the
  // destination unwritten.
  for (float s : {-0.1f, 1.6f, std::nanf("")}) EXPECT_EQ(HQ(source, Make(60, 45, 24), s), 0) << s;
  EXPECT_EQ(HQ(Make(7, 100, 24), Make(20, 200, 24)), 0);
  EXPECT_EQ(HQ(source, Make(7, 100, 24)), 0);
  EXPECT_EQ(HQ(source, Make(60, 45, 32)), 0);
  EXPECT_EQ(HQ(Make(40, 30, 32), Make(60, 45, 32)), 0);
  // Equal sizes give a copy.
  CDIBHandle same = Make(40, 30, 24);
  ASSERT_EQ(HQ(source, same), 1);
  EXPECT_TRUE(SameImage(same, source));
  // A cancel fails the run, in either pass; through the filter the result is empty.
  int calls = 0;
  std::vector<std::pair<int, int>> seen;
  ASSERT_EQ(HQ(source, Make(80, 60, 24), 1.0f, 0, &Record, &seen), 1);
  EXPECT_EQ(seen.back(), (std::pair<int, int>{300, 300}));
  for (int stopAt : {1, 61}) {
    calls = stopAt;
    EXPECT_EQ(HQ(source, Make(80, 60, 24), 1.0f, 0, &CancelOnCall, &calls), 0) << stopAt;
  }
  CResample filter;
  CResampleParams p;
  p.Width = 80, p.Height = 60, p.Method = 7, p.Sharpness = 2.0f;
  EXPECT_TRUE(Apply(filter, source, p).IsNull());
  p.Sharpness = 1.0f;  // the default
  EXPECT_FALSE(Apply(filter, source, p).IsNull());
}

TEST_F(ResampleHighQualityTest, ThreadsAndVectorFormsGiveTheSamePixels) {
  CDIBHandle source = Make(400, 300, 24);
  Picture(source);
  for (const auto& [w, h] : {std::pair{130, 90}, std::pair{450, 340}}) {
    auto run = [&] {
      CDIBHandle out = Make(w, h, 24);
      return HQ(source, out, 0.8f, 1) ? out : CDIBHandle();
    };
    if (w < 200) ExpectSameOnAnyThreads(run);
    omp_set_num_threads(1);
    filters::SetAvx2ForTesting(0);
    CDIBHandle portable = run();
    filters::SetAvx2ForTesting(1);
    EXPECT_TRUE(SameImage(portable, run()));
    filters::SetAvx2ForTesting(-1);
  }
}
