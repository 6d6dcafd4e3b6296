/*
 * Pins down the small numeric helpers under the imaging code with hand-worked values: row packing
 * and unpacking, YCbCr conversion, perceptual scaling, quad geometry, and assorted point,
 * rectangle and curve functions. The tests share no state and can run in any order. The YCbCr
 * tests are the most involved: table objects are built first and passed to the 8-bit row routines,
 * whose output is then compared both with fixed values and with sums formed directly from the
 * tables.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "ImageMath.h"
#include "LayerQuad.h"
#include "PerceptualGain.h"
#include "PixelRows.h"
#include "YCbCr.h"

TEST(PixelRows, UnpackAndPack) {
  WORD w = 0x7FFF;
  BYTE rgb[3];
  Unpack555To24(&w, rgb, 1);
  // Five bits are shifted up and the low three stay 0, so full white becomes 31 * 8 = 248, not
  // 255.
  EXPECT_EQ(rgb[0], 248);
  EXPECT_EQ(rgb[2], 248);
  // The target starts as 0xFF to show that the three unused low bits are cleared: 10111 becomes
  // 10111000 = 0xB8.
  BYTE vals[5] = {1, 0, 1, 1, 1}, packed[2] = {0xFF, 0xFF};
  Pack8To1(vals, packed, 5);
  EXPECT_EQ(packed[0], 0xB8);
  BYTE nib[3] = {1, 2, 3};
  Pack8To4(nib, packed, 3);
  EXPECT_EQ(packed[0], 0x12);
  EXPECT_EQ(packed[1], 0x30);
  BYTE one = 0x81, out[8];
  // The last two arguments are the values written for a clear and for a set bit.
  Unpack1To8(&one, out, 8, 0, 255);
  EXPECT_EQ(std::vector<BYTE>(out, out + 8), (std::vector<BYTE>{255, 0, 0, 0, 0, 0, 0, 255}));
  // In place: the backward routines expand a row within its own buffer.
  BYTE buf[8] = {0x1F, 0xA0};
  // Going forward would fail here: writing pixel 1 to buf[1] would destroy 0xA0, which still holds
  // pixels 2 and 3.
  Unpack4To8(buf, buf, 4);
  EXPECT_EQ(std::vector<BYTE>(buf, buf + 4), (std::vector<BYTE>{1, 15, 10, 0}));
  RGBQUAD pal[2] = {{1, 2, 3, 0}, {4, 5, 6, 0}};
  // 0x40 is 01000000, so the three pixels take palette entries 0, 1 and 0.
  BYTE line[24] = {0x40};
  Unpack1To24(line, line, 3, pal);
  EXPECT_EQ(std::vector<BYTE>(line, line + 9), (std::vector<BYTE>{1, 2, 3, 4, 5, 6, 1, 2, 3}));
  BYTE four[1] = {0x10}, rgb2[6];
  Unpack4To24(four, rgb2, 2, pal);
  EXPECT_EQ(rgb2[0], 4);
  EXPECT_EQ(rgb2[3], 1);
  BYTE bgra[8] = {1, 2, 3, 4, 5, 6, 7, 8}, bgr[6];
  Unpack32To24(bgra, bgr, 2);
  EXPECT_EQ(std::vector<BYTE>(bgr, bgr + 6), (std::vector<BYTE>{1, 2, 3, 5, 6, 7}));
}

TEST(YCbCr, EightBitReferenceValues) {
  RGBToYCbCrTables8 to;
  YCbCrToRGBTables8 from;
  struct Case {
    BYTE b, g, r, y, cb, cr;
  } cases[] = {{255, 255, 255, 255, 128, 128}, {0, 0, 0, 0, 128, 128}, {0, 0, 255, 76, 85, 255}};
  // The fourth byte of each pixel must not influence the result. The last case is pure red, whose
  // Cr lands on the upper limit of 255.
  for (const Case& c : cases) {
    BYTE px[4] = {c.b, c.g, c.r, 9}, y, cb, cr;
    RGBToYCbCr8(to, px, &y, &cb, &cr, 1, 4);
    EXPECT_EQ(y, c.y);
    EXPECT_EQ(cb, c.cb);
    EXPECT_EQ(cr, c.cr);
  }
  BYTE y = 255, cb = 128, cr = 128, out[4] = {0, 0, 0, 77};
  YCbCrToRGB8(from, &y, &cb, &cr, out, 1, 4);
  EXPECT_EQ(out[0], 255);
  EXPECT_EQ(out[2], 255);
  // With a step of 4 the inverse skips the fourth byte, so a caller that needs alpha must set it
  // itself.
  EXPECT_EQ(out[3], 77);
  y = 0, cr = 255;
  YCbCrToRGB8(from, &y, &cb, &cr, out, 1, 3);
  // Red is 1.402 * (255 - 128), about 178; green falls below zero and is clamped to 0.
  EXPECT_EQ(out[2], 178);
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(out[0], 0);
}

TEST(YCbCr, RowsGiveTheTablesValuesForEveryColour) {
  // Long rows of colours on a grid with both ends of every channel, through the vector loops: the
  // split and its inverse give the tables' per-pixel sums for 3- and 4-byte pixels.
  RGBToYCbCrTables8 to;
  YCbCrToRGBTables8 from;
  std::vector<int> levels;
  for (int v = 0; v < 256; v += 5) levels.push_back(v);
  levels.push_back(255);
  const size_t n = levels.size() * levels.size() * levels.size();
  std::vector<BYTE> a(n), b(n), c(n);
  // The index is read as a three-digit number in base levels.size(), with `a` as the fastest
  // digit, so each combination of levels occurs.
  for (size_t i = 0; i < n; ++i)
    a[i] = BYTE(levels[i % levels.size()]), b[i] = BYTE(levels[i / levels.size() % levels.size()]),
    c[i] = BYTE(levels[i / levels.size() / levels.size()]);
  for (int step : {3, 4}) {
    std::vector<BYTE> pixels(n * size_t(step), 7), y(n), cb(n), cr(n), back(n * size_t(step), 9);
    for (size_t i = 0; i < n; ++i) pixels[i * step] = a[i], pixels[i * step + 1] = b[i], pixels[i * step + 2] = c[i];
    RGBToYCbCr8(to, pixels.data(), y.data(), cb.data(), cr.data(), int(n), step);
    // The inverse of the grid itself read as Y, Cb and Cr.
    YCbCrToRGB8(from, a.data(), b.data(), c.data(), back.data(), int(n), step);
    int wrong = 0;
    // The clamp table is indexed with the raw sum, which can be negative or above 255, so its
    // pointer must have valid entries on both sides.
    const BYTE* clamp = from.Clamp();
    for (size_t i = 0; i < n; ++i) {
      const int bl = a[i], gr = b[i], re = c[i];
      // Products are fixed point with 14 fraction bits. Nothing is added before the shift, so any
      // rounding term and the chroma offset must already be inside the tables. blueCbRedCr serves
      // both blue in Cb and red in Cr.
      wrong += y[i] != BYTE((to.redY[re] + to.greenY[gr] + to.blueY[bl]) >> 14);
      wrong += cb[i] != BYTE((to.redCb[re] + to.greenCb[gr] + to.blueCbRedCr[bl]) >> 14);
      wrong += cr[i] != BYTE((to.blueCbRedCr[re] + to.greenCr[gr] + to.blueCr[bl]) >> 14);
      const int l = a[i];
      wrong += back[i * step] != clamp[l + from.cbToBlue[b[i]]];
      wrong += back[i * step + 1] != clamp[l + ((from.cbToGreen[b[i]] + from.crToGreen[c[i]]) >> 14)];
      wrong += back[i * step + 2] != clamp[l + from.crToRed[c[i]]];
      if (step == 4) wrong += back[i * 4 + 3] != 9;
    }
    EXPECT_EQ(wrong, 0) << step;
  }
}

TEST(YCbCr, SixteenBitRoundTripAndAlphaWord) {
  YCbCrTables16 tables;
  EXPECT_EQ(tables.chroma[1], 8192 + 536879103);
  WORD px[4] = {40000, 20000, 1000, 1234}, y, cb, cr;
  RGBToYCbCr16(px, &y, &cb, &cr, 1, 4);
  WORD back[4] = {0, 0, 0, 999};
  YCbCrToRGB16(&y, &cb, &cr, back, 1, 4);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(back[c], px[c], 3);
  // Unlike the 8-bit inverse, this one overwrites the fourth word with 0; neither the 999 in the
  // target nor the source's 1234 survives.
  EXPECT_EQ(back[3], 0);
}

TEST(PerceptualGain, Values) {
  EXPECT_NEAR(ScaleInPerceptualSpace500(0.6, 1.0), 0.6, 1e-12);
  EXPECT_EQ(ScaleInPerceptualSpace500(0.0, 0.3), 0.0);
  EXPECT_NEAR(ScaleInPerceptualSpace500(1.0, 0.5), 0.8740, 5e-5);
  // The gain acts as its cube: 0.5 gives 0.125, then 1 + 499 * 0.125 = 63.375, ln 63.375 / ln 500
  // is about 0.6676, and its cube root is 0.874.
  EXPECT_NEAR(ScaleInPerceptualSpace500(1.0, 0.5), std::cbrt(std::log(1 + 499 * 0.125) / std::log(500.0)), 1e-12);
}

TEST(LayerQuad, BoundsAndTransforms) {
  D2D1_POINT_2F q[4] = {{-0.5f, 1.9f}, {10.7f, 1.2f}, {10.2f, 5.9f}, {-0.2f, 5.1f}};
  RECT r;
  GetLayerQuadBounds(q, &r);
  // Coordinates are cut toward zero, not rounded outward: -0.5 becomes 0 where floor would give
  // -1, and 10.7 becomes 10. The rectangle can therefore be smaller than the quad.
  EXPECT_EQ(r.left, 0);
  EXPECT_EQ(r.top, 1);
  EXPECT_EQ(r.right, 10);
  EXPECT_EQ(r.bottom, 5);
  D2D1_POINT_2F c[4];
  CopyQuad(c, q);
  D2D1_MATRIX_3X2_F identity{};
  identity.m11 = identity.m22 = 1;
  TransformQuad(c, identity);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(c[i].x, q[i].x);
  D2D1_MATRIX_3X2_F move = identity;
  move.dx = 3, move.dy = -2;
  TransformQuad(c, move);
  EXPECT_FLOAT_EQ(c[2].x, 13.2f);
  EXPECT_FLOAT_EQ(c[2].y, 3.9f);
  D2D1_POINT_2F s[4] = {{0, 0}, {3, 4}, {3, 4}, {0, 2}};
  // The top edge runs from corner 0 to corner 1, here a 3-4-5 triangle; the left edge runs from
  // corner 0 to corner 3.
  EXPECT_FLOAT_EQ(GetQuadTopEdge(s), 5);
  EXPECT_FLOAT_EQ(GetQuadLeftEdge(s), 2);
  D2D1_MATRIX_3X2_F each[4] = {identity, move, identity, move};
  TransformQuadCorners(s, each);
  // Each corner uses the matrix of its own index: corner 1 is moved to 3 + 3 = 6, while corner 2,
  // equal before, stays at 3.
  EXPECT_EQ(s[1].x, 6);
  EXPECT_EQ(s[2].x, 3);
  ClearQuad(s);
  EXPECT_EQ(s[3].y, 0);
}

// Points are inserted along long segments, and an inserted point may repeat an end: the last one
// in the first case, the first one in the third. Code using the result must accept equal
// neighbours.
TEST(ImageMath, DensifyPolyline) {
  struct Case {
    std::vector<POINT> in, out;
  } cases[] = {
      {{{0, 0}, {3, 0}}, {{0, 0}, {1, 0}, {2, 0}, {3, 0}, {3, 0}}},
      {{{0, 0}, {1, 1}}, {{0, 0}, {1, 1}}},
      {{{0, 0}, {2, 2}}, {{0, 0}, {0, 0}, {1, 1}, {2, 2}}},
  };
  for (const Case& c : cases) {
    std::vector<POINT> p = c.in;
    DensifyPolyline(p);
    ASSERT_EQ(p.size(), c.out.size());
    for (size_t i = 0; i < p.size(); ++i) {
      EXPECT_EQ(p[i].x, c.out[i].x);
      EXPECT_EQ(p[i].y, c.out[i].y);
    }
  }
}

TEST(ImageMath, SmallHelpers) {
  RECT r{0, 0, 10, 10};
  EXPECT_TRUE(IsPointNearRect(POINT{5, 5}, r, 1));
  // A margin of 0 gives FALSE even for a point inside the rectangle.
  EXPECT_FALSE(IsPointNearRect(POINT{5, 5}, r, 0));
  EXPECT_TRUE(IsPointNearRect(POINT{12, 10}, r, 3));
  EXPECT_FALSE(IsPointNearRect(POINT{12, 12}, r, 2));
  RECT s{1, 1, 3, 3};
  ScaleRect(&s, 0.5, 0.5);
  // Halves round up: 1 * 0.5 becomes 1 and 3 * 0.5 becomes 2.
  EXPECT_EQ(s.left, 1);
  EXPECT_EQ(s.right, 2);
  ScaleRect(nullptr, 1, 1);
  RECT t{0, 0, 100, 100};
  // The limits are passed per axis, left and right before top and bottom, which is not the member
  // order of RECT.
  IntersectRectBounds(&t, 10, 50, 20, 60);
  EXPECT_EQ(t.right, 50);
  EXPECT_EQ(t.top, 20);
  RECT b;
  GetQuadBounds(&b, {3, 1}, {-2, 5}, {0, 0}, {4, 4});
  EXPECT_EQ(b.left, -2);
  EXPECT_EQ(b.bottom, 5);
  // An index outside the known features answers FALSE instead of failing.
  EXPECT_FALSE(HasCPUFeature(13));
  EXPECT_FALSE(HasCPUFeature(-1));
  EXPECT_TRUE(HasCPUFeature(2));   // SSE2 on every x86-64
  EXPECT_TRUE(HasCPUFeature(12));  // long mode
  float v[4] = {9, 9, 9, 9};
  FillGaussianCurve(1, 2, 0, 1, v, 0);
  EXPECT_EQ(v[0], 9);
  FillGaussianCurve(1, 2, 0, 1, v, 4);
  // With a third argument of 0 there is no spread, and this element gets just the base value 2.
  EXPECT_EQ(v[3], 2);
  FillGaussianCurve(1, 0, 1, 1, v, 3);
  EXPECT_FLOAT_EQ(v[1], 1);
  // One step from the peak at index 1, with a spread of 1, the curve is exp(-1 / 2).
  EXPECT_FLOAT_EQ(v[0], std::exp(-0.5f));
  EXPECT_FLOAT_EQ(LerpF(2, 4, 0.25f), 2.5f);
  EXPECT_FLOAT_EQ(GetDistanceF({0, 0}, {3, 4}), 5);
  // Positive y counts as a positive angle, which is clockwise where y points down.
  EXPECT_NEAR(GetAngle(POINT{0, 0}, POINT{0, 1}), M_PI / 2, 1e-12);
}

TEST(ImageMath, SoftClipPullsTowardTarget) {
  struct Case {
    int c1, c2, c3, e1, e2, e3;
  } cases[] = {
      {255, 255, 255, 200, 200, 200},  // fully clipped: the neutral target, not a primary
      {255, 90, 30, 237, 127, 87},
      {0, 90, 120, 67, 127, 147},
      {100, 120, 140, 100, 120, 140},
  };
  for (const Case& c : cases) {
    int a = c.c1, b = c.c2, d = c.c3;
    // All channels move toward 200 by a share set by how many sit at a limit. One of three moves
    // each by a third, so 255, 90, 30 become 237, 127, 87; three of three reach 200; none leaves
    // the colour alone.
    SoftClipRGB(a, b, d, 200, 0, 255);
    EXPECT_EQ(a, c.e1);
    EXPECT_EQ(b, c.e2);
    EXPECT_EQ(d, c.e3);
  }
}

TEST(ImageMath, MapMaskROI) {
  CMaskRect mask;
  mask.m_rect = RECT{-5, 2, 300, 40};
  RECT region{10, 20, 60, 80}, out{};
  int height = -1, x = -1, bottom = -1, width = -1, row = -1, column = -1;
  double scale = 0;
  // The 1 and 2 passed by value are added to the resulting height and width. The outputs start at
  // -1 so that one left unwritten would show.
  mask.MapMaskROI(region, &out, RECT{0, 0, 100, 100}, SIZE{100, 100}, SIZE{50, 50}, 200, SIZE{100, 50}, true, 1,
                  &height, 2, &x, &bottom, &width, &row, &column, &scale);
  EXPECT_DOUBLE_EQ(scale, 0.5);
  EXPECT_EQ(out.right, 60);
  EXPECT_EQ(x, 10);
  EXPECT_EQ(bottom, 20);
  EXPECT_EQ(height, 1 + 30);  // 20 + 60 > 50
  EXPECT_EQ(width, 2 + 50);
  EXPECT_EQ(column, 0);
  // The row is counted from the bottom of the 50-row image, from the mask's lower edge at 40,
  // giving 9; the mask's left of -5 is raised to column 0.
  EXPECT_EQ(row, 50 - 40 - 1);
}
