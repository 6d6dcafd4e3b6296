#include "AddNoise.h"

#include "FilterTestBase.h"

using AddNoiseTest = FilterTest;

namespace {

CDIBHandle Noise(const CDIBHandle& source, const CAddNoiseParams& p) {
  CAddNoise filter;
  CAddNoiseParams copy = p;
  CDIBHandle out;
  filter.Apply(out, source, &copy);
  return out;
}

// Share of the pixels that differ from the source.
double ChangedShare(const CDIBHandle& a, const CDIBHandle& b) {
  int changed = 0;
  for (int y = 0; y < a->GetHeight(); ++y)
    for (int x = 0; x < a->GetWidth(); ++x) changed += std::memcmp(a->GetScanLine(y) + 3 * x, b->GetScanLine(y) + 3 * x, 3) != 0;
  return double(changed) / (a->GetWidth() * a->GetHeight());
}

}  // namespace

TEST_F(AddNoiseTest, AnyBandingAndThreadCountGiveTheSameImage) {
  CDIBHandle source = Make(300, 257, 24);
  Picture(source);
  CAddNoiseParams p;
  p.Amount = 700;
  p.Tint = 1;
  p.TintRGB = RGB(30, 5, 60);
  p.Seed = 17;
  auto banded = [&] { return Noise(source, p); };
  ExpectSameOnAnyThreads(banded);
  CAddNoiseParams whole = p;
  whole.AllowBands = 0;
  omp_set_num_threads(8);
  EXPECT_TRUE(SameImage(Noise(source, whole), Noise(source, p)));
  // Rows start sequences of their own: no two neighbouring rows carry the same noise.
  CDIBHandle out = Noise(source, whole);
  int sameRows = 0;
  for (int y = 1; y < 257; ++y) {
    bool same = true;
    for (int x = 0; x < 300 * 3 && same; ++x)
      same = int(out->GetScanLine(y)[x]) - source->GetScanLine(y)[x] ==
             int(out->GetScanLine(y - 1)[x]) - source->GetScanLine(y - 1)[x];
    sameRows += same;
  }
  EXPECT_EQ(sameRows, 0);
  // Another seed, other noise.
  whole.Seed = 18;
  EXPECT_FALSE(SameImage(Noise(source, whole), out));
}

TEST_F(AddNoiseTest, SettingsAreHeldToTheirRanges) {
  CDIBHandle source = Make(40, 30, 24);
  Picture(source);
  struct Case {
    int32_t CAddNoiseParams::*field;
    int32_t given, used;
  };
  for (const Case& c : {Case{&CAddNoiseParams::Level, 0, 1}, Case{&CAddNoiseParams::Level, -5, 1},
                        Case{&CAddNoiseParams::Level, 300, 255}, Case{&CAddNoiseParams::Seed, 0, 1},
                        Case{&CAddNoiseParams::Seed, 5000, 999}, Case{&CAddNoiseParams::Amount, 0, 1},
                        Case{&CAddNoiseParams::Amount, 4000, 1000}}) {
    CAddNoiseParams given, used;
    given.AllowBands = used.AllowBands = 0;
    given.*c.field = c.given;
    used.*c.field = c.used;
    EXPECT_TRUE(SameImage(Noise(source, given), Noise(source, used))) << c.given;
  }
}

TEST_F(AddNoiseTest, NoiseKindsAndProbabilities) {
  CDIBHandle source = Make(200, 150, 24);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 200; ++x) {
      BYTE* p = Pixel(source, x, y);
      p[0] = 10, p[1] = 20, p[2] = 200;  // B, G, R
    }
  CAddNoiseParams p;
  p.AllowBands = 0;
  // Level 1: every change is -1, 0 or +1 per channel.
  p.Amount = 1000;
  p.Level = 1;
  CDIBHandle out = Noise(source, p);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 600; ++x) ASSERT_LE(std::abs(out->GetScanLine(y)[x] - source->GetScanLine(y)[x]), 1);
  // Amount 1000 changes nearly every pixel, amount 1 only the draws up to 63 (of 32768).
  p.Level = 40;
  EXPECT_GT(ChangedShare(Noise(source, p), source), 0.95);
  p.Amount = 1;
  const double rare = ChangedShare(Noise(source, p), source);
  EXPECT_GT(rare, 0.0005);
  EXPECT_LT(rare, 0.004);
  // A colour 100 away from the reference in every channel (d = 900) changes only for draws up to 100.
  p.Amount = 1000;
  p.LimitToColour = 1;
  p.ReferenceRGB = RGB(100, 120, 110);
  const double limited = ChangedShare(Noise(source, p), source);
  EXPECT_GT(limited, 0.07);
  EXPECT_LT(limited, 0.13);
  // Monochrome: one grey value per pixel, from the red channel.
  p.LimitToColour = 0;
  p.Monochrome = 1;
  out = Noise(source, p);
  for (int x = 0; x < 200; ++x) {
    const BYTE* px = Pixel(out, x, 7);
    if (px[0] == 10) continue;  // unchanged
    EXPECT_EQ(px[0], px[1]);
    EXPECT_EQ(px[1], px[2]);
    EXPECT_NEAR(px[2], 200, 40);
  }
  // A tint of (0, 0, 0) adds 0, or 1 for the largest draw.
  p.Monochrome = 0;
  p.Level = 1;
  p.Tint = 1;
  p.TintRGB = 0;
  out = Noise(source, p);
  for (int y = 0; y < 150; ++y)
    for (int x = 0; x < 600; ++x) {
      const int d = out->GetScanLine(y)[x] - source->GetScanLine(y)[x];
      ASSERT_GE(d, -1);
      ASSERT_LE(d, 2);
    }
  // Cancelled: nothing.
  p.Progress = &CancelAlways;
  p.AllowBands = 0;
  EXPECT_TRUE(Noise(source, p).IsNull());
}
