#include <cmath>
#include <vector>

#include "BicubicRows.h"
#include "DibFactory.h"
#include "FilterTestBase.h"
#include "FreeAngleRotate.h"
#include "SamplingKernels.h"

using FreeAngleRotateTest = FilterTest;

TEST_F(FreeAngleRotateTest, BoundingSizes) {
  struct Case {
    int w, h;
    double angle;
    int rw, rh;
  };
  const Case cases[] = {
      {100, 100, 45, 141, 141}, {200, 100, 90, 100, 200}, {200, 100, 30, 223, 186}, {200, 100, -30, 223, 186},
      {100, 100, 180, 100, 100}, {640, 480, 180, 640, 480}, {640, 480, -180, 640, 480}, {640, 480, 0, 640, 480},
      {640, 480, 360, 640, 480}, {640, 480, 270, 480, 640}, {200, 100, 210, 223, 186}, {200, 100, 330, 223, 186},
      {6000, 4000, 3, 6201, 4308},
  };
  for (const Case& c : cases) {
    const SIZE r = GetRotatedBoundingSize(SIZE{c.w, c.h}, c.angle);
    EXPECT_EQ(r.cx, c.rw) << c.w << "x" << c.h << " at " << c.angle;
    EXPECT_EQ(r.cy, c.rh) << c.w << "x" << c.h << " at " << c.angle;
  }
}

TEST_F(FreeAngleRotateTest, PointsFollowTheRotatedPicture) {
  // A single bright pixel, rotated with nearest sampling, lands where the points are mapped to
  // (within a pixel of rounding); at 180 degrees exactly.
  const double angles[] = {0, 3, 30, 90, 180, -45, 250};
  for (double angle : angles) {
    SCOPED_TRACE(angle);
    CDIBHandle source = Make(41, 30, 8);
    for (int y = 0; y < 30; ++y) std::memset(source->GetScanLine(y), 0, 41);
    source->GetScanLine(7)[12] = 255;
    CFreeAngleRotate filter;
    CFreeAngleRotateParams p;
    p.Angle = angle;
    p.Interpolation = 0;
    const CDIBHandle out = Run(filter, source, p);
    ASSERT_FALSE(out.IsNull());
    const SIZE r = GetRotatedBoundingSize(SIZE{41, 30}, angle);
    ASSERT_EQ(out->GetWidth(), r.cx);
    ASSERT_EQ(out->GetHeight(), r.cy);
    int fx = -1, fy = -1;
    for (int y = 0; y < r.cy; ++y)
      for (int x = 0; x < r.cx; ++x)
        if (out->GetScanLine(y)[x] == 255) fx = x, fy = y;
    ASSERT_GE(fx, 0);
    // Points are top-down: stored row 7 is row 22 from the top.
    POINT pt{12, 30 - 1 - 7};
    MapPointsToRotatedImage(SIZE{41, 30}, angle, &pt, 1);
    // The point's whole-pixel centres and the filter's corner-based sampling differ by up to a
    // pixel per axis, two on a half turn of an even side.
    const int slack = std::fabs(angle) <= 45 ? 1 : 2;
    EXPECT_NEAR(pt.x, fx, slack);
    EXPECT_NEAR(pt.y, r.cy - 1 - fy, slack);
    if (angle == 0) {
      EXPECT_EQ(pt.x, fx);
      EXPECT_EQ(pt.y, r.cy - 1 - fy);
    }
  }
}

TEST_F(FreeAngleRotateTest, RotationByFormat) {
  CFreeAngleRotate filter;
  EXPECT_EQ(filter.GetFilterType(), 21);
  // Angle 0 keeps every format and interpolation unchanged.
  for (int bits : {8, 24, 32, 64})
    for (int interpolation : {0, 1, 2}) {
      SCOPED_TRACE(testing::Message() << bits << " bits, interpolation " << interpolation);
      CDIBHandle source = Make(37, 23, bits);
      Pattern(source, unsigned(bits + interpolation));
      CFreeAngleRotateParams p;
      p.Interpolation = interpolation;
      EXPECT_TRUE(SameImage(Run(filter, source, p), source));
    }

  // 32 bits: corners are the background colour, opaque, or transparent when asked.
  CDIBHandle bgra = Make(60, 40, 32);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      BYTE* px = Pixel(bgra, x, y);
      px[0] = 10, px[1] = 120, px[2] = 200, px[3] = 255;
    }
  CFreeAngleRotateParams p;
  p.Angle = 30;
  p.BackgroundColor = 0x00332211;  // R 0x11, G 0x22, B 0x33
  CDIBHandle out = Run(filter, bgra, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel(out, 0, 0)[0], 0x33);
  EXPECT_EQ(Pixel(out, 0, 0)[2], 0x11);
  EXPECT_EQ(Pixel(out, 0, 0)[3], 255);
  EXPECT_EQ(Pixel(out, out->GetWidth() / 2, out->GetHeight() / 2)[1], 120);
  p.TransparentBackground = 1;
  out = Run(filter, bgra, p);
  EXPECT_EQ(Pixel(out, 0, 0)[3], 0);
  EXPECT_EQ(Pixel(out, out->GetWidth() / 2, out->GetHeight() / 2)[3], 255);
  // 64 bits: background words are the colour bytes times 256.
  CDIBHandle rgba = Make(30, 20, 64);
  Pattern(rgba, 2);
  p.TransparentBackground = 0;
  out = Run(filter, rgba, p);
  ASSERT_FALSE(out.IsNull());
  EXPECT_EQ(Pixel16(out, 0, 0)[0], 0x1100);
  EXPECT_EQ(Pixel16(out, 0, 0)[2], 0x3300);
  EXPECT_EQ(Pixel16(out, 0, 0)[3], 65535);

  // Bicubic with blended edges: just outside the picture a mix, farther out the background; without
  // the flag the background right at the edge.
  CDIBHandle grey = Make(40, 40, 8);
  for (int y = 0; y < 40; ++y) std::memset(grey->GetScanLine(y), 200, 40);
  CFreeAngleRotateParams edge;
  edge.Angle = 45;
  CDIBHandle hard = Run(filter, grey, edge);
  edge.BlendEdges = 1;
  CDIBHandle soft = Run(filter, grey, edge);
  ASSERT_FALSE(hard.IsNull());
  ASSERT_FALSE(soft.IsNull());
  const int mid = hard->GetHeight() / 4;
  int firstHard = 0;
  while (hard->GetScanLine(mid)[firstHard] == 0) ++firstHard;
  EXPECT_EQ(soft->GetScanLine(mid)[0], 0);
  const int blended = soft->GetScanLine(mid)[firstHard - 1];
  EXPECT_GT(blended, 0);
  EXPECT_LT(blended, 200);

  // Unsupported bit count, a cancel: nothing.
  EXPECT_TRUE(Run(filter, Make(10, 10, 16, true), p).IsNull());
  CFreeAngleRotateParams cancelled;
  cancelled.Angle = 10;
  cancelled.Progress = &CancelAlways;
  EXPECT_TRUE(Run(filter, bgra, cancelled).IsNull());
  // The bicubic 24-bit rows run in bands: a cancel ends them too.
  CDIBHandle photo = Make(400, 300, 24);
  Pattern(photo, 5);
  EXPECT_TRUE(Run(filter, photo, cancelled).IsNull());
}

TEST_F(FreeAngleRotateTest, TilesAndThreads) {
  CDIBHandle source = Make(300, 240, 24);
  Picture(source);
  CFreeAngleRotate filter;
  CFreeAngleRotateParams p;
  p.Angle = 3;
  const CDIBHandle whole = Run(filter, source, p);
  ASSERT_FALSE(whole.IsNull());
  ExpectSameOnAnyThreads([&] { return Run(filter, source, p); });
  // An output tile is that rectangle of the whole rotation (top-down rows), whatever the angle.
  CFreeAngleRotateParams tile = p;
  tile.OutputTile = 1;
  tile.OutputTileRect = RECT{20, 30, 220, 130};
  const CDIBHandle part = Run(filter, source, tile);
  ASSERT_FALSE(part.IsNull());
  ASSERT_EQ(part->GetWidth(), 200);
  ASSERT_EQ(part->GetHeight(), 100);
  const int H = whole->GetHeight();
  for (int y = 0; y < 100; y += 9)
    for (int x = 0; x < 200; x += 7)
      ASSERT_EQ(std::memcmp(Pixel(part, x, y), Pixel(whole, 20 + x, H - 130 + y), 3), 0) << x << "," << y;
  // A source tile of the full image rotates like the full image: the bottom half as its own DIB.
  CDIBHandle bottom = Make(300, 120, 24);
  for (int y = 0; y < 120; ++y) std::memcpy(bottom->GetScanLine(y), source->GetScanLine(y), 900);
  CFreeAngleRotateParams fromTile = tile;
  fromTile.SourceTile = 1;
  fromTile.SourceTileRect = RECT{0, 120, 300, 240};
  fromTile.FullSize = {300, 240};
  fromTile.OutputTileRect = RECT{20, 160, 220, 200};
  fromTile.Interpolation = 0;
  CFreeAngleRotateParams nearest = p;
  nearest.Interpolation = 0;
  const CDIBHandle wholeNearest = Run(filter, source, nearest);
  const CDIBHandle fromPart = Run(filter, bottom, fromTile);
  ASSERT_FALSE(fromPart.IsNull());
  for (int y = 0; y < 40; y += 3)
    for (int x = 0; x < 200; x += 7)
      ASSERT_EQ(std::memcmp(Pixel(fromPart, x, y), Pixel(wholeNearest, 20 + x, H - 200 + y), 3), 0)
          << x << "," << y;
}

TEST_F(FreeAngleRotateTest, BicubicRowsMatchTheSamplerWithinALevel) {
  // Positions inside the picture and near its edges and corners, on a picture with edges: the
  // single-precision rows stay within one level of the sampler's double-precision sums, and their
  // AVX2 and portable forms give the same bytes.
  CDIBHandle source = Make(96, 64, 24);
  Picture(source);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 96 * 3; ++x) source->GetScanLine(y)[x] ^= BYTE((x * 13 + y * 7) & 31);
  const CDIBHandle contiguous = MakeContiguousDIB(source);
  const BYTE* first = contiguous->GetScanLine(0);
  const int stride = int(contiguous->GetScanLine(1) - first);
  std::vector<float> xs, ys;
  unsigned v = 99;
  for (int i = 0; i < 4001; ++i) {
    v = v * 1103515245u + 12345u;
    xs.push_back(float(v % 10100) / 100.0f - 2.5f);
    v = v * 1103515245u + 12345u;
    ys.push_back(float(v % 6900) / 100.0f - 2.5f);
  }
  for (BOOL edge : {FALSE, TRUE}) {
    std::vector<BYTE> vector(xs.size() * 3), portable(xs.size() * 3);
    filters::SetAvx2ForTesting(1);
    filters::SampleBicubicRow24(first, stride, 96, 64, xs.data(), ys.data(), int(xs.size()), edge, 0x204060,
                                vector.data());
    filters::SetAvx2ForTesting(0);
    filters::SampleBicubicRow24(first, stride, 96, 64, xs.data(), ys.data(), int(xs.size()), edge, 0x204060,
                                portable.data());
    filters::SetAvx2ForTesting(-1);
    EXPECT_EQ(vector, portable) << edge;
    int worst = 0;
    for (size_t i = 0; i < xs.size(); ++i) {
      BYTE expected[3];
      SampleBicubic24(first, stride, 96, 64, xs[i], ys[i], edge, 0x204060, expected);
      for (int c = 0; c < 3; ++c) worst = std::max(worst, std::abs(int(vector[i * 3 + c]) - expected[c]));
    }
    EXPECT_LE(worst, 1) << edge;
  }
}

TEST_F(FreeAngleRotateTest, VectorRowsGiveThePixelsOfThePortableForm) {
  // 24-bit bicubic rows: positions, weights and footprints eight at a time in bands and strips of
  // columns; the edges, corners, tiles and narrow pictures take the per-pixel forms.
  struct Case {
    int w, h;
    double angle;
    int blend;
    bool tile;
  };
  const Case cases[] = {
      {300, 240, 3, 0, false},   {301, 199, -30, 1, false}, {640, 32, 89.5, 0, false}, {1000, 40, 2, 1, false},
      {9, 300, 10, 0, false},    {7, 7, 33, 1, false},      {123, 77, 250, 0, false},  {300, 240, 3, 1, true},
      {520, 130, -0.5, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.angle << " blend " << c.blend
                                    << (c.tile ? " tile" : ""));
    CDIBHandle source = Make(c.w, c.h, 24);
    Pattern(source, unsigned(c.w * 7 + c.h));
    CFreeAngleRotate filter;
    CFreeAngleRotateParams p;
    p.Angle = c.angle;
    p.BlendEdges = c.blend;
    p.BackgroundColor = 0x00336699;
    if (c.tile) {
      p.OutputTile = 1;
      p.OutputTileRect = RECT{13, 21, 290, 230};
    }
    filters::SetAvx2ForTesting(0);
    const CDIBHandle portable = Run(filter, source, p);
    filters::SetAvx2ForTesting(1);
    ExpectSameOnAnyThreads([&] { return Run(filter, source, p); });
    EXPECT_TRUE(SameImage(Run(filter, source, p), portable));
    filters::SetAvx2ForTesting(-1);
  }
}
