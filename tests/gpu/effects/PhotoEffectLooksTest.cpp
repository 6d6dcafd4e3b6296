// The looks' lookup tables as the build ships them: loading from the program's resources, the
// texture bytes the colour filter makes of them, and the mapping of a grey ramp.
#include <gtest/gtest.h>

#include <cmath>

#include "D2DEffectPhotoEffect.h"
#include "Dib.h"
#include "PhotoEffectKernels.h"
#include "PhotoEffectLooks.h"
#include "PhotoEffectResourceSource.h"

namespace {

std::vector<uint8_t> LookTexture(int32_t resourceId) {
  CPhotoEffectResourceSource source;
  std::unique_ptr<CDIB> dib = source.LoadLUT(resourceId);
  std::vector<uint8_t> texels;
  UINT32 w = 0, h = 0;
  EXPECT_EQ(CD2DEffectPhotoEffect::BuildLUTTextureBytes(dib.get(), texels, w, h), S_OK) << resourceId;
  return texels;
}

}  // namespace

TEST(PhotoEffectLooks, EveryCatalogueLookLoadsFromTheResources) {
  CPhotoEffectResourceSource source;
  int count = 0;
  GetPhotoEffectLookDescriptions(&count);
  EXPECT_EQ(count, CPhotoEffectResourceSource::LookCount);
  for (int i = 0; i < CPhotoEffectResourceSource::LookCount; ++i) {
    const int32_t id = source.GetEntry(i).lutResourceId;
    const PhotoEffectLookDescription* look = FindPhotoEffectLookDescription(id);
    ASSERT_NE(look, nullptr) << id;
    std::unique_ptr<CDIB> dib = source.LoadLUT(id);
    ASSERT_NE(dib, nullptr) << id;
    EXPECT_EQ(dib->GetWidth(), 512);
    EXPECT_EQ(dib->GetHeight(), 512);
    EXPECT_EQ(dib->GetBitCount(), look->storedWithAlpha ? 32 : 24) << look->name;
  }
  // Ids without a PNG resource.
  EXPECT_EQ(source.LoadLUT(8843), nullptr);
  EXPECT_EQ(source.LoadLUT(0), nullptr);
}

TEST(PhotoEffectLooks, GreyRampThroughEachLookGivesItsCurves) {
  int count = 0;
  const PhotoEffectLookDescription* looks = GetPhotoEffectLookDescriptions(&count);
  for (int i = 0; i < count; ++i) {
    const std::vector<uint8_t> texels = LookTexture(looks[i].lutResourceId);
    ASSERT_EQ(texels.size(), 512u * 512u * 4u);
    for (int step = 0; step <= 100; ++step) {
      const float v = step / 100.0f;
      const float grey[3] = {v, v, v};
      float out[3];
      ShadePhotoEffectPixel(grey, texels.data(), 512, 512, out);
      const PhotoEffectLookChannel* channels[3] = {&looks[i].red, &looks[i].green, &looks[i].blue};
      for (int c = 0; c < 3; ++c) {
        // The table holds 64 levels in 8 bits: exact at its levels, close in between.
        EXPECT_NEAR(out[c], EvaluatePhotoEffectLookChannel(*channels[c], v), 2.5f / 255.0f)
            << looks[i].name << " channel " << c << " at " << v;
      }
    }
  }
}

TEST(PhotoEffectLooks, TextureBytesKeepThePngRowOrderAndAlpha) {
  CPhotoEffectResourceSource source;
  // Mono Pro is stored as RGBA, Sophia as RGB.
  for (int32_t id : {8864, 8852}) {
    std::unique_ptr<CDIB> dib = source.LoadLUT(id);
    ASSERT_NE(dib, nullptr);
    std::vector<uint8_t> texels;
    UINT32 w = 0, h = 0;
    ASSERT_EQ(CD2DEffectPhotoEffect::BuildLUTTextureBytes(dib.get(), texels, w, h), S_OK);
    EXPECT_EQ(w, 512u);
    EXPECT_EQ(h, 512u);
    // The first texture row is the PNG's top row: tile 0 (blue 0), green 0, red rising.
    const PhotoEffectLookDescription* look = FindPhotoEffectLookDescription(id);
    std::vector<uint8_t> expected(512 * 512 * 4);
    FillPhotoEffectLUTImage(*look, expected.data(), 512 * 4, 4);
    for (int x = 0; x < 512; x += 37)
      for (int c = 0; c < 4; ++c) EXPECT_EQ(texels[4 * x + c], expected[4 * x + c]) << id << " x " << x;
    // The last row is the PNG's bottom row.
    const size_t last = 511u * 512u * 4u;
    for (int c = 0; c < 4; ++c) EXPECT_EQ(texels[last + c], expected[last + c]);
    EXPECT_EQ(texels[3], 255);
  }
}

TEST(PhotoEffectLooks, TextureBytesRefuseWhatTheShaderCannotRead) {
  std::vector<uint8_t> texels;
  UINT32 w = 7, h = 7;
  EXPECT_EQ(CD2DEffectPhotoEffect::BuildLUTTextureBytes(nullptr, texels, w, h), E_FAIL);
  CDIB grey(512, 512, 8, 0, nullptr, nullptr, FALSE, FALSE, 0);
  EXPECT_EQ(CD2DEffectPhotoEffect::BuildLUTTextureBytes(&grey, texels, w, h), E_FAIL);
  CDIB small(64, 48, 24, 0, nullptr, nullptr, FALSE, FALSE, 0);
  EXPECT_EQ(CD2DEffectPhotoEffect::BuildLUTTextureBytes(&small, texels, w, h), E_FAIL);
  EXPECT_EQ(w, 7u);
  // A texture of the wrong size leaves the colour as it was rather than reading out of place.
  const float in[3] = {0.2f, 0.4f, 0.6f};
  float out[3];
  const uint8_t tiny[4 * 4] = {};
  ShadePhotoEffectPixel(in, tiny, 2, 2, out);
  for (int c = 0; c < 3; ++c) EXPECT_FLOAT_EQ(out[c], in[c]);
}

TEST(PhotoEffectLooks, MonoLooksGiveGreyAndColourLooksKeepHue) {
  const float orange[3] = {0.9f, 0.5f, 0.1f};
  float out[3];
  EvaluatePhotoEffectLook(*FindPhotoEffectLookDescription(8844), orange, out);  // mono
  EXPECT_FLOAT_EQ(out[0], out[1]);
  EXPECT_FLOAT_EQ(out[1], out[2]);
  EvaluatePhotoEffectLook(*FindPhotoEffectLookDescription(8852), orange, out);  // Sophia
  EXPECT_GT(out[0], out[1]);
  EXPECT_GT(out[1], out[2]);
}
