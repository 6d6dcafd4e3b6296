// The transition renderers: the chain each builds from its progress and pixel offset, the values
// its effect gets, and the matrix of the kinds that move.
#include <cmath>
#include <functional>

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
#include "D2DTransition.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

// The fixture's base supplies the factory and the context wrapper these tests draw on; the two
// helpers below hold the checks that the tests share.
class TransitionRendererTest : public EffectDrawTest {
 protected:
  // The one effect of a chain, checked to take the side's image on input 0.
  ID2D1Effect* OnlyEffect(const std::shared_ptr<CAdjustmentLayerEffectChain>& chain) {
    // A missing chain, an extra node and a wrong input all come back as null, so one ASSERT_NE in
    // a test covers the three. The effect is handed out as a raw pointer, which is why the tests
    // keep the chain in a variable while they read from it.
    if (!chain || chain->nodes.size() != 1 || chain->nodes[0]->inputIndex != 0) return nullptr;
    return chain->nodes[0]->effect;
  }
  // Compares exactly, with no tolerance, so it suits a matrix that was never changed and not one
  // reached by arithmetic.
  static bool IsIdentity(const D2D1_MATRIX_3X2_F& m) {
    return m.m11 == 1 && m.m12 == 0 && m.m21 == 0 && m.m22 == 1 && m.dx == 0 && m.dy == 0;
  }
};

}  // namespace

TEST_F(TransitionRendererTest, TheBaseBuildsNothingAndStaysStill) {
  auto base = std::make_shared<CD2DTransition>();
  base->m_fProgress = 0.5f;
  EXPECT_EQ(base->CreateEffectChain(m_wrapper.get()), nullptr);
  EXPECT_TRUE(IsIdentity(base->GetTransform()));
  // A custom kind given no context returns no chain at all, unlike the slides, which return an
  // empty one.
  EXPECT_EQ(std::make_shared<CD2DTransitionBarn>()->CreateEffectChain(nullptr), nullptr);
}

TEST_F(TransitionRendererTest, TheCustomKindsSetProgressOnTheirEffect) {
  struct Case {
    const char* name;
    std::function<std::shared_ptr<CD2DTransition>()> make;
    // Also the key under which the registrations of this effect are counted.
    const GUID* classId;
  };
  const Case cases[] = {
      {"Barn", [] { return std::make_shared<CD2DTransitionBarn>(); }, &CD2DEffectBarn::kClassId},
      {"Blinds", [] { return std::make_shared<CD2DTransitionBlinds>(); }, &CD2DEffectBlinds::kClassId},
      {"Checkerboard", [] { return std::make_shared<CD2DTransitionCheckerboard>(); },
       &CD2DEffectCheckerboard::kClassId},
      {"DepositUp", [] { return std::make_shared<CD2DTransitionDepositUp>(); }, &CD2DEffectDepositUp::kClassId},
      {"Fade", [] { return std::make_shared<CD2DTransitionFade>(); }, &CD2DEffectFade::kClassId},
      {"Insert", [] { return std::make_shared<CD2DTransitionInsert>(); }, &CD2DEffectInsert::kClassId},
      {"RoundZoom", [] { return std::make_shared<CD2DTransitionRoundZoom>(); }, &CD2DEffectRoundZoom::kClassId},
      {"Skew", [] { return std::make_shared<CD2DTransitionSkew>(); }, &CD2DEffectSkew::kClassId},
      {"ZigZag", [] { return std::make_shared<CD2DTransitionZigZag>(); }, &CD2DEffectZigZag::kClassId},
  };
  for (const Case& c : cases) {
    // 1.7 lies past the end on purpose: min(1.7, 1) = 1 is what the effect must hold.
    for (float progress : {0.0f, 0.3f, 1.0f, 1.7f}) {
      std::shared_ptr<CD2DTransition> t = c.make();
      t->m_fProgress = progress;
      // Read anew before each creation, because the count belongs to the factory and grows with
      // each pass; only the difference of one is checked.
      const UINT32 before = OrvaneD2DGetEffectRegistrationCount(m_factory, *c.classId);
      std::shared_ptr<CAdjustmentLayerEffectChain> chain = t->CreateEffectChain(m_wrapper.get());
      ID2D1Effect* effect = OnlyEffect(chain);
      ASSERT_NE(effect, nullptr) << c.name;
      // Registered before every creation; a progress past the end reaches the effect as 1.
      EXPECT_EQ(OrvaneD2DGetEffectRegistrationCount(m_factory, *c.classId), before + 1) << c.name;
      EXPECT_EQ(effect->GetValue<float>(0), std::min(progress, 1.0f)) << c.name;
      EXPECT_TRUE(IsIdentity(t->GetTransform())) << c.name;
    }
  }
}

// The scales follow (1 + |cos(pi * progress)|) / 2: at 0.25 that is (1 + 0.7071068) / 2 =
// 0.8535534, at 0.5 it is 0.5, and 0.75 mirrors 0.25. Exactly 0.5 already belongs to the second
// half, where the left flag is 0 and the shift is the whole pixel offset.
TEST_F(TransitionRendererTest, FoldChoosesItsHalfAndScales) {
  struct Case {
    float progress;
    float left;
    float m11;
    float dx;
  };
  const Case cases[] = {
      {0.0f, 1.0f, 1.0f, 0.0f},
      {0.25f, 1.0f, 0.8535534f, 0.0f},
      {0.5f, 0.0f, 0.5f, 300.0f},
      {0.75f, 0.0f, 0.8535534f, 300.0f},
      {1.0f, 0.0f, 1.0f, 300.0f},
  };
  for (const Case& c : cases) {
    CD2DTransitionFold fold;
    // GetTransform only reports what CreateEffectChain worked out, so the matrix must be read
    // after the chain is built.
    EXPECT_TRUE(IsIdentity(fold.GetTransform()));  // before any chain
    fold.m_fProgress = c.progress;
    fold.m_nPixelOffset = 300;
    const auto chain = fold.CreateEffectChain(m_wrapper.get());
    ID2D1Effect* effect = OnlyEffect(chain);
    ASSERT_NE(effect, nullptr) << c.progress;
    EXPECT_EQ(effect->GetValue<float>(0), c.progress);
    EXPECT_EQ(effect->GetValue<float>(1), c.left) << c.progress;
    const D2D1_MATRIX_3X2_F m = fold.GetTransform();
    // The scale comes out of rounded arithmetic and needs a tolerance; the shift is either 0 or
    // the offset itself and can be compared exactly.
    EXPECT_NEAR(m.m11, c.m11, 1e-6) << c.progress;
    EXPECT_EQ(m.dx, c.dx) << c.progress;
    EXPECT_EQ(m.m12, 0.0f);
    EXPECT_EQ(m.m21, 0.0f);
    EXPECT_EQ(m.m22, 1.0f);
    EXPECT_EQ(m.dy, 0.0f);
  }
  // Without a context there is no chain and the matrix stays as it was.
  CD2DTransitionFold fold;
  // With a context this progress would have scaled by 0.5, so an identity matrix proves that
  // nothing was computed.
  fold.m_fProgress = 0.5f;
  EXPECT_EQ(fold.CreateEffectChain(nullptr), nullptr);
  EXPECT_TRUE(IsIdentity(fold.GetTransform()));
}

// The width is twice the distance to the nearer end, cut down to whole hundredths and not rounded:
// 0.25 gives 0.5, while 0.99 gives just under 0.02 and so becomes 0.01.
TEST_F(TransitionRendererTest, PixelateWidthRisesAndFallsInHundredths) {
  const float cases[][2] = {{0.0f, 0.0f},  {0.1f, 0.2f}, {0.25f, 0.5f},  {0.5f, 1.0f},
                            {0.7f, 0.6f}, {0.99f, 0.01f}, {1.0f, 0.0f}};
  for (const auto& c : cases) {
    EXPECT_EQ(CD2DTransitionPixelate::WidthForProgress(c[0]), c[1]) << c[0];
    CD2DTransitionPixelate pixelate;
    pixelate.m_fProgress = c[0];
    const auto chain = pixelate.CreateEffectChain(m_wrapper.get());
    ID2D1Effect* effect = OnlyEffect(chain);
    ASSERT_NE(effect, nullptr);
    // The effect must receive the very value the static function returns.
    EXPECT_EQ(effect->GetValue<float>(0), c[1]) << c[0];
    EXPECT_TRUE(IsIdentity(pixelate.GetTransform()));
  }
}

TEST_F(TransitionRendererTest, SlidesMoveByTheOffsetTimesProgress) {
  CD2DTransitionSlideLeft left;
  CD2DTransitionSlideRight right;
  EXPECT_TRUE(IsIdentity(left.GetTransform()));
  for (CD2DTransition* t : {static_cast<CD2DTransition*>(&left), static_cast<CD2DTransition*>(&right)}) {
    t->m_fProgress = 0.5f;
    t->m_nPixelOffset = 1920;
  }
  // Building the chains is also what sets the matrices read below: 1920 * 0.5 = 960 pixels,
  // negative for the left slide.
  const auto leftChain = left.CreateEffectChain(m_wrapper.get()), rightChain = right.CreateEffectChain(m_wrapper.get());
  ID2D1Effect* l = OnlyEffect(leftChain);
  ID2D1Effect* r = OnlyEffect(rightChain);
  ASSERT_NE(l, nullptr);
  ASSERT_NE(r, nullptr);
  EXPECT_EQ(left.GetTransform().dx, -960.0f);
  EXPECT_EQ(right.GetTransform().dx, 960.0f);
  // The shift exists twice, in the renderer's own matrix and in the affine effect's property, and
  // the two must agree. The scale stays 1 and nothing moves vertically.
  const D2D1_MATRIX_3X2_F lm = l->GetValue<D2D1_MATRIX_3X2_F>(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX);
  EXPECT_EQ(lm.dx, -960.0f);
  EXPECT_EQ(lm.m11, 1.0f);
  EXPECT_EQ(lm.m22, 1.0f);
  EXPECT_EQ(lm.dy, 0.0f);
  EXPECT_EQ(r->GetValue<D2D1_MATRIX_3X2_F>(D2D1_2DAFFINETRANSFORM_PROP_TRANSFORM_MATRIX).dx, 960.0f);

  // Without a context the chain has no node: the side is drawn where it is.
  CD2DTransitionSlideLeft lost;
  lost.m_fProgress = 1.0f;
  lost.m_nPixelOffset = 100;
  // Progress 1 and offset 100 would shift by a full 100 pixels if a context were there, so the
  // identity below cannot come from a zero product.
  std::shared_ptr<CAdjustmentLayerEffectChain> chain = lost.CreateEffectChain(nullptr);
  ASSERT_NE(chain, nullptr);
  EXPECT_TRUE(chain->nodes.empty());
  EXPECT_TRUE(IsIdentity(lost.GetTransform()));
}
