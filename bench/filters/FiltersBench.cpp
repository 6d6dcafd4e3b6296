// A 6000 x 4000 24-bit photo through the CPU filters beside OpenCV on the same pixels, each at 1 and
// 8 threads: Gaussian blur radius 10 (OpenCV GaussianBlur with the deviation the radius gives on the
// GPU route, r / 3), resampling to 1920 x 1080 with Lanczos3 (OpenCV resize INTER_LANCZOS4) and the
// high-quality scaler (method 7). `bench_filters --write <file.ppm>` writes the picture for the
// vips half of compare.sh.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstdio>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "GaussianBlur.h"
#include "Resample.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 6000, kH = 4000;

// Smooth bands with fine detail: a photo's mix of flat and busy areas.
void FillPhoto(BYTE* bits, int stride) {
  for (int y = 0; y < kH; ++y) {
    BYTE* row = bits + size_t(y) * stride;
    uint32_t v = uint32_t(y) * 2654435761u;
    for (int i = 0; i < kW * 3; ++i) {
      v = v * 1664525u + 1013904223u;
      row[i] = BYTE((i / 3 + 2 * y) / 24 + (v >> 28));
    }
  }
}

CDIBHandle& Photo() {
  static CDIBHandle* photo = [] {
    CDIBFactory::CreateInstance();
    auto* h = new CDIBHandle();
    CDIBFactory::GetInstance()->GetDIB(*h, kW, kH, 24);
    FillPhoto((*h)->GetBits(), (*h)->GetStride());
    return h;
  }();
  return *photo;
}

void SetThreads(const benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
#ifdef ORVANE_BENCH_OPENCV
  cv::setNumThreads(int(state.range(0)));
#endif
}

// Each benchmark runs its work once before it is timed, so that the first touch of its output's
// memory is not counted (the peers reuse their output buffers, the filters reuse freed blocks).
void BM_GaussianBlur(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CGaussianBlur blur;
    CGaussianBlurParams p;
    p.Radius = 10.0f;
    CDIBHandle out;
    blur.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

void ResampleBy(benchmark::State& state, int method) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CResample resample;
    CResampleParams p;
    p.Width = 1920, p.Height = 1080, p.Method = method;
    CDIBHandle out;
    resample.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}
void BM_ResampleLanczos3(benchmark::State& state) { ResampleBy(state, 5); }
void BM_ResampleHighQuality(benchmark::State& state) { ResampleBy(state, 7); }

#ifdef ORVANE_BENCH_OPENCV
cv::Mat PhotoMat() {
  CDIBHandle& source = Photo();
  return cv::Mat(kH, kW, CV_8UC3, source->GetBits(), size_t(source->GetStride()));
}
void BM_OpenCVGaussianBlur(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  cv::GaussianBlur(in, out, cv::Size(0, 0), 10.0 / 3.0);
  for (auto _ : state) {
    cv::GaussianBlur(in, out, cv::Size(0, 0), 10.0 / 3.0);
    benchmark::DoNotOptimize(out.data);
  }
}
void BM_OpenCVResizeLanczos4(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  cv::resize(in, out, cv::Size(1920, 1080), 0, 0, cv::INTER_LANCZOS4);
  for (auto _ : state) {
    cv::resize(in, out, cv::Size(1920, 1080), 0, 0, cv::INTER_LANCZOS4);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCVGaussianBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVResizeLanczos4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleLanczos3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleHighQuality)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) {
    FILE* f = std::fopen(argv[2], "wb");
    if (!f) return 1;
    std::fprintf(f, "P6\n%d %d\n255\n", kW, kH);
    CDIBHandle& source = Photo();
    std::vector<BYTE> rgb(size_t(kW) * 3);
    // Top row first, red first.
    for (int y = kH - 1; y >= 0; --y) {
      const BYTE* row = source->GetScanLine(y);
      for (int x = 0; x < kW; ++x) rgb[x * 3] = row[x * 3 + 2], rgb[x * 3 + 1] = row[x * 3 + 1], rgb[x * 3 + 2] = row[x * 3];
      std::fwrite(rgb.data(), 1, rgb.size(), f);
    }
    return std::fclose(f) == 0 ? 0 : 1;
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
