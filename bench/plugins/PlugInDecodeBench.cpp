// A 24-megapixel JPEG and PNG decoded through the plug-in host (open, map, choose the decoder,
// decode into a DIB, close) and through the image libraries directly.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <string>

#include "Dib.h"
#include "Image.h"
#include "LibraryDecode.h"
#include "PlugInManager.h"
#include "PlugInQuarantine.h"
#include "PlugInText.h"

namespace {

const int kBenchWidth = 6000, kBenchHeight = 4000;

struct PlugInBenchFiles {
  std::string folder, jpeg, png;
  CPlugInManager* manager = nullptr;
  PlugInBenchFiles() {
    char pattern[] = "/tmp/orvane-bench-plugins-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("ORVANE_REGISTRY", (folder + "/registry.sqlite").c_str(), 1);
    jpeg = folder + "/bench.jpg";
    png = folder + "/bench.png";
    WriteBenchJpeg(jpeg, kBenchWidth, kBenchHeight);
    WriteBenchPng(png, kBenchWidth, kBenchHeight);
    static PlugInQuarantine quarantine;
    quarantine.Create();
    manager = new CPlugInManager;
    manager->SetQuarantine(&quarantine);
    manager->Init(PlugInHostInfo(), 0);
    manager->SetNoPrompt();
    manager->ScanFolder(0x0C);
    manager->LoadPlugInByName(u"QDE_QelStd.qpl");
  }
  ~PlugInBenchFiles() {
    std::error_code ignored;
    std::filesystem::remove_all(folder, ignored);
  }
};

PlugInBenchFiles& BenchFiles() {
  static PlugInBenchFiles files;
  return files;
}

void DecodeThroughHost(benchmark::State& state, const std::string& path) {
  PlugInBenchFiles& files = BenchFiles();
  std::u16string wide = PlugInWiden(path.c_str(), CP_UTF8);
  for (auto _ : state) {
    Image image(wide.c_str(), files.manager);
    ImageDecodeParams params;
    params.nativeOutput = 1;
    if (!image.DecodePage(params)) state.SkipWithError("decode failed");
    CDIBHandle dib = image.GetPageDIB();
    benchmark::DoNotOptimize(dib.Get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kBenchWidth) * kBenchHeight);
}

void BM_HostDecodeJpeg24MP(benchmark::State& state) { DecodeThroughHost(state, BenchFiles().jpeg); }
void BM_HostDecodePng24MP(benchmark::State& state) { DecodeThroughHost(state, BenchFiles().png); }

void BM_LibraryDecodeJpeg24MP(benchmark::State& state) {
  const std::string path = BenchFiles().jpeg;  // the files are written before the timing starts
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels;  // a fresh picture per decode, as the host makes one
    if (!DecodeJpegDirectly(path, pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kBenchWidth) * kBenchHeight);
}

void BM_LibraryDecodePng24MP(benchmark::State& state) {
  const std::string path = BenchFiles().png;  // the files are written before the timing starts
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> pixels;  // a fresh picture per decode, as the host makes one
    if (!DecodePngDirectly(path, pixels)) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(pixels.get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kBenchWidth) * kBenchHeight);
}

}  // namespace

BENCHMARK(BM_LibraryDecodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostDecodeJpeg24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibraryDecodePng24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HostDecodePng24MP)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK_MAIN();
