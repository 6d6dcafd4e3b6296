// Passes that the renderer's fast forms fold into one kernel: the dehaze clarity levels that blur
// their input on their own rows, and the denoise pyramid's levels rebuilt in one pass. Each is
// drawn against the graph of separate nodes that the reference paths keep, within 1/255 per
// channel, at sizes and extents where the folded pass has to reproduce the nodes' edges; its
// AVX2 and baseline copies give the same bytes, and neither a part of the output nor the thread
// count changes its pixels.
#include <d2d1effects.h>

#include <cmath>
#include <sstream>

#include "D2DEffectDehaze.h"
#include "D2DEffectDehazeClarity.h"
#include "D2DEffectDenoise.h"
#include "EffectDrawTest.h"

namespace {

// Gradients, a sharp edge, noise, a semi-transparent band and a transparent corner, as
// premultiplied B, G, R, A.
std::vector<EffectDrawBgra> FusedPassPicture(UINT32 w, UINT32 h, unsigned seed) {
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const float noise = ((seed >> 16) & 255) / 255.0f - 0.5f;
      const float fx = w > 1 ? static_cast<float>(x) / (w - 1) : 0.0f, fy = h > 1 ? static_cast<float>(y) / (h - 1) : 0.0f;
      float c[3] = {0.2f + 0.6f * fx, 0.3f + 0.5f * fy, 0.9f - 0.6f * fx};
      if (x > w / 2) c[1] = 0.9f;  // an edge down the middle
      const uint8_t alpha = y > h * 3 / 4 ? 100 : (x < w / 8 && y < h / 8 ? 0 : 255);
      EffectDrawBgra& p = px[static_cast<size_t>(y) * w + x];
      for (int k = 0; k < 3; ++k) p[2 - k] = static_cast<uint8_t>(std::lround(std::clamp(c[k] + 0.1f * noise, 0.0f, 1.0f) * alpha));
      p[3] = alpha;
    }
  return px;
}

int WorstChannelDifference(const std::vector<EffectDrawBgra>& a, const std::vector<EffectDrawBgra>& b) {
  int worst = a.size() == b.size() ? 0 : 256;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i)
    for (int k = 0; k < 4; ++k) worst = std::max(worst, std::abs(a[i][k] - b[i][k]));
  return worst;
}

class PhotoEffectFusedPassesTest : public EffectDrawTest {
 protected:
  void TearDown() override {
    CD2DEffectDehaze::AllowClarityInKernel(true);
    OrvaneD2DSetReferencePaths(FALSE);
    OrvaneD2DSetBaselineVectors(FALSE);
    OrvaneD2DSetThreadCount(0);
    EffectDrawTest::TearDown();
  }
  // The effect drawn by its reference graph and by the fast one (1 and 4 threads, AVX2 and
  // baseline, and a part of it on its own): the reference's worst difference from the fast
  // drawing; the others must give the fast drawing's bytes.
  int CheckForms(ID2D1Effect* effect, UINT32 w, UINT32 h, const std::vector<EffectDrawBgra>& px, const char* what) {
    OrvaneD2DSetReferencePaths(TRUE);
    const std::vector<EffectDrawBgra> reference = Run(effect, w, h, px);
    OrvaneD2DSetReferencePaths(FALSE);
    OrvaneD2DSetThreadCount(1);
    const std::vector<EffectDrawBgra> fast = Run(effect, w, h, px);
    OrvaneD2DSetThreadCount(4);
    EXPECT_EQ(WorstChannelDifference(Run(effect, w, h, px), fast), 0) << what << ": 4 threads";
    OrvaneD2DSetBaselineVectors(TRUE);
    EXPECT_EQ(WorstChannelDifference(Run(effect, w, h, px), fast), 0) << what << ": baseline vectors";
    OrvaneD2DSetBaselineVectors(FALSE);
    const D2D1_RECT_F part{static_cast<float>(w / 3), static_cast<float>(h / 4), static_cast<float>(w - w / 5),
                           static_cast<float>(h - h / 6)};
    const std::vector<EffectDrawBgra> cropped = Run(effect, w, h, px, &part);
    const UINT32 pw = static_cast<UINT32>(part.right - part.left), ph = static_cast<UINT32>(part.bottom - part.top);
    std::vector<EffectDrawBgra> whole(static_cast<size_t>(pw) * ph);
    for (UINT32 y = 0; y < ph; ++y)
      for (UINT32 x = 0; x < pw; ++x)
        whole[static_cast<size_t>(y) * pw + x] = fast[static_cast<size_t>(y + h / 4) * w + x + w / 3];
    EXPECT_EQ(WorstChannelDifference(cropped, whole), 0) << what << ": a part";
    return WorstChannelDifference(reference, fast);
  }
};

}  // namespace

// Radius 24 over three levels blurs at deviations 2.4 (inside its level) and 6 (through a blur
// node), radius 40 over two at 4 and 10: levels of both kinds follow each other. The mask varies
// across the picture.
TEST_F(PhotoEffectFusedPassesTest, ClarityLevelsBlurringTheirOwnRowsDrawTheGraphWithBlurNodes) {
  constexpr UINT32 w = 161, h = 97;
  const std::vector<EffectDrawBgra> px = FusedPassPicture(w, h, 5);
  std::vector<EffectDrawBgra> mask(static_cast<size_t>(w) * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      const uint8_t v = static_cast<uint8_t>((x * 255) / (w - 1));
      mask[static_cast<size_t>(y) * w + x] = EffectDrawBgra{v, static_cast<uint8_t>(255 - v), static_cast<uint8_t>(y * 2), 255};
    }
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  CComPtr<ID2D1Bitmap1> maskBitmap;
  ASSERT_EQ(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, mask.data(), w * 4, &props, &maskBitmap), S_OK);
  for (auto [radius, levels] : {std::pair{24.0f, 3u}, std::pair{40.0f, 2u}}) {
    CComPtr<ID2D1Effect> clarity = Make<CD2DEffectDehazeClarity>();
    ASSERT_NE(clarity, nullptr);
    clarity->SetValue(CD2DEffectDehazeClarity::kAmountProperty, 0.5f);
    clarity->SetValue(CD2DEffectDehazeClarity::kRadiusProperty, radius);
    clarity->SetValue(CD2DEffectDehazeClarity::kMultiscaleLevelsProperty, levels);
    clarity->SetInput(1, maskBitmap);
    EXPECT_LE(CheckForms(clarity, w, h, px, "clarity"), 1) << "radius " << radius;
  }
}

// The dehaze's 6 x 6 map stretched inside the clarity levels, against the same map stretched by a
// scale node (linear, hard border) ahead of them: the same bytes, for levels that blur inside and
// through a blur node, at sizes that are and are not multiples of 6, on AVX2 and baseline copies.
// A map 10 wide (stretched past the picture) takes the levels' path for maps of any width.
TEST_F(PhotoEffectFusedPassesTest, ClarityLevelsStretchingTheirMaskDrawTheStretchedMask) {
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  for (UINT32 mapWidth : {6u, 10u}) {
    std::vector<EffectDrawBgra> map(mapWidth * 6);
    unsigned seed = 11;
    for (EffectDrawBgra& p : map) {
      seed = seed * 1103515245u + 12345u;
      const uint8_t a = (seed >> 28) == 0 ? 128 : 255;  // a few semi-transparent map pixels
      for (int k = 0; k < 3; ++k) p[k] = static_cast<uint8_t>(((seed >> (8 * k + 4)) & 255) * a / 255);
      p[3] = a;
    }
    CComPtr<ID2D1Bitmap1> mapBitmap;
    ASSERT_EQ(m_dc->CreateBitmap(D2D1_SIZE_U{mapWidth, 6}, map.data(), mapWidth * 4, &props, &mapBitmap), S_OK);
    for (auto [w, h] : {std::pair{161u, 97u}, std::pair{120u, 66u}, std::pair{7u, 5u}}) {
      const std::vector<EffectDrawBgra> px = FusedPassPicture(w, h, 3);
      const D2D1_VECTOR_2F scale{static_cast<float>(w) / 6.0f, static_cast<float>(h) / 6.0f};
      CComPtr<ID2D1Effect> stretch;
      ASSERT_EQ(m_dc->CreateEffect(CLSID_D2D1Scale, &stretch), S_OK);
      stretch->SetValue(D2D1_SCALE_PROP_SCALE, scale);
      stretch->SetValue(D2D1_SCALE_PROP_BORDER_MODE, D2D1_BORDER_MODE_HARD);
      stretch->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, D2D1_SCALE_INTERPOLATION_MODE_LINEAR);
      stretch->SetInput(0, mapBitmap);
      for (auto [radius, levels] : {std::pair{24.0f, 3u}, std::pair{40.0f, 2u}}) {
        auto make = [&](bool inside) {
          CComPtr<ID2D1Effect> clarity = Make<CD2DEffectDehazeClarity>();
          if (!clarity) return clarity;
          clarity->SetValue(CD2DEffectDehazeClarity::kAmountProperty, 0.5f);
          clarity->SetValue(CD2DEffectDehazeClarity::kRadiusProperty, radius);
          clarity->SetValue(CD2DEffectDehazeClarity::kMultiscaleLevelsProperty, levels);
          if (inside) {
            clarity->SetValue(CD2DEffectDehazeClarity::kMaskStretchProperty, scale);
            clarity->SetInput(1, mapBitmap);
          } else {
            CComPtr<ID2D1Image> stretched;
            stretch->GetOutput(&stretched);
            clarity->SetInput(1, stretched);
          }
          return clarity;
        };
        CComPtr<ID2D1Effect> outside = make(false), inside = make(true);
        ASSERT_NE(outside, nullptr);
        ASSERT_NE(inside, nullptr);
        for (BOOL baseline : {FALSE, TRUE}) {
          OrvaneD2DSetBaselineVectors(baseline);
          EXPECT_EQ(WorstChannelDifference(Run(inside, w, h, px), Run(outside, w, h, px)), 0)
              << "map " << mapWidth << " wide, " << w << " x " << h << ", radius " << radius
              << (baseline ? ", baseline" : "");
        }
        OrvaneD2DSetBaselineVectors(FALSE);
      }
    }
  }
}

// The dehaze with its clarity levels in its own kernel, a band of rows at a time, against the
// dehaze's node followed by the levels' nodes: the same bytes at QualityLevel 1 and 2 (two and
// three levels, reaching 3 + 7 and 2 + 4 + 9 rows at a 1080p image size), on a picture of several
// bands (the last one short), one of a single band at its own image size (a clarity radius below
// 1, which the clarity effect raises to 1), pictures narrower and shorter than the levels' reach,
// and a photo-like 1080p picture; on 1 and 4 threads, the AVX2 and baseline copies, and for a
// part of the output.
TEST_F(PhotoEffectFusedPassesTest, DehazeWithTheClarityLevelsInItsKernelDrawsTheLevelsNodes) {
  struct Case {
    UINT32 w, h;
    D2D1_VECTOR_2F imageSize;
    UINT32 quality;
  } cases[] = {
      {230, 250, {1920.0f, 1080.0f}, 1}, {230, 250, {1920.0f, 1080.0f}, 2}, {161, 97, {161.0f, 97.0f}, 1},
      {161, 97, {161.0f, 97.0f}, 2},     {7, 5, {1920.0f, 1080.0f}, 2},     {1, 40, {1920.0f, 1080.0f}, 1},
      {40, 1, {1920.0f, 1080.0f}, 2},    {1920, 1080, {1920.0f, 1080.0f}, 1},
  };
  for (const Case& c : cases) {
    const std::vector<EffectDrawBgra> px = FusedPassPicture(c.w, c.h, 9);
    CComPtr<ID2D1Effect> dehaze = Make<CD2DEffectDehaze>();
    ASSERT_NE(dehaze, nullptr);
    dehaze->SetValue(CD2DEffectDehaze::kAmountProperty, 0.7f);
    dehaze->SetValue(CD2DEffectDehaze::kImageSizeProperty, c.imageSize);
    dehaze->SetValue(CD2DEffectDehaze::kQualityLevelProperty, c.quality);
    std::ostringstream what;
    what << c.w << " x " << c.h << ", quality " << c.quality;
    // Each drawing makes the graph again: the setting holds for the drawings that follow it.
    CD2DEffectDehaze::AllowClarityInKernel(false);
    OrvaneD2DSetThreadCount(4);
    const std::vector<EffectDrawBgra> nodes = Run(dehaze, c.w, c.h, px);
    CD2DEffectDehaze::AllowClarityInKernel(true);
    EXPECT_EQ(WorstChannelDifference(Run(dehaze, c.w, c.h, px), nodes), 0) << what.str() << ": 4 threads";
    // A part of the picture: its bands of rows start elsewhere than the whole picture's.
    auto checkPart = [&](const char* form) {
      const D2D1_RECT_F part{static_cast<float>(c.w / 3), static_cast<float>(c.h / 4),
                             static_cast<float>(c.w - c.w / 5), static_cast<float>(c.h - c.h / 6)};
      const UINT32 pw = static_cast<UINT32>(part.right - part.left), ph = static_cast<UINT32>(part.bottom - part.top);
      if (pw == 0 || ph == 0) return;
      std::vector<EffectDrawBgra> whole(static_cast<size_t>(pw) * ph);
      for (UINT32 y = 0; y < ph; ++y)
        for (UINT32 x = 0; x < pw; ++x)
          whole[static_cast<size_t>(y) * pw + x] = nodes[static_cast<size_t>(y + c.h / 4) * c.w + x + c.w / 3];
      EXPECT_EQ(WorstChannelDifference(Run(dehaze, c.w, c.h, px, &part), whole), 0) << what.str() << ": a part, " << form;
    };
    if (c.w * c.h > 100000) {
      checkPart("4 threads");  // the large picture on one form only
      continue;
    }
    OrvaneD2DSetThreadCount(1);
    EXPECT_EQ(WorstChannelDifference(Run(dehaze, c.w, c.h, px), nodes), 0) << what.str() << ": 1 thread";
    OrvaneD2DSetBaselineVectors(TRUE);
    EXPECT_EQ(WorstChannelDifference(Run(dehaze, c.w, c.h, px), nodes), 0) << what.str() << ": baseline vectors";
    OrvaneD2DSetBaselineVectors(FALSE);
    checkPart("1 thread");
  }
}

// Sizes whose halves and quarters round up (scale factors other than 2), a picture smaller than
// its image size and one larger (the scaled levels then reach past the picture, or stop short of
// it), and a single pixel.
TEST_F(PhotoEffectFusedPassesTest, DenoiseLevelsRebuiltInOnePassDrawTheirReferenceAtAnySize) {
  struct Case {
    UINT32 w, h;
    D2D1_VECTOR_2F imageSize;
  } cases[] = {{67, 45, {67, 45}}, {33, 17, {33, 17}}, {67, 45, {60, 40}}, {67, 45, {75, 52}}, {1, 1, {1, 1}}};
  for (const Case& c : cases)
    for (UINT32 quality : {0u, 1u}) {
      CComPtr<ID2D1Effect> denoise = Make<CD2DEffectDenoise>();
      ASSERT_NE(denoise, nullptr);
      denoise->SetValue(CD2DEffectDenoise::kImageSizeProperty, c.imageSize);
      denoise->SetValue(CD2DEffectDenoise::kQualityLevelProperty, quality);
      denoise->SetValue(CD2DEffectDenoise::kLumaAmountProperty, 0.8f);
      EXPECT_LE(CheckForms(denoise, c.w, c.h, FusedPassPicture(c.w, c.h, 11), "denoise"), 1)
          << c.w << "x" << c.h << " as " << c.imageSize.x << "x" << c.imageSize.y << ", quality " << quality;
    }
}
