// A 6000 x 4000 24-bit photo through the CPU filters beside OpenCV and libvips on the same pixels,
// each at 1 and 8 threads: Gaussian blur radius 10 (GaussianBlur and vips gaussblur with the
// deviation the radius gives on the GPU route, r / 3), resampling to 1920 x 1080 with Lanczos3
// (resize INTER_LANCZOS4, vips resize lanczos3) and the high-quality scaler (method 7, beside
// vips resize mitchell), rotation by 3 degrees into the bounding box, bicubic (warpAffine
// INTER_CUBIC to the same size), the unsharp mask (vips sharpen; OpenCV's blur and weighted sum
// for reference), the 3 x 3 median (medianBlur) and cubic lens distortion (remap with the same
// map). Banded filters get one band per thread. `bench_filters --write <file.ppm>` writes the
// picture for the ImageMagick half of compare.sh.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "DibFactory.h"
#include "DistortionCorrection.h"
#include "FreeAngleRotate.h"
#include "GaussianBlur.h"
#include "Median.h"
#include "Resample.h"
#include "UnsharpMask.h"

#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#endif
#ifdef ORVANE_BENCH_VIPS
#include <vips/vips.h>
#endif
#include <malloc.h>
#include <unistd.h>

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

void BM_Rotate3Bicubic(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CFreeAngleRotate rotate;
    CFreeAngleRotateParams p;
    p.Angle = 3.0;
    CDIBHandle out;
    rotate.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}
void BM_ResampleHighQuality(benchmark::State& state) { ResampleBy(state, 7); }

// Unsharp mask radius 4, amount 200, threshold 0 (a new filter each time: no kept planes).
void BM_UnsharpMask(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CUnsharpMask sharpen;
    CUnsharpMaskParams p;
    CDIBHandle out;
    sharpen.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

// The 3 x 3 median, channel by channel (the filter's only windows are 3 x 3).
void BM_Median3(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CMedian median;
    median.ThreadLimit = int(state.range(0));  // its bands, one per thread
    CMedianParams p;
    CDIBHandle out;
    median.Apply(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

// Cubic barrel correction (model 0, amount 20), bilinear, positions outside kept.
constexpr int kLensAmount = 20;
void BM_LensDistortion(benchmark::State& state) {
  SetThreads(state);
  CDIBHandle& source = Photo();
  auto run = [&] {
    CDistortionCorrection lens;
    CDistortionCorrectionParams p;
    p.Amount = kLensAmount;
    p.Interpolation = 1;
    p.KeepAtEdge = 1;
    CDIBHandle out;
    lens.Run(out, source, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}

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
// The classic unsharp mask: the picture plus twice its difference from the blur (deviation 4).
void BM_OpenCVUnsharp(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), blurred, out;
  auto run = [&] {
    cv::GaussianBlur(in, blurred, cv::Size(0, 0), 4.0);
    cv::addWeighted(in, 3.0, blurred, -2.0, 0, out);
  };
  run();
  for (auto _ : state) {
    run();
    benchmark::DoNotOptimize(out.data);
  }
}
void BM_OpenCVMedianBlur3(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  cv::medianBlur(in, out, 3);
  for (auto _ : state) {
    cv::medianBlur(in, out, 3);
    benchmark::DoNotOptimize(out.data);
  }
}
// The same source positions as the lens filter's cubic model, as a map made once (not timed).
void BM_OpenCVRemapLens(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  cv::Mat mapX(kH, kW, CV_32FC1), mapY(kH, kW, CV_32FC1);
  const double D = std::sqrt(double(kW) * kW + double(kH) * kH), k = kLensAmount * 0.01;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      const double dx = x - kW * 0.5, dy = y - kH * 0.5, r = std::sqrt(dx * dx + dy * dy) / D;
      const double f = r > 0 ? InvertCubicDistortion(k, r) / r : 1.0;
      mapX.at<float>(y, x) = float(kW * 0.5 + f * dx), mapY.at<float>(y, x) = float(kH * 0.5 + f * dy);
    }
  cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
  for (auto _ : state) {
    cv::remap(in, out, mapX, mapY, cv::INTER_LINEAR, cv::BORDER_REPLICATE);
    benchmark::DoNotOptimize(out.data);
  }
}
void BM_OpenCVWarpAffineCubic(benchmark::State& state) {
  SetThreads(state);
  cv::Mat in = PhotoMat(), out;
  const SIZE size = GetRotatedBoundingSize(SIZE{kW, kH}, 3.0);
  cv::Mat m = cv::getRotationMatrix2D(cv::Point2f(kW * 0.5f, kH * 0.5f), 3.0, 1.0);
  m.at<double>(0, 2) += size.cx * 0.5 - kW * 0.5;
  m.at<double>(1, 2) += size.cy * 0.5 - kH * 0.5;
  cv::warpAffine(in, out, m, cv::Size(size.cx, size.cy), cv::INTER_CUBIC);
  for (auto _ : state) {
    cv::warpAffine(in, out, m, cv::Size(size.cx, size.cy), cv::INTER_CUBIC);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCVWarpAffineCubic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVUnsharp)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVMedianBlur3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVRemapLens)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVGaussianBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_OpenCVResizeLanczos4)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif
#ifdef ORVANE_BENCH_VIPS
// libvips in this process on the same pixels (red first, as vips' colour operations expect),
// with its operation cache off and its own thread pool at the benchmark's thread count; each
// run writes the whole result to memory.
VipsImage* PhotoVips() {
  static VipsImage* image = [] {
    CDIBHandle& source = Photo();
    static std::vector<BYTE> rgb(size_t(kW) * kH * 3);
    for (int y = 0; y < kH; ++y) {
      const BYTE* row = source->GetScanLine(kH - 1 - y);
      BYTE* o = rgb.data() + size_t(y) * kW * 3;
      for (int x = 0; x < kW; ++x) o[x * 3] = row[x * 3 + 2], o[x * 3 + 1] = row[x * 3 + 1], o[x * 3 + 2] = row[x * 3];
    }
    VipsImage* im = vips_image_new_from_memory(rgb.data(), rgb.size(), kW, kH, 3, VIPS_FORMAT_UCHAR);
    im->Type = VIPS_INTERPRETATION_sRGB;
    return im;
  }();
  return image;
}
template <class Op>
void RunVips(benchmark::State& state, const Op& op) {
  vips_concurrency_set(int(state.range(0)));
  auto run = [&] {
    VipsImage* out = nullptr;
    if (op(PhotoVips(), &out) != 0) {
      state.SkipWithError(vips_error_buffer());
      return;
    }
    size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
  };
  run();
  for (auto _ : state) run();
}
void BM_VipsGaussBlur(benchmark::State& state) {
  RunVips(state, [](VipsImage* in, VipsImage** out) { return vips_gaussblur(in, out, 10.0 / 3.0, nullptr); });
}
void BM_VipsResizeLanczos3(benchmark::State& state) {
  RunVips(state, [](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, 1920.0 / kW, "vscale", 1080.0 / kH, "kernel", VIPS_KERNEL_LANCZOS3, nullptr);
  });
}
void BM_VipsResizeMitchell(benchmark::State& state) {
  RunVips(state, [](VipsImage* in, VipsImage** out) {
    return vips_resize(in, out, 1920.0 / kW, "vscale", 1080.0 / kH, "kernel", VIPS_KERNEL_MITCHELL, nullptr);
  });
}
// vips' own luminance sharpening, its deviation the radius / 3 as the blur's.
void BM_VipsSharpen(benchmark::State& state) {
  RunVips(state, [](VipsImage* in, VipsImage** out) { return vips_sharpen(in, out, "sigma", 4.0 / 3.0, nullptr); });
}
BENCHMARK(BM_VipsGaussBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsResizeLanczos3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsResizeMitchell)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_VipsSharpen)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

BENCHMARK(BM_GaussianBlur)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleLanczos3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Rotate3Bicubic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ResampleHighQuality)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UnsharpMask)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Median3)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LensDistortion)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  // An idle OpenMP team spins by default and takes the cores from whatever runs next, here the
  // next benchmark or peer: the program runs itself again with idle threads that sleep.
  if (!std::getenv("OMP_WAIT_POLICY")) {
    setenv("OMP_WAIT_POLICY", "passive", 1);
    execv("/proc/self/exe", argv);
  }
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
  // Freed result buffers stay in the heap for the next run, as the filters' blocks and OpenCV's
  // outputs do, so no peer pays for faulting in fresh pages each time.
  mallopt(M_MMAP_THRESHOLD, 512 << 20);
  mallopt(M_TRIM_THRESHOLD, 1024 << 20);
#ifdef ORVANE_BENCH_VIPS
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_cache_set_max(0);
#endif
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  return 0;
}
