// 1920x1080 BGRA frames through the renderer's Gaussian blur (deviation 10), its scale to
// 1280x720 (high-quality cubic) and a two-layer compose with a blend mode and opacity, beside
// OpenCV's GaussianBlur and resize (INTER_CUBIC, and INTER_AREA as the shrinking peer) on the
// same frames; each at 1 thread, 4 threads and all threads. Run: build/bin/bench_gpu
#include <benchmark/benchmark.h>

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <thread>
#include <vector>

#include "DibFactory.h"
#include "Direct2DManager.h"
#include "LayerImageRendering.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr UINT32 kW = 1920, kH = 1080;

// Seed 1 gives v = 0x41C67EA6 after one step, so the first pixel is B 0x7E, G 0xC6, R 0x41. The
// low byte is left out because the low bits of such a generator repeat after very few steps. Peers
// must pass the same seed to work on the same picture.
std::vector<uint8_t> BenchFrame(unsigned seed) {
  std::vector<uint8_t> px(static_cast<size_t>(kW) * kH * 4);
  unsigned v = seed;
  for (size_t i = 0; i < px.size(); i += 4) {
    v = v * 1103515245u + 12345u;
    px[i] = static_cast<uint8_t>(v >> 8);
    px[i + 1] = static_cast<uint8_t>(v >> 16);
    px[i + 2] = static_cast<uint8_t>(v >> 24);
    // Opaque alpha keeps the random colours valid as premultiplied ones, which the bitmaps
    // declare.
    px[i + 3] = 255;
  }
  return px;
}

struct BenchContext {
  BenchContext() {
    // Both singletons must exist before GetInstance is called below.
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
    // Attach takes the pointer without adding a reference.
    dc.Attach(wrapper->GetDeviceContext());
  }
  // Rows must be tightly packed, w * 4 bytes each. Null data suits a target, whose pixels are
  // drawn over before they matter. At 96 dpi one drawing unit is one pixel.
  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 w, UINT32 h, const void* data, D2D1_BITMAP_OPTIONS options) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
    dc->CreateBitmap(D2D1_SIZE_U{w, h}, data, w * 4, &props, &b);
    return b;
  }
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
};

// Made on first use and never deleted, so no destructor runs at exit. The renderer benchmarks
// share this one context, so each has to leave it clean for the next.
BenchContext& Bench() {
  static BenchContext* context = new BenchContext();
  return *context;
}

int ThreadArg(const benchmark::State& state) {
  return state.range(0) ? static_cast<int>(state.range(0)) : static_cast<int>(std::thread::hardware_concurrency());
}

// The caller builds the effect graph, so only the drawing is timed. Source copy overwrites the
// target, so no iteration blends with the one before.
void DrawThrough(benchmark::State& state, ID2D1Effect* fx, ID2D1Bitmap1* target) {
  BenchContext& b = Bench();
  CComPtr<ID2D1Image> output;
  fx->GetOutput(&output);
  for (auto _ : state) {
    b.dc->BeginDraw();
    b.dc->SetTarget(target);
    b.dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY);
    b.dc->EndDraw();
    // Unbinding lets the shared context drop this benchmark's bitmap before the caller releases
    // it.
    b.dc->SetTarget(nullptr);
  }
  // The scale and compose benchmarks never set this switch, so a blur run with argument 1 must not
  // leave it on.
  OrvaneD2DSetReferencePaths(FALSE);
}

// Second argument 1: the renderer's float paths in place of its fixed-point forms.
void BM_RendererGaussianBlur(benchmark::State& state) {
  OrvaneD2DSetThreadCount(ThreadArg(state));
  OrvaneD2DSetReferencePaths(state.range(1) ? TRUE : FALSE);
  BenchContext& b = Bench();
  std::vector<uint8_t> frame = BenchFrame(1);
  CComPtr<ID2D1Bitmap1> source = b.Bitmap(kW, kH, frame.data(), D2D1_BITMAP_OPTIONS_NONE);
  CComPtr<ID2D1Bitmap1> target = b.Bitmap(kW, kH, nullptr, D2D1_BITMAP_OPTIONS_TARGET);
  CComPtr<ID2D1Effect> fx;
  b.dc->CreateEffect(CLSID_D2D1GaussianBlur, &fx);
  fx->SetInput(0, source);
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_STANDARD_DEVIATION, 10.0f);
  // A hard border keeps the output at the input's size; a soft one would grow it past the target.
  fx->SetValue(D2D1_GAUSSIANBLUR_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
  DrawThrough(state, fx, target);
}

void BM_RendererScaleTo720(benchmark::State& state) {
  OrvaneD2DSetThreadCount(ThreadArg(state));
  BenchContext& b = Bench();
  std::vector<uint8_t> frame = BenchFrame(2);
  CComPtr<ID2D1Bitmap1> source = b.Bitmap(kW, kH, frame.data(), D2D1_BITMAP_OPTIONS_NONE);
  CComPtr<ID2D1Bitmap1> target = b.Bitmap(1280, 720, nullptr, D2D1_BITMAP_OPTIONS_TARGET);
  CComPtr<ID2D1Effect> fx;
  b.dc->CreateEffect(CLSID_D2D1Scale, &fx);
  fx->SetInput(0, source);
  // Both factors are 2/3, so the shape is kept and the result fills the 1280 x 720 target exactly.
  fx->SetValue(D2D1_SCALE_PROP_SCALE, D2D1_VECTOR_2F{1280.0f / kW, 720.0f / kH});
  fx->SetValue(D2D1_SCALE_PROP_INTERPOLATION_MODE, static_cast<UINT32>(D2D1_SCALE_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC));
  fx->SetValue(D2D1_SCALE_PROP_BORDER_MODE, static_cast<UINT32>(D2D1_BORDER_MODE_HARD));
  DrawThrough(state, fx, target);
}

void BM_RendererTwoLayerCompose(benchmark::State& state) {
  OrvaneD2DSetThreadCount(ThreadArg(state));
  BenchContext& b = Bench();
  std::vector<uint8_t> back = BenchFrame(3), top = BenchFrame(4);
  CComPtr<ID2D1Bitmap1> background = b.Bitmap(kW, kH, back.data(), D2D1_BITMAP_OPTIONS_NONE);
  CComPtr<ID2D1Bitmap1> layer = b.Bitmap(kW, kH, top.data(), D2D1_BITMAP_OPTIONS_NONE);
  LayerRenderRecord r;
  r.context = b.wrapper;
  r.background = background;
  r.source = layer;
  r.opacity = 0.7f;
  r.blendMode = 1;  // Screen
  r.pooledFirstTarget = 1;
  r.rect = RECT{0, 0, static_cast<LONG>(kW), static_cast<LONG>(kH)};
  for (auto _ : state) {
    b.wrapper->BeginDraw();
    // The result lives to the end of the iteration, so it is released after EndDraw.
    CComPtr<ID2D1Bitmap1> out = RenderLayerImage(r);
    b.wrapper->EndDraw();
    benchmark::DoNotOptimize(out.p);
  }
}

#ifdef ORVANE_BENCH_OPENCV
void BM_OpenCVGaussianBlur(benchmark::State& state) {
  cv::setNumThreads(ThreadArg(state));
  std::vector<uint8_t> frame = BenchFrame(1);
  // The Mat borrows the frame's memory, so the vector must outlive it. The target is allocated by
  // the first call and reused afterwards.
  cv::Mat source(kH, kW, CV_8UC4, frame.data()), target;
  // An empty size makes OpenCV derive the kernel from the deviation: for 8-bit pixels, 10 gives 61
  // taps.
  for (auto _ : state) cv::GaussianBlur(source, target, cv::Size(0, 0), 10.0);
}

void BM_OpenCVResizeCubicTo720(benchmark::State& state) {
  cv::setNumThreads(ThreadArg(state));
  std::vector<uint8_t> frame = BenchFrame(2);
  cv::Mat source(kH, kW, CV_8UC4, frame.data()), target;
  // Zero factors are worked out from the sizes, 1.5 source pixels per output pixel. The cubic
  // kernel is not widened for shrinking and still reads 4 x 4 pixels.
  for (auto _ : state) cv::resize(source, target, cv::Size(1280, 720), 0, 0, cv::INTER_CUBIC);
}

void BM_OpenCVResizeAreaTo720(benchmark::State& state) {
  cv::setNumThreads(ThreadArg(state));
  std::vector<uint8_t> frame = BenchFrame(2);
  cv::Mat source(kH, kW, CV_8UC4, frame.data()), target;
  // Averages the 1.5 x 1.5 source pixels that each output pixel covers.
  for (auto _ : state) cv::resize(source, target, cv::Size(1280, 720), 0, 0, cv::INTER_AREA);
}
#endif

}  // namespace

// Argument: worker threads, 0 for one per processor; the blur's second: 1 for the float filter.
BENCHMARK(BM_RendererGaussianBlur)->ArgsProduct({{1, 4, 0}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORVANE_BENCH_OPENCV
BENCHMARK(BM_OpenCVGaussianBlur)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
// Wall time is reported because the main thread's CPU time would miss the work done on other
// threads.
BENCHMARK(BM_RendererScaleTo720)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORVANE_BENCH_OPENCV
BENCHMARK(BM_OpenCVResizeCubicTo720)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVResizeAreaTo720)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK(BM_RendererTwoLayerCompose)->Arg(1)->Arg(4)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
