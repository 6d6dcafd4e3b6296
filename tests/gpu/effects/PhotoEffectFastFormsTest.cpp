// The photo effects and the Gaussian blur drawn through the renderer's fast forms (whole-row
// kernels, the plan that renders each node once, the fixed-point blur) against its reference
// paths (the one-pixel kernels and the float filter): the same picture within 1/255 per channel,
// on a small fixture and on a photo-like 1920 x 1080 frame. The fast forms' AVX2 and baseline
// copies give the same bytes.
#include <cmath>
#include <functional>
#include <string>
#include <utility>

#include "D2DEffectAddSolidColor.h"
#include "D2DEffectDehaze.h"
#include "D2DEffectDenoise.h"
#include "D2DEffectLCE.h"
#include "D2DEffectLocalToneMap.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectSkinTune.h"
#include "PhotoEffectKernels.h"
#include "EffectDrawTest.h"
#include "support/TestBuild.h"

namespace {

// Gradients, a face-toned disc, fine texture, sensor-like noise, a hazy band, a dark frame with a
// bright line and a half-transparent strip, as premultiplied B, G, R, A.
std::vector<EffectDrawBgra> PhotoLikeFrame(UINT32 w, UINT32 h) {
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  unsigned seed = 2024;
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      seed = seed * 1103515245u + 12345u;
      const float noise = ((seed >> 16) & 255) / 255.0f - 0.5f;
      const float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
      float c[3] = {0.2f + 0.6f * fx, 0.3f + 0.4f * fy, 0.8f - 0.5f * fx};
      const float dx = fx - 0.3f, dy = fy - 0.5f;
      if (dx * dx + dy * dy < 0.03f) c[0] = 0.86f, c[1] = 0.63f, c[2] = 0.52f;
      if (fx > 0.6f) {
        const float t = 0.12f * std::sin(x * 0.9f) * std::sin(y * 0.7f);
        for (float& v : c) v += t;
      }
      if (fy > 0.15f && fy < 0.3f)
        for (float& v : c) v = 0.55f * v + 0.4f;  // haze
      if (fx > 0.05f && fx < 0.2f && fy > 0.7f && fy < 0.95f) {
        for (float& v : c) v = 0.05f;
        if (x % 37 == 0) c[0] = c[1] = c[2] = 1.0f;
      }
      const uint8_t alpha = fy > 0.96f ? 128 : 255;
      EffectDrawBgra& p = px[static_cast<size_t>(y) * w + x];
      for (int k = 0; k < 3; ++k) {
        const float v = std::clamp(c[k] + 0.05f * noise, 0.0f, 1.0f);
        p[2 - k] = static_cast<uint8_t>(std::lround(v * alpha));
      }
      p[3] = alpha;
    }
  return px;
}

struct FastFormCase {
  const char* what;
  std::function<CComPtr<ID2D1Effect>(EffectDrawTest&, float w, float h)> make;
};

class PhotoEffectFastFormsTest : public EffectDrawTest, public ::testing::WithParamInterface<int> {
 protected:
  // The largest difference of any channel between the reference and the fast drawing.
  // `other` switches the renderer to the form compared with its default (reference paths, or
  // baseline vectors).
  // `apart` (when given) gets how many channel values differ at all.
  int WorstDifference(const FastFormCase& c, UINT32 w, UINT32 h, const std::vector<EffectDrawBgra>& px,
                      void (*other)(BOOL) = OrvaneD2DSetReferencePaths, size_t* apart = nullptr) {
    CComPtr<ID2D1Effect> effect = c.make(*this, static_cast<float>(w), static_cast<float>(h));
    if (!effect) return 256;
    other(TRUE);
    const std::vector<EffectDrawBgra> reference = Run(effect, w, h, px);
    other(FALSE);
    const std::vector<EffectDrawBgra> fast = Run(effect, w, h, px);
    int worst = 0;
    if (apart) *apart = 0;
    for (size_t i = 0; i < fast.size(); ++i)
      for (int k = 0; k < 4; ++k) {
        const int d = std::abs(fast[i][k] - reference[i][k]);
        worst = std::max(worst, d);
        if (apart) *apart += d != 0;
      }
    return worst;
  }
};

template <class Effect>
CComPtr<ID2D1Effect> MakeFastFormEffect(EffectDrawTest& t, const std::function<void(ID2D1Effect*)>& set) {
  CComPtr<ID2D1Effect> e = t.Make<Effect>();
  if (e) set(e);
  return e;
}

CComPtr<ID2D1Effect> MakeBlur(EffectDrawTest& t, float deviation, D2D1_BORDER_MODE border) {
  CComPtr<ID2D1Effect> e;
  EXPECT_EQ(t.m_dc->CreateEffect(CLSID_D2D1GaussianBlur, &e), S_OK);
  if (!e) return e;
  e->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, deviation);
  e->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(border));
  return e;
}

const FastFormCase kFastFormCases[] = {
    {"Gaussian blur 10, hard border",
     [](EffectDrawTest& t, float, float) { return MakeBlur(t, 10.0f, D2D1_BORDER_MODE_HARD); }},
    {"Gaussian blur 3, soft border",
     [](EffectDrawTest& t, float, float) { return MakeBlur(t, 3.0f, D2D1_BORDER_MODE_SOFT); }},
    {"add solid colour",
     [](EffectDrawTest& t, float, float) {
       return MakeFastFormEffect<CD2DEffectAddSolidColor>(t, [](ID2D1Effect* e) {
         e->SetValue(CD2DEffectAddSolidColor::kRedSlot, 0.5f);
         e->SetValue(CD2DEffectAddSolidColor::kBlueSlot, 1.0f);
         e->SetValue(CD2DEffectAddSolidColor::kAlphaSlot, 0.3f);
       });
     }},
    {"colour filter",
     [](EffectDrawTest& t, float, float) {
       return MakeFastFormEffect<CD2DEffectPhotoEffect>(t, [](ID2D1Effect* e) { e->SetValue(0, 8853u); });
     }},
    {"LCE",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectLCE>(t, [&](ID2D1Effect* e) {
         e->SetValue(0, 0.25f);
         e->SetValue(1, 0.25f);
         e->SetValue(7, D2D1_VECTOR_2F{w, h});
       });
     }},
    // Told of a picture ten times the size, so that its smoothing is drawn scaled down and up
    // again on every picture here (the scale back read a row at a time as luminance).
    {"LCE, smoothing scaled",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectLCE>(t, [&](ID2D1Effect* e) {
         e->SetValue(0, 0.5f);
         e->SetValue(1, 0.3f);
         e->SetValue(7, D2D1_VECTOR_2F{10 * w, 10 * h});
       });
     }},
    {"denoise NLM",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectDenoise>(
           t, [&](ID2D1Effect* e) { e->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{w, h}); });
     }},
    {"denoise SWA",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectDenoise>(t, [&](ID2D1Effect* e) {
         e->SetValue(CD2DEffectDenoise::kImageSizeProperty, D2D1_VECTOR_2F{w, h});
         e->SetValue(CD2DEffectDenoise::kQualityLevelProperty, 0u);
       });
     }},
    {"dehaze without clarity",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectDehaze>(t, [&](ID2D1Effect* e) {
         e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.6f);
         e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{w, h});
         e->SetValue(CD2DEffectDehaze::kQualityLevelProperty, 0u);
       });
     }},
    {"dehaze with clarity",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectDehaze>(t, [&](ID2D1Effect* e) {
         e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.6f);
         e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{w, h});
         e->SetValue(CD2DEffectDehaze::kQualityLevelProperty, 2u);
       });
     }},
    {"skin tune",
     [](EffectDrawTest& t, float w, float h) {
       return MakeFastFormEffect<CD2DEffectSkinTune>(t, [&](ID2D1Effect* e) {
         e->SetValue(0, 0.6f);
         e->SetValue(1, 0.6f);
         e->SetValue(3, D2D1_VECTOR_2F{w, h});
       });
     }},
};

// The frame the effects are checked on: 1080p, or a quarter of it in the sanitizers' build, which is
// too slow for 1080p.
const UINT32 kFrameW = TestUnderSanitizer() ? 480 : 1920;
const UINT32 kFrameH = TestUnderSanitizer() ? 270 : 1080;

}  // namespace

TEST_P(PhotoEffectFastFormsTest, DrawsItsReferenceWithinOneLevel) {
  const FastFormCase& c = kFastFormCases[GetParam()];
  EXPECT_LE(WorstDifference(c, 64, 48, PhotoLikeFrame(64, 48)), 1) << c.what << " on the fixture";
  EXPECT_LE(WorstDifference(c, kFrameW, kFrameH, PhotoLikeFrame(kFrameW, kFrameH)), 1) << c.what << " on the frame";
}

TEST_P(PhotoEffectFastFormsTest, BaselineVectorsGiveTheSameBytes) {
  const FastFormCase& c = kFastFormCases[GetParam()];
  // Widths off the vectors' steps, so every kernel's tail runs too.
  EXPECT_EQ(WorstDifference(c, 67, 45, PhotoLikeFrame(67, 45), OrvaneD2DSetBaselineVectors), 0) << c.what;
  EXPECT_EQ(WorstDifference(c, 333, 190, PhotoLikeFrame(333, 190), OrvaneD2DSetBaselineVectors), 0) << c.what;
}

// The row tools and the hybrid smooths have AVX-512 copies beside the AVX2 ones: the same bytes
// (the floats they give are compared in HybridSmoothLanesTest).
TEST_P(PhotoEffectFastFormsTest, Avx512GivesTheBytesOfAvx2) {
  if (!PhotoKernelsHaveAvx512()) GTEST_SKIP() << "no AVX-512 on this CPU";
  const FastFormCase& c = kFastFormCases[GetParam()];
  auto holdToAvx2 = [](BOOL hold) { PhotoKernelsHoldToAvx2(hold != FALSE); };
  EXPECT_EQ(WorstDifference(c, 67, 45, PhotoLikeFrame(67, 45), holdToAvx2), 0) << c.what;
  EXPECT_EQ(WorstDifference(c, 333, 190, PhotoLikeFrame(333, 190), holdToAvx2), 0) << c.what;
}

// LCE reads only the luminance of its smoothing, so the smoothing's last level is made as its
// luminance and alpha and scaled back up so: within a level of making it in colour (only the
// order of the sums differs), with hardly a value apart, on the fixture and on the frame, the
// smoothing drawn scaled and not.
TEST_F(PhotoEffectFastFormsTest, LCESmoothingMadeAsLuminanceIsWithinALevelOfColour) {
  auto inColour = [](BOOL colour) { OrvaneD2DSetLuminanceNodes(!colour); };
  for (const FastFormCase& c : kFastFormCases) {
    if (std::string(c.what).rfind("LCE", 0) != 0) continue;
    for (const auto& [w, h] : {std::pair<UINT32, UINT32>{64, 48}, {kFrameW, kFrameH}}) {
      size_t apart = 0;
      EXPECT_LE(WorstDifference(c, w, h, PhotoLikeFrame(w, h), inColour, &apart), 1) << c.what << ", " << w;
      EXPECT_LE(apart, static_cast<size_t>(w) * h * 4 / 1000) << c.what << ", " << w;
    }
  }
}

// The colour filter reads both texel pairs of a tile's cell at one offset; a full level is read
// as the far side of the cell below it, so the look's last column and row (a full red in the blue
// tiles of the right-hand column, white among them) and the last texel of the texture are never
// read past. Every mix of the levels at and next to those edges, opaque and half transparent,
// stays within one level of the reference; where every level is 0 or full, each weight is 0 or 1
// and the bytes are the reference's.
TEST_F(PhotoEffectFastFormsTest, ColourFilterEdgesOfTheLookGiveTheReferenceBytes) {
  auto pictureOf = [](const std::vector<uint8_t>& levels) {
    std::vector<EffectDrawBgra> px;
    for (uint8_t alpha : {uint8_t{255}, uint8_t{128}})
      for (uint8_t r : levels)
        for (uint8_t g : levels)
          for (uint8_t b : levels) {
            auto pre = [&](uint8_t v) { return static_cast<uint8_t>((v * alpha + 127) / 255); };
            px.push_back(EffectDrawBgra{pre(b), pre(g), pre(r), alpha});
          }
    return px;
  };
  const std::vector<EffectDrawBgra> edges = pictureOf({0, 1, 4, 127, 128, 251, 252, 253, 254, 255});
  const std::vector<EffectDrawBgra> corners = pictureOf({0, 255});
  const UINT32 w = 100, h = static_cast<UINT32>(edges.size() / w);
  for (UINT32 look : {8844u, 8853u, 8864u}) {
    const FastFormCase c{"colour filter", [&](EffectDrawTest& t, float, float) {
                           return MakeFastFormEffect<CD2DEffectPhotoEffect>(t, [&](ID2D1Effect* e) { e->SetValue(0, look); });
                         }};
    EXPECT_LE(WorstDifference(c, w, h, edges), 1) << "look " << look;
    EXPECT_EQ(WorstDifference(c, w, h, edges, OrvaneD2DSetBaselineVectors), 0) << "look " << look;
    EXPECT_EQ(WorstDifference(c, 4, 4, corners), 0) << "look " << look;
  }
}

// The colour filter mixes texels along red in 16-bit integers: over every red and green level at
// 32 blue levels (all 256 x 256 x 32 colours, opaque and at alpha 77), on looks from flat to
// steep, each channel stays within one level of the reference.
TEST_F(PhotoEffectFastFormsTest, ColourFilterWithinOneLevelOverTheColours) {
  const UINT32 w = 2048, h = 1024;
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      // A block of 256 x 256 a blue level, each block's level at another place in its cell.
      const int block = static_cast<int>((x >> 8) + 8 * (y >> 8));
      const int r = x & 255, g = y & 255, b = 8 * block + block % 8;
      const uint8_t alpha = (x + y) % 5 == 0 ? 77 : 255;
      auto pre = [&](int v) { return static_cast<uint8_t>((v * alpha + 127) / 255); };
      px[static_cast<size_t>(y) * w + x] = EffectDrawBgra{pre(b), pre(g), pre(r), alpha};
    }
  for (UINT32 look : {8844u, 8846u, 8853u, 8858u, 8864u}) {
    const FastFormCase c{"colour filter", [&](EffectDrawTest& t, float, float) {
                           return MakeFastFormEffect<CD2DEffectPhotoEffect>(t, [&](ID2D1Effect* e) { e->SetValue(0, look); });
                         }};
    EXPECT_LE(WorstDifference(c, w, h, px), 1) << "look " << look;
  }
}

// The fixed-point blur's AVX2 form has the taps of the small reaches (1 to 8) unrolled: each of
// them, and the first reach past them, gives the baseline form's bytes along rows and columns,
// widths off the vectors' steps included.
// LCE's curve is read at its last column where the smoothed picture is white, and at its first
// where it is black: the gathered texels there are the lane-by-lane ones.
TEST_F(PhotoEffectFastFormsTest, LCEOnWhiteAndBlackGivesTheBaselineBytes) {
  const UINT32 w = 96, h = 64;
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      const uint8_t v = x < w / 3 ? 255 : (x < 2 * w / 3 ? 0 : static_cast<uint8_t>((x * 7 + y * 3) % 256));
      px[static_cast<size_t>(y) * w + x] = EffectDrawBgra{v, v, v, 255};
    }
  for (const FastFormCase& c : kFastFormCases) {
    if (std::string(c.what).rfind("LCE", 0) != 0) continue;
    EXPECT_EQ(WorstDifference(c, w, h, px, OrvaneD2DSetBaselineVectors), 0) << c.what;
  }
}

TEST_F(PhotoEffectFastFormsTest, BlurSmallReachesGiveTheBaselineBytes) {
  for (UINT32 w : {67u, 150u}) {
    const UINT32 h = 45;
    const std::vector<EffectDrawBgra> px = PhotoLikeFrame(w, h);
    for (int reach = 1; reach <= 9; ++reach) {
      // ceil(3 x deviation) is the reach.
      const float deviation = (static_cast<float>(reach) - 0.5f) / 3.0f;
      for (D2D1_BORDER_MODE border : {D2D1_BORDER_MODE_HARD, D2D1_BORDER_MODE_SOFT}) {
        const FastFormCase c{"blur", [&](EffectDrawTest& t, float, float) { return MakeBlur(t, deviation, border); }};
        EXPECT_EQ(WorstDifference(c, w, h, px, OrvaneD2DSetBaselineVectors), 0)
            << "reach " << reach << " border " << border << " width " << w;
      }
    }
  }
}

// The blur's fast forms over the deviations: the fixed-point filter below 8 (the reach beyond the
// fixture at 50), and from 8 on the decimated one at each of its steps (2 from 8, 4 from 16, 8
// from 32, 16 from 64). Besides the photo-like fixture, a picture of the decimated form's worst
// cases: bars a few pixels wide (close to the sampling steps, where sampling could alias) and
// pixel noise.
TEST_F(PhotoEffectFastFormsTest, BlurFastFormsWithinOneLevelOverTheirDeviations) {
  const std::vector<EffectDrawBgra> px = PhotoLikeFrame(64, 48);
  for (float deviation : {0.5f, 1.0f, 7.5f, 25.0f, 50.0f, 51.0f})
    for (D2D1_BORDER_MODE border : {D2D1_BORDER_MODE_HARD, D2D1_BORDER_MODE_SOFT}) {
      const FastFormCase c{"blur", [&](EffectDrawTest& t, float, float) { return MakeBlur(t, deviation, border); }};
      EXPECT_LE(WorstDifference(c, 64, 48, px), 1) << "deviation " << deviation << " border " << border;
      EXPECT_EQ(WorstDifference(c, 64, 48, px, OrvaneD2DSetBaselineVectors), 0) << "deviation " << deviation;
    }
  constexpr UINT32 w = 300, h = 160;
  std::vector<EffectDrawBgra> hard(static_cast<size_t>(w) * h);
  unsigned seed = 77;
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      EffectDrawBgra& p = hard[static_cast<size_t>(y) * w + x];
      const UINT32 period = 2 + (y / 20) % 7;  // bars 1 to 4 pixels wide, by bands of rows
      const uint8_t bar = (x / period) % 2 ? 255 : 0;
      for (int k = 0; k < 3; ++k) {
        seed = seed * 1103515245u + 12345u;
        p[k] = x < w / 2 ? bar : static_cast<uint8_t>(seed >> 24);
      }
      p[3] = 255;
    }
  for (float deviation : {8.0f, 10.0f, 20.6f, 40.0f, 100.0f})
    for (D2D1_BORDER_MODE border : {D2D1_BORDER_MODE_HARD, D2D1_BORDER_MODE_SOFT}) {
      const FastFormCase c{"blur", [&](EffectDrawTest& t, float, float) { return MakeBlur(t, deviation, border); }};
      EXPECT_LE(WorstDifference(c, w, h, hard), 1) << "deviation " << deviation << " border " << border;
      EXPECT_LE(WorstDifference(c, w, h, PhotoLikeFrame(w, h)), 1) << "deviation " << deviation;
      EXPECT_EQ(WorstDifference(c, w, h, hard, OrvaneD2DSetBaselineVectors), 0) << "deviation " << deviation;
    }
}


// The local tone map's levels (RGB and luminance) read the blurred rows where the renderer
// converted them, and copies with the edges repeated only for the pixels whose samples reach past
// them: where a row starts (a part of the picture drawn on its own) moves the pixels between the
// two, which must not change them. Levels of radius 16 and 40 on rows wider than their reach, and
// on rows too narrow for any pixel to read in place; half transparent rows at the bottom.
TEST_F(PhotoEffectFastFormsTest, ToneMapLevelsGiveTheWholePicturesPixelsOnParts) {
  for (BOOL luminance : {FALSE, TRUE}) {
    for (auto [w, h] : {std::pair<UINT32, UINT32>{257, 61}, std::pair<UINT32, UINT32>{70, 50}}) {
      const std::vector<EffectDrawBgra> px = PhotoLikeFrame(w, h);
      const FastFormCase c{"local tone map", [luminance](EffectDrawTest& t, float, float) {
                             return MakeFastFormEffect<CD2DEffectLocalToneMap>(t, [luminance](ID2D1Effect* e) {
                               e->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, 40.0f);
                               e->SetValue(CD2DEffectLocalToneMap::kLuminanceModeProperty, luminance);
                               e->SetValue(CD2DEffectLocalToneMap::kMultiscaleLevelsProperty, 3u);
                             });
                           }};
      const std::string what = std::to_string(w) + " x " + std::to_string(h) + (luminance ? ", luminance" : ", RGB");
      EXPECT_LE(WorstDifference(c, w, h, px), 1) << what;
      EXPECT_EQ(WorstDifference(c, w, h, px, OrvaneD2DSetBaselineVectors), 0) << what;
      CComPtr<ID2D1Effect> effect = c.make(*this, static_cast<float>(w), static_cast<float>(h));
      ASSERT_NE(effect, nullptr);
      const std::vector<EffectDrawBgra> whole = Run(effect, w, h, px);
      for (UINT32 left : {1u, 5u, 37u, w / 2}) {
        const UINT32 right = left % 2 ? w : w - 3, top = 2, bottom = h - 1;
        const D2D1_RECT_F part{static_cast<float>(left), static_cast<float>(top), static_cast<float>(right),
                               static_cast<float>(bottom)};
        const std::vector<EffectDrawBgra> drawn = Run(effect, w, h, px, &part);
        int worst = 0;
        for (UINT32 y = top; y < bottom; ++y)
          for (UINT32 x = left; x < right; ++x)
            for (int k = 0; k < 4; ++k)
              worst = std::max(worst, std::abs(drawn[static_cast<size_t>(y - top) * (right - left) + (x - left)][k] -
                                               whole[static_cast<size_t>(y) * w + x][k]));
        EXPECT_EQ(worst, 0) << what << ", part from column " << left;
      }
    }
  }
}


INSTANTIATE_TEST_SUITE_P(PhotoEffects, PhotoEffectFastFormsTest,
                         ::testing::Range(0, static_cast<int>(sizeof kFastFormCases / sizeof kFastFormCases[0])));
