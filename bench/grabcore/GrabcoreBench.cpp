// Recording the whole 1920 x 1080 screen of an Xvfb at 30 frames a second for 20 s through
// Grabcore.so (GDI and duplication paths, the engine's H.264 encoder at 4 Mbit/s), beside
// ffmpeg's x11grab with libx264 veryfast at 4 Mbit/s, in the same run on the same moving screen.
//
// The recorder and ffmpeg run on the benchmark cores (BENCH_CPUS, default the first two the
// process may use); the X server and the program that keeps the screen moving run on the others.
// Counters: frames in the file (ffprobe), CPU seconds of the recording (user + system, every
// thread), and the load average at the start. BENCH_SECONDS changes the 20 s.
#include <benchmark/benchmark.h>
#include <sched.h>
#include <sys/prctl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "D2DSoftware.h"
#include "Grabcore.h"
#include "TestPrograms.h"
#include "TestXvfb.h"
#include "Utf.h"
#include "WinUser.h"

#include <X11/Xlib.h>

extern char** environ;

namespace {

std::string g_self;
std::string g_folder;
int Seconds() {
  const char* s = std::getenv("BENCH_SECONDS");
  return s && std::atoi(s) > 0 ? std::atoi(s) : 20;
}

double CpuSeconds(const rusage& u) {
  return u.ru_utime.tv_sec + u.ru_utime.tv_usec / 1e6 + u.ru_stime.tv_sec + u.ru_stime.tv_usec / 1e6;
}

pid_t Spawn(std::vector<std::string> args, bool quiet) {
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (quiet) {
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  }
  pid_t pid = -1;
  if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  return pid;
}

double Frames(const std::string& path) {
  return std::atof(ProgramOutput({"ffprobe", "-v", "error", "-count_frames", "-select_streams", "v:0", "-show_entries",
                           "stream=nb_read_frames", "-of", "csv=p=0", path})
                       .c_str());
}

double Load() {
  double load = 0;
  std::ifstream("/proc/loadavg") >> load;
  return load;
}

// Keeps the screen moving: a square that crosses it and changes colour, 60 times a second.
int Animate(const char* display) {
  prctl(PR_SET_PDEATHSIG, SIGTERM);  // ends with the benchmark, whatever ends it
  Display* dpy = XOpenDisplay(display);
  if (!dpy) return 1;
  Window root = DefaultRootWindow(dpy);
  XSetWindowAttributes a{};
  a.override_redirect = True;
  a.background_pixel = 0x305070;
  Window back = XCreateWindow(dpy, root, 0, 0, 1920, 1080, 0, CopyFromParent, InputOutput, CopyFromParent,
                              CWOverrideRedirect | CWBackPixel, &a);
  a.background_pixel = 0xE0A020;
  Window square = XCreateWindow(dpy, root, 0, 300, 400, 400, 0, CopyFromParent, InputOutput, CopyFromParent,
                                CWOverrideRedirect | CWBackPixel, &a);
  XMapWindow(dpy, back);
  XMapRaised(dpy, square);
  GC gc = XCreateGC(dpy, square, 0, nullptr);
  for (unsigned step = 0;; ++step) {
    XMoveWindow(dpy, square, (int)(step * 7 % 1520), 300 + (int)(step % 200));
    XSetForeground(dpy, gc, (step * 0x050301) & 0xFFFFFF);
    XFillRectangle(dpy, square, gc, 20, 20, 360, 360);
    XSync(dpy, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
}

// Notes when the first frame reaches the engine's encoder, so that a recording lasts its seconds
// from its first frame, as ffmpeg's -t does.
class CFirstFrame final : public QELVE::QELVEEncoder {
 public:
  explicit CFirstFrame(QELVE::QELVEEncoder* real) : m_real(real) {}
  long AddRef() override { return ++m_refs; }
  long Release() override {
    long left = --m_refs;
    if (left == 0 && m_real) {
      m_real->Release();
      m_real = nullptr;
    }
    return left;
  }
  bool Open(QELVE::QELVEEncoderOption* option) override { return m_real->Open(option); }
  bool WriteSample(int stream, QELVE::QELVEMediaSample* sample) override {
    if (!m_began.load()) {
      m_at = std::chrono::steady_clock::now();
      m_began = true;
    }
    return m_real->WriteSample(stream, sample);
  }
  bool Finish() override { return m_real->Finish(); }
  // Waits for the first frame, then until `seconds` have passed since it.
  void WaitFromFirstFrame(int seconds) {
    while (!m_began.load()) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::this_thread::sleep_until(m_at + std::chrono::seconds(seconds));
  }

 private:
  QELVE::QELVEEncoder* m_real;
  std::atomic<long> m_refs{1};
  std::atomic<bool> m_began{false};
  std::chrono::steady_clock::time_point m_at;
};

struct CBenchSetup {
  CTestXvfb server;
  pid_t animator = -1;
  bool ok = false;
};
CBenchSetup* g_setup = nullptr;

void RecordGrabcore(benchmark::State& state, bool duplication) {
  if (!g_setup || !g_setup->ok) {
    state.SkipWithError("no X server");
    return;
  }
  if (duplication)
    OrvaneD2DSetAdapters({});
  else
    OrvaneD2DSetAdapters({{u"No video memory", 0}});  // skipped: the recording uses GDI
  double frames = 0, cpu = 0, load = Load();
  for (auto _ : state) {
    HMODULE module = LoadLibraryW(u"Grabcore.dll");
    auto bind = [module](const char* name) { return reinterpret_cast<void*>(GetProcAddress(module, name)); };
    auto init = reinterpret_cast<PFN_InitVideoRecorder>(bind("InitVideoRecorder"));
    auto start = reinterpret_cast<PFN_GrabcoreCall>(bind("StartVideoRecorder"));
    auto stop = reinterpret_cast<PFN_GrabcoreCall>(bind("StopVideoRecorder"));
    auto wait = reinterpret_cast<PFN_GrabcoreCall>(bind("WaitVideoStopEventEnd"));
    auto release = reinterpret_cast<PFN_GrabcoreCall>(bind("FreeVideoRecorder"));
    RecorderSettings settings;
    VideoParams video;
    AudioParams audio;
    InitializeCriticalSection(&video.m_cs);
    settings.m_pVideoParams = &video;
    settings.m_pAudioParams = &audio;
    settings.m_bUseEncoder = 1;
    settings.m_strTempFolder = CString(Utf8ToUtf16(g_folder).c_str());
    CFirstFrame encoder(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder());
    settings.m_pEncoder = &encoder;
    video.m_nWidth = 1920;
    video.m_nHeight = 1080;
    video.m_nFrameRate = 30;
    rusage before{}, after{};
    getrusage(RUSAGE_SELF, &before);
    init(&settings);
    start();
    encoder.WaitFromFirstFrame(Seconds());
    stop();
    wait();
    getrusage(RUSAGE_SELF, &after);
    release();
    std::string path = Utf16ToUtf8(video.m_strTempVideo.GetString());
    FreeLibrary(module);
    DeleteCriticalSection(&video.m_cs);
    cpu += CpuSeconds(after) - CpuSeconds(before);
    frames += Frames(path);
    std::remove(path.c_str());
  }
  state.counters["frames"] = frames / state.iterations();
  state.counters["cpu_s"] = cpu / state.iterations();
  state.counters["load"] = load;
}

void BM_GrabcoreGdi(benchmark::State& state) { RecordGrabcore(state, false); }
void BM_GrabcoreDuplication(benchmark::State& state) { RecordGrabcore(state, true); }

void BM_FfmpegX11grab(benchmark::State& state) {
  if (!g_setup || !g_setup->ok) {
    state.SkipWithError("no X server");
    return;
  }
  double frames = 0, cpu = 0, load = Load();
  std::string path = g_folder + "/x11grab.mp4";
  for (auto _ : state) {
    pid_t pid = Spawn({"ffmpeg", "-y", "-nostdin", "-f", "x11grab", "-framerate", "30", "-video_size", "1920x1080",
                       "-i", g_setup->server.Display(), "-t", std::to_string(Seconds()), "-c:v", "libx264", "-preset",
                       "veryfast", "-b:v", "4M", path},
                      true);
    int status = 0;
    rusage usage{};
    if (pid > 0) wait4(pid, &status, 0, &usage);
    cpu += CpuSeconds(usage);
    frames += Frames(path);
    std::remove(path.c_str());
  }
  state.counters["frames"] = frames / state.iterations();
  state.counters["cpu_s"] = cpu / state.iterations();
  state.counters["load"] = load;
}

BENCHMARK(BM_GrabcoreGdi)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_FfmpegX11grab)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_GrabcoreDuplication)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The cores the process may use, split: the first two (or BENCH_CPUS) for the recordings.
void SplitCores(cpu_set_t* bench, cpu_set_t* helpers) {
  cpu_set_t all;
  sched_getaffinity(0, sizeof(all), &all);
  CPU_ZERO(bench);
  CPU_ZERO(helpers);
  std::vector<int> wanted;
  if (const char* list = std::getenv("BENCH_CPUS")) {
    std::stringstream in(list);
    std::string item;
    while (std::getline(in, item, ',')) wanted.push_back(std::atoi(item.c_str()));
  }
  int taken = 0;
  for (int c = 0; c < CPU_SETSIZE; ++c) {
    if (!CPU_ISSET(c, &all)) continue;
    bool mine = wanted.empty() ? taken < 2 : std::find(wanted.begin(), wanted.end(), c) != wanted.end();
    if (mine) {
      CPU_SET(c, bench);
      ++taken;
    } else {
      CPU_SET(c, helpers);
    }
  }
  if (CPU_COUNT(helpers) == 0) *helpers = *bench;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--animate") return Animate(argv[2]);
  g_self = argv[0];
  char folder[] = "/tmp/grabcore-bench-XXXXXX";
  if (mkdtemp(folder)) g_folder = folder;
  cpu_set_t bench, helpers;
  SplitCores(&bench, &helpers);
  // The X server and the animation run beside the recordings, not on their cores.
  sched_setaffinity(0, sizeof(helpers), &helpers);
  CBenchSetup setup;
  g_setup = &setup;
  setup.ok = setup.server.Start();
  if (setup.ok) {
    setenv("DISPLAY", setup.server.Display().c_str(), 1);
    unsetenv("ORVANE_HEADLESS");
    setup.animator = Spawn({g_self, "--animate", setup.server.Display()}, true);
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // the animation under way
  }
  sched_setaffinity(0, sizeof(bench), &bench);
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (setup.animator > 0) {
    kill(setup.animator, SIGTERM);
    waitpid(setup.animator, nullptr, 0);
  }
  g_setup = nullptr;
  rmdir(g_folder.c_str());
  return 0;
}
