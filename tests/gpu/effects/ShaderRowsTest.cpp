// The kernels shade the middle of a row several pixels at a time and its ends one by one: a pixel
// must come out the same whichever part of a row it falls in, drawn alone or inside a wider part.
#include <functional>

#include "D2DEffectBarn.h"
#include "D2DEffectBlackAndWhite.h"
#include "D2DEffectCheckerboard.h"
#include "D2DEffectExposure.h"
#include "D2DEffectPixelate.h"
#include "D2DEffectRGB.h"
#include "D2DEffectRoundZoom.h"
#include "D2DEffectUnsharpMask.h"
#include "D2DEffectVibrance.h"
#include "D2DEffectVignette.h"
#include "D2DEffectWhiteBalance.h"
#include "D2DEffectZigZag.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

class ShaderRowsTest : public EffectDrawTest {};

// Premultiplied pixels of every kind: opaque, half and fully transparent, saturated and grey.
std::vector<EffectDrawBgra> ShaderRowsPicture(UINT32 w, UINT32 h) {
  std::vector<EffectDrawBgra> px(w * h);
  for (UINT32 i = 0; i < px.size(); ++i) {
    const int alpha = i % 5 == 3 ? 0 : (i % 3 == 1 ? 128 : 255);
    auto channel = [&](int v) { return static_cast<uint8_t>(v % 256 * alpha / 255); };
    px[i] = EffectDrawBgra{channel(40 + 37 * static_cast<int>(i)), channel(200 - 13 * static_cast<int>(i)),
                           channel(i % 4 == 0 ? 90 : 19 * static_cast<int>(i)), static_cast<uint8_t>(alpha)};
  }
  return px;
}

}  // namespace

TEST_F(ShaderRowsTest, APixelIsTheSameAloneAndInsideAWiderPart) {
  struct Case {
    const char* what;
    std::function<CComPtr<ID2D1Effect>()> make;
    std::vector<std::pair<UINT32, float>> settings;
  };
  const Case cases[] = {
      {"RGB", [this] { return Make<CD2DEffectRGB>(); }, {{0, 0.3f}, {1, -0.2f}, {2, 0.1f}}},
      {"black and white", [this] { return Make<CD2DEffectBlackAndWhite>(); }, {{0, 0.3f}, {3, 0.1f}, {4, 0.6f}}},
      {"exposure", [this] { return Make<CD2DEffectExposure>(); }, {{0, 0.7f}, {1, 0.3f}}},
      {"white balance", [this] { return Make<CD2DEffectWhiteBalance>(); }, {{0, 0.4f}, {1, -0.3f}}},
      {"vignette darkens", [this] { return Make<CD2DEffectVignette>(); }, {{0, 0.7f}, {1, 0.2f}, {2, 0.4f}}},
      {"vignette lightens", [this] { return Make<CD2DEffectVignette>(); }, {{0, -0.6f}, {1, 0.1f}}},
      {"unsharp mask", [this] { return Make<CD2DEffectUnsharpMask>(); }, {{0, 0.7f}, {1, 3.0f}, {2, 0.01f}, {3, 50.0f}}},
      {"vibrance", [this] { return Make<CD2DEffectVibrance>(); }, {{0, 0.3f}, {1, 0.2f}, {2, -0.1f}, {3, 0.5f}}},
      {"barn", [this] { return Make<CD2DEffectBarn>(); }, {{0, 0.4f}}},
      {"checkerboard", [this] { return Make<CD2DEffectCheckerboard>(); }, {{0, 0.3f}}},
      {"round zoom", [this] { return Make<CD2DEffectRoundZoom>(); }, {{0, 0.45f}}},
      {"zigzag", [this] { return Make<CD2DEffectZigZag>(); }, {{0, 0.5f}}},
      // Blocks of 7 pixels: parts begin and end inside blocks.
      {"pixelate", [this] { return Make<CD2DEffectPixelate>(); }, {{0, 0.1f}}},
  };
  const UINT32 w = 13, h = 3;
  const std::vector<EffectDrawBgra> px = ShaderRowsPicture(w, h);
  for (const Case& c : cases) {
    CComPtr<ID2D1Effect> e = c.make();
    ASSERT_NE(e, nullptr) << c.what;
    for (const auto& [index, value] : c.settings) ASSERT_EQ(e->SetValue(index, value), S_OK) << c.what;
    const std::vector<EffectDrawBgra> whole = Run(e, w, h, px);
    // Single pixels of the middle row, then parts starting and ending at odd columns.
    std::vector<D2D1_RECT_F> parts;
    for (UINT32 x = 0; x < w; ++x) parts.push_back(D2D1_RECT_F{static_cast<float>(x), 1, static_cast<float>(x + 1), 2});
    parts.push_back(D2D1_RECT_F{1, 0, 8, 3});
    parts.push_back(D2D1_RECT_F{3, 1, 13, 3});
    parts.push_back(D2D1_RECT_F{5, 0, 10, 1});
    for (const D2D1_RECT_F& part : parts) {
      const std::vector<EffectDrawBgra> got = Run(e, w, h, px, &part);
      const UINT32 pw = static_cast<UINT32>(part.right - part.left), ph = static_cast<UINT32>(part.bottom - part.top);
      for (UINT32 y = 0; y < ph; ++y)
        for (UINT32 x = 0; x < pw; ++x) {
          const UINT32 sx = static_cast<UINT32>(part.left) + x, sy = static_cast<UINT32>(part.top) + y;
          EXPECT_EQ(got[y * pw + x], whole[sy * w + sx]) << c.what << " at " << sx << "," << sy;
        }
    }
  }
}
