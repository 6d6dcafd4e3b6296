#include "ProduceFrameCompositor.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <vector>

#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "Direct2DUtils.h"
#include "MXLayerRenderer.h"
#include "ImageProperty.h"
#include "MXLayer.h"
#include "MXMultiLayerManager.h"

namespace {

struct ProduceLayerImage {
  int position = 0;
  CDIBHandle image;
};

// A decoded picture (rows as the engine stores them, bottom-up) as a DIB of the same depth:
// `kept` itself when it has the picture's size and depth and nobody else holds it (the image
// registry's own reference aside), else a new DIB.
CDIBHandle ProduceSampleToDIB(QELVE::QELVEMediaSample* sample, const CDIBHandle& kept) {
  CDIBHandle dib;
  if (!sample) return dib;
  int bpp = sample->GetBitsPerPixel();
  int width = sample->GetWidth(), height = sample->GetHeight(), stride = sample->GetStride();
  int length = 0;
  const uint8_t* bits = sample->GetData(&length);
  int rowBytes = width * (bpp / 8);
  if ((bpp != 32 && bpp != 24) || !bits || width <= 0 || height <= 0 || stride < rowBytes ||
      static_cast<int64_t>(stride) * (height - 1) + rowBytes > static_cast<int64_t>(length))
    return dib;
  if (!kept.IsNull() && kept.GetRefCount() == 2 && kept->GetWidth() == width && kept->GetHeight() == height &&
      kept->GetBitCount() == bpp) {
    dib = kept;
  } else {
    CDIBFactoryRef factory = CDIBFactory::GetInstance();
    if (factory.IsNull()) return dib;
    factory->GetDIB(dib, width, height, bpp);
    if (dib.IsNull()) return dib;
  }
  for (int row = 0; row < height; ++row)
    if (!dib->GetScanLine(row)) return CDIBHandle();
  // On one thread: the copy is bound by memory bandwidth, and waking a team of threads while the
  // renderer's workers and the encoder are busy costs more than it saves.
  for (int row = 0; row < height; ++row)
    std::memcpy(dib->GetScanLine(row), bits + static_cast<size_t>(row) * stride, static_cast<size_t>(rowBytes));
  return dib;
}

// The sample's release, on whichever thread drops the sample's last reference: the mapped bitmap
// under its pixels goes with it. A bitmap kept for a later frame would keep this frame's memory
// (the read-back shares the frame's pixels rather than copying them), while the next frame is
// rendered into memory of its own.
void ProduceReleaseReadBack(void* user) {
  auto* bitmap = static_cast<ID2D1Bitmap1*>(user);
  bitmap->Unmap();
  bitmap->Release();
}

// A sample over the mapped bitmap's own rows, which then stays mapped until the sample goes.
QELVE::QELVEMediaSample* ProduceSampleOverMapped(const CComPtr<ID2D1Bitmap1>& cpu, const D2D1_MAPPED_RECT& mapped,
                                                 int w, int h) {
  if (mapped.pitch > static_cast<UINT32>(INT_MAX)) return nullptr;
  cpu.p->AddRef();  // the sample's reference, let go by its release
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSampleOver(w, h, 32, static_cast<int>(mapped.pitch),
                                                                 mapped.bits, &ProduceReleaseReadBack, cpu.p);
  if (!sample) cpu.p->Release();
  return sample;
}

// A new engine sample holding a copy of the mapped rows.
QELVE::QELVEMediaSample* ProduceSampleCopyOfMapped(const D2D1_MAPPED_RECT& mapped, int w, int h) {
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(w, h, 32, 0);
  if (!sample) return nullptr;
  uint8_t* target = sample->GetBuffer();
  const int stride = sample->GetStride();
  // Rows go to the sample at its own stride, which may be wider than the picture.
  for (int r = 0; r < h; ++r)
    std::memcpy(target + static_cast<size_t>(r) * stride, mapped.bits + static_cast<size_t>(r) * mapped.pitch,
                static_cast<size_t>(w) * 4);
  return sample;
}

bool ProduceRenderToSample(CProduceComposeContext* context, SIZE size, const CTimeStamp& time,
                           QELVE::QELVEMediaSample** out) {
  if (!context || !context->renderer || !context->context) return false;
  const std::shared_ptr<CDirect2DContextWrapper>& wrapper = context->context;
  wrapper->BeginDraw();
  CComPtr<ID2D1Bitmap1> frame = context->renderer->RenderFrame(wrapper, size, POINT{0, 0}, 1.0f, size, time, 0);
  wrapper->EndDraw();
  if (!frame) return false;
  D2D1_SIZE_F frameSize = frame->GetSize();
  int w = static_cast<int>(frameSize.width), h = static_cast<int>(frameSize.height);
  if (w <= 0 || h <= 0) return false;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  D2D1_PIXEL_FORMAT format = frame->GetPixelFormat();
  CComPtr<ID2D1Bitmap1> cpu;
  D2D1_BITMAP_PROPERTIES1 properties{format, 0.0f, 0.0f,
                                     D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ, nullptr};
  // The copy below fills every pixel: the bitmap starts empty.
  if (!dc || dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(w), static_cast<UINT32>(h)}, nullptr, 0, &properties,
                              &cpu) != S_OK || !cpu)
    return false;
  D2D1_POINT_2U origin{0, 0};
  D2D1_RECT_U source{0, 0, static_cast<UINT32>(w), static_cast<UINT32>(h)};
  D2D1_MAPPED_RECT mapped{};
  if (cpu->CopyFromBitmap(&origin, frame, &source) != S_OK || cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped) != S_OK ||
      !mapped.bits)
    return false;
  // The encoder reads the bitmap's rows in place; only a layout the engine refuses is copied.
  QELVE::QELVEMediaSample* sample = ProduceSampleOverMapped(cpu, mapped, w, h);
  if (!sample) {
    sample = ProduceSampleCopyOfMapped(mapped, w, h);
    cpu->Unmap();
    if (!sample) return false;
  }
  *out = sample;
  return true;
}

// Every alpha byte of a 32-bit picture is 255. Two pixels a word in four running ANDs, so the
// test reads a frame at memory speed.
bool ProducePictureIsOpaque(const uint8_t* bits, int width, int height, int stride) {
  constexpr uint64_t kAlpha = 0xFF000000FF000000ull;
  for (int row = 0; row < height; ++row) {
    const uint8_t* p = bits + static_cast<size_t>(row) * stride;
    uint64_t a = ~0ull, b = ~0ull, c = ~0ull, d = ~0ull;
    int x = 0;
    for (; x + 8 <= width; x += 8) {
      uint64_t w[4];
      std::memcpy(w, p + 4 * x, sizeof w);
      a &= w[0], b &= w[1], c &= w[2], d &= w[3];
    }
    if (((a & b & c & d) & kAlpha) != kAlpha) return false;
    for (; x < width; ++x)
      if (p[4 * x + 3] != 255) return false;
  }
  return true;
}

// The one engine layer whose picture, drawn by the renderer, would be the whole frame unchanged:
// one group shows anything at this time, a plain picture of the frame's size at full opacity in
// the normal blend, placed at the origin unscaled, with no effect, transition or caption, and
// the picture is opaque, so the background shows nowhere. -1 when the frame needs composing.
int ProducePassThroughLayer(CMXMultiLayerManager& stack, const QELVE::QELVELayerFrames& frames, int width, int height,
                            const CTimeStamp& time) {
  int position = -1;
  for (size_t i = 0; i < frames.items.size(); ++i)
    if (frames.items[i]) {
      if (position >= 0) return -1;
      position = static_cast<int>(i);
    }
  if (position < 0) return -1;
  QELVE::QELVEMediaSample* sample = frames.items[static_cast<size_t>(position)];
  // The pixels are not read until the picture must be scanned: the engine may convert them only
  // when asked.
  const int length = sample->GetDataLength();
  const int stride = sample->GetStride();
  if (sample->GetBitsPerPixel() != 32 || sample->GetWidth() != width || sample->GetHeight() != height ||
      width <= 0 || height <= 0 || stride < width * 4 ||
      static_cast<int64_t>(stride) * (height - 1) + static_cast<int64_t>(width) * 4 > static_cast<int64_t>(length))
    return -1;
  const int32_t engineId = stack.GetEngineLayerId(static_cast<size_t>(position));
  int shown = -1;
  for (int g = 0; g < stack.CountGroups(); ++g) {
    if (!stack.IsGroupEnabled(g)) continue;
    const int index = stack.FindActiveLayerAt(g, time);
    if (index < 0) continue;
    if (shown >= 0) return -1;
    shown = g;
  }
  if (shown < 0) return -1;
  CRefHandle<CMXLayerGroup> group = stack.GetGroup(shown);
  if (!group || (group->layerId >= 0 ? group->layerId != engineId : shown != position)) return -1;
  const LayerId id = MakeLayerId(shown, stack.FindActiveLayerAt(shown, time));
  CRefHandle<CMXLayer> layer = stack.GetLayer(id);
  CTransitionProperty* transition = nullptr;
  if (!layer || layer->KeepsImage() || stack.IsCaptionLayer(id) || stack.IsLayerStill(id) ||
      !stack.IsLayerImageReady(id) || stack.FindTransitionAt(id, time, transition) ||
      !stack.GetActiveLayerProperties(id, time).empty())
    return -1;
  // The placement the layer would have with this picture in it (it may hold none, or one of
  // another size).
  if (CImageProperty* property = stack.GetLayerImageProperty(id))
    if (property->GetOpacity() != 100 || property->GetBlendMode() != 0 ||
        !(property->GetMatrixForCanvas(width, height) == CImageMatrix{}))
      return -1;
  if (QELVE::SampleIsOpaque(sample)) return position;
  int ignored = 0;
  const uint8_t* bits = sample->GetData(&ignored);
  return bits && ProducePictureIsOpaque(bits, width, height, stride) ? position : -1;
}

}  // namespace

int ComposeProduceFrame(QELVE::QELVEMediaSample** out, const QELVE::QELVELayerFrames* frames, int width, int height,
                        void* context) {
  if (!out || !frames || frames->items.empty() || !context) return -1;
  auto* compose = static_cast<CProduceComposeContext*>(context);
  CTimeStamp time;
  frames->GetTime(&time);
  std::shared_ptr<CMXMultiLayerManager> stack = compose->renderer ? compose->renderer->GetLayerStack() : nullptr;
  compose->pictures.resize(std::max(compose->pictures.size(), frames->items.size()));
  compose->passedOn.resize(compose->pictures.size(), nullptr);
  // A produce passes every time once: what a finished transition read is let go.
  if (compose->renderer) compose->renderer->ReleasePassedPictures(time);
  // A frame that is one decoded picture as it is goes to the encoder without a copy, an upload,
  // a draw and a read-back. The layer lets go of its last picture and the context holds the
  // sample instead, which a later frame without a picture for the layer shows.
  const int passThrough = stack && compose->context ? ProducePassThroughLayer(*stack, *frames, width, height, time) : -1;
  if (passThrough >= 0) {
    const size_t i = static_cast<size_t>(passThrough);
    CDIBHandle& kept = compose->pictures[i];
    if (!kept.IsNull()) {
      stack->SetLayerFrameImage(CDIBHandle(), stack->GetEngineLayerId(i), passThrough, time);
      kept = CDIBHandle();
    }
    QELVE::QELVEMediaSample* sample = frames->items[i];
    sample->AddRef();
    if (compose->passedOn[i] != sample) {
      sample->AddRef();
      if (compose->passedOn[i]) compose->passedOn[i]->Release();
      compose->passedOn[i] = sample;
    }
    *out = sample;
    return 0;
  }
  std::vector<ProduceLayerImage> images;
  for (size_t i = 0; i < frames->items.size(); ++i) {
    ProduceLayerImage entry;
    entry.position = static_cast<int>(i);
    QELVE::QELVEMediaSample* passed = compose->passedOn[i];
    compose->passedOn[i] = nullptr;
    if (QELVE::QELVEMediaSample* sample = frames->items[i] ? frames->items[i] : passed) {
      CDIBHandle& kept = compose->pictures[i];
      // The layer about to show the new picture lets go of the last one, which can then take it
      // in place of a new DIB (a layer that showed it before and is not at this time keeps it).
      if (stack && !kept.IsNull())
        stack->SetLayerFrameImage(CDIBHandle(), stack->GetEngineLayerId(i), entry.position, time);
      entry.image = ProduceSampleToDIB(sample, kept);
      if (!entry.image.IsNull() && entry.image->GetBitCount() != 32) entry.image = ConvertDIBToRGBA(entry.image);
      // Without a new picture the layer shows its engine layer's last one, as it did before.
      if (entry.image.IsNull()) entry.image = kept;
      else kept = entry.image;
    }
    if (passed) passed->Release();
    images.push_back(entry);
  }
  if (compose->renderer) {
    if (stack) {
      // Each picture goes to the group of its engine layer, found by the layer's id.
      for (const ProduceLayerImage& entry : images)
        if (!entry.image.IsNull())
          stack->SetLayerFrameImage(entry.image, stack->GetEngineLayerId(static_cast<size_t>(entry.position)),
                                    entry.position, time);
    }
  }
  if (!ProduceRenderToSample(compose, SIZE{width, height}, time, out)) return -1;
  // An effect drawn without its shader file gives another picture than the project's: the
  // produce fails rather than write it.
  if (!UnreadableEffectShaders().empty()) {
    if (*out) (*out)->Release();
    *out = nullptr;
    return QELVE::QELVEComposeFailed;
  }
  return 0;
}

CProduceComposeContext::~CProduceComposeContext() {
  for (QELVE::QELVEMediaSample* sample : passedOn)
    if (sample) sample->Release();
}

void ReleaseComposeContext(void* context) {
  if (!context) return;
  delete static_cast<CProduceComposeContext*>(context);
}

void* CreateProduceComposeState(std::shared_ptr<CMXMultiLayerManager> layers, int width, int height) {
  if (!layers || width <= 0 || height <= 0) return nullptr;
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  CDirect2DManagerRef manager = CDirect2DManager::GetInstance();
  if (!manager) return nullptr;
  auto* state = new CProduceComposeContext;
  CComPtr<ID3D11Device1> device;
  CComPtr<IDXGIDevice> dxgi;
  manager->CreateDirect2DDeviceContext(state->context, device, dxgi, false, false);
  if (!state->context) {
    delete state;
    return nullptr;
  }
  state->renderer = std::make_shared<CMXLayerRenderer>();
  state->renderer->SetLayerStack(layers);
  state->renderer->SetRunsForwardOnce(true);
  return state;
}

QELVE::QELVEComposeCallback MakeProduceComposeCallback(CProduceComposeContext* context) {
  return QELVE::QELVEComposeCallback{&ComposeProduceFrame, context, true, &ReleaseComposeContext};
}
