// Sampling kernels on known inputs.
#include <gtest/gtest.h>

#include <cfenv>
#include <vector>

#include "SamplingKernels.h"

namespace {

// Checks pixel sampling at fractional positions: bilinear in quarter steps and with doubles,
// bicubic, and variants with a separate position per channel. Tests build small images in memory,
// pass a buffer or row pointers with a position, and compare the output with values worked out by
// hand or by formula. The weights of the four cubic taps, at distances 1 + f, f, 1 - f and 2 - f,
// must sum to one, or flat areas would change brightness.
TEST(SamplingKernelsTest, CubicWeightsSumToOne) {
  for (float f : {0.0f, 0.25f, 0.5f, 0.9f}) {
    float sum = CubicWeight(1 + f) + CubicWeight(f) + CubicWeight(1 - f) + CubicWeight(2 - f);
    EXPECT_NEAR(sum, 1.0f, 1e-6f);
  }
  EXPECT_EQ(CubicWeight(2.0f), 0.0f);
}

TEST(SamplingKernelsTest, QuarterPixelBilinear) {
  // 2 x 2 grey: (X, Y) 0, right 16, lower 16, lower-right 16.
  const BYTE img[2][4] = {{0, 16, 0, 0}, {16, 16, 0, 0}};
  BYTE out = 0;
  // The weights in sixteenths are 9, 3, 3 and 1, so the sum is 3 * 16 + 3 * 16 + 1 * 16 = 112.
  SampleBilinearQuarter8(&img[0][0], 4, 2, 2, 0.25, 0.25, &out);
  EXPECT_EQ(out, 7);  // 112 / 16
  SampleBilinearQuarter8(&img[0][0], 4, 2, 2, 0.0, 0.0, &out);
  EXPECT_EQ(out, 0);
  // Last column and row: one-dimensional interpolation with the pixel itself.
  SampleBilinearQuarter8(&img[0][0], 4, 2, 2, 1.5, 0.0, &out);
  EXPECT_EQ(out, 16);
  // Every quarter case against the sixteenths formula on a 24-bit ramp.
  BYTE rgb[2][12];
  for (int i = 0; i < 12; ++i) rgb[0][i] = BYTE(i * 19 + 3), rgb[1][i] = BYTE(250 - i * 13);
  for (int qx = 0; qx < 4; ++qx)
    for (int qy = 0; qy < 4; ++qy) {
      BYTE o[3], o2[3];
      // Base column 1 and row 0 keep both neighbours inside the 4 x 2 image, so no edge case
      // interferes.
      SampleBilinearQuarter24(&rgb[0][0], 12, 4, 2, 1 + qx / 4.0, qy / 4.0, o);
      SampleBilinearQuarter24Row(&rgb[0][0], 12, 4, 2, 1 + qx / 4.0, qy / 4.0, qy * 4, o2);
      for (int c = 0; c < 3; ++c) {
        // Integer division truncates: for qx 1, qy 0, c 0 it is (12 * 60 + 4 * 117) / 16 = 74.25,
        // giving 74.
        int want = ((4 - qx) * (4 - qy) * rgb[0][3 + c] + qx * (4 - qy) * rgb[0][6 + c] + (4 - qx) * qy * rgb[1][3 + c] +
                    qx * qy * rgb[1][6 + c]) / 16;
        EXPECT_EQ(o[c], want);
        EXPECT_EQ(o2[c], want);
      }
    }
}

TEST(SamplingKernelsTest, DoubleBilinear) {
  const BYTE img[2][6] = {{0, 0, 0, 100, 100, 100}, {200, 200, 200, 255, 255, 255}};
  BYTE o[3];
  SampleBilinear24(&img[0][0], 6, 2, 2, 0.5, 0.5, o);
  EXPECT_EQ(o[0], 138);  // (0 + 100 + 200 + 255) / 4 = 138.75, truncated
  const BYTE r0[8] = {0, 0, 0, 0, 10, 20, 30, 40};
  BYTE p[4];
  SampleBilinear32(r0, r0, 2, 0.5, 0.0, 0, p);
  EXPECT_EQ(p[3], 20);
  const WORD w0[8] = {0, 0, 0, 0, 1000, 2000, 3000, 4001};
  WORD q[4];
  // The odd 4001 halves to 2000.5, so rounding halves up would give 2001.
  SampleBilinear64(w0, w0, 2, 0.5, 0.0, 0, q);
  EXPECT_EQ(q[3], 2000);
}

TEST(SamplingKernelsTest, PerChannelBilinearRoundsByTheThreadMode) {
  BYTE data[1][18];
  for (int i = 0; i < 6; ++i) data[0][i * 3] = data[0][i * 3 + 1] = data[0][i * 3 + 2] = BYTE(i * 10);
  const BYTE* rows[1] = {data[0]};
  BYTE o[3];
  // At 2.75 the value is 0.25 * 20 + 0.75 * 30 = 27.5, which becomes 27 downward but 28 to
  // nearest.
  std::fesetround(FE_DOWNWARD);
  SampleBilinearPerChannel24(rows, 6, 1, 2.75, 0, 3.0, 0, 2.75, 0, o);
  // The mode belongs to the thread and would otherwise leak into later tests.
  std::fesetround(FE_TONEAREST);
  EXPECT_EQ(o[2], 27);  // columns 2 and 3, fx 0.75
  EXPECT_EQ(o[0], 30);  // columns 3 and 4, fx 0
}

std::vector<BYTE> Constant24(int w, int h, BYTE v) { return std::vector<BYTE>(size_t(w) * h * 3, v); }

TEST(SamplingKernelsTest, BicubicConstantsEdgesAndBackground) {
  const int w = 10, h = 10;
  auto img = Constant24(w, h, 90);
  BYTE o[3];
  SampleBicubic24(img.data(), w * 3, w, h, 4.4, 4.6, FALSE, 0, o);
  EXPECT_EQ(o[1], 90);
  // The footprint starts at column and row -1, yet taps outside must not darken the result.
  SampleBicubic24(img.data(), w * 3, w, h, 0.3, 0.3, FALSE, 0, o);
  EXPECT_EQ(o[1], 90);
  // Background mode with the footprint wholly outside gives the background colour.
  SampleBicubic24(img.data(), w * 3, w, h, -10.0, -10.0, TRUE, 0x00332211, o);
  // Blue sits in bits 16 to 23 of the colour but comes first in the pixel.
  EXPECT_EQ(o[0], 0x33);
  EXPECT_EQ(o[2], 0x11);
  // Overshoot at a hard edge is clamped.
  std::vector<BYTE> edge(size_t(w) * h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) edge[size_t(y) * w + x] = x < 5 ? 0 : 255;
  BYTE g = 1;
  SampleBicubic8(edge.data(), w, w, h, 3.8, 4.0, FALSE, 0, &g);  // one tap beyond the edge, negative weight
  EXPECT_EQ(g, 0);
  // Taps are columns 4 to 7; the black one has the negative weight, so the white ones sum to more
  // than 255.
  SampleBicubic8(edge.data(), w, w, h, 5.2, 4.0, FALSE, 0, &g);
  EXPECT_EQ(g, 255);
}

TEST(SamplingKernelsTest, BicubicSkipsTransparentOnlyInTheInterior) {
  const int w = 10, h = 10;
  std::vector<BYTE> img(size_t(w) * h * 4, 200);
  img[size_t(5) * w * 4 + 4 * 4 + 3] = 0;  // row 5, column 4 transparent
  img[size_t(5) * w * 4 + 0 * 4 + 3] = 0;  // row 5, column 0 transparent
  const BYTE* rows[4];
  // The four rows are those around y 5.5, from floor(y) - 1 = 4 to 7.
  for (int k = 0; k < 4; ++k) rows[k] = img.data() + size_t(4 + k) * w * 4;
  BYTE o[4] = {1, 1, 1, 1};
  EXPECT_EQ(SampleBicubic32(rows, w, h, 4.5, 5.5, 5, FALSE, 0, TRUE, o), 0);
  EXPECT_EQ(o[0], 1);
  // Column 0 is transparent too, but the footprint reaches column -1, so the pixel is still
  // sampled.
  EXPECT_EQ(SampleBicubic32(rows, w, h, 0.2, 5.5, 5, FALSE, 0, TRUE, o), 1);
  std::vector<WORD> big(size_t(w) * h * 4, 50000);
  const WORD* wr[4];
  for (int k = 0; k < 4; ++k) wr[k] = big.data() + size_t(3 + k) * w * 4;
  WORD q[4];
  EXPECT_EQ(SampleBicubic64(wr, w, h, 5.5, 4.5, 4, FALSE, 0, TRUE, q), 1);
  EXPECT_EQ(q[2], 50000);
}

TEST(SamplingKernelsTest, PerChannelBicubicFollowsEachPosition) {
  const int w = 12, h = 12;
  std::vector<BYTE> img(size_t(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 4; ++c) img[(size_t(y) * w + x) * 4 + c] = BYTE(x * 20);
  // Channels may lie on different rows, so the table covers the whole image instead of four rows.
  std::vector<const BYTE*> rows(h);
  for (int y = 0; y < h; ++y) rows[y] = img.data() + size_t(y) * w * 4;
  BYTE o[4];
  // Integer positions read the pixels themselves: green column 3, red 5, blue 7.
  SampleBicubicPerChannel32(rows.data(), w, h, 3, 5, 5, 5, 7, 5, FALSE, 0, o);
  EXPECT_EQ(o[1], 60);
  EXPECT_EQ(o[2], 100);
  EXPECT_EQ(o[0], 140);
  // Alpha follows the green position, column 3.
  EXPECT_EQ(o[3], 60);
  BYTE t[3];
  std::vector<BYTE> rgb(size_t(w) * h * 3, 77);
  SampleBicubicPerChannel24(rgb.data(), w * 3, w, h, 0.0, 0.0, 11.0, 11.0, 5.0, 5.0, FALSE, 0, t);
  EXPECT_EQ(t[0], 77);
  EXPECT_EQ(t[2], 77);
}

}  // namespace
