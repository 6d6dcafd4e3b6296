// Banded filter scaling, blend modes, the averaging scaler against memcpy, and the samplers.
#include <benchmark/benchmark.h>
#include <omp.h>
#ifdef ORVANE_BENCH_OPENCV
#include <opencv2/core.hpp>
#endif

#include <cstring>
#include <vector>

#include "BlendModes.h"
#include "DibFactory.h"
#include "DibResize.h"
#include "FilterTypes.h"
#include "ImageFilter.h"
#include "SamplingKernels.h"

namespace {

// Times the library's filters, blend modes, scaler and samplers on synthetic pictures. Each
// benchmark asks MakeImage for its sources, keeps them in function-local statics and reuses them,
// so building them stays outside the timed loops. All of these pictures come from the CDIBFactory
// singleton, which g_factory creates before main starts. The statics are built later than
// g_factory, so at exit they are destroyed first, while the factory still exists.
struct FactoryScope {
  FactoryScope() { CDIBFactory::CreateInstance(); }
  ~FactoryScope() { CDIBFactory::DestroyInstance(); }
};
FactoryScope g_factory;

// Fills the picture from a generator with a fixed seed, so equal arguments give equal bytes in
// every run. The first step gives v = 3429651764, and v >> 16 is 52332, whose low byte, 108,
// becomes row[0].
CDIBHandle MakeImage(int w, int h, int bits) {
  CDIBHandle img;
  CDIBFactory::GetInstance()->GetDIB(img, w, h, bits);
  unsigned v = 7;
  for (int y = 0; y < h; ++y) {
    BYTE* row = img->GetScanLine(y);
    // Unsigned arithmetic wraps modulo 2^32, which the generator relies on. The byte is taken from
    // bit 16 upwards because the low bits of such a generator repeat quickly: the lowest byte has
    // a period of only 256. The loop covers the whole stride, padding included.
    for (int i = 0; i < img->GetStride(); ++i) row[i] = BYTE((v = v * 1103515245u + 12345u) >> 16);
  }
  return img;
}

// A per-pixel filter: brightness and contrast on every byte.
class CLevelsBenchFilter : public CImageFilter {
 public:
  static constexpr int kCode = 9001;
  int32_t GetFilterType() override { return kCode; }
  // Holds because an output row depends only on the same row of the source. A filter that reads
  // neighbouring rows could not simply return true here.
  bool CanRunInBands() override { return true; }
  // The result takes its size from source, so the same code serves a picture of any height. out
  // must be a different handle from source, since it is released before source is read.
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams*) override {
    out.Release();
    CDIBHandle result;
    CDIBFactory::GetInstance()->GetDIB(result, source->GetWidth(), source->GetHeight(), 24);
    // Three bytes per pixel: source must be 24-bit, and the padding at the end of each result row
    // is not written.
    const int bytes = source->GetWidth() * 3;
    for (int y = 0; y < source->GetHeight(); ++y) {
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = result->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) {
        // A gain of 5/4 around mid-grey 128, then an offset of 12. 128 gives 140; 0 gives -160 +
        // 140 = -20, clamped to 0; 255 gives 158 + 140 = 298, clamped to 255.
        int v = ((s[i] - 128) * 5 >> 2) + 140;
        d[i] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    out = result;
    return out;
  }
};

// The same work written straight into the shared output rows of its band.
class CLevelsSharedBenchFilter : public CLevelsBenchFilter {
 public:
  static constexpr int kCode = 9002;
  int32_t GetFilterType() override { return kCode; }
  bool WritesIntoSharedOutput() override { return true; }
  // With a Target, only the rows from FirstRow up to but not including EndRow are written, so
  // bands with separate ranges never touch the same row. The row number y is the same in source
  // and target, so source has to be the whole picture and not a strip. params must not be null.
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams* params) override {
    out.Release();
    CDIBHandle result = params->Target;
    int first = params->FirstRow, end = params->EndRow;
    // Without a Target there is no band, so the filter allocates its own picture and covers every
    // row.
    if (result.IsNull()) {
      CDIBFactory::GetInstance()->GetDIB(result, source->GetWidth(), source->GetHeight(), 24);
      first = 0;
      end = source->GetHeight();
    }
    const int bytes = source->GetWidth() * 3;
    for (int y = first; y < end; ++y) {
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = result->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) {
        int v = ((s[i] - 128) * 5 >> 2) + 140;
        d[i] = BYTE(v < 0 ? 0 : v > 255 ? 255 : v);
      }
    }
    out = result;
    return out;
  }
};

// A heavier per-pixel filter (a float tone curve per byte), compute bound rather than memory bound.
class CToneBenchFilter : public CLevelsBenchFilter {
 public:
  static constexpr int kCode = 9003;
  int32_t GetFilterType() override { return kCode; }
  CDIBHandle& Run(CDIBHandle& out, const CDIBHandle& source, CFilterParams*) override {
    out.Release();
    CDIBHandle result;
    CDIBFactory::GetInstance()->GetDIB(result, source->GetWidth(), source->GetHeight(), 24);
    const int bytes = source->GetWidth() * 3;
    for (int y = 0; y < source->GetHeight(); ++y) {
      const BYTE* s = source->GetScanLine(y);
      BYTE* d = result->GetScanLine(y);
      for (int i = 0; i < bytes; ++i) {
        float v = s[i] * (1.0f / 255.0f);
        // Each pass maps 0 to 0, 0.5 to 0.5 and 1 to 1 and pushes other values away from the
        // middle; 64 starts at 0.251 and becomes 0.157 after one pass. Values stay between 0 and
        // 1, so no clamp is needed below.
        for (int k = 0; k < 6; ++k) v = v * v * (3.0f - 2.0f * v);
        d[i] = BYTE(v * 255.0f);
      }
    }
    out = result;
    return out;
  }
};

class CParams : public CFilterParams {
 public:
  CFilterParams* Clone() const override { return new CParams(*this); }
};

template <class Filter>
void BM_Banded(benchmark::State& state) {
  // The library may call a benchmark function several times while it settles the iteration count,
  // so these registrations repeat with the same codes.
  RegisterFilterType(CLevelsBenchFilter::kCode, [] { return static_cast<CImageFilter*>(new CLevelsBenchFilter); });
  RegisterFilterType(CLevelsSharedBenchFilter::kCode,
                     [] { return static_cast<CImageFilter*>(new CLevelsSharedBenchFilter); });
  RegisterFilterType(CToneBenchFilter::kCode, [] { return static_cast<CImageFilter*>(new CToneBenchFilter); });
  // Each Filter instantiation has its own copy of this static, 72,000,000 bytes of pixels apiece.
  static CDIBHandle src = MakeImage(6000, 4000, 24);
  Filter filter;
  filter.ThreadLimit = int(state.range(0));
  CParams params;
  for (auto _ : state) {
    // Declared inside the loop, so allocating and releasing the output is part of the measured
    // time.
    CDIBHandle out;
    filter.Apply(out, src, &params);
    benchmark::DoNotOptimize(out.Get());
  }
  // Reports the filter's own count, which shows what a limit of -1 led to.
  state.counters["threads"] = filter.GetThreadCount();
  state.SetBytesProcessed(int64_t(state.iterations()) * src->GetImageSize());
}
void BM_BandedFilter(benchmark::State& state) { BM_Banded<CLevelsBenchFilter>(state); }
void BM_BandedSharedFilter(benchmark::State& state) { BM_Banded<CLevelsSharedBenchFilter>(state); }
void BM_BandedToneFilter(benchmark::State& state) { BM_Banded<CToneBenchFilter>(state); }
// Wall time is needed because CPU time of the main thread would miss the work of other threads.
BENCHMARK(BM_BandedFilter)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandedSharedFilter)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BandedToneFilter)->Arg(1)->Arg(2)->Arg(4)->Arg(-1)->Unit(benchmark::kMillisecond)->UseRealTime();

// Arguments: the blend mode, and the thread count (0: every core).
void BM_Blend(benchmark::State& state, int bits) {
  static CDIBHandle base24 = MakeImage(1920, 1080, 24), over24 = MakeImage(1920, 1080, 24);
  static CDIBHandle base64 = MakeImage(1920, 1080, 64), over64 = MakeImage(1920, 1080, 64);
  // bits counts one channel: 8 selects the 24-bit pair, anything else the 64-bit pair.
  const CDIBHandle& base = bits == 8 ? base24 : base64;
  const CDIBHandle& over = bits == 8 ? over24 : over64;
  omp_set_num_threads(state.range(1) ? int(state.range(1)) : omp_get_num_procs());
  BlendSettings s;
  s.blendMode = int(state.range(0));
  s.opacity = 60;
  for (auto _ : state)
    benchmark::DoNotOptimize(BlendWithMasks(base, CDIBHandle(), over, CDIBHandle(), &s, nullptr, nullptr));
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
  // The setting outlasts this function, so the full count is put back for the benchmarks that
  // follow.
  omp_set_num_threads(omp_get_num_procs());
}
void BM_Blend8(benchmark::State& state) { BM_Blend(state, 8); }
void BM_Blend16(benchmark::State& state) { BM_Blend(state, 16); }
// The range includes both ends: 28 modes times two thread settings make 56 runs.
BENCHMARK(BM_Blend8)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 27, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_Blend16)
    ->ArgsProduct({benchmark::CreateDenseRange(0, 27, 1), {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

#ifdef ORVANE_BENCH_OPENCV
// The peer of the Normal blend at 60 %: OpenCV's weighted sum of two 1080p 24-bit images.
void BM_OpenCVAddWeighted(benchmark::State& state) {
  // OpenCV takes 0 as a request to run sequentially, so 0 is translated to the processor count
  // first.
  cv::setNumThreads(state.range(0) ? int(state.range(0)) : omp_get_num_procs());
  cv::Mat a(1080, 1920, CV_8UC3), b(1080, 1920, CV_8UC3), out(1080, 1920, CV_8UC3);
  cv::randu(a, 0, 255);
  cv::randu(b, 0, 255);
  for (auto _ : state) {
    // The sum goes back into a, so each pass blends b with the previous result.
    cv::addWeighted(b, 0.6, a, 0.4, 0.0, a);
    benchmark::DoNotOptimize(a.data);
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 1920 * 1080);
}
BENCHMARK(BM_OpenCVAddWeighted)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

// Argument: the resize method, 0 averaging, 1 averaging with sharpening.
void BM_AveragingScaler(benchmark::State& state) {
  static CDIBHandle src = MakeImage(6000, 4000, 24);
  // Both sides shrink by the same factor, 6000 / 1920 = 4000 / 1280 = 3.125. The returned handle
  // is a temporary that lives to the end of the statement, so its release is timed too.
  for (auto _ : state) benchmark::DoNotOptimize(ResizeDIB(src, SIZE{1920, 1280}, int(state.range(0))).Get());
  state.SetBytesProcessed(int64_t(state.iterations()) * src->GetImageSize());
}
BENCHMARK(BM_AveragingScaler)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_MemcpyScalerInput(benchmark::State& state) {
  static CDIBHandle src = MakeImage(6000, 4000, 24);
  // The vector zeroes its bytes here, so its pages are already mapped before timing starts.
  std::vector<BYTE> dst(size_t(src->GetImageSize()));
  for (auto _ : state) {
    std::memcpy(dst.data(), src->GetBits(), dst.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * src->GetImageSize());
}
BENCHMARK(BM_MemcpyScalerInput)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_Sampler(benchmark::State& state) {
  static CDIBHandle src = MakeImage(1920, 1080, 24);
  const BYTE* first = src->GetScanLine(0);
  const int stride = src->GetStride();
  const int kind = int(state.range(0));
  BYTE out[3];
  for (auto _ : state) {
    for (int i = 0; i < 100000; ++i) {
      // Subtracting whole multiples of 1900 and 1070 keeps x in 2 to 1902 and y in 2 to 1072,
      // clear of the picture's edges. For i = 3000, x = 2 + 2193 - 1900 = 295 and y = 2 + 1131 -
      // 1070 = 63. This arithmetic is timed along with each kind of sampler.
      double x = 2.0 + (i * 0.731) - 1900.0 * int(i * 0.731 / 1900.0);
      double y = 2.0 + (i * 0.377) - 1070.0 * int(i * 0.377 / 1070.0);
      if (kind == 0)
        SampleBilinear24(first, stride, 1920, 1080, x, y, out);
      else if (kind == 1)
        SampleBilinearQuarter24(first, stride, 1920, 1080, x, y, out);
      else
        SampleBicubic24(first, stride, 1920, 1080, x, y, FALSE, 0, out);
      benchmark::DoNotOptimize(out[0]);
    }
  }
  state.SetItemsProcessed(int64_t(state.iterations()) * 100000);
}
BENCHMARK(BM_Sampler)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
