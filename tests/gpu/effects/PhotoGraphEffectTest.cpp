// The photo effects drawn through the renderer on small synthetic pictures: add solid colour, the
// colour filter with the looks' textures, the local tone map and LCE, and the adjustment layers'
// chains of them.
#include <cmath>
#include <functional>
#include <map>

#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "D2DEffectAddSolidColor.h"
#include "D2DEffectDehaze.h"
#include "D2DEffectDehazeClarity.h"
#include "D2DEffectDenoise.h"
#include "D2DEffectLCE.h"
#include "D2DEffectLocalToneMap.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectSkinTune.h"
#include "D2DTransformDehazeClarity.h"
#include "D2DTransformDenoiseNLM.h"
#include "D2DTransformDenoiseSWA.h"
#include "D2DTransformHybridSmooth.h"
#include "Direct2DContextWrapper.h"
#include "PhotoEffectLooks.h"
#include "PhotoEffectResourceSource.h"
#include "EffectDrawTest.h"

namespace {

// Straight RGB floats, three per pixel, rows top first.
struct PhotoGraphImage {
  // The pixel at x, y starts at index (y * w + x) * 3. The values are plain floats and are not
  // clamped here; Run limits them when it converts to bytes.
  int w = 0, h = 0;
  std::vector<float> rgb;
  // The callback is called once per pixel, row by row from the top and left to right. Run relies
  // on that order when it appends the alphas from inside its callback.
  PhotoGraphImage(int width, int height, const std::function<void(int, int, float*)>& fill)
      : w(width), h(height), rgb(static_cast<size_t>(width) * height * 3) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) fill(x, y, &rgb[(static_cast<size_t>(y) * w + x) * 3]);
  }
  // Points at three consecutive floats. The coordinates are not checked, so callers have to stay
  // inside the picture.
  const float* At(int x, int y) const { return &rgb[(static_cast<size_t>(y) * w + x) * 3]; }
  // The three weights add up to 1, so a grey pixel's luminance is its own value and can be
  // compared directly with the greys used in the tests.
  float Luma(int x, int y) const {
    const float* c = At(x, y);
    return 0.299f * c[0] + 0.587f * c[1] + 0.114f * c[2];
  }
};

// Both pictures must have the same size: the loop counts the values of the first and reads the
// second at the same index.
float PhotoGraphMaxDifference(const PhotoGraphImage& a, const PhotoGraphImage& b) {
  float worst = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) worst = std::max(worst, std::fabs(a.rgb[i] - b.rgb[i]));
  return worst;
}

// Luminance mean and variance over [x0, x1) x [y0, y1).
void PhotoGraphStats(const PhotoGraphImage& image, int x0, int x1, int y0, int y1, float& mean, float& variance) {
  // The sums are kept in double because the variance is a small difference of two larger numbers.
  // The window must not be empty, as both results are divided by n.
  double sum = 0, squares = 0;
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x, ++n) {
      const double l = image.Luma(x, y);
      sum += l;
      squares += l * l;
    }
  mean = static_cast<float>(sum / n);
  variance = static_cast<float>(squares / n - (sum / n) * (sum / n));
}

// A photo-like test picture: gradients and a little texture.
void PhotoGraphScene(int x, int y, float* c) {
  // At 64 x 48 the channels stay inside 0 to 1: red runs from 0.15 to at most 0.8, green from 0.2
  // to 0.7, and blue falls from 0.7 to 0.3. Nothing is clipped on the way to bytes, so a neutral
  // effect can be compared directly.
  c[0] = 0.15f + 0.6f * x / 63.0f + 0.05f * ((x * 7 + y * 3) % 5) / 4.0f;
  c[1] = 0.2f + 0.5f * y / 47.0f;
  c[2] = 0.7f - 0.4f * x / 63.0f;
}

// A fixed pseudo-random value in [-1, 1] per pixel and channel.
float PhotoGraphNoise(int x, int y, int c) {
  // The value is computed from the coordinates and not drawn from a sequence, so it does not
  // depend on the order in which pixels are filled. Mixing in the channel makes the noise coloured
  // unless a caller passes a fixed channel.
  uint32_t h = static_cast<uint32_t>(x) * 73856093u ^ static_cast<uint32_t>(y) * 19349663u ^ static_cast<uint32_t>(c) * 83492791u;
  h ^= h >> 13;
  h *= 0x5bd1e995u;
  h ^= h >> 15;
  // The low 16 bits are used: 0 maps to -1 and 65535 maps to exactly 1.
  return (h & 0xffff) / 32767.5f - 1.0f;
}

// The first column of row y whose luminance passes the middle of the step from 0.25 to 0.75.
int PhotoGraphEdgeColumn(const PhotoGraphImage& image, int y) {
  // A row that never passes 0.5 gives the picture's width, which the checks around column 32
  // reject.
  for (int x = 0; x < image.w; ++x)
    if (image.Luma(x, y) > 0.5f) return x;
  return image.w;
}

// Adds float pictures on top of the base class, which draws 8-bit BGRA pixels. A test makes an
// effect, sets its properties and calls Run, possibly several times on the same effect to see a
// changed property take hold.
class PhotoGraphEffectTest : public EffectDrawTest {
 protected:
  // The picture drawn opaque through the effect; straight RGB back (and the alphas in `alpha`).
  // With `part`, only that rectangle of the output is drawn (the result has its size).
  PhotoGraphImage Run(ID2D1Effect* effect, const PhotoGraphImage& in, std::vector<uint8_t>* alpha = nullptr,
                      const D2D1_RECT_L* part = nullptr) {
    const UINT32 w = static_cast<UINT32>(in.w), h = static_cast<UINT32>(in.h);
    std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
    // The bytes are in blue, green, red, alpha order, hence the index 2 - c. Rounding to 8 bits
    // moves a value by up to half a level, 0.5 becoming 128/255, so the tests compare with a
    // tolerance of about one level. With alpha 255 premultiplied and straight colours are the
    // same.
    for (size_t i = 0; i < px.size(); ++i) {
      for (int c = 0; c < 3; ++c)
        px[i][2 - c] = static_cast<uint8_t>(std::lround(std::clamp(in.rgb[3 * i + c], 0.0f, 1.0f) * 255.0f));
      px[i][3] = 255;
    }
    D2D1_RECT_F area{};
    if (part)
      area = D2D1_RECT_F{static_cast<float>(part->left), static_cast<float>(part->top), static_cast<float>(part->right),
                         static_cast<float>(part->bottom)};
    // A null rectangle asks the base class for the whole picture, and otherwise it returns as many
    // pixels as the rectangle holds.
    const std::vector<EffectDrawBgra> drawn = EffectDrawTest::Run(effect, w, h, px, part ? &area : nullptr);
    const int ow = part ? part->right - part->left : in.w;
    const int oh = part ? part->bottom - part->top : in.h;
    if (alpha) alpha->clear();
    // The callback runs inside the constructor, so `alpha` is complete when Run returns. Drawn
    // colours are premultiplied and are divided by their alpha; a pixel with alpha 0 becomes
    // black, which avoids a division by zero.
    return PhotoGraphImage(ow, oh, [&](int x, int y, float* c) {
      const EffectDrawBgra& p = drawn[static_cast<size_t>(y) * ow + x];
      for (int k = 0; k < 3; ++k) c[k] = p[3] ? std::min(1.0f, p[2 - k] / static_cast<float>(p[3])) : 0.0f;
      if (alpha) alpha->push_back(p[3]);
    });
  }
  CDirect2DContextWrapper* Wrapper() { return m_wrapper.get(); }
};

}  // namespace

TEST_F(PhotoGraphEffectTest, AddSolidColorAddsTheColourTimesItsAlpha) {
  CComPtr<ID2D1Effect> e = Make<CD2DEffectAddSolidColor>();
  ASSERT_NE(e, nullptr);
  const PhotoGraphImage scene(64, 48, PhotoGraphScene);
  // Alpha 0 (the values at creation) leaves the picture.
  EXPECT_LE(PhotoGraphMaxDifference(Run(e, scene), scene), 1.0f / 255.0f + 1e-4f);
  // The green slot is left alone, and the green check below shows that it adds nothing.
  e->SetValue(CD2DEffectAddSolidColor::kRedSlot, 0.5f);
  e->SetValue(CD2DEffectAddSolidColor::kBlueSlot, 1.0f);
  e->SetValue(CD2DEffectAddSolidColor::kAlphaSlot, 0.3f);
  const PhotoGraphImage out = Run(e, scene);
  // The expected values start from the scene rounded to bytes, as Run feeds it in. Red gains 0.5 x
  // 0.3 = 0.15 and blue gains 0.3, which brings its largest value, 0.7, right up to the limit of
  // 1.
  for (int y = 0; y < 48; y += 7)
    for (int x = 0; x < 64; x += 9) {
      const float* s = scene.At(x, y);
      const float* o = out.At(x, y);
      EXPECT_NEAR(o[0], std::min(1.0f, std::round(s[0] * 255) / 255 + 0.15f), 1.5f / 255) << x << "," << y;
      EXPECT_NEAR(o[1], std::round(s[1] * 255) / 255, 1.0f / 255) << x << "," << y;
      EXPECT_NEAR(o[2], std::min(1.0f, std::round(s[2] * 255) / 255 + 0.3f), 1.5f / 255) << x << "," << y;
    }
}

TEST_F(PhotoGraphEffectTest, ColorFilterMapsAGreyRampThroughEachLook) {
  CPhotoEffectResourceSource catalogue;
  // Grey rises by 1/63 per column, from 0 in the first to 1 in the last. Both rows are alike, so
  // the check may read row 1 of the output against row 0 of the input.
  const PhotoGraphImage ramp(64, 2, [](int x, int, float* c) { c[0] = c[1] = c[2] = x / 63.0f; });
  for (int i = 0; i < CPhotoEffectResourceSource::LookCount; ++i) {
    const int32_t id = catalogue.GetEntry(i).lutResourceId;
    const PhotoEffectLookDescription* look = FindPhotoEffectLookDescription(id);
    ASSERT_NE(look, nullptr);
    CComPtr<ID2D1Effect> e = Make<CD2DEffectPhotoEffect>();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SetValue(0, static_cast<UINT32>(id)), S_OK);
    // Reading the property back shows that the id itself was stored, before the drawing shows that
    // the look was found.
    EXPECT_EQ(e->GetValue<UINT32>(0), static_cast<UINT32>(id));
    const PhotoGraphImage out = Run(e, ramp);
    for (int x = 0; x < 64; ++x) {
      float want[3];
      const float* in = ramp.At(x, 0);
      EvaluatePhotoEffectLook(*look, in, want);
      // Three levels of tolerance cover the byte rounding on the way in and out and the 8-bit
      // table, which the formula in EvaluatePhotoEffectLook does not have.
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.At(x, 1)[c], want[c], 3.0f / 255) << look->name << " " << x << " " << c;
    }
  }
}

TEST_F(PhotoGraphEffectTest, ColorFilterWithoutALookDrawsNothingAndTraces) {
  // ColorLUTID 0 (the value at creation) and an id without a PNG resource.
  for (UINT32 id : {0u, 8843u}) {
    CComPtr<ID2D1Effect> e = Make<CD2DEffectPhotoEffect>();
    ASSERT_NE(e, nullptr);
    e->SetValue(0, id);
    // Clearing the traces first means that the message checked below must come from this draw. The
    // alpha of 0 shows that no pixel was written, as the input itself is opaque.
    Traces().clear();
    std::vector<uint8_t> alpha;
    Run(e, PhotoGraphImage(8, 4, PhotoGraphScene), &alpha);
    EXPECT_EQ(alpha[0], 0) << id;
    EXPECT_TRUE(Traced(u"CD2DEffectPhotoEffect::SetDrawInfo")) << id;
  }
  // A look changed after drawing is the one drawn next.
  CComPtr<ID2D1Effect> e = Make<CD2DEffectPhotoEffect>();
  const PhotoGraphImage grey(4, 2, [](int, int, float* c) { c[0] = c[1] = c[2] = 0.5f; });
  float sepia[3], mono[3];
  const float half[3] = {0.5f, 0.5f, 0.5f};
  EvaluatePhotoEffectLook(*FindPhotoEffectLookDescription(8859), half, sepia);
  EvaluatePhotoEffectLook(*FindPhotoEffectLookDescription(8844), half, mono);
  // The same effect is drawn with two looks in a row, so a texture kept from the first drawing
  // would show in the second.
  e->SetValue(0, 8859u);
  EXPECT_NEAR(Run(e, grey).At(1, 1)[0], sepia[0], 3.0f / 255);
  e->SetValue(0, 8844u);
  const PhotoGraphImage second = Run(e, grey);
  for (int c = 0; c < 3; ++c) EXPECT_NEAR(second.At(1, 1)[c], mono[c], 3.0f / 255) << c;
  // The value is two bytes long while the property holds four. The size alone makes the call fail.
  const uint16_t two = 1;
  EXPECT_EQ(e->SetValue(0, two), E_INVALIDARG);
}

// Effects made afresh for every frame share the textures of the looks last shown; an effect
// moved to another look takes that look's texture and leaves the shared one as it was, also
// when more looks are shown than are kept.
TEST_F(PhotoGraphEffectTest, ColorFilterLooksStayTheirOwnAcrossEffects) {
  const PhotoGraphImage scene(24, 6, PhotoGraphScene);
  const UINT32 looks[] = {8853u, 8859u, 8844u, 8846u, 8861u, 8850u};
  // Makes a new effect, draws it once and drops it, as happens when effects are rebuilt for every
  // frame.
  auto fresh = [&](UINT32 id) {
    CComPtr<ID2D1Effect> e = Make<CD2DEffectPhotoEffect>();
    EXPECT_EQ(e->SetValue(0, id), S_OK);
    return Run(e, scene);
  };
  // The images are inserted with emplace and read with at, because PhotoGraphImage has no default
  // constructor and operator[] would need one.
  std::map<UINT32, PhotoGraphImage> first;
  for (UINT32 id : looks) first.emplace(id, fresh(id));
  // Two of the looks must differ visibly. If they drew alike, the exact comparisons that follow
  // could not tell one look's texture from another's.
  EXPECT_GT(PhotoGraphMaxDifference(first.at(8853u), first.at(8859u)), 0.05f);
  // One effect through every look; the look it left is still drawn as itself by a new effect.
  CComPtr<ID2D1Effect> moving = Make<CD2DEffectPhotoEffect>();
  for (size_t i = 0; i < std::size(looks); ++i) {
    ASSERT_EQ(moving->SetValue(0, looks[i]), S_OK);
    // The difference must be exactly 0, since the same look on the same input has to give the same
    // bytes however the effect came to it.
    EXPECT_EQ(PhotoGraphMaxDifference(Run(moving, scene), first.at(looks[i])), 0.0f) << looks[i];
    if (i > 0) {
      EXPECT_EQ(PhotoGraphMaxDifference(fresh(looks[i - 1]), first.at(looks[i - 1])), 0.0f) << looks[i - 1];
    }
  }
  // A last pass in the original order, after the moving effect has been through all six looks.
  for (UINT32 id : looks) EXPECT_EQ(PhotoGraphMaxDifference(fresh(id), first.at(id)), 0.0f) << id;
}

TEST_F(PhotoGraphEffectTest, LocalToneMapKeepsFlatAreasAndEdgesAtAnyRadius) {
  // A flat left half and a flat right half: the smooth keeps both and the step between them.
  const PhotoGraphImage step(64, 48, [](int x, int, float* c) { c[0] = c[1] = c[2] = x < 32 ? 0.2f : 0.8f; });
  for (float radius : {4.0f, 8.0f, 200.0f}) {  // 200: drawn at half size and scaled back
    CComPtr<ID2D1Effect> e = Make<CD2DEffectLocalToneMap>();
    ASSERT_NE(e, nullptr);
    // A new effect is made for every radius, so no state from one radius carries over to the next.
    e->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, radius);
    std::vector<uint8_t> alpha;
    const PhotoGraphImage out = Run(e, step, &alpha);
    EXPECT_EQ(alpha[24 * 64 + 1], 255) << radius;  // the output keeps the input's size
    EXPECT_EQ(alpha[24 * 64 + 62], 255) << radius;
    // This holds at every radius, including 200: the dark side has to stay darker than the light
    // side.
    EXPECT_LT(out.Luma(10, 24), out.Luma(53, 24)) << radius;
    if (radius > 100.0f) continue;  // wider than the picture itself: everything is its neighbourhood
    EXPECT_NEAR(out.Luma(10, 24), 0.2f, 2.0f / 255) << radius;
    EXPECT_NEAR(out.Luma(53, 24), 0.8f, 2.0f / 255) << radius;
    // Columns 28 and 36 lie four columns from the step at 32. Bounds of 0.3 and 0.7 around levels
    // of 0.2 and 0.8 show that the step is not blurred away.
    EXPECT_LT(out.Luma(28, 24), 0.3f) << radius;
    EXPECT_GT(out.Luma(36, 24), 0.7f) << radius;
  }
  CComPtr<ID2D1Effect> e = Make<CD2DEffectLocalToneMap>();
  // The untouched property gives the default, 64. A radius below 1 is accepted and raised to 1,
  // whereas a level count of 0 is refused and leaves the default of 4 in place.
  EXPECT_FLOAT_EQ(e->GetValue<float>(CD2DEffectLocalToneMap::kRadiusProperty), 64.0f);
  e->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, 0.5f);
  EXPECT_FLOAT_EQ(e->GetValue<float>(CD2DEffectLocalToneMap::kRadiusProperty), 1.0f);
  EXPECT_EQ(e->SetValue(CD2DEffectLocalToneMap::kMultiscaleLevelsProperty, 0u), E_INVALIDARG);
  EXPECT_EQ(e->GetValue<UINT32>(CD2DEffectLocalToneMap::kMultiscaleLevelsProperty), 4u);
}

TEST_F(PhotoGraphEffectTest, HybridSmoothAsksItsBlurredInputForTheRadius) {
  CComPtr<CD2DTransformHybridSmooth> t(new CD2DTransformHybridSmooth(nullptr));
  // The rectangle of the blurred input grows by the radius rounded up to whole pixels: 2.3 becomes
  // 3, so left 10 turns into 7 and right 110 into 113. The first input is read at the output pixel
  // itself and keeps its rectangle.
  t->SetRadius(2.3f);
  const D2D1_RECT_L out{10, 10, 110, 60};
  D2D1_RECT_L in[2];
  ASSERT_EQ(t->MapOutputRectToInputRects(&out, in, 2), S_OK);
  EXPECT_EQ(in[0].left, 10);
  EXPECT_EQ(in[0].bottom, 60);
  EXPECT_EQ(in[1].left, 7);
  EXPECT_EQ(in[1].top, 7);
  EXPECT_EQ(in[1].right, 113);
  EXPECT_EQ(in[1].bottom, 63);
  // The transform has two inputs, and any other count of rectangles is an error.
  EXPECT_EQ(t->MapOutputRectToInputRects(&out, in, 1), E_INVALIDARG);
  t->SetRadius(0.5f);
  EXPECT_FLOAT_EQ(t->GetRadius(), 1.0f);
}

TEST_F(PhotoGraphEffectTest, LCEIsNeutralAtZeroAndRaisesLocalContrast) {
  CComPtr<ID2D1Effect> e = Make<CD2DEffectLCE>();
  ASSERT_NE(e, nullptr);
  // Property 7 is the image size, from which the smoothing radius is derived. Properties 0 and 1
  // are still untouched, so the first drawing has to be neutral.
  e->SetValue(7, D2D1_VECTOR_2F{64.0f, 48.0f});
  const PhotoGraphImage scene(64, 48, PhotoGraphScene);
  EXPECT_LE(PhotoGraphMaxDifference(Run(e, scene), scene), 1.0f / 255.0f + 1e-4f);
  // The equaliser values are kept but change nothing.
  EXPECT_EQ(e->SetValue(4, 0.5f), S_OK);
  EXPECT_FLOAT_EQ(e->GetValue<float>(4), 0.5f);
  EXPECT_LE(PhotoGraphMaxDifference(Run(e, scene), scene), 1.0f / 255.0f + 1e-4f);

  // A low-contrast checker about mid grey.
  const PhotoGraphImage pattern(64, 48, [](int x, int y, float* c) {
    // Squares of two pixels at 0.47 and 0.53: detail much finer than the smoothing, and so the
    // local contrast that LCE should raise.
    c[0] = c[1] = c[2] = ((x / 2 + y / 2) % 2) ? 0.53f : 0.47f;
  });
  e->SetValue(0, 0.25f);
  e->SetValue(1, 0.25f);
  const PhotoGraphImage out = Run(e, pattern);
  float meanBefore, before, meanAfter, after;
  PhotoGraphStats(pattern, 8, 56, 8, 40, meanBefore, before);
  PhotoGraphStats(out, 8, 56, 8, 40, meanAfter, after);
  // The variance has to grow by half while the mean stays within 0.05, so contrast is gained on
  // both sides of the grey and not by brightening the picture.
  EXPECT_GT(after, before * 1.5f);
  EXPECT_NEAR(meanAfter, meanBefore, 0.05f);

  // Values out of range are limited and not refused: 2 becomes 1, -3 becomes -1 and NaN becomes 0,
  // and the call still succeeds.
  struct Case {
    UINT32 index;
    float set, expected;
  } cases[] = {{0, 2.0f, 1.0f}, {1, std::nanf(""), 0.0f}, {2, -3.0f, -1.0f}, {6, 0.75f, 0.75f}};
  for (const Case& c : cases) {
    EXPECT_EQ(e->SetValue(c.index, c.set), S_OK);
    EXPECT_FLOAT_EQ(e->GetValue<float>(c.index), c.expected) << c.index;
  }
  EXPECT_EQ(e->SetValue(7, 1.0f), E_INVALIDARG);  // ImageSize takes 8 bytes
  // The refused call leaves the stored size as it was.
  EXPECT_EQ(e->GetValue<D2D1_VECTOR_2F>(7).x, 64.0f);
}

TEST_F(PhotoGraphEffectTest, ThinBrightLinesInTheDarkStayLitThroughTheSmoothingEffects) {
  // Lines at x = 5, 28, ... in a picture wide enough that the smooth's widest blur spreads them
  // thin: every sample lies far from a line's pixels, and the smooth must still have weights to
  // divide by, or the lines and all their blurs reach turn black.
  const int W = 960, H = 160, count = (W - 5 + 22) / 23;
  const PhotoGraphImage lines(W, H, [](int x, int, float* c) { c[0] = c[1] = c[2] = x % 23 == 5 ? 1.0f : 0.04f; });
  // Index 0 is LCE and index 1 is dehaze. The loop below relies on that order when it picks the
  // lower bound for the dark pixels.
  std::vector<CComPtr<ID2D1Effect>> effects;
  effects.push_back(Make<CD2DEffectLCE>());
  effects.back()->SetValue(0, 0.25f), effects.back()->SetValue(1, 0.25f);
  effects.back()->SetValue(7, D2D1_VECTOR_2F{float(W), float(H)});
  effects.push_back(Make<CD2DEffectDehaze>());
  effects.back()->SetValue(CD2DEffectDehaze::kAmountProperty, 0.6f);
  effects.back()->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{float(W), float(H)});
  // Both settings of the switch are drawn with the same effects. FALSE comes last, so the switch
  // is off when the test ends.
  for (BOOL reference : {TRUE, FALSE})
    for (size_t i = 0; i < effects.size(); ++i) {
      ASSERT_NE(effects[i], nullptr);
      OrvaneD2DSetReferencePaths(reference);
      const PhotoGraphImage out = Run(effects[i], lines);
      // The lines stay bright; LCE keeps the flat dark between them, dehaze may darken it further.
      const float darkest = i == 0 ? 0.02f : 0.0f;
      // Every pixel is counted as either a line or dark ground. There are 42 lines, at x = 5 up to
      // 948, so 42 x 160 = 6720 pixels must be lit and the remaining 918 x 160 = 146880 must be
      // dark; a single pixel out of range fails.
      int dark = 0, lit = 0;
      for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
          if (x % 23 == 5) lit += out.Luma(x, y) > 0.5f;
          else dark += out.Luma(x, y) >= darkest && out.Luma(x, y) < 0.2f;
        }
      EXPECT_EQ(lit, count * H) << i << " " << reference;
      EXPECT_EQ(dark, (W - count) * H) << i << " " << reference;
    }
}

TEST_F(PhotoGraphEffectTest, PhotoEffectAndLCELayersBuildTheirChains) {
  CAdjustmentLayerPhotoEffectSettings look;
  look.m_nLookIndex = 5;  // "Madison"
  // The layers take the picture's size from this structure. At scale 1 the size arrives at the
  // effect unchanged, as the last two checks show.
  AdjustmentImageInfo info;
  info.width = 1920;
  info.height = 1080;
  info.scale = 1.0f;
  std::shared_ptr<CAdjustmentLayerEffectChain> chain = look.GetAdjustmentEffect(Wrapper(), info);
  ASSERT_NE(chain, nullptr);
  // The node count is asserted before the first node is read, because an empty chain would make
  // the index invalid.
  ASSERT_EQ(chain->nodes.size(), 1u);
  EXPECT_EQ(chain->nodes[0]->effect->GetValue<UINT32>(0), 8853u);

  CAdjustmentLayerLCESettings lce;
  chain = lce.GetAdjustmentEffect(Wrapper(), info);
  ASSERT_NE(chain, nullptr);
  ASSERT_EQ(chain->nodes.size(), 1u);
  // The pointer is borrowed from the chain's node. The chain has to stay alive while it is used.
  ID2D1Effect* effect = chain->nodes[0]->effect;
  // A new LCE layer starts with 0.25 in the first property and 0 in the second, so it changes the
  // picture before anything is set.
  EXPECT_FLOAT_EQ(effect->GetValue<float>(0), 0.25f);
  EXPECT_FLOAT_EQ(effect->GetValue<float>(1), 0.0f);
  const D2D1_VECTOR_2F size = effect->GetValue<D2D1_VECTOR_2F>(7);
  EXPECT_FLOAT_EQ(size.x, 1920.0f);
  EXPECT_FLOAT_EQ(size.y, 1080.0f);
}

TEST_F(PhotoGraphEffectTest, DenoiseSmoothsNoiseAndKeepsAStepInBothQualities) {
  const PhotoGraphImage scene(64, 48, PhotoGraphScene);
  // A noisy step: grey 0.25 left of column 32, 0.75 from it on, with noise of about 0.06.
  const PhotoGraphImage noisy(64, 48, [](int x, int y, float* c) {
    for (int k = 0; k < 3; ++k) c[k] = (x < 32 ? 0.25f : 0.75f) + 0.06f * PhotoGraphNoise(x, y, k);
  });
  // Quality 1 is drawn with non-local means and quality 0 with SWA. Both have to meet the same
  // limits.
  for (UINT32 quality : {1u, 0u}) {
    CComPtr<ID2D1Effect> e = Make<CD2DEffectDenoise>();
    ASSERT_NE(e, nullptr);
    e->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{64.0f, 48.0f});
    e->SetValue(CD2DEffectDenoise::kQualityLevelProperty, quality);
    // Both amounts are set to 0 explicitly, and the effect must then return the scene. The same
    // effect is reused with full amounts, so the change has to reach the next drawing.
    e->SetValue(CD2DEffectDenoise::kLumaAmountProperty, 0.0f);
    e->SetValue(CD2DEffectDenoise::kColorAmountProperty, 0.0f);
    EXPECT_LE(PhotoGraphMaxDifference(Run(e, scene), scene), 1.0f / 255.0f + 1e-4f) << quality;

    e->SetValue(CD2DEffectDenoise::kLumaAmountProperty, 1.0f);
    e->SetValue(CD2DEffectDenoise::kColorAmountProperty, 1.0f);
    const PhotoGraphImage out = Run(e, noisy);
    float meanBefore, before, meanAfter, after;
    // Columns 4 to 23 of the dark half stay clear of the picture's border and at least eight
    // columns away from the step, so the variance holds noise only.
    PhotoGraphStats(noisy, 4, 24, 4, 44, meanBefore, before);
    PhotoGraphStats(out, 4, 24, 4, 44, meanAfter, after);
    EXPECT_LT(after, before * 0.5f) << quality;
    EXPECT_NEAR(meanAfter, meanBefore, 0.02f) << quality;
    for (int y = 8; y < 40; y += 8) EXPECT_NEAR(PhotoGraphEdgeColumn(out, y), 32, 2) << quality << " row " << y;
  }

  CComPtr<ID2D1Effect> e = Make<CD2DEffectDenoise>();
  // Amounts are limited to 0 to 1: 1.5 becomes 1, and -0.2 and NaN both become 0, with the call
  // succeeding.
  struct Case {
    UINT32 index;
    float set, expected;
  } cases[] = {{0, 1.5f, 1.0f}, {1, -0.2f, 0.0f}, {3, std::nanf(""), 0.0f}};
  for (const Case& c : cases) {
    EXPECT_EQ(e->SetValue(c.index, c.set), S_OK);
    EXPECT_FLOAT_EQ(e->GetValue<float>(c.index), c.expected) << c.index;
  }
  EXPECT_EQ(e->GetValue<UINT32>(CD2DEffectDenoise::kQualityLevelProperty), 1u);
  // An image size with an empty level builds nothing and says so.
  Traces().clear();
  // The width of 0 is accepted as a property value, and building the graph is what fails. Quality
  // is at its default of 1, so the message comes from the non-local means branch.
  e->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{0.0f, 48.0f});
  std::vector<uint8_t> alpha;
  Run(e, PhotoGraphImage(8, 4, PhotoGraphScene), &alpha);
  EXPECT_EQ(alpha[0], 0);
  EXPECT_TRUE(Traced(u"CD2DEffectDenoise::SetGraphNLM"));
}

TEST_F(PhotoGraphEffectTest, DenoiseLevelsAskTheirWindowsAndWeighTheirStrengths) {
  CComPtr<CD2DTransformDenoiseNLM> nlm(new CD2DTransformDenoiseNLM(nullptr));
  CComPtr<CD2DTransformDenoiseSWA> swa(new CD2DTransformDenoiseSWA(nullptr));
  const D2D1_RECT_L out{0, 0, 100, 50};
  D2D1_RECT_L in;
  // The input rectangle shows how far a filter reaches. Non-local means adds 3 pixels on every
  // side, 100 + 6 = 106, and SWA adds 4, 100 + 8 = 108.
  ASSERT_EQ(nlm->MapOutputRectToInputRects(&out, &in, 1), S_OK);
  EXPECT_EQ(in.right - in.left, 106);
  EXPECT_EQ(in.bottom - in.top, 56);
  ASSERT_EQ(swa->MapOutputRectToInputRects(&out, &in, 1), S_OK);
  EXPECT_EQ(in.right - in.left, 108);
  EXPECT_EQ(in.bottom - in.top, 58);
  // Each of the two has a single input, so asking for two rectangles is refused.
  EXPECT_EQ(swa->MapOutputRectToInputRects(&out, &in, 2), E_INVALIDARG);
  nlm->SetLumaStrength(1.0f);
  float block[6];
  nlm->FillConstants(block);
  // At strength 1 the weight is 1 / (2 x 0.371^3), about 9.79, the value that DenoiseNLMWeight(1)
  // gives.
  EXPECT_NEAR(block[2], 1.0f / (2.0f * 0.371f * 0.371f * 0.371f), 1e-3f);
  swa->SetLumaStrength(1.0f);
  swa->SetColorStrength(1.0f);
  swa->FillConstants(block);
  EXPECT_FLOAT_EQ(block[0], 4.0f);
  // The factor 1.001^4 is about 1.004, so the two weights are near 0.1004 for luminance and 0.0301
  // for colour.
  EXPECT_NEAR(block[3], 0.1f * std::pow(1.001f, 4.0f), 1e-6f);
  EXPECT_NEAR(block[4], 0.03f * std::pow(1.001f, 4.0f), 1e-6f);
  EXPECT_FLOAT_EQ(block[5], 0.5f);
}

TEST_F(PhotoGraphEffectTest, DehazeRaisesTheContrastOfAHazedGradientAtEveryQuality) {
  const PhotoGraphImage scene(64, 48, PhotoGraphScene);
  // A gradient seen through white haze: its range squeezed towards white.
  const PhotoGraphImage hazed(64, 48, [](int x, int y, float* c) {
    // With a haze of 0.6 a channel keeps 0.4 of its range: red, which would run from 0.1 to 0.9,
    // runs from 0.64 to 0.96.
    const float v = 0.1f + 0.8f * x / 63.0f, haze = 0.6f;
    c[0] = v * (1 - haze) + haze;
    c[1] = (0.8f * v + 0.1f * y / 47.0f) * (1 - haze) + haze;
    c[2] = (1.0f - v) * 0.5f * (1 - haze) + haze;
  });
  for (UINT32 quality : {0u, 1u, 2u}) {
    CComPtr<ID2D1Effect> e = Make<CD2DEffectDehaze>();
    ASSERT_NE(e, nullptr);
    e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{64.0f, 48.0f});
    e->SetValue(CD2DEffectDehaze::kQualityLevelProperty, quality);
    // The amount has not been set yet, so this drawing checks that a new effect is neutral at
    // every quality.
    EXPECT_LE(PhotoGraphMaxDifference(Run(e, scene), scene), 1.0f / 255.0f + 1e-4f) << quality;
    e->SetValue(CD2DEffectDehaze::kAmountProperty, 1.0f);
    const PhotoGraphImage out = Run(e, hazed);
    float meanBefore, before, meanAfter, after;
    PhotoGraphStats(hazed, 0, 64, 0, 48, meanBefore, before);
    PhotoGraphStats(out, 0, 64, 0, 48, meanAfter, after);
    EXPECT_GT(after, before * 1.5f) << quality;
    EXPECT_LT(meanAfter, meanBefore) << quality;  // the veil of light is taken off
  }
  CComPtr<ID2D1Effect> e = Make<CD2DEffectDehaze>();
  e->SetValue(CD2DEffectDehaze::kAmountProperty, 1.3f);
  // An amount above 1 is limited to 1. The untouched quality reads 1, the middle of the three.
  EXPECT_FLOAT_EQ(e->GetValue<float>(CD2DEffectDehaze::kAmountProperty), 1.0f);
  EXPECT_EQ(e->GetValue<UINT32>(CD2DEffectDehaze::kQualityLevelProperty), 1u);
}

TEST_F(PhotoGraphEffectTest, DehazeClarityLevelsAndTheirRectangles) {
  CComPtr<ID2D1Effect> clarity = Make<CD2DEffectDehazeClarity>();
  ASSERT_NE(clarity, nullptr);
  // The default radius is 8. Unlike the dehaze amount, the clarity amount is stored as given even
  // above 1, while a level count of 0 is refused.
  EXPECT_FLOAT_EQ(clarity->GetValue<float>(CD2DEffectDehazeClarity::kRadiusProperty), 8.0f);
  clarity->SetValue(CD2DEffectDehazeClarity::kAmountProperty, 1.5f);  // not limited
  EXPECT_FLOAT_EQ(clarity->GetValue<float>(CD2DEffectDehazeClarity::kAmountProperty), 1.5f);
  EXPECT_EQ(clarity->SetValue(CD2DEffectDehazeClarity::kMultiscaleLevelsProperty, 0u), E_INVALIDARG);

  CComPtr<CD2DTransformDehazeClarity> t(new CD2DTransformDehazeClarity(nullptr));
  // Radius 2.5 is rounded up to 3 pixels. Of the three inputs only the second grows, from 10..20
  // to 7..23, while the first and third are read at the output pixel.
  t->SetRadius(2.5f);
  const D2D1_RECT_L out{10, 10, 20, 20};
  D2D1_RECT_L in[3];
  ASSERT_EQ(t->MapOutputRectToInputRects(&out, in, 3), S_OK);
  EXPECT_EQ(in[0].left, 10);
  EXPECT_EQ(in[1].left, 7);
  EXPECT_EQ(in[1].top, 7);
  EXPECT_EQ(in[1].right, 23);
  EXPECT_EQ(in[1].bottom, 23);
  EXPECT_EQ(in[2].right, 20);
  // A radius below 1 is raised to 1, so the transform never works with an empty neighbourhood.
  t->SetRadius(0.4f);
  EXPECT_FLOAT_EQ(t->GetRadius(), 1.0f);
}

TEST_F(PhotoGraphEffectTest, SkinTuneChangesSkinAndLeavesBlue) {
  // A face-toned left half with fine texture, a blue right half.
  const PhotoGraphImage picture(64, 48, [](int x, int y, float* c) {
    if (x < 32) {
      // One noise value is added to all three channels, so the texture changes brightness and
      // leaves the differences between the channels as they are.
      const float t = 0.04f * PhotoGraphNoise(x, y, 0);
      c[0] = 0.85f + t, c[1] = 0.62f + t, c[2] = 0.5f + t;
    } else {
      c[0] = 0.1f, c[1] = 0.2f, c[2] = 0.8f;
    }
  });
  CComPtr<ID2D1Effect> e = Make<CD2DEffectSkinTune>();
  ASSERT_NE(e, nullptr);
  e->SetValue(CD2DEffectSkinTune::kImageSizeProperty, D2D1_VECTOR_2F{64.0f, 48.0f});
  e->SetValue(CD2DEffectSkinTune::kRadiusProperty, 0.05f);
  // Smoothing and glow are untouched here, so the radius alone must not change the picture.
  EXPECT_LE(PhotoGraphMaxDifference(Run(e, picture), picture), 1.0f / 255.0f + 1e-4f);
  e->SetValue(CD2DEffectSkinTune::kSmoothingProperty, 1.0f);
  e->SetValue(CD2DEffectSkinTune::kGlowProperty, 1.0f);
  const PhotoGraphImage out = Run(e, picture);
  float meanBefore, before, meanAfter, after;
  // Columns 4 to 25 lie inside the skin half, at least six columns from the blue, so the border
  // between the halves does not enter the variance.
  PhotoGraphStats(picture, 4, 26, 4, 44, meanBefore, before);
  PhotoGraphStats(out, 4, 26, 4, 44, meanAfter, after);
  EXPECT_LT(after, before * 0.8f);     // smoother
  EXPECT_GT(meanAfter, meanBefore);    // brighter
  // The blue samples begin at column 40, eight columns from the border, and may move by one level
  // at full smoothing and glow.
  for (int y = 4; y < 44; y += 5)
    for (int x = 40; x < 60; x += 5)
      for (int c = 0; c < 3; ++c) EXPECT_NEAR(out.At(x, y)[c], picture.At(x, y)[c], 1.0f / 255 + 1e-4f) << x << "," << y;
  e->SetValue(CD2DEffectSkinTune::kGlowProperty, 2.0f);
  EXPECT_FLOAT_EQ(e->GetValue<float>(CD2DEffectSkinTune::kGlowProperty), 1.0f);
}

namespace {

// An effect that keeps the effect context and transform graph the renderer hands it, so that the
// graph effects can be built on them directly and their levels looked at.
CComPtr<ID2D1EffectContext> g_photoGraphContext;
// Filled by PhotoGraphKeeper::Initialize and read by Build. Both globals hold references, so
// TearDown must release them before the base class takes the device down.
CComPtr<ID2D1TransformGraph> g_photoGraphGraph;

// The count starts at 1, and Create hands that first reference to the caller. The object deletes
// itself on the last Release and is therefore always made with new.
struct PhotoGraphKeeper final : ID2D1EffectImpl {
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** ppv) override {
    *ppv = nullptr;
    // Answers for the two interfaces it implements. The result was set to null above, so a refused
    // request leaves no stale pointer with the caller.
    if (riid != IID_ID2D1EffectImpl && riid != IID_IUnknown) return E_NOINTERFACE;
    *ppv = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, because the member may not be read once the object has deleted
    // itself.
    const ULONG left = --refs;
    if (!left) delete this;
    return left;
  }
  // Runs while the renderer creates the effect. Assigning to the smart pointers takes a reference
  // on each object, which keeps both usable after this call returns.
  HRESULT STDMETHODCALLTYPE Initialize(ID2D1EffectContext* context, ID2D1TransformGraph* graph) override {
    g_photoGraphContext = context;
    g_photoGraphGraph = graph;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PrepareForRender(D2D1_CHANGE_TYPE) override { return S_OK; }
  // By Direct2D's contract this is called for effects with a variable number of inputs. The keeper
  // is registered with one fixed input.
  HRESULT STDMETHODCALLTYPE SetGraph(ID2D1TransformGraph*) override { return E_NOTIMPL; }
  static HRESULT STDMETHODCALLTYPE Create(IUnknown** out) {
    *out = new PhotoGraphKeeper();
    return S_OK;
  }
};

// Builds effect objects straight from their classes, without the renderer's ID2D1Effect around
// them, so that tests can call SetGraph and read the levels and radii it chose. SetUp obtains the
// context and graph through the keeper, and Build initialises new objects on them.
class PhotoGraphBuildTest : public PhotoGraphEffectTest {
 protected:
  void SetUp() override {
    // The base class comes first, because the factory and device context used below belong to it.
    PhotoGraphEffectTest::SetUp();
    static const GUID keeper = {0x77c0ffee, 0x1234, 0x4abc, {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x24}};
    // Direct2D requires the display name, author, category and description in an effect's
    // registration, so they are present although no test reads them.
    static const WCHAR xml[] =
        u"<?xml version = '1.0'?> <Effect> <Property name = 'DisplayName' type = 'string' value = 'Keeper'/> "
        u"<Property name = 'Author' type = 'string' value = 'Tests'/> <Property name = 'Category' type = 'string' "
        u"value = 'Tests'/> <Property name = 'Description' type = 'string' value = 'Keeps its context.'/> "
        u"<Inputs> <Input name = 'Source'/> </Inputs> </Effect>";
    ASSERT_EQ(m_factory->RegisterEffectFromString(keeper, xml, nullptr, 0, &PhotoGraphKeeper::Create), S_OK);
    // Creating the effect calls the keeper's Initialize, which fills the two globals. The next
    // line makes sure that this has happened before a test relies on them.
    ASSERT_EQ(m_dc->CreateEffect(keeper, &m_keeper), S_OK);
    ASSERT_NE(g_photoGraphContext, nullptr);
    ASSERT_EQ(CD2DEffectDehaze::Register(m_factory), S_OK);  // with the local tone map and clarity
  }
  void TearDown() override {
    // The graph holds the effects built on it (some as their own nodes), which hold the graph.
    if (g_photoGraphGraph) g_photoGraphGraph->Clear();
    // The references are given up before the base class's TearDown.
    m_keeper.Release();
    g_photoGraphGraph.Release();
    g_photoGraphContext.Release();
    PhotoGraphEffectTest::TearDown();
  }
  // A new instance of the class, initialised on the kept context and graph.
  template <class Effect>
  Effect* Build(CComPtr<IUnknown>& holder) {
    // The holder is emptied before its address is passed, since CreateInstance overwrites the
    // pointer and a reference still in it would be lost.
    holder.Release();
    EXPECT_EQ(Effect::CreateInstance(&holder), S_OK);
    // The cast goes back through ID2D1EffectImpl, the base that the IUnknown pointer stands for.
    // The returned pointer is not counted: the holder owns the object and must outlive its use.
    Effect* effect = static_cast<Effect*>(static_cast<ID2D1EffectImpl*>(holder.p));
    EXPECT_HRESULT_SUCCEEDED(effect->Initialize(g_photoGraphContext, g_photoGraphGraph));
    return effect;
  }
  CComPtr<ID2D1Effect> m_keeper;
};

}  // namespace

TEST_F(PhotoGraphBuildTest, LocalToneMapLevelsFollowRadiusAndLevelCount) {
  // Radius 200 is smoothed at half size, so its widest level is 100, and every finer one is 0.4
  // times the next: 40 and 16. One and two levels both come down to a single blur at the full
  // radius.
  struct Case {
    float radius;
    UINT32 levels;
    float scale;
    std::vector<float> radii;
  } cases[] = {
      {200.0f, 4, 0.5f, {16.0f, 40.0f, 100.0f}},
      {64.0f, 4, 1.0f, {10.24f, 25.6f, 64.0f}},
      {30.0f, 1, 1.0f, {30.0f}},
      {30.0f, 2, 1.0f, {30.0f}},
  };
  for (const Case& c : cases) {
    CComPtr<IUnknown> holder;
    CD2DEffectLocalToneMap* map = Build<CD2DEffectLocalToneMap>(holder);
    // The setters are the functions that the property system calls: they take the effect as an
    // IUnknown and the value as raw bytes, here 4 for a float, a UINT32 or an int32_t.
    ASSERT_EQ(CD2DEffectLocalToneMap::SetRadius(holder, reinterpret_cast<const BYTE*>(&c.radius), 4), S_OK);
    ASSERT_EQ(CD2DEffectLocalToneMap::SetMultiscaleLevels(holder, reinterpret_cast<const BYTE*>(&c.levels), 4), S_OK);
    const int32_t rgb = 0;
    CD2DEffectLocalToneMap::SetLuminanceMode(holder, reinterpret_cast<const BYTE*>(&rgb), 4);
    // The properties have to be set before this call, as it plans the levels from them.
    ASSERT_EQ(map->SetGraph(g_photoGraphGraph), S_OK) << c.radius;
    EXPECT_FLOAT_EQ(map->InputScale(), c.scale) << c.radius;
    ASSERT_EQ(map->Levels().size(), c.radii.size()) << c.radius << " " << c.levels;
    for (size_t i = 0; i < c.radii.size(); ++i) {
      EXPECT_NEAR(map->Levels()[i]->GetRadius(), c.radii[i], 1e-3f) << c.radius;
      EXPECT_EQ(map->Levels()[i]->GetLuminanceMode(), 0);
    }
    // A rebuild holds only the new levels.
    ASSERT_EQ(map->SetGraph(g_photoGraphGraph), S_OK);
    EXPECT_EQ(map->Levels().size(), c.radii.size());
  }
}

TEST_F(PhotoGraphBuildTest, DehazeQualityPicksToneMapAndClarity) {
  // The diagonal of 6000 x 4000 is about 7211. The tone map radius is 0.025, 0.0375 or 0.05 of it
  // for qualities 0, 1 and 2, and the clarity radius is a tenth of the tone map's. Quality 0 has
  // no clarity.
  struct Case {
    UINT32 quality;
    float toneMapRadius;
    UINT32 toneMapLevels;
    bool clarity;
    float clarityRadius;
  } cases[] = {
      {0, 180.28f, 2, false, 0.0f},
      {1, 270.42f, 3, true, 27.04f},
      {2, 360.56f, 4, true, 36.06f},
  };
  for (const Case& c : cases) {
    CComPtr<IUnknown> holder;
    CD2DEffectDehaze* dehaze = Build<CD2DEffectDehaze>(holder);
    const D2D1_VECTOR_2F size{6000.0f, 4000.0f};
    const float amount = 0.8f;
    CD2DEffectDehaze::SetImageSize(holder, reinterpret_cast<const BYTE*>(&size), 8);
    CD2DEffectDehaze::SetQualityLevel(holder, reinterpret_cast<const BYTE*>(&c.quality), 4);
    CD2DEffectDehaze::SetAmount(holder, reinterpret_cast<const BYTE*>(&amount), 4);
    ASSERT_EQ(dehaze->SetGraph(g_photoGraphGraph), S_OK) << c.quality;
    ASSERT_NE(dehaze->ToneMapEffect(), nullptr);
    // On the inner tone map, property 0 is the radius, 1 the luminance mode, which dehaze switches
    // off, and 2 the number of levels.
    EXPECT_NEAR(dehaze->ToneMapEffect()->GetValue<float>(0), c.toneMapRadius, 0.05f) << c.quality;
    EXPECT_EQ(dehaze->ToneMapEffect()->GetValue<BOOL>(1), FALSE);
    EXPECT_EQ(dehaze->ToneMapEffect()->GetValue<UINT32>(2), c.toneMapLevels);
    // At this size the second level blurs too wide to blur inside: the levels stay nodes.
    EXPECT_FALSE(dehaze->ClarityInKernel()) << c.quality;
    ASSERT_EQ(dehaze->ClarityEffect() != nullptr, c.clarity) << c.quality;
    // Without clarity there is no inner effect to read, so the remaining checks are skipped.
    if (!c.clarity) continue;
    EXPECT_NEAR(dehaze->ClarityEffect()->GetValue<float>(1), c.clarityRadius, 0.01f) << c.quality;
    // Clarity receives half of the dehaze amount, 0.8 / 2 = 0.4, and the same number of levels as
    // the tone map.
    EXPECT_FLOAT_EQ(dehaze->ClarityEffect()->GetValue<float>(0), 0.4f);
    EXPECT_EQ(dehaze->ClarityEffect()->GetValue<UINT32>(2), c.toneMapLevels);
  }
  // At 1080p every level blurs inside: the levels run in the dehaze's kernel, without the
  // clarity effect.
  for (UINT32 quality : {0u, 1u, 2u}) {
    CComPtr<IUnknown> holder;
    CD2DEffectDehaze* dehaze = Build<CD2DEffectDehaze>(holder);
    const D2D1_VECTOR_2F size{1920.0f, 1080.0f};
    CD2DEffectDehaze::SetImageSize(holder, reinterpret_cast<const BYTE*>(&size), 8);
    CD2DEffectDehaze::SetQualityLevel(holder, reinterpret_cast<const BYTE*>(&quality), 4);
    ASSERT_EQ(dehaze->SetGraph(g_photoGraphGraph), S_OK) << quality;
    // Quality 0 has no clarity at all, so it reports false here too. For the others the null
    // effect shows that the work moved into the kernel and is not done twice.
    EXPECT_EQ(dehaze->ClarityInKernel(), quality != 0) << quality;
    EXPECT_EQ(dehaze->ClarityEffect(), nullptr) << quality;
  }
}

TEST_F(PhotoGraphBuildTest, LCESmoothsATwentiethOfTheDiagonal) {
  // SetUp registers the dehaze effect, so LCE has to be registered here.
  ASSERT_EQ(CD2DEffectLCE::Register(m_factory), S_OK);
  struct Case {
    D2D1_VECTOR_2F size;
    float radius;
  } cases[] = {{{1920.0f, 1080.0f}, 110.14f}, {{1000.0f, 1000.0f}, 70.71f}};
  for (const Case& c : cases) {
    CComPtr<IUnknown> holder;
    CD2DEffectLCE* lce = Build<CD2DEffectLCE>(holder);
    CD2DEffectLCE::SetImageSize(holder, reinterpret_cast<const BYTE*>(&c.size), 8);
    ASSERT_EQ(lce->SetGraph(g_photoGraphGraph), S_OK);
    // The diagonal of 1920 x 1080 is about 2202.9 and a twentieth of it 110.14; for 1000 x 1000 it
    // is 1414.2 and 70.71.
    EXPECT_NEAR(lce->SmoothingRadius(), c.radius, 0.01f);
  }
}

TEST_F(PhotoGraphEffectTest, APartOfTheOutputIsTheWholeCroppedOnAnyThreadCount) {
  const PhotoGraphImage picture(64, 48, [](int x, int y, float* c) {
    PhotoGraphScene(x, y, c);
    // Noise gives every pixel its own value, so a crop that is off by a pixel, or a filter that
    // reads the wrong neighbours at the crop's edge, shows up in the comparison.
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + 0.05f * PhotoGraphNoise(x, y, k), 0.0f, 1.0f);
  });
  const D2D1_VECTOR_2F size{64.0f, 48.0f};
  // Holds a function and not an effect, so that each effect is created only when its turn comes.
  // The lambdas capture `size` by reference, which is valid because it lives to the end of the
  // test.
  struct Case {
    const char* what;
    std::function<CComPtr<ID2D1Effect>()> make;
  };
  const Case cases[] = {
      {"denoise NLM",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectDenoise>();
         e->SetValue(CD2DEffectDenoise::kImageSizeProperty, size);
         return e;
       }},
      {"denoise SWA",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectDenoise>();
         e->SetValue(CD2DEffectDenoise::kImageSizeProperty, size);
         e->SetValue(CD2DEffectDenoise::kQualityLevelProperty, 0u);
         return e;
       }},
      {"LCE",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectLCE>();
         e->SetValue(0, 0.5f), e->SetValue(1, 0.5f), e->SetValue(7, size);
         return e;
       }},
      {"dehaze",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectDehaze>();
         e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.8f), e->SetValue(CD2DEffectDehaze::kImageSizeProperty, size);
         e->SetValue(CD2DEffectDehaze::kQualityLevelProperty, 2u);
         return e;
       }},
      {"skin tune",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectSkinTune>();
         e->SetValue(0, 1.0f), e->SetValue(1, 1.0f), e->SetValue(2, 0.05f), e->SetValue(3, size);
         return e;
       }},
  };
  // A rectangle of 32 x 22 pixels away from all four borders. The filters therefore need input
  // from outside the drawn part on every side.
  const D2D1_RECT_L part{13, 9, 45, 31};
  for (const Case& c : cases) {
    CComPtr<ID2D1Effect> e = c.make();
    ASSERT_NE(e, nullptr) << c.what;
    OrvaneD2DSetThreadCount(1);
    const PhotoGraphImage whole = Run(e, picture);
    OrvaneD2DSetThreadCount(4);
    // The number of threads must not change a single value, so the comparison is exact. The crop
    // below, still on four threads, may differ by one level.
    EXPECT_EQ(Run(e, picture).rgb, whole.rgb) << c.what;
    const PhotoGraphImage cropped = Run(e, picture, nullptr, &part);
    float worst = 0;
    for (int y = 0; y < cropped.h; ++y)
      for (int x = 0; x < cropped.w; ++x)
        for (int k = 0; k < 3; ++k)
          worst = std::max(worst, std::fabs(cropped.At(x, y)[k] - whole.At(x + part.left, y + part.top)[k]));
    EXPECT_LE(worst, 1.0f / 255 + 1e-4f) << c.what;
  }
}

// A picture large enough to be drawn in bands, whose effect the drawing makes whole (its reach is
// far): what the effect's last transform reads is made whole and, where the transform reads only
// its own rows (LCE's does), the transform itself drawn in bands, blended as they come. The bytes
// are those of drawing it whole, which the effect gives when a node past it (an arithmetic
// composite taking its output as it is) is the one drawn.
TEST_F(PhotoGraphEffectTest, EffectsDrawnInBandsGiveTheBytesOfTheWholeDrawing) {
  // Both sizes are odd, so the rows do not divide evenly. The odd width also makes the halving of
  // every second pixel below alternate from row to row, like a checkerboard.
  const UINT32 w = 333, h = 241;
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      const float c[3] = {0.15f + 0.6f * x / w, 0.2f + 0.5f * y / h, ((x / 40 + y / 30) % 2) ? 0.8f : 0.3f};
      EffectDrawBgra& p = px[static_cast<size_t>(y) * w + x];
      for (int k = 0; k < 3; ++k)
        p[2 - k] = static_cast<uint8_t>(std::lround(std::clamp(c[k] + 0.08f * PhotoGraphNoise(x, y, k), 0.0f, 1.0f) * 255.0f));
      p[3] = 255;
    }
  // Half the picture translucent, so that drawing over the background blends.
  for (size_t i = 0; i < px.size(); i += 2)
    for (int k = 0; k < 4; ++k) px[i][k] = static_cast<uint8_t>(px[i][k] / 2);
  // The format is premultiplied. Halving all four bytes of a pixel fits it: alpha becomes 127 and
  // no colour byte exceeds 127.
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  CComPtr<ID2D1Bitmap1> source;
  ASSERT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, px.data(), w * 4, &props, &source));
  // An opaque colour, so a translucent pixel drawn over it mixes both, while over the cleared
  // target it keeps its own alpha.
  const std::vector<EffectDrawBgra> background(px.size(), EffectDrawBgra{40, 90, 140, 255});
  // The image drawn over a cleared target or over the background, as copy or source over, or
  // filled through an image brush of some opacity (source over, as an adjustment layer is).
  auto draw = [&](ID2D1Image* image, bool over, D2D1_COMPOSITE_MODE mode, float brushOpacity) {
    // The same properties are used for the target and, with other options, for the staging bitmap,
    // so the copy between them matches in format.
    D2D1_BITMAP_PROPERTIES1 target = props;
    target.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    CComPtr<ID2D1Bitmap1> bitmap;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, over ? background.data() : nullptr, w * 4, &target, &bitmap));
    m_dc->BeginDraw();
    m_dc->SetTarget(bitmap);
    if (!over) m_dc->Clear(nullptr);
    // An opacity above 0 selects the brush, and `mode` is then not used. The brush's source
    // rectangle and the filled rectangle are the same, so the image lands pixel on pixel without
    // scaling.
    if (brushOpacity > 0) {
      CComPtr<ID2D1ImageBrush> brush;
      const D2D1_RECT_F whole{0, 0, static_cast<float>(w), static_cast<float>(h)};
      const D2D1_IMAGE_BRUSH_PROPERTIES brushProps{whole, D2D1_EXTEND_MODE_CLAMP, D2D1_EXTEND_MODE_CLAMP,
                                                   D2D1_INTERPOLATION_MODE_LINEAR};
      EXPECT_HRESULT_SUCCEEDED(m_dc->CreateImageBrush(image, &brushProps, nullptr, &brush));
      brush->SetOpacity(brushOpacity);
      m_dc->FillRectangle(&whole, brush);
    } else {
      m_dc->DrawImage(image, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, mode);
    }
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    // The target is detached once drawing has ended and before its pixels are copied.
    m_dc->SetTarget(nullptr);
    // Direct2D allows mapping for reading only on a bitmap that cannot be drawn, so the pixels go
    // through this second bitmap.
    target.bitmapOptions = static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
    CComPtr<ID2D1Bitmap1> staging;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, nullptr, 0, &target, &staging));
    EXPECT_HRESULT_SUCCEEDED(staging->CopyFromBitmap(nullptr, bitmap, nullptr));
    D2D1_MAPPED_RECT mapped;
    EXPECT_HRESULT_SUCCEEDED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped));
    std::vector<EffectDrawBgra> out(px.size());
    // Copied row by row, because the mapped pitch may be larger than the 333 x 4 = 1332 bytes of a
    // row.
    for (UINT32 y = 0; y < h; ++y) memcpy(out.data() + y * w, mapped.bits + y * mapped.pitch, w * 4);
    staging->Unmap();
    return out;
  };
  const D2D1_VECTOR_2F size{static_cast<float>(w), static_cast<float>(h)};
  struct Case {
    const char* what;
    std::function<CComPtr<ID2D1Effect>()> make;
  };
  const Case cases[] = {
      {"LCE",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectLCE>();
         e->SetValue(0, 0.5f), e->SetValue(1, 0.3f), e->SetValue(7, size);
         return e;
       }},
      {"dehaze",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectDehaze>();
         e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.8f), e->SetValue(CD2DEffectDehaze::kImageSizeProperty, size);
         return e;
       }},
      {"skin tune",
       [&] {
         CComPtr<ID2D1Effect> e = Make<CD2DEffectSkinTune>();
         e->SetValue(0, 1.0f), e->SetValue(1, 1.0f), e->SetValue(2, 0.05f), e->SetValue(3, size);
         return e;
       }},
  };
  for (const Case& c : cases)
    for (UINT32 threads : {1u, 4u}) {
      OrvaneD2DSetThreadCount(threads);
      CComPtr<ID2D1Effect> e = c.make();
      ASSERT_NE(e, nullptr) << c.what;
      e->SetInput(0, source);
      CComPtr<ID2D1Effect> same;
      ASSERT_EQ(m_dc->CreateEffect(CLSID_D2D1ArithmeticComposite, &same), S_OK);
      // Both inputs are connected to the effect under test, since the composite needs two,
      // although the second is weighted with 0.
      same->SetInputEffect(0, e);
      same->SetInputEffect(1, e);
      // The composite computes k1 x A x B + k2 x A + k3 x B + k4. With 0, 1, 0, 0 this is the
      // first input unchanged.
      same->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 1.0f, 0.0f, 0.0f});
      CComPtr<ID2D1Image> banded, whole;
      e->GetOutput(&banded);
      same->GetOutput(&whole);
      // Four ways of drawing over two kinds of target make eight comparisons per effect and thread
      // count. The opacity of 0.7 adds a blend that the full brush does not need.
      const struct {
        D2D1_COMPOSITE_MODE mode;
        float brushOpacity;  // 0: drawn as an image
      } ways[] = {{D2D1_COMPOSITE_MODE_SOURCE_OVER, 0}, {D2D1_COMPOSITE_MODE_SOURCE_COPY, 0},
                  {D2D1_COMPOSITE_MODE_SOURCE_OVER, 1.0f}, {D2D1_COMPOSITE_MODE_SOURCE_OVER, 0.7f}};
      for (bool over : {false, true})
        for (const auto& way : ways) {
          // The expected bytes come from the same draw function and differ only in the image
          // passed, so the blending itself is common to both sides.
          const std::vector<EffectDrawBgra> expected = draw(whole, over, way.mode, way.brushOpacity);
          EXPECT_EQ(draw(banded, over, way.mode, way.brushOpacity), expected)
              << c.what << ", " << threads << " threads, over " << over << ", mode " << way.mode << ", brush "
              << way.brushOpacity;
        }
    }
  // The thread count is a setting of the renderer and outlasts the test, so it is put back to one.
  OrvaneD2DSetThreadCount(1);
}

// Non-local means shares the weights of neighbouring rows within a band of rows and works them
// out where a band starts: a part starting on another row (so other rows start its bands) gives
// exactly the whole picture's pixels.
TEST_F(PhotoGraphEffectTest, DenoiseRowsSharingWeightsGiveThePixelsOfRowsOnTheirOwn) {
  const PhotoGraphImage picture(70, 53, [](int x, int y, float* c) {
    PhotoGraphScene(x, y, c);
    for (int k = 0; k < 3; ++k) c[k] = std::clamp(c[k] + 0.08f * PhotoGraphNoise(x, y, k), 0.0f, 1.0f);
  });
  // The quality is not set: its default of 1 selects non-local means.
  CComPtr<ID2D1Effect> e = Make<CD2DEffectDenoise>();
  ASSERT_NE(e, nullptr);
  e->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{70.0f, 53.0f});
  const PhotoGraphImage whole = Run(e, picture);
  // The parts start at rows 5 and 1 and have different heights, 48 and 39, so the bands begin
  // elsewhere than in the whole picture. The second part also starts at column 3.
  for (const D2D1_RECT_L& part : {D2D1_RECT_L{0, 5, 70, 53}, D2D1_RECT_L{3, 1, 61, 40}}) {
    const PhotoGraphImage cropped = Run(e, picture, nullptr, &part);
    for (int y = 0; y < cropped.h; ++y)
      for (int x = 0; x < cropped.w; ++x)
        for (int k = 0; k < 3; ++k)
          ASSERT_EQ(cropped.At(x, y)[k], whole.At(x + part.left, y + part.top)[k]) << x << "," << y << " of " << part.left << "," << part.top;
  }
}
