// The hybrid smooth rows run as AVX-512, AVX2 or baseline copies of one body: all three give the
// same floats, bit for bit. Drawn into a float target, so that no rounding to bytes hides a
// difference, at widths off the vectors' steps (sixteen-lane runs ending on eight-lane tails) and
// on pictures with what the weights find hard: flat areas, edges, a bright line in the dark,
// transparency.
#include <cmath>
#include <cstring>

#include "D2DEffectDehaze.h"
#include "D2DEffectLocalToneMap.h"
#include "PhotoEffectKernels.h"
#include "gpu/effects/EffectDrawTest.h"

namespace {

// The seed is fixed, so a given size always yields the same picture. At height 19, rows 10 to 18
// are the dark part, row 3 has alpha 90 and row 18 is fully transparent.
std::vector<EffectDrawBgra> HybridLanesPicture(UINT32 w, UINT32 h) {
  std::vector<EffectDrawBgra> px(static_cast<size_t>(w) * h);
  unsigned seed = 77;
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      // Unsigned arithmetic wraps by definition, which the generator relies on. The noise lies
      // within -0.5 to 0.5, so the 0.08 factor below moves a channel by at most 0.04.
      seed = seed * 1103515245u + 12345u;
      const float noise = ((seed >> 16) & 255) / 255.0f - 0.5f;
      float c[3] = {0.15f + 0.7f * x / w, 0.6f - 0.3f * y / h, x < w / 2 ? 0.2f : 0.8f};
      // Set before blue is dimmed, so a line's pixels end at red 1, green 1, blue 0.1 before
      // noise.
      if (y > h / 2 && x % 23 == 0) c[0] = c[1] = c[2] = 1.0f;  // bright lines on the dark part
      if (y > h / 2) c[2] *= 0.1f;
      const uint8_t alpha = y % 17 == 3 ? 90 : (y == h - 1 ? 0 : 255);
      EffectDrawBgra& p = px[static_cast<size_t>(y) * w + x];
      for (int k = 0; k < 3; ++k) {
        const float v = std::clamp(c[k] + 0.08f * noise, 0.0f, 1.0f);
        // Index 2 - k turns R, G, B into B, G, R. Clamping before the multiplication keeps each
        // channel at or below alpha, as premultiplied pixels need: full red at alpha 90 is stored
        // as 90.
        p[2 - k] = static_cast<uint8_t>(std::lround(v * alpha));
      }
      p[3] = alpha;
    }
  return px;
}

class HybridSmoothLanesTest : public EffectDrawTest {
 protected:
  // The picture drawn through the effect into a premultiplied float target, read back.
  std::vector<float> RunFloats(ID2D1Effect* effect, UINT32 w, UINT32 h, const std::vector<EffectDrawBgra>& px) {
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                  D2D1_BITMAP_OPTIONS_NONE, nullptr};
    CComPtr<ID2D1Bitmap1> source;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, px.data(), w * 4, &props, &source));
    effect->SetInput(0, source);
    // Only the format changes here: the source stays at 8 bits, while the target and the staging
    // bitmap share the float format, which the copy between them needs.
    props.pixelFormat.format = DXGI_FORMAT_R32G32B32A32_FLOAT;
    props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
    CComPtr<ID2D1Bitmap1> target;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, nullptr, 0, &props, &target));
    CComPtr<ID2D1Image> output;
    effect->GetOutput(&output);
    m_dc->BeginDraw();
    m_dc->SetTarget(target);
    m_dc->Clear(nullptr);
    m_dc->DrawImage(output);
    EXPECT_HRESULT_SUCCEEDED(m_dc->EndDraw());
    m_dc->SetTarget(nullptr);
    props.bitmapOptions = static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
    CComPtr<ID2D1Bitmap1> staging;
    EXPECT_HRESULT_SUCCEEDED(m_dc->CreateBitmap(D2D1_SIZE_U{w, h}, nullptr, 0, &props, &staging));
    EXPECT_HRESULT_SUCCEEDED(staging->CopyFromBitmap(nullptr, target, nullptr));
    // Zeroed so that a failed Map leaves bits null; the copy is then skipped and the result stays
    // all zeros.
    D2D1_MAPPED_RECT mapped{};
    EXPECT_HRESULT_SUCCEEDED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped));
    std::vector<float> out(static_cast<size_t>(w) * h * 4);
    if (mapped.bits)
      for (UINT32 y = 0; y < h; ++y) memcpy(out.data() + static_cast<size_t>(y) * w * 4, mapped.bits + y * mapped.pitch, w * 16);
    staging->Unmap();
    return out;
  }

  CComPtr<ID2D1Effect> LocalToneMap(float radius, int32_t luminance, UINT32 levels) {
    CComPtr<ID2D1Effect> e = Make<CD2DEffectLocalToneMap>();
    if (!e) return e;
    // SetValue passes on the size of its argument's type, so this method's parameter types have to
    // match the types of the properties.
    EXPECT_HRESULT_SUCCEEDED(e->SetValue(CD2DEffectLocalToneMap::kRadiusProperty, radius));
    EXPECT_HRESULT_SUCCEEDED(e->SetValue(CD2DEffectLocalToneMap::kLuminanceModeProperty, luminance));
    EXPECT_HRESULT_SUCCEEDED(e->SetValue(CD2DEffectLocalToneMap::kMultiscaleLevelsProperty, levels));
    return e;
  }
};

}  // namespace

// One effect is drawn three times with only the vector switches changed between drawings, so its
// properties cannot account for a difference. memcmp compares bits: 0 and -0 count as different,
// and equal NaN bits as the same.
TEST_F(HybridSmoothLanesTest, EveryCopyGivesTheSameFloats) {
  struct Case {
    const char* what;
    float radius;
    int32_t luminance;
    UINT32 levels;
  };
  // One level and several, in both luminance modes, at radii from 1 to 6.
  const Case cases[] = {
      {"luminance, radius 1", 1.0f, 1, 1},
      {"luminance, three levels", 4.0f, 1, 3},
      {"RGB, radius 3", 3.0f, 0, 1},
      {"RGB, two levels", 6.0f, 0, 2},
  };
  // Used for the failure message only. Without AVX-512 the first two drawings both run the AVX2
  // copy, and the baseline comparison is the one that tells.
  const bool widest = PhotoKernelsHaveAvx512();
  for (const Case& c : cases)
    for (UINT32 w : {5u, 27u, 67u, 203u}) {
      // The widths leave different tails: 5 is under one eight-lane step, 27 is 16 + 8 + 3, 67 is
      // 4 x 16 + 3, and 203 is 12 x 16 + 8 + 3.
      const UINT32 h = 19;
      const std::vector<EffectDrawBgra> px = HybridLanesPicture(w, h);
      CComPtr<ID2D1Effect> e = LocalToneMap(c.radius, c.luminance, c.levels);
      // This may leave the test early, so it stands before the switches are set. The checks after
      // them do not return, so the switches are always put back.
      ASSERT_TRUE(e);
      const std::vector<float> ours = RunFloats(e, w, h, px);
      PhotoKernelsHoldToAvx2(true);
      const std::vector<float> avx2 = RunFloats(e, w, h, px);
      // Set on top of the AVX2 hold, which stays on until both are undone below; otherwise the
      // next case's first drawing would not use the widest copy.
      OrvaneD2DSetBaselineVectors(TRUE);
      const std::vector<float> baseline = RunFloats(e, w, h, px);
      OrvaneD2DSetBaselineVectors(FALSE);
      PhotoKernelsHoldToAvx2(false);
      EXPECT_EQ(0, memcmp(ours.data(), avx2.data(), ours.size() * sizeof(float)))
          << c.what << ", " << w << " wide, " << (widest ? "AVX-512" : "AVX2") << " against AVX2";
      EXPECT_EQ(0, memcmp(avx2.data(), baseline.data(), ours.size() * sizeof(float)))
          << c.what << ", " << w << " wide, AVX2 against baseline";
    }
}

// The dehaze runs two RGB smooths on its way to the picture: the same floats at its end.
TEST_F(HybridSmoothLanesTest, DehazeGivesTheSameFloatsOnAvx512) {
  // Without AVX-512 both drawings would run the same copy and the comparison would show nothing.
  if (!PhotoKernelsHaveAvx512()) GTEST_SKIP() << "no AVX-512 on this CPU";
  // 67 is 4 x 16 + 3 and 333 is 20 x 16 + 8 + 5, so rows end both with and without an eight-lane
  // step.
  for (UINT32 w : {67u, 333u}) {
    const UINT32 h = 41;
    const std::vector<EffectDrawBgra> px = HybridLanesPicture(w, h);
    CComPtr<ID2D1Effect> e = Make<CD2DEffectDehaze>();
    ASSERT_TRUE(e);
    e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.6f);
    e->SetValue(CD2DEffectDehaze::kImageSizeProperty, D2D1_VECTOR_2F{static_cast<float>(w), static_cast<float>(h)});
    const std::vector<float> widest = RunFloats(e, w, h, px);
    PhotoKernelsHoldToAvx2(true);
    const std::vector<float> avx2 = RunFloats(e, w, h, px);
    // Released before the comparison, so the next width's first drawing runs the AVX-512 copy
    // again.
    PhotoKernelsHoldToAvx2(false);
    EXPECT_EQ(0, memcmp(widest.data(), avx2.data(), widest.size() * sizeof(float))) << w << " wide";
  }
}
