// A 6000 x 4000 Bayer DNG (14 bits, colour patches, a little noise) decoded by the standard decoder
// as its mosaic and developed with the default RAW settings (demosaic, camera colour, tone,
// sharpening, sRGB at 8 bits) on 1 and 8 threads: the decode alone (the mosaic kept, not
// developed) and the whole road from the file to the developed picture.
// A 6000 x 4000 JPEG decoded alone, and decoded and developed with a stored develop text that
// straightens it by 3 degrees, crops it and sets exposure and contrast, on 1 and 8 threads.
// Run: build/bin/bench_develop; "--write <path>" only writes the DNG and "--write-jpeg <path>"
// only the JPEG (compare.sh).
#include <benchmark/benchmark.h>
#include <omp.h>
#include <stdlib.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "Dib.h"
#include "DibFactory.h"
#include "Image.h"
#include "PlugInManager.h"
#include "PlugInText.h"
#include "TestDng.h"
#include "support/TestJpeg.h"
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

// Smooth colour gradients with a fine texture, so that the JPEG is neither flat nor noise.
std::string BenchJpegBytes() {
  return TestJpegBytesPainted(kWidth, kHeight, [](int y, unsigned char* rgb) {
    for (int x = 0; x < kWidth; ++x) {
      const int texture = ((x / 7 + y / 5) & 3) * 6;
      rgb[3 * x] = static_cast<unsigned char>(40 + x * 150 / kWidth + texture);
      rgb[3 * x + 1] = static_cast<unsigned char>(60 + y * 140 / kHeight + texture);
      rgb[3 * x + 2] = static_cast<unsigned char>(200 - (x + y) * 120 / (kWidth + kHeight) + texture);
    }
  });
}

bool WriteBenchJpeg(const std::string& path) {
  const std::string bytes = BenchJpegBytes();
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) return false;
  const bool written = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}

// The develop text of the JPEG: a 3-degree straightening, a crop to the middle 80 % each way and
// a tone change (exposure and contrast), the steps compare.sh asks of vips.
std::u16string JpegDevelopText() {
  auto item = [](const char* type, const std::string& key, const std::string& value) {
    return "<" + std::string(type) + " id=\"" + key + "\">" + value + "</" + type + ">";
  };
  const std::string text = "<command><parameters>" + item("int", "Rotation.Active", "1") +
                           item("float", "Rotation.StraightenAngle", "3") + item("int", "Crop.Active", "1") +
                           item("float", "Crop.Left", "0.1") + item("float", "Crop.Top", "0.1") +
                           item("float", "Crop.Right", "0.9") + item("float", "Crop.Bottom", "0.9") +
                           item("int", "Exposure.Active", "1") + item("float", "Exposure.Exposure", "0.3") +
                           item("int", "Exposure.Contrast", "20") + "</parameters></command>";
  return std::u16string(text.begin(), text.end());
}

struct DevelopBenchFiles {
  std::string folder, dng, jpeg;
  std::shared_ptr<CPlugInManager> host;
  CPlugInManager* manager = nullptr;
  DevelopBenchFiles() {
    char pattern[] = "/tmp/orvane-bench-develop-XXXXXX";
    folder = mkdtemp(pattern) ? pattern : "/tmp";
    setenv("ORVANE_REGISTRY", (folder + "/registry.sqlite").c_str(), 1);
    dng = folder + "/bench.dng";
    WriteTestDng(dng, BenchSpec());
    jpeg = folder + "/bench.jpg";
    WriteBenchJpeg(jpeg);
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

// The JPEG's page, developed with its text when one is given.
bool DecodeJpeg(const std::u16string& developText, CDIBHandle& out) {
  Image image(PlugInWiden(Files().jpeg.c_str(), CP_UTF8).c_str(), Files().manager);
  if (!developText.empty()) image.SetDevelopText(developText.c_str());
  ImageDecodeParams params;
  if (!image.DecodePage(params)) return false;
  out = image.GetPageDIB();
  return !out.IsNull();
}

void BM_DecodeJpeg(benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
  for (auto _ : state) {
    CDIBHandle picture;
    if (!DecodeJpeg(u"", picture) || picture->GetWidth() != kWidth) state.SkipWithError("decode failed");
    benchmark::DoNotOptimize(picture.Get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

void BM_DecodeAndDevelopJpeg(benchmark::State& state) {
  omp_set_num_threads(int(state.range(0)));
  const std::u16string text = JpegDevelopText();
  for (auto _ : state) {
    CDIBHandle picture;
    if (!DecodeJpeg(text, picture) || picture->GetWidth() >= kWidth) state.SkipWithError("develop failed");
    benchmark::DoNotOptimize(picture.Get());
  }
  state.SetItemsProcessed(state.iterations() * int64_t(kWidth) * kHeight);
}

BENCHMARK(BM_DecodeMosaic)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndDevelop)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeJpeg)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DecodeAndDevelopJpeg)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::strcmp(argv[1], "--write") == 0) return WriteTestDng(argv[2], BenchSpec()) ? 0 : 1;
  if (argc == 3 && std::strcmp(argv[1], "--write-jpeg") == 0) return WriteBenchJpeg(argv[2]) ? 0 : 1;
  benchmark::Initialize(&argc, argv);
  Files();  // the DNG is written before any timing
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
