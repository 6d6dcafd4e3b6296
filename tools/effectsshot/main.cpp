// orvane-effectsshot <folder>: pictures of the program's custom effects between two test images
// (A, a hue gradient with a grid, going out; B, a blue-to-yellow gradient with stripes, coming
// in). For each transition "<folder>/transition-<name>.png" shows the frames at progress 0.25,
// 0.5 and 0.75 side by side; for each adjustment layer "<folder>/adjustment-<name>.png" shows A
// and A through the layer. The sides are composed the way the preview composes them: the
// incoming side beneath the outgoing one drawn through its renderer's chain and cropped to the
// side rectangle of its matrix; Fade fades both, Pixelate mixes both pixelated sides by the
// progress, and Fold folds the outgoing side away in the first half and unfolds the incoming one
// in the second.
// Exit code 0 when every picture was saved, 1 otherwise.
#include <atlimage.h>
#include <d2d1effects.h>

#include <cmath>
#include <cstdio>
#include <functional>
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
#include "D2DTransition.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"

namespace {

constexpr UINT32 kShotW = 160, kShotH = 90, kShotGap = 4;

struct ShotContext {
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  CComPtr<ID2D1Bitmap1> a, b;

  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 w, UINT32 h, const void* data, D2D1_BITMAP_OPTIONS options) {
    CComPtr<ID2D1Bitmap1> bitmap;
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
    dc->CreateBitmap(D2D1_SIZE_U{w, h}, data, data ? w * 4 : 0, &props, &bitmap);
    return bitmap;
  }
};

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

// The image of a side through a renderer's chain (the side itself without a chain).
CComPtr<ID2D1Image> ShotSide(ShotContext& c, CD2DTransition& renderer, ID2D1Bitmap1* side) {
  auto chains = std::make_shared<CAdjustmentLayerEffectChainList>();
  chains->push_back(renderer.CreateEffectChain(c.wrapper.get()));
  CComPtr<ID2D1Effect> last = ConnectEffectChains(chains, side, nullptr);
  CComPtr<ID2D1Image> image;
  if (last)
    last->GetOutput(&image);
  else
    image = side;
  return image;
}

// Draws the part `rect` of an image where it lies (a side is cropped, never moved or scaled).
void ShotDraw(ShotContext& c, ID2D1Image* image, D2D1_RECT_F rect) {
  rect.left = std::max(0.0f, rect.left);
  rect.top = std::max(0.0f, rect.top);
  rect.right = std::min(static_cast<float>(kShotW), rect.right);
  rect.bottom = std::min(static_cast<float>(kShotH), rect.bottom);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  const D2D1_POINT_2F at = {rect.left, rect.top};
  c.dc->DrawImage(image, &at, &rect);
}

const D2D1_RECT_F kShotWhole = {0.0f, 0.0f, static_cast<float>(kShotW), static_cast<float>(kShotH)};

// The side rectangle of a renderer's matrix: the frame's size through its linear part, placed at
// its translation, truncated.
D2D1_RECT_F ShotSideRect(const D2D1_MATRIX_3X2_F& m) {
  const float w = static_cast<float>(kShotW), h = static_cast<float>(kShotH);
  return D2D1_RECT_F{std::trunc(m.dx), std::trunc(m.dy), std::trunc(m.dx + w * m.m11 + h * m.m21),
                     std::trunc(m.dy + w * m.m12 + h * m.m22)};
}

typedef std::function<std::shared_ptr<CD2DTransition>()> ShotMaker;

// One frame of a transition at progress p.
void ShotFrame(ShotContext& c, const std::string& name, const ShotMaker& make, float p) {
  const float pi = 3.1415927f;
  if (name == "Fade") {
    auto in = make(), out = make();
    in->m_fProgress = 1.0f - p;
    out->m_fProgress = p;
    ShotDraw(c, ShotSide(c, *in, c.b), kShotWhole);
    ShotDraw(c, ShotSide(c, *out, c.a), kShotWhole);
    return;
  }
  if (name == "Pixelate") {
    // The outgoing side at opacity 1 - p under the incoming one at opacity p, both pixelated.
    auto in = make(), out = make();
    in->m_fProgress = out->m_fProgress = p;
    CComPtr<ID2D1Effect> mix;
    c.dc->CreateEffect(CLSID_D2D1ArithmeticComposite, &mix);
    mix->SetInput(0, ShotSide(c, *out, c.a));
    mix->SetInput(1, ShotSide(c, *in, c.b));
    mix->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 1.0f - p, p, 0.0f});
    CComPtr<ID2D1Image> image;
    mix->GetOutput(&image);
    ShotDraw(c, image, kShotWhole);
    return;
  }
  if (name == "Fold") {
    const int width = static_cast<int>(kShotW);
    const float k = 0.5f * static_cast<float>(width);
    auto renderer = make();
    renderer->m_fProgress = p;
    if (p < 0.5f) {
      // The outgoing side folds away over the incoming one, which shows right of the fold line.
      const float line = static_cast<float>(width / 2 + static_cast<int>(std::cos(p * pi) * k));
      ShotDraw(c, c.b, D2D1_RECT_F{line, 0.0f, static_cast<float>(width), static_cast<float>(kShotH)});
      CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.a);
      ShotDraw(c, side, ShotSideRect(renderer->GetTransform()));
    } else {
      // The incoming side unfolds on top; the outgoing one shows left of it.
      renderer->m_nPixelOffset = static_cast<int32_t>(k - (std::cos((1.0f - p) * pi) * k - 0.5f));
      const float line = static_cast<float>(static_cast<int>(k - std::cos((1.0f - p) * pi) * k + 0.5f));
      ShotDraw(c, c.a, D2D1_RECT_F{0.0f, 0.0f, line, static_cast<float>(kShotH)});
      CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.b);
      ShotDraw(c, side, ShotSideRect(renderer->GetTransform()));
    }
    return;
  }
  auto renderer = make();
  renderer->m_fProgress = p;
  renderer->m_nPixelOffset = static_cast<int32_t>(kShotW);
  ShotDraw(c, c.b, kShotWhole);
  CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.a);
  ShotDraw(c, side, ShotSideRect(renderer->GetTransform()));
}

bool ShotSave(ShotContext& c, ID2D1Bitmap1* target, const std::string& path) {
  const D2D1_SIZE_U size = target->GetPixelSize();
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1Bitmap1> staging;
  if (FAILED(c.dc->CreateBitmap(size, nullptr, 0, &props, &staging)) || FAILED(staging->CopyFromBitmap(nullptr, target, nullptr)))
    return false;
  D2D1_MAPPED_RECT mapped;
  if (FAILED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
  CImage image;
  const bool made = image.Create(static_cast<int>(size.width), -static_cast<int>(size.height), 32);
  if (made)
    for (UINT32 y = 0; y < size.height; ++y)
      memcpy(image.GetPixelAddress(0, static_cast<int>(y)), mapped.bits + y * mapped.pitch, size.width * 4);
  staging->Unmap();
  std::u16string wide(path.begin(), path.end());
  return made && SUCCEEDED(image.Save(wide.c_str()));
}

// A new opaque picture drawn by `paint`; null when drawing failed.
CComPtr<ID2D1Bitmap1> ShotPaint(ShotContext& c, UINT32 w, UINT32 h, const std::function<void()>& paint) {
  CComPtr<ID2D1Bitmap1> target = c.Bitmap(w, h, nullptr, D2D1_BITMAP_OPTIONS_TARGET);
  if (!target) return nullptr;
  c.dc->BeginDraw();
  c.dc->SetTarget(target);
  const D2D1_COLOR_F back = {0.2f, 0.2f, 0.2f, 1.0f};
  c.dc->Clear(&back);
  paint();
  const HRESULT hr = c.dc->EndDraw();
  c.dc->SetTarget(nullptr);
  if (FAILED(hr)) return nullptr;
  return target;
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

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fprintf(stderr, "usage: orvane-effectsshot <folder>\n");
    return 1;
  }
  const std::string folder = argv[1];
  CreateDirectoryW(std::u16string(folder.begin(), folder.end()).c_str(), nullptr);
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  int failures = 0;
  {
    ShotContext c;
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(c.wrapper, device, dxgi, false, false);
    if (!c.wrapper) {
      fprintf(stderr, "no drawing context\n");
      return 1;
    }
    c.dc.Attach(c.wrapper->GetDeviceContext());
    c.dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
    const std::vector<uint8_t> a = ShotPicture(false), b = ShotPicture(true);
    c.a = c.Bitmap(kShotW, kShotH, a.data(), D2D1_BITMAP_OPTIONS_NONE);
    c.b = c.Bitmap(kShotW, kShotH, b.data(), D2D1_BITMAP_OPTIONS_NONE);

    const std::pair<const char*, ShotMaker> transitions[] = {
        {"SlideLeft", [] { return std::make_shared<CD2DTransitionSlideLeft>(); }},
        {"SlideRight", [] { return std::make_shared<CD2DTransitionSlideRight>(); }},
        {"Barn", [] { return std::make_shared<CD2DTransitionBarn>(); }},
        {"Insert", [] { return std::make_shared<CD2DTransitionInsert>(); }},
        {"DepositUp", [] { return std::make_shared<CD2DTransitionDepositUp>(); }},
        {"Blinds", [] { return std::make_shared<CD2DTransitionBlinds>(); }},
        {"Checkerboard", [] { return std::make_shared<CD2DTransitionCheckerboard>(); }},
        {"Skew", [] { return std::make_shared<CD2DTransitionSkew>(); }},
        {"Fold", [] { return std::make_shared<CD2DTransitionFold>(); }},
        {"RoundZoom", [] { return std::make_shared<CD2DTransitionRoundZoom>(); }},
        {"Fade", [] { return std::make_shared<CD2DTransitionFade>(); }},
        {"ZigZag", [] { return std::make_shared<CD2DTransitionZigZag>(); }},
        {"Pixelate", [] { return std::make_shared<CD2DTransitionPixelate>(); }},
    };
    for (const auto& transition : transitions) {
      const std::string name = transition.first;
      const ShotMaker& make = transition.second;
      const std::string path = folder + "/transition-" + name + ".png";
      std::vector<CComPtr<ID2D1Bitmap1>> frames;
      for (float p : {0.25f, 0.5f, 0.75f})
        frames.push_back(ShotPaint(c, kShotW, kShotH, [&] { ShotFrame(c, name, make, p); }));
      const bool saved = ShotStrip(c, frames, path);
      if (!saved) {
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
          adjusted && ShotStrip(c, {ShotPaint(c, kShotW, kShotH, [&] { ShotDraw(c, c.a, kShotWhole); }),
                                    ShotPaint(c, kShotW, kShotH, [&] { ShotDraw(c, adjusted, kShotWhole); })},
                                path);
      if (!saved) {
        fprintf(stderr, "could not save %s\n", path.c_str());
        ++failures;
      }
    }
  }
  CDirect2DManager::DestroyInstance();
  CDIBFactory::DestroyInstance();
  return failures ? 1 : 0;
}
