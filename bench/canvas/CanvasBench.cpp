// The canvas at 1920 x 1080 on four drawing threads, headless:
//  - DragStep: one mouse move of a body drag of the selected picture (the outline, the snap
//    search, the placement matrix) and the paint it causes: three full-size still pictures
//    composed, the overlay drawn and the frame presented to the window.
//  - Present: the swap chain's present of a 1920 x 1080 frame alone.
//  - SdlSoftwareBlit: the same frame through SDL2's software renderer (texture update, copy and
//    present onto a surface): the peer of Present.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <D2DSoftware.h>

#include <memory>
#include <vector>

#include "AppServices.h"
#include "CanvasDimensionSettings.h"
#include "DibFactory.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "ImageProperty.h"
#include "MXEditablePreviewWnd.h"
#include "MXLayerRenderer.h"
#include "MXMoveTool.h"
#include "MXMultiLayerManager.h"

namespace {

const int kW = 1920, kH = 1080;

// Makes an opaque 32-bit test picture: byte 0 of each pixel is the given level, byte 1 the column
// and byte 2 the row, both wrapping at 256. With level 60, the pixel at x = 300, y = 2 holds 60,
// 44, 2, 255.
CDIBHandle Picture(int w, int h, BYTE level) {
  CDIBHandle d;
  CDIBFactory::GetInstance()->GetDIB(d, w, h, 32);
  for (int y = 0; y < h; ++y) {
    // Rows are found by the stride, not by w * 4, so the code holds whatever row length the
    // factory picks.
    BYTE* row = d->GetBits() + y * d->GetStride();
    for (int x = 0; x < w; ++x) row[x * 4] = level, row[x * 4 + 1] = BYTE(x), row[x * 4 + 2] = BYTE(y), row[x * 4 + 3] = 255;
  }
  return d;
}

// The scene that DragStep and Present share, built anew on each call of either. The layers take
// pointers into properties, so the struct has to stay in place while the stack is in use.
struct CanvasSetup {
  CAppContext app;
  std::shared_ptr<CCanvasDimensionSettings> settings = std::make_shared<CCanvasDimensionSettings>(kW, kH);
  std::shared_ptr<CMXMultiLayerManager> stack = std::make_shared<CMXMultiLayerManager>();
  std::shared_ptr<CMXLayerRenderer> renderer = std::make_shared<CMXLayerRenderer>();
  CImageProperty properties[3];
  CWnd frame;
  CMXEditablePreviewWnd* view = nullptr;

  CanvasSetup() {
    setenv("ORVANE_HEADLESS", "1", 1);
    OrvaneD2DSetThreadCount(4);
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    // The lambda gets its own shared_ptr; naming the member instead would capture this and tie the
    // stored source to the struct's address.
    auto s = settings;
    app.SetValue(AppCanvasSettingsSource, [s] { return s; });
    renderer->SetLayerStack(stack);
    for (int i = 0; i < 3; ++i) {
      stack->AddGroup(i);
      CMXLayerDesc desc;
      // The three layers differ in level (0, 60, 120), in horizontal offset (0, 40, 80) and in
      // element id (10, 11, 12).
      desc.image = Picture(kW, kH, BYTE(60 * i));
      desc.begin = CTimeStamp(0, 0, 30);
      desc.duration = CTimeStamp(10, 0, 30);
      desc.elementId = 10 + i;
      desc.isStill = 1;
      desc.imageProperty = &properties[i];
      desc.offsetX = 40 * i;
      stack->AddLayer(desc, i, 0);
    }
    frame.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kW + 4, kH + 4), nullptr, 0);
    view = new CMXEditablePreviewWnd(nullptr);
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, kW + 4, kH + 4), &frame, 1);
    view->SetRenderer(renderer);
    view->SetZoom(10000, 10000);
    view->CenterOnCanvas();
    view->SetMoveTool(true);
    // Id 12 is the layer added last, so this must follow the loop above.
    stack->SelectLayerByElementId(12);
    view->GetTool()->Reset();
    view->SetAlignees(stack->CollectLayersAtPlayhead());
  }
  // The child window goes before the frame that is its parent, and its window is destroyed before
  // the object is deleted.
  ~CanvasSetup() {
    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
    renderer->SetLayerStack(nullptr);
  }
  bool Paint() {
    CRect client;
    view->GetClientRect(&client);
    return view->PaintLayers(client);
  }
};

void DragStep(benchmark::State& state) {
  CanvasSetup canvas;
  auto* tool = dynamic_cast<CMXMoveTool*>(canvas.view->GetTool());
  // The hit kind is set by hand before the button goes down, so the drag does not depend on what
  // lies under the press point.
  tool->SetHitKind(CMXMoveTool::Body);
  tool->OnLButtonDown(0, CPoint(900, 500));
  int step = 0;
  for (auto _ : state) {
    // The pointer stays within 49 pixels across and 29 down of the press point: step 49 gives
    // (949, 519), step 50 gives (900, 520). The path repeats after 150 steps.
    tool->OnMouseMove(0, CPoint(900 + (step % 50), 500 + (step % 30)));
    ++step;
    if (!canvas.Paint()) state.SkipWithError("paint failed");
  }
  tool->OnLButtonUp(0, CPoint(900, 500));
}

void Present(benchmark::State& state) {
  CanvasSetup canvas;
  canvas.Paint();
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1Bitmap1> target;
  CComPtr<IDXGISwapChain1> chain;
  // The chain is made for the setup's own view, so presents have the same client size as in
  // DragStep.
  CDirect2DManager::GetInstance()->CreateDirect2DDeviceContextForWindow(wrapper, canvas.view->m_hWnd, target, chain,
                                                                        DXGI_SWAP_EFFECT_SEQUENTIAL);
  if (!chain) {
    state.SkipWithError("no swap chain");
    return;
  }
  // Zero dirty rectangles and no scroll mean that the whole frame is presented.
  DXGI_PRESENT_PARAMETERS none{0, nullptr, nullptr, nullptr};
  for (auto _ : state) chain->Present1(1, 0, &none);
}

void SdlSoftwareBlit(benchmark::State& state) {
  // Surface and texture share one pixel format, so the copy needs no conversion.
  SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormat(0, kW, kH, 32, SDL_PIXELFORMAT_ARGB8888);
  SDL_Renderer* renderer = surface ? SDL_CreateSoftwareRenderer(surface) : nullptr;
  // A failure at either earlier step leaves the texture null too, so one test covers all three.
  SDL_Texture* texture =
      renderer ? SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, kW, kH) : nullptr;
  if (!texture) {
    state.SkipWithError("no SDL software renderer");
    return;
  }
  // No CanvasSetup is built here, so the factory that Picture uses has to be created first.
  CDIBFactory::CreateInstance();
  CDIBHandle frame = Picture(kW, kH, 90);
  for (auto _ : state) {
    SDL_UpdateTexture(texture, nullptr, frame->GetBits(), frame->GetStride());
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
  }
  // Released in reverse order of creation: the renderer draws onto the surface, and the texture
  // belongs to the renderer.
  SDL_DestroyTexture(texture);
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(surface);
}

// Wall time is used because work on other drawing threads would not show in the main thread's CPU
// time.
BENCHMARK(DragStep)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Present)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(SdlSoftwareBlit)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
