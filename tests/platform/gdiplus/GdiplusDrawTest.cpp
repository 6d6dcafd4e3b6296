// Drawing with Graphics into small bitmaps and DCs, checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "gdiplus.h"

using namespace Gdiplus;

namespace {

// ARGB of a pixel, non-premultiplied.
ARGB DrawnPixel(Bitmap& b, int x, int y) {
  // A failed read is reported through EXPECT, because ASSERT may not be used in a function that
  // returns a value; the test then carries on.
  Color c;
  EXPECT_EQ(b.GetPixel(x, y, &c), Ok);
  return c.GetValue();
}

// The shift leaves alpha in the low byte: 0x80FF0000 gives 0x80, which is 128.
BYTE Alpha(Bitmap& b, int x, int y) { return (BYTE)(DrawnPixel(b, x, y) >> 24); }

// Adds the result of the comparison as 0 or 1. With an opaque brush, a min of 1 counts pixels with
// any trace of paint, and 128 those at least about half covered.
int CountAlpha(Bitmap& b, BYTE min) {
  int n = 0;
  for (UINT y = 0; y < b.GetHeight(); ++y)
    for (UINT x = 0; x < b.GetWidth(); ++x) n += Alpha(b, (int)x, (int)y) >= min;
  return n;
}

}  // namespace

TEST(GdiplusStartupTest, TokensAndVersions) {
  GdiplusStartupInput input;
  EXPECT_EQ(input.GdiplusVersion, 1u);
  ULONG_PTR token = 0;
  ASSERT_EQ(GdiplusStartup(&token, &input, nullptr), Ok);
  EXPECT_NE(token, 0u);
  GdiplusShutdown(token);
  // The same input object is used for the two refusals below, so both calls see version 7.
  input.GdiplusVersion = 7;
  EXPECT_EQ(GdiplusStartup(&token, &input, nullptr), UnsupportedGdiplusVersion);
  // The version is still 7 here, so this also fixes the order of the checks: a null token is
  // reported ahead of an unsupported version.
  EXPECT_EQ(GdiplusStartup(nullptr, &input, nullptr), InvalidParameter);
}

TEST(GdiplusFillTest, AliasedRectangleCoversExactPixels) {
  Bitmap b(8, 8, PixelFormat32bppARGB);
  Graphics g(&b);
  SolidBrush red(Color(255, 255, 0, 0));
  ASSERT_EQ(g.FillRectangle(&red, 2, 3, 4, 2), Ok);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // The right and bottom edges are exclusive: x 2 plus width 4 gives columns 2 to 5, and y 3
      // plus height 2 gives rows 3 and 4.
      bool in = x >= 2 && x < 6 && y >= 3 && y < 5;
      EXPECT_EQ(DrawnPixel(b, x, y), in ? 0xFFFF0000u : 0u) << x << "," << y;
    }
}

TEST(GdiplusFillTest, SmoothingAndPixelOffset) {
  struct Case {
    SmoothingMode smoothing;
    PixelOffsetMode offset;
    // The expected result: true where the edges of a rectangle on whole coordinates come out
    // partly covered.
    bool softEdges;
  } cases[] = {
      {SmoothingModeNone, PixelOffsetModeDefault, false},
      {SmoothingModeHighSpeed, PixelOffsetModeDefault, false},
      {SmoothingModeAntiAlias, PixelOffsetModeHalf, false},
      {SmoothingModeAntiAlias, PixelOffsetModeDefault, true},
      {SmoothingModeHighQuality, PixelOffsetModeNone, true},
  };
  for (const auto& c : cases) {
    Bitmap b(10, 10, PixelFormat32bppARGB);
    Graphics g(&b);
    g.SetSmoothingMode(c.smoothing);
    g.SetPixelOffsetMode(c.offset);
    SolidBrush black(Color(255, 0, 0, 0));
    // Spans 2 to 6 on both axes. With the half offset, pixel n covers n to n+1, so columns 2 to 5
    // are full. Without it, pixel n covers n-0.5 to n+0.5, so columns 2 and 6 each get half.
    g.FillRectangle(&black, 2, 2, 4, 4);
    EXPECT_EQ(Alpha(b, 3, 3), 255);
    EXPECT_EQ(Alpha(b, 0, 0), 0);
    if (c.softEdges) {
      // Whole coordinates are pixel centres: the edge pixels are half covered.
      EXPECT_EQ(Alpha(b, 1, 3), 0);
      // Half of 255 is 127.5; the tolerance leaves room for how the rasterizer rounds coverage.
      EXPECT_NEAR(Alpha(b, 2, 3), 128, 10);
      EXPECT_NEAR(Alpha(b, 6, 3), 128, 10);
    } else {
      EXPECT_EQ(Alpha(b, 1, 3), 0);
      EXPECT_EQ(Alpha(b, 2, 3), 255);
      EXPECT_EQ(Alpha(b, 5, 3), 255);
      EXPECT_EQ(Alpha(b, 6, 3), 0);
    }
  }
}

TEST(GdiplusFillTest, AntialiasedEllipseCoverage) {
  Bitmap b(40, 40, PixelFormat32bppARGB);
  Graphics g(&b);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush brush(Color(255, 0, 0, 255));
  g.FillEllipse(&brush, 0, 0, 40, 40);
  EXPECT_EQ(DrawnPixel(b, 20, 20), 0xFF0000FFu);
  // The corner pixel lies about 27 units from the centre at (20, 20), well beyond the radius of
  // 20.
  EXPECT_EQ(Alpha(b, 0, 0), 0);
  EXPECT_EQ(Alpha(b, 39, 39), 0);
  // Some edge pixels are partly covered.
  int partial = 0;
  double total = 0;
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      BYTE a = Alpha(b, x, y);
      partial += a > 0 && a < 255;
      // Alpha divided by 255 is the covered share of a pixel, so the sum over the bitmap estimates
      // the area of the ellipse.
      total += a / 255.0;
    }
  EXPECT_GT(partial, 40);
  // The circle has radius 20, so its area is pi times 400, about 1257 pixels.
  EXPECT_NEAR(total, 3.14159 * 400, 30);
}

TEST(GdiplusFillTest, PolygonFillModes) {
  // A five-pointed star: its centre is inside under winding and outside under alternate.
  PointF star[5];
  for (int i = 0; i < 5; ++i) {
    // Starts at the top (-90 degrees) and steps by 144 degrees, two fifths of a turn, so
    // consecutive points skip a vertex and the edges cross. Point 0 is (20, 2), and point 1 lies
    // at 54 degrees, to the lower right since y grows downwards.
    double a = -3.14159265 / 2 + i * 4 * 3.14159265 / 5;
    star[i] = PointF((REAL)(20 + 18 * std::cos(a)), (REAL)(20 + 18 * std::sin(a)));
  }
  for (FillMode mode : {FillModeAlternate, FillModeWinding}) {
    Bitmap b(40, 40, PixelFormat32bppARGB);
    Graphics g(&b);
    SolidBrush brush(Color(255, 0, 0, 0));
    ASSERT_EQ(g.FillPolygon(&brush, star, 5, mode), Ok);
    // The outline runs round the centre twice: winding sees a non-zero count and fills, alternate
    // sees an even number of crossings and leaves a hole.
    EXPECT_EQ(Alpha(b, 20, 20), mode == FillModeWinding ? 255 : 0);
    EXPECT_EQ(Alpha(b, 20, 5), 255);  // inside the top point
    EXPECT_EQ(Alpha(b, 1, 1), 0);
  }
  // Integer points and the default (alternate) mode.
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  SolidBrush brush(Color(255, 0, 0, 0));
  Point tri[3] = {Point(0, 10), Point(5, 0), Point(10, 10)};
  EXPECT_EQ(g.FillPolygon(&brush, tri, 3), Ok);
  EXPECT_EQ(Alpha(b, 5, 8), 255);
  // At the height of this row the left edge of the triangle is near x = 4, so column 0 is outside.
  EXPECT_EQ(Alpha(b, 0, 1), 0);
}

TEST(GdiplusFillTest, PieQuarters) {
  struct Case {
    // Degrees clockwise from the positive x axis, as y grows downwards: 180 starts the upper left
    // quarter and 270 the upper right. The 360 case must give the same quarter as 0.
    REAL start;
    int x, y;  // a pixel inside that quarter
  } cases[] = {{180, 5, 5}, {270, 14, 5}, {0, 14, 14}, {360, 14, 14}, {90, 5, 14}};
  for (const auto& c : cases) {
    Bitmap b(20, 20, PixelFormat32bppARGB);
    Graphics g(&b);
    SolidBrush brush(Color(255, 0, 0, 0));
    ASSERT_EQ(g.FillPie(&brush, 0, 0, 20, 20, c.start, 90), Ok);
    EXPECT_EQ(Alpha(b, c.x, c.y), 255) << c.start;
    // The pixel mirrored through the centre lies in the opposite quarter: (5, 5) becomes (14, 14).
    // It would be painted if the sweep were too long or the start half a turn off.
    EXPECT_EQ(Alpha(b, 19 - c.x, 19 - c.y), 0) << c.start;
    // A quarter of a circle of radius 10 is about 78.5 pixels; the slack of 12 allows for the
    // stepped edges of an aliased fill.
    EXPECT_NEAR(CountAlpha(b, 128), 3.14159 * 100 / 4, 12) << c.start;
  }
  // The upper half ellipse.
  Bitmap b(20, 20, PixelFormat32bppARGB);
  Graphics g(&b);
  SolidBrush brush(Color(255, 0, 0, 0));
  g.FillPie(&brush, 0, 0, 20, 20, 180, 180);
  EXPECT_EQ(Alpha(b, 10, 4), 255);
  EXPECT_EQ(Alpha(b, 10, 15), 0);
}

TEST(GdiplusFillTest, RoundedRectanglePathFromArcs) {
  GraphicsPath path;
  int x = 0, y = 0, w = 30, h = 20, r = 6;
  // Arcs take the box of the whole ellipse, hence 2 * r for a corner of radius r. This one runs
  // from (0, 6) to (6, 0), where the next line begins; the later pieces join up in the same
  // clockwise order.
  path.AddArc(x, y, 2 * r, 2 * r, 180, 90);
  path.AddLine(x + r, y, x + w - r, y);
  path.AddArc(x + w - 2 * r, y, 2 * r, 2 * r, 270, 90);
  path.AddLine(x + w, y + r, x + w, y + h - r);
  path.AddArc(x + w - 2 * r, y + h - 2 * r, 2 * r, 2 * r, 0, 90);
  path.AddLine(x + w - r, y + h, x + r, y + h);
  path.AddArc(x, y + h - 2 * r, 2 * r, 2 * r, 90, 90);
  // Ends at (0, 6), the start of the first arc, so the outline meets itself without a call to
  // close the figure.
  path.AddLine(x, y + h - r, x, y + r);
  EXPECT_EQ(path.GetLastStatus(), Ok);
  RectF bounds;
  path.GetBounds(&bounds);
  // The size must be that of the rectangle itself: the full ellipses behind the corner arcs may
  // not widen it.
  EXPECT_FLOAT_EQ(bounds.Width, 30);
  EXPECT_FLOAT_EQ(bounds.Height, 20);
  Bitmap b(32, 22, PixelFormat32bppARGB);
  Graphics g(&b);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush brush(Color(255, 10, 20, 30));
  ASSERT_EQ(g.FillPath(&brush, &path), Ok);
  EXPECT_EQ(DrawnPixel(b, 15, 10), 0xFF0A141Eu);
  EXPECT_EQ(Alpha(b, 0, 0), 0);       // cut corner
  // Row 1 is tested and not row 0, because with the default pixel offset the edge at y = 0 passes
  // through the centres of row 0 and covers just half of it.
  EXPECT_EQ(Alpha(b, 15, 1), 255);    // straight top edge
  EXPECT_EQ(Alpha(b, 31, 21), 0);
  Pen pen(Color(255, 255, 255, 255), 1);
  EXPECT_EQ(g.DrawPath(&pen, &path), Ok);
  // The white outline is one unit wide, so the middle keeps the colour of the fill.
  EXPECT_EQ(DrawnPixel(b, 15, 10), 0xFF0A141Eu);
}

TEST(GdiplusFillTest, CompositingModes) {
  Bitmap b(4, 4, PixelFormat32bppARGB);
  Graphics g(&b);
  SolidBrush red(Color(255, 255, 0, 0));
  g.FillRectangle(&red, 0, 0, 4, 4);
  SolidBrush half(Color(128, 0, 0, 255));
  g.FillRectangle(&half, 0, 0, 2, 4);
  // Source-over of half blue on opaque red: red keeps 255 * 127 / 255 = 127, blue gains 128, and
  // alpha stays full.
  ARGB over = DrawnPixel(b, 0, 0);
  EXPECT_EQ(over >> 24, 255u);
  EXPECT_NEAR((int)((over >> 16) & 0xff), 127, 2);
  EXPECT_NEAR((int)(over & 0xff), 128, 2);
  g.SetCompositingMode(CompositingModeSourceCopy);
  g.FillRectangle(&half, 2, 0, 2, 4);
  // Source copy replaces the red below and stores the brush's alpha. Blue reads back as 255, not
  // 128, because GetPixel returns straight colour.
  ARGB copy = DrawnPixel(b, 3, 0);
  EXPECT_NEAR((int)(copy >> 24), 128, 1);
  EXPECT_EQ((copy >> 16) & 0xff, 0u);
  EXPECT_EQ(copy & 0xff, 255u);
  g.Clear(Color(0, 0, 0, 0));
  EXPECT_EQ(DrawnPixel(b, 1, 1), 0u);
}

TEST(GdiplusFillTest, OpaqueFormatsStayOpaque) {
  Bitmap b(4, 4, PixelFormat24bppRGB);
  EXPECT_EQ(DrawnPixel(b, 0, 0), 0xFF000000u);
  Graphics g(&b);
  g.SetCompositingMode(CompositingModeSourceCopy);
  SolidBrush half(Color(128, 255, 255, 255));
  g.FillRectangle(&half, 0, 0, 4, 4);
  // The format has no alpha channel, so the brush's 128 may not show up even when source copy
  // would otherwise store it.
  EXPECT_EQ(Alpha(b, 1, 1), 255);
}

TEST(GdiplusBrushTest, LinearGradient) {
  Bitmap b(101, 3, PixelFormat32bppARGB);
  Graphics g(&b);
  LinearGradientBrush brush(Rect(0, 0, 101, 3), Color(255, 0, 0, 0), Color(255, 255, 255, 255),
                            LinearGradientModeHorizontal);
  g.FillRectangle(&brush, 0, 0, 101, 3);
  // Reads the middle of the three rows, away from the top and bottom edges.
  auto red = [&](int x) { return (int)((DrawnPixel(b, x, 1) >> 16) & 0xff); };
  EXPECT_LT(red(0), 6);
  EXPECT_GT(red(100), 249);
  EXPECT_NEAR(red(50), 128, 4);
  EXPECT_LT(red(25), red(75));

  Bitmap v(3, 50, PixelFormat32bppARGB);
  Graphics gv(&v);
  LinearGradientBrush down(PointF(0, 0), PointF(0, 50), Color(255, 255, 0, 0), Color(255, 0, 0, 255));
  gv.FillRectangle(&down, 0, 0, 3, 50);
  EXPECT_GT((DrawnPixel(v, 1, 0) >> 16) & 0xff, 240u);
  // Row 49 lies 49/50 of the way down, so blue is near 250; the limit of 240 leaves room for
  // rounding.
  EXPECT_GT(DrawnPixel(v, 1, 49) & 0xff, 240u);

  // What is not done is not reported as done.
  EXPECT_EQ(down.SetGammaCorrection(FALSE), Ok);
  EXPECT_EQ(down.SetGammaCorrection(TRUE), NotImplemented);
  EXPECT_EQ(gv.SetRenderingOrigin(0, 0), Ok);
  EXPECT_EQ(gv.SetRenderingOrigin(3, 4), NotImplemented);
}

TEST(GdiplusBrushTest, TextureTilesFromWorldOrigin) {
  Bitmap tile(2, 2, PixelFormat32bppARGB);
  tile.SetPixel(0, 0, Color(255, 255, 0, 0));
  tile.SetPixel(1, 0, Color(255, 0, 255, 0));
  tile.SetPixel(0, 1, Color(255, 0, 0, 255));
  tile.SetPixel(1, 1, Color(255, 255, 255, 255));
  TextureBrush brush(&tile, WrapModeTile);
  ASSERT_EQ(brush.GetLastStatus(), Ok);
  Bitmap b(6, 6, PixelFormat32bppARGB);
  Graphics g(&b);
  // The fill starts at (1, 1) while the pattern stays anchored at (0, 0): pixel (2, 2) takes tile
  // pixel (0, 0), red. Tiling from the rectangle's corner would put white there.
  g.FillRectangle(&brush, 1, 1, 5, 5);
  EXPECT_EQ(DrawnPixel(b, 2, 2), 0xFFFF0000u);
  EXPECT_EQ(DrawnPixel(b, 3, 2), 0xFF00FF00u);
  EXPECT_EQ(DrawnPixel(b, 2, 3), 0xFF0000FFu);
  EXPECT_EQ(DrawnPixel(b, 5, 5), 0xFFFFFFFFu);
  EXPECT_EQ(DrawnPixel(b, 0, 0), 0u);
}

TEST(GdiplusPenTest, LinesAndOutlines) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  Pen pen(Color(255, 0, 0, 0), 1);
  // A one-pixel line on whole coordinates fills exactly one row.
  g.DrawLine(&pen, 0, 5, 10, 5);
  // The line covers y 4.5 to 5.5, which is exactly the extent of row 5 when whole coordinates are
  // pixel centres.
  EXPECT_EQ(Alpha(b, 4, 5), 255);
  EXPECT_EQ(Alpha(b, 4, 4), 0);
  EXPECT_EQ(Alpha(b, 4, 6), 0);

  Bitmap r(10, 10, PixelFormat32bppARGB);
  Graphics gr(&r);
  Pen thick(Color(100, 0, 0, 255), 2);
  gr.DrawRectangle(&thick, 2, 2, 5, 5);
  // Alpha must equal the pen's 100: an outline that painted a pixel twice would build up a higher
  // value.
  EXPECT_NEAR(Alpha(r, 2, 4), 100, 1);
  EXPECT_EQ(Alpha(r, 4, 4), 0);
  EXPECT_EQ(Alpha(r, 0, 0), 0);
}

TEST(GdiplusTransformTest, MatrixOperations) {
  Matrix m;
  EXPECT_TRUE(m.IsIdentity());
  m.Translate(10, 5);
  m.Scale(2, 3);  // prepended: scale first
  PointF p(1, 1);
  m.TransformPoints(&p);
  // Scale first, then translate: (1, 1) becomes (2, 3), then (12, 8).
  EXPECT_FLOAT_EQ(p.X, 12);
  EXPECT_FLOAT_EQ(p.Y, 8);
  Matrix a;
  a.Translate(10, 5);
  a.Scale(2, 3, MatrixOrderAppend);
  PointF q(1, 1);
  a.TransformPoints(&q);
  // Appending makes the scale act last, so the offset is scaled too: (1, 1) becomes (11, 6), then
  // (22, 18).
  EXPECT_FLOAT_EQ(q.X, 22);
  EXPECT_FLOAT_EQ(q.Y, 18);
  ASSERT_EQ(m.Invert(), Ok);
  // p still holds (12, 8) from the forward transform, so the inverse must bring it back to (1, 1).
  m.TransformPoints(&p);
  EXPECT_NEAR(p.X, 1, 1e-5);
  EXPECT_NEAR(p.Y, 1, 1e-5);
  Matrix r;
  r.Rotate(90);
  PointF x(1, 0);
  r.TransformPoints(&x);
  EXPECT_NEAR(x.X, 0, 1e-6);
  EXPECT_NEAR(x.Y, 1, 1e-6);
  // The linear part is all zero, so the determinant is 0 and no inverse exists, whatever the
  // translation.
  Matrix singular(0, 0, 0, 0, 1, 1);
  EXPECT_FALSE(singular.IsInvertible());
  EXPECT_EQ(singular.Invert(), InvalidParameter);
}

TEST(GdiplusTransformTest, GraphicsTransformMovesShapes) {
  Bitmap b(10, 10, PixelFormat32bppARGB);
  Graphics g(&b);
  g.TranslateTransform(4, 3);
  SolidBrush brush(Color(255, 0, 0, 0));
  g.FillRectangle(&brush, 0, 0, 2, 2);
  EXPECT_EQ(Alpha(b, 4, 3), 255);
  EXPECT_EQ(Alpha(b, 5, 4), 255);
  EXPECT_EQ(Alpha(b, 0, 0), 0);
  EXPECT_EQ(Alpha(b, 6, 3), 0);
  // Saved after the translation and before the scale, so Restore must drop the scale and keep the
  // offset of 4.
  GraphicsState s = g.Save();
  g.ScaleTransform(2, 2);
  g.FillRectangle(&brush, 1, 1, 1, 1);  // (6,5)-(8,7)
  EXPECT_EQ(Alpha(b, 7, 6), 255);
  g.Restore(s);
  Matrix m;
  g.GetTransform(&m);
  EXPECT_FLOAT_EQ(m.OffsetX(), 4);
  g.ResetTransform();
  g.FillRectangle(&brush, 0, 0, 1, 1);
  EXPECT_EQ(Alpha(b, 0, 0), 255);
}

TEST(GdiplusClipTest, RectangleAndPathClips) {
  Bitmap b(20, 20, PixelFormat32bppARGB);
  Graphics g(&b);
  g.SetClip(Rect(5, 5, 5, 5));
  SolidBrush brush(Color(255, 0, 0, 0));
  g.FillRectangle(&brush, 0, 0, 20, 20);
  EXPECT_EQ(Alpha(b, 7, 7), 255);
  EXPECT_EQ(Alpha(b, 4, 7), 0);
  EXPECT_EQ(Alpha(b, 10, 7), 0);
  // A minimum of 1 counts even faint paint, so exactly 5 x 5 pixels shows that nothing leaked past
  // the clip.
  EXPECT_EQ(CountAlpha(b, 1), 25);

  Bitmap c(20, 20, PixelFormat32bppARGB);
  Graphics gc(&c);
  GraphicsPath circle;
  circle.AddEllipse(0, 0, 20, 20);
  gc.SetClip(&circle);
  // Narrows the circle to its left half: (5, 10) is in both shapes, while (15, 10) is in the
  // circle alone.
  gc.IntersectClip(Rect(0, 0, 10, 20));
  gc.FillRectangle(&brush, 0, 0, 20, 20);
  EXPECT_EQ(Alpha(c, 5, 10), 255);
  EXPECT_EQ(Alpha(c, 15, 10), 0);
  EXPECT_EQ(Alpha(c, 0, 0), 0);
  gc.ResetClip();
  // This corner was outside both the circle and the left half, so painting it proves that both
  // clips are gone.
  gc.FillRectangle(&brush, 19, 19, 1, 1);
  EXPECT_EQ(Alpha(c, 19, 19), 255);
}

TEST(GdiplusNullTest, GraphicsWithoutDeviceDrawsNothing) {
  // The cast selects the HDC constructor; a bare nullptr would fit several pointer overloads.
  Graphics g((HDC) nullptr);
  SolidBrush brush(Color(255, 0, 0, 0));
  EXPECT_NE(g.FillRectangle(&brush, 0, 0, 5, 5), Ok);
  EXPECT_NE(g.GetLastStatus(), Ok);
  Pen pen(Color(255, 0, 0, 0));
  EXPECT_NE(g.DrawLine(&pen, 0, 0, 5, 5), Ok);
}

TEST(GdiplusClipTest, CombineModes) {
  // Clip A = x 0..6, then B = x 4..10 combined; rows 0..2 filled, counted per column.
  struct Case {
    CombineMode mode;
    const char* columns;  // '#' where drawn
  } cases[] = {
      {CombineModeReplace, "....######"},
      {CombineModeIntersect, "....##...."},
      {CombineModeUnion, "##########"},
      {CombineModeXor, "####..####"},
      {CombineModeExclude, "####......"},
      {CombineModeComplement, "......####"},
  };
  for (const auto& c : cases) {
    Bitmap b(10, 3, PixelFormat32bppARGB);
    Graphics g(&b);
    g.SetClip(Rect(0, 0, 6, 3));
    // The order of the operands matters for two modes: Exclude keeps A without B, columns 0 to 3,
    // and Complement keeps B without A, columns 6 to 9.
    ASSERT_EQ(g.SetClip(Rect(4, 0, 6, 3), c.mode), Ok) << c.mode;
    // A save and restore with nothing in between must hand back the combined clip unchanged,
    // including the two-part one left by Xor.
    GraphicsState s = g.Save();
    g.Restore(s);
    SolidBrush brush(Color(255, 0, 0, 0));
    g.FillRectangle(&brush, 0, 0, 10, 3);
    for (int x = 0; x < 10; ++x) {
      bool drawn = (DrawnPixel(b, x, 1) >> 24) == 255;
      EXPECT_EQ(drawn, c.columns[x] == '#') << "mode " << c.mode << " column " << x;
    }
  }
  Region region(Rect(0, 0, 2, 2));
  region.Union(Rect(5, 5, 2, 2));
  EXPECT_TRUE(region.IsVisible(6, 6));
  // (3, 3) lies in the gap between the two squares, so a region that kept just their bounding box
  // would fail here.
  EXPECT_FALSE(region.IsVisible(3, 3));
  region.Exclude(Rect(0, 0, 1, 1));
  EXPECT_FALSE(region.IsVisible(0.5f, 0.5f));
  EXPECT_TRUE(region.IsVisible(1.5f, 1.5f));
}
