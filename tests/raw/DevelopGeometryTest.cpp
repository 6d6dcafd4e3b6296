/*
 * Checks how CDevelopGeometry turns develop settings into stage sizes and moved points. The tests
 * fill a CDevelopParams, build the geometry from it and a source size, and call Compute before
 * reading sizes or mapping points. Turns, mirroring and crops are compared with numbers worked out
 * by hand. Perspective and lens results are compared with the free functions, called directly with
 * matching settings.
 */
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "DevelopGeometry.h"
#include "DevelopParams.h"
#include "DistortionCorrection.h"
#include "FreeAngleRotate.h"
#include "LensFunLibrary.h"
#include "PerspectiveCorrection.h"
#include "PerspectiveGeometry.h"

namespace {

// One row of the table: the source and settings, the size expected after each stage, and one
// source pixel with the place it should land in the final image.
struct StageCase {
  std::string name;
  SIZE source;
  int extraRotation, mirror;
  std::function<void(CDevelopParams&)> set;
  SIZE rotated, perspective, straightened, final;
  // The mapped point is not clamped to the final image, so a source pixel that is cropped away can
  // have negative coordinates.
  POINT in, out;
};

bool SameSize(SIZE a, SIZE b) { return a.cx == b.cx && a.cy == b.cy; }

}  // namespace

TEST(DevelopGeometryTest, StageSizesAndPointsForEachStepAloneAndCombined) {
  // The returned setter outlives this call, so it has to capture the code and the angle by value.
  const auto rot = [](int code, double straighten) {
    return [=](CDevelopParams& p) {
      p.Rotation->Active = 1;
      p.Rotation->Rotate90 = code;
      p.Rotation->StraightenAngle = straighten;
    };
  };
  // Edges are fractions of the frame as it stands after the turns, so 0.5 to 1.0 of a 300 wide
  // turned frame starts at pixel 150.
  const auto crop = [](double l, double t, double r, double b) {
    return [=](CDevelopParams& p) {
      p.Crop->Active = 1;
      p.Crop->Left = l, p.Crop->Top = t, p.Crop->Right = r, p.Crop->Bottom = b;
    };
  };
  // Pixel positions count from 0, so mirroring 400 columns sends x = 17 to 399 - 17 = 382. A plus
  // 90 turn of 400 x 300 sends (10, 20) to (299 - 20, 10) = (279, 10). A straighten angle of 90
  // leaves the rotated size alone and swaps the sides only at the straightened stage.
  const StageCase cases[] = {
      {"nothing", {400, 300}, 0, 0, [](CDevelopParams&) {}, {400, 300}, {400, 300}, {400, 300}, {400, 300}, {17, 5},
       {17, 5}},
      {"mirror", {400, 300}, 0, 1, [](CDevelopParams&) {}, {400, 300}, {400, 300}, {400, 300}, {400, 300}, {17, 5},
       {382, 5}},
      {"minus 90", {4000, 3000}, 0, 0, rot(-1, 0), {3000, 4000}, {3000, 4000}, {3000, 4000}, {3000, 4000}, {0, 0},
       {0, 3999}},
      {"plus 90", {400, 300}, 0, 0, rot(1, 0), {300, 400}, {300, 400}, {300, 400}, {300, 400}, {10, 20}, {279, 10}},
      {"180 plus extra 180 is a full turn", {400, 300}, 180, 0, rot(2, 0), {400, 300}, {400, 300}, {400, 300},
       {400, 300}, {10, 20}, {10, 20}},
      {"extra rotation alone", {400, 300}, 90, 0, [](CDevelopParams&) {}, {300, 400}, {300, 400}, {300, 400},
       {300, 400}, {10, 20}, {279, 10}},
      {"inactive rotation group", {400, 300}, 0, 0,
       [](CDevelopParams& p) {
         // Active is left unset here, so neither the quarter turn nor the 10 degrees may have an
         // effect.
         p.Rotation->Rotate90 = 1;
         p.Rotation->StraightenAngle = 10;
       },
       {400, 300}, {400, 300}, {400, 300}, {400, 300}, {10, 20}, {10, 20}},
      {"straighten 90", {400, 300}, 0, 0, rot(0, 90), {400, 300}, {400, 300}, {300, 400}, {300, 400}, {200, 150},
       {150, 200}},
      {"crop", {1001, 600}, 0, 0, crop(0.25, 0.5, 0.75, 1.0), {1001, 600}, {1001, 600}, {1001, 600}, {501, 300},
       {300, 400}, {50, 100}},
      {"mirror, minus 90 and crop", {400, 300}, 0, 1,
       [&](CDevelopParams& p) {
         // Mirroring comes before the turn: (0, 0) goes to (399, 0), the minus 90 turn brings it
         // back to (0, 0), and the crop origin (150, 200) is then subtracted. Turning first would
         // end at (149, 199) instead.
         rot(-1, 0)(p);
         crop(0.5, 0.5, 1.0, 1.0)(p);
       },
       {300, 400}, {300, 400}, {300, 400}, {150, 200}, {0, 0}, {-150, -200}},
  };
  for (const StageCase& c : cases) {
    SCOPED_TRACE(c.name);
    CDevelopParams params(0);
    c.set(params);
    // The last two arguments leave the crop in the settings in force: 0 does not ignore it and the
    // null pointer does not replace it.
    CDevelopGeometry g(&params, c.source, c.extraRotation, c.mirror, 0, nullptr);
    g.Compute();
    EXPECT_TRUE(SameSize(g.rotatedSize, c.rotated));
    EXPECT_TRUE(SameSize(g.perspectiveSize, c.perspective));
    EXPECT_TRUE(SameSize(g.straightenedSize, c.straightened));
    EXPECT_TRUE(SameSize(g.finalSize, c.final)) << g.finalSize.cx << "x" << g.finalSize.cy;
    const POINT p = g.MapPoint(c.in);
    EXPECT_EQ(p.x, c.out.x);
    EXPECT_EQ(p.y, c.out.y);
  }
}

TEST(DevelopGeometryTest, PerspectiveQuadMovesCornersAndIncludesTheStraightenAngle) {
  CDevelopParams params(0);
  POINT corners[4];
  SIZE size;
  ComputePerspectiveGeometry({400, 300}, params, corners, size);
  // The corners run top left, top right, bottom right, bottom left. They lie on the outer edges of
  // the frame, so they use 400 and 300, not the last pixel positions 399 and 299.
  const POINT frame[4] = {{0, 0}, {400, 0}, {400, 300}, {0, 300}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(corners[i].x == frame[i].x && corners[i].y == frame[i].y) << i;
  EXPECT_TRUE(SameSize(size, {400, 300}));

  // A quarter turn about the centre, shifted back to the origin.
  params.Rotation->Active = 1;
  params.Rotation->StraightenAngle = 90;
  ComputePerspectiveGeometry({400, 300}, params, corners, size);
  // Relative to the centre (200, 150) the first corner is (-200, -150). The turn makes it (150,
  // -200), and adding half the new size, (150, 200), gives (300, 0).
  const POINT turned[4] = {{300, 0}, {300, 400}, {0, 400}, {0, 0}};
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(corners[i].x == turned[i].x && corners[i].y == turned[i].y) << i;
  EXPECT_TRUE(SameSize(size, {300, 400}));

  // A vertical correction keeps the quad inside a box that starts at the origin and moves the
  // top and bottom edges apart differently.
  params.Rotation->Active = 0;
  params.Perspective->Active = 1;
  params.Perspective->Vertical = 20;
  ComputePerspectiveGeometry({400, 300}, params, corners, size);
  // The limits start far outside the possible coordinates, so the first corner replaces all four.
  LONG minX = 1 << 30, minY = 1 << 30, maxX = -(1 << 30), maxY = -(1 << 30);
  for (const POINT& c : corners) {
    minX = std::min(minX, c.x), minY = std::min(minY, c.y), maxX = std::max(maxX, c.x), maxY = std::max(maxY, c.y);
  }
  EXPECT_EQ(minX, 0);
  EXPECT_EQ(minY, 0);
  EXPECT_EQ(maxX, size.cx);
  EXPECT_EQ(maxY, size.cy);
  // Both corners start at y = 0, so a difference means that the top edge is no longer level.
  EXPECT_NE(corners[1].y - corners[0].y, 0);
}

TEST(DevelopGeometryTest, PerspectiveStageTakesOverTheStraightenRotation) {
  CDevelopParams params(0);
  params.Perspective->Active = 1;
  params.Perspective->TrapezoidV = 15;
  params.Rotation->Active = 1;
  // The angle is already part of the perspective quad. Applying it again in the straighten stage
  // would turn the image twice and enlarge its bounds.
  params.Rotation->StraightenAngle = 5;
  CDevelopGeometry g(&params, {400, 300}, 0, 0, 0, nullptr);
  g.Compute();
  POINT corners[4];
  SIZE quad;
  ComputePerspectiveGeometry({400, 300}, params, corners, quad);
  EXPECT_TRUE(SameSize(g.perspectiveSize, quad));
  EXPECT_TRUE(SameSize(g.straightenedSize, quad));  // no bounding-size step on top
  POINT expected{123, 77};
  // The point is overwritten in place, so it holds the source position before this call and the
  // expected result after it.
  TransformPointsPerspective({400, 300}, corners, &expected, 1);
  const POINT p = g.MapPoint({123, 77});
  EXPECT_EQ(p.x, expected.x);
  EXPECT_EQ(p.y, expected.y);
}

TEST(DevelopGeometryTest, LensScalePercentFollowsTheCorrectionAndItsLegacyRule) {
  // The expected model and scale for each setting: a negative correction selects model 1 and a
  // positive one model 0. The scale is a percentage.
  struct LensCase {
    int correction, legacy, model, scale;
  } cases[] = {{-35, 0, 1, 103}, {70, 1, 0, 95}};
  for (const LensCase& c : cases) {
    SCOPED_TRACE(c.correction);
    CDevelopParams params(0);
    params.LensDistortion->bActive = 1;
    params.LensDistortion->nCorrection = c.correction;
    params.LensDistortion->bLegacyScaleCalculation = c.legacy;
    CDevelopGeometry g(&params, {400, 300}, 0, 0, 0, nullptr);
    g.Compute();
    EXPECT_TRUE(SameSize(g.finalSize, {400, 300}));  // the lens never changes a size
    POINT expected{20, 10};
    // The strength goes in without its sign, because the model number already carries the
    // direction: -35 becomes strength 35 with model 1.
    MapPointsToCorrectedImage({400, 300}, std::abs(c.correction), c.model, c.scale, &expected, 1, nullptr);
    const POINT p = g.MapPoint({20, 10});
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.y, expected.y);
    // Without this check the test would also pass if both sides left the point where it was.
    EXPECT_FALSE(p.x == 20 && p.y == 10);
  }
  // The non-legacy scale inverts the cubic model at the half short side.
  CDevelopParams params(0);
  params.LensDistortion->bActive = 1;
  params.LensDistortion->nCorrection = 40;
  CDevelopGeometry g(&params, {400, 300}, 0, 0, 0, nullptr);
  g.Compute();
  // Half of the short side, 150, over the diagonal of 400 x 300, which is 500, gives 0.3.
  const double u = 150.0 / 500.0;
  POINT expected{20, 10};
  // The correction of 40 enters the inversion as 0.4, and the cast cuts the scale to a whole
  // percentage. Rounding it could give another scale and move the expected point.
  MapPointsToCorrectedImage({400, 300}, 40, 0, int(InvertCubicDistortion(0.4, u) * 100 / u), &expected, 1, nullptr);
  const POINT p = g.MapPoint({20, 10});
  EXPECT_EQ(p.x, expected.x);
  EXPECT_EQ(p.y, expected.y);
}

TEST(DevelopGeometryTest, CropCanBeIgnoredOrReplaced) {
  CDevelopParams params(0);
  params.Crop->Active = 1;
  params.Crop->Left = 0.1;
  params.Crop->Right = 0.6;
  {
    // The fifth argument switches the crop off. With the crop in force its left edge at 0.1 x 400
    // = 40 would move x = 40 to 0.
    CDevelopGeometry g(&params, {400, 300}, 0, 0, 1, nullptr);
    g.Compute();
    EXPECT_TRUE(SameSize(g.finalSize, g.straightenedSize));
    EXPECT_EQ(g.MapPoint({40, 0}).x, 40);
  }
  CropGroup values;
  values.Active = 1;
  values.Left = 0.5;
  values.Top = 0.25;
  // The replacement starts at (200, 75), so (250, 100) maps to (50, 25). The width cannot tell the
  // two crops apart, since 0.1 to 0.6 is also 200 pixels. The height and the point can.
  CDevelopGeometry g(&params, {400, 300}, 0, 0, 0, &values);
  g.Compute();
  EXPECT_TRUE(SameSize(g.finalSize, {200, 225}));
  const POINT p = g.MapPoint({250, 100});
  EXPECT_EQ(p.x, 50);
  EXPECT_EQ(p.y, 25);
}

TEST(DevelopGeometryTest, CircleToRectInFinalPixelsOrScaledToATarget) {
  CDevelopParams params(0);
  params.Crop->Active = 1;
  params.Crop->Left = 0.5;
  params.Crop->Top = 0.5;
  CDevelopGeometry g(&params, {400, 300}, 0, 0, 0, nullptr);
  g.Compute();  // final 200 x 150
  double f[4];
  RECT r;
  // Centre (300, 225) of the source is (100, 75) after the crop; radius 0.1 of 500 is 50.
  g.MapCircleToRect(0.75, 0.75, 0.1, {200, 150}, f, r);
  EXPECT_TRUE(r.left == 50 && r.top == 25 && r.right == 150 && r.bottom == 125);
  // The fractions are ordered left, right, top, bottom, unlike the RECT: 50 / 200 and 150 / 200
  // come first, then 25 / 150 and 125 / 150.
  EXPECT_DOUBLE_EQ(f[0], 0.25);
  EXPECT_DOUBLE_EQ(f[1], 0.75);
  EXPECT_DOUBLE_EQ(f[2], 25.0 / 150);
  EXPECT_DOUBLE_EQ(f[3], 125.0 / 150);
  // A target twice the final size doubles the pixel edges.
  g.MapCircleToRect(0.75, 0.75, 0.1, {400, 300}, f, r);
  EXPECT_TRUE(r.left == 100 && r.top == 50 && r.right == 300 && r.bottom == 250);
}

TEST(DevelopGeometryTest, AutomaticLensCorrectionMapsThroughTheProfilesModifier) {
  CDevelopParams params(0);
  LensDistortionGroup& lens = *params.LensDistortion;
  lens.bActive = 1;
  lens.bIsAutoCorrectionEnabled = 1;
  AutoLensCorrectionParams& r = *lens.AutoLensCorrectionParams;
  r.strCameraMaker = CString(u"Canon");
  r.m_strCameraModel = CString(u"Canon EOS 550D");
  r.m_strLensMaker = CString(u"Canon");
  r.m_strLensModel = CString(u"Canon EF-S 18-55mm f/3.5-5.6 IS");
  r.m_dFocalLength = 18;
  r.m_dAperture = 8;
  r.m_dScale = 1;
  const SIZE size{600, 400};
  CDevelopGeometry g(&params, size, 0, 0, 0, nullptr);
  g.Compute();

  // The same modifier made by hand: the record mapping source positions to corrected ones.
  LensFunWrapper::AutoLensCorrectionParams record = LensFunWrapper::DefaultRecord();
  // The length is counted without the terminating zero.
  const auto text = [](const char16_t* s) {
    return LensFunWrapper::MakeText(s, int32_t(std::char_traits<char16_t>::length(s)));
  };
  record.strCameraMaker = text(u"Canon");
  record.m_strCameraModel = text(u"Canon EOS 550D");
  record.m_strLensMaker = text(u"Canon");
  record.m_strLensModel = text(u"Canon EF-S 18-55mm f/3.5-5.6 IS");
  record.m_dFocalLength = 18;
  record.m_dAperture = 8;
  record.m_dScale = 1;
  // The direction matters: points are moved from the source to the corrected image, so the
  // modifier has to map the same way.
  record.m_bMapToCorrected = true;
  // The record is passed by value, and the call uses up one reference per text. The extra one
  // taken here keeps the texts alive until ReleaseRecord gives up the test's own.
  LensFunWrapper::AddRefRecord(record);
  std::shared_ptr<CLensFunModWrapper> modifier(CLensFunLibrary::GetInstance()->CreateModWrapper(record));
  LensFunWrapper::ReleaseRecord(record);
  ASSERT_TRUE(modifier);
  // Height comes before width here, the reverse of the SIZE members.
  modifier->Initialize(size.cy, size.cx);
  for (const POINT& in : {POINT{5, 5}, POINT{590, 390}, POINT{300, 200}}) {
    POINT expected = in;
    // Strength 0 and scale 100 are neutral, which leaves the modifier alone to move the point.
    MapPointsToCorrectedImage(size, 0, 0, 100, &expected, 1, modifier);
    // Mapping twice checks that the first call leaves no state behind that changes the next
    // result.
    const POINT p = g.MapPoint(in), again = g.MapPoint(in);
    EXPECT_EQ(p.x, expected.x);
    EXPECT_EQ(p.y, expected.y);
    EXPECT_TRUE(again.x == p.x && again.y == p.y);
  }
  const POINT corner = g.MapPoint({5, 5});
  EXPECT_FALSE(corner.x == 5 && corner.y == 5);  // the profile moves the corner
}
