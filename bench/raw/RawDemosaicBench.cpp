// Demosaic of a 6000 x 4000 RGGB mosaic (16-bit samples) beside OpenCV's edge-aware Bayer
// conversion on the same samples, and the pyramid denoise of a 1500 x 1000 24-bit photo beside
// OpenCV's fastNlMeansDenoisingColored on the same pixels, each at 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <vector>

#include "Demosaik.h"
#include "DibFactory.h"
#include "PyramidNLMDenoise.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/photo.hpp>
#endif

namespace {

constexpr int kW = 6000, kH = 4000, kDW = 1500, kDH = 1000;
constexpr uint32_t kRGGB = 0x94949494u;

uint16_t Sample(int y, int x) {
  uint32_t v = uint32_t(y * 7919 + x) * 2654435761u;
  return uint16_t(((x + 2 * y) * 5) % 40000 + 8000 + (v >> 22));
}

void Factory() {
  static bool made = CDIBFactory::CreateInstance();
  (void)made;
}

// The mosaic as the working image: each photosite's sample in its colour's channel.
void FillMosaic(const CDIBHandle& h) {
  for (int y = 0; y < kH; ++y) {
    WORD* row = reinterpret_cast<WORD*>(h->GetScanLine(y));
    for (int x = 0; x < kW; ++x) {
      const int k = (kRGGB >> ((((y << 1) & 14) + (x & 1)) << 1)) & 3;
      std::memset(row + x * 4, 0, 8);
      row[x * 4 + k] = Sample(y, x);
    }
  }
}

void SetThreads(const benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
#ifdef ORVANE_BENCH_OPENCV
  cv::setNumThreads(int(state.range(0)));
#endif
}

void BM_Demosaic(benchmark::State& state) {
  Factory();
  SetThreads(state);
  CDIBHandle mosaic;
  CDIBFactory::GetInstance()->GetDIB(mosaic, kW, kH, 64);
  CDemosaikParams p;
  p.Settings[0] = int32_t(kRGGB);
  p.Settings[2] = int32_t(state.range(1));
  p.EndRow = kH;
  p.AllowConversion = 0;
  for (auto _ : state) {
    state.PauseTiming();
    FillMosaic(mosaic);
    state.ResumeTiming();
    CDemosaik filter;
    CDIBHandle out;
    filter.Apply(out, mosaic, &p);
    benchmark::DoNotOptimize(out.Get());
  }
}
BENCHMARK(BM_Demosaic)->ArgsProduct({{1, 8}, {0, 1}})->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Denoise(benchmark::State& state) {
  Factory();
  SetThreads(state);
  CDIBHandle photo;
  CDIBFactory::GetInstance()->GetDIB(photo, kDW, kDH, 24);
  for (int y = 0; y < kDH; ++y)
    for (int x = 0; x < kDW * 3; ++x) photo->GetScanLine(y)[x] = BYTE(Sample(y, x) >> 8);
  CPyramidNLMDenoiseParams p;
  p.Strengths[denoise::kLuma] = 0.6f;
  p.Strengths[denoise::kColor] = 0.6f;
  for (auto _ : state) {
    CPyramidNLMDenoise filter;
    CDIBHandle out;
    filter.Apply(out, photo, &p);
    benchmark::DoNotOptimize(out.Get());
  }
}
BENCHMARK(BM_Denoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

#ifdef ORVANE_BENCH_OPENCV
void BM_OpenCVDemosaic(benchmark::State& state) {
  SetThreads(state);
  cv::Mat bayer(kH, kW, CV_16UC1), out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bayer.at<uint16_t>(y, x) = Sample(y, x);
  for (auto _ : state) {
    cv::cvtColor(bayer, out, cv::COLOR_BayerRG2BGR_EA);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCVDemosaic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_OpenCVDenoise(benchmark::State& state) {
  SetThreads(state);
  cv::Mat photo(kDH, kDW, CV_8UC3), out;
  for (int y = 0; y < kDH; ++y)
    for (int x = 0; x < kDW * 3; ++x) photo.ptr<uint8_t>(y)[x] = uint8_t(Sample(y, x) >> 8);
  for (auto _ : state) {
    cv::fastNlMeansDenoisingColored(photo, out, 6, 6, 7, 21);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCVDenoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
