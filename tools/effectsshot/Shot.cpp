/*
 * Draws transition frames and single images offscreen with Direct2D and brings their pixels back
 * to be saved. ShotPaint holds the BeginDraw and EndDraw pair and the target, so ShotDraw and
 * ShotFrame belong inside its callback; the bitmap it returns goes to ShotRead or ShotSave. Open
 * has to succeed first, because the other functions use the device context without testing it. The
 * frame's size and its two sides, a outgoing and b incoming, are shared through the context and
 * must be set by the caller before a frame is drawn.
 */
#include "Shot.h"

#include <d2d1effects.h>

#include <cmath>
#include <cstring>

#include "AdjustmentLayerEffect.h"
#include "Direct2DManager.h"

bool ShotContext::Open() {
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgi;
  CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
  if (!wrapper) return false;
  dc.Attach(wrapper->GetDeviceContext());
  // In pixel units, coordinates and rectangles mean pixels whatever the DPI of the context or
  // bitmap.
  dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
  return true;
}

// Takes tightly packed BGRA rows with premultiplied alpha. Without data the pitch is 0 and the
// content is undefined until something is drawn; the result is null when creation fails.
CComPtr<ID2D1Bitmap1> ShotContext::Bitmap(UINT32 width, UINT32 height, const void* data, D2D1_BITMAP_OPTIONS options) {
  CComPtr<ID2D1Bitmap1> bitmap;
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
  dc->CreateBitmap(D2D1_SIZE_U{width, height}, data, data ? width * 4 : 0, &props, &bitmap);
  return bitmap;
}

namespace {

// The image of a side through a renderer's chain (the side itself without a chain).
CComPtr<ID2D1Image> ShotSide(ShotContext& c, CD2DTransition& renderer, ID2D1Bitmap1* side) {
  // ConnectEffectChains takes a list, so the renderer's chain is wrapped in one. The chain is made
  // here, so the renderer's progress and offset have to be set before this call.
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

// The side rectangle of a renderer's matrix: the frame's size through its linear part, placed at
// its translation, truncated.
D2D1_RECT_F ShotSideRect(const ShotContext& c, const D2D1_MATRIX_3X2_F& m) {
  // For a 240 x 180 frame, a matrix that only moves by -108 gives left -108, top 0, right 132 and
  // bottom 180. Truncation goes towards zero, so -107.6 becomes -107.
  const float w = static_cast<float>(c.w), h = static_cast<float>(c.h);
  return D2D1_RECT_F{std::trunc(m.dx), std::trunc(m.dy), std::trunc(m.dx + w * m.m11 + h * m.m21),
                     std::trunc(m.dy + w * m.m12 + h * m.m22)};
}

}  // namespace

// Built on the first call and shared afterwards. Each maker returns a new renderer, so no progress
// carries over between frames. ShotFrame picks out "Fade", "Pixelate" and "Fold" by these names,
// and renaming one would send it down the general path.
const std::vector<std::pair<const char*, ShotMaker>>& ShotTransitions() {
  static const std::vector<std::pair<const char*, ShotMaker>> transitions = {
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
  return transitions;
}

// Clips the rectangle to the frame and draws nothing if no area is left; -108 to 132 becomes 0 to
// 132.
void ShotDraw(ShotContext& c, ID2D1Image* image, D2D1_RECT_F rect) {
  rect.left = std::max(0.0f, rect.left);
  rect.top = std::max(0.0f, rect.top);
  rect.right = std::min(static_cast<float>(c.w), rect.right);
  rect.bottom = std::min(static_cast<float>(c.h), rect.bottom);
  if (rect.right <= rect.left || rect.bottom <= rect.top) return;
  // The same rectangle selects the part of the image and its place on the target, so image pixel
  // (x, y) lands on frame pixel (x, y). It only cuts; any movement must already be in the image.
  const D2D1_POINT_2F at = {rect.left, rect.top};
  c.dc->DrawImage(image, &at, &rect);
}

void ShotFrame(ShotContext& c, const std::string& name, const ShotMaker& make, float p) {
  const float pi = 3.1415927f;
  const float height = static_cast<float>(c.h);
  if (name == "Fade") {
    // Two renderers are needed because the sides run in opposite directions: at p = 0.45 the
    // incoming one is set to 0.55 and the outgoing one to 0.45. The outgoing side is drawn last,
    // over the other.
    auto in = make(), out = make();
    in->m_fProgress = 1.0f - p;
    out->m_fProgress = p;
    ShotDraw(c, ShotSide(c, *in, c.b), c.Whole());
    ShotDraw(c, ShotSide(c, *out, c.a), c.Whole());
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
    // The product term and the constant are zero, which leaves a weighted sum whose weights add up
    // to 1: 0.98 and 0.02 at p = 0.02.
    mix->SetValue(D2D1_ARITHMETICCOMPOSITE_PROP_COEFFICIENTS, D2D1_VECTOR_4F{0.0f, 1.0f - p, p, 0.0f});
    CComPtr<ID2D1Image> image;
    mix->GetOutput(&image);
    ShotDraw(c, image, c.Whole());
    return;
  }
  if (name == "Fold") {
    const int width = static_cast<int>(c.w);
    const float k = 0.5f * static_cast<float>(width);
    auto renderer = make();
    renderer->m_fProgress = p;
    // The cosine reaches 0 at p = 0.5, so the fold line arrives at the middle and the sides change
    // roles there. At p = 0.3 and width 240 the line is 120 + 70 = 190, and the incoming side
    // shows from 190 to 240.
    if (p < 0.5f) {
      // The outgoing side folds away over the incoming one, which shows right of the fold line.
      const float line = static_cast<float>(width / 2 + static_cast<int>(std::cos(p * pi) * k));
      ShotDraw(c, c.b, D2D1_RECT_F{line, 0.0f, static_cast<float>(width), height});
      CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.a);
      ShotDraw(c, side, ShotSideRect(c, renderer->GetTransform()));
    } else {
      // The incoming side unfolds on top; the outgoing one shows left of it.
      renderer->m_nPixelOffset = static_cast<int32_t>(k - (std::cos((1.0f - p) * pi) * k - 0.5f));
      const float line = static_cast<float>(static_cast<int>(k - std::cos((1.0f - p) * pi) * k + 0.5f));
      ShotDraw(c, c.a, D2D1_RECT_F{0.0f, 0.0f, line, height});
      CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.b);
      ShotDraw(c, side, ShotSideRect(c, renderer->GetTransform()));
    }
    return;
  }
  auto renderer = make();
  renderer->m_fProgress = p;
  renderer->m_nPixelOffset = static_cast<int32_t>(c.w);
  // For the remaining transitions the incoming side lies whole underneath, and the renderer shapes
  // only the outgoing side on top.
  ShotDraw(c, c.b, c.Whole());
  CComPtr<ID2D1Image> side = ShotSide(c, *renderer, c.a);
  ShotDraw(c, side, ShotSideRect(c, renderer->GetTransform()));
}

CComPtr<ID2D1Bitmap1> ShotPaint(ShotContext& c, UINT32 w, UINT32 h, const std::function<void()>& paint) {
  CComPtr<ID2D1Bitmap1> target = c.Bitmap(w, h, nullptr, D2D1_BITMAP_OPTIONS_TARGET);
  if (!target) return nullptr;
  c.dc->BeginDraw();
  c.dc->SetTarget(target);
  const D2D1_COLOR_F back = {0.2f, 0.2f, 0.2f, 1.0f};
  // A new target has undefined content, so an opaque dark grey is laid down first; it shows
  // wherever the callback draws nothing.
  c.dc->Clear(&back);
  paint();
  // Direct2D collects errors from the drawing calls and reports them here, so this one test covers
  // the whole callback.
  const HRESULT hr = c.dc->EndDraw();
  // Unbinds the bitmap, so the context no longer holds it as its target once it is handed to the
  // caller.
  c.dc->SetTarget(nullptr);
  if (FAILED(hr)) return nullptr;
  return target;
}

bool ShotRead(ShotContext& c, ID2D1Bitmap1* picture, std::vector<uint8_t>& pixels) {
  if (!picture) return false;
  const D2D1_SIZE_U size = picture->GetPixelSize();
  // A target bitmap cannot be mapped, so its pixels go through a copy that the CPU can read.
  // Direct2D accepts CPU_READ only together with CANNOT_DRAW.
  D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96,
                                static_cast<D2D1_BITMAP_OPTIONS>(D2D1_BITMAP_OPTIONS_CPU_READ | D2D1_BITMAP_OPTIONS_CANNOT_DRAW),
                                nullptr};
  CComPtr<ID2D1Bitmap1> staging;
  if (FAILED(c.dc->CreateBitmap(size, nullptr, 0, &props, &staging)) || FAILED(staging->CopyFromBitmap(nullptr, picture, nullptr)))
    return false;
  D2D1_MAPPED_RECT mapped;
  if (FAILED(staging->Map(D2D1_MAP_OPTIONS_READ, &mapped))) return false;
  pixels.resize(static_cast<size_t>(size.width) * size.height * 4);
  // Rows are copied one by one because the mapped pitch may be larger than the width * 4 bytes
  // that the packed result uses.
  for (UINT32 y = 0; y < size.height; ++y)
    memcpy(&pixels[static_cast<size_t>(y) * size.width * 4], mapped.bits + y * mapped.pitch, size.width * 4);
  staging->Unmap();
  return true;
}

bool ShotSavePixels(const std::vector<uint8_t>& pixels, UINT32 w, UINT32 h, const std::string& path) {
  CImage image;
  // The negative height makes the image top-down, so row 0 of the pixels is the top row of the
  // picture.
  if (!image.Create(static_cast<int>(w), -static_cast<int>(h), 32, CImage::createAlphaChannel)) return false;
  for (UINT32 y = 0; y < h; ++y)
    memcpy(image.GetPixelAddress(0, static_cast<int>(y)), &pixels[static_cast<size_t>(y) * w * 4], w * 4);
  std::u16string wide(path.begin(), path.end());
  // With no format given, CImage chooses one by the file's extension.
  return SUCCEEDED(image.Save(wide.c_str()));
}

bool ShotSave(ShotContext& c, ID2D1Bitmap1* target, const std::string& path) {
  std::vector<uint8_t> pixels;
  // This also returns for a null target, before its size is asked for below.
  if (!ShotRead(c, target, pixels)) return false;
  const D2D1_SIZE_U size = target->GetPixelSize();
  return ShotSavePixels(pixels, size.width, size.height, path);
}
