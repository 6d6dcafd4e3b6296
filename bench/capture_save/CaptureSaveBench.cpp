// Finishing a 10 min 1920 x 1080, 30 fps recording with microphone and system audio, as the
// recorder's save worker does it (the two recorded WAV files mixed into AAC, then muxed with the
// recorded H.264 video into an MP4), beside the ffmpeg commands doing the same work on the same
// files: `ffmpeg -filter_complex amix` to AAC, then `ffmpeg -c copy` into the MP4.
//
// The inputs are made once into $TMPDIR/orvane-capture-save (kept for the next run): two 48 kHz
// stereo 16-bit WAV files of 10 min (a 1 kHz and a 440 Hz tone) and a 10 min H.264 video of a dark
// screen with a moving 320 x 240 picture, as a screen recording looks (made by ffmpeg: one minute,
// copied ten times over).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "QelVideoEngine.h"
#include "capture/Transcribe.h"

extern char** environ;

namespace {

constexpr int kSeconds = 600, kRate = 48000;

std::string Folder() {
  const char* t = getenv("TMPDIR");
  std::string dir = std::string(t && *t ? t : "/tmp") + "/orvane-capture-save";
  mkdir(dir.c_str(), 0700);
  return dir;
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && st.st_size > 0;
}

bool Run(std::vector<std::string> args) {
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  pid_t pid = -1;
  int error = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  return error == 0 && waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// A 16-bit stereo WAV file of a sine.
bool WriteTone(const std::string& path, double frequency) {
  std::ofstream f(path, std::ios::binary);
  const uint32_t frames = kSeconds * kRate, data = frames * 4;
  auto u32 = [&](uint32_t v) { f.write(reinterpret_cast<const char*>(&v), 4); };
  auto u16 = [&](uint16_t v) { f.write(reinterpret_cast<const char*>(&v), 2); };
  f.write("RIFF", 4), u32(36 + data), f.write("WAVEfmt ", 8), u32(16), u16(1), u16(2), u32(kRate), u32(kRate * 4),
      u16(4), u16(16), f.write("data", 4), u32(data);
  std::vector<int16_t> block(2 * kRate);
  for (uint32_t s = 0; s < frames; s += kRate) {
    for (int i = 0; i < kRate; ++i)
      block[2 * i] = block[2 * i + 1] = (int16_t)std::lround(8000 * std::sin(2 * M_PI * frequency * (s + i) / kRate));
    f.write(reinterpret_cast<const char*>(block.data()), (std::streamsize)(block.size() * 2));
  }
  return (bool)f;
}

struct Inputs {
  std::string mic, sys, video;
};

const Inputs& MakeInputs() {
  static Inputs in;
  if (!in.video.empty()) return in;
  const std::string dir = Folder();
  in = {dir + "/mic.wav", dir + "/sys.wav", dir + "/video.mp4"};
  if (!Exists(in.mic) && !WriteTone(in.mic, 1000)) abort();
  if (!Exists(in.sys) && !WriteTone(in.sys, 440)) abort();
  if (!Exists(in.video)) {
    const std::string minute = dir + "/minute.mp4", list = dir + "/minutes.txt";
    if (!Run({"ffmpeg", "-y", "-nostdin", "-loglevel", "error", "-filter_complex",
              "color=c=0x212B32:s=1920x1080:r=30:d=60[bg];testsrc2=s=320x240:r=30:d=60[fg];"
              "[bg][fg]overlay=x='mod(t*60,1600)':y=400",
              "-c:v", "libx264", "-preset", "ultrafast", "-crf", "23", "-g", "300", "-pix_fmt", "yuv420p", minute}))
      abort();
    std::ofstream names(list);
    for (int i = 0; i < kSeconds / 60; ++i) names << "file '" << minute << "'\n";
    names.close();
    if (!Run({"ffmpeg", "-y", "-nostdin", "-loglevel", "error", "-f", "concat", "-safe", "0", "-i", list, "-c", "copy",
              in.video}))
      abort();
    unlink(minute.c_str());
    unlink(list.c_str());
  }
  return in;
}

// The engine's callback as the save worker gives it, doing nothing but letting the job go on.
class CGoOn : public QELVE::QELVETranscoderCallback {
 public:
  void OnProgress(double, double) override {}
  void OnFinished(int) override {}
  bool ShouldContinue() override { return true; }
};

void BM_RecorderMixAndMux(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  const std::string dir = Folder();
  const CString aac = CString((dir + "/recorder-mixed.aac").c_str()), out = CString((dir + "/recorder-out.mp4").c_str());
  const std::u16string sys(in.sys.begin(), in.sys.end()), mic(in.mic.begin(), in.mic.end());
  CGoOn callback;
  for (auto _ : state) {
    if (!Capture::CTranscribe::MixRecordedAudio({sys, mic}, aac, &callback)) state.SkipWithError("mix failed");
    if (!Capture::CTranscribe::MuxRecording(CString(in.video.c_str()), aac, out, &callback))
      state.SkipWithError("mux failed");
  }
  unlink((dir + "/recorder-mixed.aac").c_str());
  unlink((dir + "/recorder-out.mp4").c_str());
}
BENCHMARK(BM_RecorderMixAndMux)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

void BM_FfmpegAmixThenCopy(benchmark::State& state) {
  const Inputs& in = MakeInputs();
  const std::string dir = Folder(), aac = dir + "/ffmpeg-mixed.aac", out = dir + "/ffmpeg-out.mp4";
  for (auto _ : state) {
    if (!Run({"ffmpeg", "-y", "-nostdin", "-loglevel", "error", "-i", in.sys, "-i", in.mic, "-filter_complex",
              "amix=inputs=2:duration=longest", "-c:a", "aac", "-b:a", "128k", aac}))
      state.SkipWithError("amix failed");
    if (!Run({"ffmpeg", "-y", "-nostdin", "-loglevel", "error", "-i", in.video, "-i", aac, "-map", "0:v", "-map", "1:a",
              "-c", "copy", out}))
      state.SkipWithError("copy failed");
  }
  unlink(aac.c_str());
  unlink(out.c_str());
}
BENCHMARK(BM_FfmpegAmixThenCopy)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
