// A project of two 10 s 1920 x 1080 30 fps clips with sound, one after the other, produced to MP4
// (H.264 at 8 Mbit/s, AAC 128 kbit/s) and to WebM (VP8 at 8 Mbit/s, Vorbis 128 kbit/s), 20 s long:
//  - Dialog: the job through the produce progress window (CDlgProduceProcess: its pool task, the
//    engine callback's progress and states sent to the window), from StartTask to "Complete";
//  - Direct: the same settings through CTDocument::Produce on the calling thread.
// cpu_s counts every thread. The clips are made by compare.sh (with ffmpeg) in $BENCH_DIR as a.mp4
// and b.mp4; compare.sh also times ffmpeg on the same work.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "CanvasDimensionSettings.h"
#include "AppContext.h"
#include "DibFactory.h"
#include "DocumentServices.h"
#include "Direct2DManager.h"
#include "DlgProduceProcess.h"
#include "DocumentPreviewProject.h"
#include "DpiScale.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceServices.h"
#include "SkinLoader.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "VideoInfo.h"
#include "../support/TwoClipProject.h"

namespace {

std::string BenchFolder() { return bench::Folder("/tmp/produce-bench"); }

// The project and what the program registers at start-up, made once.
struct CBenchProject {
  CBenchProject() {
    bench::StartProgram();
    InitSkinColors();
    CreateSkinFonts();
    doc = std::make_unique<CTDocument>(nullptr);
    CTElement* clips[2] = {nullptr, nullptr};
    ok = bench::AddTwoClips(*doc, BenchFolder(), clips);
    // What the program puts into its context at start-up.
    RegisterDocumentServices(app);
    app.SetBorrowed(AppOpenDocument, doc.get());
    project = std::make_unique<CTDocumentPreviewProject>(doc.get());
    link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
    auto cache = std::make_shared<CMediaFrameCacheManager>();
    cache->SetFrameSize(MXLayerSize{1920, 1080}, 1);
    cache->SetDecodeSources(project.get(), link.get());
    app.Set(AppFrameCache, cache);
  }
  ~CBenchProject() {
    app.Clear(AppFrameCache);
    app.Clear(AppOpenDocument);
  }
  CAppContext app;
  std::unique_ptr<CTDocument> doc;
  std::unique_ptr<CTDocumentPreviewProject> project;
  std::unique_ptr<CPreviewEngineLink> link;
  bool ok = true;
};

CBenchProject& BenchProject() {
  static CBenchProject project;
  return project;
}

// 0 MP4 (H.264, AAC), 1 WebM (VP8, Vorbis).
ProduceSettings Settings(int format) {
  ProduceSettings s;
  s.containerName = format == 0 ? u"mp4" : u"webm";
  s.videoCodecName = format == 0 ? u"h264" : u"vp8";
  s.audioCodecName = format == 0 ? u"aac" : u"vorbis";
  s.frameRate = u"30";
  s.width = 1920;
  s.height = 1080;
  s.videoBitRate = 8000;
  s.audioBitRate = 128;
  s.audioSampleRate = 44100;
  s.audioChannels = 2;
  s.outputPath = bench::U16(BenchFolder() + (format == 0 ? "/produced.mp4" : "/produced.webm"));
  return s;
}

void BM_ProduceDirect(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  if (!p.ok) {
    state.SkipWithError("the clips are missing: run compare.sh");
    return;
  }
  const ProduceSettings settings = Settings(static_cast<int>(state.range(0)));
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = bench::ProcessCpuSeconds();
    bench::CEndStatusCallback callback;
    if (!p.doc->Produce(settings, &callback) || callback.status != 0) state.SkipWithError("produce failed");
    cpu += bench::ProcessCpuSeconds() - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
}

void BM_ProduceDialog(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  if (!p.ok) {
    state.SkipWithError("the clips are missing: run compare.sh");
    return;
  }
  CWnd frame;
  frame.CreateEx(0, AfxRegisterWndClass(0), u"frame", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr);
  CDlgProduceProcess dlg;
  dlg.CreateDlg(&frame);
  ProduceJob job;
  job.nKind = ProduceJobFile;
  job.settings = Settings(static_cast<int>(state.range(0)));
  double cpu = 0.0;
  for (auto _ : state) {
    const double before = bench::ProcessCpuSeconds();
    dlg.SetProduceJob(job);
    dlg.ShowWindow(SW_SHOW);
    dlg.StartTask();
    MSG msg;
    while (dlg.GetState() != ProduceStateComplete && dlg.GetState() != ProduceStateProduceFailed) {
      while (::PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessageW(&msg);
      }
      ::MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    dlg.WaitForTasks();
    if (dlg.GetState() != ProduceStateComplete) state.SkipWithError("produce failed");
    cpu += bench::ProcessCpuSeconds() - before;
    dlg.OnActionButton();  // Finish
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
  dlg.DestroyWindow();
  frame.DestroyWindow();
}

// Each pair runs back to back; the first run of the program (which also readies the drawing
// context and the kernels) alternates between the routes.
BENCHMARK(BM_ProduceDirect)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProduceDialog)->Arg(0)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProduceDialog)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK(BM_ProduceDirect)->Arg(1)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
