// The further parameter classes: defaults, that IsEqual looks at every setting and at nothing of
// the base, copies and clones, identity of handles and pointers, and the cached-result keys of
// the filter base.
#include <cmath>
#include <functional>
#include <limits>
#include <memory>
#include <vector>

#include "DibTestBase.h"
#include "ImageFilter.h"

namespace {

// Serves as a non-null Progress value; no test here runs a filter that would call it.
int32_t NeverCancelParams(void*, int32_t, int32_t) { return 0; }

// Every edit changes one setting: each must make the objects unequal, both ways, and a clone of
// the edited object must equal it. Edits of the base fields must not matter.
template <class P>
void ExpectEveryFieldCompared(const std::vector<std::function<void(P&)>>& edits) {
  const P defaults;
  {
    // Changes run-time fields of the base alone. Were one of them compared, the same settings with
    // another progress callback or row band would count as different.
    P b;
    b.AllowBands = 0;
    b.FirstRow = 3;
    b.EndRow = 9;
    b.Progress = &NeverCancelParams;
    b.ProgressStart = 0.5;
    b.InPlace = 1;
    b.PixelScale = 2.0f;
    EXPECT_TRUE(defaults.IsEqual(b));
    EXPECT_TRUE(b.IsEqual(defaults));
  }
  for (size_t i = 0; i < edits.size(); ++i) {
    // A fresh object for each edit keeps the edits apart; otherwise an earlier difference would
    // hide a field that IsEqual leaves out.
    P b;
    edits[i](b);
    EXPECT_FALSE(defaults.IsEqual(b)) << "edit " << i;
    EXPECT_FALSE(b.IsEqual(defaults)) << "edit " << i;
    // Clone returns an owning raw pointer, hence the unique_ptr. The cast checks that the copy has
    // the full derived type and was not cut down to a base class.
    std::unique_ptr<CFilterParams> clone(b.Clone());
    ASSERT_NE(dynamic_cast<P*>(clone.get()), nullptr);
    EXPECT_TRUE(clone->IsEqual(b)) << "edit " << i;
    // Assignment is checked apart from Clone because a class can get one right and miss a field in
    // the other.
    P copy;
    copy = b;
    EXPECT_TRUE(copy.IsEqual(b)) << "edit " << i;
  }
  // Another class never compares equal, whatever its settings.
  CEdgeDetectParams other;
  // This makes the helper unusable for CEdgeDetectParams itself, whose defaults would equal this
  // object.
  EXPECT_FALSE(defaults.IsEqual(other));
}

TEST(RetouchAndEffectParamsTest, Defaults) {
  CBorderParams border;
  EXPECT_TRUE(border.texturePath.IsEmpty() && border.shapePath.IsEmpty());
  EXPECT_EQ(border.style + border.textureMode + border.edgeMode + border.top + border.bevelSize, 0);
  EXPECT_EQ(border.depth, 0.0);
  EXPECT_TRUE(border.texture.IsNull() && border.shape.IsNull());

  CCloudParams cloud;
  EXPECT_EQ(cloud.Scale, 4);
  EXPECT_EQ(cloud.Density, 80.0);
  EXPECT_EQ(cloud.Coverage, 33.0);
  EXPECT_EQ(cloud.Detail, 20);
  EXPECT_EQ(cloud.Amount, 99.0);
  EXPECT_EQ(cloud.Color, 0xFFFFFF);

  CDauberParams dauber;
  // Comparing whole lists prints all the values of a class when one default changes. The order in
  // both lists must match.
  EXPECT_EQ(std::vector<int>({dauber.BrushSize, dauber.Strength, dauber.Smoothness, dauber.Direction, dauber.Detail}),
            std::vector<int>({500, 200, 1, 0, 1}));

  CDemosaikParams demosaik;
  EXPECT_EQ(std::vector<int>(demosaik.Settings, demosaik.Settings + 6), std::vector<int>({0, 0, 1, 1, 1, 3}));
  for (double g : demosaik.Gains) EXPECT_EQ(g, 1.0);
  EXPECT_EQ(demosaik.Flags, 1);

  CDevelopTuningPartIIIParams tuning;
  EXPECT_EQ(tuning.m_nBlurRadius, 50);
  EXPECT_EQ(tuning.m_dSoftFocusTonalWidth, 0.5);
  EXPECT_EQ(std::vector<int>({tuning.m_bShowClipping, tuning.m_nClipLow, tuning.m_nClipHigh, tuning.m_bShowTuningMask,
                              tuning.m_nTransferIn, tuning.m_nTransferOut}),
            std::vector<int>({0, 0, 255, 0, 1, 0}));
  // The matrix starts without rows or columns, so comparing it has to cope with differing shapes,
  // not just differing values.
  EXPECT_TRUE(tuning.m_colorMatrix.IsEmpty());
  EXPECT_EQ(std::vector<double>({tuning.m_dVignetteStrength, tuning.m_dVignetteRadius, tuning.m_dVignetteFeathering,
                                 tuning.m_dVignetteRoundness}),
            std::vector<double>({0.0, 0.5, 0.5, 0.0}));
  EXPECT_EQ(tuning.m_pDevelopParams, nullptr);

  EXPECT_EQ(CExtractTextureParams().referenceGrey, 1);
  EXPECT_EQ(CFreeAngleRotateParams().Interpolation, 2);
  EXPECT_EQ(CFreeAngleRotateParams().Angle, 0.0);
  EXPECT_EQ(CGlowingEdgesParams().Width, 500);
  EXPECT_EQ(COldParams().Amount, 180);
  EXPECT_EQ(COutsideInParams().strokeMode, 1);
  EXPECT_EQ(CPerspectiveCorrectionParams().interpolation, 2);
  EXPECT_TRUE(CPerspectiveCorrectionParams().corners.empty());

  CPixelateParams pixelate;
  EXPECT_EQ(std::vector<int>({pixelate.CellWidth, pixelate.CellHeight, pixelate.Shape}), std::vector<int>({80, 80, 1}));

  CPyramidNLMDenoiseParams nlm;
  // The literals carry the f suffix to match the fields. It matters for values such as the skin
  // radius below: 0.003f widened to double is not equal to 0.003.
  EXPECT_EQ(std::vector<float>(nlm.Strengths, nlm.Strengths + 5), std::vector<float>({1.0f, 0.0f, 1.0f, 0.0f, 1.0f}));
  EXPECT_EQ(nlm.Detail, 0.0f);
  EXPECT_EQ(nlm.Mix, 0.5f);

  CRadialBlurParams radial;
  EXPECT_EQ(std::vector<int>({radial.CenterX, radial.CenterY, radial.Amount, radial.Quality}),
            std::vector<int>({500, 500, 45, 1}));
  CRadialWavesParams waves;
  EXPECT_EQ(std::vector<int>({waves.CenterX, waves.CenterY, waves.Amplitude, waves.WaveCountComplement, waves.Shading,
                              waves.MoveHorizontally, waves.MoveVertically, waves.KeepAtEdge,
                              int(waves.BackgroundColor)}),
            std::vector<int>({500, 500, 200, 400, 30, 1, 1, 1, 0}));
  CRippleParams ripple;
  EXPECT_EQ(std::vector<int>({ripple.CenterX, ripple.CenterY, ripple.Amplitude, ripple.Wavelength, ripple.Shading,
                              ripple.MoveHorizontally, ripple.MoveVertically, ripple.KeepAtEdge,
                              int(ripple.BackgroundColor)}),
            std::vector<int>({500, 500, 8, 20, 30, 1, 1, 1, 0}));
  CZoomBlurParams zoom;
  EXPECT_EQ(std::vector<int>({zoom.CenterX, zoom.CenterY, zoom.Amount, zoom.Quality}),
            std::vector<int>({500, 500, 500, 1}));

  CSkinTuneParams skin;
  EXPECT_EQ(skin.Radius, 0.003f);
  EXPECT_EQ(skin.Smoothing + skin.Glow, 0.0f);

  CVariableBlurParams blur;
  EXPECT_EQ(blur.strength, 50.0f);
  EXPECT_EQ(blur.passes, 2);
  EXPECT_TRUE(blur.mask.IsNull());
  EXPECT_EQ(blur.developParams, nullptr);
}

TEST(RetouchAndEffectParamsTest, EveryFieldIsCompared) {
  // The lambdas capture this rectangle by value. Its sides are non-zero so that it differs from an
  // empty default rectangle.
  const RECT r{1, 2, 3, 4};
  // An edit must set something other than the default, or the helper reports the objects as equal.
  // The helper cannot notice a field without an edit, so a new field needs its own line here. The
  // texture and shape handles are covered by the handle test further down, which has a factory to
  // make images.
  ExpectEveryFieldCompared<CBorderParams>({
      [](auto& p) { p.textureMode = 1; }, [](auto& p) { p.colour = 1; }, [](auto& p) { p.texturePath = u"paper.jpg"; },
      [](auto& p) { p.edgeMode = 1; }, [](auto& p) { p.shapePath = u"frame.png"; }, [](auto& p) { p.top = 1; },
      [](auto& p) { p.bottom = 1; }, [](auto& p) { p.left = 1; }, [](auto& p) { p.right = 1; },
      [](auto& p) { p.shadowSoftness = 1; }, [](auto& p) { p.shadowOpacity = 1; }, [](auto& p) { p.angle = 1; },
      [](auto& p) { p.edgeWidth = 1; }, [](auto& p) { p.bevelSize = 1; }, [](auto& p) { p.embossDepth = 1; },
      [](auto& p) { p.depth = 0.5; }, [](auto& p) { p.colorize = 1; }, [](auto& p) { p.style = 1; },
      [](auto& p) { p.textureReferenceWidth = 1; }, [](auto& p) { p.textureReferenceHeight = 1; }});
  ExpectEveryFieldCompared<CCloudParams>({
      [](auto& p) { p.Scale = 5; }, [](auto& p) { p.Density = 1; }, [](auto& p) { p.Coverage = 1; },
      [](auto& p) { p.Detail = 1; }, [](auto& p) { p.Amount = 1; }, [](auto& p) { p.Seed = 1; },
      [](auto& p) { p.Mode = 1; }, [](auto& p) { p.Blend = 1; }, [](auto& p) { p.Color = 0; }});
  // Smoothness and Detail start at 1, so their edits set 0; setting 1 would change nothing and
  // fail the check.
  ExpectEveryFieldCompared<CDauberParams>({[](auto& p) { p.BrushSize = 1; }, [](auto& p) { p.Strength = 1; },
                                           [](auto& p) { p.Smoothness = 0; }, [](auto& p) { p.Direction = 1; },
                                           [](auto& p) { p.Detail = 0; }});
  // The arrays are sampled, with the first and last setting and one gain, so a comparison that
  // stops after the first element is caught.
  ExpectEveryFieldCompared<CDemosaikParams>(
      {[](auto& p) { p.Settings[0] = 1; }, [](auto& p) { p.Settings[5] = 0; }, [](auto& p) { p.Gains[3] = 2.0; },
       [](auto& p) { p.Flags = 0; }});
  // A 3 x 3 matrix differs from the empty default by its shape alone. The develop pointer is given
  // the object's own address merely as a distinct non-null value; it does not point to a
  // CDevelopParams, so comparing and cloning must treat it as a plain address.
  ExpectEveryFieldCompared<CDevelopTuningPartIIIParams>({
      [](auto& p) { p.m_dClarityStrength = 1; }, [](auto& p) { p.m_nBlurRadius = 1; },
      [](auto& p) { p.m_dSoftFocusStrength = 1; }, [](auto& p) { p.m_dSoftFocusBrightness = 1; },
      [](auto& p) { p.m_dSoftFocusContrast = 1; }, [](auto& p) { p.m_dSoftFocusTonalWidth = 1; },
      [](auto& p) { p.m_bShowClipping = 1; }, [](auto& p) { p.m_nClipLow = 1; }, [](auto& p) { p.m_nClipHigh = 1; },
      [](auto& p) { p.m_bShowTuningMask = 1; }, [](auto& p) { p.m_nTransferIn = 0; },
      [](auto& p) { p.m_nTransferOut = 1; }, [](auto& p) { p.m_colorMatrix = dng_matrix(3, 3); },
      [](auto& p) { p.m_dVignetteStrength = 1; }, [](auto& p) { p.m_dVignetteRadius = 1; },
      [](auto& p) { p.m_dVignetteFeathering = 1; }, [](auto& p) { p.m_dVignetteRoundness = 1; },
      [](auto& p) { p.m_fullSize.first = 1; }, [r](auto& p) { p.m_rcPiece = r; }, [r](auto& p) { p.m_rcCrop = r; },
      [](auto& p) { p.m_pDevelopParams = reinterpret_cast<const CDevelopParams*>(&p); }});
  ExpectEveryFieldCompared<CExtractTextureParams>({[](auto& p) { p.referenceGrey = 0; }});
  ExpectEveryFieldCompared<CFreeAngleRotateParams>({
      [](auto& p) { p.Angle = 1.5; }, [](auto& p) { p.Interpolation = 1; }, [](auto& p) { p.BackgroundColor = 1; },
      [](auto& p) { p.BlendEdges = 1; }, [](auto& p) { p.TransparentBackground = 1; },
      [](auto& p) { p.SourceTile = 1; }, [r](auto& p) { p.SourceTileRect = r; },
      [](auto& p) { p.FullSize.first = 1; }, [](auto& p) { p.OutputTile = 1; },
      [r](auto& p) { p.OutputTileRect = r; }, [](auto& p) { p.SkipTransparent = 1; }});
  ExpectEveryFieldCompared<CGlowingEdgesParams>({[](auto& p) { p.Width = 1; }, [](auto& p) { p.Mode = 1; }});
  ExpectEveryFieldCompared<COldParams>({[](auto& p) { p.Amount = 1; }});
  // One point against the empty default list tests the length; differing elements in lists of
  // equal length are tested on the perspective corners below.
  ExpectEveryFieldCompared<COutsideInParams>({[](auto& p) { p.diameter = 1; }, [](auto& p) { p.strokeMode = 0; },
                                              [r](auto& p) { p.area = r; },
                                              [](auto& p) { p.points = {{1, 2}}; }});
  ExpectEveryFieldCompared<CPerspectiveCorrectionParams>({
      [](auto& p) { p.corners = {{0, 0}}; }, [](auto& p) { p.keepOriginalOutside = 1; },
      [](auto& p) { p.transparentBackground = 1; }, [](auto& p) { p.blendEdgesWithBackground = 1; },
      [](auto& p) { p.backgroundColor = 1; }, [](auto& p) { p.interpolation = 0; },
      [r](auto& p) { p.referenceRect = r; }, [](auto& p) { p.outputWidth = 1; }, [](auto& p) { p.outputHeight = 1; },
      [](auto& p) { p.useOutputRect = 1; }, [r](auto& p) { p.sourceRect = r; }, [r](auto& p) { p.outputRect = r; },
      [](auto& p) { p.alwaysApply = 1; }, [](auto& p) { p.skipTransparentNeighbours = 1; }});
  ExpectEveryFieldCompared<CPixelateParams>({[](auto& p) { p.CellWidth = 1; }, [](auto& p) { p.CellHeight = 1; },
                                             [](auto& p) { p.Shape = 0; }});
  // Strengths[4] starts at 1 and is the last of the five, so the comparison has to reach the end
  // of the array.
  ExpectEveryFieldCompared<CPyramidNLMDenoiseParams>({
      [](auto& p) { p.Strengths[4] = 0.5f; }, [](auto& p) { p.Levels[2] = 1; }, [](auto& p) { p.Detail = 1; },
      [](auto& p) { p.Mix = 1; }, [](auto& p) { p.Extra1 = 1; }, [](auto& p) { p.Extra2 = 1; }});
  ExpectEveryFieldCompared<CRadialBlurParams>({[](auto& p) { p.CenterX = 0; }, [](auto& p) { p.CenterY = 0; },
                                               [](auto& p) { p.Amount = 0; }, [](auto& p) { p.Quality = 0; }});
  // The centres, amounts and switches have non-zero defaults, so 0 is the differing value; the
  // background colour starts at 0 and is set to 1.
  ExpectEveryFieldCompared<CRadialWavesParams>({
      [](auto& p) { p.CenterX = 0; }, [](auto& p) { p.CenterY = 0; }, [](auto& p) { p.Amplitude = 0; },
      [](auto& p) { p.WaveCountComplement = 0; }, [](auto& p) { p.Shading = 0; },
      [](auto& p) { p.MoveHorizontally = 0; }, [](auto& p) { p.MoveVertically = 0; },
      [](auto& p) { p.KeepAtEdge = 0; }, [](auto& p) { p.BackgroundColor = 1; }});
  // The stroke mask is missing from this list because it is an image handle; the handle test
  // checks it.
  ExpectEveryFieldCompared<CRepairBrushParams>({[](auto& p) { p.featherPixels = 1; },
                                                [](auto& p) { p.diameterPixels = 1; },
                                                [r](auto& p) { p.targetRect = r; },
                                                [](auto& p) { p.sourceOffset.first = 1; },
                                                [](auto& p) { p.strokePixels = {{3, 4}}; }});
  // The base and texture images are likewise left to the handle test, which leaves the option as
  // the one plain value.
  ExpectEveryFieldCompared<CRepairParams>({[](auto& p) { p.option = 1; }});
  ExpectEveryFieldCompared<CRippleParams>({
      [](auto& p) { p.CenterX = 0; }, [](auto& p) { p.CenterY = 0; }, [](auto& p) { p.Amplitude = 0; },
      [](auto& p) { p.Wavelength = 0; }, [](auto& p) { p.Shading = 0; }, [](auto& p) { p.MoveHorizontally = 0; },
      [](auto& p) { p.MoveVertically = 0; }, [](auto& p) { p.KeepAtEdge = 0; },
      [](auto& p) { p.BackgroundColor = 1; }});
  // ReferenceWidth and ReferenceHeight are left out on purpose: they are not compared, so an edit
  // of them would fail here. The next test checks that they are ignored.
  ExpectEveryFieldCompared<CSkinTuneParams>(
      {[](auto& p) { p.Smoothing = 0.2f; }, [](auto& p) { p.Glow = 0.1f; }, [](auto& p) { p.Radius = 0.004f; }});
  ExpectEveryFieldCompared<CVariableBlurParams>({
      [](auto& p) { p.strength = 1; }, [](auto& p) { p.passes = 1; },
      [](auto& p) { p.developParams = reinterpret_cast<const CDevelopParams*>(&p); },
      [](auto& p) { p.showDetailMask = 1; }, [r](auto& p) { p.roi = r; }, [](auto& p) { p.fullWidth = 1; },
      [](auto& p) { p.fullHeight = 1; }});
  ExpectEveryFieldCompared<CZoomBlurParams>({[](auto& p) { p.CenterX = 0; }, [](auto& p) { p.CenterY = 0; },
                                             [](auto& p) { p.Amount = 0; }, [](auto& p) { p.Quality = 0; }});
}

TEST(RetouchAndEffectParamsTest, ComparisonRulesOfSingleClasses) {
  // The skin-tune reference size only scales the radius: it is no part of the key.
  CSkinTuneParams a, b;
  b.ReferenceWidth = 4000;
  b.ReferenceHeight = 3000;
  EXPECT_TRUE(a.IsEqual(b));

  // Demosaic gains compare bit for bit: -0 differs from 0, a NaN equals the same NaN.
  CDemosaikParams d1, d2;
  // The == operator would give the opposite answer in both cases: 0.0 == -0.0 is true and NaN ==
  // NaN is false. Replacing the bitwise comparison with == would break both expectations.
  d1.Gains[0] = 0.0;
  d2.Gains[0] = -0.0;
  EXPECT_FALSE(d1.IsEqual(d2));
  d1.Gains[1] = d2.Gains[1] = std::numeric_limits<double>::quiet_NaN();
  // Puts the first gain back to +0, so that the NaN pair is the one thing this comparison depends
  // on.
  d2.Gains[0] = 0.0;
  EXPECT_TRUE(d1.IsEqual(d2));

  // The tuning matrix compares shape and values; the pointer by identity.
  CDevelopTuningPartIIIParams t1, t2;
  t1.m_colorMatrix = dng_matrix(3, 3);
  t2.m_colorMatrix = dng_matrix(3, 3);
  // Both matrices get the same element, so equality here comes from comparing values in two
  // separate matrices.
  t1.m_colorMatrix[1][2] = t2.m_colorMatrix[1][2] = 0.25;
  EXPECT_TRUE(t1.IsEqual(t2));
  t2.m_colorMatrix[1][2] = 0.5;
  EXPECT_FALSE(t1.IsEqual(t2));
  t2.m_colorMatrix = dng_matrix(3, 4);
  // Restores 0.25 at the same place, so the 3 x 4 matrix differs from the 3 x 3 one in its shape
  // and not in this element.
  t2.m_colorMatrix[1][2] = 0.25;
  EXPECT_FALSE(t1.IsEqual(t2));
  int x = 0, y = 0;
  // Copying first makes all else equal. x and y hold the same value at different addresses, so a
  // comparison of what the pointers refer to could not tell them apart.
  t2 = t1;
  t1.m_pDevelopParams = reinterpret_cast<const CDevelopParams*>(&x);
  t2.m_pDevelopParams = reinterpret_cast<const CDevelopParams*>(&y);
  EXPECT_FALSE(t1.IsEqual(t2));

  // Point lists compare element by element and by length.
  CPerspectiveCorrectionParams p1, p2;
  p1.corners = {{1, 2}, {3, 4}};
  p2.corners = {{1, 2}, {3, 4}};
  EXPECT_TRUE(p1.IsEqual(p2));
  p2.corners[1].second = 5;
  EXPECT_FALSE(p1.IsEqual(p2));
  // The shorter list is a prefix of the longer one; a loop over the shorter length alone would
  // find no difference.
  p2.corners = {{1, 2}};
  EXPECT_FALSE(p1.IsEqual(p2));

  // Strings compare by content, not by object.
  CBorderParams b1, b2;
  b1.shapePath = u"Frames/Wood.png";
  // Joined at run time, so the two strings do not start out as one shared buffer.
  b2.shapePath = CString(u"Frames/") + u"Wood.png";
  EXPECT_TRUE(b1.IsEqual(b2));

  // Reset touches only the base fields.
  CRippleParams ripple;
  ripple.Amplitude = 3;
  ripple.Progress = &NeverCancelParams;
  // Amplitude keeps the 3 set above rather than going back to its default of 8, so Reset is no way
  // to restore a filter's settings.
  ripple.Reset();
  EXPECT_EQ(ripple.Amplitude, 3);
  EXPECT_EQ(ripple.Progress, nullptr);
}

// Deriving from DibTest supplies the factory and the TearDown checks, so a parameter object that
// leaks its image reference also shows up as an image still alive.
class FilterParamsHandleTest : public DibTest {};

TEST_F(FilterParamsHandleTest, HandlesAreSharedAndComparedByIdentity) {
  CDIBHandle frame = Make(4, 4, 24), texture = Make(4, 4, 24), lookalike = Make(4, 4, 24);
  // Both calls use the default seed, so frame and lookalike hold identical bytes in two separate
  // images.
  Pattern(frame);
  Pattern(lookalike);
  // Later counts are relative to this one. It also serves for texture, which was created the same
  // way and so starts with the same count.
  const int held = frame.GetRefCount();  // this test's handle and the factory's
  {
    CBorderParams border;
    border.shape = frame;
    border.texture = texture;
    EXPECT_EQ(frame.GetRefCount(), held + 1);
    // The clone adds one reference to each image instead of copying its pixels, and gives it back
    // when it is destroyed.
    std::unique_ptr<CFilterParams> clone(border.Clone());
    EXPECT_EQ(frame.GetRefCount(), held + 2);
    EXPECT_EQ(texture.GetRefCount(), held + 2);
    EXPECT_TRUE(clone->IsEqual(border));
    clone.reset();
    EXPECT_EQ(frame.GetRefCount(), held + 1);

    // Same pixels in another image is another image.
    CBorderParams other = border;
    // The copied object swaps its reference to frame for one to lookalike; border keeps its own
    // and must now compare unequal.
    other.shape = lookalike;
    EXPECT_FALSE(other.IsEqual(border));
  }
  // Both parameter objects are gone, so a higher count would mean a leaked reference and a lower
  // one a reference released twice.
  EXPECT_EQ(frame.GetRefCount(), held);

  CRepairParams r1, r2;
  r1.baseImage = frame;
  r2.baseImage = lookalike;
  EXPECT_FALSE(r1.IsEqual(r2));
  // Once both hold the same image they are equal again, so the texture set next is the sole
  // difference in the last comparison.
  r2.baseImage = frame;
  EXPECT_TRUE(r1.IsEqual(r2));
  r2.textureImage = texture;
  EXPECT_FALSE(r1.IsEqual(r2));

  CVariableBlurParams v1, v2;
  // A set handle against a null one must also compare as different; the brush mask below tests the
  // same with the null on the left.
  v1.mask = frame;
  EXPECT_FALSE(v1.IsEqual(v2));
  CRepairBrushParams rb1, rb2;
  rb2.strokeMask = frame;
  EXPECT_FALSE(rb1.IsEqual(rb2));
}

// Exposes the cached effect results of the filter base.
class CCacheProbeFilter : public CImageFilter {
 public:
  // Does no filtering and returns the output handle as it came; the tests need just the caches of
  // the base.
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle&, CFilterParams*) override { return out; }
  // The accessors return references, so a test writes into the filter's own cache entries and not
  // into copies.
  CachedEffectResult<CRippleParams>& Ripple() { return m_rippleCache; }
  CachedEffectResult<CCloudParams>& Cloud() { return m_cloudCache; }
  CachedEffectResult<CZoomBlurParams>& Zoom() { return m_zoomBlurCache; }
};

TEST_F(FilterParamsHandleTest, CachedResultsStartEmptyAndClearToDefaults) {
  CDIBHandle image = Make(8, 8, 24);
  const int held = image.GetRefCount();
  {
    // The inner scope ends the filter's life before the last count is taken, so that its
    // destructor is tested too.
    CCacheProbeFilter filter;
    // An empty entry has the default settings as its key, and these would match a request with
    // default settings. The null image is what shows that no result is stored.
    EXPECT_TRUE(filter.Ripple().Image.IsNull());
    EXPECT_TRUE(filter.Ripple().Params.IsEqual(CRippleParams()));
    EXPECT_TRUE(filter.Cloud().Params.IsEqual(CCloudParams()));

    // A stored key matches a request with the same settings whatever its run-time plumbing.
    filter.Ripple().Image = image;
    filter.Ripple().Params.Amplitude = 12;
    CRippleParams request;
    request.Amplitude = 12;
    request.Progress = &NeverCancelParams;
    request.FirstRow = 40;
    EXPECT_TRUE(filter.Ripple().Params.IsEqual(request));
    // One step away from the default 500 is enough for a miss; the match is exact, with no
    // tolerance.
    request.CenterX = 499;
    EXPECT_FALSE(filter.Ripple().Params.IsEqual(request));
    EXPECT_FALSE(filter.Ripple().Params.IsEqual(CZoomBlurParams()));

    filter.Zoom().Image = image;
    // Two cache entries now share the image, each with its own reference.
    EXPECT_EQ(image.GetRefCount(), held + 2);
    // Clearing drops the images and also resets the keys: the amplitude goes from 12 back to 8. A
    // key left behind would describe a result that is no longer held.
    filter.ClearCaches();
    EXPECT_TRUE(filter.Ripple().Image.IsNull());
    EXPECT_TRUE(filter.Zoom().Image.IsNull());
    EXPECT_EQ(filter.Ripple().Params.Amplitude, 8);
    EXPECT_EQ(image.GetRefCount(), held);

    // The destructor releases what is still cached.
    filter.Cloud().Image = image;
  }
  // The cloud entry was filled after ClearCaches, so the filter's destructor is what must have
  // released this reference.
  EXPECT_EQ(image.GetRefCount(), held);
}

}  // namespace
