#include <algorithm>
#include <cmath>
#include <vector>

#include "FilterTestBase.h"
#include "VignetteCorrection.h"

namespace {

constexpr int kRow = 257;

// The row forms compared: portable, AVX2, AVX-512 (AVX2 again where the processor or the row has
// no AVX-512 form).
constexpr int kForms = 3;
void UseForm(int form) {
  filters::SetAvx2ForTesting(form > 0 ? 1 : 0);
  filters::SetAvx512ForTesting(form > 1 ? 1 : 0);
}
void UseProcessorsForm() {
  filters::SetAvx2ForTesting(-1);
  filters::SetAvx512ForTesting(-1);
}

// Every 16-bit sample the same, alpha apart.
void Fill64(const CDIBHandle& h, WORD value, WORD alpha) {
  for (int y = 0; y < h->GetHeight(); ++y)
    for (int x = 0; x < h->GetWidth(); ++x) {
      WORD* p = reinterpret_cast<WORD*>(h->GetScanLine(y)) + x * 4;
      p[0] = p[1] = p[2] = value;
      p[3] = alpha;
    }
}

}  // namespace

class VignetteCorrectionTest : public FilterTest {
 protected:
  // The filter's output in every form of the rows, into a new image and in place, against the
  // portable form's.
  void ExpectAlikeInEveryForm(CVignetteCorrection& filter, const CDIBHandle& src, CVignetteCorrectionParams p) {
    CDIBHandle first;
    for (int form = 0; form < kForms; ++form) {
      UseForm(form);
      CDIBHandle out, inPlace, result;
      filter.Apply(out, src, &p);
      ASSERT_FALSE(out.IsNull());
      m_factory->CopyDIB(inPlace, src);
      CVignetteCorrectionParams q = p;
      q.InPlace = 1;
      filter.Run(result, inPlace, &q);
      ASSERT_EQ(result.Get(), inPlace.Get());
      if (form == 0) first = out;
      EXPECT_TRUE(SameImage(first, out)) << "form " << form;
      EXPECT_TRUE(SameImage(first, inPlace)) << "form " << form << " in place";
    }
    UseProcessorsForm();
  }
};

TEST_F(VignetteCorrectionTest, ToneTablesAreTheIdentityAtMaskZeroAndLiftOrLowerAbove) {
  std::vector<int32_t> t(256 * kRow);
  for (int strength : {40, -40}) {
    SCOPED_TRACE(strength);
    BuildVignetteToneTables(false, 0, strength, t.data());
    for (int j = 0; j < 256; ++j) ASSERT_EQ(t[j], j);
    BuildVignetteToneTables(true, 65535, strength, t.data());
    for (int j = 0; j < 256; ++j) ASSERT_EQ(t[j], j * 256);
    // The entry past the last carries the top of the range, so 65280 and up are not clipped.
    EXPECT_EQ(t[256], 65536);
    const int mid = t[255 * kRow + 128];
    if (strength > 0)
      EXPECT_GT(mid, 128 * 256);
    else
      EXPECT_LT(mid, 128 * 256);
    for (int j = 0; j < 256; ++j) ASSERT_LE(t[255 * kRow + j], 65535);
  }
}

TEST_F(VignetteCorrectionTest, CornersChangeByTheFullLevelAndTheCentreKeepsItsValue) {
  std::vector<int32_t> t(256 * kRow);
  BuildVignetteToneTables(false, 0, 100, t.data());
  CDIBHandle src = Make(201, 151, 24), out;
  for (int y = 0; y < 151; ++y) std::memset(src->GetScanLine(y), 90, 201 * 3);
  CVignetteCorrection filter;
  CVignetteCorrectionParams p;
  p.strength = 100;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  // Level 255 at the corner circle, 0 at the centre.
  EXPECT_EQ(Pixel(out, 0, 0)[0], t[255 * kRow + 90]);
  EXPECT_EQ(Pixel(out, 200, 150)[2], t[255 * kRow + 90]);
  EXPECT_EQ(Pixel(out, 100, 75)[1], 90);
  EXPECT_GT(Pixel(out, 0, 75)[0], 90);
  // The falloff is symmetric about the centre.
  EXPECT_EQ(Pixel(out, 10, 20)[0], Pixel(out, 190, 130)[0]);

  p.strength = -100;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_LT(Pixel(out, 0, 0)[0], 90);
  EXPECT_EQ(Pixel(out, 100, 75)[1], 90);

  p.strength = 0;
  filter.Apply(out, src, &p);
  EXPECT_TRUE(SameImage(out, src));
}

TEST_F(VignetteCorrectionTest, SixtyFourBitsKeepMaskZeroPixelsAndAlpha) {
  for (int gain : {0, 1}) {
    SCOPED_TRACE(gain);
    CDIBHandle src = Make(120, 80, 64), out;
    Fill64(src, 65400, 1234);
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.strength = -100;
    p.radius = 0;  // a one-pixel band: only the outermost ring changes
    p.useGain = gain;
    filter.Apply(out, src, &p);
    ASSERT_FALSE(out.IsNull());
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 120; ++x) {
        const WORD* q = Pixel16(out, x, y);
        ASSERT_EQ(q[3], 1234) << x << "," << y;
        if (x > 2 && x < 117 && y > 2 && y < 77) {
          ASSERT_EQ(q[0], 65400) << x << "," << y;
        }
      }
    // Gain mode never darkens; tables darken the corner.
    if (gain)
      EXPECT_GE(Pixel16(out, 0, 0)[0], 65400);
    else
      EXPECT_LT(Pixel16(out, 0, 0)[0], 65400);
  }
}

TEST_F(VignetteCorrectionTest, SixtyFourBitTableRowsInterpolateAndRoundAlikeInBothForms) {
  // Every level of every sample against the tables' own interpolation, rounded to the nearest
  // with ties to even; a width that leaves part of a four-pixel step. One filter keeps its
  // dithered mask for both forms.
  std::vector<int32_t> t(256 * kRow);
  for (int strength : {70, -55}) {
    BuildVignetteToneTables(true, 65535, strength, t.data());
    CDIBHandle src = Make(203, 90, 64);
    Pattern(src, unsigned(strength + 100));
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.strength = strength;
    CDIBHandle out[kForms];
    for (int form = 0; form < kForms; ++form) {
      UseForm(form);
      filter.Apply(out[form], src, &p);
      ASSERT_FALSE(out[form].IsNull());
      EXPECT_TRUE(SameImage(out[0], out[form])) << strength << " form " << form;
    }
    // The corner has the full level of the strength.
    const int level = ~int(std::abs(strength) * -2.56);
    const WORD* s = Pixel16(src, 0, 0);
    const WORD* o = Pixel16(out[1], 0, 0);
    for (int k = 0; k < 3; ++k) {
      const int v = s[k], lo = t[level * kRow + (v >> 8)], hi = t[level * kRow + (v >> 8) + 1];
      EXPECT_EQ(o[k], std::clamp(lo + int(std::nearbyint((hi - lo) * (v & 255) / 256.0)), 0, 65535)) << k;
    }
    EXPECT_EQ(o[3], s[3]);
  }
}

TEST_F(VignetteCorrectionTest, GainModeMultipliesUpToTheMaximum) {
  CDIBHandle src = Make(64, 64, 64), out;
  Fill64(src, 1000, 7);
  CVignetteCorrection filter;
  CVignetteCorrectionParams p;
  p.strength = 100;
  p.useGain = 1;
  p.maxValue = 16383;
  filter.Apply(out, src, &p);
  ASSERT_FALSE(out.IsNull());
  // Level 65280 at the corner: gain 65280 / 28160 + 1.
  EXPECT_EQ(Pixel16(out, 0, 0)[0], WORD(1000 * (65280 * 3.5511363636363635e-05 + 1.0)));
  EXPECT_EQ(Pixel16(out, 32, 32)[1], 1000);
  Fill64(src, 16000, 7);
  filter.Apply(out, src, &p);
  EXPECT_EQ(Pixel16(out, 0, 0)[0], 16383);
}

TEST_F(VignetteCorrectionTest, AdjacentCropsOfAFrameGiveTheFramesPixels) {
  CDIBHandle frame = Make(90, 60, 24), whole;
  Pattern(frame, 3);
  CVignetteCorrection filter;
  CVignetteCorrectionParams p;
  p.strength = 70;
  p.radius = 80;
  filter.Apply(whole, frame, &p);
  ASSERT_FALSE(whole.IsNull());
  p.fullWidth = 90;
  p.fullHeight = 60;
  // Top-down crops: the left 40 columns of the top 25 rows, and the rest of those rows.
  const RECT crops[] = {{0, 0, 40, 25}, {40, 0, 90, 25}, {10, 25, 90, 60}};
  for (const RECT& r : crops) {
    const int w = r.right - r.left, h = r.bottom - r.top;
    CDIBHandle part = Make(w, h, 24), out;
    for (int row = 0; row < h; ++row)  // stored rows are bottom-up
      std::memcpy(part->GetScanLine(row), Pixel(frame, r.left, 60 - r.bottom + row), size_t(w) * 3);
    p.sourceRect = r;
    filter.Apply(out, part, &p);
    ASSERT_FALSE(out.IsNull());
    for (int row = 0; row < h; ++row)
      ASSERT_EQ(std::memcmp(out->GetScanLine(row), Pixel(whole, r.left, 60 - r.bottom + row), size_t(w) * 3), 0)
          << r.left << "," << r.top << " row " << row;
  }
  // A rectangle one pixel off the image's size, or outside the frame, fails.
  CDIBHandle part = Make(40, 25, 24), out;
  p.sourceRect = RECT{0, 0, 41, 25};
  EXPECT_TRUE(filter.Apply(out, part, &p).IsNull());
  p.sourceRect = RECT{60, 0, 100, 25};
  EXPECT_TRUE(filter.Apply(out, part, &p).IsNull());
}

TEST_F(VignetteCorrectionTest, SameOnAnyThreads) {
  // One filter, so that both runs share its dithered mask.
  for (int bits : {24, 64})
    for (int strength : {80, -60}) {
      CDIBHandle src = Make(161, 237, bits);
      Pattern(src, unsigned(bits + strength));
      CVignetteCorrection filter;
      CVignetteCorrectionParams p;
      p.strength = strength;
      ExpectSameOnAnyThreads([&] {
        CDIBHandle out;
        filter.Apply(out, src, &p);
        return out;
      });
    }
}

TEST_F(VignetteCorrectionTest, SixtyFourBitRowsAlikeInBothFormsAndInPlace) {
  // Tables and gain, a maximum below the range, both directions; a width that leaves part of a
  // four-pixel step. Every form of the rows, into a new image and in place, agrees.
  struct Case {
    int gain, maxValue, strength;
  };
  const Case cases[] = {{0, 65535, 70}, {0, 65535, -55}, {0, 16383, 40}, {1, 65535, 90}, {1, 16383, -70}, {1, 4095, 30}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain * 1000000 + c.maxValue * 10 + (c.strength < 0));
    CDIBHandle src = Make(203, 90, 64);
    Pattern(src, unsigned(c.maxValue + c.strength));
    CVignetteCorrection filter;  // one dithered mask for every run
    CVignetteCorrectionParams p;
    p.strength = c.strength;
    p.useGain = c.gain;
    p.maxValue = c.maxValue;
    CDIBHandle out[kForms];
    for (int form = 0; form < kForms; ++form) {
      UseForm(form);
      filter.Apply(out[form], src, &p);
      ASSERT_FALSE(out[form].IsNull());
      CDIBHandle inPlace, result;
      CDIBFactory::GetInstance()->CopyDIB(inPlace, src);
      CVignetteCorrectionParams q = p;
      q.InPlace = 1;
      filter.Run(result, inPlace, &q);
      ASSERT_EQ(result.Get(), inPlace.Get());
      EXPECT_TRUE(SameImage(out[0], out[form])) << form;
      EXPECT_TRUE(SameImage(out[0], inPlace)) << form;
    }
    UseProcessorsForm();
    if (c.gain) {
      // Gain mode: at least the source value (up to the maximum), alpha untouched.
      const WORD* s = Pixel16(src, 0, 0);
      const WORD* o = Pixel16(out[1], 0, 0);
      for (int k = 0; k < 3; ++k) EXPECT_EQ(o[k], std::min<int>(int(s[k] * (~int(std::abs(c.strength) * -2.56) * 256 * 3.5511363636363635e-05 + 1.0)), c.maxValue));
      EXPECT_EQ(o[3], s[3]);
    }
  }
}

TEST_F(VignetteCorrectionTest, MaximumIsHeldToSixteenBits) {
  // A maximum above 65535 would wrap bright samples around to dark ones; one below 1 would divide
  // by zero in the tables. Both are held to the 16-bit range.
  CDIBHandle src = Make(64, 48, 64);
  Fill64(src, 60000, 5);
  for (int gain : {0, 1}) {
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.strength = 100;
    p.useGain = gain;
    CDIBHandle reference, out;
    filter.Apply(reference, src, &p);
    p.maxValue = 70000;
    filter.Apply(out, src, &p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_TRUE(SameImage(out, reference)) << gain;
    EXPECT_GT(Pixel16(out, 0, 0)[0], 60000);
    p.maxValue = 0;
    filter.Apply(out, src, &p);
    ASSERT_FALSE(out.IsNull());
    EXPECT_LE(Pixel16(out, 32, 24)[0], 1) << gain;
    EXPECT_EQ(Pixel16(out, 32, 24)[3], 5);
  }
}

TEST_F(VignetteCorrectionTest, GainRowsMatchTheDoubleProductsForEverySampleValue) {
  // The AVX2 gain rows multiply in 16-bit fixed point and hand the groups with a product too near
  // an integer to the portable row. Every row here holds every 16-bit value once, shifted from row
  // to row, across a falloff whose levels run from 0 to the full level; products that land on or
  // just by an integer (multiples of 28160 give them) are among them. The maximum's bounds and one
  // in between, two levels; every form of the rows, into a new image and in place, agrees.
  const int w = 21846, h = 12;  // 3 x 21846 colour samples cover 0..65535
  CDIBHandle src = Make(w, h, 64);
  for (int y = 0; y < h; ++y) {
    WORD* row = reinterpret_cast<WORD*>(src->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 3; ++k) row[x * 4 + k] = WORD(3 * x + k + 977 * y);
      row[x * 4 + 3] = WORD(x * 7 + y);
    }
  }
  for (int strength : {100, 23})
    for (int maxValue : {1, 4095, 65534, 65535}) {
      SCOPED_TRACE(strength * 100000 + maxValue);
      CVignetteCorrection filter;
      CVignetteCorrectionParams p;
      p.strength = strength;
      p.useGain = 1;
      p.maxValue = maxValue;
      ExpectAlikeInEveryForm(filter, src, p);
    }
  // Samples of 28160 x k make every product an integer or next to one: every step of a row is
  // worked out again, far more than the rows set aside at a time, and in place from the source as
  // it was.
  for (WORD value : {28160, 56320}) {
    SCOPED_TRACE(value);
    CDIBHandle flat = Make(1500, 40, 64);
    Fill64(flat, value, 321);
    CVignetteCorrection filter;
    CVignetteCorrectionParams p;
    p.strength = 100;
    p.useGain = 1;
    ExpectAlikeInEveryForm(filter, flat, p);
  }
}

TEST_F(VignetteCorrectionTest, TableRowsAgreeInEveryFormForEverySampleValue) {
  // Every 16-bit value once a row, shifted from row to row, across a falloff of every level of the
  // strength; its dithering mixes neighbouring levels within a step of eight pixels. The values
  // from 65280 up take the entry past the last, 65536 at the top of the range, which is held to
  // 65535. Both directions, the top of the range and maxima below it.
  const int w = 21846, h = 12;
  CDIBHandle src = Make(w, h, 64);
  for (int y = 0; y < h; ++y) {
    WORD* row = reinterpret_cast<WORD*>(src->GetScanLine(y));
    for (int x = 0; x < w; ++x) {
      for (int k = 0; k < 3; ++k) row[x * 4 + k] = WORD(3 * x + k + 977 * y);
      row[x * 4 + 3] = WORD(x * 7 + y);
    }
  }
  struct Case {
    int strength, maxValue;
  };
  const Case cases[] = {{100, 65535}, {-100, 65535}, {37, 65535}, {-64, 4095}, {81, 255}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.strength * 100000 + c.maxValue);
    CVignetteCorrection filter;  // one dithered mask for every form
    CVignetteCorrectionParams p;
    p.strength = c.strength;
    p.radius = 100;
    p.maxValue = c.maxValue;
    ExpectAlikeInEveryForm(filter, src, p);
  }
}

TEST_F(VignetteCorrectionTest, SixtyFourBitCropsOfAFrameGiveTheFramesPixels) {
  // Tables and gain, at the top of the range and below it, a frame of even and of odd width;
  // crops left of, across and inside the untouched middle, and at the right edge, where the
  // falloff mirrors the left. Every form of the rows, into a new image and in place, agrees.
  struct Case {
    int gain, maxValue, width, height;
  };
  const Case cases[] = {{0, 65535, 120, 70}, {0, 65535, 91, 61}, {1, 65535, 120, 70}, {1, 4095, 91, 61}, {1, 65535, 91, 61}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gain * 1000000 + c.maxValue * 10 + (c.width & 1));
    const int W = c.width, H = c.height;
    CDIBHandle frame = Make(W, H, 64);
    Pattern(frame, unsigned(W + c.maxValue));
    CVignetteCorrection filter;  // one dithered mask for every run
    CVignetteCorrectionParams p;
    p.strength = 80;
    p.radius = 60;
    p.useGain = c.gain;
    p.maxValue = c.maxValue;
    CDIBHandle whole[kForms];
    for (int form = 0; form < kForms; ++form) {
      UseForm(form);
      filter.Apply(whole[form], frame, &p);
      ASSERT_FALSE(whole[form].IsNull());
      EXPECT_TRUE(SameImage(whole[0], whole[form])) << form;
    }
    p.fullWidth = W;
    p.fullHeight = H;
    const RECT crops[] = {{0, 0, W / 3, H / 3}, {W / 3, 0, W, H / 3}, {W / 2 - 9, H / 3, W / 2 + 14, H - 9}, {7, H / 3, W - 6, H}, {W - 3, 3, W, 9}};
    for (int form = 0; form < kForms; ++form) {
      UseForm(form);
      for (const RECT& r : crops) {
        const int w = r.right - r.left, h = r.bottom - r.top;
        CDIBHandle part = Make(w, h, 64), out, inPlace, result;
        for (int row = 0; row < h; ++row)  // stored rows are bottom-up
          std::memcpy(part->GetScanLine(row), Pixel(frame, r.left, H - r.bottom + row), size_t(w) * 8);
        p.sourceRect = r;
        filter.Apply(out, part, &p);
        ASSERT_FALSE(out.IsNull());
        CDIBFactory::GetInstance()->CopyDIB(inPlace, part);
        CVignetteCorrectionParams q = p;
        q.InPlace = 1;
        filter.Run(result, inPlace, &q);
        ASSERT_EQ(result.Get(), inPlace.Get());
        for (int row = 0; row < h; ++row) {
          const BYTE* expected = Pixel(whole[0], r.left, H - r.bottom + row);
          ASSERT_EQ(std::memcmp(out->GetScanLine(row), expected, size_t(w) * 8), 0) << form << " " << r.left << "," << r.top << " row " << row;
          ASSERT_EQ(std::memcmp(inPlace->GetScanLine(row), expected, size_t(w) * 8), 0) << form << " " << r.left << "," << r.top << " row " << row;
        }
      }
    }
    UseProcessorsForm();
  }
}

TEST_F(VignetteCorrectionTest, WritesIntoAGivenTargetOfTheSourcesSizeAndDepth) {
  // Tables in 24 and 64 bits, gain, and no falloff (a copy): the result is the target itself,
  // holding what a new image would. A target off the source's width, height or depth gives no
  // result and is left as it was.
  struct Case {
    int bits, gain, strength;
  };
  const Case cases[] = {{24, 0, 70}, {64, 0, -55}, {64, 1, 80}, {64, 0, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits * 1000 + c.gain * 100 + c.strength);
    CDIBHandle src = Make(93, 41, c.bits);
    Pattern(src, unsigned(c.bits + c.strength));
    CVignetteCorrection filter;  // one dithered mask for every run
    CVignetteCorrectionParams p;
    p.strength = c.strength;
    p.useGain = c.gain;
    CDIBHandle expected, out;
    filter.Run(expected, src, &p);
    ASSERT_FALSE(expected.IsNull());
    p.Target = Make(93, 41, c.bits);
    filter.Run(out, src, &p);
    ASSERT_EQ(out.Get(), p.Target.Get());
    EXPECT_TRUE(SameImage(expected, out));

    for (const CDIBHandle& wrong : {Make(92, 41, c.bits), Make(93, 40, c.bits), Make(93, 41, c.bits == 24 ? 64 : 24)}) {
      Pattern(wrong, 5);
      CDIBHandle untouched;
      m_factory->CopyDIB(untouched, wrong);
      p.Target = wrong;
      filter.Run(out, src, &p);
      EXPECT_TRUE(out.IsNull()) << wrong->GetWidth() << "x" << wrong->GetHeight() << "x" << wrong->GetBitCount();
      EXPECT_TRUE(SameImage(untouched, wrong));
    }
  }
}
