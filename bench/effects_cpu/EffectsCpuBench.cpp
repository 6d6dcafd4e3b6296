// A 6000 x 4000 24-bit photo through the CPU tone effects beside OpenCV on the same pixels, each at
// 1 and 8 threads: the local minimum and maximum level maps (one median pass of radius 20 each,
// two threads) beside erode and dilate with a 41 x 41 square; the variable blur at full mask and
// radius 10 (one horizontal and one vertical box pass) beside boxFilter 21 x 21, and at radius
// 10.5 (two means mixed per sample); local contrast enhancement (level maps of radii 2000 and
// 400 and the apply stage) beside detailEnhance, and the same on a 1920 x 1080 frame.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "LocalContrastEnhancement.h"
#include "LocalMinMax.h"
#include "VariableBlur.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr int kW = 6000, kH = 4000;

CDIBHandle* MakePhoto(int width, int height) {
  CDIBFactory::CreateInstance();
  auto* h = new CDIBHandle();
  CDIBFactory::GetInstance()->GetDIB(*h, width, height, 24);
  for (int y = 0; y < height; ++y) {
    BYTE* row = (*h)->GetScanLine(y);
    uint32_t v = uint32_t(y) * 2654435761u;
    for (int i = 0; i < width * 3; ++i) {
      v = v * 1664525u + 1013904223u;
      row[i] = BYTE((i / 3 + 2 * y) / 24 + (v >> 28));
    }
  }
  return h;
}

CDIBHandle& Photo() {
  static CDIBHandle* photo = MakePhoto(kW, kH);
  return *photo;
}

// A 1920 x 1080 frame of the same kind, for local contrast at video size.
CDIBHandle& Frame1080() {
  static CDIBHandle* frame = MakePhoto(1920, 1080);
  return *frame;
}

CDIBHandle& FullMask() {
  static CDIBHandle* mask = [] {
    auto* h = new CDIBHandle();
    CDIBFactory::GetInstance()->GetDIB(*h, kW, kH, 8);
    for (int y = 0; y < kH; ++y) std::memset((*h)->GetScanLine(y), 255, kW);
    return h;
  }();
  return *mask;
}

void SetThreads(const benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
#ifdef ORVANE_BENCH_OPENCV
  cv::setNumThreads(int(state.range(0)));
#endif
}

void BM_LocalMinMax(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  std::vector<BYTE> black(size_t((kW + 3) & ~3) * kH), white(black.size());
  auto run = [&] { benchmark::DoNotOptimize(IP_LocalMinMax(source, black.data(), white.data(), 20, 20, 1, 0, nullptr,
                                                           nullptr, 0.0f, 1.0f)); };
  run();
  for (auto _ : state) run();
}

// The strength whose mask-255 radius over one pass is `radius` exactly in the filter's single
// precision ((255 x 0.7 strength) x (1 / 255)); 10 / 0.7 itself gives 10.000001, radius 11.
float StrengthForRadius(float radius) {
  float strength = radius / 0.7f;
  for (int step = 0; step < 64; ++step) {
    const volatile float k = strength * 0.7f;
    const float r = (255.0f * k) * (1.0f / 255.0f);
    if (r == radius) break;
    strength = std::nextafter(strength, r > radius ? 0.0f : 1e9f);
  }
  return strength;
}

void RunVariableBlur(benchmark::State& state, float strength) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CVariableBlur blur;
    CVariableBlurParams p;
    p.mask = FullMask();
    p.passes = 1;
    p.strength = strength;
    CDIBHandle out;
    blur.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

// Radius 10 at mask 255: the box means of 21 pixels along the rows and then the columns, as
// boxFilter 21 x 21 (whose border differs: it reflects, the blur's windows end at the image's).
void BM_VariableBlurBoxPasses(benchmark::State& state) { RunVariableBlur(state, StrengthForRadius(10.0f)); }
// Radius 10.5: every sample the half-and-half mix of the means of radius 11 and 10.
void BM_VariableBlurBoxPassesMixed(benchmark::State& state) { RunVariableBlur(state, 10.5f / 0.7f); }

void RunLocalContrast(benchmark::State& state, CDIBHandle& source) {
  SetThreads(state);
  auto run = [&] {
    CLocalContrastEnhancement lce;
    LocalContrastParams p;
    p.WhiteRadius = 2000;
    p.BlackRadius = 400;
    for (int k = 0; k < 256; ++k) p.WhiteGains[k] = 1.0 + (255 - k) / 400.0;
    CDIBHandle out;
    lce.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

void BM_LocalContrast(benchmark::State& state) { RunLocalContrast(state, Photo()); }
void BM_LocalContrast1080(benchmark::State& state) { RunLocalContrast(state, Frame1080()); }

#ifdef ORVANE_BENCH_OPENCV
cv::Mat PhotoMat() {
  CDIBHandle& s = Photo();
  return cv::Mat(kH, kW, CV_8UC3, s->GetBits(), size_t(s->GetStride()));
}

void BM_OpenCVErodeDilate(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), lo, hi;
  const cv::Mat kernel = cv::getStructuringElement(cv::MORPH_RECT, cv::Size(41, 41));
  auto run = [&] {
    cv::erode(in, lo, kernel);
    cv::dilate(in, hi, kernel);
  };
  run();
  for (auto _ : state) run();
}

void BM_OpenCVBoxFilter(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  auto run = [&] { cv::boxFilter(in, out, -1, cv::Size(21, 21)); };
  run();
  for (auto _ : state) run();
}

void BM_OpenCVDetailEnhance(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  auto run = [&] { cv::detailEnhance(in, out); };
  run();
  for (auto _ : state) run();
}
#endif

}  // namespace

BENCHMARK(BM_LocalMinMax)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VariableBlurBoxPasses)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VariableBlurBoxPassesMixed)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalContrast)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LocalContrast1080)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#ifdef ORVANE_BENCH_OPENCV
BENCHMARK(BM_OpenCVErodeDilate)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVBoxFilter)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVDetailEnhance)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
BENCHMARK_MAIN();
