#include <cmath>

#include "D2DTestBase.h"

using EffectTest = D2DTest;

namespace {

Bgra EffectPremul(int r, int g, int b, int a) {
  auto p = [a](int c) { return static_cast<uint8_t>(c * a / 255.0 + 0.5); };
  return Bgra{p(b), p(g), p(r), static_cast<uint8_t>(a)};
}

}  // namespace

TEST_F(EffectTest, PremultiplyScalesColourByAlpha) {
  CComPtr<ID2D1Bitmap1> straight = Pixels(1, 1, {Bgra{50, 100, 200, 128}});
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Premultiply);
  fx->SetInput(0, straight);
  // 200 x 128 / 255 = 100.4, 100 x 128 / 255 = 50.2, 50 x 128 / 255 = 25.1
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{25, 50, 100, 128}, 0));
}

TEST_F(EffectTest, CompositePutsInputOneOverInputZero) {
  CComPtr<ID2D1Bitmap1> bottom = Pixels(1, 1, {Bgra{0, 0, 200, 255}});
  CComPtr<ID2D1Bitmap1> top = Pixels(1, 1, {Bgra{64, 0, 0, 128}});
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Composite);
  fx->SetInput(0, bottom);
  fx->SetInput(1, top);
  // red 200 x (1 - 128/255) = 99.6; blue 64
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{64, 0, 100, 255}, 0));
  fx->SetValue(D2D1_COMPOSITE_PROP_MODE, static_cast<UINT32>(D2D1_COMPOSITE_MODE_DESTINATION_OVER));
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{0, 0, 200, 255}, 0));
}

TEST_F(EffectTest, BlendModesOnOpaqueColours) {
  // Backdrop (input 0) RGB 0.8, 0.4, 0.2 and source (input 1) RGB 0.5, 0.6, 0.1, both opaque.
  const double b[3] = {0.8, 0.4, 0.2}, s[3] = {0.5, 0.6, 0.1};
  struct {
    D2D1_BLEND_MODE mode;
    double expected[3];
  } cases[] = {
      {D2D1_BLEND_MODE_MULTIPLY, {0.40, 0.24, 0.02}},
      {D2D1_BLEND_MODE_SCREEN, {0.90, 0.76, 0.28}},
      {D2D1_BLEND_MODE_DARKEN, {0.5, 0.4, 0.1}},
      {D2D1_BLEND_MODE_LIGHTEN, {0.8, 0.6, 0.2}},
      {D2D1_BLEND_MODE_DIFFERENCE, {0.3, 0.2, 0.1}},
      {D2D1_BLEND_MODE_EXCLUSION, {0.5, 0.52, 0.26}},
      {D2D1_BLEND_MODE_SUBTRACT, {0.3, 0.0, 0.1}},
      {D2D1_BLEND_MODE_LINEAR_DODGE, {1.0, 1.0, 0.3}},
      {D2D1_BLEND_MODE_LINEAR_BURN, {0.3, 0.0, 0.0}},
      {D2D1_BLEND_MODE_OVERLAY, {1 - 2 * 0.2 * 0.5, 2 * 0.4 * 0.6, 2 * 0.2 * 0.1}},
      {D2D1_BLEND_MODE_HARD_LIGHT, {0.8 + 0.0 - 0.0, 0.4 + 0.2 - 0.4 * 0.2, 0.2 * 0.2}},
      {D2D1_BLEND_MODE_COLOR_DODGE, {1.0, 1.0, 0.2 / 0.9}},
      {D2D1_BLEND_MODE_COLOR_BURN, {1 - 0.2 / 0.5, 1 - 0.6 / 0.6, 0.0}},
      {D2D1_BLEND_MODE_LINEAR_LIGHT, {0.8, 0.6, 0.0}},
      {D2D1_BLEND_MODE_PIN_LIGHT, {0.8, 0.4, 0.2}},
      {D2D1_BLEND_MODE_DIVISION, {1.0, 0.4 / 0.6, 1.0}},
      {D2D1_BLEND_MODE_DARKER_COLOR, {0, 0, 0}},
      {D2D1_BLEND_MODE_LIGHTER_COLOR, {0, 0, 0}},
  };
  // Luminosities: backdrop 0.3*0.8 + 0.59*0.4 + 0.11*0.2 = 0.498, source 0.15 + 0.354 + 0.011 = 0.515,
  // so the darker colour is the backdrop and the lighter the source.
  cases[16].expected[0] = 0.8, cases[16].expected[1] = 0.4, cases[16].expected[2] = 0.2;
  cases[17].expected[0] = 0.5, cases[17].expected[1] = 0.6, cases[17].expected[2] = 0.1;
  auto bytes = [](const double* c) {
    return Bgra{static_cast<uint8_t>(c[2] * 255 + 0.5), static_cast<uint8_t>(c[1] * 255 + 0.5),
                static_cast<uint8_t>(c[0] * 255 + 0.5), 255};
  };
  CComPtr<ID2D1Bitmap1> backdrop = Pixels(1, 1, {bytes(b)});
  CComPtr<ID2D1Bitmap1> source = Pixels(1, 1, {bytes(s)});
  // Inputs go through 8 bits, so allow the rounding of the inputs (and 2/255 for the divisions).
  for (const auto& c : cases) {
    CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Blend);
    fx->SetInput(0, backdrop);
    fx->SetInput(1, source);
    fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(c.mode));
    EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], bytes(c.expected), 2)) << "mode " << c.mode;
  }
}

TEST_F(EffectTest, BlendWithTransparencyAndTheNonSeparableModes) {
  // A half-transparent multiply source over an opaque backdrop: (1 - as) Cb + as Cb Cs.
  CComPtr<ID2D1Bitmap1> backdrop = Pixels(1, 1, {Bgra{0, 0, 204, 255}});  // red 0.8
  CComPtr<ID2D1Bitmap1> half = Pixels(1, 1, {EffectPremul(128, 0, 0, 128)});  // red 0.502 at alpha 0.502
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Blend);
  fx->SetInput(0, backdrop);
  fx->SetInput(1, half);
  // red: 0.498 x 0.8 + 0.502 x 0.8 x 0.502 = 0.600 -> 153
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{0, 0, 153, 255}, 1));

  // Luminosity of a grey source over a colour: the colour's hue at the grey's luminosity.
  CComPtr<ID2D1Bitmap1> grey = Pixels(1, 1, {Bgra{128, 128, 128, 255}});
  CComPtr<ID2D1Bitmap1> colour = Pixels(1, 1, {Bgra{0, 0, 255, 255}});  // red 1.0, lum 0.3
  fx->SetInput(0, grey);
  fx->SetInput(1, colour);
  fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_COLOR));
  // SetLum(red, 0.502): (1.202, 0.202, 0.202), clipped towards 0.502 by 0.498 / 0.7: (1, 0.289, 0.289)
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{74, 74, 255, 255}, 1));
  fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_LUMINOSITY));
  // grey at the luminosity of red: 0.3 -> 77
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{77, 77, 77, 255}, 1));
}

TEST_F(EffectTest, DissolveShowsTheSourceAtAShareOfPixelsAndRepeats) {
  std::vector<Bgra> back = Fill(64 * 48, Bgra{0, 0, 0, 255});
  std::vector<Bgra> src = Fill(64 * 48, EffectPremul(255, 255, 255, 64));
  CComPtr<ID2D1Bitmap1> b = Pixels(64, 48, back), s = Pixels(64, 48, src);
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Blend);
  fx->SetInput(0, b);
  fx->SetInput(1, s);
  fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_DISSOLVE));
  std::vector<Bgra> first = DrawEffect(fx, 64, 48);
  int white = 0;
  for (const Bgra& p : first) {
    EXPECT_TRUE(p[0] == 0 || p[0] == 255);
    white += p[0] == 255;
  }
  EXPECT_NEAR(white / double(first.size()), 64 / 255.0, 0.05);
  EXPECT_EQ(first, DrawEffect(fx, 64, 48));
}

TEST_F(EffectTest, ArithmeticCompositeWeightsDestinationAndSource) {
  CComPtr<ID2D1Bitmap1> dst = Pixels(1, 1, {Bgra{51, 102, 204, 255}});
  CComPtr<ID2D1Bitmap1> src = Pixels(1, 1, {Bgra{255, 102, 0, 255}});
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1ArithmeticComposite);
  fx->SetInput(0, dst);
  fx->SetInput(1, src);
  fx->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, -0.5f, 0.5f, 0.5f});
  // (src - dst) / 2 + 0.5 per channel: blue (1 - 0.2)/2 + .5 = .9, green .5, red (0 - .8)/2 + .5 = .1; alpha .5
  EXPECT_TRUE(NearBgra(DrawEffect(fx, 1, 1)[0], Bgra{230, 128, 26, 128}, 1));
}

// Clamping shows in what a later node makes of the values: twice the destination, clamped or
// not, then halved. Rows wide enough for the vector loop and its remainder.
TEST_F(EffectTest, ArithmeticCompositeClampsOnlyWhenAsked) {
  const UINT32 w = 37;
  CComPtr<ID2D1Bitmap1> dst = Pixels(w, 2, Fill(w * 2, Bgra{200, 100, 40, 255}));
  CComPtr<ID2D1Effect> twice = Effect(CLSID_D2D1ArithmeticComposite), half = Effect(CLSID_D2D1ArithmeticComposite);
  twice->SetInput(0, dst);
  twice->SetInput(1, dst);
  twice->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 2.0f, 0.0f, 0.0f});
  half->SetInputEffect(0, twice);
  half->SetInputEffect(1, twice);
  half->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 0.5f, 0.0f, 0.0f});
  struct {
    BOOL clamp;
    Bgra expected;
  } cases[] = {{FALSE, Bgra{200, 100, 40, 255}}, {TRUE, Bgra{128, 100, 40, 128}}};
  for (const auto& c : cases) {
    twice->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_CLAMP_OUTPUT, c.clamp);
    for (const Bgra& p : DrawEffect(half, w, 2)) ASSERT_TRUE(NearBgra(p, c.expected, 1)) << "clamp " << c.clamp;
  }
}

// The fixed-point blur takes only values within 0..1: a blur of values up to twice that (then
// halved, so that they show) gives the float filter's pixels, in any row of 16-value steps.
TEST_F(EffectTest, GaussianBlurOfValuesAboveOneTakesTheFloatFilter) {
  const UINT32 w = 41, h = 6;
  // Dark at both ends of each row, so that a check of the rows' ends alone would pass them.
  std::vector<Bgra> px = Noise(w * h, 31);
  for (UINT32 y = 0; y < h; ++y) px[y * w] = px[y * w + w - 1] = Bgra{10, 20, 30, 60};
  CComPtr<ID2D1Bitmap1> a = Pixels(w, h, px);
  CComPtr<ID2D1Effect> twice = Effect(CLSID_D2D1ArithmeticComposite), blur = Effect(CLSID_D2D1GaussianBlur),
                       half = Effect(CLSID_D2D1ArithmeticComposite);
  twice->SetInput(0, a);
  twice->SetInput(1, a);
  twice->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 2.0f, 0.0f, 0.0f});
  blur->SetInputEffect(0, twice);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.5f);
  half->SetInputEffect(0, blur);
  half->SetInputEffect(1, blur);
  half->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 0.5f, 0.0f, 0.0f});
  OrvaneD2DSetReferencePaths(TRUE);
  const std::vector<Bgra> reference = DrawEffect(half, w, h);
  OrvaneD2DSetReferencePaths(FALSE);
  EXPECT_EQ(DrawEffect(half, w, h), reference);
}

TEST_F(EffectTest, GaussianBlurUsesTheKernelOfTheStandardDeviation) {
  std::vector<Bgra> px = Fill(15 * 15, Bgra{0, 0, 0, 0});
  px[7 * 15 + 7] = Bgra{255, 255, 255, 255};
  CComPtr<ID2D1Bitmap1> dot = Pixels(15, 15, px);
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1GaussianBlur);
  fx->SetInput(0, dot);
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0f);
  std::vector<Bgra> out = DrawEffect(fx, 15, 15);
  double sum = 0;
  for (int k = -3; k <= 3; ++k) sum += std::exp(-k * k / 2.0);
  double w0 = 1 / sum, w1 = std::exp(-0.5) / sum;
  EXPECT_NEAR(out[7 * 15 + 7][3], 255 * w0 * w0, 1.0);
  EXPECT_NEAR(out[7 * 15 + 8][3], 255 * w0 * w1, 1.0);
  EXPECT_EQ(out[7 * 15 + 6], out[7 * 15 + 8]);
  EXPECT_EQ(out[6 * 15 + 7], out[8 * 15 + 7]);
  EXPECT_EQ(out[7 * 15 + 11][3], 0);  // beyond 3 sigma

  // Soft borders let the edge fade; hard borders keep a flat picture flat up to its edge.
  CComPtr<ID2D1Bitmap1> flat = Pixels(6, 4, Fill(24, Bgra{40, 80, 120, 255}));
  fx->SetInput(0, flat);
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.0f);
  EXPECT_LT(DrawEffect(fx, 6, 4)[0][3], 200);
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
  for (const Bgra& p : DrawEffect(fx, 6, 4)) EXPECT_TRUE(NearBgra(p, Bgra{40, 80, 120, 255}, 0));
}

TEST_F(EffectTest, ScaleByInterpolationMode) {
  CComPtr<ID2D1Bitmap1> two = Pixels(2, 1, {Bgra{0, 0, 0, 255}, Bgra{255, 255, 255, 255}});
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Scale);
  fx->SetInput(0, two);
  fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{2.0f, 1.0f});
  fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
  struct {
    D2D1_SCALE_INTERPOLATION_MODE mode;
    uint8_t expected[4];
  } cases[] = {{D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR, {0, 0, 255, 255}},
               // source positions 0.25, 0.75, 1.25, 1.75 with the edge pixels extended
               {D2D1_SCALE_INTERPOLATION_MODE_LINEAR, {0, 64, 191, 255}}};
  for (const auto& c : cases) {
    fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, static_cast<UINT32>(c.mode));
    std::vector<Bgra> out = DrawEffect(fx, 4, 1);
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out[x][0], c.expected[x]) << "mode " << c.mode << " x " << x;
  }
  // Halving a flat picture with the prefiltered cubic keeps it flat (weights sum to one).
  CComPtr<ID2D1Bitmap1> flat = Pixels(8, 8, Fill(64, Bgra{10, 20, 30, 255}));
  fx->SetInput(0, flat);
  fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{0.5f, 0.5f});
  fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
  for (const Bgra& p : DrawEffect(fx, 4, 4)) EXPECT_TRUE(NearBgra(p, Bgra{10, 20, 30, 255}, 0));
}

TEST_F(EffectTest, AffineTransformFlipsAndMovesExactly) {
  std::vector<Bgra> px = Noise(4 * 3);
  CComPtr<ID2D1Bitmap1> b = Pixels(4, 3, px);
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D12DAffineTransform);
  fx->SetInput(0, b);
  D2D1_MATRIX_3X2_F flip{{{1, 0, 0, -1, 0, 3}}};
  fx->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, flip);
  std::vector<Bgra> out = DrawEffect(fx, 4, 3);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(out[y * 4 + x], px[(2 - y) * 4 + x]);
  D2D1_MATRIX_3X2_F move{{{1, 0, 0, 1, 1, 0}}};
  fx->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, move);
  out = DrawEffect(fx, 4, 3);
  EXPECT_EQ(out[0], (Bgra{0, 0, 0, 0}));
  EXPECT_EQ(out[1], px[0]);
  EXPECT_EQ(out[2 * 4 + 3], px[2 * 4 + 2]);
}

TEST_F(EffectTest, BorderExtendsThePictureByEdgeMode) {
  CComPtr<ID2D1Bitmap1> b = Pixels(2, 1, {Bgra{10, 0, 0, 255}, Bgra{20, 0, 0, 255}});
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Border);
  fx->SetInput(0, b);
  D2D1_RECT_F area{-2, 0, 4, 1};
  D2D1_POINT_2F origin{0, 0};
  struct {
    D2D1_BORDER_EDGE_MODE mode;
    uint8_t expected[6];  // x = -2 .. 3
  } cases[] = {{D2D1_BORDER_EDGE_MODE_CLAMP, {10, 10, 10, 20, 20, 20}},
               {D2D1_BORDER_EDGE_MODE_WRAP, {10, 20, 10, 20, 10, 20}},
               {D2D1_BORDER_EDGE_MODE_MIRROR, {20, 10, 10, 20, 20, 10}}};
  for (const auto& c : cases) {
    fx->SetValue(D2D1_BORDER_PROP_EDGE_MODE_X, static_cast<UINT32>(c.mode));
    std::vector<Bgra> out = DrawEffect(fx, 6, 1, &origin, &area);
    for (int x = 0; x < 6; ++x) EXPECT_EQ(out[x][0], c.expected[x]) << "mode " << c.mode << " x " << x;
  }
}

TEST_F(EffectTest, DirectionalBlurStaysOnItsLine) {
  std::vector<Bgra> px = Fill(9 * 9, Bgra{0, 0, 0, 0});
  px[4 * 9 + 4] = Bgra{255, 255, 255, 255};
  CComPtr<ID2D1Bitmap1> dot = Pixels(9, 9, px);
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1DirectionalBlur);
  fx->SetInput(0, dot);
  fx->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 1.0f);
  struct {
    float angle;
    int dx, dy;  // a neighbour on the blur's line
  } cases[] = {{0.0f, 1, 0}, {90.0f, 0, 1}};
  for (const auto& c : cases) {
    fx->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, c.angle);
    std::vector<Bgra> out = DrawEffect(fx, 9, 9);
    EXPECT_GT(out[(4 + c.dy) * 9 + 4 + c.dx][3], 40) << c.angle;
    EXPECT_EQ(out[(4 + c.dx) * 9 + 4 + c.dy][3], 0) << c.angle;  // across the line
  }
}

TEST_F(EffectTest, PropertyErrors) {
  CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1GaussianBlur);
  EXPECT_EQ(fx->GetPropertyCount(), 3u);
  EXPECT_EQ(fx->GetValue<float>(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION), 3.0f);
  EXPECT_EQ(fx->SetValue(9, 1.0f), D2DERR_INVALID_PROPERTY);
  EXPECT_EQ(fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.0), E_INVALIDARG);  // a double
  CComPtr<ID2D1Effect> none;
  GUID unknown{1, 2, 3, {4, 5, 6, 7, 8, 9, 10, 11}};
  EXPECT_FAILED(m_dc->CreateEffect(unknown, &none));
  EXPECT_FALSE(none);
}

// Every effect computes a sub-rectangle exactly as the same part of the whole output, and the
// worker count does not change a pixel.
TEST_F(EffectTest, SubRectanglesAndThreadCountsGiveTheSamePixels) {
  const UINT32 w = 64, h = 48;
  CComPtr<ID2D1Bitmap1> a = Pixels(w, h, Noise(w * h, 3)), b = Pixels(w, h, Noise(w * h, 5));
  struct Graph {
    const char* name;
    std::function<CComPtr<ID2D1Effect>()> make;
  };
  auto blur = [&] {
    CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1GaussianBlur);
    fx->SetInput(0, a);
    fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.5f);
    return fx;
  };
  std::vector<Graph> graphs = {
      {"blur", blur},
      {"scale", [&] {
         CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Scale);
         fx->SetInput(0, a);
         fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{0.7f, 1.3f});
         fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE,
                      static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
         return fx;
       }},
      {"affine", [&] {
         CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D12DAffineTransform);
         fx->SetInput(0, a);
         fx->SetValue(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX, D2D1_MATRIX_3X2_F{{{0.9f, 0.3f, -0.3f, 0.9f, 12, -4}}});
         return fx;
       }},
      {"directional", [&] {
         CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1DirectionalBlur);
         fx->SetInput(0, a);
         fx->SetValue(D2D1_DIRECTIONALBLUR_PROP_STANDARD_DEVIATION, 2.0f);
         fx->SetValue(D2D1_DIRECTIONALBLUR_PROP_ANGLE, 30.0f);
         return fx;
       }},
      {"blend of blur", [&] {
         CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Blend);
         fx->SetInputEffect(0, blur());
         fx->SetInput(1, b);
         fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_OVERLAY));
         return fx;
       }},
      {"arithmetic", [&] {
         CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1ArithmeticComposite);
         fx->SetInput(0, a);
         fx->SetInput(1, b);
         fx->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.5f, -0.5f, 0.5f, 0.5f});
         return fx;
       }},
  };
  D2D1_RECT_F part{13, 7, 41, 30};
  D2D1_POINT_2F origin{0, 0};
  for (const Graph& g : graphs) {
    CComPtr<ID2D1Effect> fx = g.make();
    OrvaneD2DSetThreadCount(1);
    std::vector<Bgra> whole = DrawEffect(fx, w, h);
    OrvaneD2DSetThreadCount(4);
    EXPECT_EQ(whole, DrawEffect(fx, w, h)) << g.name;
    std::vector<Bgra> cut = DrawEffect(fx, 28, 23, &origin, &part);
    for (int y = 0; y < 23; ++y)
      for (int x = 0; x < 28; ++x)
        ASSERT_EQ(cut[y * 28 + x], whole[(y + 7) * w + (x + 13)]) << g.name << " at " << x << "," << y;
  }
}

TEST_F(EffectTest, ACycleInTheGraphDrawsNothingInsteadOfRecursingForever) {
  CComPtr<ID2D1Effect> a = Effect(CLSID_D2D1Premultiply), b = Effect(CLSID_D2D1Premultiply);
  a->SetInputEffect(0, b);
  b->SetInputEffect(0, a);
  std::vector<Bgra> out = DrawEffect(a, 2, 2);
  for (const Bgra& p : out) EXPECT_EQ(p, (Bgra{0, 0, 0, 0}));
  b->SetInput(0, nullptr);  // break the cycle so both are freed
}

// Areas of a few hundred pixels a side are drawn in bands; bands, worker counts and a cropped
// draw all give the pixels of one whole draw.
TEST_F(EffectTest, BandedDrawsMatchCroppedDrawsAndThreadCounts) {
  const UINT32 w = 320, h = 240;
  CComPtr<ID2D1Bitmap1> a = Pixels(w, h, Noise(w * h, 11)), b = Pixels(w, h, Noise(w * h, 13));
  CComPtr<ID2D1Effect> blur = Effect(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, a);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 2.0f);
  CComPtr<ID2D1Effect> blend = Effect(CLSID_D2D1Blend);
  blend->SetInputEffect(0, blur);
  blend->SetInput(1, b);
  blend->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_SCREEN));
  // Scales whose bands share their columns' taps, with either border: their output reaches past
  // the drawn area (hard: cleared outside the scaled input) or fades out (soft).
  auto scale = [&](float s, D2D1_BORDER_MODE border) {
    CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Scale);
    fx->SetInput(0, a);
    fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{s, s});
    fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
    fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, static_cast<UINT32>(border));
    return fx;
  };
  struct {
    const char* what;
    CComPtr<ID2D1Effect> fx;
  } cases[] = {{"blend of blur", blend},
               {"shrinking scale, hard", scale(0.85f, D2D1_BORDER_MODE_HARD)},
               {"growing scale, soft", scale(1.3f, D2D1_BORDER_MODE_SOFT)}};
  D2D1_RECT_F part{101, 57, 181, 137};
  D2D1_POINT_2F origin{0, 0};
  for (const auto& c : cases) {
    OrvaneD2DSetThreadCount(1);
    std::vector<Bgra> one = DrawEffect(c.fx, w, h);
    OrvaneD2DSetThreadCount(3);
    EXPECT_EQ(one, DrawEffect(c.fx, w, h)) << c.what;
    std::vector<Bgra> cut = DrawEffect(c.fx, 80, 80, &origin, &part);
    for (int y = 0; y < 80; ++y)
      for (int x = 0; x < 80; ++x)
        ASSERT_EQ(cut[y * 80 + x], one[(y + 57) * w + (x + 101)]) << c.what << " at " << x << "," << y;
  }
  OrvaneD2DSetThreadCount(0);
}

// A linear scale works its columns four outputs at a time, both taps of each loaded at once where
// they are neighbours: a ramp comes out as the ramp at each output's source position, enlarged and
// reduced, with either border; and a part of the scale starting at any column (so that the fours
// fall on other outputs, those by the edges among them) gives the bytes of the whole there.
TEST_F(EffectTest, ALinearScaleOfARampGivesTheRampFromAnyColumn) {
  const UINT32 w = 256, h = 3;
  std::vector<Bgra> px(w * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) px[y * w + x] = Bgra{static_cast<uint8_t>(x), static_cast<uint8_t>(255 - x), 90, 255};
  CComPtr<ID2D1Bitmap1> ramp = Pixels(w, h, px);
  for (float s : {0.908f, 1.1f, 2.0f})
    for (UINT32 border : {D2D1_BORDER_MODE_SOFT, D2D1_BORDER_MODE_HARD}) {
      CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Scale);
      fx->SetInput(0, ramp);
      fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{s, 1.0f});
      fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_LINEAR));
      fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, border);
      const UINT32 ow = static_cast<UINT32>(w * s);
      const std::vector<Bgra> whole = DrawEffect(fx, ow, h);
      int off = 0;
      for (UINT32 x = 0; x < ow; ++x) {
        const float u = (x + 0.5f) / s - 0.5f;  // where output x samples the ramp
        if (u < 0.5f || u > 254.5f) continue;  // the border's share
        const Bgra& p = whole[ow + x];  // the middle row
        off += std::abs(p[0] - std::lround(u)) > 1 || std::abs(p[1] - std::lround(255 - u)) > 1 || p[2] != 90;
      }
      EXPECT_EQ(off, 0) << s << ", border " << border;
      for (UINT32 from : {1u, 2u, 3u}) {
        const D2D1_RECT_F part{static_cast<float>(from), 0, static_cast<float>(ow), static_cast<float>(h)};
        const std::vector<Bgra> cut = DrawEffect(fx, ow - from, h, nullptr, &part);
        int wrong = 0;
        for (UINT32 y = 0; y < h; ++y)
          for (UINT32 x = 0; x + from < ow; ++x) wrong += cut[y * (ow - from) + x] != whole[y * ow + x + from];
        EXPECT_EQ(wrong, 0) << s << ", border " << border << ", from " << from;
      }
    }
}

// A scale reading a large 8-bit picture converts, band by band, the rows each band of its output
// reads, instead of the whole part of the picture at once: the bytes of the same scale reading
// the picture's floats made whole (through an arithmetic composite taking it as it is). The scale
// is drawn as it is beside a wide blur of it, so that the drawing makes the scale whole.
TEST_F(EffectTest, AScaleOfALargePictureConvertsTheRowsEachBandReads) {
  const UINT32 w = 1200, h = 900;
  CComPtr<ID2D1Bitmap1> a = Pixels(w, h, Noise(w * h, 31));
  CComPtr<ID2D1Effect> same = Effect(CLSID_D2D1ArithmeticComposite);
  same->SetInput(0, a);
  same->SetInput(1, a);
  same->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 1.0f, 0.0f, 0.0f});
  const struct {
    float s;
    UINT32 mode, border;
  } cases[] = {{0.908f, D2D1_SCALE_INTERPOLATION_MODE_LINEAR, D2D1_BORDER_MODE_SOFT},
               {0.5f, D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, D2D1_BORDER_MODE_HARD},
               {1.1f, D2D1_SCALE_INTERPOLATION_MODE_CUBIC, D2D1_BORDER_MODE_HARD}};
  for (const auto& c : cases)
    for (UINT32 threads : {1u, 4u}) {
      OrvaneD2DSetThreadCount(threads);
      CComPtr<ID2D1Effect> direct = Effect(CLSID_D2D1Scale), whole = Effect(CLSID_D2D1Scale);
      direct->SetInput(0, a);
      whole->SetInputEffect(0, same);
      for (ID2D1Effect* fx : {direct.p, whole.p}) {
        fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{c.s, c.s});
        fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, c.mode);
        fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, c.border);
      }
      auto blurred = [&](ID2D1Effect* scale) {
        CComPtr<ID2D1Effect> blur = Effect(CLSID_D2D1GaussianBlur), scaleBeside = Effect(CLSID_D2D1ArithmeticComposite);
        blur->SetInputEffect(0, scale);
        blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 40.0f);
        scaleBeside->SetInputEffect(0, scale);
        scaleBeside->SetInputEffect(1, blur);
        scaleBeside->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 1.0f, 0.0f, 0.0f});
        return scaleBeside;
      };
      const UINT32 ow = static_cast<UINT32>(std::ceil(w * c.s)), oh = static_cast<UINT32>(std::ceil(h * c.s));
      EXPECT_EQ(DrawEffect(blurred(direct), ow, oh), DrawEffect(blurred(whole), ow, oh)) << c.s << " on " << threads
                                                                                         << " threads";
    }
  OrvaneD2DSetThreadCount(0);
}

// A scale's pixels come only from the input pixels its taps weigh: an infinite pixel in the
// picture's first corner leaves every pixel beyond its taps' reach as it is, the far edges that
// fade out (soft) or end (hard) included.
TEST_F(EffectTest, AScaleReadsOnlyThePixelsItsTapsWeigh) {
  const UINT32 w = 40, h = 30;
  std::vector<float> finite(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < finite.size(); ++i) finite[i] = (i % 4 == 3) ? 1.0f : static_cast<float>((i * 37) % 101) / 100.0f;
  std::vector<float> infinite = finite;
  infinite[0] = infinite[1] = infinite[2] = INFINITY;
  auto bitmap = [&](const std::vector<float>& px) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_R32G32B32A32_FLOAT, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                  D2D1_BITMAP_OPTIONS_NONE, nullptr};
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, px.data(), w * 16, &props, &b));
    return b;
  };
  CComPtr<ID2D1Bitmap1> plain = bitmap(finite), spoilt = bitmap(infinite);
  const struct {
    float s;
    UINT32 mode, border;
  } cases[] = {{0.908f, D2D1_SCALE_INTERPOLATION_MODE_LINEAR, D2D1_BORDER_MODE_SOFT},
               {0.5f, D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, D2D1_BORDER_MODE_HARD},
               {0.7f, D2D1_SCALE_INTERPOLATION_MODE_CUBIC, D2D1_BORDER_MODE_SOFT},
               {1.3f, D2D1_SCALE_INTERPOLATION_MODE_LINEAR, D2D1_BORDER_MODE_SOFT}};
  const UINT32 reach = 8;  // output pixels past which no tap reaches the first corner
  for (const auto& c : cases) {
    std::vector<Bgra> drawn[2];
    for (int i = 0; i < 2; ++i) {
      CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Scale);
      fx->SetInput(0, i ? spoilt : plain);
      fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{c.s, c.s});
      fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, c.mode);
      fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, c.border);
      drawn[i] = DrawEffect(fx, w * 2, h * 2);
    }
    for (UINT32 y = 0; y < h * 2; ++y)
      for (UINT32 x = y < reach ? reach : 0; x < w * 2; ++x)
        ASSERT_EQ(drawn[1][y * w * 2 + x], drawn[0][y * w * 2 + x]) << c.s << " at " << x << "," << y;
  }
}

// A scale by one (nearest or linear, centre at the origin) is its input unchanged: resampled on
// the reference paths, handed on by a drawing's plan otherwise. Either way the same bytes as the
// input drawn itself, whether it reads a bitmap or an effect, whole or in part, alone or beside
// its own input in a blend.
TEST_F(EffectTest, ScaleByOneGivesItsInputUnchanged) {
  const UINT32 w = 96, h = 64;
  CComPtr<ID2D1Bitmap1> a = Pixels(w, h, Noise(w * h, 21));
  CComPtr<ID2D1Effect> blur = Effect(CLSID_D2D1GaussianBlur);
  blur->SetInput(0, a);
  blur->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 1.5f);
  // `of` blended with the scale's input.
  auto beside = [&](ID2D1Image* of, bool ofBitmap) {
    CComPtr<ID2D1Effect> fx = Effect(CLSID_D2D1Blend);
    fx->SetInput(0, of);
    if (ofBitmap) fx->SetInput(1, a);
    else fx->SetInputEffect(1, blur);
    fx->SetValue(D2D1_BLEND_PROP_MODE, static_cast<UINT32>(D2D1_BLEND_MODE_DIFFERENCE));
    return fx;
  };
  D2D1_RECT_F part{17, 9, 61, 50};
  D2D1_POINT_2F origin{0, 0};
  for (BOOL reference : {TRUE, FALSE})
    for (UINT32 mode : {D2D1_SCALE_INTERPOLATION_MODE_NEAREST_NEIGHBOR, D2D1_SCALE_INTERPOLATION_MODE_LINEAR})
      for (UINT32 border : {D2D1_BORDER_MODE_SOFT, D2D1_BORDER_MODE_HARD})
        for (bool ofBitmap : {true, false}) {
          OrvaneD2DSetReferencePaths(reference);
          CComPtr<ID2D1Effect> scale = Effect(CLSID_D2D1Scale);
          if (ofBitmap) scale->SetInput(0, a);
          else scale->SetInputEffect(0, blur);
          scale->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, mode);
          scale->SetValue(D2D1_SCALE_PROP_BORDER_MODE, border);
          CComPtr<ID2D1Image> input;
          if (ofBitmap) input = static_cast<ID2D1Image*>(a.p);
          else blur->GetOutput(&input);
          const std::string what = std::string(reference ? "reference" : "plan") + " mode " + std::to_string(mode) +
                                   " border " + std::to_string(border) + (ofBitmap ? " of a bitmap" : " of a blur");
          EXPECT_EQ(DrawEffect(scale, w, h), Draw(input, w, h)) << what;
          EXPECT_EQ(DrawEffect(scale, 44, 41, &origin, &part), Draw(input, 44, 41, &origin, &part)) << what;
          CComPtr<ID2D1Image> scaled;
          scale->GetOutput(&scaled);
          EXPECT_EQ(DrawEffect(beside(scaled, ofBitmap), w, h), DrawEffect(beside(input, ofBitmap), w, h)) << what;
        }
  OrvaneD2DSetReferencePaths(FALSE);
}
