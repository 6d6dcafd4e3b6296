// orvane-photoshot <file.png>: draws a photo-like picture (gradients, a face-toned patch, fine
// texture, noise and a hazy band) and saves a strip of it before and after each photo effect:
// before, add solid colour, a look (Madison), LCE, denoise, dehaze, skin tune.
#include <d2d1effects.h>
#include <d2d1helper.h>

#include <cmath>
#include <cstdio>
#include <vector>

#include "D2DEffectAddSolidColor.h"
#include "D2DEffectDehaze.h"
#include "D2DEffectDenoise.h"
#include "D2DEffectLCE.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectSkinTune.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "Utf.h"
#include "atlimage.h"

namespace {

// Size of one panel in pixels. The drawing, the strip's layout and the saved image all follow from
// these two values.
constexpr UINT32 kShotW = 320, kShotH = 240;

// Fills tightly packed BGRA pixels, 320 * 4 = 1280 bytes a row, which is the pitch main() passes
// to CreateBitmap(). The noise generator starts from a constant, so each run draws the same
// picture and strips can be compared between runs.
std::vector<uint8_t> ShotPicture() {
  std::vector<uint8_t> px(static_cast<size_t>(kShotW) * kShotH * 4);
  unsigned v = 7;
  for (UINT32 y = 0; y < kShotH; ++y)
    for (UINT32 x = 0; x < kShotW; ++x) {
      // A linear congruential step that relies on unsigned wrap-around. The noise is taken from
      // bits 16 to 23, because the low bits of such a generator repeat after very few steps.
      v = v * 1103515245u + 12345u;
      const float noise = ((v >> 16) & 255) / 255.0f - 0.5f;
      const float fx = static_cast<float>(x) / kShotW, fy = static_cast<float>(y) / kShotH;
      float r = 0.15f + 0.6f * fx, g = 0.25f + 0.45f * fy, b = 0.75f - 0.5f * fx;
      // The factor 1.33 is about 320 / 240 and brings dx to the same scale as dy, so the patch is
      // a circle and not an ellipse. Its radius is the root of 0.05, about 0.224 of the height or
      // 54 pixels.
      const float dx = (fx - 0.3f) * 1.33f, dy = fy - 0.45f;
      if (dx * dx + dy * dy < 0.05f) r = 0.86f, g = 0.63f, b = 0.52f;  // the face
      if (fx > 0.62f && fy < 0.5f) {                                   // fine texture
        const float t = 0.12f * std::sin(x * 1.1f) * std::sin(y * 0.9f);
        r += t, g += t, b += t;
      }
      // Compresses contrast towards a light grey: red 0 becomes 0.5 and red 1 becomes 0.95. Blue
      // ends 0.02 higher, which gives the band a slight blue cast.
      if (fy > 0.75f) {  // a hazy band along the bottom
        r = r * 0.45f + 0.5f, g = g * 0.45f + 0.5f, b = b * 0.45f + 0.52f;
      }
      const float c[3] = {b, g, r};
      uint8_t* p = &px[(static_cast<size_t>(y) * kShotW + x) * 4];
      // The same noise value goes to all three channels, at most 0.04 either way, so it varies
      // brightness and not hue. Clamping comes before the conversion because a result outside
      // 0..255 would not fit the byte.
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, c[k] + 0.08f * noise)) * 255.0f));
      // With full alpha, straight and premultiplied colours are equal, so the bytes fit the
      // premultiplied format of the source bitmap.
      p[3] = 255;
    }
  return px;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: orvane-photoshot <file.png>\n");
    return 2;
  }
  // The instances come first, since GetInstance() is dereferenced below without a null test.
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgi;
  CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
  if (!wrapper) return 1;
  CComPtr<ID2D1DeviceContext> dc;
  // Attach() takes over the reference that the getter hands out; a plain assignment would add a
  // second one that nobody releases.
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Factory1> factory;
  factory.Attach(wrapper->GetFactory());
  dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);

  const std::vector<uint8_t> picture = ShotPicture();
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                D2D1_BITMAP_OPTIONS_NONE, nullptr};
  CComPtr<ID2D1Bitmap1> source;
  dc->CreateBitmap(D2D1_SIZE_U{kShotW, kShotH}, picture.data(), kShotW * 4, &props, &source);

  const D2D1_VECTOR_2F size{static_cast<float>(kShotW), static_cast<float>(kShotH)};
  std::vector<CComPtr<ID2D1Effect>> effects;
  // Registers and creates one effect. The list gets an entry even on failure, a null one, so that
  // the position in the list still decides the panel. The returned raw pointer stays valid because
  // the list holds a reference.
  auto make = [&](HRESULT (*reg)(ID2D1Factory1*), const GUID& clsid) {
    CComPtr<ID2D1Effect> e;
    if (SUCCEEDED(reg(factory))) dc->CreateEffect(clsid, &e);
    effects.push_back(e);
    return e.p;
  };
  if (ID2D1Effect* e = make(&CD2DEffectAddSolidColor::Register, CD2DEffectAddSolidColor::kClassId))
    e->SetValue(0, 0.9f), e->SetValue(1, 0.5f), e->SetValue(3, 0.3f);
  if (ID2D1Effect* e = make(&CD2DEffectPhotoEffect::Register, CD2DEffectPhotoEffect::kClassId)) e->SetValue(0, 8853u);
  if (ID2D1Effect* e = make(&CD2DEffectLCE::Register, CD2DEffectLCE::kClassId))
    e->SetValue(0, 0.6f), e->SetValue(1, 0.4f), e->SetValue(7, size);
  if (ID2D1Effect* e = make(&CD2DEffectDenoise::Register, CD2DEffectDenoise::kClassId))
    e->SetValue(CD2DEffectDenoise::kLumaAmountProperty, 1.0f), e->SetValue(CD2DEffectDenoise::kColorAmountProperty, 1.0f),
        e->SetValue(CD2DEffectDenoise::kImageSizeProperty, size);
  if (ID2D1Effect* e = make(&CD2DEffectDehaze::Register, CD2DEffectDehaze::kClassId))
    e->SetValue(CD2DEffectDehaze::kAmountProperty, 1.0f), e->SetValue(CD2DEffectDehaze::kImageSizeProperty, size);
  if (ID2D1Effect* e = make(&CD2DEffectSkinTune::Register, CD2DEffectSkinTune::kClassId))
    e->SetValue(0, 1.0f), e->SetValue(1, 1.0f), e->SetValue(2, 0.03f), e->SetValue(3, size);

  // One panel for the untouched picture and one for each effect: (6 + 1) * 320 = 2240 pixels.
  const UINT32 stripW = kShotW * static_cast<UINT32>(effects.size() + 1);
  props.bitmapOptions = D2D1_BITMAP_OPTIONS_TARGET;
  CComPtr<ID2D1Bitmap1> strip;
  dc->CreateBitmap(D2D1_SIZE_U{stripW, kShotH}, nullptr, 0, &props, &strip);
  dc->BeginDraw();
  dc->SetTarget(strip);
  dc->Clear(D2D1::ColorF(0, 0, 0, 1));
  D2D1_POINT_2F at{0, 0};
  dc->DrawImage(source, &at, nullptr);
  for (size_t i = 0; i < effects.size(); ++i) {
    // An effect that could not be made leaves its panel in the black of Clear(), and the later
    // panels keep their places.
    if (!effects[i]) continue;
    effects[i]->SetInput(0, source);
    CComPtr<ID2D1Image> output;
    effects[i]->GetOutput(&output);
    at.x = static_cast<float>(kShotW * (i + 1));
    dc->DrawImage(output, &at, nullptr);
  }
  // Drawing calls return no result of their own; their errors surface here.
  const HRESULT drawn = dc->EndDraw();
  dc->SetTarget(nullptr);
  if (FAILED(drawn)) return 1;

  // A render target cannot be mapped for reading, so the strip is copied into a second bitmap that
  // the CPU can read but Direct2D cannot draw.
  props.bitmapOptions = static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW);
  CComPtr<ID2D1Bitmap1> staging;
  dc->CreateBitmap(D2D1_SIZE_U{stripW, kShotH}, nullptr, 0, &props, &staging);
  staging->CopyFromBitmap(nullptr, strip, nullptr);
  D2D1_MAPPED_RECT mapped;
  if (FAILED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return 1;
  CImage image;
  // The negative height makes the image top-down, matching the row order of the mapped bitmap.
  if (!image.Create(static_cast<int>(stripW), -static_cast<int>(kShotH), 24, 0)) return 1;
  for (UINT32 y = 0; y < kShotH; ++y) {
    BYTE* dst = static_cast<BYTE*>(image.GetPixelAddress(0, static_cast<int>(y)));
    // Rows are stepped by the mapped pitch, which may be larger than stripW * 4.
    const BYTE* src = mapped.bits + y * mapped.pitch;
    for (UINT32 x = 0; x < stripW; ++x) dst[3 * x] = src[4 * x], dst[3 * x + 1] = src[4 * x + 1], dst[3 * x + 2] = src[4 * x + 2];
  }
  staging->Unmap();
  const bool saved = SUCCEEDED(image.Save(Utf8ToUtf16(argv[1]).c_str()));
  effects.clear();
  return saved ? 0 : 1;
}
