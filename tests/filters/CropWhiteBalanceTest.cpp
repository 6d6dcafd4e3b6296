#include <cmath>

#include "ColorTemperatureModel.h"
#include "Crop.h"
#include "DibConvert.h"
#include "FilterTestBase.h"
#include "WhiteBalanceTintTemp.h"

using CropTest = FilterTest;
using WhiteBalanceTest = FilterTest;

namespace {

CDIBHandle Crop(const CDIBHandle& source, RECT r, const CDIBHandle& target = CDIBHandle()) {
  CCrop filter;
  CCropParams p;
  p.Crop = r;
  p.Target = target;
  CDIBHandle out;
  filter.Apply(out, source, &p);
  return out;
}

// Pixel (x, y counted from the top) of a 1-, 4- or 8-bit image.
int PackedAt(const CDIBHandle& h, int x, int y) {
  const BYTE* row = h->GetScanLine(h->GetHeight() - 1 - y);
  switch (h->GetBitCount()) {
    case 1: return (row[x / 8] >> (7 - x % 8)) & 1;
    case 4: return x % 2 ? row[x / 2] & 15 : row[x / 2] >> 4;
    default: return row[x];
  }
}

}  // namespace

TEST_F(CropTest, RectanglesOfEveryLayout) {
  RGBQUAD palette[256];
  for (int i = 0; i < 256; ++i) palette[i] = RGBQUAD{BYTE(i), BYTE(255 - i), BYTE(i * 3), 0};
  struct Case {
    int bits;
    bool grey16;
    RECT r;
  };
  const Case cases[] = {{1, false, {3, 2, 20, 9}},  {4, false, {5, 1, 12, 11}}, {8, false, {1, 0, 31, 12}},
                        {16, true, {2, 3, 9, 5}},   {24, false, {0, 0, 33, 13}}, {32, false, {32, 12, 33, 13}},
                        {64, false, {7, 4, 30, 13}}, {16, false, {1, 1, 2, 2}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.bits << " bits");
    const int colours = c.bits <= 8 ? 1 << c.bits : 0;
    CDIBHandle source = Make(33, 13, c.bits, c.grey16, colours ? palette : nullptr, colours);
    Pattern(source, unsigned(c.bits));
    CDIBHandle out = Crop(source, c.r);
    ASSERT_FALSE(out.IsNull());
    const int w = c.r.right - c.r.left, h = c.r.bottom - c.r.top;
    ASSERT_EQ(out->GetWidth(), w);
    ASSERT_EQ(out->GetHeight(), h);
    EXPECT_EQ(out->GetFormat(), source->GetFormat());
    if (colours) {
      EXPECT_EQ(std::memcmp(out->GetColorTable(), palette, size_t(colours) * 4), 0);
    }
    for (int y = 0; y < h; ++y) {
      if (c.bits < 8) {
        for (int x = 0; x < w; ++x) ASSERT_EQ(PackedAt(out, x, y), PackedAt(source, c.r.left + x, c.r.top + y));
        // The packing bits after the last pixel are 0.
        const int used = w * c.bits;
        const BYTE* row = out->GetScanLine(y);
        for (int bit = used; bit < out->GetStride() * 8; ++bit) ASSERT_EQ((row[bit / 8] >> (7 - bit % 8)) & 1, 0);
      } else {
        const size_t px = size_t(c.bits / 8);
        ASSERT_EQ(std::memcmp(out->GetScanLine(h - 1 - y),
                              source->GetScanLine(12 - c.r.top - y) + size_t(c.r.left) * px, size_t(w) * px),
                  0);
      }
    }
  }
  // The whole image gives an identical copy; a one-pixel corner is valid.
  CDIBHandle source = Make(20, 10, 24);
  Pattern(source);
  EXPECT_TRUE(SameImage(Crop(source, RECT{0, 0, 20, 10}), source));
  EXPECT_FALSE(Crop(source, RECT{19, 9, 20, 10}).IsNull());
}

TEST_F(CropTest, RefusedRectanglesTargetsAndCancels) {
  CDIBHandle source = Make(20, 10, 24);
  Pattern(source);
  for (RECT r : {RECT{5, 2, 5, 8}, RECT{5, 2, 9, 2}, RECT{-1, 0, 4, 4}, RECT{0, -1, 4, 4}, RECT{0, 0, 21, 4},
                 RECT{0, 0, 4, 11}, RECT{6, 0, 4, 4}})
    EXPECT_TRUE(Crop(source, r).IsNull()) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
  // A caller's target of the source's bit count and at least the rectangle's size receives the
  // rows; another one is refused.
  CDIBHandle target = Make(10, 6, 24);
  CDIBHandle out = Crop(source, RECT{2, 1, 12, 7}, target);
  ASSERT_TRUE(out == target);
  EXPECT_TRUE(SameImage(out, Crop(source, RECT{2, 1, 12, 7})));
  EXPECT_TRUE(Crop(source, RECT{2, 1, 12, 7}, Make(10, 6, 32)).IsNull());
  EXPECT_TRUE(Crop(source, RECT{2, 1, 12, 7}, Make(9, 6, 24)).IsNull());
  // Progress goes in whole percent of the slice; 0 fails the run.
  CCrop filter;
  CCropParams p;
  p.Crop = RECT{0, 0, 20, 10};
  std::vector<std::pair<int, int>> calls;
  p.Progress = &Record;
  p.ProgressData = &calls;
  ASSERT_FALSE(Apply(filter, source, p).IsNull());
  EXPECT_EQ(calls.size(), 10u);
  EXPECT_EQ(calls.back(), (std::pair<int, int>{100, 100}));
  p.Progress = &CancelAlways;
  EXPECT_TRUE(Apply(filter, source, p).IsNull());
}

TEST_F(WhiteBalanceTest, GainsStayFiniteAndNeutralAtZero) {
  CWhiteBalanceTintTemp filter;
  float r, g, b;
  filter.ComputeGains(0.0f, 0.0f, r, g, b);
  EXPECT_EQ(r, 1.0f);
  EXPECT_EQ(g, 1.0f);
  EXPECT_EQ(b, 1.0f);
  // The ends of the range: warm light strong in red, cold in blue, a green tint strong in green;
  // a blackbody colour with a channel of 0 still gives a gain of at least 1/255.
  for (const auto& [t, u] : {std::pair{1.0f, 0.0f}, std::pair{-1.0f, 0.0f}, std::pair{0.0f, 1.0f},
                             std::pair{-1.0f, -1.0f}, std::pair{1.0f, 1.0f}}) {
    filter.ComputeGains(t, u, r, g, b);
    for (float gain : {r, g, b}) {
      EXPECT_GE(gain, 1.0f / 255.0f) << t << "," << u;
      EXPECT_TRUE(std::isfinite(gain));
    }
  }
  filter.ComputeGains(1.0f, 0.0f, r, g, b);
  EXPECT_GT(b, r);
  filter.ComputeGains(-1.0f, 0.0f, r, g, b);
  EXPECT_GT(r, b);
  filter.ComputeGains(0.0f, 0.5f, r, g, b);
  EXPECT_GT(g, r);
}

TEST_F(WhiteBalanceTest, PixelsTheGainsAndTheHighlights) {
  for (int format : {DIB_FORMAT_BGRA32, DIB_FORMAT_RGBA64}) {
    SCOPED_TRACE(format);
    const bool wide = format == DIB_FORMAT_RGBA64;
    CDIBHandle source = Make(64, 8, wide ? 64 : 32);
    Pattern(source, 3);
    // Row 0 white: untouched whatever the gains.
    std::memset(source->GetScanLine(0), 0xFF, size_t(source->GetStride()));
    CWhiteBalanceTintTemp filter;
    CWhiteBalanceTintTempParams p;
    p.TemperatureOffset = -1.0f;  // 1920 K: one channel's gain is held at 1/255
    p.TintOffset = 0.4f;
    CDIBHandle out = Apply(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    ASSERT_EQ(out->GetFormat(), format);
    float gR, gG, gB;
    filter.ComputeGains(p.TemperatureOffset, p.TintOffset, gR, gG, gB);
    const int max = wide ? 65535 : 255;
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 64; ++x) {
        int in[4], got[4];
        for (int c = 0; c < 4; ++c) {
          in[c] = wide ? Pixel16(source, x, y)[c] : Pixel(source, x, y)[c];
          got[c] = wide ? Pixel16(out, x, y)[c] : Pixel(out, x, y)[c];
        }
        EXPECT_EQ(got[3], in[3]);  // alpha copied
        const int R = wide ? in[0] : in[2], G = in[1], B = wide ? in[2] : in[0];
        const int Y = (306 * R + 601 * G + 117 * B + 512) >> 10;
        const float k = (1.0f - std::pow(float(Y) / float(max), 8.0f)) * p.Strength;
        auto expect = [&](int v, float gain) {
          const float e = float(v) + (float(v) / gain - float(v)) * k;
          return e >= float(max) ? max : e > 0.0f ? int(e) : 0;
        };
        const int eR = expect(R, gR), eG = expect(G, gG), eB = expect(B, gB);
        EXPECT_EQ(wide ? got[0] : got[2], eR);
        EXPECT_EQ(got[1], eG);
        EXPECT_EQ(wide ? got[2] : got[0], eB);
        if (y == 0) {
          EXPECT_EQ(got[0], max);
          EXPECT_EQ(got[1], max);
        }
      }
    // Strength 0 or neutral offsets leave the image.
    p.Strength = 0.0f;
    EXPECT_TRUE(SameImage(Apply(filter, source, p), source));
    p.Strength = 1.0f;
    p.TemperatureOffset = p.TintOffset = 0.0f;
    EXPECT_TRUE(SameImage(Apply(filter, source, p), source));
  }
  // A direct run on another layout fails rather than returning unwritten pixels; through Apply a
  // 24-bit image is converted and comes back.
  CDIBHandle bgr = Make(10, 10, 24);
  Pattern(bgr);
  CWhiteBalanceTintTemp filter;
  CWhiteBalanceTintTempParams p;
  p.TintOffset = 0.3f;
  EXPECT_TRUE(Run(filter, bgr, p).IsNull());
  CDIBHandle converted = Apply(filter, bgr, p);
  ASSERT_FALSE(converted.IsNull());
  EXPECT_EQ(converted->GetFormat(), DIB_FORMAT_BGR24);
}
