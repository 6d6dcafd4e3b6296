/*
 * Draws small pictures and shapes with the Direct2D context and compares the pixels read back with
 * values worked out by hand. The usual path is a Frame call, which creates a target, clears it,
 * runs the test's lambda between BeginDraw and EndDraw and returns the pixels row by row. The
 * context is shared by the frames of one test, so Frame puts transform and antialias mode back
 * after the lambda. Two tests go another way: one checks matrix helpers without drawing, and the
 * last compares two renderings of the same scene, switching renderer settings as it goes.
 */
#include <d2d1helper.h>

#include <functional>

#include "D2DTestBase.h"

class DrawingTest : public D2DTest {
 protected:
  // Runs `draw` on a cleared target and reads it back.
  template <class Fn>
  std::vector<Bgra> Frame(UINT32 w, UINT32 h, Fn draw, const D2D1_COLOR_F* clear = nullptr) {
    // A fresh target for each call keeps frames of one test independent. Without a clear colour
    // the frame starts as transparent black.
    CComPtr<ID2D1Bitmap1> target = Target(w, h);
    m_dc->BeginDraw();
    m_dc->SetTarget(target);
    m_dc->Clear(clear);
    draw();
    // Direct2D drawing calls return no result of their own; an error inside the lambda shows up
    // here.
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    // Both settings live on the context and would carry over into the next frame, so a lambda may
    // change them without cleaning up. Other state a lambda might change is not put back.
    m_dc->SetTransform(D2D1::Matrix3x2F::Identity());
    m_dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_PER_PRIMITIVE);
    return Read(target);
  }
  // Takes a straight colour, not a premultiplied one; white at opacity 0.5 therefore ends up as
  // 128 in all four channels.
  CComPtr<ID2D1SolidColorBrush> Solid(D2D1_COLOR_F c) {
    CComPtr<ID2D1SolidColorBrush> b;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateSolidColorBrush(c, &b));
    return b;
  }
};

TEST_F(DrawingTest, ClearPremultipliesItsColourAndFillsEverything) {
  // The colour is given in straight alpha and stored premultiplied: red 1.0 * 0.5 * 255 = 127.5
  // rounds to 128, green 0.5 * 0.5 * 255 = 63.75 to 64.
  D2D1_COLOR_F c{1.0f, 0.5f, 0.0f, 0.5f};
  std::vector<Bgra> out = Frame(3, 2, [] {}, &c);
  for (const Bgra& p : out) EXPECT_TRUE(NearBgra(p, Bgra{0, 64, 128, 128}, 0));
}

TEST_F(DrawingTest, DrawImageAtAnOffsetAndThroughTheTransform) {
  CComPtr<ID2D1Bitmap1> b = Pixels(2, 1, {Bgra{0, 0, 255, 255}, Bgra{0, 255, 0, 255}});
  D2D1_POINT_2F offset{1, 1};
  std::vector<Bgra> out = Frame(4, 3, [&] { m_dc->DrawImage(b, &offset); });
  // Pixels are indexed as y * width + x, so the two source pixels land at (1, 1) and (2, 1), and
  // the corner stays clear.
  EXPECT_EQ(out[1 * 4 + 1], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(out[1 * 4 + 2], (Bgra{0, 255, 0, 255}));
  EXPECT_EQ(out[0], (Bgra{0, 0, 0, 0}));
  // A 2x scale through the world transform, nearest neighbour.
  out = Frame(4, 2, [&] {
    m_dc->SetTransform(D2D1::Matrix3x2F::Scale(2, 2));
    m_dc->DrawImage(b, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR);
  });
  // Doubled, source pixel 0 covers columns 0 and 1 and pixel 1 covers columns 2 and 3, in both
  // rows. Nearest neighbour keeps the colours unmixed, which allows exact comparison.
  EXPECT_EQ(out[0], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(out[1 * 4 + 1], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(out[1 * 4 + 3], (Bgra{0, 255, 0, 255}));
}

TEST_F(DrawingTest, DrawImageSourceOverAndCopy) {
  CComPtr<ID2D1Bitmap1> half = Pixels(1, 1, {Bgra{0, 0, 128, 128}});
  D2D1_COLOR_F blue{0, 0, 1, 1};
  std::vector<Bgra> over = Frame(1, 1, [&] { m_dc->DrawImage(half); }, &blue);
  // Source over keeps 255 - 128 = 127 parts of the opaque blue and adds the source: blue 127, red
  // 128, alpha 128 + 127 = 255.
  EXPECT_TRUE(NearBgra(over[0], Bgra{127, 0, 128, 255}, 0));
  std::vector<Bgra> copy = Frame(
      1, 1, [&] { m_dc->DrawImage(half, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY); },
      &blue);
  // Source copy replaces the pixel, alpha included, so nothing of the blue clear remains.
  EXPECT_EQ(copy[0], (Bgra{0, 0, 128, 128}));
}

TEST_F(DrawingTest, DrawBitmapMapsSourceOntoDestinationWithOpacity) {
  CComPtr<ID2D1Bitmap1> b = Pixels(2, 1, {Bgra{0, 0, 255, 255}, Bgra{255, 0, 0, 255}});
  // The source rectangle picks the second, blue pixel and stretches it over columns 1 and 2 of
  // both rows. Opacity scales colour and alpha alike: 255 * 0.5 = 127.5, stored as 128.
  D2D1_RECT_F dest{1, 0, 3, 2}, src{1, 0, 2, 1};
  std::vector<Bgra> out = Frame(4, 2, [&] { m_dc->DrawBitmap(b, &dest, 0.5f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR, &src); });
  for (int y = 0; y < 2; ++y) {
    // Columns 0 and 3 lie outside the destination and must stay clear; colour there would mean
    // that the edge spilled over.
    EXPECT_EQ(out[y * 4 + 0], (Bgra{0, 0, 0, 0}));
    EXPECT_TRUE(NearBgra(out[y * 4 + 1], Bgra{128, 0, 0, 128}, 0));
    EXPECT_TRUE(NearBgra(out[y * 4 + 2], Bgra{128, 0, 0, 128}, 0));
    EXPECT_EQ(out[y * 4 + 3], (Bgra{0, 0, 0, 0}));
  }
}

TEST_F(DrawingTest, FillRectangleCoverageByAntialiasMode) {
  CComPtr<ID2D1SolidColorBrush> white = Solid(D2D1_COLOR_F{1, 1, 1, 1});
  D2D1_RECT_F r{0.5f, 0, 2, 1};
  std::vector<Bgra> smooth = Frame(3, 1, [&] { m_dc->FillRectangle(r, white); });
  EXPECT_NEAR(smooth[0][3], 128, 1);  // half the pixel
  EXPECT_EQ(smooth[1][3], 255);
  EXPECT_EQ(smooth[2][3], 0);
  // The left edge at 0.25 would give partial coverage with antialiasing. Aliased, the pixel counts
  // as wholly inside because its centre at 0.5 lies right of the edge.
  D2D1_RECT_F r2{0.25f, 0, 2, 1};
  std::vector<Bgra> sharp = Frame(3, 1, [&] {
    m_dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    m_dc->FillRectangle(r2, white);
  });
  EXPECT_EQ(sharp[0][3], 255);  // the pixel's centre is inside
  EXPECT_EQ(sharp[2][3], 0);
  // Brush opacity and a translated rectangle on whole pixels.
  white->SetOpacity(0.5f);
  std::vector<Bgra> faded = Frame(3, 2, [&] {
    // The unit square moves to pixel (1, 1), index 1 * 3 + 1. Its edges stay on pixel borders, so
    // the value shows the brush opacity alone, with no partial coverage mixed in.
    m_dc->SetTransform(D2D1::Matrix3x2F::Translation(1, 1));
    m_dc->FillRectangle(D2D1::RectF(0, 0, 1, 1), white);
  });
  EXPECT_TRUE(NearBgra(faded[1 * 3 + 1], Bgra{128, 128, 128, 128}, 0));
  EXPECT_EQ(faded[0], (Bgra{0, 0, 0, 0}));
}

TEST_F(DrawingTest, ImageBrushFollowsSourceRectangleTransformAndClamp) {
  // The blue values 10, 20 and 30 tell the source columns apart, so a result shows which column
  // was sampled.
  CComPtr<ID2D1Bitmap1> b = Pixels(3, 1, {Bgra{10, 0, 0, 255}, Bgra{20, 0, 0, 255}, Bgra{30, 0, 0, 255}});
  CComPtr<ID2D1ImageBrush> brush;
  // The source rectangle spans columns 1 and 2, the values 20 and 30. The helper's default extend
  // mode is clamp in both directions.
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(b, D2D1::ImageBrushProperties(D2D1::RectF(1, 0, 3, 1)), &brush));
  std::vector<Bgra> out = Frame(4, 1, [&] { m_dc->FillRectangle(D2D1::RectF(0, 0, 4, 1), brush); });
  // Brush origin is the source rectangle's corner; beyond it the edge pixels extend.
  EXPECT_EQ(out[0][0], 20);
  EXPECT_EQ(out[1][0], 30);
  EXPECT_EQ(out[2][0], 30);
  EXPECT_EQ(out[3][0], 30);
  brush->SetTransform(D2D1::Matrix3x2F::Translation(1, 0));
  out = Frame(4, 1, [&] { m_dc->FillRectangle(D2D1::RectF(0, 0, 4, 1), brush); });
  // Moved right by one, the brush starts at column 1. Column 0 now lies before the source
  // rectangle and repeats its first pixel, 20; a 10 would mean that sampling had left the
  // rectangle.
  EXPECT_EQ(out[0][0], 20);
  EXPECT_EQ(out[1][0], 20);
  EXPECT_EQ(out[2][0], 30);
}

TEST_F(DrawingTest, FillOpacityMaskMultipliesTheBrushByTheMask) {
  const uint8_t mask[4] = {255, 128, 0, 64};
  CComPtr<ID2D1Bitmap1> m = Bitmap(4, 1, mask, DXGI_FORMAT_A8_UNORM);
  CComPtr<ID2D1SolidColorBrush> red = Solid(D2D1_COLOR_F{1, 0, 0, 1});
  std::vector<Bgra> out = Frame(4, 1, [&] {
    // Direct2D accepts FillOpacityMask only in aliased mode; in the default per-primitive mode the
    // call puts the context into an error state that EndDraw reports.
    m_dc->SetAntialiasMode(D2D1_ANTIALIAS_MODE_ALIASED);
    m_dc->FillOpacityMask(m, red, D2D1::RectF(0, 0, 4, 1), D2D1::RectF(0, 0, 4, 1));
  });
  // The mask scales the opaque red in colour and alpha together, so the result stays
  // premultiplied: a mask byte of 64 gives red 64 and alpha 64, and 0 leaves the clear pixel as it
  // was.
  EXPECT_EQ(out[0], (Bgra{0, 0, 255, 255}));
  EXPECT_EQ(out[1], (Bgra{0, 0, 128, 128}));
  EXPECT_EQ(out[2], (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(out[3], (Bgra{0, 0, 64, 64}));
}

TEST_F(DrawingTest, LinesRectanglesAndDashes) {
  CComPtr<ID2D1SolidColorBrush> white = Solid(D2D1_COLOR_F{1, 1, 1, 1});
  // A 2 px line along y = 2 covers rows 1 and 2 fully.
  std::vector<Bgra> line = Frame(6, 4, [&] { m_dc->DrawLine(D2D1::Point2F(0, 2), D2D1::Point2F(6, 2), white, 2.0f); });
  // Half the width lies on either side of y = 2, so the stroke spans y 1 to 3. Row 0 must stay
  // empty.
  for (int x = 0; x < 6; ++x) {
    EXPECT_EQ(line[1 * 6 + x][3], 255);
    EXPECT_EQ(line[2 * 6 + x][3], 255);
    EXPECT_EQ(line[0 * 6 + x][3], 0);
  }
  // Custom dashes {2, 2} in stroke widths of 1: on two, off two.
  CComPtr<ID2D1StrokeStyle1> dashed;
  // Dash lengths are multiples of the stroke width; a width of 1 makes them pixels here. The flat
  // dash caps matter too, as caps that stick out would reach into the gaps.
  const FLOAT dashes[] = {2, 2};
  ASSERT_HRESULT_SUCCEEDED(m_factory->CreateStrokeStyle(
      D2D1::StrokeStyleProperties1(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER,
                                   10.0f, D2D1_DASH_STYLE_CUSTOM),
      dashes, 2, &dashed));
  std::vector<Bgra> dash = Frame(8, 2, [&] {
    m_dc->DrawLine(D2D1::Point2F(0, 1), D2D1::Point2F(8, 1), white, 1.0f, dashed);
  });
  const int expectOn[8] = {1, 1, 0, 0, 1, 1, 0, 0};
  // The line is centred on y = 1 and 1 wide, so it covers only half of row 0. The test therefore
  // asks whether alpha is above zero, not whether it is 255.
  for (int x = 0; x < 8; ++x) EXPECT_EQ(dash[0 * 8 + x][3] > 0, expectOn[x] != 0) << x;
  // A rectangle outline of width 2 on whole pixels leaves the middle empty.
  std::vector<Bgra> frame = Frame(6, 6, [&] { m_dc->DrawRectangle(D2D1::RectF(1, 1, 5, 5), white, 2.0f); });
  // The stroke reaches one pixel to either side of the edges at 1 and 5, covering 0 to 2 and 4 to
  // 6. The mitred corner fills pixel (0, 0), and the inside from 2 to 4 stays empty.
  EXPECT_EQ(frame[0][3], 255);
  EXPECT_EQ(frame[2 * 6 + 2][3], 0);
  // Custom dashes need lengths.
  CComPtr<ID2D1StrokeStyle1> bad;
  EXPECT_EQ(m_factory->CreateStrokeStyle(D2D1::StrokeStyleProperties1(D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE_FLAT,
                                                                      D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN_MITER, 10.0f,
                                                                      D2D1_DASH_STYLE_CUSTOM),
                                         nullptr, 0, &bad),
            E_INVALIDARG);
}

TEST_F(DrawingTest, GeometriesFillAndHitTestUnderATransform) {
  CComPtr<ID2D1RectangleGeometry> rect;
  CComPtr<ID2D1RoundedRectangleGeometry> rounded;
  CComPtr<ID2D1EllipseGeometry> ellipse;
  ASSERT_HRESULT_SUCCEEDED(m_factory->CreateRectangleGeometry(D2D1::RectF(0, 0, 10, 4), &rect));
  ASSERT_HRESULT_SUCCEEDED(m_factory->CreateRoundedRectangleGeometry(D2D1::RoundedRect(D2D1::RectF(0, 0, 10, 10), 4, 4), &rounded));
  ASSERT_HRESULT_SUCCEEDED(m_factory->CreateEllipseGeometry(D2D1::Ellipse(D2D1::Point2F(5, 5), 5, 2), &ellipse));
  // The world transform moves the geometry, not the point: the rectangle then spans x 100 to 110,
  // so x = 105 hits it and x = 5 no longer does.
  D2D1_MATRIX_3X2_F shift = D2D1::Matrix3x2F::Translation(100, 0);
  // Points are chosen close to the curves. At (0.5, 0.5) the distance to the corner's centre (4,
  // 4) is about 4.95, beyond the radius of 4, while (5, 0.5) lies below the straight top edge. The
  // ellipse spans y 3 to 7 at x = 5, so 6.5 is inside and 7.5 outside.
  struct {
    ID2D1Geometry* geometry;
    D2D1_POINT_2F point;
    const D2D1_MATRIX_3X2_F* world;
    BOOL inside;
  } cases[] = {
      {rect, {5, 2}, nullptr, TRUE},        {rect, {5, 5}, nullptr, FALSE},        {rect, {105, 2}, &shift, TRUE},
      {rect, {5, 2}, &shift, FALSE},        {rounded, {0.5f, 0.5f}, nullptr, FALSE}, {rounded, {5, 0.5f}, nullptr, TRUE},
      {ellipse, {5, 6.5f}, nullptr, TRUE},  {ellipse, {5, 7.5f}, nullptr, FALSE},
  };
  for (const auto& c : cases) {
    // Starts as neither TRUE nor FALSE, so a call that succeeds without writing its result fails
    // the comparison in both kinds of case.
    BOOL inside = -1;
    ASSERT_HRESULT_SUCCEEDED(c.geometry->FillContainsPoint(c.point, c.world, 0.25f, &inside));
    EXPECT_EQ(inside, c.inside) << c.point.x << "," << c.point.y;
  }
  CComPtr<ID2D1SolidColorBrush> white = Solid(D2D1_COLOR_F{1, 1, 1, 1});
  std::vector<Bgra> out = Frame(12, 6, [&] {
    m_dc->SetTransform(D2D1::Matrix3x2F::Translation(1, 1));
    m_dc->FillGeometry(rect, white);
  });
  // Shifted by (1, 1), the 10 x 4 rectangle covers columns 1 to 10 and rows 1 to 4. The checks
  // take its first and last pixel, then one pixel before it and one below.
  EXPECT_EQ(out[1 * 12 + 1][3], 255);
  EXPECT_EQ(out[4 * 12 + 10][3], 255);
  EXPECT_EQ(out[0][3], 0);
  EXPECT_EQ(out[5 * 12 + 5][3], 0);
}

TEST_F(DrawingTest, MatrixHelpers) {
  D2D1_MATRIX_3X2_F m;
  D2D1MakeRotateMatrix(90.0f, D2D1::Point2F(1, 1), &m);
  // (2, 1) turns clockwise on screen about (1, 1) to (1, 2).
  D2D1_POINT_2F p = D2D1::Matrix3x2F::ReinterpretBaseType(&m)->TransformPoint(D2D1::Point2F(2, 1));
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 2, 1e-5);
  // Inverts in place, so the same matrix now takes (1, 2) back to (2, 1).
  ASSERT_TRUE(D2D1InvertMatrix(&m));
  p = D2D1::Matrix3x2F::ReinterpretBaseType(&m)->TransformPoint(D2D1::Point2F(1, 2));
  EXPECT_NEAR(p.x, 2, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  // The determinant is 1 * 4 - 2 * 2 = 0: the matrix squeezes the plane onto a line and has no
  // inverse, which the helper reports by returning FALSE.
  D2D1_MATRIX_3X2_F flat{{{1, 2, 2, 4, 0, 0}}};
  EXPECT_FALSE(D2D1InvertMatrix(&flat));
}

// Pictures moved and scaled without turning (shrunk, enlarged, mirrored, partly off the target)
// are sampled column by column and row by row; the pixels are those of sampling each point on
// its own (the reference paths), for bitmaps and effects, through a brush and without, over a
// cleared target and over one with pixels, on one and on three threads.
TEST_F(DrawingTest, PicturesScaledWithoutTurningSampleAsEachPointOnItsOwn) {
  // One way of drawing under one transform. The function receives both the bitmap and the effect's
  // output, and the closures made below use whichever they need.
  struct Case {
    const char* what;
    D2D1_MATRIX_3X2_F world;
    std::function<void(ID2D1DeviceContext*, ID2D1Bitmap1*, ID2D1Image*)> draw;
  };
  // The returned closures capture by value because they outlive the call that makes them.
  auto bitmap = [](float opacity, D2D1_INTERPOLATION_MODE mode) {
    return [opacity, mode](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Image*) {
      dc->DrawBitmap(s, nullptr, opacity, mode, nullptr, nullptr);
    };
  };
  auto image = [](D2D1_COMPOSITE_MODE mode) {
    return [mode](ID2D1DeviceContext* dc, ID2D1Bitmap1*, ID2D1Image* e) {
      D2D1_POINT_2F at{1, 2};
      dc->DrawImage(e, &at, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, mode);
    };
  };
  auto brush = [](D2D1_RECT_F fill) {
    return [fill](ID2D1DeviceContext* dc, ID2D1Bitmap1* s, ID2D1Image*) {
      // The source rectangle is smaller than the picture in both sizes used. Fills that reach
      // beyond it exercise the clamping, which must repeat the rectangle's edge and not the
      // picture's.
      D2D1_IMAGE_BRUSH_PROPERTIES props{
          {3, 2, 90, 55}, D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP, D2D1_INTERPOLATION_MODE_LINEAR};
      CComPtr<ID2D1ImageBrush> b;
      // Returning without drawing does not hide the failure: the target then keeps its starting
      // pixels, and the check at the end of the case rejects that.
      if (FAILED(dc->CreateImageBrush(s, &props, nullptr, &b))) return;
      dc->FillRectangle(&fill, b);
    };
  };
  // The matrices have zeros in the two turning terms, so x depends on x alone and y on y alone. A
  // negative scale mirrors and needs an offset to bring the picture back: y' = 60 - 0.8 * y puts
  // rows 0 to 61 between 60 and 11.2.
  const Case cases[] = {
      {"shrunk to a canvas zoom", {{{0.5833f, 0, 0, 0.5833f, 4, 3}}}, bitmap(1.0f, D2D1_INTERPOLATION_MODE_LINEAR)},
      {"enlarged, off the target's edges",
       {{{1.7f, 0, 0, 1.3f, -9.25f, -4.5f}}},
       bitmap(1.0f, D2D1_INTERPOLATION_MODE_LINEAR)},
      {"mirrored top to bottom, half opaque",
       {{{0.8f, 0, 0, -0.8f, 2, 60}}},
       bitmap(0.6f, D2D1_INTERPOLATION_MODE_LINEAR)},
      {"nearest, mirrored left to right",
       {{{-0.7f, 0, 0, 0.9f, 75, 1}}},
       bitmap(1.0f, D2D1_INTERPOLATION_MODE_NEAREST_NEIGHBOR)},
      {"an effect shrunk", {{{0.75f, 0, 0, 0.6f, 0.5f, 0}}}, image(D2D1_COMPOSITE_MODE_SOURCE_OVER)},
      {"an effect copied enlarged", {{{1.2f, 0, 0, 1.1f, -3, -2}}}, image(D2D1_COMPOSITE_MODE_SOURCE_COPY)},
      {"a brush past its picture's edges", {{{0.9f, 0, 0, 1.1f, 0.3f, 0}}}, brush({-5, -5, 100, 70})},
      {"a brush mirrored, part of the target", {{{-1.25f, 0, 0, 0.75f, 80, 6}}}, brush({10, 4, 50, 40})},
  };
  // Small, and large enough to be drawn in bands; the places scaled with the target.
  const struct { UINT32 sw, sh, tw, th; } sizes[] = {{97, 61, 83, 70}, {433, 277, 300, 230}};
  for (const auto& size : sizes) {
    const UINT32 sw = size.sw, sh = size.sh, tw = size.tw, th = size.th;
    // Only the offsets grow with the target, by 300 / 83 or about 3.61 for the larger one; the
    // scales stay. An offset of 75 becomes about 271, so a mirrored picture still falls on the
    // target.
    const float k = static_cast<float>(tw) / 83.0f;
    const std::vector<Bgra> under = Noise(static_cast<size_t>(tw) * th, 8);
    CComPtr<ID2D1Bitmap1> source = Pixels(sw, sh, Noise(static_cast<size_t>(sw) * sh, 31));
    CComPtr<ID2D1Effect> pass = Effect(CLSID_D2D1GaussianBlur);
    pass->SetInput(0, source);
    // A deviation of zero blurs nothing, so the effect hands on its input. What matters is that
    // DrawImage receives an effect's output here, not a bitmap.
    pass->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 0.0f);
    CComPtr<ID2D1Image> effect;
    pass->GetOutput(&effect);
    for (int threads : {1, 3}) {
      OrvaneD2DSetThreadCount(threads);
      for (bool cleared : {true, false})
        for (const Case& c : cases) {
          SCOPED_TRACE(::testing::Message() << c.what << (cleared ? " over a cleared target" : "") << " on " << threads
                                            << " threads, " << tw << " x " << th);
          D2D1_MATRIX_3X2_F world = c.world;
          world.dx *= k, world.dy *= k;
          std::vector<Bgra> drawn[2];
          for (int reference : {0, 1}) {
            OrvaneD2DSetReferencePaths(reference);
            CComPtr<ID2D1Bitmap1> target = Target(tw, th);
            // Both runs start from the same noise, so differences come from the drawing. Without
            // the clear, this noise is what gets blended over.
            ASSERT_HRESULT_SUCCEEDED(target->CopyFromMemory(nullptr, under.data(), tw * 4));
            m_dc->BeginDraw();
            m_dc->SetTarget(target);
            const D2D1_COLOR_F grey{0.4f, 0.3f, 0.2f, 0.8f};
            // The grey is partly transparent, so blending over the cleared target also involves
            // the alpha beneath.
            if (cleared) m_dc->Clear(&grey);
            m_dc->SetTransform(&world);
            c.draw(m_dc, source, effect);
            ASSERT_HRESULT_SUCCEEDED(m_dc->EndDraw());
            m_dc->SetTarget(nullptr);
            m_dc->SetTransform(D2D1::Matrix3x2F::Identity());
            drawn[reference] = Read(target);
          }
          // Switched back before the comparison, because a failed ASSERT_EQ leaves the test at
          // once.
          OrvaneD2DSetReferencePaths(FALSE);
          // Demands equality without tolerance, and reports the first differing pixel as column
          // and row: index 90 on the 83-wide target is pixel 7, 1.
          for (size_t i = 0; i < drawn[0].size(); ++i)
            ASSERT_EQ(drawn[0][i], drawn[1][i]) << "pixel " << i % tw << ", " << i / tw;
          // The drawing did something: the target holds more than the clear, or other than before.
          EXPECT_TRUE(drawn[0] != (cleared ? std::vector<Bgra>(drawn[0].size(), drawn[0].back()) : under));
        }
    }
  }
  OrvaneD2DSetThreadCount(0);
}
