// Each photo effect drawn by the renderer over a photo-like picture of 1920 x 1080 and of
// 6000 x 4000 (24 megapixels), on 1 and 4 threads, beside OpenCV's fastNlMeansDenoisingColored
// and detailEnhance on the same pictures and thread counts.
//
// The denoise runs are compared at matched quality: the picture is a clean one plus noise, and
// every denoise reports the PSNR of its result against the clean picture (counter PSNR, in dB;
// NoisyPSNR is the input's). The renderer's denoise compares 3 x 3 patches over a 5 x 5 window
// on each of three pyramid levels; OpenCV runs at the same patch and window (template 3, search
// 5, at full resolution only) and at its usual 7 x 7 patches over 21 x 21, each at several
// strengths h, so that times can be read beside equal PSNR.
//
// BM_AdjustmentLayer draws each of the ten adjustment-layer kinds as a produce draws a clip with
// one such layer: the chain made afresh from the layer's settings for the frame, then the
// picture through it over the frame's background (RenderLayerImage); making the chain is part of
// each timed frame, as it is of a produce's.
//
// Every row times a few drawings after a first one, with the pictures and bitmaps made before.
// Run: build/bin/bench_photo (arguments: size 0 = 1080p, 1 = 24 MP; threads; for OpenCV's
// denoise also template, search and h). --rows=avx2 holds the photo kernels to their AVX2 copies
// where the processor has AVX-512, --rows=baseline to the copies for any x86-64; the copies the
// kernels run are given in the output's context ("photo_rows").
#include <benchmark/benchmark.h>

#include <D2DSoftware.h>
#include <d2d1effects.h>

#include <cmath>
#include <cstring>
#include <map>
#include <vector>

#include "AdjustmentLayerBlackAndWhiteSettings.h"
#include "AdjustmentLayerBlurSettings.h"
#include "AdjustmentLayerEffect.h"
#include "AdjustmentLayerExposureSettings.h"
#include "AdjustmentLayerLCESettings.h"
#include "AdjustmentLayerPhotoEffectSettings.h"
#include "AdjustmentLayerRGBSettings.h"
#include "AdjustmentLayerSharpenSettings.h"
#include "AdjustmentLayerVibranceSettings.h"
#include "AdjustmentLayerVignetteSettings.h"
#include "AdjustmentLayerWhiteBalanceSettings.h"
#include "D2DEffectAddSolidColor.h"
#include "D2DEffectDehaze.h"
#include "D2DEffectDenoise.h"
#include "D2DEffectLCE.h"
#include "D2DEffectPhotoEffect.h"
#include "D2DEffectSkinTune.h"
#include "DibFactory.h"
#include "Direct2DManager.h"
#include "LayerImageRendering.h"
#include "PhotoEffectKernels.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

struct PhotoBenchSize {
  UINT32 w, h;
};
const PhotoBenchSize kPhotoBenchSizes[] = {{1920, 1080}, {6000, 4000}};

// Gradients, a face-toned patch, fine texture and (unless clean) noise, as B, G, R, A bytes.
const std::vector<uint8_t>& PhotoBenchPicture(int size, bool clean = false) {
  static std::map<int, std::vector<uint8_t>> pictures;
  std::vector<uint8_t>& px = pictures[size * 2 + (clean ? 1 : 0)];
  if (!px.empty()) return px;
  const UINT32 w = kPhotoBenchSizes[size].w, h = kPhotoBenchSizes[size].h;
  px.resize(static_cast<size_t>(w) * h * 4);
  unsigned v = 12345;
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x) {
      v = v * 1103515245u + 12345u;
      const float noise = clean ? 0.0f : ((v >> 16) & 255) / 255.0f - 0.5f;
      const float fx = static_cast<float>(x) / w, fy = static_cast<float>(y) / h;
      float r = 0.2f + 0.6f * fx, g = 0.3f + 0.4f * fy, b = 0.8f - 0.5f * fx;
      const float dx = fx - 0.3f, dy = fy - 0.5f;
      if (dx * dx + dy * dy < 0.04f) r = 0.85f, g = 0.62f, b = 0.5f;
      if (fx > 0.6f) {
        const float t = 0.1f * std::sin(static_cast<float>(x) * 0.9f) * std::sin(static_cast<float>(y) * 0.7f);
        r += t, g += t, b += t;
      }
      const float c[3] = {b, g, r};
      uint8_t* p = &px[(static_cast<size_t>(y) * w + x) * 4];
      for (int k = 0; k < 3; ++k)
        p[k] = static_cast<uint8_t>(std::lround(std::fmin(1.0f, std::fmax(0.0f, c[k] + 0.06f * noise)) * 255.0f));
      p[3] = 255;
    }
  return px;
}

// PSNR in dB of the B, G, R bytes of a picture (rows stride bytes apart, channels apart from
// each other) against the clean picture of the size.
double PhotoBenchPSNR(int size, const uint8_t* px, size_t stride, int channels) {
  const std::vector<uint8_t>& clean = PhotoBenchPicture(size, true);
  const UINT32 w = kPhotoBenchSizes[size].w, h = kPhotoBenchSizes[size].h;
  double sum = 0;
  for (UINT32 y = 0; y < h; ++y)
    for (UINT32 x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) {
        const double d = double(px[y * stride + size_t(x) * channels + k]) - clean[(size_t(y) * w + x) * 4 + k];
        sum += d * d;
      }
  const double mse = sum / (double(w) * h * 3);
  return mse > 0 ? 10.0 * std::log10(255.0 * 255.0 / mse) : 99.0;
}

struct PhotoBenchContext {
  PhotoBenchContext() {
    CDIBFactory::CreateInstance();
    CDirect2DManager::CreateInstance();
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(wrapper, device, dxgi, false, false);
    dc.Attach(wrapper->GetDeviceContext());
    factory.Attach(wrapper->GetFactory());
    dc->SetUnitMode(D2D1_UNIT_MODE_PIXELS);
  }
  CComPtr<ID2D1Bitmap1> Bitmap(UINT32 w, UINT32 h, const void* data, D2D1_BITMAP_OPTIONS options) {
    CComPtr<ID2D1Bitmap1> b;
    D2D1_BITMAP_PROPERTIES1 props{{DXGI_FORMAT_B8G8R8A8_UNORM, D2D1_ALPHA_MODE_PREMULTIPLIED}, 96, 96, options, nullptr};
    dc->CreateBitmap(D2D1_SIZE_U{w, h}, data, w * 4, &props, &b);
    return b;
  }
  std::shared_ptr<CDirect2DContextWrapper> wrapper;
  CComPtr<ID2D1DeviceContext> dc;
  CComPtr<ID2D1Factory1> factory;
};

PhotoBenchContext& PhotoBench() {
  static PhotoBenchContext* context = new PhotoBenchContext();
  return *context;
}

enum PhotoBenchEffect { kBenchAddColor, kBenchLook, kBenchLCE, kBenchDenoise, kBenchDehaze, kBenchSkinTune };

CComPtr<ID2D1Effect> MakePhotoBenchEffect(PhotoBenchEffect which, float w, float h) {
  PhotoBenchContext& b = PhotoBench();
  CComPtr<ID2D1Effect> e;
  const D2D1_VECTOR_2F size{w, h};
  // An effect that is not made (its shader files missing) is left to the caller, which skips it.
  auto create = [&](REFCLSID id) { return SUCCEEDED(b.dc->CreateEffect(id, &e)) && e; };
  switch (which) {
    case kBenchAddColor:
      CD2DEffectAddSolidColor::Register(b.factory);
      if (!create(CD2DEffectAddSolidColor::kClassId)) return nullptr;
      e->SetValue(0, 0.5f), e->SetValue(3, 0.3f);
      break;
    case kBenchLook:
      CD2DEffectPhotoEffect::Register(b.factory);
      if (!create(CD2DEffectPhotoEffect::kClassId)) return nullptr;
      e->SetValue(0, 8853u);
      break;
    case kBenchLCE:
      CD2DEffectLCE::Register(b.factory);
      if (!create(CD2DEffectLCE::kClassId)) return nullptr;
      e->SetValue(0, 0.25f), e->SetValue(1, 0.25f), e->SetValue(7, size);
      break;
    case kBenchDenoise:
      CD2DEffectDenoise::Register(b.factory);
      if (!create(CD2DEffectDenoise::kClassId)) return nullptr;
      e->SetValue(CD2DEffectDenoise::kImageSizeProperty, size);
      break;
    case kBenchDehaze:
      CD2DEffectDehaze::Register(b.factory);
      if (!create(CD2DEffectDehaze::kClassId)) return nullptr;
      e->SetValue(CD2DEffectDehaze::kAmountProperty, 0.6f), e->SetValue(CD2DEffectDehaze::kImageSizeProperty, size);
      break;
    case kBenchSkinTune:
      CD2DEffectSkinTune::Register(b.factory);
      if (!create(CD2DEffectSkinTune::kClassId)) return nullptr;
      e->SetValue(0, 0.6f), e->SetValue(1, 0.6f), e->SetValue(3, size);
      break;
  }
  return e;
}

void BM_Photo(benchmark::State& state, PhotoBenchEffect which) {
  const int size = static_cast<int>(state.range(0));
  const UINT32 w = kPhotoBenchSizes[size].w, h = kPhotoBenchSizes[size].h;
  OrvaneD2DSetThreadCount(static_cast<int>(state.range(1)));
  PhotoBenchContext& b = PhotoBench();
  CComPtr<ID2D1Bitmap1> source = b.Bitmap(w, h, PhotoBenchPicture(size).data(), D2D1_BITMAP_OPTIONS_NONE);
  CComPtr<ID2D1Bitmap1> target = b.Bitmap(w, h, nullptr, D2D1_BITMAP_OPTIONS_TARGET);
  CComPtr<ID2D1Effect> fx = MakePhotoBenchEffect(which, static_cast<float>(w), static_cast<float>(h));
  if (!fx) {
    state.SkipWithError("effect not made");
    return;
  }
  fx->SetInput(0, source);
  CComPtr<ID2D1Image> output;
  fx->GetOutput(&output);
  // A function of its own (not inlined), so that a profiler can count a frame's work alone:
  // valgrind --tool=callgrind --collect-atstart=no --toggle-collect='*BM_Photo*lambda()*'.
  auto draw = [&]() __attribute__((noinline)) {
    b.dc->BeginDraw();
    b.dc->SetTarget(target);
    b.dc->DrawImage(output, nullptr, nullptr, D2D1_INTERPOLATION_MODE_LINEAR, D2D1_COMPOSITE_MODE_SOURCE_COPY);
    b.dc->EndDraw();
    b.dc->SetTarget(nullptr);
  };
  // As on every frame after the first of a preview or a produce: the renderer's buffers exist.
  draw();
  for (auto _ : state) draw();
  if (which != kBenchDenoise) return;
  // The result against the clean picture, outside the timing.
  CComPtr<ID2D1Bitmap1> cpu = b.Bitmap(w, h, nullptr, D2D1_BITMAP_OPTIONS_CANNOT_DRAW | D2D1_BITMAP_OPTIONS_CPU_READ);
  D2D1_MAPPED_RECT mapped{};
  if (!cpu || cpu->CopyFromBitmap(nullptr, target, nullptr) != S_OK || cpu->Map(D2D1_MAP_OPTIONS_READ, &mapped) != S_OK) {
    state.SkipWithError("result not read back");
    return;
  }
  state.counters["PSNR"] = PhotoBenchPSNR(size, mapped.bits, mapped.pitch, 4);
  state.counters["NoisyPSNR"] = PhotoBenchPSNR(size, PhotoBenchPicture(size).data(), size_t(w) * 4, 4);
  cpu->Unmap();
}

// Each row times a few drawings (the set-up and a first drawing stay outside the timing): more
// of them at 1080p, where one drawing is short enough to be swayed by the machine's other work.
constexpr int kPhotoBenchIterations[] = {6, 2};

void PhotoBenchSizeArgs(benchmark::internal::Benchmark* bm, int size, int iterations) {
  bm->ArgNames({"size", "threads"});
  for (int threads : {1, 4}) bm->Args({size, threads});
  bm->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(iterations);
}
void PhotoBench1080p(benchmark::internal::Benchmark* bm) { PhotoBenchSizeArgs(bm, 0, kPhotoBenchIterations[0]); }
void PhotoBench24MP(benchmark::internal::Benchmark* bm) { PhotoBenchSizeArgs(bm, 1, kPhotoBenchIterations[1]); }

#define PHOTO_BENCH(function, name, which)                                 \
  BENCHMARK_CAPTURE(function, name, which)->Apply(PhotoBench1080p); \
  BENCHMARK_CAPTURE(function, name, which)->Apply(PhotoBench24MP)

PHOTO_BENCH(BM_Photo, AddSolidColor, kBenchAddColor);
PHOTO_BENCH(BM_Photo, ColorFilter, kBenchLook);
PHOTO_BENCH(BM_Photo, LCE, kBenchLCE);
PHOTO_BENCH(BM_Photo, Denoise, kBenchDenoise);
PHOTO_BENCH(BM_Photo, Dehaze, kBenchDehaze);
PHOTO_BENCH(BM_Photo, SkinTune, kBenchSkinTune);

// Each kind with values a user would pick (a look, a visible blur, a warmer balance, ...).
enum PhotoBenchLayer {
  kLayerRGB, kLayerBlackAndWhite, kLayerExposure, kLayerPhotoEffect, kLayerBlur, kLayerSharpen, kLayerVignette,
  kLayerVibrance, kLayerWhiteBalance, kLayerLCE
};

std::shared_ptr<CAdjustmentLayerSettings> MakePhotoBenchLayer(PhotoBenchLayer which) {
  switch (which) {
    case kLayerRGB: {
      auto s = std::make_shared<CAdjustmentLayerRGBSettings>();
      s->m_nRed = 30, s->m_nBlue = -20;
      return s;
    }
    case kLayerBlackAndWhite: return std::make_shared<CAdjustmentLayerBlackAndWhiteSettings>();
    case kLayerExposure: {
      auto s = std::make_shared<CAdjustmentLayerExposureSettings>();
      s->m_nBrightness = 20, s->m_nContrast = 15;
      return s;
    }
    case kLayerPhotoEffect: {
      auto s = std::make_shared<CAdjustmentLayerPhotoEffectSettings>();
      s->m_nLookIndex = 9;
      return s;
    }
    case kLayerBlur: return std::make_shared<CAdjustmentLayerBlurSettings>();
    case kLayerSharpen: return std::make_shared<CAdjustmentLayerSharpenSettings>();
    case kLayerVignette: return std::make_shared<CAdjustmentLayerVignetteSettings>();
    case kLayerVibrance: {
      auto s = std::make_shared<CAdjustmentLayerVibranceSettings>();
      s->m_nVibrance = 40, s->m_nSaturation = 20;
      return s;
    }
    case kLayerWhiteBalance: {
      auto s = std::make_shared<CAdjustmentLayerWhiteBalanceSettings>();
      s->m_fTemperatureOffset = 0.3f, s->m_fTintOffset = -0.1f;
      return s;
    }
    case kLayerLCE: return std::make_shared<CAdjustmentLayerLCESettings>();
  }
  return nullptr;
}

void BM_AdjustmentLayer(benchmark::State& state, PhotoBenchLayer which) {
  const int size = static_cast<int>(state.range(0));
  const UINT32 w = kPhotoBenchSizes[size].w, h = kPhotoBenchSizes[size].h;
  OrvaneD2DSetThreadCount(static_cast<int>(state.range(1)));
  PhotoBenchContext& b = PhotoBench();
  const std::shared_ptr<CAdjustmentLayerSettings> settings = MakePhotoBenchLayer(which);
  CComPtr<ID2D1Bitmap1> source = b.Bitmap(w, h, PhotoBenchPicture(size).data(), D2D1_BITMAP_OPTIONS_NONE);
  const std::vector<uint8_t> black(static_cast<size_t>(w) * h * 4, 0);
  std::vector<uint8_t> fill = black;
  for (size_t i = 3; i < fill.size(); i += 4) fill[i] = 255;
  CComPtr<ID2D1Bitmap1> background = b.Bitmap(w, h, fill.data(), D2D1_BITMAP_OPTIONS_TARGET);
  const AdjustmentImageInfo info{1.0f, static_cast<int32_t>(w), static_cast<int32_t>(h)};
  bool made = true;
  // Not inlined, as BM_Photo's.
  auto draw = [&]() __attribute__((noinline)) {
    LayerRenderRecord r;
    r.context = b.wrapper;
    r.background = background;
    r.source = source;
    r.pooledFirstTarget = 1;
    r.useRect = 1;
    r.rect = RECT{0, 0, static_cast<LONG>(w), static_cast<LONG>(h)};
    r.chains = std::make_shared<CAdjustmentLayerEffectChainList>();
    if (std::shared_ptr<CAdjustmentLayerEffectChain> chain = settings->GetAdjustmentEffect(b.wrapper.get(), info))
      r.chains->push_back(chain);
    else
      made = false;
    b.wrapper->BeginDraw();
    CComPtr<ID2D1Bitmap1> out = RenderLayerImage(r);
    b.wrapper->EndDraw();
    if (!out) made = false;
  };
  draw();
  for (auto _ : state) draw();
  if (!made) state.SkipWithError("layer not drawn");
}

PHOTO_BENCH(BM_AdjustmentLayer, RGB, kLayerRGB);
PHOTO_BENCH(BM_AdjustmentLayer, BlackAndWhite, kLayerBlackAndWhite);
PHOTO_BENCH(BM_AdjustmentLayer, Exposure, kLayerExposure);
PHOTO_BENCH(BM_AdjustmentLayer, PhotoEffect, kLayerPhotoEffect);
PHOTO_BENCH(BM_AdjustmentLayer, Blur, kLayerBlur);
PHOTO_BENCH(BM_AdjustmentLayer, Sharpen, kLayerSharpen);
PHOTO_BENCH(BM_AdjustmentLayer, Vignette, kLayerVignette);
PHOTO_BENCH(BM_AdjustmentLayer, Vibrance, kLayerVibrance);
PHOTO_BENCH(BM_AdjustmentLayer, WhiteBalance, kLayerWhiteBalance);
PHOTO_BENCH(BM_AdjustmentLayer, LCE, kLayerLCE);

#ifdef ORVANE_BENCH_OPENCV
cv::Mat PhotoBenchMat(int size) {
  const UINT32 w = kPhotoBenchSizes[size].w, h = kPhotoBenchSizes[size].h;
  cv::Mat bgra(static_cast<int>(h), static_cast<int>(w), CV_8UC4, const_cast<uint8_t*>(PhotoBenchPicture(size).data()));
  cv::Mat bgr;
  cv::cvtColor(bgra, bgr, cv::COLOR_BGRA2BGR);
  return bgr;
}

void BM_OpenCVFastNlMeansDenoisingColored(benchmark::State& state) {
  const int size = static_cast<int>(state.range(0));
  cv::setNumThreads(static_cast<int>(state.range(1)));
  const int patch = static_cast<int>(state.range(2)), search = static_cast<int>(state.range(3));
  const float h = static_cast<float>(state.range(4));
  const cv::Mat src = PhotoBenchMat(size);
  cv::Mat dst;
  for (auto _ : state) cv::fastNlMeansDenoisingColored(src, dst, h, h, patch, search);
  state.counters["PSNR"] = PhotoBenchPSNR(size, dst.data, dst.step, 3);
  state.counters["NoisyPSNR"] = PhotoBenchPSNR(size, src.data, src.step, 3);
}
// The renderer's patch and window (template 3, search 5) and OpenCV's usual ones (7, 21), each
// at strengths around the renderer's PSNR.
void OpenCVDenoiseArgs(benchmark::internal::Benchmark* bm) {
  bm->ArgNames({"size", "threads", "template", "search", "h"});
  for (int size : {0, 1})
    for (int threads : {1, 4})
      for (auto window : {std::pair{3, 5}, std::pair{7, 21}})
        for (int h : {3, 6, 10}) bm->Args({size, threads, window.first, window.second, h});
  // Several seconds a run at the larger windows: one run each.
  bm->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
}
BENCHMARK(BM_OpenCVFastNlMeansDenoisingColored)->Apply(OpenCVDenoiseArgs);

void BM_OpenCVDetailEnhance(benchmark::State& state) {
  cv::setNumThreads(static_cast<int>(state.range(1)));
  const cv::Mat src = PhotoBenchMat(static_cast<int>(state.range(0)));
  cv::Mat dst;
  for (auto _ : state) cv::detailEnhance(src, dst);
}
// A second or more a run at 1080p: three runs there, one at 24 MP.
void OpenCVDetailArgs(benchmark::internal::Benchmark* bm) {
  bm->ArgNames({"size", "threads"});
  for (int threads : {1, 4}) bm->Args({0, threads});
  bm->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
}
void OpenCVDetailArgs24MP(benchmark::internal::Benchmark* bm) { PhotoBenchSizeArgs(bm, 1, 1); }
BENCHMARK(BM_OpenCVDetailEnhance)->Apply(OpenCVDetailArgs);
BENCHMARK(BM_OpenCVDetailEnhance)->Apply(OpenCVDetailArgs24MP);
#endif

// The photo kernels' copies --rows asks for, and the name of those that run.
const char* PhotoBenchChooseRows(int& argc, char** argv) {
  bool held = false;
  for (int i = 1; i < argc; ++i) {
    if (strncmp(argv[i], "--rows=", 7) != 0) continue;
    const char* rows = argv[i] + 7;
    held = strcmp(rows, "avx512") != 0;
    PhotoKernelsHoldToAvx2(held);
    OrvaneD2DSetBaselineVectors(strcmp(rows, "baseline") == 0 ? TRUE : FALSE);
    for (int j = i; j + 1 < argc; ++j) argv[j] = argv[j + 1];
    --argc;
    break;
  }
  if (OrvaneD2DGetBaselineVectors()) return "baseline";
  // The kernels' own choice: AVX-512 where the processor has it and nothing holds them back.
  __builtin_cpu_init();
  if (!__builtin_cpu_supports("avx2")) return "baseline";
  return PhotoKernelsHaveAvx512() && !held ? "AVX-512" : "AVX2";
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::AddCustomContext("photo_rows", PhotoBenchChooseRows(argc, argv));
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
