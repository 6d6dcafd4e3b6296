#include "ProduceFrameCompositor.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "Dib.h"
#include "DibConvert.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"

namespace {

struct ProduceLayerImage {
  int group = 0;
  CDIBHandle image;
};

// A decoded picture (rows as the engine stores them, bottom-up) as a DIB of the same depth.
CDIBHandle ProduceSampleToDIB(QELVE::QELVEMediaSample* sample) {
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
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (factory.IsNull()) return dib;
  factory->GetDIB(dib, width, height, bpp);
  if (dib.IsNull()) return dib;
  for (int row = 0; row < height; ++row)
    if (!dib->GetScanLine(row)) return CDIBHandle();
#pragma omp parallel for
  for (int row = 0; row < height; ++row)
    std::memcpy(dib->GetScanLine(row), bits + static_cast<size_t>(row) * stride, static_cast<size_t>(rowBytes));
  return dib;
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
  QELVE::QELVEMediaSample* sample = QELVE::CreateVideoSample(w, h, 32, 0);
  if (!sample) return false;
  bool ok = false;
  CComPtr<ID2D1DeviceContext> dc;
  dc.Attach(wrapper->GetDeviceContext());
  CComPtr<ID2D1Bitmap1> cpu;
  {
    std::lock_guard<std::mutex> hold(context->readBackLock);
    cpu.Attach(context->readBack.Detach());
  }
  D2D1_PIXEL_FORMAT format = frame->GetPixelFormat();
  if (cpu && (cpu->GetPixelFormat().format != format.format || cpu->GetPixelFormat().alphaMode != format.alphaMode ||
              cpu->GetPixelSize().width != static_cast<UINT32>(w) || cpu->GetPixelSize().height != static_cast<UINT32>(h)))
    cpu.Release();
  D2D1_BITMAP_PROPERTIES1 properties{format, 0.0f, 0.0f,
                                     D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ, nullptr};
  const int stride = sample->GetStride();
  // The copy below fills every pixel: the bitmap starts empty.
  if (dc && (cpu || dc->CreateBitmap(D2D1_SIZE_U{static_cast<UINT32>(w), static_cast<UINT32>(h)}, nullptr, 0,
                                     &properties, &cpu) == S_OK)) {
    D2D1_POINT_2U origin{0, 0};
    D2D1_RECT_U source{0, 0, static_cast<UINT32>(w), static_cast<UINT32>(h)};
    D2D1_MAPPED_RECT mapped{};
    if (cpu->CopyFromBitmap(&origin, frame, &source) == S_OK && cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped) == S_OK) {
      uint8_t* target = sample->GetBuffer();
      // Rows go to the sample at its own stride, which may be wider than the picture.
#pragma omp parallel for
      for (int r = 0; r < h; ++r)
        std::memcpy(target + static_cast<size_t>(r) * stride, mapped.bits + static_cast<size_t>(r) * mapped.pitch,
                    static_cast<size_t>(w) * 4);
      cpu->Unmap();
      ok = true;
    }
  }
  if (ok) {
    std::lock_guard<std::mutex> hold(context->readBackLock);
    if (!context->readBack) context->readBack = cpu;
  }
  if (!ok) {
    sample->Release();
    return false;
  }
  *out = sample;
  return true;
}

}  // namespace

int ComposeProduceFrame(QELVE::QELVEMediaSample** out, const QELVE::QELVELayerFrames* frames, int width, int height,
                        void* context) {
  if (!out || !frames || frames->items.empty() || !context) return -1;
  auto* compose = static_cast<CProduceComposeContext*>(context);
  std::vector<ProduceLayerImage> images;
  for (size_t i = 0; i < frames->items.size(); ++i) {
    ProduceLayerImage entry;
    entry.group = static_cast<int>(i);
    if (QELVE::QELVEMediaSample* sample = frames->items[i]) {
      entry.image = ProduceSampleToDIB(sample);
      if (!entry.image.IsNull() && entry.image->GetBitCount() != 32) entry.image = ConvertDIBToRGBA(entry.image);
    }
    images.push_back(entry);
  }
  CTimeStamp time;
  frames->GetTime(&time);
  if (compose->renderer) {
    if (std::shared_ptr<CMXMultiLayerManager> stack = compose->renderer->GetLayerStack()) {
      for (const ProduceLayerImage& entry : images)
        if (!entry.image.IsNull()) stack->SetGroupFrameImage(entry.image, entry.group, time);
    }
  }
  return ProduceRenderToSample(compose, SIZE{width, height}, time, out) ? 0 : -1;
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
  return state;
}

QELVE::QELVEComposeCallback MakeProduceComposeCallback(CProduceComposeContext* context) {
  return QELVE::QELVEComposeCallback{&ComposeProduceFrame, context, true, &ReleaseComposeContext};
}
