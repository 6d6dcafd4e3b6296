// Blend modes on tables of pixel pairs, placement, masks, alpha modes, cancel and HSL.
#include <omp.h>

#include <cmath>
#include <vector>

#include "BlendModes.h"
#include "DibTestBase.h"

namespace {

// Builds images of one value, so a single pixel tells the result of a blend. Blend1 covers the
// tables of modes, while tests of placement, masks and alpha call the blend functions themselves.
class BlendTest : public DibTest {
 protected:
  // A w x h image of one grey value v in every channel (alpha `alpha` where there is one).
  CDIBHandle Solid(int w, int h, int bits, int v, int alpha = 255) {
    CDIBHandle img = Make(w, h, bits, nullptr, 0, bits == 16);
    for (int y = 0; y < h; ++y) {
      BYTE* row = img->GetScanLine(y);
      for (int x = 0; x < w; ++x) {
        if (bits == 64) {
          WORD* p = reinterpret_cast<WORD*>(row) + x * 4;
          p[0] = p[1] = p[2] = WORD(v);
          p[3] = WORD(alpha);
        } else if (bits == 16) {
          reinterpret_cast<WORD*>(row)[x] = WORD(v);
        } else {
          int n = bits / 8;
          // Only 32-bit pixels reach k = 3, so alpha is ignored for 8 and 24 bits.
          for (int k = 0; k < n; ++k) row[x * n + k] = BYTE(k == 3 ? alpha : v);
        }
      }
    }
    return img;
  }
  // B is the destination and S the overlay. The result is the first channel of the first pixel, or
  // -1 when the blend gives no image, a value that no pixel can have.
  int Blend1(int bits, int mode, int B, int S, int opacity = 100) {
    CDIBHandle d = Solid(2, 2, bits, B), o = Solid(2, 2, bits, S);
    BlendSettings s;
    s.blendMode = mode;
    s.opacity = opacity;
    CDIBHandle r = BlendDIBsWithMask(d, CDIBHandle(), o, CDIBHandle(), &s);
    if (r.IsNull()) return -1;
    const BYTE* p = r->GetScanLine(0);
    return bits == 64 || bits == 16 ? reinterpret_cast<const WORD*>(p)[0] : p[0];
  }
};

TEST_F(BlendTest, EightBitModesOnPixelPairs) {
  // Each row holds the result for destination 100 with overlay 200, then for the two exchanged.
  // Multiply gives 100 x 200 / 256 = 78 both ways, LinearBurn 100 + 200 - 255 = 45, and Normal
  // simply the overlay.
  struct Case {
    int mode, b100s200, b200s100;
  } cases[] = {
      {BlendNormal, 200, 100},      {BlendScreen, 222, 222},      {BlendMultiply, 78, 78},
      {BlendDodge, 255, 255},       {BlendBurn, 67, 167},         {BlendOverlay, 156, 189},
      {BlendDifference, 100, 100},  {BlendDarken, 100, 100},      {BlendLighten, 200, 200},
      {BlendHardLight, 189, 156},   {BlendSoftLight, 120, -2},    {BlendHue, 100, 200},
      {BlendSaturation, 100, 200},  {BlendColor, 100, 200},       {BlendLuminosity, 200, 100},
      {BlendDissolve, 200, 100},    {BlendExclusion, 144, 144},   {BlendVividLight, 185, 230},
      {BlendPinLight, 145, 200},    {BlendLinearLight, 244, 145}, {BlendHardMix, 255, 255},
      {BlendSubtract, 0, 100},      {BlendDivide, 127, 255},      {BlendDarkerColor, 100, 100},
      {BlendLighterColor, 200, 200}, {LinearBurn, 45, 45},        {LinearDodge, 255, 255},
      {BlendScreenOverlay, 200, 100},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Blend1(24, c.mode, 100, 200), c.b100s200) << "mode " << c.mode;
    // A negative second value means that the exchanged pair is not checked for that mode.
    if (c.b200s100 >= 0) {
      EXPECT_EQ(Blend1(24, c.mode, 200, 100), c.b200s100) << "mode " << c.mode;
    }
    EXPECT_EQ(Blend1(32, c.mode, 100, 200), c.b100s200) << "32-bit mode " << c.mode;
  }
  // Edges named by the formulas.
  EXPECT_EQ(Blend1(24, BlendOverlay, 128, 255), 255);
  // Below 128 Overlay doubles the product: 127 x 200 / 256 is 99 in whole numbers, and so 198.
  EXPECT_EQ(Blend1(24, BlendOverlay, 127, 200), 2 * (127 * 200 / 256));
  // 255 + 1 no longer fits a byte; the result has to stay at 255 and not wrap round to 0.
  EXPECT_EQ(Blend1(24, BlendExclusion, 255, 1), 255);
  // Half opacity: strength 127 of 255.
  EXPECT_EQ(Blend1(24, BlendNormal, 100, 200, 50), 149);
  for (int mode : {BlendNormal, BlendScreen, BlendMultiply, BlendDifference})
    EXPECT_EQ(Blend1(24, mode, 100, 200, 0), 100);
}

TEST_F(BlendTest, GreyAndSixteenBitModes) {
  EXPECT_EQ(Blend1(8, BlendMultiply, 100, 200), 78);
  EXPECT_EQ(Blend1(8, BlendScreen, 100, 200), 222);
  EXPECT_EQ(Blend1(8, BlendLuminosity, 100, 200), 200);
  EXPECT_EQ(Blend1(8, BlendDarkerColor, 100, 200), 100);
  // In 16 bits, 32768 stands for one half, and half of a half is 32768 x 32768 / 65536 = 16384.
  EXPECT_EQ(Blend1(16, BlendMultiply, 32768, 32768), 16384);
  EXPECT_EQ(Blend1(64, BlendMultiply, 32768, 32768), 16384);
  EXPECT_EQ(Blend1(64, BlendScreen, 65535, 1000), 65535);
  EXPECT_EQ(Blend1(64, BlendExclusion, 65535, 1), 65535);
  // 40000 + 30000 - 65535 = 4465, the 16-bit form of the LinearBurn sum.
  EXPECT_EQ(Blend1(64, LinearBurn, 40000, 30000), 4465);
  // 100 divided by 50 is more than full scale, so it is held at 65535.
  EXPECT_EQ(Blend1(64, BlendDivide, 100, 50), 65535);
  EXPECT_EQ(Blend1(64, BlendOverlay, 32768, 65535), 65535);
}

TEST_F(BlendTest, PlacementClipAndPlainCopy) {
  CDIBHandle d = Solid(4, 4, 32, 10, 20), o = Solid(2, 2, 32, 200, 7);
  BlendSettings s;
  // At (-1, -1) only the overlay's own picture pixel (1, 1) falls on the destination, at (0, 0).
  s.x = -1;
  s.y = -1;
  ASSERT_TRUE(BlendDIBIntoWithMask(d, CDIBHandle(), o, CDIBHandle(), &s));
  // Only picture pixel (0, 0), stored row 3, changed; the plain copy takes alpha too.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) {
      const BYTE* p = d->GetScanLine(y) + x * 4;
      bool hit = y == 3 && x == 0;
      EXPECT_EQ(p[0], hit ? 200 : 10);
      EXPECT_EQ(p[3], hit ? 7 : 20);
    }
  s.x = 10;
  // An overlay wholly outside the destination is no error: nothing is drawn and the call still
  // succeeds.
  EXPECT_TRUE(BlendDIBIntoWithMask(d, CDIBHandle(), o, CDIBHandle(), &s));
  // Right and bottom are exclusive, so this clip is the single picture pixel (1, 1). The settings
  // keep only its address, so it must live through the blend.
  RECT clip = {1, 1, 2, 2};
  s.x = 0;
  s.y = 0;
  s.clip = &clip;
  CDIBHandle big = Solid(4, 4, 24, 99);
  CDIBHandle d2 = Solid(4, 4, 24, 0);
  ASSERT_TRUE(BlendDIBIntoWithMask(d2, CDIBHandle(), big, CDIBHandle(), &s));
  int changed = 0;
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) changed += d2->GetScanLine(y)[x * 3] == 99;
  EXPECT_EQ(changed, 1);
  // Byte 3 of a 24-bit row is the first channel of column 1.
  EXPECT_EQ(d2->GetScanLine(2)[3], 99);  // picture (1, 1) is stored row 2
}

TEST_F(BlendTest, MasksAndCoverage) {
  CDIBHandle d = Solid(2, 2, 24, 0), o = Solid(2, 2, 24, 255);
  CDIBHandle md = Solid(2, 2, 8, 255), mo = Solid(2, 2, 8, 255);
  BlendSettings s;
  CDIBHandle r = BlendDIBsWithMask(d, md, o, mo, &s);
  ASSERT_FALSE(r.IsNull());
  EXPECT_EQ(r->GetScanLine(0)[0], 253);  // coverage 254
  // One zero in either mask is enough to keep the destination, even where the other mask is 255.
  mo->GetScanLine(0)[0] = 0;
  r = BlendDIBsWithMask(d, md, o, mo, &s);
  EXPECT_EQ(r->GetScanLine(0)[0], 0);
  // Masked copy with the overlay mask only.
  mo->GetScanLine(0)[1] = 128;
  r = BlendDIBsWithMask(d, CDIBHandle(), o, mo, &s);
  EXPECT_EQ(r->GetScanLine(0)[0], 0);
  // Pixel 1 has mask value 128: 255 x 128 / 256 = 127.5, with the fraction dropped.
  EXPECT_EQ(r->GetScanLine(0)[3], 127);
  // Wrong mask sizes or depths fail before any pixel changes.
  CDIBHandle small = Solid(1, 1, 8, 255), wide = Solid(2, 2, 16, 1);
  // The first mask has the wrong size; the one after it has the right size but 16 bits a pixel.
  EXPECT_FALSE(BlendDIBIntoWithMask(d, small, o, CDIBHandle(), &s));
  EXPECT_FALSE(BlendDIBIntoWithMask(d, wide, o, CDIBHandle(), &s));
  EXPECT_EQ(d->GetScanLine(0)[0], 0);
}

TEST_F(BlendTest, CompositeAlpha) {
  BlendSettings s;
  s.alphaMode = Composite;
  CDIBHandle d = Solid(2, 2, 32, 90, 255), o = Solid(2, 2, 32, 200, 0);
  CDIBHandle r = BlendDIBsWithMask(d, CDIBHandle(), o, CDIBHandle(), &s);
  EXPECT_EQ(r->GetScanLine(0)[0], 90);
  EXPECT_EQ(r->GetScanLine(0)[3], 255);
  CDIBHandle d0 = Solid(2, 2, 32, 90, 0);
  r = BlendDIBsWithMask(d0, CDIBHandle(), o, CDIBHandle(), &s);
  // With both alphas zero the colour comes out as 0 and not as the hidden 90 or 200.
  EXPECT_EQ(r->GetScanLine(0)[0], 0);
  EXPECT_EQ(r->GetScanLine(0)[3], 0);
  // Half-transparent overlay over transparent destination keeps the overlay colour.
  CDIBHandle half = Solid(2, 2, 32, 200, 128);
  r = BlendDIBsWithMask(d0, CDIBHandle(), half, CDIBHandle(), &s);
  EXPECT_EQ(r->GetScanLine(0)[3], 128);
  // The colour is divided by the resulting alpha again. Without that step, 200 at alpha 128 would
  // be stored as about 100.
  EXPECT_NEAR(r->GetScanLine(0)[0], 200, 1);
}

TEST_F(BlendTest, IndexedLayoutsTakeTheOverlayBits) {
  CDIBHandle d = Make(8, 2, 1), o = Make(8, 2, 1);
  std::memset(d->GetBits(), 0x00, size_t(d->GetImageSize()));
  std::memset(o->GetBits(), 0xA5, size_t(o->GetImageSize()));
  BlendSettings s;
  // Opacity and mode are set to values that would alter a blend, to show that 1-bit images ignore
  // them: the bits are indexes and are copied whole.
  s.opacity = 10;
  s.blendMode = BlendMultiply;
  ASSERT_TRUE(BlendDIBIntoWithMask(d, CDIBHandle(), o, CDIBHandle(), &s));
  EXPECT_EQ(d->GetScanLine(0)[0], 0xA5);
}

// Progress callback that returns 0, which asks the blend to stop.
int CancelAtOnce(void*, int, int) { return 0; }

TEST_F(BlendTest, CancelGivesEmpty) {
  CDIBHandle d = Solid(4, 30, 24, 1), o = Solid(4, 30, 24, 2);
  BlendSettings s;
  s.blendMode = BlendScreen;
  int data = 0;
  // A cancelled blend returns an empty handle, not a half-blended image.
  EXPECT_TRUE(BlendDIBsWithMask(d, CDIBHandle(), o, CDIBHandle(), &s, &CancelAtOnce, &data).IsNull());
  CDIBHandle g = Solid(4, 4, 8, 1);
  EXPECT_FALSE(BlendDIBsWithMask(Solid(4, 4, 24, 1), CDIBHandle(), Solid(4, 4, 24, 1), g, &s).IsNull());
  EXPECT_FALSE(BlendDIBIntoWithMask(CDIBHandle(), CDIBHandle(), o, CDIBHandle(), &s));
}

TEST_F(BlendTest, DissolveThresholds) {
  BYTE b[3] = {1, 1, 1}, s[3] = {9, 9, 9};
  BlendPixel24(b, s, 255, BlendDissolve);
  EXPECT_EQ(b[0], 9);
  BYTE c[3] = {1, 1, 1};
  // A pixel taken once would stay 9, so the one check after the loop covers all fifty draws.
  for (int i = 0; i < 50; ++i) BlendPixel24(c, s, 2, BlendDissolve);
  EXPECT_EQ(c[0], 1);
}

// The generator is seeded at every blend, so one thread draws the same pattern each time, and
// half strength takes about half of the overlay's pixels.
TEST_F(BlendTest, DissolvePatternRepeatsOnOneThread) {
  int threads = omp_get_max_threads();
  // The pattern is compared with one thread only, so the way rows are shared out among threads
  // cannot matter. The old limit is put back before the checks.
  omp_set_num_threads(1);
  BlendSettings s;
  s.blendMode = BlendDissolve;
  s.opacity = 50;
  auto run = [&] {
    CDIBHandle r = BlendDIBsWithMask(Solid(32, 32, 24, 10), CDIBHandle(), Solid(32, 32, 24, 200), CDIBHandle(), &s);
    std::vector<BYTE> out;
    for (int y = 0; y < 32; ++y) out.insert(out.end(), r->GetScanLine(y), r->GetScanLine(y) + 32 * 3);
    return out;
  };
  std::vector<BYTE> first = run(), second = run();
  omp_set_num_threads(threads);
  EXPECT_EQ(first, second);
  int taken = 0;
  for (size_t i = 0; i < first.size(); i += 3) taken += first[i] == 200;
  // Of 1024 pixels about 512 should be taken; the limits work out at 358 and 665, wide enough for
  // a random pattern.
  EXPECT_GT(taken, 1024 * 35 / 100);
  EXPECT_LT(taken, 1024 * 65 / 100);
}

TEST(BlendHslTest, Conversions) {
  float h, s, l;
  RGBToHSL8(255, 0, 0, &h, &s, &l);
  // Pure red has hue 1 here and not 0, and a grey has hue -1 to mark that it has none.
  EXPECT_FLOAT_EQ(h, 1.0f);
  EXPECT_FLOAT_EQ(s, 1.0f);
  EXPECT_FLOAT_EQ(l, 0.5f);
  RGBToHSL8(128, 128, 128, &h, &s, &l);
  EXPECT_EQ(h, -1.0f);
  EXPECT_EQ(s, 0.0f);
  BYTE r, g, b;
  HSLToRGB8(1.0f, 1.0f, 0.5f, &r, &g, &b);
  EXPECT_EQ(r, 255);
  EXPECT_EQ(g, 0);
  EXPECT_EQ(b, 0);
  // Round trip through float: 37, for example, gives (37, 218, 90), and each channel may come back
  // one step off.
  for (int v : {0, 37, 200}) {
    RGBToHSL8(v, 255 - v, 90, &h, &s, &l);
    HSLToRGB8(h, s, l, &r, &g, &b);
    EXPECT_NEAR(r, v, 1);
    EXPECT_NEAR(g, 255 - v, 1);
    EXPECT_NEAR(b, 90, 1);
  }
  WORD r16, g16, b16;
  RGBToHSL16(0, 65535, 0, &h, &s, &l);
  HSLToRGB16(h, s, l, &r16, &g16, &b16);
  EXPECT_EQ(g16, 65535);
  EXPECT_STREQ(GetBlendModeName(27), "ScreenOverlay");
  // A number without a mode gives a null pointer, so callers must test the name before using it.
  EXPECT_EQ(GetBlendModeName(25), nullptr);
}

}  // namespace
