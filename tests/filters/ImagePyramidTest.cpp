#include <cmath>
#include <vector>

#include "FilterTestBase.h"
#include "ImagePyramid.h"
#include "PyramidNoiseRemoval.h"

using ImagePyramidTest = FilterTest;

namespace {

// A smooth grey plane (8 or 16 bits) below the detail levels' clamp, with a seeded wobble.
CDIBHandle SmoothPlane(int w, int h, int bits) {
  CDIBHandle plane;
  CDIBFactory::GetInstance()->GetDIB(plane, w, h, bits, 0, nullptr, nullptr, bits == 16 ? TRUE : FALSE);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = 127 + 60 * std::sin(x * 0.11) * std::cos(y * 0.07) + 20 * std::sin((x + y) * 0.3);
      if (bits == 16)
        reinterpret_cast<WORD*>(plane->GetScanLine(y))[x] = WORD(v * 256);
      else
        plane->GetScanLine(y)[x] = BYTE(v);
    }
  return plane;
}

// A 24-bit picture with seeded noise of +-12 levels.
CDIBHandle NoisyPicture(int w, int h) {
  CDIBHandle image;
  CDIBFactory::GetInstance()->GetDIB(image, w, h, 24);
  unsigned v = 11;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < 3; ++c) {
        const int base = x < w / 2 ? 70 + 30 * c : 170 - 20 * c;
        const int noise = int((v = v * 1103515245u + 12345u) >> 27) - 16;
        image->GetScanLine(y)[3 * x + c] = filters::ClampByte(base + noise * 3 / 4);
      }
  return image;
}

// The mean absolute difference to the noise-free picture's flat patch at the left.
double Roughness(const CDIBHandle& image) {
  double sum = 0;
  int n = 0;
  for (int y = 10; y < image->GetHeight() - 10; ++y)
    for (int x = 10; x < image->GetWidth() / 2 - 10; ++x)
      for (int c = 0; c < 3; ++c) sum += std::abs(image->GetScanLine(y)[3 * x + c] - (70 + 30 * c)), ++n;
  return sum / n;
}

}  // namespace

TEST_F(ImagePyramidTest, BuildThenCollapseGivesThePlaneBack) {
  struct Case {
    int w, h, bits, levels;
  };
  const Case cases[] = {{64, 48, 8, 5}, {101, 77, 8, 4}, {90, 60, 16, 5}, {33, 17, 16, 3}, {300, 240, 8, 5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " " << c.bits << " bits");
    const CDIBHandle original = SmoothPlane(c.w, c.h, c.bits);
    CDIBHandle plane;
    m_factory->CopyDIB(plane, original);
    CImagePyramid pyramid;
    ASSERT_TRUE(pyramid.Build(plane, c.levels, nullptr, nullptr, 0, 1));
    ASSERT_EQ(pyramid.GetCount(), c.levels);
    EXPECT_EQ(pyramid.GetLevel(1)->GetWidth(), (c.w + 1) / 2);
    EXPECT_EQ(pyramid.GetLevel(1)->GetHeight(), (c.h + 1) / 2);
    // Detail levels sit around the mid value.
    EXPECT_NEAR(Pixel(pyramid.GetLevel(0), c.w / 2, c.h / 2)[c.bits / 8 - 1], 127, 20);
    const CDIBHandle collapsed = pyramid.Collapse(nullptr, nullptr, 0, 1);
    ASSERT_FALSE(collapsed.IsNull());
    EXPECT_EQ(pyramid.GetCount(), 1);
    // Level 0 is the plane's own memory: the collapse lands in it.
    EXPECT_EQ(collapsed->GetBits(), plane->GetBits());
    EXPECT_TRUE(SameImage(plane, original));
    pyramid.Clear();
  }
  // 255 comes back as the detail clamp 254; 1 and 8 threads agree.
  CDIBHandle white = Make(20, 20, 8);
  for (int y = 0; y < 20; ++y) std::memset(white->GetScanLine(y), 255, 20);
  CImagePyramid pyramid;
  ASSERT_TRUE(pyramid.Build(white, 3, nullptr, nullptr, 0, 1));
  ASSERT_FALSE(pyramid.Collapse(nullptr, nullptr, 0, 1).IsNull());
  EXPECT_EQ(Pixel(white, 7, 7)[0], 254);
  const CDIBHandle big = SmoothPlane(400, 300, 16);
  ExpectSameOnAnyThreads([&] {
    CDIBHandle copy;
    m_factory->CopyDIB(copy, big);
    CImagePyramid p;
    if (!p.Build(copy, 4, nullptr, nullptr, 0, 1)) return CDIBHandle();
    return p.GetLevel(2);
  });
}

TEST_F(ImagePyramidTest, LevelsSizesAndFailures) {
  // 5 x 3 gives 3 x 2 and 2 x 1; a fourth level cannot come from a height of 1.
  const CDIBHandle plane = SmoothPlane(5, 3, 8);
  CImagePyramid pyramid;
  ASSERT_TRUE(pyramid.BuildGaussianLevels(plane, 3, nullptr, nullptr, 0, 1));
  EXPECT_EQ(std::make_pair(pyramid.GetLevel(1)->GetWidth(), pyramid.GetLevel(1)->GetHeight()), std::make_pair(3, 2));
  EXPECT_EQ(std::make_pair(pyramid.GetLevel(2)->GetWidth(), pyramid.GetLevel(2)->GetHeight()), std::make_pair(2, 1));
  EXPECT_FALSE(pyramid.Build(plane, 4, nullptr, nullptr, 0, 1));
  EXPECT_EQ(pyramid.GetCount(), 0);
  EXPECT_FALSE(pyramid.Build(Make(8, 8, 24), 2, nullptr, nullptr, 0, 1));
  EXPECT_TRUE(ReducePyramidLevel(Make(1, 8, 8), nullptr, nullptr, 0, 1).IsNull());

  ASSERT_TRUE(pyramid.Build(plane, 2, nullptr, nullptr, 0, 1));
  EXPECT_TRUE(pyramid.GetLevel(-1).IsNull());
  EXPECT_TRUE(pyramid.GetLevel(2).IsNull());
  EXPECT_FALSE(pyramid.SetLevel(2, plane));
  EXPECT_FALSE(pyramid.SetLevel(-1, plane));
  // A level handed out outlives the pyramid.
  const CDIBHandle top = pyramid.GetLevel(1);
  pyramid.Clear();
  EXPECT_EQ(top->GetWidth(), 3);
  ASSERT_TRUE(pyramid.Build(plane, 1, nullptr, nullptr, 0, 1));
  EXPECT_TRUE(pyramid.CollapseTop(nullptr, nullptr, 0, 1).IsNull());
  EXPECT_EQ(pyramid.GetCount(), 1);
  // A cancelled reduction fails the build.
  const CDIBHandle large = SmoothPlane(300, 300, 8);
  EXPECT_FALSE(pyramid.Build(large, 3, &CancelAlways, nullptr, 0, 1));
  EXPECT_EQ(pyramid.GetCount(), 0);
}

TEST_F(ImagePyramidTest, PyramidNoiseRemoval) {
  CPyramidNoiseRemoval filter;
  EXPECT_EQ(filter.GetFilterType(), 37);
  EXPECT_FALSE(filter.CanRunInBands());
  const CDIBHandle source = NoisyPicture(160, 120);
  CDIBHandle kept;
  m_factory->CopyDIB(kept, source);
  CPyramidNoiseRemovalParams p;
  for (int k = 0; k < 4; ++k) {
    p.LumaLevels[k] = {0.8, 6.0, k == 0 ? 0.5 : 0.3, 0, 0.15, 2, 1};
    p.ChromaLevels[k] = {0.9, 8.0, 0.0, 0, 0.2, 2, 1};
  }
  const CDIBHandle clean = Apply(filter, source, p);
  ASSERT_FALSE(clean.IsNull());
  EXPECT_LT(Roughness(clean), Roughness(source) * 0.6);
  // The edge between the halves stays.
  EXPECT_NEAR(Pixel(clean, 70, 60)[0], 70, 12);
  EXPECT_NEAR(Pixel(clean, 100, 60)[0], 170, 12);
  EXPECT_TRUE(SameImage(source, kept));
  ExpectSameOnAnyThreads([&] { return Apply(filter, source, p); });

  // Grey planes: without the in-place flag the source is never written; with it the collapse
  // writes into it.
  CDIBHandle grey = Make(80, 60, 8);
  Pattern(grey, 4);
  CDIBHandle greyKept;
  m_factory->CopyDIB(greyKept, grey);
  const CDIBHandle greyOut = Run(filter, grey, p);
  ASSERT_FALSE(greyOut.IsNull());
  EXPECT_TRUE(SameImage(grey, greyKept));
  EXPECT_FALSE(SameImage(greyOut, grey));
  CPyramidNoiseRemovalParams inPlace = p;
  inPlace.InPlace = 1;
  inPlace.LumaLevels[0].MedianStrength = 0;
  ASSERT_FALSE(Run(filter, grey, inPlace).IsNull());
  EXPECT_FALSE(SameImage(grey, greyKept));

  // Pre-sharpening of a plane: the caller's plane stays, and the result is sharper than without.
  PyramidLevelSettings levels[4];
  levels[0] = {0.5, 2.0, 0.0, 0, 0.2, 1, 1};  // amount min(round(0.2 x 160), 40) = 32
  const CDIBHandle unsharpened = DenoisePlanePyramid(greyKept, levels, 4, 0, nullptr, nullptr, 0, 1, 0);
  const CDIBHandle sharpened = DenoisePlanePyramid(greyKept, levels, 4, 2, nullptr, nullptr, 0, 1, 0);
  ASSERT_FALSE(sharpened.IsNull());
  EXPECT_FALSE(SameImage(sharpened, unsharpened));
  CDIBHandle greyCopy;
  m_factory->CopyDIB(greyCopy, greyKept);
  DenoisePlanePyramid(greyCopy, levels, 4, 2, nullptr, nullptr, 0, 1, 0);
  EXPECT_TRUE(SameImage(greyCopy, greyKept));

  // Nothing to do for a plane, or an image below an eighth of full size: the source itself.
  CPyramidNoiseRemovalParams none;
  EXPECT_TRUE(Run(filter, greyKept, none) == greyKept);
  CPyramidNoiseRemovalParams tiny = p;
  tiny.Scale = 0.1;
  EXPECT_TRUE(Run(filter, source, tiny) == source);

  // At a quarter of full size levels 0 and 1 take the settings of levels 2 and 3, scaled by 2.
  CPyramidNoiseRemovalParams quarter;
  quarter.Scale = 0.25;
  quarter.LumaLevels[2] = {0.5, 4.0, 0.2, 0, 0.1, 2, 1};
  quarter.LumaLevels[3] = {0.6, 3.0, 0.1, 0, 0.05, 1, 2};
  quarter.LumaLevels[0] = {1.0, 50.0, 1.0, 0, 1.0, 3, 3};  // dropped
  CPyramidNoiseRemovalParams full;
  full.LumaLevels[0] = {0.5, 8.0, 0.4, 0, 0.2, 2, 1};
  full.LumaLevels[1] = {0.6, 6.0, 0.2, 0, 0.1, 1, 2};
  EXPECT_TRUE(SameImage(Run(filter, source, quarter), Run(filter, source, full)));

  // 64-bit RGBA directly: the fourth word comes back 0; through Apply the alpha is restored.
  CDIBHandle rgba = Make(40, 30, 64);
  Pattern(rgba, 9);
  const CDIBHandle direct = Run(filter, rgba, p);
  ASSERT_FALSE(direct.IsNull());
  EXPECT_EQ(Pixel16(direct, 3, 3)[3], 0);
  // A cancel gives nothing.
  CPyramidNoiseRemovalParams cancelled = p;
  cancelled.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, source, cancelled).IsNull());
}
