// A 6000 x 4000 Bayer DNG (14 bits, colour patches, a little noise) decoded by the standard decoder
// as its mosaic and developed with the default RAW settings (demosaic, camera colour, tone,
// sharpening, sRGB at 8 bits) on 1 and 8 threads: the decode alone (the mosaic kept, not
// developed) and the whole road from the file to the developed picture.
// Run: build/bin/bench_develop; "--write <path>" only writes the DNG (compare.sh).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "Dib.h"
#include "DibFactory.h"
#include "Image.h"
#include "PlugInManager.h"
#include "PlugInText.h"
#include "TestDng.h"
#include "support/TestPlugInHost.h"

namespace {

const int kWidth = 6000, kHeight = 4000;

TestDngSpec BenchSpec() {
  TestDngSpec spec;
  spec.width = kWidth;
  spec.height = kHeight;
  spec.scene = TestDngPatchScene(kWidth, kHeight);
  spec.noise = 20.0;
  return spec;
}

struct DevelopBenchFiles {
  std::string folder, dng;
  std::shared_ptr<CPlugInManager> host;
  CPlugInManager* manager = nullptr;
  DevelopBenchFiles() {
    char pattern[] = "/tmp/orvane-bench-develop-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("ORVANE_REGISTRY", (folder + "/registry.sqlite").c_str(), 1);
    dng = folder + "/bench.dng";
    WriteTestDng(dng, BenchSpec());
    host = MakeTestPlugInHost();
    manager = host.get();
    CDIBFactory::CreateInstance();
  }
  ~DevelopBenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

DevelopBenchFiles& Files() {
  static DevelopBenchFiles files;
  return files;
}

// The page as the decoder hands it over; with keepRaw the mosaic and its RAW information, not
// developed.
bool Decode(bool keepRaw, CDIBHandle& out) {
  Image image(PlugInWiden(Files().dng.c_str(), CP_UTF8).c_str(), Files().manager);
  ImageDecodeParams params;
  params.nativeOutput = keepRaw ? 1 : 0;
  params.keepRawInfo = keepRaw ? 1 : 0;
  if (!image.DecodePage(params)) return false;
  out = image.GetPageDIB();
  return !out.IsNull();
}

void BM_DecodeMosaic(benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
  for (auto _ : state) {
    CDIBHandle mosaic;
    if (!Decode(true, mosaic)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(mosaic.Get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_DecodeAndDevelop(benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
  for (auto _ : state) {
    CDIBHandle picture;
    if (!Decode(false, picture) || picture->GetBitCount() != 24) state.SkipWithError("develop failed");
    benchmark::DoNotOptimize(picture.Get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

BENCHMARK(BM_DecodeMosaic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndDevelop)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return WriteTestDng(argv[2], BenchSpec()) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  Files();  // the DNG is written before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
