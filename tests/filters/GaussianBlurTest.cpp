/*
 * Tests the Gaussian blur filter, mostly through Apply, against a slow reference and against
 * properties that need none. The reference computes each sample as a direct weighted sum, over
 * columns and then rows, and the first test compares it with the filter for 24-bit, 8-bit and
 * 16-bit grey images. The other tests check unchanged or flat images, equal pixels across thread
 * counts and vector forms, refused radii, progress and cancelling. The formats with alpha take the
 * GPU route, so they are judged only by the shape of a blurred step. Tests may change the thread
 * count and the AVX2 setting because the fixture's TearDown restores both.
 */
#include "GaussianBlur.h"

#include <algorithm>
#include <cmath>

#include "DibConvert.h"
#include "FilterTestBase.h"

using GaussianBlurTest = FilterTest;

namespace {

// The tent of one line as a direct weighted sum of its samples (the filter uses running sums).
// Mode 1 is exact in integers; mode 0 is the same sum in double precision.
int ReferenceSample(const std::vector<int>& x, int k, int mode, float radius, bool renormalize, bool half, int max) {
  const int N = int(x.size());
  // Positions outside the line read the nearest end sample, so the tent may be far longer than the
  // line.
  auto X = [&](int i) { return x[size_t(std::clamp(i, 0, N - 1))]; };
  if (mode != 0) {
    // The tent has 2n - 1 taps with weights 1 up to n and back. Radius 0.5 gives int(0.875) + 1 =
    // 1, a single tap that copies the sample; radius 0.67 gives int(1.0025) + 1 = 2, the weights
    // 1, 2, 1.
    const int n = int(0.75f * radius + 0.5f) + 1;
    int64_t sum = 0, weight = 0;
    for (int m = -(n - 1); m <= n - 1; ++m) {
      const int w = n - std::abs(m);
      // Renormalizing drops the outside taps from both sum and weight, so the mean covers real
      // samples only. Otherwise the repeated end sample counts with its full weight and the total
      // is always n * n.
      if (renormalize && (k + m < 0 || k + m >= N)) continue;
      sum += int64_t(w) * X(k + m);
      weight += w;
    }
    // Half the weight is added before the division, which rounds to the nearest level.
    return int((sum + weight / 2) / weight);
  }
  // Here the half width s is fractional, and the outermost taps at distance f weigh only alpha.
  // Radius 0 gives s = 1, f = 1 and alpha = 0, which leaves the centre tap alone with weight 1.
  const float q = 0.75f * radius, s = std::sqrt(q * q + 1.0f);
  const int f = int(std::floor(s));
  const float alpha = s - float(f);
  // The closed form of the sum of s - |m| for m from -f to f.
  const float W = float(2 * f + 1) * alpha + float(f * f);
  double sum = 0;
  for (int m = -f; m <= f; ++m) sum += (double(s) - std::abs(m)) * X(k + m);
  double v;
  if (renormalize) {
    // d and r count the taps past the left and right end; zero or less means the tent does not
    // reach that end.
    const int d = f - k, r = k + f + 1 - N;
    // The d outside taps weigh alpha, alpha + 1 and so on up to alpha + d - 1. The cast drops the
    // fraction: for radius 10 at k = 0, d is 7 and 21 + 7 * 0.566 = 24.96 becomes 24, so a weight
    // of 0.96 stays on the end sample.
    const int64_t pl = d > 0 ? int64_t(float(d * (d - 1) / 2) + float(d) * alpha) : 0;
    const int64_t pr = r > 0 ? int64_t(float(r * (r - 1) / 2) + float(r) * alpha) : 0;
    // The sum above already counted the outside taps as copies of the end samples, so their whole
    // weights come off both the sum and the divisor.
    v = (sum - double(x[0] * pl + x[size_t(N - 1)] * pr)) / (double(W) - double(pl + pr));
  } else {
    v = sum / double(W);
  }
  // Without this half the conversion to int below truncates.
  if (half) v += 0.5;
  return std::clamp(int(v), 0, max);
}

// The two passes of the filter (columns, then rows) with the reference line.
CDIBHandle ReferenceBlur(const CDIBHandle& source, CDIBHandle out, const CGaussianBlurParams& p) {
  const int w = source->GetWidth(), h = source->GetHeight(), bits = source->GetBitCount();
  const int C = bits == 24 ? 3 : 1, max = bits == 16 ? 65535 : 255;
  // Only the 24-bit fractional mode rounds to nearest; grey images in that mode truncate.
  const bool half = bits == 24 && p.Mode == 0;
  auto get = [&](const CDIBHandle& d, int x, int y, int c) {
    return bits == 16 ? int(reinterpret_cast<const WORD*>(d->GetScanLine(y))[x]) : int(d->GetScanLine(y)[x * C + c]);
  };
  auto set = [&](const CDIBHandle& d, int x, int y, int c, int v) {
    if (bits == 16)
      reinterpret_cast<WORD*>(d->GetScanLine(y))[x] = WORD(v);
    else
      d->GetScanLine(y)[x * C + c] = BYTE(v);
  };
  for (int x = 0; x < w; ++x)
    for (int c = 0; c < C; ++c) {
      // The line is copied before anything is written. The row pass below reads and writes the
      // same image, and without the copy it would blur samples it had already replaced.
      std::vector<int> line(static_cast<size_t>(h));
      for (int y = 0; y < h; ++y) line[size_t(y)] = get(source, x, y, c);
      for (int y = 0; y < h; ++y)
        set(out, x, y, c, ReferenceSample(line, y, p.Mode, p.Radius, p.RenormalizeEdges != 0, half, max));
    }
  // This pass starts from the column results as stored, already rounded to whole levels, so
  // swapping the passes could change pixels.
  for (int y = 0; y < h; ++y)
    for (int c = 0; c < C; ++c) {
      std::vector<int> line(static_cast<size_t>(w));
      for (int x = 0; x < w; ++x) line[size_t(x)] = get(out, x, y, c);
      for (int x = 0; x < w; ++x)
        set(out, x, y, c, ReferenceSample(line, x, p.Mode, p.Radius, p.RenormalizeEdges != 0, half, max));
    }
  return out;
}

}  // namespace

TEST_F(GaussianBlurTest, KernelsOfBothModesMatchTheDirectSums) {
  struct Case {
    int bits;
    int mode;
    float radius;
    int renormalize;
    int w, h;
  };
  // The list includes images one pixel wide, and radii whose tent passes both ends of a line at
  // once. At radius 5000 in mode 1, n is 3751, and a full 8-bit tent can sum to 3751 * 3751 * 255,
  // about 3.59 billion, above the signed 32-bit maximum.
  const Case cases[] = {
      {24, 1, 0.0f, 1, 23, 17},  {24, 1, 0.5f, 1, 23, 17}, {24, 1, 0.67f, 1, 23, 17}, {24, 1, 10.0f, 1, 41, 37},
      {24, 1, 10.0f, 0, 41, 37}, {24, 1, 30.0f, 1, 70, 10}, {8, 1, 3.0f, 1, 40, 33},   {8, 1, 3.0f, 0, 40, 33},
      {16, 1, 7.0f, 1, 35, 30},  {16, 1, 7.0f, 0, 35, 30}, {24, 1, 4.0f, 1, 1, 13},   {24, 0, 0.0f, 1, 23, 17},
      {24, 0, 10.0f, 1, 41, 37}, {24, 0, 10.0f, 0, 41, 37}, {24, 0, 30.0f, 1, 70, 10}, {8, 0, 3.0f, 1, 40, 33},
      {8, 0, 5.5f, 0, 40, 33},   {16, 0, 7.0f, 1, 35, 30}, {16, 0, 7.0f, 0, 35, 30},  {24, 0, 2.0f, 1, 1, 13},
      // Tents far taller than the image, the 8-bit ones beyond the 32-bit sums.
      {24, 0, 5000.0f, 1, 9, 7}, {8, 1, 5000.0f, 1, 9, 7}, {16, 1, 900.0f, 0, 12, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits, mode " << c.mode << ", radius " << c.radius << ", renormalize "
                                    << c.renormalize << ", " << c.w << "x" << c.h);
    // The grey flag matters at 16 bits: without it the factory makes a 5-5-5 colour image.
    CDIBHandle source = Make(c.w, c.h, c.bits, c.bits == 16);
    Pattern(source, unsigned(c.w * 31 + c.h));
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = c.radius;
    p.Mode = c.mode;
    p.RenormalizeEdges = c.renormalize;
    CDIBHandle out = Apply(blur, source, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetFormat(), source->GetFormat());
    CDIBHandle expected = ReferenceBlur(source, Make(c.w, c.h, c.bits, c.bits == 16), p);
    if (c.mode != 0) {
      EXPECT_TRUE(SameImage(out, expected));
    } else {
      // The filter rounds its exact sums once, in single precision (8-bit) and with grey means a
      // hair below a level taken as that level; the reference sums in double.
      EXPECT_LE(MaxDifference(out, expected), 1);
    }
  }
}

TEST_F(GaussianBlurTest, RadiusZeroKeepsThePixels) {
  for (int bits : {24, 8, 16}) {
    for (int mode : {0, 1}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, mode " << mode);
      CDIBHandle source = Make(50, 40, bits, bits == 16);
      Pattern(source, 3);
      CGaussianBlur blur;
      CGaussianBlurParams p;
      p.Radius = 0.0f;
      p.Mode = mode;
      EXPECT_TRUE(SameImage(Apply(blur, source, p), source));
    }
  }
}

TEST_F(GaussianBlurTest, FlatImagesStayFlatInEveryFormatAndMode) {
  // Long lines and a large kernel: sums that drift, or a mean stored a hair below its level,
  // show at once on a flat plane.
  struct Case {
    int bits, value;
  };
  const Case cases[] = {{24, 112}, {24, 255}, {24, 1}, {8, 112}, {8, 255}, {8, 1}, {16, 112 * 257}, {16, 65535}, {16, 3}};
  for (const Case& c : cases)
    for (int mode : {0, 1})
      for (int renormalize : {1, 0}) {
        SCOPED_TRACE(testing::Message() << c.bits << " bits, value " << c.value << ", mode " << mode
                                        << ", renormalize " << renormalize);
        CDIBHandle flat = Make(1500, 41, c.bits, c.bits == 16);
        for (int y = 0; y < 41; ++y)
          for (int i = 0; i < (c.bits == 16 ? 1500 : 1500 * c.bits / 8); ++i) {
            if (c.bits == 16)
              reinterpret_cast<WORD*>(flat->GetScanLine(y))[i] = WORD(c.value);
            else
              flat->GetScanLine(y)[i] = BYTE(c.value);
          }
        CGaussianBlur blur;
        CGaussianBlurParams p;
        // The tent reaches 45 samples to each side in both modes, more than the 41 rows, so every
        // column sum runs past both the top and the bottom.
        p.Radius = 60.0f;
        p.Mode = mode;
        p.RenormalizeEdges = renormalize;
        EXPECT_TRUE(SameImage(Apply(blur, flat, p), flat));
      }
}

TEST_F(GaussianBlurTest, ThreadsAndVectorFormsGiveTheSamePixels) {
  for (int bits : {24, 8, 16}) {
    for (int mode : {0, 1}) {
      CDIBHandle source = Make(331, 211, bits, bits == 16);
      Pattern(source, 9);
      auto run = [&] {
        CGaussianBlur blur;
        CGaussianBlurParams p;
        p.Radius = 9.0f;
        p.Mode = mode;
        return Apply(blur, source, p);
      };
      if ((bits == 24 && mode == 0) || (bits == 16 && mode == 1)) ExpectSameOnAnyThreads(run);
      // The thread comparison leaves eight threads set, so the count is put back to one and the
      // two runs below differ only in the AVX2 setting.
      omp_set_num_threads(1);
      filters::SetAvx2ForTesting(0);
      CDIBHandle portable = run();
      filters::SetAvx2ForTesting(1);
      EXPECT_TRUE(SameImage(portable, run())) << bits << " bits, mode " << mode;
      filters::SetAvx2ForTesting(-1);
    }
  }
}

TEST_F(GaussianBlurTest, RefusedRadiiProgressAndCancellation) {
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source);
  CDIBHandle bgra = ConvertDIBFormat(source, DIB_FORMAT_BGRA32);
  // NaN is listed because every ordered comparison with it is false, so a plain range test can let
  // it through. The 32-bit image checks that the GPU route refuses the same radii.
  for (float radius : {-1.0f, std::nanf(""), CGaussianBlur::kMaxRadius * 2.0f}) {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = radius;
    EXPECT_TRUE(Apply(blur, source, p).IsNull()) << radius;
    EXPECT_TRUE(Apply(blur, bgra, p).IsNull()) << radius;
  }

  // Progress runs over width + height lines into the record's slice.
  omp_set_num_threads(1);
  std::vector<std::pair<int, int>> calls;
  CGaussianBlur blur;
  CGaussianBlurParams p;
  p.Radius = 3.0f;
  p.Progress = &Record;
  p.ProgressData = &calls;
  p.ProgressStart = 0.2;
  p.ProgressEnd = 0.6;
  ASSERT_FALSE(Apply(blur, source, p).IsNull());
  ASSERT_FALSE(calls.empty());
  // The slice ends at 0.6, reported as 60 of 100.
  EXPECT_EQ(calls.back(), (std::pair<int, int>{60, 100}));
  for (size_t i = 1; i < calls.size(); ++i) EXPECT_GE(calls[i].first, calls[i - 1].first);
  EXPECT_GE(calls.front().first, 20);

  // A callback that answers 0 early in the run or late in it ends the run with nothing.
  const int firstPassEnd = int((40.0 / 70.0 * 0.4 + 0.2) * 100.0);
  const int firstPassCalls =
      int(std::count_if(calls.begin(), calls.end(), [&](auto c) { return c.first <= firstPassEnd; }));
  ASSERT_LT(firstPassCalls, int(calls.size()));
  for (int stopAt : {1, firstPassCalls + 1}) {
    int countdown = stopAt;
    p.Progress = &CancelOnCall;
    p.ProgressData = &countdown;
    EXPECT_TRUE(Apply(blur, source, p).IsNull()) << stopAt;
    // Zero means the callback was not called again after it refused; one more call would leave -1.
    EXPECT_EQ(countdown, 0);
  }
}

TEST_F(GaussianBlurTest, AlphaFormatsGoToTheGpuWithoutCpuFallback) {
  // A vertical step edge: the GPU blur makes a ramp across it and leaves flat areas flat.
  for (int format : {DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}) {
    SCOPED_TRACE(format);
    CDIBHandle step24 = Make(64, 16, 24);
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 64; ++x) std::memset(Pixel(step24, x, y), x < 32 ? 40 : 200, 3);
    CDIBHandle source = ConvertDIBFormat(step24, format);
    ASSERT_EQ(source->GetFormat(), format);
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = 6.0f;
    p.Mode = 1;  // no part on this route
    CDIBHandle out = Apply(blur, source, p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_EQ(out->GetFormat(), format);
    CDIBHandle back = ConvertDIBFormat(out, DIB_FORMAT_BGR24);
    // Columns 2 and 61 lie about 30 pixels from the step, out of the blur's reach, while 30 and 33
    // lie on the ramp.
    EXPECT_NEAR(Pixel(back, 2, 8)[1], 40, 1);
    EXPECT_NEAR(Pixel(back, 61, 8)[1], 200, 1);
    EXPECT_GT(Pixel(back, 30, 8)[1], 45);
    EXPECT_LT(Pixel(back, 33, 8)[1], 195);
    EXPECT_LT(Pixel(back, 30, 8)[1], Pixel(back, 33, 8)[1]);
    const int alpha = format == DIB_FORMAT_BGRA32 ? Pixel(out, 30, 8)[3] : Pixel16(out, 30, 8)[3];
    EXPECT_EQ(alpha, format == DIB_FORMAT_BGRA32 ? 255 : 65535);

    // Without a GPU route the result is empty: these formats have no CPU fallback.
    DropGpuRoute();
    EXPECT_TRUE(Apply(blur, source, p).IsNull());
    // The next format in the loop needs the route again.
    RestoreGpuRoute();
  }
}

TEST_F(GaussianBlurTest, OtherFormatsAreConvertedAndComeBack) {
  CDIBHandle source = Make(30, 20, 16);  // 5-5-5
  Pattern(source);
  ASSERT_EQ(source->GetFormat(), DIB_FORMAT_RGB555);
  CGaussianBlur blur;
  CGaussianBlurParams p;
  p.Radius = 2.0f;
  CDIBHandle out = Apply(blur, source, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(out->GetFormat(), DIB_FORMAT_RGB555);
  EXPECT_EQ(out->GetSize().cx, 30);
  CDIBHandle converted;
  // Called directly, the conversion turns even BGRA32 into 24 bits, although Apply returns that
  // format unchanged in the test above.
  blur.ConvertToSupportedFormat(converted, ConvertDIBFormat(source, DIB_FORMAT_BGRA32), &p);
  EXPECT_EQ(converted->GetFormat(), DIB_FORMAT_BGR24);  // feature switch 93
}
