#include "MXLayerRenderer.h"

#include <d2d1helper.h>
#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <map>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "CaptionOptions.h"
#include "Dib.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DUtils.h"
#include "FilterProperty.h"
#include "ImageInfo.h"
#include "ImageProperty.h"
#include "LayerImageRendering.h"
#include "LayerProperty.h"
#include "LockedOptions.h"
#include "MediaFrameCacheManager.h"
#include "Options.h"
#include "PreviewImages.h"
#include "WatermarkOptions.h"

namespace {

// The watermark cache of the options holds counted objects; these carry a GPU bitmap and stand
// for one context wrapper.
class CLayerRendererCacheObject : public IWatermarkCacheObject {
 public:
  explicit CLayerRendererCacheObject(ID2D1Bitmap1* bitmap) : m_bitmap(bitmap) {}
  ULONG AddRef() override { return ++m_refs; }
  ULONG Release() override {
    ULONG left = --m_refs;
    if (left == 0) delete this;
    return left;
  }
  CComPtr<ID2D1Bitmap1> m_bitmap;

 private:
  virtual ~CLayerRendererCacheObject() = default;
  std::atomic<ULONG> m_refs{1};
};

// One key object per live context wrapper, so that the options' cache tells contexts apart even
// when a freed wrapper's address is used again.
IWatermarkCacheObject* LayerRendererContextKey(const std::shared_ptr<CDirect2DContextWrapper>& context) {
  struct Entry {
    std::weak_ptr<CDirect2DContextWrapper> wrapper;
    IWatermarkCacheObject* key;
  };
  // The table lets go of its keys when the program ends.
  struct Table : std::map<const CDirect2DContextWrapper*, Entry> {
    ~Table() {
      for (auto& entry : *this) entry.second.key->Release();
    }
  };
  static std::mutex lock;
  static Table keys;
  std::lock_guard<std::mutex> g(lock);
  for (auto it = keys.begin(); it != keys.end();) {
    if (it->second.wrapper.expired()) {
      it->second.key->Release();
      it = keys.erase(it);
    } else {
      ++it;
    }
  }
  auto found = keys.find(context.get());
  if (found != keys.end()) return found->second.key;
  IWatermarkCacheObject* key = new CLayerRendererCacheObject(nullptr);
  keys[context.get()] = Entry{context, key};
  return key;
}

int LayerRendererCaptionPosition() {
  COptions* options = GetAppOptions();
  if (!options) return 0;
  CLockedOptionsRef ref = options->GetCaptionOptions();
  COptionsLock lock(ref);
  auto* captions = static_cast<CCaptionOptions*>(lock.Get());
  return captions ? captions->GetPosition() : 0;
}

}  // namespace

void InitLayerRecord(LayerRenderRecord& record, const std::shared_ptr<CDirect2DContextWrapper>& context,
                     const RECT& outputRect) {
  record.context = context;
  record.featherRadius = 0;
  record.mask.Release();
  record.featherScale = 1.0f;
  record.sourceScale = 1.0f;
  record.useRect = 1;
  record.rect = outputRect;
  record.backgroundPremultiplied = 1;
  record.pooledFirstTarget = 1;
}

CMXLayerRenderer::~CMXLayerRenderer() = default;

void CMXLayerRenderer::SetLayerStack(const std::shared_ptr<CMXMultiLayerManager>& stack) {
  std::lock_guard<std::mutex> g(m_stackLock);
  m_layerStack = stack;
}

std::shared_ptr<CMXMultiLayerManager> CMXLayerRenderer::GetLayerStack() const {
  std::lock_guard<std::mutex> g(m_stackLock);
  return m_layerStack;
}

CComPtr<ID2D1Bitmap1> CMXLayerRenderer::CreateFilledBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                           SIZE size, const D2D1_COLOR_F& colour, DXGI_FORMAT format) {
  CComPtr<ID2D1Bitmap1> bitmap;
  if (!context || size.cx <= 0 || size.cy <= 0) return bitmap;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc) return bitmap;
  context->GetBlankD2DBitmap(bitmap, D2D1_SIZE_U{static_cast<UINT32>(size.cx), static_cast<UINT32>(size.cy)}, format,
                             D2D1_BITMAP_OPTIONS_TARGET, false);
  if (!bitmap) return bitmap;
  CComPtr<ID2D1Image> saved;
  dc->GetTarget(&saved);
  dc->SetTarget(bitmap);
  dc->Clear(&colour);
  dc->SetTarget(saved);
  return bitmap;
}

void CMXLayerRenderer::DrawBitmapToTarget(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                          CComPtr<ID2D1Bitmap1>& frame, ID2D1Bitmap1* bitmap,
                                          const D2D1_MATRIX_3X2_F& transform, SIZE outputSize, int32_t blendMode,
                                          bool pooledTarget) {
  if (!frame || !bitmap) return;
  LayerRenderRecord record;
  InitLayerRecord(record, context, RECT{0, 0, outputSize.cx, outputSize.cy});
  record.pooledFirstTarget = pooledTarget ? 1 : 0;
  record.opacity = 1.0f;
  record.blendMode = blendMode;
  record.background = frame;
  record.source = bitmap;
  record.transform = transform;
  record.sourcePremultiplied = 1;
  // A draw that fails leaves the frame as it was rather than losing what is composed so far.
  CComPtr<ID2D1Bitmap1> result = RenderLayerImage(record);
  if (result) frame = result;
}

CComPtr<ID2D1Bitmap1> CMXLayerRenderer::CropBitmap(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                   ID2D1Bitmap1* bitmap, const RECT& r) {
  CComPtr<ID2D1Bitmap1> out;
  if (!context || !bitmap) return out;
  out = CreateFilledBitmap(context, SIZE{r.right - r.left, r.bottom - r.top}, D2D1_COLOR_F{0, 0, 0, 0},
                           DXGI_FORMAT_B8G8R8A8_UNORM);
  if (!out) return out;
  // The whole of a bitmap of the same kind: the crop shares its pixels until either is drawn on,
  // which holds no second frame in memory and copies nothing.
  const D2D1_SIZE_U pixels = bitmap->GetPixelSize();
  const D2D1_PIXEL_FORMAT from = bitmap->GetPixelFormat(), to = out->GetPixelFormat();
  if (r.left == 0 && r.top == 0 && r.right == static_cast<LONG>(pixels.width) &&
      r.bottom == static_cast<LONG>(pixels.height) && from.format == to.format && from.alphaMode == to.alphaMode &&
      out->CopyFromBitmap(nullptr, bitmap, nullptr) == S_OK)
    return out;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc) return CComPtr<ID2D1Bitmap1>();
  CComPtr<ID2D1Image> savedTarget;
  dc->GetTarget(&savedTarget);
  D2D1_MATRIX_3X2_F savedTransform;
  dc->GetTransform(&savedTransform);
  dc->SetTarget(out);
  dc->SetTransform(D2D1::Matrix3x2F::Translation(r.left < 0 ? static_cast<float>(-r.left) : 0.0f,
                                                 r.top < 0 ? static_cast<float>(-r.top) : 0.0f));
  dc->Clear(nullptr);
  D2D1_RECT_F source{static_cast<float>(std::max<LONG>(r.left, 0)), static_cast<float>(std::max<LONG>(r.top, 0)),
                     static_cast<float>(r.right), static_cast<float>(r.bottom)};
  dc->DrawBitmap(bitmap, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, &source, nullptr);
  dc->SetTarget(savedTarget);
  dc->SetTransform(&savedTransform);
  return out;
}

CMXLayerRenderer::AdjustmentShrink CMXLayerRenderer::PlanAdjustmentShrink(float displayScale,
                                                                          const D2D1_MATRIX_3X2_F& transform,
                                                                          MXLayerSize image) {
  AdjustmentShrink plan;
  if (!(displayScale < 1.0f) || image.width <= 0 || image.height <= 0) return plan;
  // Row vectors: the picture's x axis goes to (m11, m12), its y axis to (m21, m22).
  const float sx = std::hypot(transform.m11, transform.m12), sy = std::hypot(transform.m21, transform.m22);
  const float k = std::max(sx, sy);
  if (!(k < 1.0f) || !(k > 0.0f)) return plan;
  const UINT32 w = static_cast<UINT32>(std::max(1L, std::lround(static_cast<float>(image.width) * k)));
  const UINT32 h = static_cast<UINT32>(std::max(1L, std::lround(static_cast<float>(image.height) * k)));
  if (w >= static_cast<UINT32>(image.width) && h >= static_cast<UINT32>(image.height)) return plan;
  // Each axis by the whole pixels it shrinks to, so that the shrunk picture covers exactly the
  // area the whole one did.
  const float kx = static_cast<float>(w) / static_cast<float>(image.width);
  const float ky = static_cast<float>(h) / static_cast<float>(image.height);
  plan.scale = kx;
  plan.size = D2D1_SIZE_U{w, h};
  plan.transform = D2D1_MATRIX_3X2_F{{{transform.m11 / kx, transform.m12 / kx, transform.m21 / ky,
                                       transform.m22 / ky, transform.dx, transform.dy}}};
  // Not turned, a shrunk picture whose far edges land less than half a pixel from where the
  // whole one's went is drawn at its own size: resampling it by a hair would only blur it, at
  // the cost of sampling every pixel the canvas shows.
  if (transform.m12 == 0.0f && transform.m21 == 0.0f &&
      std::fabs(static_cast<double>(w) - static_cast<double>(image.width) * std::fabs(transform.m11)) < 0.5 &&
      std::fabs(static_cast<double>(h) - static_cast<double>(image.height) * std::fabs(transform.m22)) < 0.5) {
    plan.transform.m11 = transform.m11 < 0.0f ? -1.0f : 1.0f;
    plan.transform.m22 = transform.m22 < 0.0f ? -1.0f : 1.0f;
  }
  return plan;
}

CComPtr<ID2D1Bitmap1> CMXLayerRenderer::ShrinkForAdjustments(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                             ID2D1Bitmap1* picture, const AdjustmentShrink& plan,
                                                             bool pooled) {
  CComPtr<ID2D1Bitmap1> out;
  if (!context || !picture || !plan.IsShrunk()) return out;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(context->GetDeviceContext());
  if (!dc) return out;
  context->GetBlankD2DBitmap(out, plan.size, picture->GetPixelFormat().format, D2D1_BITMAP_OPTIONS_TARGET, pooled);
  if (!out) return out;
  const D2D1_SIZE_U whole = picture->GetPixelSize();
  CComPtr<ID2D1Image> savedTarget;
  dc->GetTarget(&savedTarget);
  D2D1_MATRIX_3X2_F savedTransform;
  dc->GetTransform(&savedTransform);
  dc->SetTarget(out);
  dc->Clear(nullptr);
  dc->SetTransform(D2D1::Matrix3x2F::Scale(static_cast<float>(plan.size.width) / static_cast<float>(whole.width),
                                           static_cast<float>(plan.size.height) / static_cast<float>(whole.height)));
  dc->DrawBitmap(picture, nullptr, 1.0f, D2D1_INTERPOLATION_MODE_LINEAR, nullptr);
  dc->SetTarget(savedTarget);
  dc->SetTransform(&savedTransform);
  return out;
}

namespace {

// One output row of the halving: each of w pixels the rounded mean of two pixels of each of the
// two rows. Both forms give the same bytes.
void HalveRowPortable(const BYTE* __restrict r0, const BYTE* __restrict r1, BYTE* __restrict d, int from, int w) {
  for (int x = from; x < w; ++x)
    for (int k = 0; k < 4; ++k) {
      const int sum = r0[8 * x + k] + r0[8 * x + 4 + k] + r1[8 * x + k] + r1[8 * x + 4 + k];
      d[4 * x + k] = static_cast<BYTE>((sum + 2) >> 2);
    }
}

// Four source pixels of each row summed in pairs: two output pixels' sums as 16-bit lanes (the
// two rows added, then each pixel beside its neighbour, the pairs gathered into one half).
__attribute__((target("avx2"))) inline __m128i HalvePairsAvx2(const BYTE* a, const BYTE* b) {
  const __m256i s = _mm256_add_epi16(_mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(a))),
                                     _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(b))));
  const __m256i t = _mm256_add_epi16(s, _mm256_bsrli_epi128(s, 8));
  return _mm256_castsi256_si128(_mm256_permute4x64_epi64(t, _MM_SHUFFLE(3, 1, 2, 0)));
}

__attribute__((target("avx2"))) void HalveRowAvx2(const BYTE* __restrict r0, const BYTE* __restrict r1,
                                                  BYTE* __restrict d, int w) {
  const __m256i two = _mm256_set1_epi16(2);
  int x = 0;
  for (; x + 4 <= w; x += 4) {
    const __m128i lo = HalvePairsAvx2(r0 + 8 * x, r1 + 8 * x), hi = HalvePairsAvx2(r0 + 8 * x + 16, r1 + 8 * x + 16);
    const __m256i v = _mm256_srli_epi16(_mm256_add_epi16(_mm256_set_m128i(hi, lo), two), 2);
    const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(v, v), _MM_SHUFFLE(3, 1, 2, 0));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(d + 4 * x), _mm256_castsi256_si128(packed));
  }
  HalveRowPortable(r0, r1, d, x, w);
}

// Every device pixel on one source pixel: a move by whole pixels, mirrored or not.
bool LayerRendererWholePixelMove(const D2D1_MATRIX_3X2_F& m) {
  return m.m12 == 0 && m.m21 == 0 && (m.m11 == 1 || m.m11 == -1) && (m.m22 == 1 || m.m22 == -1) &&
         std::floor(m.dx) == m.dx && std::floor(m.dy) == m.dy;
}

bool LayerRendererUseAvx2() {
  static const bool has = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return has;
}

// A 32-bit picture the plan shrinks to exactly half on both axes, at that size: each pixel the
// mean of the four it covers, rounded half up, as the device's bilinear draw at half size gives
// it. Halved before the upload, a quarter of the pixels go to the device and the device does not
// resample the whole picture. False where the plan is not an exact half.
bool LayerRendererHalvePicture(const CDIBHandle& picture, const CMXLayerRenderer::AdjustmentShrink& plan,
                               CDIBHandle& half) {
  if (picture.IsNull() || picture->GetBitCount() != 32 || !plan.IsShrunk()) return false;
  const int w = static_cast<int>(plan.size.width), h = static_cast<int>(plan.size.height);
  if (picture->GetWidth() != 2 * w || picture->GetHeight() != 2 * h) return false;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return false;
  factory->GetDIB(half, w, h, 32);
  if (half.IsNull()) return false;
  for (int y = 0; y < h; ++y) {
    const BYTE* __restrict r0 = picture->GetScanLine(2 * y);
    const BYTE* __restrict r1 = picture->GetScanLine(2 * y + 1);
    BYTE* __restrict d = half->GetScanLine(y);
    if (!r0 || !r1 || !d) {
      half = CDIBHandle();
      return false;
    }
    if (LayerRendererUseAvx2())
      HalveRowAvx2(r0, r1, d, w);
    else
      HalveRowPortable(r0, r1, d, 0, w);
  }
  return true;
}

}  // namespace

CComPtr<ID2D1Bitmap1> CMXLayerRenderer::UploadHalvedForAdjustments(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                                   const CDIBHandle& picture,
                                                                   const AdjustmentShrink& plan, bool pooled) {
  CComPtr<ID2D1Bitmap1> out;
  CDIBHandle half;
  if (context && LayerRendererHalvePicture(picture, plan, half)) context->GetD2DBitmapFromDIB(out, half, pooled, false, false);
  return out;
}

std::shared_ptr<CAdjustmentLayerEffectChainList> CMXLayerRenderer::CollectAdjustmentChains(
    const std::shared_ptr<CDirect2DContextWrapper>& context, LayerId id, const AdjustmentImageInfo& info,
    const CTimeStamp& time) {
  auto result = std::make_shared<CAdjustmentLayerEffectChainList>();
  if (!context) return result;
  for (const std::shared_ptr<CAdjustmentLayerSettings>& settings : CollectAdjustmentSettings(id, time)) {
    std::shared_ptr<CAdjustmentLayerEffectChain> chain = settings->GetAdjustmentEffect(context.get(), info);
    if (chain) result->push_back(chain);
  }
  return result;
}

std::vector<std::shared_ptr<CAdjustmentLayerSettings>> CMXLayerRenderer::CollectAdjustmentSettings(
    LayerId id, const CTimeStamp& time) {
  std::vector<std::shared_ptr<CAdjustmentLayerSettings>> result;
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!stack) return result;
  std::vector<CRefHandle<CLayerProperty>> props = stack->GetActiveLayerProperties(id, time);
  for (size_t i = props.size(); i-- > 0;) {
    auto* filter = dynamic_cast<CFilterProperty*>(props[i].Get());
    if (!filter) continue;
    std::shared_ptr<CAdjustmentLayerSettings> settings = filter->GetSettings();
    if (settings) result.push_back(settings);
  }
  return result;
}

CComPtr<ID2D1Bitmap1> CMXLayerRenderer::RenderFrame(const std::shared_ptr<CDirect2DContextWrapper>& context,
                                                    SIZE outputSize, POINT offset, float scale, SIZE canvasSize,
                                                    const CTimeStamp& time, int32_t drawWatermark) {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!stack || !context) return CComPtr<ID2D1Bitmap1>();

  D2D1_COLOR_F background{0.0f, 0.0f, 0.0f, 1.0f};
  if (std::shared_ptr<CCanvasDimensionSettings> settings = GetAppCanvasDimensionSettings()) {
    background = ColorRefToD2DColor(settings->GetBackgroundColor(), 100);
    background.a = 1.0f;
  }

  MXFrameParameters p;
  p.context = context;
  p.outputSize = outputSize;
  p.offset = offset;
  p.scale = scale;
  p.canvasSize = canvasSize;
  p.time = time;

  CComPtr<ID2D1Bitmap1> frame = CreateFilledBitmap(context, outputSize, background, DXGI_FORMAT_B8G8R8A8_UNORM);
  if (!frame) return frame;
  // A held side's adjusted picture lives as long as frames keep drawing its transition.
  m_heldSides.BeginFrame();
  // Pass 0 draws the pictures, pass 1 the captions, so captions lie above every track.
  for (int pass = 0; pass < 2; ++pass)
    for (int g = 0; g < stack->CountGroups(); ++g)
      if (stack->IsGroupEnabled(g)) DrawGroupLayer(p, frame, g, pass);
  if (drawWatermark) DrawWatermark(p, frame);
  m_heldSides.EndFrame();
  return frame;
}

void CMXLayerRenderer::DrawGroupLayer(const MXFrameParameters& p, CComPtr<ID2D1Bitmap1>& frame, int group, int pass) {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!frame || !stack) return;
  int index = stack->FindActiveLayerAt(group, p.time);
  if (index < 0) return;
  LayerId id = MakeLayerId(group, index);
  if (!stack->IsLayerActiveAt(id, p.time)) return;
  bool caption = stack->IsCaptionLayer(id);
  if (!stack->IsLayerImageReady(id) && !caption) return;
  const RECT outputRect = p.OutputRect();

  if (caption) {
    if (pass != 1 || !stack->IsCaptionShownAt(id, p.time)) return;
    CComPtr<ID2D1Bitmap1> bitmap = RenderCaptionBitmap(p.context, id, p.canvasSize);
    if (!bitmap) return;
    D2D1_SIZE_F size = bitmap->GetSize();
    float h = size.height, shift = 0.0f;
    int position = LayerRendererCaptionPosition();
    if (position == 1) shift = (static_cast<float>(p.canvasSize.cy) - h) * 0.5f * p.scale;
    else if (position != 0) shift = (static_cast<float>(p.canvasSize.cy) - h) * p.scale;
    LayerRenderRecord record;
    InitLayerRecord(record, p.context, outputRect);
    record.opacity = 1.0f;
    record.blendMode = 0;
    record.background = frame;
    record.source = bitmap;
    record.transform = D2D1_MATRIX_3X2_F{{{p.scale, 0.0f, 0.0f, -p.scale, static_cast<float>(p.offset.x),
                                           static_cast<float>(p.offset.y) + h * p.scale + shift}}};
    // Direct2D drew the caption into a premultiplied target: premultiplying it again would
    // darken a box that is not fully opaque and the edges of the letters.
    record.sourcePremultiplied = 1;
    CComPtr<ID2D1Bitmap1> result = RenderLayerImage(record);
    if (result) frame = result;
    return;
  }
  if (pass != 0) return;

  MXLayerMatrix m = stack->GetLayerMatrix(id);
  D2D1_MATRIX_3X2_F transform{{{m._11 * p.scale, m._12 * p.scale, m._21 * p.scale, m._22 * p.scale,
                                m._31 * p.scale + static_cast<float>(p.offset.x),
                                m._32 * p.scale + static_cast<float>(p.offset.y)}}};
  MXLayerSize imageSize = stack->GetLayerImageSize(id);
  AdjustmentShrink shrink = PlanAdjustmentShrink(p.scale, transform, imageSize);
  std::shared_ptr<CAdjustmentLayerEffectChainList> chains = CollectAdjustmentChains(
      p.context, id, AdjustmentImageInfo{shrink.scale, imageSize.width, imageSize.height}, p.time);
  const AdjustmentShrink half = shrink;
  if (!chains || chains->empty()) shrink = AdjustmentShrink();
  float opacity = 1.0f;
  int32_t blend = 0;
  if (CImageProperty* property = stack->GetLayerImageProperty(id)) {
    opacity = static_cast<float>(property->GetOpacity()) / 100.0f;
    blend = property->GetBlendMode();
  }
  bool still = stack->IsLayerStill(id);
  CRefHandle<CMXLayer> layer = stack->GetLayer(id);
  CComPtr<ID2D1Bitmap1> bitmap;
  if (still && layer) bitmap = layer->GetCachedBitmap();
  CDIBHandle picture;
  if (!bitmap) {
    picture = stack->GetLayerImage(id, 0);
    if (picture.IsNull()) return;
  }

  // A transition uploads the pictures of both its sides itself: the layer's picture is not
  // uploaded here as well (a pooled upload stays taken until the drawing ends).
  CTransitionProperty* transition = nullptr;
  if (stack->FindTransitionAt(id, p.time, transition) && transition) {
    bitmap.Release();
    DrawTransitionLayer(p, id, transition, frame);
    return;
  }
  // A video picture shrunk by exactly half is halved before its upload; any other shrink is drawn
  // from the uploaded picture. A plain video picture the canvas shows at exactly half size, at
  // full opacity and on whole pixels, is halved as well: the bytes of drawing the whole picture
  // at half size (each shown pixel the rounded mean of four), from a quarter of the upload.
  CComPtr<ID2D1Bitmap1> shrunk;
  if (!bitmap && !still) shrunk = UploadHalvedForAdjustments(p.context, picture, shrink, true);
  if (!bitmap && !still && !shrunk && !shrink.IsShrunk() && opacity == 1.0f && half.IsShrunk() &&
      LayerRendererWholePixelMove(half.transform)) {
    shrunk = UploadHalvedForAdjustments(p.context, picture, half, true);
    if (shrunk) shrink = half;
  }
  bool uploaded = false;
  if (!bitmap && !shrunk) {
    p.context->GetD2DBitmapFromDIB(bitmap, picture, !still, false, still);
    uploaded = true;
    // A layer whose upload failed is left out; the rest of the frame still draws.
    if (!bitmap) return;
  }

  // The chains were made for the shrunk picture: a failed shrink leaves the layer out.
  if (!shrunk) shrunk = ShrinkForAdjustments(p.context, bitmap, shrink, true);
  LayerRenderRecord record;
  if (!shrink.IsShrunk() || shrunk) {
    InitLayerRecord(record, p.context, outputRect);
    record.opacity = opacity;
    record.blendMode = blend;
    record.background = frame;
    record.source = shrunk ? shrunk : bitmap;
    if (chains && !chains->empty()) record.chains = chains;
    record.transform = shrunk ? shrink.transform : transform;
    record.sourcePremultiplied = 1;
    CComPtr<ID2D1Bitmap1> result = RenderLayerImage(record);
    if (result) frame = result;
  }
  if (shrunk) {
    record.source.Release();
    p.context->ReturnBitmapToPool(shrunk);
  }

  if (uploaded && still) {
    if (layer) layer->SetCachedBitmap(bitmap);
  } else if (uploaded) {
    record.source.Release();
    p.context->ReturnBitmapToPool(bitmap);
  }
}

void CMXLayerRenderer::DrawWatermark(const MXFrameParameters& p, CComPtr<ID2D1Bitmap1>& frame) {
  COptions* options = GetAppOptions();
  if (!options || !frame) return;
  CLockedOptionsRef ref = options->GetWatermarkOptions();
  if (ref.IsEmpty()) return;
  IWatermarkCacheObject* key = LayerRendererContextKey(p.context);
  CComPtr<ID2D1Bitmap1> bitmap;
  int opacity = 100, position = 4;
  CString path;
  {
    COptionsLock lock(ref);
    auto* watermark = static_cast<CWatermarkOptions*>(lock.Get());
    if (!watermark) return;
    if (IWatermarkCacheObject* cached = watermark->GetCachedImage(key)) {
      bitmap = static_cast<CLayerRendererCacheObject*>(cached)->m_bitmap;
      cached->Release();
    }
    opacity = watermark->GetWatermarkOpacity();
    position = watermark->GetWatermarkPosition();
    path = watermark->GetWatermarkPath();
  }
  if (!bitmap) {
    // Loaded outside the options lock; a failure is tried again on the next frame.
    CDIBHandle picture;
    LoadImageFileToDIB(path, picture);
    if (picture.IsNull()) return;
    p.context->GetD2DBitmapFromDIB(bitmap, picture, false, false, true);
    if (!bitmap) return;
    COptionsLock lock(ref);
    if (auto* watermark = static_cast<CWatermarkOptions*>(lock.Get())) {
      IWatermarkCacheObject* object = new CLayerRendererCacheObject(bitmap);
      watermark->SetCachedImage(key, &object);
      if (object) object->Release();
    }
  }
  D2D1_SIZE_F size = bitmap->GetSize();
  SIZE mark{static_cast<LONG>(size.width), static_cast<LONG>(size.height)};
  POINT pos = ComputeWatermarkPosition(position, mark, p.canvasSize);
  LayerRenderRecord record;
  InitLayerRecord(record, p.context, p.OutputRect());
  record.opacity = static_cast<float>(opacity) / 100.0f;
  record.blendMode = 0;
  record.background = frame;
  record.source = bitmap;
  record.transform = D2D1_MATRIX_3X2_F{
      {{p.scale, 0.0f, 0.0f, p.scale,
        static_cast<float>(p.offset.x + static_cast<int>(static_cast<float>(pos.x) * p.scale)),
        static_cast<float>(p.offset.y +
                           static_cast<int>(static_cast<float>(p.canvasSize.cy - pos.y - mark.cy) * p.scale))}}};
  record.sourcePremultiplied = 1;
  CComPtr<ID2D1Bitmap1> result = RenderLayerImage(record);
  if (result) frame = result;
}

void CMXLayerRenderer::NoteTransitionPicture(uint64_t frameCacheKey) {
  if (!m_runsForwardOnce) return;
  std::lock_guard<std::mutex> g(m_keysLock);
  if (std::find(m_transitionKeys.begin(), m_transitionKeys.end(), frameCacheKey) == m_transitionKeys.end())
    m_transitionKeys.push_back(frameCacheKey);
}

bool CMXLayerRenderer::ReleasePassedPictures(const CTimeStamp& time) {
  std::shared_ptr<CMXMultiLayerManager> stack = GetLayerStack();
  if (!m_runsForwardOnce || !stack) return false;
  {
    std::lock_guard<std::mutex> g(m_keysLock);
    if (m_transitionKeys.empty()) return false;
  }
  // While a transition is drawn its frames still read the pictures.
  for (int g = 0; g < stack->CountGroups(); ++g) {
    const int index = stack->FindActiveLayerAt(g, time);
    CTransitionProperty* transition = nullptr;
    if (index >= 0 && stack->FindTransitionAt(MakeLayerId(g, index), time, transition)) return false;
  }
  std::vector<uint64_t> keys;
  {
    std::lock_guard<std::mutex> g(m_keysLock);
    keys.swap(m_transitionKeys);
  }
  if (std::shared_ptr<CMediaFrameCacheManager> cache = GetAppService(AppFrameCache))
    for (uint64_t key : keys) cache->Remove(key);
  // A video clip whose time is over shows its last picture no more.
  for (const CRefHandle<CMXLayer>& layer : stack->CollectAllLayers()) {
    if (layer->IsCaption() || layer->IsStill() || layer->KeepsImage()) continue;
    CTimeStamp begin, duration;
    layer->GetTimeRange(begin, duration);
    if (CTimeStamp::Add(begin, duration).ToSeconds() > time.ToSeconds()) continue;
    layer->SetFrame(CDIBHandle(), layer->IsImageReady() ? 0 : 1, 0);
  }
  // The pictures' blocks go back to the allocator, where the frames still to come take them.
  CDIB::ReleaseKeptMemory();
  return true;
}
