#include <cmath>
#include <climits>
#include <limits>
#include <vector>

#include "FilterTestBase.h"
#include "HybridNoiseRemoval.h"
#include "PlaneSmoothing.h"

using NoiseRemovalTest = FilterTest;

namespace {

// A flat grey image (8 or 16 bits) or colour image (24 or 64 bits) at `level` (8-bit units).
CDIBHandle Flat(int w, int h, int bits, int level) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, w, h, bits, 0, nullptr, nullptr, bits == 16 ? TRUE : FALSE);
  const bool wide = bits == 16 || bits == 64;
  for (int y = 0; y < h; ++y) {
    const int n = w * bits / (wide ? 16 : 8);
    for (int i = 0; i < n; ++i)
      if (wide)
        reinterpret_cast<WORD*>(image->GetScanLine(y))[i] = WORD(level * 257);
      else
        image->GetScanLine(y)[i] = BYTE(level);
  }
  return image;
}

// Sets every sample of a pixel (8-bit units; 16-bit samples get level * 257).
void SetPixel(const CDIBHandle& image, int x, int y, int level) {
  const int bits = image->GetBitCount();
  const bool wide = bits == 16 || bits == 64;
  const int samples = bits / (wide ? 16 : 8);
  for (int c = 0; c < samples; ++c)
    if (wide)
      reinterpret_cast<WORD*>(image->GetScanLine(y))[x * samples + c] = WORD(level * 257);
    else
      image->GetScanLine(y)[x * samples + c] = BYTE(level);
}

int Sample(const CDIBHandle& image, int x, int y) {
  const int bits = image->GetBitCount();
  if (bits == 16 || bits == 64) return reinterpret_cast<const WORD*>(image->GetScanLine(y))[x * bits / 16];
  return image->GetScanLine(y)[x * bits / 8];
}

}  // namespace

TEST_F(NoiseRemovalTest, HybridNoiseRemovalRemovesSpikesBelowItsThresholds) {
  // Filter lists: radii R/2, R/5, R/9, 1 with thresholds T/3, T/2, 2T, 10T.
  const HybridFilterList list = MakeHybridFilterList(20, 30);
  EXPECT_EQ(list.count, 4);
  EXPECT_EQ(std::vector<int>(list.radius, list.radius + 4), (std::vector<int>{10, 4, 2, 1}));
  EXPECT_EQ(std::vector<int>(list.threshold, list.threshold + 4), (std::vector<int>{10, 15, 60, 300}));
  CHybridNoiseRemoval filter;
  EXPECT_EQ(filter.GetFilterType(), 9);
  CHybridNoiseRemovalParams banded;
  banded.Radius = 9;
  EXPECT_EQ(filter.GetBandOverlap(100, &banded), 5);
  banded.Radius = 0;
  EXPECT_EQ(filter.GetBandOverlap(100, &banded), 0);

  // A spike of `deviation` levels on a flat image, radius 0 (only the radius-1 entry, threshold
  // 10 TL) and luma strength 0.03 (TL 3): removed below 30 levels, kept at 30 and above; a 16-bit
  // image has thresholds 256 times larger; strengths 0 change nothing.
  struct Case {
    int bits;
    int deviation;
    double strength;
    bool removed;
  };
  const Case cases[] = {{8, 20, 0.03, true},  {8, 30, 0.03, false}, {8, 20, 0.0, false},
                        {16, 20, 0.03, true}, {16, 40, 0.03, false}, {24, 20, 0.03, true},
                        {24, 60, 0.03, false}, {64, 20, 0.03, true}, {64, 60, 0.03, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, deviation " << c.deviation);
    CDIBHandle source = Flat(16, 12, c.bits, 100);
    SetPixel(source, 7, 5, 100 + c.deviation);
    CHybridNoiseRemovalParams p;
    p.LumaStrength = p.ChromaStrength = c.strength;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    const int flat = Sample(Flat(1, 1, c.bits, 100), 0, 0);
    const int spike = Sample(source, 7, 5);
    // Colour passes through fixed-point YCbCr: a level may move by one, which is 257 on the
    // 16-bit samples of a 64-bit image.
    const int slack = c.bits == 24 ? 1 : c.bits == 64 ? 257 : 0;
    EXPECT_NEAR(Sample(out, 7, 5), c.removed ? flat : spike, slack);
    EXPECT_NEAR(Sample(out, 3, 3), flat, slack);
  }

  // The outermost rows and columns never change; cancelling and other bit counts give nothing.
  CDIBHandle noisy = Make(40, 30, 8);
  Pattern(noisy, 3);
  CHybridNoiseRemovalParams strong;
  strong.Radius = 20;
  strong.LumaStrength = 3;
  const CDIBHandle smoothed = Run(filter, noisy, strong);
  ASSERT_FALSE(smoothed.IsNull());
  EXPECT_FALSE(SameImage(smoothed, noisy));
  for (int x = 0; x < 40; ++x) {
    EXPECT_EQ(Sample(smoothed, x, 0), Sample(noisy, x, 0));
    EXPECT_EQ(Sample(smoothed, x, 29), Sample(noisy, x, 29));
  }
  for (int y = 0; y < 30; ++y) EXPECT_EQ(Sample(smoothed, 39, y), Sample(noisy, 39, y));
  strong.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, noisy, strong).IsNull());
  strong.Progress = nullptr;
  EXPECT_TRUE(Run(filter, Make(8, 8, 32), strong).IsNull());
}

TEST_F(NoiseRemovalTest, HybridNoiseRemovalInBandsAndWithAlpha) {
  // Bands with their overlap give the image of one run, on 1 and 8 threads.
  CDIBHandle source = Make(120, 90, 24);
  Picture(source);
  CDIBHandle noise = Make(120, 90, 24);
  Pattern(noise, 5);
  for (int y = 0; y < 90; ++y)
    for (int i = 0; i < 360; ++i)
      source->GetScanLine(y)[i] = filters::ClampByte(source->GetScanLine(y)[i] + noise->GetScanLine(y)[i] / 16 - 8);
  CHybridNoiseRemoval filter;
  CHybridNoiseRemovalParams whole;
  whole.Radius = 20;
  whole.LumaStrength = 0.2, whole.ChromaStrength = 0.5;
  whole.AllowBands = 0;
  const CDIBHandle one = Apply(filter, source, whole);
  ASSERT_FALSE(one.IsNull());
  EXPECT_FALSE(SameImage(one, source));
  CHybridNoiseRemovalParams banded = whole;
  banded.AllowBands = 1;
  ExpectSameOnAnyThreads([&] { return Apply(filter, source, banded); });
  EXPECT_TRUE(SameImage(Apply(filter, source, banded), one));

  // 64-bit RGBA: the filter writes alpha 0 and Apply brings the source's alpha back.
  CDIBHandle rgba = Flat(20, 20, 64, 90);
  for (int y = 0; y < 20; ++y)
    for (int x = 0; x < 20; ++x) Pixel16(rgba, x, y)[3] = WORD(1000 * (x + 1));
  const CDIBHandle direct = Run(filter, rgba, whole);
  ASSERT_FALSE(direct.IsNull());
  EXPECT_EQ(Pixel16(direct, 5, 5)[3], 0);
  const CDIBHandle applied = Apply(filter, rgba, whole);
  ASSERT_FALSE(applied.IsNull());
  for (int x = 0; x < 20; ++x) EXPECT_EQ(Pixel16(applied, x, 7)[3], 1000 * (x + 1));
}

TEST_F(NoiseRemovalTest, HybridNoiseRemovalRefusesNegativeRadiiAndBoundsItsReachAndThresholds) {
  CHybridNoiseRemoval filter;
  CDIBHandle noisy = Make(24, 18, 64);
  Pattern(noisy, 7);
  CHybridNoiseRemovalParams p;
  p.LumaStrength = p.ChromaStrength = 0.5;
  for (int32_t radius : {-1, -8, INT32_MIN}) {
    p.Radius = radius;
    EXPECT_TRUE(Run(filter, noisy, p).IsNull()) << radius;
    EXPECT_EQ(filter.GetBandOverlap(100, &p), 0) << radius;
  }
  // Radii beyond the image act as radius 1 (the only entry that reaches inside it), without
  // holding rows for them.
  p.Radius = 1;
  const CDIBHandle near = Run(filter, noisy, p);
  ASSERT_FALSE(near.IsNull());
  EXPECT_FALSE(SameImage(near, noisy));
  for (int32_t radius : {200, INT32_MAX}) {
    p.Radius = radius;
    EXPECT_TRUE(SameImage(Run(filter, noisy, p), near)) << radius;
  }
  // Every strength from 700 (thresholds past any change of a sample) up accepts every change, in
  // both depths; a NaN strength is 0 and changes nothing.
  for (int bits : {24, 64}) {
    SCOPED_TRACE(testing::Message() << bits << " bits");
    CDIBHandle source = Make(24, 18, bits);
    Pattern(source, 7);
    p.Radius = 12;
    p.LumaStrength = p.ChromaStrength = 700;
    const CDIBHandle all = Run(filter, source, p);
    ASSERT_FALSE(all.IsNull());
    EXPECT_FALSE(SameImage(all, source));
    for (double strength : {1e4, 1e9, 1e300, std::numeric_limits<double>::infinity()}) {
      p.LumaStrength = p.ChromaStrength = strength;
      EXPECT_TRUE(SameImage(Run(filter, source, p), all)) << strength;
    }
  }
  // Negative and NaN strengths accept no change.
  const CDIBHandle grey = Flat(16, 12, 8, 100);
  SetPixel(grey, 7, 5, 101);
  for (double strength : {-1e300, std::numeric_limits<double>::quiet_NaN()}) {
    p.LumaStrength = strength;
    EXPECT_TRUE(SameImage(Run(filter, grey, p), grey)) << strength;
  }
}

TEST_F(NoiseRemovalTest, MedianSmoothing) {
  // Strength 0 copies, 1 writes the hybrid median: a spike on a flat plane goes; a plane one
  // sample wide works through edge replication; 16 bits alike; 1 and 8 threads agree.
  const SIZE size{9, 7};
  std::vector<BYTE> plane(size_t(PlaneStride(9, 8)) * 7, 50);
  const int stride = PlaneStride(9, 8);
  plane[size_t(3) * stride + 4] = 250;
  std::vector<BYTE> out = plane;  // row padding is not written
  out[size_t(3) * stride + 4] = 0;
  ASSERT_TRUE(MedianSmoothPlane8(size, plane.data(), out.data(), 0.0, nullptr, nullptr, 0, 1));
  EXPECT_EQ(out, plane);
  ASSERT_TRUE(MedianSmoothPlane8(size, plane.data(), out.data(), 1.0, nullptr, nullptr, 0, 1));
  EXPECT_EQ(out[size_t(3) * stride + 4], 50);
  ASSERT_TRUE(MedianSmoothPlane8(size, plane.data(), out.data(), 0.5, nullptr, nullptr, 0, 1));
  EXPECT_EQ(out[size_t(3) * stride + 4], 150);
  EXPECT_EQ(HybridMedian5x5(plane.data(), stride, 0, 0, size), 50);

  const SIZE column{1, 5};
  // Rows of one 16-bit sample are 4 bytes (2 samples) apart.
  ASSERT_EQ(PlaneStride(1, 16), 4);
  const std::vector<WORD> narrow = {100, 0, 100, 0, 40000, 0, 100, 0, 100, 0};
  std::vector<WORD> narrowOut(narrow.size(), 0);
  ASSERT_TRUE(MedianSmoothPlane16(column, narrow.data(), narrowOut.data(), 1.0, nullptr, nullptr, 0, 1));
  // Its horizontal line is the centre repeated, so the spike stays and nothing else moves.
  for (int y = 0; y < 5; ++y) EXPECT_EQ(narrowOut[size_t(2 * y)], narrow[size_t(2 * y)]) << y;

  const SIZE big{300, 260};
  std::vector<WORD> noisy(size_t(PlaneStride(300, 16) / 2) * 260);
  unsigned v = 7;
  for (WORD& s : noisy) s = WORD((v = v * 1103515245u + 12345u) >> 16);
  std::vector<WORD> a(noisy.size()), b(noisy.size());
  omp_set_num_threads(1);
  ASSERT_TRUE(MedianSmoothPlane16(big, noisy.data(), a.data(), 0.7, nullptr, nullptr, 0, 1));
  omp_set_num_threads(8);
  ASSERT_TRUE(MedianSmoothPlane16(big, noisy.data(), b.data(), 0.7, nullptr, nullptr, 0, 1));
  EXPECT_EQ(a, b);
  std::vector<std::pair<int, int>> reports;
  ASSERT_TRUE(MedianSmoothPlane16(big, noisy.data(), b.data(), 0.7, &Record, &reports, 0.2, 0.6));
  ASSERT_FALSE(reports.empty());
  for (const auto& r : reports) EXPECT_TRUE(r.first >= 20 && r.first <= 60 && r.second == 100) << r.first;
  omp_set_num_threads(1);
  reports.clear();
  ASSERT_TRUE(MedianSmoothPlane16(big, noisy.data(), b.data(), 0.7, &Record, &reports, 0.2, 0.6));
  EXPECT_EQ(reports.back(), std::make_pair(60, 100));
  EXPECT_FALSE(MedianSmoothPlane16(big, noisy.data(), b.data(), 0.7, &CancelAlways, nullptr, 0, 1));
}

TEST_F(NoiseRemovalTest, CoringOfDetailPlanes) {
  // Samples around mid 127 (8 bits) or 32767 (16 bits, thresholds shifted by 8).
  struct Case {
    int bits, mode;
    double threshold, amount;
    int before, after;
  };
  const Case cases[] = {
      {8, 2, 0, 1, 120, 120},        {8, 2, 5, 0, 120, 120},         {8, 2, 3, 1, 128, 127},
      {8, 2, 3, 1, 126, 127},        {8, 2, 3, 1, 130, 130},         {8, 2, 3, 1, 124, 124},
      {8, 2, 10, 1, 122, 124},       {8, 2, 10, 0.5, 122, 123},      {8, 0, 10, 0.5, 121, 124},
      {8, 0, 10, 1, 140, 140},       {8, 1, 10, 1, 140, 130},        {8, 1, 10, 1, 120, 127},
      {8, 1, 10, 0.5, 100, 105},     {8, 3, 10, 1, 120, 120},        {16, 2, 3, 1, 32767 + 700, 32767 + 638},
      {16, 2, 3, 1, 32767 + 768, 32767 + 768}, {16, 1, 1, 1, 32767 - 300, 32767 - 44},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits mode " << c.mode << " value " << c.before);
    CDIBHandle plane;
    m_factory->GetDIB(plane, 3, 2, c.bits, 0, nullptr, nullptr, c.bits == 16 ? TRUE : FALSE);
    for (int y = 0; y < 2; ++y)
      for (int x = 0; x < 3; ++x)
        if (c.bits == 16)
          reinterpret_cast<WORD*>(plane->GetScanLine(y))[x] = WORD(c.before);
        else
          plane->GetScanLine(y)[x] = BYTE(c.before);
    CorePlaneDetail(plane, c.threshold, c.amount, c.mode);
    EXPECT_EQ(Sample(plane, 2, 1), c.after);
  }
}

TEST_F(NoiseRemovalTest, BilateralSmoothing) {
  // A noisy step edge: radius 0 or blend 0 keep every sample; otherwise the flat sides smooth
  // while the edge stays; a 16-bit plane at the same argument smooths across the edge far more.
  const SIZE size{40, 30};
  const int stride8 = PlaneStride(40, 8), stride16 = PlaneStride(40, 16) / 2;
  std::vector<BYTE> p8(size_t(stride8) * 30), o8(p8.size());
  std::vector<WORD> p16(size_t(stride16) * 30), o16(p16.size());
  unsigned v = 3;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const int noise = int((v = v * 1103515245u + 12345u) >> 28) - 8;
      const int level = (x < 20 ? 60 : 160) + noise;
      p8[size_t(y) * stride8 + x] = BYTE(level);
      p16[size_t(y) * stride16 + x] = WORD(level * 257);
    }
  ASSERT_TRUE(BilateralSmoothPlane(size, p8.data(), o8.data(), 1.0, 0.1, 0, 0, 1, nullptr, nullptr, 0, 1));
  EXPECT_EQ(o8, p8);
  ASSERT_TRUE(BilateralSmoothPlane(size, p8.data(), o8.data(), 0.0, 0.1, 0, 3, 1, nullptr, nullptr, 0, 1));
  EXPECT_EQ(o8, p8);
  ASSERT_TRUE(BilateralSmoothPlane(size, p8.data(), o8.data(), 1.0, 0.1, 0, 3, 1, nullptr, nullptr, 0, 1));
  auto spread = [&](auto& plane, int stride, int from, int to) {
    double sum = 0, squares = 0;
    int n = 0;
    for (int y = 5; y < 25; ++y)
      for (int x = from; x < to; ++x) sum += plane[size_t(y) * stride + x], squares += double(plane[size_t(y) * stride + x]) * plane[size_t(y) * stride + x], ++n;
    return std::sqrt(squares / n - (sum / n) * (sum / n));
  };
  EXPECT_LT(spread(o8, stride8, 3, 16), spread(p8, stride8, 3, 16) * 0.6);
  EXPECT_NEAR(o8[size_t(15) * stride8 + 18], 60, 10);
  EXPECT_NEAR(o8[size_t(15) * stride8 + 21], 160, 10);
  ASSERT_TRUE(BilateralSmoothPlane(size, p16.data(), o16.data(), 1.0, 0.1, 0, 3, 1, nullptr, nullptr, 0, 1));
  EXPECT_GT(std::abs(o16[size_t(15) * stride16 + 19] - 60 * 257), 20 * 257);
  // The Gaussian joint weights smooth the flat sides too; cancelling fails.
  ASSERT_TRUE(BilateralSmoothPlane(size, p8.data(), o8.data(), 1.0, 0.2, 1.0, 2, 1, nullptr, nullptr, 0, 1));
  EXPECT_LT(spread(o8, stride8, 3, 16), spread(p8, stride8, 3, 16) * 0.8);
  EXPECT_NEAR(o8[size_t(15) * stride8 + 21], 160, 10);
  EXPECT_FALSE(BilateralSmoothPlane(size, p8.data(), o8.data(), 1.0, 0.1, 0, 3, 1, &CancelAlways, nullptr, 0, 1));
}
