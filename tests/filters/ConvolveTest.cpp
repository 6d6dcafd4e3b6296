#include "Convolve.h"
#include "EdgeDetect.h"
#include "FilterTestBase.h"
#include "Sobel.h"

using ConvolveTest = FilterTest;

namespace {

CDIBHandle Convolve(const CDIBHandle& source, std::vector<int32_t> kernel, int divisor = 1, int bias = 0,
                    int keep = 0) {
  CConvolve filter;
  CConvolveParams p;
  p.Kernel = std::move(kernel);
  p.Divisor = divisor;
  p.Bias = bias;
  p.KeepBorder = keep;
  CDIBHandle out;
  filter.Apply(out, source, &p);
  return out;
}

CDIBHandle Flat(FilterTest& t, int w, int h, int value) {
  (void)t;
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, w, h, 24);
  for (int y = 0; y < h; ++y) std::memset(image->GetScanLine(y), value, size_t(image->GetStride()));
  return image;
}

}  // namespace

TEST_F(ConvolveTest, KernelsDivisorsBiasAndBorders) {
  CDIBHandle source = Make(21, 17, 24);
  Pattern(source);
  // A 1 x 1 kernel {2} multiplies by 2 and divides by its sum 2: the image itself.
  EXPECT_TRUE(SameImage(Convolve(source, {2}), source));
  // An interior pixel by the rule: kernel row 0 meets the lowest stored row of the window, a
  // sum of 9 with divisor 0 divides by 9, divisor 3 by 3 (saturating), a sum of -1 inverts.
  const std::vector<int32_t> ramp = {1, 2, 3, 4, 5, 6, 7, 8, -27};
  struct Case {
    std::vector<int32_t> kernel;
    int divisor, bias;
  };
  for (const Case& c : {Case{std::vector<int32_t>(9, 1), 0, 0}, Case{std::vector<int32_t>(9, 1), 3, 0},
                        Case{ramp, 1, 0}, Case{ramp, 1, 40}, Case{{0, 0, 0, 0, -1, 0, 0, 0, 0}, 1, 255},
                        Case{{1, 0, 0, 0, 0, 0, 0, 0, 0}, -1, 0}}) {
    CDIBHandle out = Convolve(source, c.kernel, c.divisor, c.bias);
    ASSERT_FALSE(out.IsNull());
    int64_t S = 0;
    for (int32_t v : c.kernel) S += v;
    const int divisor = c.divisor != 0 && c.divisor != 1 ? c.divisor : (S != 0 && S != 1) ? int(S) : 1;
    for (int y = 1; y < 16; ++y)
      for (int x = 1; x < 20; ++x)
        for (int ch = 0; ch < 3; ++ch) {
          int64_t sum = 0;
          for (int a = 0; a < 3; ++a)
            for (int b = 0; b < 3; ++b) sum += c.kernel[size_t(a * 3 + b)] * Pixel(source, x - 1 + b, y - 1 + a)[ch];
          const int expect = std::clamp(int(sum / divisor) + c.bias, 0, 255);
          ASSERT_EQ(Pixel(out, x, y)[ch], expect) << x << "," << y;
        }
    // Border pixels are S times their own value, normalised the same way.
    const int border = std::clamp(int(S * Pixel(source, 0, 5)[1] / divisor) + c.bias, 0, 255);
    EXPECT_EQ(Pixel(out, 0, 5)[1], border);
  }
  // The Laplacian (sum 0) of a flat image is 0, borders included.
  CDIBHandle flat = Convolve(Flat(*this, 10, 8, 90), {0, -1, 0, -1, 4, -1, 0, -1, 0});
  EXPECT_TRUE(SameImage(flat, Flat(*this, 10, 8, 0)));
  // Keep border: a 5 x 5 kernel leaves the outer two rows and columns as they were.
  CDIBHandle kept = Convolve(source, std::vector<int32_t>(25, 1), 1, 0, 1);
  for (int y = 0; y < 17; ++y)
    for (int x = 0; x < 21; ++x) {
      const bool border = y < 2 || y >= 15 || x < 2 || x >= 19;
      if (border) {
        ASSERT_EQ(std::memcmp(Pixel(kept, x, y), Pixel(source, x, y), 3), 0) << x << "," << y;
      }
    }
}

TEST_F(ConvolveTest, RefusedKernelsAndSizes) {
  CDIBHandle source = Make(21, 17, 24);
  Pattern(source);
  EXPECT_TRUE(Convolve(source, std::vector<int32_t>(8, 1)).IsNull());   // even count
  EXPECT_TRUE(Convolve(source, std::vector<int32_t>(17, 1)).IsNull());  // side 4
  EXPECT_TRUE(Convolve(Make(2, 9, 24), std::vector<int32_t>(9, 1)).IsNull());
  EXPECT_FALSE(Convolve(source, std::vector<int32_t>(11, 1)).IsNull());  // the first 9 of 11, side 3
  // A direct run on another bit count fails instead of reading past its rows.
  CConvolve filter;
  CConvolveParams p;
  EXPECT_TRUE(Run(filter, Make(21, 17, 8), p).IsNull());
  p.Progress = &CancelAlways;
  EXPECT_TRUE(Apply(filter, source, p).IsNull());
}

TEST_F(ConvolveTest, SobelAndEdgeDetection) {
  // Sobel: black on a flat image; a vertical step of 100 gives 255 beside it (|Gx| = 400).
  CDIBHandle step = Flat(*this, 12, 10, 50);
  for (int y = 0; y < 10; ++y)
    for (int x = 6; x < 12; ++x) std::memset(Pixel(step, x, y), 150, 3);
  CSobel sobel;
  CEdgeDetectParams plain;  // any record: only the base fields are read
  plain.AllowBands = 0;
  EXPECT_TRUE(SameImage(Apply(sobel, Flat(*this, 12, 10, 77), plain), Flat(*this, 12, 10, 0)));
  CDIBHandle edges = Apply(sobel, step, plain);
  ASSERT_FALSE(edges.IsNull());
  for (int y = 1; y < 9; ++y) {
    EXPECT_EQ(Pixel(edges, 5, y)[0], 255);
    EXPECT_EQ(Pixel(edges, 6, y)[0], 255);
    EXPECT_EQ(Pixel(edges, 3, y)[0], 0);
  }
  EXPECT_EQ(Pixel(edges, 5, 0)[0], 0);  // the outermost rows are black
  // Banded into one shared output: the same as one run.
  CDIBHandle source = Make(250, 300, 24);
  Pattern(source, 8);
  CEdgeDetectParams banded;
  CDIBHandle whole = Apply(sobel, source, plain);
  omp_set_num_threads(8);
  EXPECT_TRUE(SameImage(Apply(sobel, source, banded), whole));
  // A caller's target of another size is refused.
  CEdgeDetectParams targeted;
  targeted.Target = Make(250, 299, 24);
  EXPECT_TRUE(Run(sobel, source, targeted).IsNull());

  // Edge detection: the 8-neighbour Laplacian, flat areas and the border black.
  CEdgeDetect detect;
  CEdgeDetectParams p;
  CDIBHandle spot = Flat(*this, 9, 9, 20);
  std::memset(Pixel(spot, 4, 4), 60, 3);
  CDIBHandle laplace = Apply(detect, spot, p);
  ASSERT_FALSE(laplace.IsNull());
  EXPECT_EQ(Pixel(laplace, 4, 4)[0], 0);   // -8 x 40 clamps to 0
  EXPECT_EQ(Pixel(laplace, 3, 4)[0], 40);  // a neighbour of the spot
  EXPECT_EQ(Pixel(laplace, 1, 1)[0], 0);
  EXPECT_EQ(Pixel(laplace, 0, 4)[0], 0);
  p.Progress = &CancelAlways;
  EXPECT_TRUE(Apply(detect, spot, p).IsNull());
}
