// The project model at scale: a document of 10,000 clips over 20 tracks. Times the lookup by id
// (under the tree lock, as a worker does it), the lookup by time and a full timeline layout.
#include <benchmark/benchmark.h>

#include <memory>

#include "DpiScale.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TestViewer.h"
#include "Timeline.h"

namespace {

constexpr int kBenchTracks = 20;
constexpr int kBenchClips = 10000;

struct CBenchProject {
  CBenchProject() {
    CDpiScale::OverrideDpi(96, 96);
    CTimeline::ReleaseInstance();
    CTimeline::GetInstance()->BuildZoomTable();
    CTimeline::GetInstance()->SetZoomLevel(25);
    doc = std::make_unique<CTDocument>(nullptr);
    doc->SetViewer(&viewer);
    auto* bin = new CMediaInfoManager();
    CRefHandle<CMediaInfo> item(new CImageInfo(u"/media/photo.png"));
    item->SetMediaId(1);
    bin->AddItems({item});
    doc->SetMediaInfoManager(bin);
    CTElementHandle track;
    doc->CreateTrack(track, 1);
    doc->AddChild(track);
    for (int i = 0; i < kBenchTracks; ++i) {
      doc->CreateTrack(track, 0);
      doc->AddChild(track);
    }
    // 500 clips of 2 s a track, with a one-second gap after each; appended in time order.
    for (int i = 0; i < kBenchClips; ++i) {
      auto* t = static_cast<CTTrack*>(doc->GetChild(1 + i % kBenchTracks).Get());
      const int slot = i / kBenchTracks;
      CTElementHandle clip;
      doc->CreateElement(clip, t, 1);
      clip->SetBegin(CTimeStamp(slot * 3, 0, 30));
      clip->SetEnd(CTimeStamp(slot * 3 + 2, 0, 30));
      t->AddChild(clip);
      lastId = clip->GetId();  // the last clip of the last track: the longest search
    }
    doc->MoveTo(CTimeStamp());
    doc->Layout(view);
  }
  ~CBenchProject() {
    doc.reset();
    CTimeline::ReleaseInstance();
  }
  CTestViewer viewer;
  std::unique_ptr<CTDocument> doc;
  RECT view{0, 0, 1600, 900};
  int lastId = 0;
};

CBenchProject& BenchProject() {
  static CBenchProject project;
  return project;
}

void BM_FindElementById(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  for (auto _ : state) benchmark::DoNotOptimize(p.doc->FindElementById(p.lastId));
}
BENCHMARK(BM_FindElementById);

void BM_FindElementByIdMissing(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  for (auto _ : state) benchmark::DoNotOptimize(p.doc->FindElementById(-5));
}
BENCHMARK(BM_FindElementByIdMissing);

void BM_CollectByTime(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  for (auto _ : state) {
    CTElementList inside, after;
    p.doc->CollectByTime(inside, after, CTimeStamp(750, 15, 30));
    benchmark::DoNotOptimize(inside.data());
  }
}
BENCHMARK(BM_CollectByTime);

void BM_Layout(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  for (auto _ : state) p.doc->Layout(p.view);
}
BENCHMARK(BM_Layout);

void BM_RebuildSnapPoints(benchmark::State& state) {
  CBenchProject& p = BenchProject();
  for (auto _ : state) p.doc->RebuildSnapPoints();
}
BENCHMARK(BM_RebuildSnapPoints);

}  // namespace

BENCHMARK_MAIN();
