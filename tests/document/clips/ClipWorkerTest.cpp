// The clips' background workers on real small files written by the engine: the thumbnail frame
// worker filling the preview's frame cache, the waveform worker's posts, and clips removed while
// their worker runs.
#include <chrono>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "ClipTestSupport.h"
#include "Dib.h"
#include "DibFactory.h"
#include "EngineMediaWriter.h"
#include "FrameRequestQueue.h"
#include "MediaFrameCacheAdapter.h"
#include "MediaFrameCacheManager.h"
#include "PreviewDocument.h"
#include "PreviewEngineLink.h"
#include "AppServices.h"
#include "Viewer.h"
#include "support/TestClock.h"

namespace {

CString ClipWorkerU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// 64 x 48, one second at 30 fps: left half dark, right half light.
const std::string& ClipWorkerVideo() {
  static std::string path = [] {
    const std::string out = testing::TempDir() + "clip_worker_video.mp4";
    return testmedia::WriteVideo(out, 64, 48, 30, testmedia::HalvesPainter(30, 220)) ? out : std::string();
  }();
  return path;
}

const std::string& ClipWorkerTone() {
  static std::string path = [] {
    const std::string out = testing::TempDir() + "clip_worker_tone.wav";
    return testmedia::WriteToneWav(out, 2.0, 440.0, 0.5) ? out : std::string();
  }();
  return path;
}

// A message-only window that records what the workers post to it.
class CClipWorkerWindow {
 public:
  CClipWorkerWindow() {
    static bool registered = false;
    if (!registered) {
      WNDCLASSW wc{};
      wc.lpfnWndProc = &CClipWorkerWindow::Proc;
      wc.lpszClassName = u"ClipWorkerTestWindow";
      RegisterClassW(&wc);
      registered = true;
    }
    m_hWnd = CreateWindowExW(0, u"ClipWorkerTestWindow", u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    SetWindowLongPtrW(m_hWnd, GWLP_USERDATA, LONG_PTR(this));
  }
  ~CClipWorkerWindow() { DestroyWindow(m_hWnd); }
  CClipWorkerWindow(const CClipWorkerWindow&) = delete;
  CClipWorkerWindow& operator=(const CClipWorkerWindow&) = delete;

  // Dispatches posted messages until the condition holds; false after a generous deadline.
  bool PumpUntil(const std::function<bool()>& condition) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      if (condition()) return true;
      if (std::chrono::steady_clock::now() > deadline) return false;
      MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
  }
  bool Heard(UINT message, WPARAM wParam) const {
    for (const MSG& m : posts)
      if (m.message == message && m.wParam == wParam) return true;
    return false;
  }

  HWND m_hWnd = nullptr;
  std::vector<MSG> posts;

 private:
  static LRESULT CALLBACK Proc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = reinterpret_cast<CClipWorkerWindow*>(GetWindowLongPtrW(hWnd, GWLP_USERDATA));
    if (self && (message == WM_MX_FRAMES_CACHED || message == WM_MX_AUDIO_LEVELS_READY)) {
      MSG m{};
      m.message = message;
      m.wParam = wParam;
      m.lParam = lParam;
      self->posts.push_back(m);
      return 0;
    }
    return DefWindowProcW(hWnd, message, wParam, lParam);
  }
};

// Where the frame cache finds the files of the bin's items.
class CClipWorkerPreviewDocument : public IPreviewDocument {
 public:
  std::map<int, CString> videos;
  CString GetMediaFilePath(int index) override {
    auto it = videos.find(index);
    return it == videos.end() ? CString() : it->second;
  }
  int32_t GetMediaType(int index) override { return videos.count(index) ? 1 : 0; }
  int32_t GetMediaRotation(int) override { return 0; }
  CTimeStamp GetPlayheadTime() override { return CTimeStamp(); }
  bool IsCaptionShownAt(int, const CTimeStamp&) override { return false; }
  void UpdateImageRotation(int, float, float) override {}
  void UpdateImageTransform(int, const MXLayerMatrix&, const MXLayerMatrix&) override {}
};

class CClipWorkerViewer : public CTestViewer {
 public:
  HWND GetViewerWindow() override { return window; }
  void Redraw(const RECT&) override { ++redraws; }
  void RelayoutDocument() override { ++relayouts; }
  HWND window = nullptr;
  int redraws = 0, relayouts = 0;
};

class ClipWorkerTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    ASSERT_FALSE(ClipWorkerVideo().empty());
    CDIBFactory::CreateInstance();  // the frame cache makes its pictures through it
    cache = std::make_shared<CMediaFrameCacheManager>(1073741824.0);
    cache->SetDecodeSources(&previewDoc, &engineLink);
    bin()->SetFrameCache(std::make_shared<CMediaFrameCacheAdapter>(cache));
    auto worker = std::make_unique<CFrameRequestQueue>();
    queue = worker.get();
    ASSERT_TRUE(queue->Start(bin()));
    queue->SetNotifyWindow(window.m_hWnd);
    bin()->SetFrameRequestWorker(std::move(worker));
    viewer.window = window.m_hWnd;
    doc->SetViewer(&viewer);
  }
  void TearDown() override {
    // The worker reads the preview document and the engine link, which go with the fixture.
    bin()->StopWorkers();
    ClipTest::TearDown();
  }
  CMediaInfoManager* bin() { return doc->GetMediaInfoManager(); }
  // A probed item of the real video under the id.
  void AddVideoItem(int id) {
    CRefHandle<CMediaInfo> item(new CVideoInfo(ClipWorkerU16(ClipWorkerVideo())));
    item->SetMediaId(id);
    ASSERT_TRUE(item->Probe());
    item->SetState(CMediaInfo::StateReady);
    bin()->AddItems({item});
    previewDoc.videos[id] = ClipWorkerU16(ClipWorkerVideo());
  }

  CClipWorkerWindow window;
  CClipWorkerPreviewDocument previewDoc;
  CPreviewEngineLink engineLink;
  CClipWorkerViewer viewer;
  std::shared_ptr<CMediaFrameCacheManager> cache;
  CFrameRequestQueue* queue = nullptr;
};

}  // namespace

TEST_F(ClipWorkerTest, AClipOnTheTrackGetsItsInPointFrameCachedAndIsTold) {
  AddVideoItem(50);
  // Joining the track asks for the frame at the in-point.
  CTElement* video = Clip(50, Sec(0), Sec(0, 20), Sec(0, 10), Sec(0, 30));
  const auto id = WPARAM(video->GetId());
  ASSERT_TRUE(window.PumpUntil([&] { return window.Heard(WM_MX_FRAMES_CACHED, id); }));
  CDIBHandle frame;
  ASSERT_TRUE(cache->GetFrame(MakeFrameCacheKey(50, Sec(0, 10)), frame, 1));
  ASSERT_FALSE(frame.IsNull());
  const int y = frame->GetHeight() / 2;
  EXPECT_LT(frame->GetPixelColor(frame->GetWidth() / 8, y).rgbGreen, 90);
  EXPECT_GT(frame->GetPixelColor(frame->GetWidth() * 7 / 8, y).rgbGreen, 170);

  // The frame becomes the clip's thumbnail; a clip added at the same in-point shows it at once.
  auto* shown = static_cast<CTVideo*>(video);
  EXPECT_EQ(shown->GetFrameThumbnail(), nullptr);
  ASSERT_EQ(shown->RefreshThumbnail(), 1);
  ASSERT_NE(shown->GetFrameThumbnail(), nullptr);
  {
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, shown->GetFrameThumbnail());
    EXPECT_LT(GetGValue(GetPixel(mem, frame->GetWidth() / 8, y)), 90);
    EXPECT_GT(GetGValue(GetPixel(mem, frame->GetWidth() * 7 / 8, y)), 170);
    SelectObject(mem, old);
    DeleteDC(mem);
  }
  auto* twin = static_cast<CTVideo*>(Clip(50, Sec(1), Sec(1, 20), Sec(0, 10), Sec(0, 30)));
  EXPECT_NE(twin->GetFrameThumbnail(), nullptr);
  EXPECT_EQ(queue->GetCount(), 0) << "a cached frame is not asked for again";

  // A frame already cached is still reported; a frame that cannot be decoded is not, and the
  // next request is served after it.
  window.posts.clear();
  EXPECT_TRUE(queue->Push(50, Sec(0, 10), SIZE{120, 90}, 7001, 0));
  EXPECT_TRUE(queue->Push(99, Sec(0, 10), SIZE{120, 90}, 7002, 0));  // no such item
  EXPECT_TRUE(queue->Push(-1, Sec(0, 10), SIZE{120, 90}, 7003, 0));  // cannot be keyed
  EXPECT_TRUE(queue->Push(50, Sec(0, 20), SIZE{120, 90}, 7004, 0));
  ASSERT_TRUE(window.PumpUntil([&] { return window.Heard(WM_MX_FRAMES_CACHED, 7004); }));
  EXPECT_TRUE(window.Heard(WM_MX_FRAMES_CACHED, 7001));
  EXPECT_FALSE(window.Heard(WM_MX_FRAMES_CACHED, 7002));
  EXPECT_FALSE(window.Heard(WM_MX_FRAMES_CACHED, 7003));
  EXPECT_TRUE(cache->Contains(MakeFrameCacheKey(50, Sec(0, 20))));
}

TEST_F(ClipTest, ANewProjectsBinCachesThumbnailFramesAndTellsTheMainWindow) {
  ASSERT_FALSE(ClipWorkerVideo().empty());
  CDIBFactory::CreateInstance();
  CClipWorkerWindow mainWindow;
  m_app.SetValue(AppMainWindow, mainWindow.m_hWnd);
  CTDocument fresh(nullptr);
  fresh.InitNew();  // the bin comes with its thumbnail cache and frame worker
  CMediaInfoManager* bin = fresh.GetMediaInfoManager();
  ASSERT_NE(bin->GetFrameCache(), nullptr);
  CRefHandle<CMediaInfo> item(new CVideoInfo(ClipWorkerU16(ClipWorkerVideo())));
  ASSERT_TRUE(item->Probe());
  item->SetMediaId(60);
  item->SetState(CMediaInfo::StateReady);
  bin->AddItems({item});
  CTElementHandle clip;
  CTTrack* target = fresh.GetTrack(1);
  fresh.CreateElement(clip, target, 60);
  clip->SetBegin(Sec(0));
  clip->SetEnd(Sec(0, 20));
  clip->SetInternalBegin(Sec(0, 10));
  clip->SetInternalEnd(Sec(0, 30));
  target->AddChild(clip);  // joining the track asks for the frame at the in-point
  const auto id = WPARAM(clip->GetId());
  ASSERT_TRUE(mainWindow.PumpUntil([&] { return mainWindow.Heard(WM_MX_FRAMES_CACHED, id); }));
  CDIBHandle frame;
  ASSERT_TRUE(bin->GetFrameCache()->GetFrame(MakeFrameCacheKey(60, Sec(0, 10)), frame));
  EXPECT_FALSE(frame.IsNull());
  bin->StopWorkers();
}

TEST_F(ClipWorkerTest, AClipRemovedBeforeItsFrameIsReadyIsOnlyNamedByItsId) {
  AddVideoItem(51);
  CTElement* video = Clip(51, Sec(0), Sec(0, 20), Sec(0, 5), Sec(0, 25));
  const int32_t id = video->GetId();
  Remove(video);  // the last handle: the clip is freed while its request waits or decodes
  ASSERT_TRUE(window.PumpUntil([&] { return window.Heard(WM_MX_FRAMES_CACHED, WPARAM(id)); }));
  EXPECT_FALSE(doc->FindElementById(id));
  EXPECT_TRUE(cache->Contains(MakeFrameCacheKey(51, Sec(0, 5))));
}

TEST_F(ClipWorkerTest, AStoppedQueueDiscardsWaitingAndLaterRequests) {
  for (int i = 0; i < 8; ++i) queue->Push(52, Sec(0, i), SIZE{120, 90}, 7100 + i, 0);
  queue->Stop();
  EXPECT_FALSE(queue->IsActive());
  EXPECT_EQ(queue->GetCount(), 0);
  EXPECT_FALSE(queue->Push(52, Sec(0, 1), SIZE{120, 90}, 7200, 0));
  EXPECT_FALSE(queue->Start(bin())) << "a stopped queue is not started again";
  queue->Stop();  // a second stop returns at once

  CFrameRequestQueue never;
  EXPECT_FALSE(never.Push(52, Sec(0, 1), SIZE{120, 90}, 7300, 0)) << "not started: nothing is queued";
  never.Stop();
}

// The bin's workers pause 10 ms of the kernel clock between looks at their lines, so a test's
// clock paces them, and each Stop ends that pause at once, also on a clock that does not move.
TEST_F(ClipWorkerTest, TheBinsWorkersPauseOnTheKernelClockAndStopEndsThePause) {
  AddVideoItem(53);
  CTestClock clock;
  // A stop that needs the clock to move is let go by moving it, and fails the test.
  auto stopsAtOnce = [](const std::function<void()>& stop) {
    std::future<void> stopping = std::async(std::launch::async, stop);
    const bool ended = stopping.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    while (stopping.wait_for(std::chrono::milliseconds(1)) != std::future_status::ready) CTestClock::Advance(10);
    return ended;
  };
  EXPECT_TRUE(stopsAtOnce([this] { bin()->GetDecodeQueue()->Stop(); })) << "the decode queue";
  EXPECT_TRUE(stopsAtOnce([this] { bin()->GetAudioDecodeService()->Stop(); })) << "the sound level service";
  // The frame worker is the one left pausing: its pause begun on real time ends, and the next is
  // a wait on the test clock, during which a request waits in line.
  CTestClock::Advance(10);
  const ULONGLONG due = KernelClockNextTimedWait(10000);
  ASSERT_EQ(due, KernelClockNanoseconds() + 10000000ull) << "the frame worker pauses on the kernel clock";
  ASSERT_TRUE(queue->Push(53, Sec(0, 3), SIZE{120, 90}, 7400, 0));
  EXPECT_EQ(queue->GetCount(), 1);
  ASSERT_TRUE(CTestClock::AdvanceToNextWait());
  ASSERT_TRUE(window.PumpUntil([&] { return window.Heard(WM_MX_FRAMES_CACHED, 7400); }));
  EXPECT_EQ(queue->GetCount(), 0);
  ASSERT_NE(KernelClockNextTimedWait(10000), 0u);  // pausing again
  EXPECT_TRUE(stopsAtOnce([this] { queue->Stop(); })) << "the frame worker";
}

TEST_F(ClipWorkerTest, TheWaveformWorkerPostsTheClipsIdToTheViewer) {
  ASSERT_FALSE(ClipWorkerTone().empty());
  CRefHandle<CMediaInfo> item(new CAudioInfo(ClipWorkerU16(ClipWorkerTone())));
  item->SetMediaId(53);
  ASSERT_TRUE(item->Probe());
  bin()->AddItems({item});
  auto* audio = static_cast<CTAudio*>(Clip(53, Sec(0), Sec(2), Sec(0), Sec(2)));
  ASSERT_TRUE(audio->HasWaveformThread());
  static_cast<CAudioInfo*>(item.Get())->DecodeWaveform(nullptr);
  const auto id = WPARAM(audio->GetId());
  ASSERT_TRUE(window.PumpUntil([&] { return audio->AreLevelsComplete() && window.Heard(WM_MX_AUDIO_LEVELS_READY, id); }));
  for (const MSG& m : window.posts) {
    if (m.message != WM_MX_AUDIO_LEVELS_READY) continue;
    EXPECT_EQ(uint32_t(m.lParam), doc->GetCreationTick());
  }
}

TEST_F(ClipWorkerTest, TakingAClipOffItsTrackStopsItsWaveformWorker) {
  ASSERT_FALSE(ClipWorkerTone().empty());
  CRefHandle<CMediaInfo> item(new CAudioInfo(ClipWorkerU16(ClipWorkerTone())));
  item->SetMediaId(54);
  ASSERT_TRUE(item->Probe());
  bin()->AddItems({item});
  CTElementHandle kept = doc->FindElementById(Clip(54, Sec(0), Sec(2), Sec(0), Sec(2))->GetId());
  auto* audio = static_cast<CTAudio*>(kept.Get());
  ASSERT_TRUE(audio->HasWaveformThread());
  Remove(audio);  // an undo entry still holds the clip
  EXPECT_FALSE(audio->HasWaveformThread());
  track->AddChild(kept);  // put back: it follows the analysis again
  EXPECT_TRUE(audio->HasWaveformThread());
}

TEST_F(ClipWorkerTest, AFinishedDecodeRefreshesTheClipsOfItsFileOnly) {
  // Placed while the item is still being read: no frame is asked for yet.
  CRefHandle<CMediaInfo> item(new CVideoInfo(ClipWorkerU16(ClipWorkerVideo())));
  item->SetMediaId(52);
  ASSERT_TRUE(item->Probe());
  item->SetState(CMediaInfo::StateValidating);
  bin()->AddItems({item});
  previewDoc.videos[52] = ClipWorkerU16(ClipWorkerVideo());
  auto* video = static_cast<CTVideo*>(Clip(52, Sec(0), Sec(0, 20), Sec(0, 10), Sec(0, 30)));
  EXPECT_EQ(queue->GetCount(), 0);

  item->SetState(CMediaInfo::StateReady);
  doc->RefreshMediaClips(u"/elsewhere/other.mp4");
  EXPECT_EQ(viewer.relayouts, 0);
  EXPECT_EQ(viewer.redraws, 0);

  doc->RefreshMediaClips(item->GetFilePath());
  EXPECT_EQ(viewer.relayouts, 1);
  EXPECT_EQ(viewer.redraws, 1);
  const auto id = WPARAM(video->GetId());
  ASSERT_TRUE(window.PumpUntil([&] { return window.Heard(WM_MX_FRAMES_CACHED, id); }));
  EXPECT_EQ(video->RefreshThumbnail(), 1);
}
