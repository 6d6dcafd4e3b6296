// orvane-effectsshot <folder>: pictures of the program's custom effects between two test images
// (A, a hue gradient with a grid, going out; B, a blue-to-yellow gradient with stripes, coming
// in). For each transition "<folder>/transition-<name>.png" shows the frames at progress 0.25,
// 0.5 and 0.75 side by side; for each adjustment layer "<folder>/adjustment-<name>.png" shows A
// and A through the layer. The sides are composed the way the preview composes them: the
// incoming side beneath the outgoing one drawn through its renderer's chain and cropped to the
// side rectangle of its matrix; Fade fades both, Pixelate mixes both pixelated sides by the
// progress, and Fold folds the outgoing side away in the first half and unfolds the incoming one
// in the second.
//
// orvane-effectsshot --tiles <theme folder> <from photo> <to photo>: the library's pictures of
// the skin (see LibraryTiles.h).
// Exit code 0 when every picture was saved, 1 otherwise.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "LibraryTiles.h"
#include "Shot.h"

namespace {

constexpr UINT32 kShotW = 160, kShotH = 90, kShotGap = 4;

std::vector<uint8_t> ShotPicture(bool incoming) {
  std::vector<uint8_t> px(kShotW * kShotH * 4);
  for (UINT32 y = 0; y < kShotH; ++y)
    for (UINT32 x = 0; x < kShotW; ++x) {
      uint8_t* p = &px[(y * kShotW + x) * 4];
      float r, g, b;
      if (!incoming) {
        const float h = 6.0f * x / kShotW;
        r = std::clamp(std::fabs(h - 3.0f) - 1.0f, 0.0f, 1.0f);
        g = std::clamp(2.0f - std::fabs(h - 2.0f), 0.0f, 1.0f);
        b = std::clamp(2.0f - std::fabs(h - 4.0f), 0.0f, 1.0f);
        if (x % 16 == 0 || y % 16 == 0) r = g = b = 0.15f;
      } else {
        const float t = static_cast<float>(y) / kShotH;
        r = g = t;
        b = 1.0f - t;
        if (((x + y) / 8) % 2) r = g = b = 0.5f * (r + b);
      }
      p[0] = static_cast<uint8_t>(b * 255.0f);
      p[1] = static_cast<uint8_t>(g * 255.0f);
      p[2] = static_cast<uint8_t>(r * 255.0f);
      p[3] = 255;
    }
  return px;
}

// Pictures side by side with a gap, saved as one PNG.
bool ShotStrip(ShotContext& c, const std::vector<CComPtr<ID2D1Bitmap1>>& pictures, const std::string& path) {
  const UINT32 n = static_cast<UINT32>(pictures.size());
  CComPtr<ID2D1Bitmap1> strip = ShotPaint(c, n * kShotW + (n - 1) * kShotGap, kShotH, [] {});
  if (!strip) return false;
  for (UINT32 i = 0; i < n; ++i) {
    if (!pictures[i]) return false;
    const D2D1_POINT_2U at = {i * (kShotW + kShotGap), 0};
    if (FAILED(strip->CopyFromBitmap(&at, pictures[i], nullptr))) return false;
  }
  return ShotSave(c, strip, path);
}

int TakeScreenshots(ShotContext& c, const std::string& folder) {
  int failures = 0;
  const std::vector<uint8_t> a = ShotPicture(false), b = ShotPicture(true);
  c.w = kShotW;
  c.h = kShotH;
  c.a = c.Bitmap(kShotW, kShotH, a.data(), D2D1_BITMAP_OPTIONS_NONE);
  c.b = c.Bitmap(kShotW, kShotH, b.data(), D2D1_BITMAP_OPTIONS_NONE);
  for (const auto& [name, make] : ShotTransitions()) {
    const std::string path = folder + "/transition-" + name + ".png";
    std::vector<CComPtr<ID2D1Bitmap1>> frames;
    for (float p : {0.25f, 0.5f, 0.75f})
      frames.push_back(ShotPaint(c, kShotW, kShotH, [&, n = std::string(name), m = make] { ShotFrame(c, n, m, p); }));
    if (!ShotStrip(c, frames, path)) {
      fprintf(stderr, "could not save %s\n", path.c_str());
      ++failures;
    }
  }

  CAdjustmentLayerRGBSettings rgb;
  rgb.m_nRed = 40;
  rgb.m_nBlue = -30;
  CAdjustmentLayerBlackAndWhiteSettings blackAndWhite;
  CAdjustmentLayerExposureSettings exposure;
  exposure.m_nBrightness = 40;
  exposure.m_nContrast = 30;
  CAdjustmentLayerVignetteSettings vignette;
  vignette.m_nStrength = 80;
  CAdjustmentLayerVibranceSettings vibrance;
  vibrance.m_nVibrance = 60;
  CAdjustmentLayerWhiteBalanceSettings whiteBalance;
  whiteBalance.m_fTemperatureOffset = 0.5f;
  whiteBalance.m_fTintOffset = -0.3f;
  CAdjustmentLayerSharpenSettings sharpen;
  const std::pair<const char*, const CAdjustmentLayerSettings*> adjustments[] = {
      {"RGB", &rgb},           {"BlackAndWhite", &blackAndWhite}, {"Exposure", &exposure},
      {"Vignette", &vignette}, {"Vibrance", &vibrance},           {"WhiteBalance", &whiteBalance},
      {"Sharpen", &sharpen},
  };
  for (const auto& [name, settings] : adjustments) {
    const std::string path = folder + "/adjustment-" + name + ".png";
    AdjustmentImageInfo info;
    info.width = kShotW;
    info.height = kShotH;
    auto chains = std::make_shared<CAdjustmentLayerEffectChainList>();
    chains->push_back(settings->GetAdjustmentEffect(c.wrapper.get(), info));
    CComPtr<ID2D1Effect> last = ConnectEffectChains(chains, c.a, nullptr);
    CComPtr<ID2D1Image> adjusted;
    if (last) last->GetOutput(&adjusted);
    const bool saved =
        adjusted && ShotStrip(c, {ShotPaint(c, kShotW, kShotH, [&] { ShotDraw(c, c.a, c.Whole()); }),
                                  ShotPaint(c, kShotW, kShotH, [&] { ShotDraw(c, adjusted, c.Whole()); })},
                              path);
    if (!saved) {
      fprintf(stderr, "could not save %s\n", path.c_str());
      ++failures;
    }
  }
  return failures;
}

}  // namespace

int main(int argc, char** argv) {
  const bool tiles = argc == 5 && std::strcmp(argv[1], "--tiles") == 0;
  if (argc != 2 && !tiles) {
    fprintf(stderr, "usage: orvane-effectsshot <folder>\n       orvane-effectsshot --tiles <theme folder> <from photo> <to photo>\n");
    return 1;
  }
  const std::string folder = tiles ? argv[2] : argv[1];
  if (!tiles) CreateDirectoryW(std::u16string(folder.begin(), folder.end()).c_str(), nullptr);
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  int failures = 0;
  {
    ShotContext c;
    if (!c.Open()) {
      fprintf(stderr, "no drawing context\n");
      return 1;
    }
    failures = tiles ? MakeLibraryTiles(c, folder, argv[3], argv[4]) : TakeScreenshots(c, folder);
  }
  CDirect2DManager::DestroyInstance();
  CDIBFactory::DestroyInstance();
  return failures ? 1 : 0;
}
