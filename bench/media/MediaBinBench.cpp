// Imports 200 short clips (1 s, 320 x 240 H.264 with AAC sound, made by the engine) into a media
// bin and times until every item is ready: the import's probes, the decode queue's validation with
// thumbnails, and the audio decode service's waveform levels; and the import's probes alone.
// compare.sh probes the same files with ffprobe in a shell loop.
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
#include "MediaInfoManager.h"
#include "QelVideoEngine.h"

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
  using namespace QELVE;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Recorder);
  QELVEEncoder* encoder = engine->GetEncoder();
  QELVEEncoderOption* option = CreateEncoderOption();
  QELVEVideoStreamInfo* in = CreateVideoStreamInfo();
  QELVEVideoStreamInfo* out = CreateVideoStreamInfo();
  std::u16string target = BenchU16(path);
  option->SetInputStreamInfo(in);
  option->SetOutputStreamInfo(out);
  option->SetOutputPath(target.c_str());
  in->SetFrameRate(30);
  in->SetCodec(CodecRawVideo);
  in->SetWidth(kWidth);
  in->SetHeight(kHeight);
  in->SetPixelFormat(PixelFormatBGRA);
  out->SetBitRate(1000000);
  out->SetFrameRate(30);
  out->SetCodec(CodecH264);
  out->SetWidth(kWidth);
  out->SetHeight(kHeight);
  bool ok = encoder->Open(option);
  QELVEMediaSample* sample = CreateVideoSample(kWidth, kHeight, 32, 0);
  for (int i = 0; ok && i < kFrames; ++i) {
    uint8_t* p = sample->GetBuffer();
    for (int k = 0; k < kWidth * kHeight; ++k) {
      p[k * 4] = uint8_t(k + i);
      p[k * 4 + 1] = uint8_t(k / kWidth + 2 * i);
      p[k * 4 + 2] = 128;
      p[k * 4 + 3] = 255;
    }
    sample->SetDataRange(0, kWidth * kHeight * 4);
    sample->SetTime(i / 30.0);
    ok = encoder->WriteSample(0, sample);
  }
  ok = encoder->Finish() && ok;
  sample->Release();
  encoder->Release();
  out->Release();
  in->Release();
  option->Release();
  return ok;
}

bool BenchWriteTone(const std::string& path) {
  const int rate = 44100;
  std::vector<int16_t> samples(rate);
  for (int i = 0; i < rate; ++i)
    samples[size_t(i)] = int16_t(16000 * std::sin(2 * M_PI * 440 * i / rate));
  std::ofstream out(path, std::ios::binary);
  auto put = [&](uint32_t v, int n) {
    for (int k = 0; k < n; ++k)
      out.put(char((v >> (8 * k)) & 0xFF));
  };
  out << "RIFF";
  put(36 + rate * 2, 4);
  out << "WAVEfmt ";
  put(16, 4), put(1, 2), put(1, 2), put(rate, 4), put(rate * 2, 4), put(2, 2), put(16, 2);
  out << "data";
  put(rate * 2, 4);
  out.write(reinterpret_cast<const char*>(samples.data()), std::streamsize(samples.size() * 2));
  return bool(out);
}

bool BenchWriteClip(const std::string& path) {
  using namespace QELVE;
  std::string folder = BenchFolder(), video = folder + "/src-video.mp4", wav = folder + "/src-tone.wav",
              aac = folder + "/src-tone.aac";
  if (!BenchWriteVideo(video) || !BenchWriteTone(wav))
    return false;
  IQELVideoEngine* engine = GetQELVedioEngine(EngineModel::Player);
  QELVEMixAudioOption* mix = CreateMixAudioOption();
  QELVEAudioStreamInfo* audio = CreateAudioStreamInfo();
  mix->SetKind(KindMixAudio);
  mix->SetInputs({BenchU16(wav)});
  mix->SetAudioStreamInfo(audio);
  audio->SetCodec(CodecAAC);
  audio->SetSampleRate(48000);
  audio->SetBitRate(128000);
  mix->SetContainer(CodecMP3);
  std::u16string aac16 = BenchU16(aac);
  mix->SetOutputPath(aac16.c_str());
  audio->Release();
  bool ok = engine->GetTranscoder()->Run(mix);
  mix->Release();
  if (!ok)
    return false;
  QELVEMuxVideoAudioOption* mux = CreateMuxVideoAudioOption();
  std::u16string video16 = BenchU16(video), out16 = BenchU16(path);
  mux->SetVideoPath(video16.c_str());
  mux->SetVideoCodec(CodecH264);
  mux->SetAudioPath(aac16.c_str());
  mux->SetAudioCodec(CodecAAC);
  mux->SetKind(KindMuxVideoAudio);
  mux->SetContainer(ContainerMP4);
  mux->SetOutputPath(out16.c_str());
  ok = engine->GetTranscoder()->Run(mux);
  mux->Release();
  return ok;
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

}  // namespace

BENCHMARK_MAIN();
