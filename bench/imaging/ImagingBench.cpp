// Conversions and pixel operations at 1920x1080 and 6000x4000, in megapixels per second. Each
// operation runs through its public entry point (which allocates the result) and, where it has
// one, through its row kernel into a ready image; memcpy over the same output bytes is the yardstick.
#include <benchmark/benchmark.h>
#include <omp.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "DibConvert.h"
#include "DibFactory.h"
#include "DibOps.h"
#include "PixelKernels.h"

namespace {

// Measures each operation at every size in kSizes. Register stores one closure per operation and
// size, and the library calls them later from main. Most closures pass their work to Memcpy, Api
// or Kernel, while the fills and the mean colour run their own loops; all of them finish in
// SetRate, so the figures can be compared directly. Make supplies the pictures and needs the
// factory to exist already.
struct Size {
  int width, height;
};
const Size kSizes[] = {{1920, 1080}, {6000, 4000}};

// Byte i of row y is (7i + y) modulo 256: for i = 40 and y = 2, 282 becomes 26. The alpha bytes of
// 32-bit pictures vary as well, so premultiplying meets many alpha values. If no picture was made,
// the handle is returned unfilled.
CDIBHandle Make(int w, int h, int bits) {
  CDIBHandle out;
  CDIBFactory::GetInstance()->GetDIB(out, w, h, bits);
  if (CDIB* d = out.Get())
    for (int y = 0; y < h; ++y) {
      BYTE* r = d->GetScanLine(y);
      for (int i = 0; i < d->GetStride(); ++i) r[i] = BYTE(i * 7 + y);
    }
  return out;
}

// kIsRate divides the total by the elapsed time. A 1920x1080 pass counts 2.0736 megapixels, so 100
// passes in one second show as 207.36.
void SetRate(benchmark::State& state, const Size& s) {
  state.counters["MP/s"] =
      benchmark::Counter(double(s.width) * s.height / 1e6 * double(state.iterations()), benchmark::Counter::kIsRate);
}

// Reads argument 0, so only benchmarks registered with Arg may call it. Here 0 means one thread
// and any other value means every processor.
void Threads(benchmark::State& state) { omp_set_num_threads(state.range(0) ? omp_get_num_procs() : 1); }

// memcpy over `bytes` output bytes per pixel.
void Memcpy(benchmark::State& state, Size s, int bytes) {
  // Both vectors are written here, so page faults fall outside the timed loop.
  std::vector<BYTE> a(size_t(s.width) * s.height * bytes, 1), b(a.size());
  for (auto _ : state) {
    std::memcpy(b.data(), a.data(), a.size());
    benchmark::DoNotOptimize(b.data());
  }
  SetRate(state, s);
}

// An entry point that returns a new image.
void Api(benchmark::State& state, Size s, int bits, std::function<CDIBHandle(const CDIBHandle&)> op) {
  Threads(state);
  CDIBHandle src = Make(s.width, s.height, bits);
  for (auto _ : state) {
    // The result dies at the end of each pass, so every pass pays for a new picture and its
    // release.
    CDIBHandle out = op(src);
    benchmark::DoNotOptimize(out.Get());
  }
  SetRate(state, s);
}

// A row kernel over every row into a ready image.
void Kernel(benchmark::State& state, Size s, int sourceBits, int targetBits,
            std::function<void(const BYTE*, BYTE*, int)> row, bool parallel) {
  Threads(state);
  CDIBHandle src = Make(s.width, s.height, sourceBits), dst = Make(s.width, s.height, targetBits);
  CDIB* a = src.Get();
  CDIB* b = dst.Get();
  for (auto _ : state) {
    // Each row writes only its own target row, so the threads need no locking. The same row
    // function is called from all of them at once and must keep no shared state.
    if (parallel) {
#pragma omp parallel for schedule(static)
      for (int y = 0; y < s.height; ++y) row(a->GetScanLine(y), b->GetScanLine(y), s.width);
    } else {
      for (int y = 0; y < s.height; ++y) row(a->GetScanLine(y), b->GetScanLine(y), s.width);
    }
    benchmark::DoNotOptimize(b->GetBits());
  }
  SetRate(state, s);
}

// Gives a kernel with typed pointers the byte signature that Kernel expects. K is a template
// argument, so the only indirect call is the one std::function makes per row. n counts pixels, not
// bytes.
template <class S, class D, void (*K)(const S*, D*, int)>
void Row(const BYTE* s, BYTE* d, int n) {
  K(reinterpret_cast<const S*>(s), reinterpret_cast<D*>(d), n);
}

void Register() {
  for (const Size& s : kSizes) {
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) about "/" + std::string at -O3.
    std::string tag = "/";
    tag += std::to_string(s.width);
    tag += 'x';
    tag += std::to_string(s.height);
    // Builds names such as Premultiply/1920x1080 and returns the benchmark, so that callers can
    // chain Arg. It holds tag by reference and is used only within this pass of the loop.
    auto reg = [&](const std::string& name, auto fn) {
      return benchmark::RegisterBenchmark((name + tag).c_str(), fn)->Unit(benchmark::kMillisecond)->UseRealTime();
    };
    // The byte counts match output pixels of 16, 32 and 64 bits. [=] copies the Size that s refers
    // to, which matters because the closure runs after Register has returned.
    for (int bytes : {2, 4, 8}) reg("memcpy_" + std::to_string(bytes) + "B", [=](benchmark::State& st) { Memcpy(st, s, bytes); });
    // Single-threaded entry points (arg 0 = one thread, 1 = all cores).
    reg("BGR24ToBGRA32", [=](benchmark::State& st) { Api(st, s, 24, [](const CDIBHandle& h) { return ConvertBGR24ToBGRA32(h); }); })->Arg(0);
    reg("BGRA32ToRGBA64", [=](benchmark::State& st) { Api(st, s, 32, [](const CDIBHandle& h) { return ConvertBGRA32ToRGBA64(h); }); })->Arg(0);
    reg("RGBA64ToBGRA32", [=](benchmark::State& st) { Api(st, s, 64, [](const CDIBHandle& h) { return ConvertRGBA64ToBGRA32(h); }); })->Arg(0);
    reg("Premultiply", [=](benchmark::State& st) { Api(st, s, 32, [](const CDIBHandle& h) { return PremultiplyDIB(h); }); })->Arg(0)->Arg(1);
    reg("Unpremultiply", [=](benchmark::State& st) { Api(st, s, 32, [](const CDIBHandle& h) { return UnpremultiplyDIB(h); }); })->Arg(0)->Arg(1);
    reg("Quantize555", [=](benchmark::State& st) { Api(st, s, 24, [](const CDIBHandle& h) { return QuantizeDIB(h, 0, 16, 0); }); })->Arg(0);
    // Registered without Arg, so it must not call Threads. The same picture is refilled on every
    // pass, with no new target allocated.
    reg("Fill32", [=](benchmark::State& st) {
      CDIBHandle d = Make(s.width, s.height, 32);
      for (auto _ : st) benchmark::DoNotOptimize(FillDIB(d, 0x123456, 0xFFFF));
      SetRate(st, s);
    });
    reg("Fill64", [=](benchmark::State& st) {
      Threads(st);
      CDIBHandle d = Make(s.width, s.height, 64);
      for (auto _ : st) benchmark::DoNotOptimize(FillDIB(d, 0x123456, 0xFFFF));
      SetRate(st, s);
    })->Arg(0)->Arg(1);
    reg("MeanColour24", [=](benchmark::State& st) {
      CDIBHandle d = Make(s.width, s.height, 24);
      for (auto _ : st) benchmark::DoNotOptimize(GetMeanColour24(d));
      SetRate(st, s);
    });
    // The same pixel work into ready images (no allocation, no first-touch page faults).
    reg("kernel_BGR24ToBGRA32", [=](benchmark::State& st) { Kernel(st, s, 24, 32, Row<uint8_t, uint8_t, RowBGR24ToBGRA32>, false); })->Arg(0);
    reg("kernel_BGRA32ToRGBA64", [=](benchmark::State& st) { Kernel(st, s, 32, 64, Row<uint8_t, uint16_t, RowBGRA32ToRGBA64>, false); })->Arg(0);
    reg("kernel_RGBA64ToBGRA32", [=](benchmark::State& st) { Kernel(st, s, 64, 32, Row<uint16_t, uint8_t, RowRGBA64ToBGRA32>, false); })->Arg(0);
    // The argument does two jobs: Threads sets the team size from it, and here it selects the
    // parallel loop.
    reg("kernel_Premultiply", [=](benchmark::State& st) { Kernel(st, s, 32, 32, RowPremultiply32, st.range(0) != 0); })->Arg(0)->Arg(1);
    reg("kernel_Unpremultiply", [=](benchmark::State& st) { Kernel(st, s, 32, 32, RowUnpremultiply32, st.range(0) != 0); })->Arg(0)->Arg(1);
    reg("kernel_Quantize555", [=](benchmark::State& st) { Kernel(st, s, 24, 16, Row<uint8_t, uint16_t, RowBGR24To555>, false); })->Arg(0);
  }
}

}  // namespace

int main(int argc, char** argv) {
  CDIBFactory::CreateInstance();
  Register();
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // Every picture is local to a benchmark that has finished by now, so none outlives the factory.
  CDIBFactory::DestroyInstance();
  return 0;
}
