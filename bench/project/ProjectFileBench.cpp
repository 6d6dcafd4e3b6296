// The project file at scale: 10,000 clips over 20 tracks, each with a transition. Times saving
// and loading beside a bare parse and write of the same text by the JSON library.
#include <benchmark/benchmark.h>
#include <json/json.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>
#include <string>

#include "DpiScale.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "ProjectFile.h"
#include "TDocument.h"
#include "TTrack.h"
#include "TestViewer.h"
#include "Timeline.h"
#include "TransitionProperty.h"
#include "Utf.h"

namespace {

// Clips are dealt evenly over the tracks: 10000 / 20 gives 500 on each.
constexpr int kProjectBenchTracks = 20;
constexpr int kProjectBenchClips = 10000;

// Makes a new bin on every call, so a document being loaded does not share the saved document's
// bin.
CMediaInfoManager* ProjectBenchBin() {
  auto* bin = new CMediaInfoManager();
  CRefHandle<CMediaInfo> item(new CImageInfo(u"/media/photo.png"));
  item->SetMediaId(1);
  item->SetState(5);
  bin->AddItems({item});
  return bin;
}

// The viewer is declared before the document, so it is destroyed after it: the document is given a
// pointer to it.
struct CProjectBenchData {
  CProjectBenchData() {
    // The DPI is fixed before the zoom table is built.
    CDpiScale::OverrideDpi(96, 96);
    CTimeline::ReleaseInstance();
    CTimeline::GetInstance()->BuildZoomTable();
    CTimeline::GetInstance()->SetZoomLevel(25);
    doc = std::make_unique<CTDocument>(nullptr);
    doc->SetViewer(&viewer);
    doc->SetMediaInfoManager(ProjectBenchBin());
    CTElementHandle track;
    // This track is added ahead of the twenty that take the clips, which is why the clip loop
    // starts at child 1.
    doc->CreateTrack(track, 1);
    doc->AddChild(track);
    for (int i = 0; i < kProjectBenchTracks; ++i) {
      doc->CreateTrack(track, 0);
      doc->AddChild(track);
    }
    for (int i = 0; i < kProjectBenchClips; ++i) {
      // For i = 45 this picks child 1 + 5 = 6 and slot 2, so the clip runs from 6 to 8. The step
      // of 3 against a length of 2 keeps clips on a track from touching.
      auto* t = static_cast<CTTrack*>(doc->GetChild(1 + i % kProjectBenchTracks).Get());
      const int slot = i / kProjectBenchTracks;
      CTElementHandle clip;
      doc->CreateElement(clip, t, 1);
      clip->SetBegin(CTimeStamp(slot * 3, 0));
      clip->SetEnd(CTimeStamp(slot * 3 + 2, 0));
      clip->SetInternalBegin(CTimeStamp());
      clip->SetInternalEnd(CTimeStamp(2, 0));
      t->AddChild(clip);
      CTransitionHandle transition(new CTransitionProperty(clip.Get(), 4, 1));
      transition->SetDuration(CTimeStamp(0, 15));
      clip->SetTransition(1, transition);
    }
    doc->MoveTo(CTimeStamp());
    // Taken last, so the text holds every clip and transition.
    text = BuildProjectFileText(*doc, 0, 0);
  }
  CTestViewer viewer;
  std::unique_ptr<CTDocument> doc;
  std::string text;
};

// Built on the first call and then shared. Each benchmark calls this ahead of its timed loop, so
// the set-up is not measured, and repeated calls by the library do not rebuild it.
CProjectBenchData& ProjectBench() {
  static CProjectBenchData data;
  return data;
}

void BM_ProjectSaveText(benchmark::State& state) {
  CProjectBenchData& data = ProjectBench();
  for (auto _ : state) benchmark::DoNotOptimize(BuildProjectFileText(*data.doc, 0, 0));
  // Every pass counts as the length of the prepared text, which was built with the same arguments.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(data.text.size()));
}

void BM_ProjectSaveFile(benchmark::State& state) {
  CProjectBenchData& data = ProjectBench();
  const char* base = std::getenv("TMPDIR");
  // An unset or empty TMPDIR falls back to /tmp. The process id keeps runs at the same time from
  // writing to one file.
  const std::string path = std::string(base && *base ? base : "/tmp") + "/bench-project-" + std::to_string(::getpid()) + ".mtxpx";
  const CString wide(Utf8ToUtf16(path).c_str());
  for (auto _ : state) benchmark::DoNotOptimize(WriteProjectFile(*data.doc, wide, 0, 1));
  ::unlink(path.c_str());
}

// Parsing, making the document and its bin, loading, and destroying them all fall inside the timed
// pass.
void BM_ProjectLoad(benchmark::State& state) {
  CProjectBenchData& data = ProjectBench();
  for (auto _ : state) {
    Json::Value root;
    ParseProjectText(data.text, root);
    CTDocument loaded(nullptr);
    loaded.SetMediaInfoManager(ProjectBenchBin());
    benchmark::DoNotOptimize(loaded.LoadProject(root, nullptr, u"/media/p.mtxpx"));
  }
}

void BM_BareJsonParse(benchmark::State& state) {
  CProjectBenchData& data = ProjectBench();
  Json::CharReaderBuilder builder;
  // The reader is made once and reused, while the value tree is built and freed in each pass.
  std::unique_ptr<Json::CharReader> reader(builder.newCharReader());
  for (auto _ : state) {
    Json::Value root;
    std::string errors;
    benchmark::DoNotOptimize(reader->parse(data.text.data(), data.text.data() + data.text.size(), &root, &errors));
  }
}

void BM_BareJsonWrite(benchmark::State& state) {
  CProjectBenchData& data = ProjectBench();
  Json::Value root;
  // Parsed ahead of the loop, so only the writing is timed.
  ParseProjectText(data.text, root);
  Json::StreamWriterBuilder builder;
  // Replaces the library's default tab, which changes how many bytes are written for nested lines.
  builder["indentation"] = "   ";
  for (auto _ : state) benchmark::DoNotOptimize(Json::writeString(builder, root));
}

BENCHMARK(BM_ProjectSaveText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectSaveFile)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProjectLoad)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJsonParse)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BareJsonWrite)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
