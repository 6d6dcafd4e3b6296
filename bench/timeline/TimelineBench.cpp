// The track viewer at scale: a 1920 x 600 viewer window (headless) showing a project of 500 clips on
// 10 tracks. Times a full repaint of the window (WM_PAINT over the whole client area) and one
// drag-move step of a grabbed clip. The aim is the 60 Hz frame budget: a repaint under 8 ms and a
// step under 4 ms on one core.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

#include "DpiScale.h"
#include "ImageInfo.h"
#include "MediaInfoManager.h"
#include "TDocument.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TrackViewer.h"
#include "UpdateNotificationData.h"

namespace {

constexpr int kTracks = 10;
constexpr int kClips = 500;
constexpr int kWidth = 1920;
constexpr int kHeight = 600;

struct CBenchViewer {
  CBenchViewer() {
    setenv("ORVANE_HEADLESS", "1", 1);
    CDpiScale::OverrideDpi(96, 96);
    CTimeline::GetInstance()->BuildZoomTable();
    CTimeline::GetInstance()->SetZoomLevel(30);
    frame.CreateEx(0, AfxRegisterWndClass(0), u"bench", WS_POPUP | WS_VISIBLE, CRect(0, 0, kWidth, kHeight), nullptr, 0);
    viewer = std::make_unique<CTrackViewer>();
    viewer->Create(&frame, 1);
    viewer->SetWindowPos(nullptr, 0, 0, kWidth, kHeight, SWP_NOZORDER);
    doc = std::make_unique<CTDocument>(nullptr);
    auto* bin = new CMediaInfoManager();
    CRefHandle<CMediaInfo> item(new CImageInfo(u"/media/photo.png"));
    item->SetMediaId(1);
    bin->AddItems({item});
    doc->SetMediaInfoManager(bin);
    CTElementHandle track;
    doc->CreateTrack(track, 1);
    doc->AddChild(track);
    for (int i = 0; i < kTracks; ++i) {
      doc->CreateTrack(track, 0);
      doc->AddChild(track);
    }
    // 50 clips of 2 s a track with a one-second gap after each, so every step of the view has
    // several clips in it.
    for (int i = 0; i < kClips; ++i) {
      auto* t = static_cast<CTTrack*>(doc->GetChild(1 + i % kTracks).Get());
      const int slot = i / kTracks;
      CTElementHandle clip;
      doc->CreateElement(clip, t, 1);
      clip->SetBegin(CTimeStamp(slot * 3, 0, 30));
      clip->SetEnd(CTimeStamp(slot * 3 + 2, 0, 30));
      t->AddChild(clip);
    }
    doc->MoveTo(CTimeStamp());
    viewer->SetDocument(doc.get());
    doc->SetAllTrackHeights(CDpiScale::ScaleXStep(55));
    viewer->RelayoutDocument();
  }
  ~CBenchViewer() {
    viewer->SetDocument(nullptr);
    viewer->DestroyWindow();
    viewer.reset();
    doc.reset();
    frame.DestroyWindow();
  }
  CWnd frame;
  std::unique_ptr<CTrackViewer> viewer;
  std::unique_ptr<CTDocument> doc;
};

CBenchViewer& Bench() {
  static CBenchViewer bench;
  return bench;
}

void BM_FullRepaint(benchmark::State& state) {
  CBenchViewer& b = Bench();
  for (auto _ : state) {
    ::InvalidateRect(b.viewer->m_hWnd, nullptr, FALSE);
    ::UpdateWindow(b.viewer->m_hWnd);
  }
}
BENCHMARK(BM_FullRepaint)->Unit(benchmark::kMillisecond);

// One move of the grabbed clip by 30 pixels (back and forth), with the elements-changed notice a
// drag step sends and the viewer's relayout that follows it (the repaint is BM_FullRepaint's).
void BM_DragMoveStep(benchmark::State& state) {
  CBenchViewer& b = Bench();
  auto* track = static_cast<CTTrack*>(b.doc->GetChild(1).Get());
  CTElement* clip = track->GetChild(0).Get();
  b.doc->SelectAllElements(0);
  clip->SetSelected(1);
  const RECT r = clip->GetRect();
  const POINT grab{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
  b.doc->BeginMoveElements(clip, grab);
  int step = 0;
  int64_t changed = 0;
  for (auto _ : state) {
    const POINT at{grab.x + ((++step & 1) ? 30 : 0), grab.y};
    changed += b.doc->DragMoveElements(0, at) ? 1 : 0;
    b.doc->RelayoutMovedVolumeLines();
    CUpdateNotificationData data(CUpdateNotificationData::ElementsChanged);
    data.m_nValue = 1;
    b.doc->Notify(&data);
    b.viewer->RelayoutDocument();  // what the main frame's observer does on that notice
  }
  b.doc->SetDragging(FALSE);
  state.counters["changed"] = benchmark::Counter(double(changed), benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_DragMoveStep)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
