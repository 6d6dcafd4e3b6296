#include "DevelopParams.h"
#include "DevelopRedEye.h"
#include "DevelopStageContext.h"
#include "EffectsTestBase.h"

class RedEyeTest : public EffectsTest {
 protected:
  CRedEyeParams Eye(double x, double y, double size, double amount) {
    CRedEyeParams p;
    p.Eyes = {{x, y}};
    p.Sizes = {size};
    p.Amounts = {amount};
    return p;
  }
  CDIBHandle RunEye(const CDIBHandle& image, CRedEyeParams& p, const CDevelopParams* develop = nullptr) {
    CDevelopRedEye filter;
    const SIZE size{image->GetWidth(), image->GetHeight()};
    DevelopStageContext context;
    filter.SetContext(RECT{0, 0, size.cx, size.cy}, size, size, &context, develop);
    return Apply(filter, image, p);
  }
};

TEST_F(RedEyeTest, AnEyeTouchingTheFirstAndLastRows) {
  // 40 x 20 of pure red; an eye of radius 10 at the centre reaches rows 0 and 20 of the region.
  CDIBHandle red = Make(40, 20, 24);
  Fill(red, {0, 0, 255});
  const double size = 10.0 / std::sqrt(40.0 * 40 + 20 * 20) + 1e-9;
  CRedEyeParams p = Eye(0.5, 0.5, size, 1.0);
  CDIBHandle out = RunEye(red, p);
  ASSERT_FALSE(out.IsNull());
  // The centre (stored row 10 is tested at y = 20 - 10) turns grey at about L^3 of 0.5.
  const BYTE* centre = Pixel(out, 20, 10);
  EXPECT_NEAR(centre[0], 32, 3);
  EXPECT_NEAR(centre[2], 32, 3);
  EXPECT_LE(std::abs(centre[0] - centre[2]), 1);
  // Stored row 0 is tested at the region's bottom edge, on the rim: left alone. Rows 1 and 19
  // lie 9 from the centre on either side: equally corrected.
  EXPECT_EQ(std::vector<int>(Pixel(out, 20, 0), Pixel(out, 20, 0) + 3), (std::vector<int>{0, 0, 255}));
  EXPECT_LT(Pixel(out, 20, 1)[2], 255);
  EXPECT_EQ(0, std::memcmp(Pixel(out, 20, 1), Pixel(out, 20, 19), 3));
  EXPECT_EQ(Pixel(out, 0, 10)[2], 255);  // outside the circle

  // Without darkening the pupil turns grey at its own lightness; grey pixels stay.
  p = Eye(0.5, 0.5, size, 0.0);
  out = RunEye(red, p);
  EXPECT_NEAR(Pixel(out, 20, 10)[0], 128, 2);
  CDIBHandle grey = Make(40, 20, 24);
  Fill(grey, {90, 90, 90});
  p = Eye(0.5, 0.5, size, 1.0);
  EXPECT_TRUE(SameImage(RunEye(grey, p), grey));
  // The same through the develop geometry of default settings; 64-bit gives the same grey.
  CDevelopParams develop;
  p = Eye(0.5, 0.5, size, 1.0);
  EXPECT_TRUE(SameImage(RunEye(red, p, &develop), RunEye(red, p)));
  CDIBHandle red64 = Make(40, 20, 64);
  Fill(red64, {65535, 0, 0, 65535});
  CDIBHandle out64 = RunEye(red64, p);
  ASSERT_FALSE(out64.IsNull());
  EXPECT_NEAR(Pixel16(out64, 20, 10)[0] / 257.0, 32, 3);
  EXPECT_EQ(Pixel16(out64, 20, 10)[3], 65535);
}

TEST_F(RedEyeTest, ListsAndRegionAreCheckedAndThreadsAgree) {
  CDIBHandle image = Make(320, 240, 24);
  Picture(image);
  CRedEyeParams p = Eye(0.3, 0.5, 0.05, 0.8);
  p.Sizes.push_back(0.1);
  EXPECT_TRUE(RunEye(image, p).IsNull());  // sizes and positions differ
  p = Eye(0.3, 0.5, 0.05, 0.8);
  p.Amounts.clear();
  EXPECT_TRUE(SameImage(RunEye(image, p), image));  // no amounts: nothing changes
  CDevelopRedEye filter;
  filter.SetContext(RECT{0, 0, 100, 100}, SIZE{320, 240}, SIZE{320, 240}, nullptr, nullptr);
  p = Eye(0.3, 0.5, 0.05, 0.8);
  EXPECT_TRUE(Apply(filter, image, p).IsNull());  // the source is not the region's size
  p.Eyes.push_back({0.6, 0.4});
  p.Sizes.push_back(0.08);
  p.Amounts.push_back(0.5);
  ExpectSameOnAnyThreads([&] { return RunEye(image, p); });
}
