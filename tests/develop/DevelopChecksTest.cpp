// The develop settings checks, and the clone/heal cache with its rectangle clipping and the
// repair-space conversions.
#include <functional>

#include "AutoLensCorrectionParams.h"
#include "CloneHealCacheMgr.h"
#include "DevelopParams.h"
#include "DevelopSettingsChecks.h"
#include "FilterParams.h"
#include "RAWDevelopSource.h"
#include "develop/DevelopTestSupport.h"
#include "develop/ProcessorTestSupport.h"

namespace {

// Runs the checks on default parameters changed by a small setter, so a wrong answer points to
// that setting. The clone/heal tests go from text to pixels: the stroke list decides whether a
// cached image survives, rectangles are moved and cut to the image with the cut reported back, and
// 16-bit pixels pass through per-channel factors and a power and return in place. The tests share
// no parameters or cache. Within a test the order of calls matters, because validating a cache can
// empty it and the conversion back overwrites its input.
class DevelopChecksTest : public DevelopTest {};

// One row of the table: `set` changes the defaults, then `check` is asked about the result. `want`
// is compared as an exact integer, so a check that answered with another nonzero value would fail.
// The members are std::function because some of the lambdas capture.
struct CheckCase {
  const char* name;
  std::function<void(CDevelopParams&, RAWDevelopSource&)> set;
  std::function<int32_t(const CDevelopParams&, const RAWDevelopSource&)> check;
  int32_t want;
};

// Rows whose name starts with dots continue the row above them, and neighbouring rows often differ
// in one condition to show where an answer flips.
TEST_F(DevelopChecksTest, PredicatesOverSettingsAndSource) {
  auto geometry = [](const CDevelopParams& p, const RAWDevelopSource& s) { return NeedsGeometryStage(p, s); };
  auto frame = [](const CDevelopParams& p, const RAWDevelopSource& s) { return ChangesImageFrame(p, s); };
  auto frameNoTurn = [](const CDevelopParams& p, const RAWDevelopSource& s) {
    return ChangesImageFrameIgnoringOrientation(p, s);
  };
  auto tone = [](const CDevelopParams& p, const RAWDevelopSource& s) { return NeedsToneStage(p, s); };
  // Adapts a check that takes only the parameters to the two-argument form of the table. The inner
  // lambda holds `f` by value because it outlives this call.
  auto only = [](int32_t (*f)(const CDevelopParams&)) {
    return [f](const CDevelopParams& p, const RAWDevelopSource&) { return f(p); };
  };
  // Makes the first detail brush count: the list is active, the entry is both active and enabled,
  // and it has a mask. With sharpness 0 the entry adds no sharpening of its own, so the row using
  // it relies on the group's amount of 40.
  auto detailMask = [this](CDevelopParams& p, int sharpness) {
    p.DetailBrushes.Active = 1;
    LocalAdjustmentEntry& e = p.DetailBrushes.Entries[0];
    e.Active = e.Enabled = 1;
    e.Sharpness = sharpness;
    e.Mask = Mask();
  };
  // An active group alone is not always enough: the crop must leave the full frame, the lighting
  // must leave mode -1 and the curves must leave identity. Orientation 90 answers 1 with IsRAW set
  // and 0 without it, while a vignette of 10 needs the geometry stage yet keeps the frame.
  const CheckCase cases[] = {
      {"full-frame crop", [](CDevelopParams& p, RAWDevelopSource&) { p.Crop->Active = 1; }, only(IsCropActive), 0},
      {"crop", [](CDevelopParams& p, RAWDevelopSource&) { p.Crop->Active = 1, p.Crop->Right = 0.9; }, only(IsCropActive), 1},
      {"lighting in mode -1", [](CDevelopParams& p, RAWDevelopSource&) { p.Lighting->Active = 1; },
       only(IsLightingActive), 0},
      {"lighting mode 0", [](CDevelopParams& p, RAWDevelopSource&) { p.Lighting->Active = 1, p.Lighting->Mode = 0, p.Lighting->Simple.Midtones = 0.2; },
       only(IsLightingActive), 1},
      {"lighting mode 2", [](CDevelopParams& p, RAWDevelopSource&) { p.Lighting->Active = 1, p.Lighting->Mode = 2; },
       only(IsLightingActive), 1},
      {"sharpening amount with an inactive group and a detail list",
       [&](CDevelopParams& p, RAWDevelopSource&) { p.Sharpening->Amount = 40, detailMask(p, 0); }, only(NeedsSharpening), 1},
      {"a negative detail sharpness changes sharpness but does not sharpen",
       [&](CDevelopParams& p, RAWDevelopSource&) { detailMask(p, -30); }, only(NeedsSharpening), 0},
      {"  ... and needs the sharpness change", [&](CDevelopParams& p, RAWDevelopSource&) { detailMask(p, -30); },
       only(NeedsSharpnessChange), 1},
      {"noise reduction needs the detail stage",
       [](CDevelopParams& p, RAWDevelopSource&) { p.NoiseReduction->Active = 1, p.NoiseReduction->Color = 0.3; },
       only(NeedsDetailStage), 1},
      {"a RAW source needs the tone stage", [](CDevelopParams&, RAWDevelopSource& s) { s.IsRAW = 1; }, tone, 1},
      {"a photo with no setting does not", [](CDevelopParams&, RAWDevelopSource&) {}, tone, 0},
      {"a style needs it", [](CDevelopParams& p, RAWDevelopSource&) { p.Style->Active = 1; }, tone, 1},
      {"identity tone curves", [](CDevelopParams& p, RAWDevelopSource&) { p.ToneCurves->Active = 1; },
       only(AreToneCurvesActive), 0},
      {"a three-node tone curve",
       [](CDevelopParams& p, RAWDevelopSource&) { p.ToneCurves->Active = 1, p.ToneCurves->Channels[2].NodeCount = 3; },
       only(AreToneCurvesActive), 1},
      {"a curve gamma", [](CDevelopParams& p, RAWDevelopSource&) { p.ToneCurves->Active = 1, p.ToneCurves->Channels[0].Gamma = 1.2; },
       only(AreToneCurvesActive), 1},
      {"the RAW orientation needs the geometry stage",
       [](CDevelopParams&, RAWDevelopSource& s) { s.IsRAW = 1, s.RAWInput.Orientation = 90; }, geometry, 1},
      {"  ... but not of a photo", [](CDevelopParams&, RAWDevelopSource& s) { s.RAWInput.Orientation = 90; }, geometry, 0},
      {"vignette needs geometry", [](CDevelopParams& p, RAWDevelopSource&) { p.Vignette->Active = 1, p.Vignette->Strength = 10; },
       geometry, 1},
      {"  ... but leaves the frame", [](CDevelopParams& p, RAWDevelopSource&) { p.Vignette->Active = 1, p.Vignette->Strength = 10; },
       frame, 0},
      {"the flip counts without the orientation",
       [](CDevelopParams&, RAWDevelopSource& s) { s.IsRAW = 1, s.RAWInput.Flip = 1; }, frameNoTurn, 1},
      {"  ... the orientation does not",
       [](CDevelopParams&, RAWDevelopSource& s) { s.IsRAW = 1, s.RAWInput.Orientation = 180; }, frameNoTurn, 0},
      {"lateral colour from the lens profile",
       [](CDevelopParams& p, RAWDevelopSource&) {
         // Both switches of the lens group are on along with the profile's own flag. The
         // ChromaticAberration group keeps its defaults, so the answer 1 can come only from the
         // lens profile.
         p.LensDistortion->bActive = p.LensDistortion->bIsAutoCorrectionEnabled = 1;
         p.LensDistortion->AutoLensCorrectionParams->m_bDoTCA = 1;
       },
       only(NeedsChromaticAberration), 1},
      {"saturation is a colour adjustment",
       [](CDevelopParams& p, RAWDevelopSource&) { p.Exposure->Active = 1, p.Exposure->Saturation = 5; },
       only(AreColorAdjustmentsActive), 1},
      {"an HSL slider is one", [](CDevelopParams& p, RAWDevelopSource&) { p.AdvancedHSL->Active = 1, p.AdvancedHSL->HueSliders[3] = 2; },
       only(AreColorAdjustmentsActive), 1},
  };
  // Parameters and source are rebuilt for each row, so no setting leaks into the next one.
  for (const CheckCase& c : cases) {
    CDevelopParams p(0);
    RAWDevelopSource s;
    c.set(p, s);
    EXPECT_EQ(c.check(p, s), c.want) << c.name;
  }
}

TEST_F(DevelopChecksTest, ToneSettingsComparisonAndTuningFill) {
  CDevelopParams a(0), b(0);
  EXPECT_EQ(AreToneSettingsEqual(a, b), 1);
  b.Sharpening->Amount = 10;  // not a tone setting
  EXPECT_EQ(AreToneSettingsEqual(a, b), 1);
  // The sharpening difference is still in place here, so the soft focus strength alone turns the
  // answer to 0.
  b.SoftFocus->Strength = 0.2;
  EXPECT_EQ(AreToneSettingsEqual(a, b), 0);

  CDevelopTuningPartIIIParams t;
  a.Exposure->ClarityStrength = 0.4;
  a.PostCropVignette->Strength = -0.5;
  a.SoftFocus->Strength = 0.3;
  // The middle switch governs clarity: it is 0, so the 0.4 set above does not reach `t`, while the
  // vignette and soft focus strengths do.
  FillTuningPartIIIParams(t, a, 1, 0, 1);
  EXPECT_EQ(t.m_dClarityStrength, 0.0);  // its switch is off: the default stays
  EXPECT_EQ(t.m_dVignetteStrength, -0.5);
  EXPECT_EQ(t.m_dSoftFocusStrength, 0.3);
  // The filled parameters point at `a` itself and hold no copy, so `a` must outlive any use of
  // that pointer.
  EXPECT_EQ(t.m_pDevelopParams, &a);
}

// Keeps the strokes in the order given, which matters because the cache compares them from the
// front.
CDevelopParams WithStrokes(std::initializer_list<const char16_t*> strokes) {
  CDevelopParams p(0);
  for (const char16_t* s : strokes) p.CloneHeal->Strokes.push_back(CString(s));
  return p;
}

TEST_F(DevelopChecksTest, TheCloneHealCacheKeepsOnlyALeadingStrokeList) {
  // `kept` tells whether Validate leaves the cache alone, `current` whether it already matches the
  // whole list. With A and B cached, the list A, B, C is kept but not current, since C is missing;
  // the list A alone drops it, because the cache holds a stroke too many.
  struct Case {
    std::initializer_list<const char16_t*> params;
    bool kept;
    bool current;
  };
  const Case cases[] = {{{u"A", u"B", u"C"}, true, false},
                        {{u"A", u"B"}, true, true},
                        {{u"A", u"X"}, false, false},
                        {{u"A"}, false, false},
                        {{u"a", u"B"}, false, true}};  // the check ignores case, the cache does not
  for (const Case& c : cases) {
    CloneHealCacheRef ref;
    SetCloneHealCacheRef(ref, new CCloneHealCacheMgr());
    ref->AddStroke(u"A");
    ref->AddStroke(u"B");
    ref->SetImage(Mask());
    const CDevelopParams p = WithStrokes(c.params);
    // Has to be asked before Validate, which empties a cache that does not match.
    EXPECT_EQ(IsCloneHealCacheCurrent(ref, &p), c.current);
    ref->Validate(&p);
    // Strokes and image go together: both stay or both are dropped.
    EXPECT_EQ(ref->GetStrokeCount(), c.kept ? 2 : 0);
    EXPECT_EQ(ref->GetImage().IsNull(), !c.kept);
  }
  CCloneHealCacheMgr cache;
  cache.AddStroke(u"A");
  // The indexes lie on either side of the single stroke: -1 before it and 1 just past it.
  EXPECT_EQ(cache.GetStroke(-1), u"");
  EXPECT_EQ(cache.GetStroke(1), u"");
  // Without parameters there is nothing to compare with, and the stored stroke stays.
  cache.Validate(nullptr);
  EXPECT_EQ(cache.GetStrokeCount(), 1);

  // Copies share the manager; the last release destroys it.
  CloneHealCacheRef a;
  SetCloneHealCacheRef(a, new CCloneHealCacheMgr());
  CloneHealCacheRef b = a;
  EXPECT_EQ(a.GetCount(), 2);
  a.Release();
  EXPECT_FALSE(b.IsNull());
  EXPECT_EQ(b.GetCount(), 1);
}

TEST_F(DevelopChecksTest, CloneRectanglesAreClippedAtEveryEdge) {
  // `r` is moved by a - b and then cut to the image. `cut` holds what was lost at the left and top
  // only; trimming at the right or bottom leaves it at 0.
  struct Case {
    RECT r;
    POINT a, b;
    bool inside;
    RECT out;
    POINT cut;
  };
  const POINT z{0, 0};
  // Right and bottom are exclusive, so a rectangle ending at 0 or starting at 100 has no pixel
  // inside. In the first row left -10 becomes 0 and cut.x becomes 10; with a.x at 95, the columns
  // 0 to 10 become 95 to 105 and are held to 95 to 100.
  const Case cases[] = {
      {{-10, 5, 20, 30}, z, z, true, {0, 5, 20, 30}, {10, 0}},
      {{120, 0, 150, 10}, z, z, false, {}, {0, 0}},
      {{5, -4, 15, 6}, z, z, true, {5, 0, 15, 6}, {0, 4}},
      {{90, 90, 110, 110}, z, z, true, {90, 90, 100, 100}, {0, 0}},  // held to the image
      {{99, 99, 101, 101}, z, z, true, {99, 99, 100, 100}, {0, 0}},  // the last row and column serve
      {{0, 0, 10, 10}, {95, 0}, {0, 0}, true, {95, 0, 100, 10}, {0, 0}},  // moved by a - b
      {{0, 0, 10, 10}, {100, 0}, {0, 0}, false, {}, {0, 0}},
      {{0, -20, 10, 0}, z, z, false, {}, {0, 0}},
  };
  for (const Case& c : cases) {
    POINT cut{0, 0};
    RECT out{};
    ASSERT_EQ(ClipRectToImage(c.r, c.a, c.b, SIZE{100, 100}, cut, out), c.inside) << c.r.left << "," << c.r.top;
    // For a rectangle outside the image only the return value is checked, not the two outputs.
    if (!c.inside) continue;
    EXPECT_EQ(out.left, c.out.left);
    EXPECT_EQ(out.top, c.out.top);
    EXPECT_EQ(out.right, c.out.right);
    EXPECT_EQ(out.bottom, c.out.bottom);
    EXPECT_EQ(cut.x, c.cut.x);
    EXPECT_EQ(cut.y, c.cut.y);
  }
}

TEST_F(DevelopChecksTest, RepairSpaceRoundTrips) {
  const CDIBHandle image = MakeImage64(8, 4, [](int x, int y, WORD* p) {
    // Large odd steps modulo 65536 spread the values over the 16-bit range, zero included.
    for (int k = 0; k < 4; ++k) p[k] = WORD((x * 7919 + y * 104729 + k * 31337) % 65536);
  });
  image->AddAttributes(0x20);
  // The stage's own factors: multipliers over their largest colour one; the fourth may exceed 1.
  const double m[4] = {2.0, 1.0, 1.5, 2.6};
  double n[4], g[4];
  for (int k = 0; k < 4; ++k) {
    // Dividing by 2.0, the largest of the first three, gives 1, 0.5, 0.75 and 1.3. The colour
    // channels therefore cannot overflow, but the fourth does from about 50412 upwards.
    n[k] = m[k] / 2.0;
    g[k] = 1.0 / n[k];
  }
  CDIBHandle repair;
  ConvertToRepairSpace(repair, image, n, 0.5555555555555556);
  ASSERT_FALSE(repair.IsNull());
  EXPECT_EQ(repair->GetAttributes() & 0x20, 0x20u);
  // The fourth channel is held at the top instead of wrapping.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      if (Pixel64(image, x, y)[3] * n[3] >= 65535.0) {
        // Checked before the way back, which overwrites `repair`.
        EXPECT_EQ(Pixel64(repair, x, y)[3], 65535);
      }
  // The factors are the reciprocals and 1.8 undoes the exponent 0.5555, so the two calls cancel
  // out.
  ASSERT_TRUE(ConvertFromRepairSpace(repair, g, 1.8));
  // The fourth channel is left out because its held values cannot be recovered. The tolerance
  // grows with the value, for instance 41 at 40000, to allow for rounding to 16 bits in between.
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 8; ++x)
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(Pixel64(repair, x, y)[k], std::min(65535.0, double(Pixel64(image, x, y)[k])),
                    1.0 + Pixel64(image, x, y)[k] * 0.001)
            << x << "," << y << " " << k;
  // A factor of 2 at exponent 1 holds 40000 at the top; other layouts fail.
  const CDIBHandle level = MakeFlat64(1, 1, 40000, 40000, 40000);
  const double two[4] = {2, 2, 2, 2};
  // Exponent 1 leaves the power without effect, so 40000 * 2 = 80000 tests the upper limit alone.
  ASSERT_TRUE(ConvertFromRepairSpace(level, two, 1.0));
  EXPECT_EQ(Pixel64(level, 0, 0)[0], 65535);
  const CDIBHandle rgb = MakeImage24(2, 2, [](int, int, BYTE*) {});
  // With a 24-bit image this direction reports failure by returning false, the other one by
  // returning a null handle.
  EXPECT_FALSE(ConvertFromRepairSpace(rgb, two, 1.0));
  CDIBHandle none;
  EXPECT_TRUE(ConvertToRepairSpace(none, rgb, two, 1.0).IsNull());
}

}  // namespace
