// Demosaic of a 6000 x 4000 RGGB mosaic (16-bit samples) beside dcraw_emu -q 3 and -q 1 (its
// dcraw_process() time on a DNG of the same samples, which the benchmark writes) and OpenCV's
// edge-aware Bayer conversion, and the pyramid denoise of a 1500 x 1000 24-bit photo beside
// OpenCV's fastNlMeansDenoisingColored on the same pixels, each at 1 and 8 threads.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <omp.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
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

// Builds synthetic images from one formula and times the demosaic and denoise filters and their
// peers on them. Sample() supplies the pixels for the in-memory mosaic, the DNG, the photo and the
// OpenCV matrices, so changing it changes the input on both sides. The first registered argument
// is the thread count, which SetThreads() applies inside this process and DcrawProcessMs() passes
// to a child through its environment. The DNG is written once, on the first dcraw_emu run, and its
// folder goes when the process exits.
constexpr int kW = 6000, kH = 4000, kDW = 1500, kDH = 1000;
constexpr uint32_t kRGGB = 0x94949494u;

// A diagonal ramp plus hashed noise. The ramp gives 0 to 39995, the offset 8000 and the top ten
// bits of the hash 0 to 1023, so the sum is at most 49018 and fits 16 bits. The factor 7919
// exceeds the row width, so no two photosites hash the same number.
uint16_t Sample(int y, int x) {
  uint32_t v = uint32_t(y * 7919 + x) * 2654435761u;
  return uint16_t(((x + 2 * y) * 5) % 40000 + 8000 + (v >> 22));
}

// The function's static makes CreateInstance() run once however many benchmarks call this; it must
// come before their GetInstance().
void Factory() {
  static bool made = CDIBFactory::CreateInstance();
  (void)made;
}

// The mosaic as the working image: each photosite's sample in its colour's channel.
void FillMosaic(const CDIBHandle& h) {
  for (int y = 0; y < kH; ++y) {
    WORD* row = reinterpret_cast<WORD*>(h->GetScanLine(y));
    for (int x = 0; x < kW; ++x) {
      // Two bits per site, indexed by y modulo 8 and x modulo 2. The low byte 0x94 reads 0, 1, 1,
      // 2 from its lowest pair: even rows alternate channels 0 and 1, odd rows 1 and 2.
      const int k = (kRGGB >> ((((y << 1) & 14) + (x & 1)) << 1)) & 3;
      std::memset(row + x * 4, 0, 8);
      row[x * 4 + k] = Sample(y, x);
    }
  }
}

// The mosaic as a DNG: one uncompressed strip of 16-bit RGGB samples, identity colour matrix.
class CMosaicDng {
 public:
  // An empty path is the failure signal. When Write() fails the folder name stays set, so the
  // destructor still removes what was created.
  CMosaicDng() {
    const char* tmp = getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/orvane-bench-raw-XXXXXX";
    // mkdtemp() replaces the X characters in place, so the name is copied to m_folder after the
    // call.
    if (!mkdtemp(pattern.data())) return;
    m_folder = pattern;
    m_path = m_folder + "/mosaic.dng";
    if (!Write()) m_path.clear();
  }
  ~CMosaicDng() {
    std::error_code ignored;
    if (!m_folder.empty()) std::filesystem::remove_all(m_folder, ignored);
  }
  const std::string& Path() const { return m_path; }
  const std::string& Folder() const { return m_folder; }

 private:
  struct Entry {
    uint16_t tag, type;
    uint32_t count;
    std::vector<uint8_t> data;  // the value's bytes
  };
  // Low byte first, to match the "II" byte order mark. T sets the width of the stored value, so it
  // must agree with the entry's type field.
  template <class T>
  static std::vector<uint8_t> Bytes(std::initializer_list<T> values) {
    std::vector<uint8_t> out;
    for (T v : values)
      for (size_t i = 0; i < sizeof(T); ++i) out.push_back(uint8_t(uint64_t(v) >> (8 * i)));
    return out;
  }
  bool Write() const {
    const uint32_t strip = uint32_t(kW) * kH * 2;
    const std::string model = "Orvane benchmark mosaic";
    std::vector<uint8_t> ascii(model.begin(), model.end());
    ascii.push_back(0);
    // Nine fractions, numerator before denominator: 1/1, 0/1, 0/1 is the first row.
    std::vector<int32_t> matrix{1, 1, 0, 1, 0, 1, 0, 1, 1, 1, 0, 1, 0, 1, 0, 1, 1, 1};  // 3 x 3 identity
    std::vector<uint8_t> colour;
    for (int32_t v : matrix)
      for (int i = 0; i < 4; ++i) colour.push_back(uint8_t(uint32_t(v) >> (8 * i)));
    // Sorted by tag; the strip offset is patched once the layout is known.
    std::vector<Entry> e = {
        {254, 4, 1, Bytes<uint32_t>({0})},          {256, 4, 1, Bytes<uint32_t>({kW})},
        {257, 4, 1, Bytes<uint32_t>({kH})},         {258, 3, 1, Bytes<uint16_t>({16})},
        {259, 3, 1, Bytes<uint16_t>({1})},          {262, 3, 1, Bytes<uint16_t>({32803})},
        {273, 4, 1, Bytes<uint32_t>({0})},          {274, 3, 1, Bytes<uint16_t>({1})},
        {277, 3, 1, Bytes<uint16_t>({1})},          {278, 4, 1, Bytes<uint32_t>({kH})},
        {279, 4, 1, Bytes<uint32_t>({strip})},      {284, 3, 1, Bytes<uint16_t>({1})},
        {33421, 3, 2, Bytes<uint16_t>({2, 2})},     {33422, 1, 4, {0, 1, 1, 2}},
        {50706, 1, 4, {1, 4, 0, 0}},                {50708, 2, uint32_t(ascii.size()), ascii},
        {50717, 4, 1, Bytes<uint32_t>({65535})},    {50721, 10, 9, colour},
        {50728, 5, 3, Bytes<uint32_t>({1, 1, 1, 1, 1, 1})}, {50778, 3, 1, Bytes<uint16_t>({21})}};
    // The directory starts after the 8-byte header and holds a 2-byte count, 12 bytes an entry and
    // a 4-byte end link. With 20 entries, extra is 8 + 2 + 240 + 4 = 254, which must equal the
    // final size of head.
    const uint32_t ifd = 8, extra = ifd + 2 + 12 * uint32_t(e.size()) + 4;
    std::vector<uint8_t> head{'I', 'I', 42, 0}, values;
    auto put32 = [](std::vector<uint8_t>& v, uint32_t x) {
      for (int i = 0; i < 4; ++i) v.push_back(uint8_t(x >> (8 * i)));
    };
    put32(head, ifd);
    // The count is written as one byte and a zero, which holds for up to 255 entries.
    head.push_back(uint8_t(e.size()));
    head.push_back(0);
    size_t stripField = 0;
    for (const Entry& x : e) {
      head.push_back(uint8_t(x.tag));
      head.push_back(uint8_t(x.tag >> 8));
      head.push_back(uint8_t(x.type));
      head.push_back(0);
      put32(head, x.count);
      // Taken after tag, type and count are out, so it indexes the value field itself: 10 + 6 * 12
      // + 8 = 90 for the seventh entry.
      if (x.tag == 273) stripField = head.size();
      // A value of up to four bytes sits in the entry, padded with zeros; a longer one goes to
      // values and the entry holds its file offset.
      if (x.data.size() <= 4) {
        std::vector<uint8_t> d = x.data;
        d.resize(4, 0);
        head.insert(head.end(), d.begin(), d.end());
      } else {
        put32(head, extra + uint32_t(values.size()));
        values.insert(values.end(), x.data.begin(), x.data.end());
        // Keeps the next value, and the strip after the last one, on an even offset.
        if (values.size() % 2) values.push_back(0);
      }
    }
    put32(head, 0);
    // The long values take 24, 72 and 24 bytes here, so the strip starts at 254 + 120 = 374.
    const uint32_t stripOffset = extra + uint32_t(values.size());
    for (int i = 0; i < 4; ++i) head[stripField + size_t(i)] = uint8_t(stripOffset >> (8 * i));
    FILE* f = std::fopen(m_path.c_str(), "wb");
    if (!f) return false;
    bool ok = std::fwrite(head.data(), 1, head.size(), f) == head.size() &&
              std::fwrite(values.data(), 1, values.size(), f) == values.size();
    std::vector<uint8_t> row(size_t(kW) * 2);
    for (int y = 0; y < kH && ok; ++y) {
      for (int x = 0; x < kW; ++x) {
        const uint16_t v = Sample(y, x);
        row[size_t(x) * 2] = uint8_t(v);
        row[size_t(x) * 2 + 1] = uint8_t(v >> 8);
      }
      ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
    }
    // fclose() stands first so that the file is closed even after a failed write, and a failed
    // final flush also counts as failure.
    return std::fclose(f) == 0 && ok;
  }

  std::string m_folder, m_path;
};

// Built on the first call and shared by later ones, so the 48 MB of samples are written once.
const CMosaicDng& MosaicDng() {
  static const CMosaicDng dng;
  return dng;
}

// dcraw_emu's own time for dcraw_process() (milliseconds), from its -timing report, or a negative
// value when it cannot run.
double DcrawProcessMs(int quality, int threads) {
  const CMosaicDng& dng = MosaicDng();
  if (dng.Path().empty()) return -1;
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const std::string q = std::to_string(quality), out = dng.Folder() + "/out.ppm";
  std::vector<std::string> args{"dcraw_emu", "-timing", "-q", q, "-Z", out, dng.Path()};
  std::vector<char*> argv;
  // The pointers refer to the strings in args, which must not change until the spawn is done; envp
  // depends on env the same way.
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  std::vector<std::string> env{"OMP_NUM_THREADS=" + std::to_string(threads)};
  // The inherited thread count is dropped so that the child sees a single OMP_NUM_THREADS.
  for (char** e = environ; *e; ++e)
    if (std::strncmp(*e, "OMP_NUM_THREADS=", 16) != 0) env.push_back(*e);
  std::vector<char*> envp;
  for (std::string& v : env) envp.push_back(v.data());
  envp.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, "dcraw_emu", &actions, nullptr, argv.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed before reading, or read() would never report the end of
  // the output.
  close(fds[1]);
  std::string text;
  char buffer[4096];
  // Reads to the end before waitpid(), so the child cannot block on a full pipe while the parent
  // waits for it.
  for (ssize_t n; spawned == 0 && (n = read(fds[0], buffer, sizeof buffer)) > 0;) text.append(buffer, size_t(n));
  close(fds[0]);
  int status = 0;
  if (spawned != 0 || waitpid(child, &status, 0) != child || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return -1;
  const size_t at = text.find("dcraw_process():");
  // 16 is the length of the marker, so atof() starts at the number after it.
  return at == std::string::npos ? -1 : std::atof(text.c_str() + at + 16);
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
  // As the develop pipeline runs it: colour balance on.
  p.Flags = 1;
  p.Gains[0] = 2.0;
  p.Gains[1] = 1.0;
  p.Gains[2] = 1.6;
  p.Gains[3] = 1.0;
  p.AllowConversion = 0;
  // The filter and output are made inside the run, so their setup and release are part of the
  // measured time.
  auto run = [&] {
    CDemosaik filter;
    CDIBHandle out;
    filter.Apply(out, mosaic, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  // A first run takes its planes from the system (fresh pages); a running program reuses them.
  FillMosaic(mosaic);
  run();
  for (auto _ : state) {
    state.PauseTiming();
    // Refilled with the clock stopped, so a run starts from the same samples whatever the previous
    // one left in the image.
    FillMosaic(mosaic);
    state.ResumeTiming();
    run();
  }
}
// CPU: the processor time of the whole process (every thread), which shows idle workers that spin.
BENCHMARK(BM_Demosaic)->ArgsProduct({{1, 8}, {0, 1, 2}})->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

// The peer's interpolation quality 3 (AHD) and 1 (VNG), on 1 and 8 OpenMP threads.
void BM_DcrawEmu(benchmark::State& state) {
  for (auto _ : state) {
    const double ms = DcrawProcessMs(int(state.range(1)), int(state.range(0)));
    if (ms < 0) {
      state.SkipWithError("dcraw_emu (libraw-bin) cannot run");
      return;
    }
    // Milliseconds to seconds: 850 becomes 0.85. Process start and file reading stay out of the
    // result.
    state.SetIterationTime(ms / 1000.0);
  }
}
BENCHMARK(BM_DcrawEmu)->ArgsProduct({{1, 8}, {3, 1}})->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1);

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
  auto run = [&] {
    CPyramidNLMDenoise filter;
    CDIBHandle out;
    filter.Apply(out, photo, &p);
    benchmark::DoNotOptimize(out.Get());
  };
  run();
  for (auto _ : state) run();
}
BENCHMARK(BM_Denoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime()->MeasureProcessCPUTime();

#ifdef ORVANE_BENCH_OPENCV
void BM_OpenCVDemosaic(benchmark::State& state) {
  SetThreads(state);
  cv::Mat bayer(kH, kW, CV_16UC1), out;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) bayer.at<uint16_t>(y, x) = Sample(y, x);
  // An untimed first conversion allocates out; the timed ones reuse it, as its size and type stay
  // the same.
  cv::cvtColor(bayer, out, cv::COLOR_BayerRG2BGR_EA);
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
  cv::fastNlMeansDenoisingColored(photo, out, 6, 6, 7, 21);
  for (auto _ : state) {
    cv::fastNlMeansDenoisingColored(photo, out, 6, 6, 7, 21);
    benchmark::DoNotOptimize(out.data);
  }
}
BENCHMARK(BM_OpenCVDenoise)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();
#endif

}  // namespace

BENCHMARK_MAIN();
