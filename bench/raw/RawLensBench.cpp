// The lens warp of a 6000 x 4000 64-bit image beside OpenCV's bicubic remap with the same map, and
// the vignette pass beside a copy of the same image (the memory's limit); 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <omp.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DNGLensCorrection.h"
#include "DibFactory.h"
#include "VignetteCorrection.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif

namespace {

constexpr int kW = 6000, kH = 4000;

struct Images {
  Images() {
    CDIBFactory::CreateInstance();
    CDIBFactory::GetInstance()->GetDIB(source, kW, kH, 64);
    CDIBFactory::GetInstance()->GetDIB(target, kW, kH, 64);
    for (int y = 0; y < kH; ++y) {
      WORD* row = reinterpret_cast<WORD*>(source->GetScanLine(y));
      for (int x = 0; x < kW * 4; ++x) row[x] = WORD((x * 37 + y * 11) & 0xFFFF);
      std::memset(target->GetScanLine(y), 0, size_t(kW) * 8);  // no first-touch faults in the copy
    }
    warp.fRadParams[0][1] = -0.08;
    warp.fRadParams[0][2] = 0.02;
    warp.fCenter.h = 0.48;
    warp.fCenter.v = 0.52;
  }
  CDIBHandle source, target;
  dng_warp_params_rectilinear warp;
};

Images& Shared() {
  static Images images;
  return images;
}

void BM_LensWarp(benchmark::State& state) {
  Images& im = Shared();
  omp_set_num_threads(int(state.range(0)));
  CDNGLensCorrection filter;
  CDNGLensCorrectionParams p;
  p.warp = im.warp;
  p.Target = im.target;
  for (auto _ : state) {
    CDIBHandle out;
    filter.Run(out, im.source, &p);
    benchmark::DoNotOptimize(out.Get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 8);
}

// Arguments: threads, gain mode (the RAW data's form) or tone tables, and the output: a new image
// each run (its pages faulted in by the pass), in place, or an image made and touched beforehand,
// as the copy's. In place the pass leaves the pixels at mask level 0 alone; the same work on
// every run, as the falloff is the same.
void BM_Vignette(benchmark::State& state) {
  Images& im = Shared();
  omp_set_num_threads(int(state.range(0)));
  CVignetteCorrection filter;
  CVignetteCorrectionParams p;
  p.strength = 60;
  p.useGain = int(state.range(1));
  const int output = int(state.range(2));
  // The mask is built once per frame size and kept, as the develop processor keeps it.
  {
    CDIBHandle warm;
    filter.Run(warm, im.source, &p);
  }
  if (output == 1) {
    for (int y = 0; y < kH; ++y) std::memcpy(im.target->GetScanLine(y), im.source->GetScanLine(y), size_t(kW) * 8);
    p.InPlace = 1;
  } else if (output == 2) {
    p.Target = im.target;
  }
  for (auto _ : state) {
    CDIBHandle out;
    filter.Run(out, output == 1 ? im.target : im.source, &p);
    if (out.IsNull()) state.SkipWithError("no result");
    benchmark::DoNotOptimize(out.Get());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 8);
}

void BM_Memcpy(benchmark::State& state) {
  Images& im = Shared();
  const int threads = int(state.range(0));
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < kH; ++y) std::memcpy(im.target->GetScanLine(y), im.source->GetScanLine(y), size_t(kW) * 8);
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 8);
}

#ifdef ORVANE_BENCH_OPENCV
// The same positions as the warp (top-down rows of the 16-bit RGBA image).
void BM_OpenCVRemap(benchmark::State& state) {
  Images& im = Shared();
  cv::setNumThreads(int(state.range(0)));
  static cv::Mat src, dst, mapX, mapY;
  if (src.empty()) {
    // The output made and touched before the timing, as the warp's target is.
    dst.create(kH, kW, CV_16UC4);
    dst.setTo(cv::Scalar::all(0));
    src = cv::Mat(kH, kW, CV_16UC4);
    for (int y = 0; y < kH; ++y) std::memcpy(src.ptr(y), im.source->GetScanLine(kH - 1 - y), size_t(kW) * 8);
    mapX = cv::Mat(kH, kW, CV_32FC1);
    mapY = cv::Mat(kH, kW, CV_32FC1);
    const dng_warp_params_rectilinear& w = im.warp;
    const double cx = std::trunc(kW * w.fCenter.h), cy = std::trunc(kH * w.fCenter.v);
    const double a = std::max(kW - cx, cx), b = std::max(kH - cy, cy), m = std::sqrt(a * a + b * b);
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) {
        const double D = (x - cx) / m, A = (y - cy) / m, ratio = w.EvaluateRatio(0, std::min(D * D + A * A, 1.0));
        mapX.at<float>(y, x) = float(ratio * D * m + cx);
        mapY.at<float>(y, x) = float(ratio * A * m + cy);
      }
  }
  for (auto _ : state) {
    cv::remap(src, dst, mapX, mapY, cv::INTER_CUBIC, cv::BORDER_CONSTANT);
    benchmark::DoNotOptimize(dst.data);
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * kW * kH * 8);
}
BENCHMARK(BM_OpenCVRemap)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_LensWarp)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Vignette)
    ->ArgsProduct({{1, 8}, {0, 1}, {0, 1, 2}})
    ->ArgNames({"threads", "gain", "output"})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Memcpy)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // An idle OpenMP team spins by default and takes the cores from whatever runs next, here the
  // next benchmark or peer: the program runs itself again with idle threads that sleep.
  if (!std::getenv("OMP_WAIT_POLICY")) {
    setenv("OMP_WAIT_POLICY", "passive", 1);
    execv("/proc/self/exe", argv);
  }
  // Freed result buffers stay in the heap for the next run, as the copy's target and OpenCV's
  // outputs do, so no pass pays for faulting in fresh pages each time.
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1024 << 20);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
