// The media bin's video preview dialog playing 20 s of a 1920 x 1080 30 fps H.264 clip with AAC
// sound from its start to its end, on the X display of $DISPLAY (compare.sh runs it under Xvfb,
// beside ffplay on the same file). Counters: the pictures shown, those shown more than a frame
// after they were due ("late"), those dropped unseen, how long after their time the shown ones
// came on average ("behind_ms"; the player renders on a tick of one frame, so up to a frame is
// its design), the wall seconds from Play to the end and the CPU seconds of every thread meanwhile. The clip is made with ffmpeg in $BENCH_DIR
// (player-20s.mp4) when it is not there yet.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AppContext.h"
#include "AppServices.h"
#include "DpiScale.h"
#include "Options.h"
#include "PreviewPlayerWnd.h"
#include "PreviewVideoDialog.h"
#include "SDLPreviewPlayer.h"
#include "SkinLoader.h"
#include "../support/TwoClipProject.h"

namespace {

constexpr int kClipSeconds = 20, kClipFps = 30;

std::string ProgramFolder() {
  char buffer[4096];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
  std::string path(buffer, n > 0 ? (size_t)n : 0);
  return path.substr(0, path.rfind('/'));
}

// The clip, made once: testsrc2 with a 440 Hz tone, libx264 veryfast at 8 Mbit/s, AAC 128 kbit/s.
std::string Clip() {
  const std::string folder = bench::Folder("/tmp/player-bench");
  const std::string path = folder + "/player-20s.mp4";
  if (FILE* f = fopen(path.c_str(), "rb")) {
    fclose(f);
    return path;
  }
  const std::string make = "mkdir -p '" + folder + "' && ffmpeg -y -nostdin -loglevel error -f lavfi -i " +
                           "testsrc2=size=1920x1080:rate=30 -f lavfi -i sine=frequency=440:sample_rate=44100 -t 20 " +
                           "-ac 2 -c:v libx264 -preset veryfast -b:v 8M -g 60 -pix_fmt yuv420p -c:a aac -b:a 128k '" +
                           path + "'";
  return std::system(make.c_str()) == 0 ? path : std::string();
}

// Dispatches what the window system has, waiting at most 10 ms for more.
void PumpOnce() {
  ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  MSG msg;
  while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    if (CWnd::WalkPreTranslateTree(nullptr, &msg)) continue;
    ::TranslateMessage(&msg);
    ::DispatchMessageW(&msg);
  }
}

void BM_PreviewDialogPlays1080p20s(benchmark::State& state) {
  const std::string clip = Clip();
  if (clip.empty()) {
    state.SkipWithError("the clip could not be made (ffmpeg)");
    return;
  }
  char folder[] = "/tmp/orvane-player-bench-XXXXXX";
  if (!mkdtemp(folder)) {
    state.SkipWithError("no scratch folder");
    return;
  }
  setenv("ORVANE_REGISTRY", (std::string(folder) + "/registry.sqlite").c_str(), 1);
  CDpiScale::OverrideDpi(96, 96);
  CAppContext context;
  context.Set(AppOptions, std::make_shared<COptions>(u"Software\\OrvaneBench\\Options"));
  SetSkinRootFolder(CString(bench::U16(ProgramFolder() + "/theme")));
  InitSkin(0);

  double shown = 0, late = 0, dropped = 0, lateness = 0, wall = 0, cpu = 0;
  for (auto _ : state) {
    CPreviewVideoDialog dialog(u"player-20s.mp4", bench::U16(clip), 1920, 1080, kClipSeconds);
    dialog.SetPlacementRect2(CRect(0, 0, 1920, 1080));
    if (!dialog.Create()) {
      state.SkipWithError("the dialog could not be made");
      break;
    }
    dialog.ShowWindow(SW_SHOW);
    CPreviewPlayerWnd* player = dialog.GetPlayerWnd();
    player->Start(1, 0);
    for (int i = 0; i < 20; ++i) PumpOnce();  // mapped and opened
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = bench::ProcessCpuSeconds();
    player->Play();
    const auto giveUp = start + std::chrono::seconds(kClipSeconds * 3);
    while (!player->IsAtEnd() && std::chrono::steady_clock::now() < giveUp) PumpOnce();
    cpu += bench::ProcessCpuSeconds() - cpuStart;
    wall += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    if (!player->IsAtEnd()) state.SkipWithError("the clip did not play to its end in 60 s");
    const CSDLPreviewPlayer::PlaybackStats stats = player->GetPlayer()->GetPlaybackStats();
    shown += stats.shown;
    late += stats.late;
    dropped += stats.dropped;
    lateness += stats.meanLatenessMs;
    dialog.SendMessage(WM_CLOSE);
    for (int i = 0; i < 5; ++i) PumpOnce();
  }
  const double n = static_cast<double>(std::max<int64_t>(1, state.iterations()));
  state.counters["frames"] = kClipSeconds * kClipFps;
  state.counters["shown"] = shown / n;
  state.counters["late"] = late / n;
  state.counters["dropped"] = dropped / n;
  state.counters["behind_ms"] = lateness / n;
  state.counters["wall_s"] = wall / n;
  state.counters["cpu_s"] = cpu / n;
  ReleaseSkin();
}
BENCHMARK(BM_PreviewDialogPlays1080p20s)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
