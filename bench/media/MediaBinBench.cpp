// Imports 200 short clips (1 s, 320 x 240 H.264 with AAC sound, made by the engine) into a media
// bin and times until every item is ready: the import's probes, the decode queue's validation with
// thumbnails, and the audio decode service's waveform levels; and the import's probes alone.
// The same probes in FFmpeg's own library, in this process (BM_LibavformatProbeLoop: open, read
// the stream information, close), the peer without a process start per file; compare.sh also
// probes the files with ffprobe in a shell loop.
#include <benchmark/benchmark.h>

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "DibFactory.h"
#include "EngineMediaWriter.h"
#include "MediaInfoManager.h"
#include "QelVideoEngine.h"

extern "C" {
#include <libavformat/avformat.h>
}

namespace {

constexpr int kClips = 200, kWidth = 320, kHeight = 240, kFrames = 30;

std::string BenchFolder() {
  const char* base = getenv("TMPDIR");
  std::string folder = std::string(base && *base ? base : "/tmp") + "/media-bench";
  mkdir(folder.c_str(), 0700);
  return folder;
}

std::u16string BenchU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

bool BenchWriteVideo(const std::string& path) {
  return testmedia::WriteVideo(path, kWidth, kHeight, kFrames, [](int i, uint8_t* p, int width, int height) {
    for (int k = 0; k < width * height; ++k) {
      p[k * 4] = uint8_t(k + i);
      p[k * 4 + 1] = uint8_t(k / width + 2 * i);
      p[k * 4 + 2] = 128;
      p[k * 4 + 3] = 255;
    }
  });
}

bool BenchWriteTone(const std::string& path) { return testmedia::WriteToneWav(path, 1.0, 440, 0.49); }

bool BenchWriteClip(const std::string& path) {
  std::string folder = BenchFolder(), video = folder + "/src-video.mp4", wav = folder + "/src-tone.wav",
              aac = folder + "/src-tone.aac";
  return BenchWriteVideo(video) && BenchWriteTone(wav) && testmedia::MuxVideoWithTone(video, wav, aac, path);
}

// The clip copied kClips times into clips/ (made once).
std::vector<CString> BenchClips() {
  static std::vector<CString> paths;
  if (!paths.empty())
    return paths;
  std::string folder = BenchFolder(), clips = folder + "/clips", source = folder + "/clip.mp4";
  mkdir(clips.c_str(), 0700);
  if (!BenchWriteClip(source))
    return paths;
  std::ifstream in(source, std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  for (int i = 0; i < kClips; ++i) {
    std::string path = clips + "/clip" + std::to_string(i) + ".mp4";
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
    paths.push_back(CString(BenchU16(path).c_str()));
  }
  return paths;
}

void BM_ImportUntilReady(benchmark::State& state) {
  CDIBFactory::CreateInstance();
  std::vector<CString> paths = BenchClips();
  if (paths.size() != size_t(kClips)) {
    state.SkipWithError("could not make the clips");
    return;
  }
  for (auto _ : state) {
    CMediaInfoManager bin;
    std::vector<CString> failed;
    bin.ImportFiles(paths, failed, 0);
    std::vector<CRefHandle<CAudioInfo>> sound;
    for (int i = 0; i < bin.GetCount(0); ++i) {
      auto* video = dynamic_cast<CVideoInfo*>(bin.GetItemAt(i).Get());
      if (video && video->GetAudioInfo()) {
        sound.push_back(video->GetAudioInfo());
        bin.GetAudioDecodeService()->Enqueue(sound.back());
      }
    }
    // Every item validated and every waveform decoded.
    for (;;) {
      bool done = true;
      for (int i = 0; done && i < bin.GetCount(0); ++i)
        done = bin.GetItemAt(i)->GetCheckedFlag() != 0;
      for (size_t i = 0; done && i < sound.size(); ++i)
        done = sound[i]->IsWaveformDone();
      if (done)
        break;
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    bin.StopWorkers();
    int ready = 0;
    for (int i = 0; i < bin.GetCount(0); ++i)
      ready += bin.GetItemAt(i)->IsReady() ? 1 : 0;
    state.counters["ready"] = ready;
    state.counters["failed"] = double(failed.size());
    state.counters["levels"] = double(sound.size());
  }
  state.counters["clips/s"] = benchmark::Counter(double(kClips) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportUntilReady)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The import alone: every file probed through the engine on the calling thread (what ffprobe does).
void BM_ImportProbeOnly(benchmark::State& state) {
  CDIBFactory::CreateInstance();
  std::vector<CString> paths = BenchClips();
  if (paths.size() != size_t(kClips)) {
    state.SkipWithError("could not make the clips");
    return;
  }
  for (auto _ : state) {
    CMediaInfoManager bin;
    bin.StopWorkers();  // nothing validates behind the import
    std::vector<CString> failed;
    bin.ImportFiles(paths, failed, 0);
    state.counters["imported"] = bin.GetCount(0);
  }
  state.counters["clips/s"] = benchmark::Counter(double(kClips) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_ImportProbeOnly)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

// What ffprobe -show_streams -show_format does for each file, without its process start.
void BM_LibavformatProbeLoop(benchmark::State& state) {
  std::vector<CString> paths = BenchClips();
  if (paths.size() != size_t(kClips)) {
    state.SkipWithError("could not make the clips");
    return;
  }
  std::vector<std::string> narrow;
  for (const CString& path : paths) {
    std::string n;
    for (int i = 0; i < path.GetLength(); ++i) n.push_back(char(path[i]));
    narrow.push_back(n);
  }
  av_log_set_level(AV_LOG_ERROR);
  for (auto _ : state) {
    int probed = 0;
    for (const std::string& path : narrow) {
      AVFormatContext* format = nullptr;
      if (avformat_open_input(&format, path.c_str(), nullptr, nullptr) < 0) continue;
      if (avformat_find_stream_info(format, nullptr) >= 0 && format->nb_streams > 0) ++probed;
      avformat_close_input(&format);
    }
    state.counters["probed"] = probed;
  }
  state.counters["clips/s"] = benchmark::Counter(double(kClips) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_LibavformatProbeLoop)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
