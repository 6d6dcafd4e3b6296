// A project of two 10 s 1920 x 1080 30 fps clips with sound, joined by a 1 s dissolve (half a
// second on each side of the joint, the other side held at its last or first frame):
//  - Produce: the whole project through the produce graph and the layer renderer to H.264
//    (libx264 veryfast, 8 Mbit/s, GOP 60) and AAC 128 kbit/s in MP4. cpu_s counts every thread;
//    compose_s is the wall time spent in the frame compositor.
//  - Playback: 20 s of preview playback, a view painting every presented picture at half size;
//    counts the pictures presented, those presented more than a frame late, the frames no paint of
//    the view showed (dropped: what a person sees) and those the position log never had
//    (pos_dropped), and how far behind its time each frame's first paint ended (on average, at
//    worst, and on average over the last two seconds).
// The same two runs of a second project: the same clips and dissolve, each clip under an LCE
// adjustment layer (local contrast, the editor's defaults) for its whole length.
// The clips are made by compare.sh (with ffmpeg) in $BENCH_DIR as a.mp4 and b.mp4; the projects
// are saved there as dissolve.mtxpx and lce.mtxpx.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "CanvasDimensionSettings.h"
#include "Direct2DContextWrapper.h"
#include "Direct2DManager.h"
#include "DibFactory.h"
#include "DocumentPreviewProject.h"
#include "AdjustmentLayerLCESettings.h"
#include "DpiScale.h"
#include "FilterPropertyLCE.h"
#include "LayerPropertyController.h"
#include "MXEditablePreviewController.h"
#include "MXLayerRenderer.h"
#include "MXTransitionCompositor.h"
#include "MediaFrameCacheManager.h"
#include "MediaInfoManager.h"
#include "PreviewEngineLink.h"
#include "ProduceFrameCompositor.h"
#include "ProduceParameters.h"
#include "ProjectFile.h"
#include "QelVideoEngine.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TransitionConnectionKey.h"
#include "TransitionProperty.h"
#include "VideoInfo.h"
#include "../support/TwoClipProject.h"

namespace {

std::string BenchFolder() { return bench::Folder("/tmp/preview-bench"); }

// Wall seconds spent composing frames (the produce thread's share of the run).
std::atomic<int64_t> g_benchComposeNanoseconds{0};

int BenchTimedCompose(QELVE::QELVEMediaSample** out, const QELVE::QELVELayerFrames* frames, int width, int height,
                      void* context) {
  const auto start = std::chrono::steady_clock::now();
  const int result = ComposeProduceFrame(out, frames, width, height, context);
  g_benchComposeNanoseconds += std::chrono::duration_cast<std::chrono::nanoseconds>(
                                   std::chrono::steady_clock::now() - start).count();
  return result;
}

std::shared_ptr<CMediaFrameCacheManager>& BenchCache() {
  static std::shared_ptr<CMediaFrameCacheManager> cache;
  return cache;
}

struct CBenchProject {
  explicit CBenchProject(bool lce) {
    bench::StartProgram();
    doc = std::make_unique<CTDocument>(nullptr);
    CTElement* clips[2] = {nullptr, nullptr};
    ok = bench::AddTwoClips(*doc, BenchFolder(), clips);
    for (CTElement* clip : clips) {
      if (!lce || !clip || !clip->GetLayerController()) continue;
      auto property = CRefHandle<CLayerProperty>(new CFilterPropertyLCE);
      // A property's times are the timeline's: the clip's own span, not the first 10 s.
      property->SetTimeRange(clip->GetBegin(), clip->GetEnd());
      static_cast<CFilterProperty*>(property.Get())->SetSettings(std::make_shared<CAdjustmentLayerLCESettings>());
      CRefHandle<CPropertyLayer> layer(new CPropertyLayer(nullptr, FilterIdLCE));
      layer->AddProperty(property);
      clip->GetLayerController()->InsertLayer(layer, 0);
    }
    for (int side = 0; side < 2; ++side) {
      CTElement* clip = clips[side == 1 ? 0 : 1];
      CTransitionHandle t(new CTransitionProperty(clip, MXTransitionFade, side));
      t->SetDuration(CTimeStamp(0, 15, 30));
      t->SetPreview(0);
      t->SetConnectionKey(new CTransitionConnectionKey(u"dissolve"));
      clip->SetTransition(side, t);
    }
    // The same project as a file, for orvane-produce in compare.sh.
    WriteProjectFile(*doc, bench::U16(BenchFolder() + (lce ? "/lce.mtxpx" : "/dissolve.mtxpx")), 0, 0);

    project = std::make_unique<CTDocumentPreviewProject>(doc.get());
    link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
    BenchCache() = std::make_shared<CMediaFrameCacheManager>();
    BenchCache()->SetFrameSize(MXLayerSize{1920, 1080}, 1);
    BenchCache()->SetDecodeSources(project.get(), link.get());
    context.Set(AppFrameCache, BenchCache());
    context.SetValue(AppTransitionElementReader, &CTDocumentPreviewProject::ReadTransitionNeighbour);
    CProduceCompositor compositor;
    compositor.createState = &CreateProduceComposeState;
    compositor.compose = &BenchTimedCompose;
    compositor.release = &ReleaseComposeContext;
    context.SetValue(AppProduceCompositor, compositor);
  }
  // The benchmark program's services, first made and last ended.
  CAppContext context;
  std::unique_ptr<CTDocument> doc;
  std::unique_ptr<CTDocumentPreviewProject> project;
  std::unique_ptr<CPreviewEngineLink> link;
  bool ok = true;
};

// One project at a time: each holds the program's services.
CBenchProject& BenchProject(bool lce) {
  static std::unique_ptr<CBenchProject> project;
  static bool made = false, madeLCE = false;
  if (!made || madeLCE != lce) {
    project.reset();
    BenchCache().reset();
    project = std::make_unique<CBenchProject>(lce);
    made = true;
    madeLCE = lce;
  }
  return *project;
}

void BM_Produce1080(benchmark::State& state, bool lce) {
  CBenchProject& p = BenchProject(lce);
  if (!p.ok) {
    state.SkipWithError("the clips are missing: run compare.sh");
    return;
  }
  ProduceParameters params;
  params.containerName = u"MP4";
  params.videoCodecName = u"H264";
  params.audioCodecName = u"AAC";
  params.frameRate = u"30";
  params.width = 1920;
  params.height = 1080;
  params.videoBitRate = 8000;
  params.audioBitRate = 128;
  params.outputPath = bench::U16(BenchFolder() + "/produced.mp4");
  double cpu = 0.0;
  g_benchComposeNanoseconds = 0;
  for (auto _ : state) {
    const double before = bench::ProcessCpuSeconds();
    bench::CEndStatusCallback callback;
    if (!p.doc->Produce(params, &callback)) state.SkipWithError("produce failed");
    cpu += bench::ProcessCpuSeconds() - before;
  }
  state.counters["cpu_s"] = benchmark::Counter(cpu / static_cast<double>(state.iterations()));
  state.counters["compose_s"] =
      benchmark::Counter(static_cast<double>(g_benchComposeNanoseconds.load()) / 1e9 / static_cast<double>(state.iterations()));
}
// One run each call: compare.sh takes turns with ffmpeg.
BENCHMARK_CAPTURE(BM_Produce1080, Dissolve, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_Produce1080, LCE, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

// The canvas: every invalidation is one paint of the composed frame at half size, on its own
// thread as the UI thread would.
class CBenchView : public IPreviewView {
 public:
  explicit CBenchView(CMXEditablePreviewController& controller) : m_controller(controller) {
    CComPtr<ID3D11Device1> device;
    CComPtr<IDXGIDevice> dxgi;
    CDirect2DManager::GetInstance()->CreateDirect2DDeviceContext(m_context, device, dxgi, false, false);
    m_thread = std::thread([this] { PaintLoop(); });
  }
  ~CBenchView() override {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_quit = true;
    }
    m_wake.notify_all();
    m_thread.join();
  }
  // Every invalidation starts a new generation: the picture the stack holds from then on. The
  // controller invalidates right after it hands the stack a frame's pictures and before it
  // reports the frame's position, so the position report pairs the frame with its generation.
  void InvalidateView(bool erase) override {
    {
      std::lock_guard<std::mutex> g(m_lock);
      m_pending = true;
      ++m_generation;
      if (erase) ++m_erased;
    }
    m_wake.notify_all();
  }
  // Waits until the layers were rebuilt (the rebuild erases the view).
  bool WaitRebuilt() {
    std::unique_lock<std::mutex> g(m_lock);
    return m_wake.wait_for(g, std::chrono::seconds(20), [this] { return m_erased > 0; });
  }
  // The owner's playhead: the time of the last presented picture, whose pictures came with the
  // latest invalidation.
  void SetPlayhead(int frame) {
    m_frame = frame;
    std::lock_guard<std::mutex> g(m_lock);
    m_frameGeneration[frame] = m_generation;
  }
  // The play clock when the first paint of the frame's pictures ended; false for a frame no paint
  // showed (a paint that began before the frame's pictures came showed the older ones).
  bool PaintedAt(int frame, double& clock) {
    std::lock_guard<std::mutex> g(m_lock);
    auto generation = m_frameGeneration.find(frame);
    if (generation == m_frameGeneration.end()) return false;
    auto painted = m_paintedAt.find(generation->second);
    if (painted == m_paintedAt.end()) return false;
    clock = painted->second;
    return true;
  }
  void SetEditingAllowed(bool) override {}
  void SetDrawLayers(bool) override {}
  bool HasMoveTool() override { return false; }
  void ResetMoveTool() override {}
  void SetMoveTool(bool) override {}
  void TargetLayer(LayerId) override {}
  void SetAlignees(const std::vector<CRefHandle<CMXLayer>>&) override {}
  MXLayerPoint DisplayToView(const MXLayerPoint& p) override { return p; }
  int Paints() {
    std::lock_guard<std::mutex> g(m_lock);
    return m_paints;
  }

 private:
  void PaintLoop() {
    for (;;) {
      uint64_t generation = 0;
      {
        std::unique_lock<std::mutex> g(m_lock);
        m_wake.wait(g, [this] { return m_pending || m_quit; });
        if (m_quit) return;
        m_pending = false;
        generation = m_generation;
      }
      std::shared_ptr<CMXLayerRenderer> renderer = m_controller.GetRenderer();
      if (!renderer || !m_context) continue;
      const int frameIndex = m_frame;
      const CTimeStamp at(frameIndex / 30, frameIndex % 30, 30);
      m_context->BeginDraw();
      CComPtr<ID2D1Bitmap1> frame =
          renderer->RenderFrame(m_context, SIZE{960, 540}, POINT{0, 0}, 0.5f, SIZE{1920, 1080}, at, 1);
      m_context->EndDraw();
      const double clock = m_controller.GetAudioQueue().GetPlayClock();
      std::lock_guard<std::mutex> g(m_lock);
      ++m_paints;
      m_paintedAt.emplace(generation, clock);
    }
  }
  CMXEditablePreviewController& m_controller;
  std::shared_ptr<CDirect2DContextWrapper> m_context;
  std::mutex m_lock;
  std::condition_variable m_wake;
  bool m_pending = false;
  bool m_quit = false;
  int m_erased = 0;
  std::atomic<int> m_frame{0};
  int m_paints = 0;
  uint64_t m_generation = 0;
  std::map<int, uint64_t> m_frameGeneration;  // frame index -> the invalidation that came with it
  std::map<uint64_t, double> m_paintedAt;      // generation -> play clock at its first paint's end
  std::thread m_thread;
};

struct CBenchPlayLog {
  std::mutex lock;
  std::condition_variable changed;
  std::map<int, double> shownAt;  // frame index -> play clock when it was presented
  bool ended = false;
  CMXEditablePreviewController* controller = nullptr;
  CBenchView* view = nullptr;
};

void BM_PreviewPlayback20s(benchmark::State& state, bool lce) {
  CBenchProject& p = BenchProject(lce);
  if (!p.ok) {
    state.SkipWithError("the clips are missing: run compare.sh");
    return;
  }
  double presented = 0, late = 0, dropped = 0, posDropped = 0, paints = 0, lateness = 0, worst = 0;
  double paintLateness = 0, paintWorst = 0, painted = 0, endLateness = 0, endPainted = 0;
  for (auto _ : state) {
    auto controller = std::make_shared<CMXEditablePreviewController>(p.link.get());
    CBenchPlayLog log;
    log.controller = controller.get();
    CPreviewOwnerCallbacks callbacks;
    callbacks.onPosition = [](void* owner, const CTimeStamp* time, int, int end) {
      auto* l = static_cast<CBenchPlayLog*>(owner);
      const double clock = l->controller->GetAudioQueue().GetPlayClock();
      const int frame = static_cast<int>(time->ToSeconds() * 30.0 + 0.5);
      std::lock_guard<std::mutex> g(l->lock);
      if (l->view) l->view->SetPlayhead(frame);
      l->shownAt.emplace(frame, clock);
      if (end) l->ended = true;
      l->changed.notify_all();
    };
    controller->SetOwnerCallbacks(callbacks, &log);
    controller->SetProject(p.project.get());
    controller->SetFrameCache(BenchCache().get());
    p.link->SetFrameCache(BenchCache().get(), nullptr, nullptr);
    {
      CBenchView view(*controller);
      {
        std::lock_guard<std::mutex> g(log.lock);
        log.view = &view;
      }
      controller->Attach(&view);
      p.context.Set(AppPreviewController, controller);
      p.doc->StartPreview();
      CTElementList clips;
      CTTrack* track = p.doc->GetTrack(1);
      for (int i = 0; i < track->GetChildCount(); ++i) clips.push_back(track->GetChild(i));
      p.link->StartTransitionFramePrefetch(CTDocumentPreviewProject::MakeTransitionPrefetchList(clips));
      p.link->WaitTransitionFramePrefetch();
      if (!view.WaitRebuilt()) state.SkipWithError("the play option was never applied");
      controller->Play();
      {
        std::unique_lock<std::mutex> g(log.lock);
        log.changed.wait_for(g, std::chrono::seconds(25), [&] { return log.ended; });
      }
      controller->Pause();
      p.context.Clear(AppPreviewController);
      controller->Shutdown();
      paints += view.Paints();
      {
        std::lock_guard<std::mutex> g(log.lock);
        log.view = nullptr;
      }
      std::lock_guard<std::mutex> g(log.lock);
      // Frame 0 is the picture at the playhead, on screen before Play: it is not reported again.
      std::vector<int> unpainted;
      for (int f = 1; f < 600; ++f) {
        auto it = log.shownAt.find(f);
        if (it == log.shownAt.end()) {
          ++posDropped;
          std::fprintf(stderr, "never presented: frame %d\n", f);
        } else {
          ++presented;
          const double behind = it->second - f / 30.0;
          lateness += behind;
          worst = std::max(worst, behind);
          if (behind > 1.0 / 30.0) ++late;
        }
        double clock = 0.0;
        if (it == log.shownAt.end() || !view.PaintedAt(f, clock)) {
          ++dropped;
          unpainted.push_back(f);
          continue;
        }
        ++painted;
        const double behind = clock - f / 30.0;
        paintLateness += behind;
        paintWorst = std::max(paintWorst, behind);
        // The last two seconds: a canvas that falls further behind shows it here.
        if (f >= 540) {
          endLateness += behind;
          ++endPainted;
        }
      }
      // Runs of frames no paint showed, as first-last.
      std::string runs;
      for (size_t i = 0; i < unpainted.size();) {
        size_t j = i;
        while (j + 1 < unpainted.size() && unpainted[j + 1] == unpainted[j] + 1) ++j;
        runs += " " + std::to_string(unpainted[i]);
        if (j > i) runs += "-" + std::to_string(unpainted[j]);
        i = j + 1;
      }
      if (!runs.empty()) std::fprintf(stderr, "never painted:%s\n", runs.c_str());
    }
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["presented"] = presented / n;
  state.counters["late"] = late / n;
  state.counters["dropped"] = dropped / n;
  state.counters["pos_dropped"] = posDropped / n;
  state.counters["paints"] = paints / n;
  state.counters["behind_ms"] = presented > 0 ? lateness * 1000.0 / presented : 0.0;
  state.counters["worst_ms"] = worst * 1000.0;
  state.counters["paint_behind_ms"] = painted > 0 ? paintLateness * 1000.0 / painted : 0.0;
  state.counters["paint_worst_ms"] = paintWorst * 1000.0;
  state.counters["paint_behind_end_ms"] = endPainted > 0 ? endLateness * 1000.0 / endPainted : 0.0;
}
BENCHMARK_CAPTURE(BM_PreviewPlayback20s, Dissolve, false)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();
BENCHMARK_CAPTURE(BM_PreviewPlayback20s, LCE, true)->Unit(benchmark::kSecond)->Iterations(1)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
