// The transition effects: first and last frames, the pattern's edge in the middle of the
// transition, their properties and constant blocks, and sub-rectangles and bands.
#include <cmath>

#include "D2DEffectBarn.h"
#include "D2DEffectBlinds.h"
#include "D2DEffectCheckerboard.h"
#include "D2DEffectDepositUp.h"
#include "D2DEffectFade.h"
#include "D2DEffectFold.h"
#include "D2DEffectInsert.h"
#include "D2DEffectPixelate.h"
#include "D2DEffectRoundZoom.h"
#include "D2DEffectSkew.h"
#include "D2DEffectZigZag.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

class TransitionEffectTest : public EffectDrawTest {
 public:
  typedef CComPtr<ID2D1Effect> (EffectDrawTest::*Maker)();
};

// A picture where every pixel differs: opaque colours from the position.
std::vector<EffectDrawBgra> TransitionPicture(UINT32 w, UINT32 h) {
  std::vector<EffectDrawBgra> px(w * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x)
      px[y * w + x] = EffectDrawBgra{static_cast<uint8_t>(10 + 7 * x), static_cast<uint8_t>(20 + 11 * y),
                                     static_cast<uint8_t>((x * 31 + y * 17) % 256), 255};
  return px;
}

const EffectDrawBgra kTransitionGone = {0, 0, 0, 0};

bool TransitionGrey(const EffectDrawBgra& p, int value) {
  for (int c = 0; c < 3; ++c)
    if (std::abs(p[c] - value) > 1) return false;
  return true;
}

// A pixel of the middle frame (progress 0.5): taken away or kept.
struct TransitionProbe {
  int x, y;
  bool kept;
};

struct TransitionWipe {
  const char* name;
  TransitionEffectTest::Maker make;
  UINT32 w, h;
  std::vector<TransitionProbe> middle;
};

// Records what an effect object pushes.
class CTransitionDrawInfo final : public OrvaneComObject<ID2D1DrawInfo> {
 public:
  HRESULT STDMETHODCALLTYPE SetInputDescription(UINT32, D2D1_INPUT_DESCRIPTION) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShaderConstantBuffer(const BYTE* buffer, UINT32 count) override {
    constants.assign(buffer, buffer + count);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE SetResourceTexture(UINT32, ID2D1ResourceTexture*) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE SetPixelShader(REFGUID id, D2D1_PIXEL_OPTIONS) override {
    shader = id;
    return S_OK;
  }
  std::vector<uint8_t> constants;
  GUID shader = GUID_NULL;
};

}  // namespace

TEST_F(TransitionEffectTest, WipesStartWholeEndGoneAndHaveTheirEdgeAtTheMiddle) {
  const TransitionWipe wipes[] = {
      // Doors open from the centre: the middle half is gone.
      {"Barn", &EffectDrawTest::Make<CD2DEffectBarn>, 16, 8, {{7, 2, false}, {8, 2, false}, {3, 2, true}, {12, 2, true}}},
      // Slats of four rows: the upper two of each are gone.
      {"Blinds", &EffectDrawTest::Make<CD2DEffectBlinds>, 16, 40,
       {{5, 0, false}, {5, 1, false}, {5, 2, true}, {5, 3, true}, {5, 37, false}, {5, 38, true}}},
      // Squares of 2 pixels: one colour of the board is gone.
      {"Checkerboard", &EffectDrawTest::Make<CD2DEffectCheckerboard>, 16, 16,
       {{0, 0, false}, {1, 1, false}, {2, 0, true}, {0, 2, true}, {3, 3, false}}},
      // Laid down from the bottom: the lower half is gone.
      {"DepositUp", &EffectDrawTest::Make<CD2DEffectDepositUp>, 16, 16, {{4, 12, false}, {4, 8, false}, {4, 7, true}}},
      // From the top-left corner: that quarter is gone.
      {"Insert", &EffectDrawTest::Make<CD2DEffectInsert>, 16, 16, {{3, 3, false}, {7, 7, false}, {12, 3, true}, {3, 12, true}}},
      // The circle from the centre: the centre is gone, the corners stay.
      {"RoundZoom", &EffectDrawTest::Make<CD2DEffectRoundZoom>, 16, 16, {{8, 8, false}, {0, 0, true}, {15, 15, true}}},
      // The slanted edge leads at the bottom.
      {"Skew", &EffectDrawTest::Make<CD2DEffectSkew>, 16, 16, {{9, 15, false}, {9, 0, true}, {2, 0, false}}},
      // Teeth half deep on the first row: the edge lies between columns 7 and 8.
      {"ZigZag", &EffectDrawTest::Make<CD2DEffectZigZag>, 16, 16, {{7, 0, false}, {8, 0, true}}},
  };
  for (const TransitionWipe& wipe : wipes) {
    CComPtr<ID2D1Effect> e = (this->*wipe.make)();
    ASSERT_NE(e, nullptr) << wipe.name;
    const std::vector<EffectDrawBgra> px = TransitionPicture(wipe.w, wipe.h);
    ASSERT_EQ(e->SetValue(0, 0.0f), S_OK);
    EXPECT_TRUE(Run(e, wipe.w, wipe.h, px) == px) << wipe.name << " at 0";
    ASSERT_EQ(e->SetValue(0, 1.0f), S_OK);
    EXPECT_TRUE(Run(e, wipe.w, wipe.h, px) == std::vector<EffectDrawBgra>(px.size(), kTransitionGone))
        << wipe.name << " at 1";
    ASSERT_EQ(e->SetValue(0, 0.5f), S_OK);
    const std::vector<EffectDrawBgra> middle = Run(e, wipe.w, wipe.h, px);
    for (const TransitionProbe& p : wipe.middle) {
      const size_t i = static_cast<size_t>(p.y) * wipe.w + p.x;
      EXPECT_EQ(middle[i], p.kept ? px[i] : kTransitionGone) << wipe.name << " at " << p.x << "," << p.y;
    }
    // The area taken away grows with the progress.
    size_t gone[3] = {0, 0, 0};
    const float steps[3] = {0.25f, 0.5f, 0.75f};
    for (int s = 0; s < 3; ++s) {
      ASSERT_EQ(e->SetValue(0, steps[s]), S_OK);
      for (const EffectDrawBgra& q : Run(e, wipe.w, wipe.h, px)) gone[s] += q == kTransitionGone;
    }
    EXPECT_LT(gone[0], gone[1]) << wipe.name;
    EXPECT_LT(gone[1], gone[2]) << wipe.name;
  }
}

TEST_F(TransitionEffectTest, FadeFoldAndPixelate) {
  const std::vector<EffectDrawBgra> px = TransitionPicture(32, 8);
  CComPtr<ID2D1Effect> fade = Make<CD2DEffectFade>();
  ASSERT_NE(fade, nullptr);
  EXPECT_TRUE(Run(fade, 32, 8, px) == px);  // a new instance is at progress 0
  ASSERT_EQ(fade->SetValue(0, 0.5f), S_OK);
  const std::vector<EffectDrawBgra> half = Run(fade, 1, 1, {EffectDrawBgra{200, 100, 50, 255}});
  EXPECT_EQ(half[0], (EffectDrawBgra{100, 50, 25, 128}));
  ASSERT_EQ(fade->SetValue(0, 1.0f), S_OK);
  EXPECT_EQ(Run(fade, 1, 1, {EffectDrawBgra{200, 100, 50, 255}})[0], kTransitionGone);

  // Fold: unchanged at both ends; in the middle the shadow is deepest at the folding edge.
  CComPtr<ID2D1Effect> fold = Make<CD2DEffectFold>();
  ASSERT_NE(fold, nullptr);
  const std::vector<EffectDrawBgra> white(16, EffectDrawBgra{255, 255, 255, 255});
  for (float left : {0.0f, 1.0f}) {
    ASSERT_EQ(fold->SetValue(1, left), S_OK);
    for (float p : {0.0f, 1.0f}) {
      ASSERT_EQ(fold->SetValue(0, p), S_OK);
      EXPECT_TRUE(Run(fold, 16, 1, white) == white) << left << " " << p;
    }
  }
  ASSERT_EQ(fold->SetValue(0, 0.5f), S_OK);
  ASSERT_EQ(fold->SetValue(1, 1.0f), S_OK);
  std::vector<EffectDrawBgra> shaded = Run(fold, 16, 1, white);
  EXPECT_TRUE(TransitionGrey(shaded[15], 131)) << +shaded[15][0];  // 1 − 0.5 × 0.96875
  EXPECT_TRUE(TransitionGrey(shaded[0], 251)) << +shaded[0][0];
  ASSERT_EQ(fold->SetValue(1, 0.0f), S_OK);
  shaded = Run(fold, 16, 1, white);
  EXPECT_TRUE(TransitionGrey(shaded[0], 131)) << +shaded[0][0];
  EXPECT_EQ(shaded[0][3], 255);

  // Pixelate: Width 0 is the picture; 0.1 gives blocks of 7 pixels, each the colour at its centre.
  CComPtr<ID2D1Effect> pixelate = Make<CD2DEffectPixelate>();
  ASSERT_NE(pixelate, nullptr);
  EXPECT_EQ(pixelate->GetPropertyCount(), 1u);
  EXPECT_TRUE(Run(pixelate, 32, 8, px) == px);
  ASSERT_EQ(pixelate->SetValue(0, 0.1f), S_OK);
  const std::vector<EffectDrawBgra> blocks = Run(pixelate, 32, 8, px);
  EXPECT_EQ(blocks[0], px[3 * 32 + 3]);
  EXPECT_EQ(blocks[6 * 32 + 6], px[3 * 32 + 3]);
  EXPECT_EQ(blocks[7], px[3 * 32 + 10]);
  EXPECT_EQ(blocks[7 * 32 + 30], px[7 * 32 + 31]);  // the last blocks are cut: their centre is clamped
  // A part drawn alone shows the same blocks: the centres outside it are still read.
  D2D1_RECT_F part{8, 1, 20, 5};
  const std::vector<EffectDrawBgra> cropped = Run(pixelate, 32, 8, px, &part);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 12; ++x) EXPECT_EQ(cropped[y * 12 + x], blocks[(y + 1) * 32 + x + 8]) << x << "," << y;
}

TEST_F(TransitionEffectTest, PropertiesClampAndFoldPushesEightBytes) {
  struct Case {
    const char* name;
    Maker make;
    UINT32 properties;
  };
  const Case cases[] = {
      {"Barn", &EffectDrawTest::Make<CD2DEffectBarn>, 1}, {"Blinds", &EffectDrawTest::Make<CD2DEffectBlinds>, 1},
      {"Checkerboard", &EffectDrawTest::Make<CD2DEffectCheckerboard>, 1},
      {"DepositUp", &EffectDrawTest::Make<CD2DEffectDepositUp>, 1}, {"Fade", &EffectDrawTest::Make<CD2DEffectFade>, 1},
      {"Fold", &EffectDrawTest::Make<CD2DEffectFold>, 2}, {"Insert", &EffectDrawTest::Make<CD2DEffectInsert>, 1},
      {"Pixelate", &EffectDrawTest::Make<CD2DEffectPixelate>, 1},
      {"RoundZoom", &EffectDrawTest::Make<CD2DEffectRoundZoom>, 1}, {"Skew", &EffectDrawTest::Make<CD2DEffectSkew>, 1},
      {"ZigZag", &EffectDrawTest::Make<CD2DEffectZigZag>, 1},
  };
  for (const Case& c : cases) {
    // Registered again before each creation, as every frame of a transition does.
    CComPtr<ID2D1Effect> e = (this->*c.make)();
    CComPtr<ID2D1Effect> again = (this->*c.make)();
    ASSERT_NE(e, nullptr) << c.name;
    ASSERT_NE(again, nullptr) << c.name;
    EXPECT_EQ(e->GetPropertyCount(), c.properties) << c.name;
    for (UINT32 i = 0; i < c.properties; ++i) {
      EXPECT_EQ(e->GetValue<float>(i), 0.0f) << c.name;
      EXPECT_EQ(e->GetValueSize(i), 4u) << c.name;
      const float values[][2] = {{1.5f, 1.0f}, {-3.0f, 0.0f}, {std::nanf(""), 0.0f}, {0.25f, 0.25f}};
      for (const auto& v : values) {
        EXPECT_EQ(e->SetValue(i, v[0]), S_OK);
        EXPECT_EQ(e->GetValue<float>(i), v[1]) << c.name << " " << v[0];
      }
      const uint16_t small = 1;
      EXPECT_EQ(e->SetValue(i, small), E_INVALIDARG) << c.name;
      EXPECT_EQ(e->GetValue<float>(i), 0.25f) << c.name;
      BYTE two[2];
      EXPECT_EQ(e->GetValue(i, D2D1_PROPERTY_TYPE_UNKNOWN, two, 2), HRESULT_FROM_WIN32(ERROR_INSUFFICIENT_BUFFER));
    }
  }

  // The block pushed: Progress then Left.
  IUnknown* unknown = nullptr;
  ASSERT_EQ(CD2DEffectFold::CreateInstance(&unknown), S_OK);
  auto* object = static_cast<CD2DEffectFold*>(static_cast<ID2D1EffectImpl*>(unknown));
  CComPtr<CTransitionDrawInfo> info;
  info.Attach(new CTransitionDrawInfo());
  EXPECT_EQ(object->SetDrawInfo(info), S_OK);
  EXPECT_TRUE(info->shader == CD2DEffectFold::kShaderGuid);
  const float progress = 0.3f, left = 1.0f;
  EXPECT_EQ(CD2DEffectFold::SetProgress(unknown, reinterpret_cast<const BYTE*>(&progress), 4), S_OK);
  EXPECT_EQ(CD2DEffectFold::SetLeft(unknown, reinterpret_cast<const BYTE*>(&left), 4), S_OK);
  EXPECT_EQ(object->PrepareForRender(D2D1_CHANGE_TYPE_NONE), S_OK);
  ASSERT_EQ(info->constants.size(), 8u);
  float block[2];
  memcpy(block, info->constants.data(), 8);
  EXPECT_EQ(block[0], 0.3f);
  EXPECT_EQ(block[1], 1.0f);
  D2D1_RECT_L out{}, in[2] = {};
  EXPECT_EQ(object->MapOutputRectToInputRects(&out, in, 2), E_INVALIDARG);
  const D2D1_RECT_L seen = {0, 0, 640, 360};
  D2D1_RECT_L opaque{};
  EXPECT_EQ(object->MapInputRectsToOutputRect(&seen, &seen, 1, &out, &opaque), S_OK);
  D2D1_RECT_L invalid{};
  EXPECT_EQ(object->MapInvalidRect(0, D2D1_RECT_L{1, 1, 2, 2}, &invalid), S_OK);
  EXPECT_EQ(invalid.right, 640);
  unknown->Release();
}

TEST_F(TransitionEffectTest, BandsAndSubRectanglesGiveTheSamePixels) {
  const UINT32 w = 256, h = 300;
  const std::vector<EffectDrawBgra> px = TransitionPicture(w, h);
  for (Maker make : {&EffectDrawTest::Make<CD2DEffectCheckerboard>, &EffectDrawTest::Make<CD2DEffectPixelate>}) {
    CComPtr<ID2D1Effect> e = (this->*make)();
    ASSERT_NE(e, nullptr);
    ASSERT_EQ(e->SetValue(0, 0.37f), S_OK);
    OrvaneD2DSetThreadCount(1);
    const std::vector<EffectDrawBgra> one = Run(e, w, h, px);
    OrvaneD2DSetThreadCount(4);
    EXPECT_TRUE(Run(e, w, h, px) == one);
    D2D1_RECT_F part{50, 70, 90, 100};
    const std::vector<EffectDrawBgra> cropped = Run(e, w, h, px, &part);
    for (int y = 0; y < 30; ++y)
      for (int x = 0; x < 40; ++x) ASSERT_EQ(cropped[y * 40 + x], one[(y + 70) * w + x + 50]) << x << "," << y;
  }
}
