// The DNG colour model: matrix inverses, temperature and tint of a chromaticity, the output colour
// spaces and the colour description of a camera profile.
#include <gtest/gtest.h>

#include <cmath>

#include "dng_camera_profile.h"
#include "dng_color_space.h"
#include "dng_color_spec.h"
#include "dng_temperature.h"

namespace {

void ExpectMatrixNear(const dng_matrix& a, const dng_matrix& b, double tolerance) {
  ASSERT_EQ(a.Rows(), b.Rows());
  ASSERT_EQ(a.Cols(), b.Cols());
  for (uint32_t r = 0; r < a.Rows(); ++r)
    for (uint32_t c = 0; c < a.Cols(); ++c) EXPECT_NEAR(a[r][c], b[r][c], tolerance) << r << "," << c;
}

dng_matrix Identity(uint32_t n) {
  dng_matrix m;
  m.SetIdentity(n);
  return m;
}

// A camera matrix (XYZ D65 to camera) of a plausible sensor.
const dng_matrix_3by3 kCamera(0.6722, -0.0635, -0.0963, -0.4287, 1.2460, 0.2028, -0.0908, 0.2162, 0.5668);

TEST(DngMatrixTest, InversesOfSquareAndTallMatrices) {
  ExpectMatrixNear(kCamera * Invert(kCamera), Identity(3), 1e-12);
  dng_matrix tall(4, 3);  // a four-colour camera: the pseudo-inverse is a left inverse
  const double v[12] = {0.7, -0.1, 0.0, -0.3, 1.1, 0.2, 0.0, 0.2, 0.6, 0.2, 0.9, -0.1};
  for (uint32_t i = 0; i < 12; ++i) tall[i / 3][i % 3] = v[i];
  ExpectMatrixNear(Invert(tall) * tall, Identity(3), 1e-12);
  EXPECT_TRUE(Invert(dng_matrix_3by3(1, 2, 3, 2, 4, 6, 0, 0, 1)).IsEmpty());  // singular
  EXPECT_TRUE((kCamera * dng_matrix(2, 2)).IsEmpty());                        // shapes that do not match
}

TEST(DngTemperatureTest, ChromaticitiesRoundTripThroughTemperatureAndTint) {
  const struct {
    double temperature, tint;
  } cases[] = {{2856, 0}, {4000, 15}, {5003, -20}, {6504, 5}, {9000, 40}, {15000, -60}};
  for (const auto& c : cases) {
    const dng_xy_coord xy = dng_temperature(c.temperature, c.tint).Get_xy_coord();
    const dng_temperature back(xy);
    EXPECT_NEAR(back.Temperature(), c.temperature, c.temperature * 1e-3) << c.temperature;
    EXPECT_NEAR(back.Tint(), c.tint, 0.05) << c.temperature;
  }
  // Published whites: light A and D65 lie near the blackbody line at their temperatures.
  EXPECT_NEAR(dng_temperature(StdA_xy_coord()).Temperature(), 2856, 15);
  EXPECT_NEAR(dng_temperature(D65_xy_coord()).Temperature(), 6504, 30);
  // Positive tint is magenta: below the locus, so y falls.
  EXPECT_LT(dng_temperature(5000, 30).Get_xy_coord().y, dng_temperature(5000, 0).Get_xy_coord().y);
  // Temperatures outside the table are held at its ends.
  EXPECT_NEAR(dng_temperature(0, 0).Get_xy_coord().x, dng_temperature(1e9, 0).Get_xy_coord().x, 1e-6);
  const dng_xy_coord cold = dng_temperature(800, 0).Get_xy_coord(), edge = dng_temperature(1000000.0 / 600.0, 0).Get_xy_coord();
  EXPECT_NEAR(cold.x, edge.x, 1e-9);
}

TEST(DngColorSpaceTest, SpacesTakeTheirWhiteToTheConnectionSpaceWhite) {
  const dng_color_space* spaces[] = {&dng_space_sRGB::Get(), &dng_space_AdobeRGB::Get(), &dng_space_ColorMatch::Get(),
                                     &dng_space_ProPhoto::Get()};
  const dng_vector white = PCStoXYZ();
  for (const dng_color_space* space : spaces) {
    const dng_vector w = space->MatrixToPCS() * dng_vector_3(1, 1, 1);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(w[i], white[i], 1e-9);
    ExpectMatrixNear(space->MatrixFromPCS() * space->MatrixToPCS(), Identity(3), 1e-12);
  }
  // The published Bradford-adapted sRGB matrix.
  ExpectMatrixNear(dng_space_sRGB::Get().MatrixToPCS(),
                   dng_matrix_3by3(0.4360747, 0.3850649, 0.1430804, 0.2225045, 0.7168786, 0.0606169, 0.0139322,
                                   0.0971045, 0.7141733),
                   2e-4);
}

dng_camera_profile Profile(const dng_matrix& one, uint32_t light1, const dng_matrix& two = dng_matrix(),
                           uint32_t light2 = 0) {
  dng_camera_profile p;
  p.SetColorMatrix1(one);
  p.SetCalibrationIlluminant1(light1);
  p.SetColorMatrix2(two);
  p.SetCalibrationIlluminant2(light2);
  return p;
}

TEST(DngColorSpecTest, TheNeutralOfALightGivesThatLightsWhite) {
  dng_negative negative;
  negative.SetColorChannels(3);
  const dng_camera_profile profile = Profile(kCamera, lsD65);
  dng_color_spec spec(negative, &profile);
  ASSERT_TRUE(spec.IsValid());
  const dng_vector neutral = kCamera * XYtoXYZ(D65_xy_coord());
  const dng_xy_coord white = spec.NeutralToXY(neutral);
  EXPECT_NEAR(white.x, D65_xy_coord().x, 1e-9);
  EXPECT_NEAR(white.y, D65_xy_coord().y, 1e-9);
  spec.SetWhiteXY(white);
  // The camera white is the neutral scaled to 1, and it maps to the connection space's white.
  const double top = neutral.MaxEntry();
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(spec.CameraWhite()[i], neutral[i] / top, 1e-9);
  const dng_vector pcs = spec.CameraToPCS() * spec.CameraWhite();
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(pcs[i], PCStoXYZ()[i], 1e-9);
}

TEST(DngColorSpecTest, TwoIlluminantsBlendByInverseTemperature) {
  dng_negative negative;
  negative.SetColorChannels(3);
  const dng_matrix warm = kCamera, cool = 1.2 * kCamera;
  const dng_camera_profile profile = Profile(warm, lsStandardLightA, cool, lsD65);
  dng_color_spec spec(negative, &profile);
  // At the two lights' own whites the camera whites are those of their own matrices; half way in
  // inverse temperature the matrix is the mean (so the white, being scaled, is the same again).
  for (const dng_xy_coord& light : {StdA_xy_coord(), D65_xy_coord()}) {
    spec.SetWhiteXY(light);
    const dng_vector want = kCamera * XYtoXYZ(light);
    for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(spec.CameraWhite()[i], want[i] / want.MaxEntry(), 1e-6);
  }
  // A profile not valid for the channel count gives no colour description.
  dng_negative four;
  four.SetColorChannels(4);
  EXPECT_FALSE(dng_color_spec(four, &profile).IsValid());
  EXPECT_FALSE(dng_color_spec(negative, nullptr).IsValid());
}

TEST(DngColorSpecTest, AForwardMatrixMapsTheBalancedWhiteToTheConnectionWhite) {
  dng_negative negative;
  negative.SetColorChannels(3);
  dng_camera_profile profile = Profile(kCamera, lsD65);
  profile.SetForwardMatrix1(dng_matrix_3by3(0.6, 0.3, 0.1, 0.25, 0.7, 0.05, 0.02, 0.1, 0.7));
  dng_color_spec spec(negative, &profile);
  spec.SetWhiteXY(D65_xy_coord());
  const dng_vector pcs = spec.CameraToPCS() * spec.CameraWhite();
  for (uint32_t i = 0; i < 3; ++i) EXPECT_NEAR(pcs[i], PCStoXYZ()[i], 1e-9);
}

}  // namespace
