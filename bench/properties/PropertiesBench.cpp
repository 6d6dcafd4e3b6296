// One live step of an adjustment panel's slider on a 1920x1080 clip with a local-contrast layer:
// the panel replaces the layer's settings and the canvas composes the frame again (the canvas's
// repaint renders it at once here), on 1 and 4 drawing threads. The aim is a step under 33 ms,
// which keeps a drag at 30 frames a second.
//  - BM_LiveSliderStepLocalContrast1080: the frame composed at full size, as a canvas at 100 %.
//  - BM_LiveSliderStepLocalContrast1080OnTheCanvas: as the editor's canvas shows it on a
//    1920x1080 screen: the video picture uploaded for each paint, the canvas at its fit zoom
//    (58.33 %), the frame shown in the canvas window with its border and tool.
#include <benchmark/benchmark.h>

#include <D2DSoftware.h>

#include <memory>

#include "CanvasDimensionSettings.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "FilterProperty.h"
#include "ImageProperty.h"
#include "MXEditablePreviewWnd.h"
#include "MXLayerViewTool.h"
#include "MXLayerRenderer.h"
#include "MXMultiLayerManager.h"
#include "PropertyAdjustmentLayerPanels.h"
#include "PropertyCanvas.h"
#include "PropertyLayer.h"
#include "PropertyWnd.h"
#include "AppContext.h"
#include "AppServices.h"

namespace {
constexpr int kW = 1920, kH = 1080;

class CRenderingCanvas : public IPropertyCanvas {
 public:
  void Repaint() override {
    m_context->BeginDraw();
    CComPtr<ID2D1Bitmap1> frame =
        m_renderer.RenderFrame(m_context, SIZE{kW, kH}, POINT{0, 0}, 1.0f, SIZE{kW, kH}, CTimeStamp(1, 0, 30), 0);
    m_context->EndDraw();
    benchmark::DoNotOptimize(frame.p);
  }
  void ApplyToolValue(int, int, int) override {}
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  CMXLayerRenderer m_renderer;
};

// A picture with detail: a gradient in both directions.
CDIBHandle DetailedPicture() {
  CDIBHandle picture;
  CDIBFactory::GetInstance()->GetDIB(picture, kW, kH, 32);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      BYTE* p = picture->GetBits() + y * picture->GetStride() + x * 4;
      p[0] = static_cast<BYTE>(x * 255 / kW), p[1] = static_cast<BYTE>(y * 255 / kH), p[2] = static_cast<BYTE>((x ^ y) & 255);
      p[3] = 255;
    }
  return picture;
}

// The canvas window the editor's frame gives the canvas: its repaint paints at once.
class CCanvasViewLink : public IPropertyCanvas {
 public:
  void Repaint() override {
    CRect client;
    m_view->GetClientRect(&client);
    benchmark::DoNotOptimize(m_view->PaintLayers(client));
  }
  void ApplyToolValue(int, int, int) override {}
  CMXEditablePreviewWnd* m_view = nullptr;
};

// The clip: one 1080p picture with a local-contrast layer, on the canvas's layer stack.
struct LocalContrastClip {
  CImageProperty placement;
  CRefHandle<CPropertyLayer> layer;
  std::shared_ptr<CMXMultiLayerManager> stack = std::make_shared<CMXMultiLayerManager>();

  LocalContrastClip() {
    placement.SetMatrix(CImageMatrix{1, 0, 0, 1, 0, 0}, 0, 0);
    CRefHandle<CFilterProperty> bar = CreateFilterProperty(FilterIdLCE - FilterIndexBase);
    bar->SetTimeRange(CTimeStamp(0, 0, 30), CTimeStamp(10, 0, 30));
    layer = CRefHandle<CPropertyLayer>(new CPropertyLayer(nullptr, FilterIdLCE));
    layer->AddProperty(CRefHandle<CLayerProperty>(bar));
    stack->AddGroup(0);
    CMXLayerDesc desc;
    desc.image = DetailedPicture();
    desc.begin = CTimeStamp(0, 0, 30);
    desc.duration = CTimeStamp(10, 0, 30);
    desc.elementId = 10;
    desc.imageProperty = &placement;
    desc.layerProperties = {layer};
    stack->AddLayer(desc, 0, 0);
  }
};

// The LCE panel of the properties pane on the clip's layer, its Brighten slider moved a step at
// a time; the pane's canvas link is `canvas`.
void RunSliderSteps(benchmark::State& state, IPropertyCanvas& canvas, CPropertyLayer* layer) {
  CWnd host;
  host.CreateEx(0, nullptr, u"bench", WS_POPUP, 0, 0, 330, 200, nullptr, nullptr);
  CPropertyWnd pane;  // only the canvas link: the panel repaints through it
  pane.SetCanvasWnd(&canvas);
  CPropertyAdjustmentLayerLCESettingsWnd panel;
  panel.Create(nullptr, u"", WS_CHILD | WS_VISIBLE, CRect(0, 0, 320, panel.GetPanelHeight()), &host, FilterIdLCE + 258);
  panel.CreateControls();
  panel.SetPane(&pane);
  panel.SetTarget(layer, 1);
  CFancySlider* brighten = panel.GetSlider(0);
  canvas.Repaint();  // what a first paint makes once (a still's upload) is made before the drag
  int value = 40;
  for (auto _ : state) {
    value = value == 40 ? 41 : 40;
    brighten->SetValue(static_cast<float>(value));  // reported to the panel as a live change
  }
  panel.DestroyWindow();
  host.DestroyWindow();
}

void BM_LiveSliderStepLocalContrast1080(benchmark::State& state) {
  CAppContext app;  // the program's services, first made and last ended
  OrvaneD2DResetSettings();
  OrvaneD2DSetThreadCount(static_cast<UINT>(state.range(0)));
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  {
    app.SetValue(AppCanvasSettingsSource, [] { return std::make_shared<CCanvasDimensionSettings>(kW, kH); });
    CRenderingCanvas canvas;
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(canvas.m_context, device, dxgi, false, false);
    LocalContrastClip clip;
    canvas.m_renderer.SetLayerStack(clip.stack);
    RunSliderSteps(state, canvas, clip.layer.Get());
    canvas.m_renderer.SetLayerStack(nullptr);
    canvas.m_context.reset();
  }
  CDirect2DManager::DestroyInstance();
  OrvaneD2DResetSettings();
}
BENCHMARK(BM_LiveSliderStepLocalContrast1080)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_LiveSliderStepLocalContrast1080OnTheCanvas(benchmark::State& state) {
  setenv("ORVANE_HEADLESS", "1", 1);  // the canvas window on no display
  CAppContext app;
  OrvaneD2DResetSettings();
  OrvaneD2DSetThreadCount(static_cast<UINT>(state.range(0)));
  CDIBFactory::CreateInstance();
  CDirect2DManager::CreateInstance();
  {
    app.SetValue(AppCanvasSettingsSource, [] { return std::make_shared<CCanvasDimensionSettings>(kW, kH); });
    LocalContrastClip clip;
    auto renderer = std::make_shared<CMXLayerRenderer>();
    renderer->SetLayerStack(clip.stack);
    // The canvas pane of a 1920x1080 screen: 1140 x 650 pixels, the canvas at its fit zoom.
    CWnd frame;
    frame.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, 1140, 650), nullptr, 0);
    auto* view = new CMXEditablePreviewWnd(nullptr);
    view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 1140, 650), &frame, 1);
    view->SetRenderer(renderer);
    view->SetZoom(5833, 10000);
    view->CenterOnCanvas();
    view->SetMoveTool(true);
    clip.stack->SelectLayerByElementId(10);
    view->GetTool()->Reset();
    CCanvasViewLink canvas;
    canvas.m_view = view;
    RunSliderSteps(state, canvas, clip.layer.Get());
    view->DestroyWindow();
    delete view;
    frame.DestroyWindow();
    renderer->SetLayerStack(nullptr);
  }
  CDirect2DManager::DestroyInstance();
  OrvaneD2DResetSettings();
}
BENCHMARK(BM_LiveSliderStepLocalContrast1080OnTheCanvas)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond)->UseRealTime();
}  // namespace

BENCHMARK_MAIN();
