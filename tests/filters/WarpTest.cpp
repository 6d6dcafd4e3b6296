/*
 * Checks the swirl, bulge, ripple, radial wave and shear filters against independent formulas for
 * where an output pixel takes its colour from. A test runs a filter on a generated image, then
 * hands a mapping lambda to MismatchPerMille, which walks the output and compares it with the
 * source pixel the lambda names. The lambdas work backwards, from output position to source
 * position, and end in Land, which decides between a source pixel, the unwarped coordinate and the
 * background. Other tests compare two runs with each other, for neutral settings, clamped
 * parameters, thread counts and banded processing.
 */
#include <cmath>
#include <functional>

#include "Bulge.h"
#include "FilterTestBase.h"
#include "RadialWaves.h"
#include "Ripple.h"
#include "Shear.h"
#include "Swirl.h"

using WarpTest = FilterTest;

namespace {

// Where a reference puts output pixel (x, y): false for the background; `k` the brightness offset.
using Mapping = std::function<bool(int x, int y, int& sx, int& sy, int& k)>;

// The share of pixels (in per mille) whose colour differs from the reference's nearest pick: a
// position right on a pixel border may round the other way in the reference's own arithmetic.
int MismatchPerMille(const CDIBHandle& source, const CDIBHandle& out, COLORREF background, const Mapping& map) {
  const int w = source->GetWidth(), h = source->GetHeight(), n = source->GetBitCount() / 8;
  int bad = 0;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int sx = 0, sy = 0, k = 0;
      BYTE expected[4];
      if (map(x, y, sx, sy, k)) {
        const BYTE* s = source->GetScanLine(sy) + sx * n;
        // The shading offset goes to the three colour bytes only; a fourth byte is expected to
        // arrive from the source unchanged.
        for (int c = 0; c < 3; ++c) expected[c] = filters::ClampByte(s[c] + k);
        expected[3] = n == 4 ? s[3] : 0;
      } else {
        // A COLORREF holds red in its low byte while pixels are stored blue first, so 0x123456 is
        // expected as the bytes 0x12, 0x34, 0x56.
        expected[0] = BYTE(background >> 16), expected[1] = BYTE(background >> 8), expected[2] = BYTE(background);
        // Background is opaque in 32-bit output. With 24 bits n is 3, so the comparison below
        // never reaches this byte.
        expected[3] = 255;
      }
      if (std::memcmp(out->GetScanLine(y) + x * n, expected, size_t(n)) != 0) ++bad;
    }
  // The division truncates, so a limit of 5 lets through slightly less than 6 per mille: in a 61 x
  // 47 image 17 bad pixels give 5 and 18 give 6.
  return bad * 1000 / (w * h);
}

// A source coordinate pair in the picture, each axis falling back to the unwarped one when kept.
bool Land(double fx, double fy, int x, int y, int w, int h, bool keep, int& sx, int& sy) {
  // The range is tested before truncation, since int(-0.3) would be 0 and pass as the first
  // column. Written as a negation, the test also counts NaN as outside.
  if (!(fx >= 0 && fx < w)) {
    if (!keep) return false;
    fx = x;
  }
  if (!(fy >= 0 && fy < h)) {
    if (!keep) return false;
    fy = y;
  }
  sx = int(fx), sy = int(fy);
  return true;
}

}  // namespace

TEST_F(WarpTest, TypeCodesAndNeutralSettingsCopyTheSource) {
  CSwirl swirl;
  CBulge bulge;
  CRipple ripple;
  CRadialWaves waves;
  CShear shear;
  EXPECT_EQ(std::vector<int>({swirl.GetFilterType(), bulge.GetFilterType(), ripple.GetFilterType(),
                              waves.GetFilterType(), shear.GetFilterType()}),
            std::vector<int>({19, 20, 6, 23, 24}));
  EXPECT_EQ(std::vector<int>({swirl.GetNameStringID(), bulge.GetNameStringID(), ripple.GetNameStringID(),
                              waves.GetNameStringID(), shear.GetNameStringID()}),
            std::vector<int>({8169, 8138, 8164, 8161, 8166}));
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source, 3);
  // Only the radius is set, so the copy expected below relies on the default amount meaning no
  // turn. The shear further down likewise relies on its default amount, with just the pivot moved.
  CSwirlParams noTurn;
  noTurn.Radius = 800;
  CSwirlParams noRadius;
  noRadius.Amount = 150;
  noRadius.Radius = 0;
  CBulgeParams flat;
  flat.Strength = 0;
  CShearParams straight;
  straight.PivotScale = 300;
  CRadialWavesParams noWaves;
  // The wave count is 500 minus this value, so 500 leaves no waves and nothing to displace.
  noWaves.WaveCountComplement = 500;
  EXPECT_TRUE(SameImage(Run(swirl, source, noTurn), source));
  EXPECT_TRUE(SameImage(Run(swirl, source, noRadius), source));
  EXPECT_TRUE(SameImage(Run(bulge, source, flat), source));
  EXPECT_TRUE(SameImage(Run(shear, source, straight), source));
  EXPECT_TRUE(SameImage(Run(waves, source, noWaves), source));

  // Ripple's amplitude is at least 1: never the source untouched.
  CRippleParams none, one;
  none.Amplitude = 0;
  one.Amplitude = 1;
  const CDIBHandle rippled = Run(ripple, source, none);
  EXPECT_TRUE(SameImage(rippled, Run(ripple, source, one)));
  EXPECT_FALSE(SameImage(rippled, source));

  // Other layouts fail when conversion is not allowed; a cancel fails.
  CDIBHandle bgra = Make(40, 30, 32);
  CSwirlParams turn;
  turn.Amount = 100;
  EXPECT_TRUE(Run(swirl, bgra, turn).IsNull());
  // The shear and the bulge get neutral settings here, so an unsupported layout has to be refused
  // even where the result would be a plain copy.
  EXPECT_TRUE(Run(shear, bgra, straight).IsNull());
  EXPECT_TRUE(Run(bulge, bgra, flat).IsNull());
  EXPECT_TRUE(Run(ripple, Make(40, 30, 8), one).IsNull());
  // The same parameters now go with the 24-bit source, so the layout can't be the reason for the
  // failure.
  turn.Progress = &CancelAlways;
  EXPECT_TRUE(Run(swirl, source, turn).IsNull());
  one.Progress = &CancelAlways;
  EXPECT_TRUE(Run(ripple, source, one).IsNull());
}

TEST_F(WarpTest, SwirlTurnsAroundTheCentreAndClampsTheAmount) {
  CSwirl swirl;
  CDIBHandle source = Make(61, 47, 24);
  Pattern(source, 5);
  const int w = 61, h = 47;
  struct Case {
    int amount, falloff, radius, keep;
  };
  for (const Case& c : {Case{200, 1, 600, 1}, Case{-120, 3, 400, 0}, Case{60, 1, 1000, 0}}) {
    CSwirlParams p;
    p.CenterX = 400;
    p.CenterY = 550;
    p.Amount = c.amount;
    p.Falloff = c.falloff;
    p.Radius = c.radius;
    p.KeepAtEdge = c.keep;
    // Three different bytes, so that swapped channels would show up as mismatches.
    p.BackgroundColor = 0x123456;
    const CDIBHandle out = Run(swirl, source, p);
    ASSERT_FALSE(out.IsNull());
    // Reference: a rotation matrix by the faded angle, about the truncated centre.
    const int cx = int(0.4 * w), cy = int(0.55 * h);
    // The radius is per mille of the diagonal: 600 on 61 x 47 gives 77.0 x 0.6, about 46.2 pixels.
    const double R = std::hypot(w, h) * c.radius / 1000.0;
    const Mapping map = [&](int x, int y, int& sx, int& sy, int&) {
      const double dx = x - cx, dy = y - cy, d = std::hypot(dx, dy);
      // From the radius outwards pixels stay put. The cosine below reaches 0 at R, so the turn
      // fades out without a seam.
      if (d >= R) {
        sx = x, sy = y;
        return true;
      }
      // An amount of 200 is pi at the centre, and -120 is -108 degrees. A higher falloff gathers
      // the turn near the centre: at half the radius the cosine is 0.71, but its cube is only
      // 0.35.
      const double phi = std::pow(std::cos(d / R * M_PI / 2), c.falloff) * c.amount * M_PI / 200;
      // Land truncates, so the added half makes it pick the nearest pixel.
      const double fx = cx + dx * std::cos(phi) - dy * std::sin(phi) + 0.5;
      const double fy = cy + dx * std::sin(phi) + dy * std::cos(phi) + 0.5;
      return Land(fx, fy, x, y, w, h, c.keep != 0, sx, sy);
    };
    EXPECT_LE(MismatchPerMille(source, out, p.BackgroundColor, map), 5) << c.amount;
  }
  // Half a turn at the centre is the most: 300 is 200.
  CSwirlParams most, beyond;
  most.Amount = 200;
  beyond.Amount = 300;
  EXPECT_TRUE(SameImage(Run(swirl, source, most), Run(swirl, source, beyond)));
}

TEST_F(WarpTest, BulgeAndPinchMapTheRadiusAndPaintTheBackgroundBeyondThePicture) {
  CBulge bulge;
  CDIBHandle source = Make(50, 40, 24);
  Pattern(source, 7);
  const int w = 50, h = 40;
  for (int strength : {900, -900}) {
    CBulgeParams p;
    p.Strength = strength;
    p.Radius = 1000;  // past every corner
    p.KeepAtEdge = 0;
    p.Interpolation = 0;
    p.BackgroundColor = 0x00FF00;
    const CDIBHandle out = Run(bulge, source, p);
    ASSERT_FALSE(out.IsNull());
    // Reference: the source distance along the same ray, by its closed forms.
    const double R = std::hypot(w, h), f = std::fabs(strength * 0.0003), t = R / std::log(f * R + 1);
    const Mapping map = [&](int x, int y, int& sx, int& sy, int&) {
      const double dx = x - w / 2.0, dy = y - h / 2.0, d = std::hypot(dx, dy);
      // Both curves leave distances 0 and R where they are, because t is chosen so that R / t =
      // log(f * R + 1). Here R is 64.0, f 0.27 and t about 22.0. For the corner at distance 32.0
      // the pinch reads from 49.9, outside the picture, and the bulge from 12.1, well inside.
      const double P = strength < 0 ? t * std::log1p(d * f) : std::expm1(d / t) / f;
      // The exact centre has no direction, and P / d would divide by zero.
      if (d == 0) {
        sx = x, sy = y;
        return true;
      }
      // No half is added here, unlike in the swirl's reference: the position is truncated, so 25.9
      // reads column 25.
      return Land(w / 2.0 + dx * P / d, h / 2.0 + dy * P / d, x, y, w, h, false, sx, sy);
    };
    EXPECT_LE(MismatchPerMille(source, out, p.BackgroundColor, map), 5) << strength;
    // A pinch reaches past the corners: they are background; a bulge keeps them inside.
    const BYTE* corner = Pixel(out, 0, 0);
    // One check serves both signs: the corner must be pure green for the pinch and must not be for
    // the bulge.
    EXPECT_EQ(corner[1] == 255 && corner[0] == 0 && corner[2] == 0, strength < 0);
  }
}

TEST_F(WarpTest, RippleAndRadialWavesShadeAndCarryAlpha) {
  CRipple ripple;
  CRadialWaves waves;
  for (int bits : {24, 32}) {
    CDIBHandle source = Make(64, 48, bits);
    Pattern(source, 9);
    const int w = 64, h = 48;
    const double D = std::hypot(w, h);
    CRippleParams rp;
    rp.CenterX = 1200;  // clamped to the right edge
    rp.Amplitude = 5;
    rp.Wavelength = 10;
    rp.Shading = 40;
    rp.KeepAtEdge = 0;
    rp.BackgroundColor = 0x0000FF;
    const CDIBHandle rippled = Run(ripple, source, rp);
    ASSERT_FALSE(rippled.IsNull());
    EXPECT_EQ(rippled->GetBitCount(), bits);
    const Mapping rippleMap = [&](int x, int y, int& sx, int& sy, int& k) {
      const double dx = x - w, dy = y - h / 2.0, d = std::hypot(dx, dy);
      // The diagonal D is 80 here, so the phase is d / 0.32 and a pixel moves by at most 5 x 80 x
      // 0.002 = 0.8 along its ray.
      const double s = std::sin(d / (10 * D * 0.0004)), moved = d + s * 5 * D * 0.002;
      // Shading runs against the wave: where the sine is 1 the pixel gets 40 darker, where it is
      // -1 it gets 40 brighter.
      k = int(-40 * s);
      const double scale = d > 0 ? moved / d : 0;
      return Land(w + dx * scale + 0.5, h / 2.0 + dy * scale + 0.5, x, y, w, h, false, sx, sy);
    };
    EXPECT_LE(MismatchPerMille(source, rippled, rp.BackgroundColor, rippleMap), 5) << bits;

    CRadialWavesParams wp;
    wp.Amplitude = 900;
    wp.WaveCountComplement = 494;  // six waves around the centre
    wp.Shading = 60;
    wp.MoveVertically = 0;
    const CDIBHandle waved = Run(waves, source, wp);
    ASSERT_FALSE(waved.IsNull());
    const Mapping wavesMap = [&](int x, int y, int& sx, int& sy, int& k) {
      const double dx = x - w / 2.0, dy = y - h / 2.0, d = std::hypot(dx, dy);
      // Displacement and shading grow with the distance from the centre. At a corner d is 40 and
      // the share 0.5, so the shift along the ray peaks at 900 x 0.0001 x 80 x 0.5 = 3.6 pixels.
      const double s = std::sin(6 * std::atan2(dy, dx)), share = d / D;
      // Truncated twice, and the order matters: with s = -0.99 and a share of 0.304, 59.4 becomes
      // 59 and then 17, while a single truncation would give 18.
      k = int(int(-60 * s) * share);
      const double scale = d > 0 ? (d + 900 * 0.0001 * D * s * share) / d : 0;
      // With MoveVertically at 0 the row is passed through as it is and only the column is
      // displaced. Columns outside the picture fall back to x, so this mapping never yields
      // background.
      return Land(w / 2.0 + dx * scale + 0.5, y, x, y, w, h, true, sx, sy);
    };
    EXPECT_LE(MismatchPerMille(source, waved, 0, wavesMap), 5) << bits;

    // Rows on OpenMP threads: any number gives the same image.
    ExpectSameOnAnyThreads([&] { return Run(ripple, source, rp); });
    ExpectSameOnAnyThreads([&] { return Run(waves, source, wp); });
  }
}

TEST_F(WarpTest, ShearSlidesAroundAScaledPivot) {
  CShear shear;
  CDIBHandle source = Make(40, 30, 24);
  Pattern(source, 11);
  const int w = 40, h = 30;
  struct Case {
    int amount, pivot, direction;
  };
  for (const Case& c : {Case{100, 0, 0}, Case{-150, 400, 0}, Case{120, -300, 1}}) {
    CShearParams p;
    p.Amount = c.amount;
    p.PivotScale = c.pivot;
    p.Direction = c.direction;
    p.Interpolation = 0;
    p.BackgroundColor = 0xABCDEF;
    const CDIBHandle out = Run(shear, source, p);
    ASSERT_FALSE(out.IsNull());
    // A pivot scale of 0 is the middle, and -500 and 500 are the two ends: 400 on 30 rows gives
    // row 27, -300 on 40 columns gives column 8.
    const double pivotY = std::floor(h / 2.0 * (1 + c.pivot / 500.0)), pivotX = std::floor(w / 2.0 * (1 + c.pivot / 500.0));
    const Mapping map = [&](int x, int y, int& sx, int& sy, int&) {
      // Direction 0 slides rows sideways and any other value here slides columns up or down. At
      // amount 100 a row 10 away from the pivot moves by 10 x 0.3 = 3 pixels.
      const double fx = c.direction == 0 ? x + (y - pivotY) * c.amount * 0.003 : x;
      const double fy = c.direction == 0 ? y : y + (x - pivotX) * c.amount * 0.003;
      return Land(fx, fy, x, y, w, h, false, sx, sy);
    };
    EXPECT_LE(MismatchPerMille(source, out, p.BackgroundColor, map), 5) << c.amount;
  }
  // With the pivot moved, even the middle row slides.
  CShearParams moved;
  // A scale of 500 puts the pivot at row 30, so the middle row 15 reads from (15 - 30) x 200 x
  // 0.003 = -9 pixels away.
  moved.Amount = 200;
  moved.PivotScale = 500;
  moved.Interpolation = 0;
  const CDIBHandle out = Run(shear, source, moved);
  EXPECT_NE(std::memcmp(out->GetScanLine(h / 2), source->GetScanLine(h / 2), size_t(w) * 3), 0);
}

TEST_F(WarpTest, BandsIntoOneOutputEqualOneRun) {
  CDIBHandle photo = Make(300, 260, 24);
  Picture(photo);
  CSwirl swirl;
  CSwirlParams sp;
  sp.Amount = 120;
  CBulge bulge;
  CBulgeParams bp;
  bp.Strength = 500;
  bp.Interpolation = 2;
  CShear shear;
  CShearParams hp;
  hp.Amount = 80;
  hp.Direction = 1;
  struct Case {
    CImageFilter* filter;
    CFilterParams* params;
  };
  for (const Case& c : {Case{&swirl, &sp}, Case{&bulge, &bp}, Case{&shear, &hp}}) {
    // The unbanded run gets its own clone, so the shared parameters keep their band setting for
    // the second Apply.
    std::unique_ptr<CFilterParams> whole(c.params->Clone());
    whole->AllowBands = 0;
    const CDIBHandle one = Apply(*c.filter, photo, *whole);
    ASSERT_FALSE(one.IsNull());
    // Without a visible warp the comparison of the two runs would prove nothing.
    EXPECT_FALSE(SameImage(one, photo));
    EXPECT_TRUE(SameImage(Apply(*c.filter, photo, *c.params), one)) << c.filter->GetFilterType();
  }
  // A 32-bit source through Apply: the alpha plane is warped alike and comes back.
  CDIBHandle bgra = Make(64, 48, 32);
  Pattern(bgra, 4);
  // Run refuses this layout for the swirl, as the first test shows, whereas Apply has to accept it
  // and return 32 bits again.
  const CDIBHandle swirled = Apply(swirl, bgra, sp);
  ASSERT_FALSE(swirled.IsNull());
  EXPECT_EQ(swirled->GetBitCount(), 32);
}
