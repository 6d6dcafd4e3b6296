// The playback controller on a real one-clip project written with the engine: play, seek, step
// and stop, paced by the test clock.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Dib.h"
#include "EngineMediaWriter.h"
#include "KernelClock.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MXMultiLayerManager.h"
#include "MediaFrameCacheManager.h"
#include "PreviewTestProject.h"
#include "QelVideoEngine.h"
#include "UserTestDriver.h"
#include "support/TestAppContext.h"
#include "support/TestClock.h"
#include "support/TestTempFolder.h"

namespace {

constexpr int kControllerClipId = 7;
constexpr int kControllerFrames = 30;
constexpr int kControllerRangeEnd = 9;  // the play range ends at this frame
constexpr int kGreyTolerance = 3;

int ControllerGreyOf(int frame) { return 20 + 7 * frame; }

// 64x48, 30 frames at 30 fps, frame k filled with grey 20 + 7k; made once per run.
const std::string& ControllerClip() {
  static CTestTempFolder folder("orvane-playback");
  static std::string path = [] {
    std::string out = folder.File("frames.mp4");
    bool ok = testmedia::WriteVideo(out, 64, 48, kControllerFrames, [](int frame, uint8_t* bgra, int w, int h) {
      std::memset(bgra, ControllerGreyOf(frame), static_cast<size_t>(w) * h * 4);
      for (int i = 0; i < w * h; ++i) bgra[i * 4 + 3] = 255;
    });
    return ok ? out : std::string();
  }();
  return path;
}

CString ControllerU16(const std::string& s) { return CString(std::u16string(s.begin(), s.end()).c_str()); }

// The engine's option for the clip on one layer, as the document's preview builder makes it.
QELVE::QELVELayerPlayOption* ControllerOption(const std::string& file) {
  const CTimeStamp zero(0, 0, 30), length(0, kControllerFrames, 30);
  QELVE::QELVELayerPlayOption* option = QELVE::CreateLayerPlayOption();
  option->SetWidth(1920);
  option->SetHeight(1920);
  option->SetFrameRate(30);
  option->SetPixelFormat(21);
  option->SetAspectX(16);
  option->SetAspectY(9);
  option->SetBitsPerSample(16);
  option->SetChannels(2);
  option->SetSampleRate(44100);
  option->SetDuration(&length);
  QELVE::QELVELayer* layer = QELVE::CreateLayer();
  layer->SetIndex(2);
  layer->SetDuration(&length);
  QELVE::QELVECell* cell = QELVE::CreateCell();
  QELVE::QELVECellMedia* media = QELVE::CreateCellMedia();
  media->SetMediaType(QELVE::MediaVideo);
  std::u16string path(file.begin(), file.end());
  media->SetFilePath(path.c_str());
  media->SetSourceStart(&zero);
  media->SetSourceDuration(&length);
  cell->SetId(kControllerClipId);
  cell->SetStart(&zero);
  cell->SetDuration(&length);
  cell->SetCellMedia(media);
  media->Release();
  layer->SetCells({cell});
  cell->Release();
  option->SetLayers({layer});
  layer->Release();
  return option;
}

struct ControllerReport {
  CTimeStamp time;
  uint64_t clock;
  int reportFlag;
  int end;
  int grey;  // of the layer's picture when the position was reported
};

class PreviewControllerTest : public testing::Test {
 protected:
  void SetUp() override {
    // No sound device: the play clock runs on the (test) kernel clock from the first picture.
    const char* driver = std::getenv("SDL_AUDIODRIVER");
    if (driver) savedDriver = driver, hadDriver = true;
    setenv("SDL_AUDIODRIVER", "orvane-no-device", 1);
    ASSERT_FALSE(ControllerClip().empty());
    link = std::make_unique<CPreviewEngineLink>(QELVE::GetQELVedioEngine(QELVE::EngineModel::Player), true);
    controller = std::make_shared<CMXEditablePreviewController>(link.get());

    CPreviewChildDesc track;
    CPreviewClipDesc clip;
    clip.typeName = u"VIDEO";
    clip.elementId = kControllerClipId;
    clip.begin = CTimeStamp(0, 0, 30);
    clip.duration = CTimeStamp(0, kControllerFrames, 30);
    clip.isMedia = 1;
    clip.mediaId = 1;
    clip.previewSize = clip.displayPreviewSize = clip.displaySize = clip.sourceSize = MXLayerSize{64, 48};
    track.clips.push_back(clip);
    project.children = {track};
    project.rangeEnd = CTimeStamp(0, kControllerRangeEnd, 30);
    project.area = MXLayerSize{64, 48};

    CPreviewOwnerCallbacks callbacks;
    callbacks.onPosition = [](void* owner, const CTimeStamp* time, int flag, int end) {
      auto* self = static_cast<PreviewControllerTest*>(owner);
      {
        std::lock_guard<std::mutex> g(self->view.lock);
        self->reports.push_back(ControllerReport{*time, KernelClockNanoseconds(), flag, end, self->LayerGrey()});
      }
      self->view.changed.notify_all();
    };
    callbacks.onPaused = [](void* owner) { ++static_cast<PreviewControllerTest*>(owner)->pauses; };
    callbacks.onPlayStarted = [](void* owner) { ++static_cast<PreviewControllerTest*>(owner)->starts; };
    controller->SetOwnerCallbacks(callbacks, this);
    controller->SetProject(&project);
    controller->Attach(&view);

    QELVE::QELVELayerPlayOption* option = ControllerOption(ControllerClip());
    controller->SetPlayOption(option, kControllerClipId);
    option->Release();
    // Applied: the layers are rebuilt and the picture at the playhead is shown.
    ASSERT_TRUE(view.WaitFor([this] { return view.erasingInvalidations >= 1; }));
  }
  void TearDown() override {
    controller.reset();
    link.reset();
    if (hadDriver)
      setenv("SDL_AUDIODRIVER", savedDriver.c_str(), 1);
    else
      unsetenv("SDL_AUDIODRIVER");
  }

  // The grey of the clip's layer picture.
  int LayerGrey() {
    CRefHandle<CMXLayer> layer = controller->GetLayerStack()->GetLayer(MakeLayerId(0, 0));
    if (!layer) return -1;
    CDIBHandle image = layer->GetImage(0);
    if (image.IsNull() || image->GetScanLine(24) == nullptr) return -1;
    return image->GetScanLine(24)[32 * 4 + 1];
  }
  // Moves the test clock from one pacing wait to the next until done holds (checked under the
  // view's lock, which also guards the reports).
  bool DriveUntil(const std::function<bool()>& done) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (std::chrono::steady_clock::now() < deadline) {
      {
        std::lock_guard<std::mutex> g(view.lock);
        if (done()) return true;
      }
      uint64_t due = 0, waits = 0;
      if (!controller->GetPacingWait(due, waits) || waits == lastPacingWait) {
        std::this_thread::yield();
        continue;
      }
      lastPacingWait = waits;
      KernelClockAdvanceTo(due);
    }
    return false;
  }
  // Drives play until the end is reported and playback has paused there: the pacing thread
  // reports the end first and pauses after it.
  bool DriveToTheEnd() {
    return DriveUntil([this] { return !reports.empty() && reports.back().end && controller->IsPaused(); });
  }
  // Waits until the pacing thread waits (paused, on the frozen clock) and remembers that wait, so
  // that DriveUntil moves the clock only for the waits play begins.
  void MarkPacingWait() {
    uint64_t due = 0, waits = 0;
    while (!controller->GetPacingWait(due, waits)) std::this_thread::yield();
    lastPacingWait = waits;
  }
  // Runs a request and waits for the picture it presents.
  void PresentAfter(const std::function<void()>& request) {
    int before = view.Invalidations();
    request();
    ASSERT_TRUE(view.WaitFor([&] { return view.invalidations > before; }));
  }

  CTestClock clock;
  CPreviewTestProject project;
  CPreviewTestView view;
  std::unique_ptr<CPreviewEngineLink> link;
  std::shared_ptr<CMXEditablePreviewController> controller;  // shared with a canvas view
  std::vector<ControllerReport> reports;
  std::atomic<int> pauses{0}, starts{0};
  std::string savedDriver;
  bool hadDriver = false;
  uint64_t lastPacingWait = 0;
};

TEST_F(PreviewControllerTest, PlayPresentsEveryPictureInOrderWhenItIsDueAndPausesAtTheEnd) {
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(0), kGreyTolerance) << "the option shows the picture at the playhead";
  EXPECT_TRUE(controller->GetLayerStack()->GetLayer(MakeLayerId(0, 0))->IsSelected());

  CTestClock::Advance(11);  // play starts between two of the pacing thread's waits
  MarkPacingWait();
  const uint64_t started = KernelClockNanoseconds();
  controller->Play();
  EXPECT_EQ(controller->IsPaused(), 0);
  EXPECT_EQ(starts, 1);
  ASSERT_TRUE(DriveToTheEnd());
  std::lock_guard<std::mutex> g(view.lock);
  ASSERT_FALSE(reports.empty());
  ASSERT_TRUE(reports.back().end);
  // Decoding resumed one frame past the playhead, whose picture was already on screen.
  ASSERT_EQ(reports.size(), static_cast<size_t>(kControllerRangeEnd));
  const double period = 1.0 / 30.0;
  for (size_t i = 0; i < reports.size(); ++i) {
    const int frame = static_cast<int>(i) + 1;
    EXPECT_EQ(reports[i].time.seconds, 0);
    EXPECT_EQ(reports[i].time.frame, frame);
    EXPECT_EQ(reports[i].end, i + 1 == reports.size() ? 1 : 0);
    EXPECT_EQ(reports[i].reportFlag, 1);
    // The clock started at the first played picture: picture k is due (k - 1) periods later and
    // shown then, not at a later pass of a pacing tick of its own.
    const double shownAt = static_cast<double>(reports[i].clock - started) / 1e9;
    EXPECT_GE(shownAt, (frame - 1) * period - 1e-6) << frame;
    EXPECT_LT(shownAt, (frame - 1) * period + 0.001) << frame << ": shown when due";
  }
  EXPECT_EQ(controller->IsPaused(), 1);
  EXPECT_EQ(pauses, 1);
  EXPECT_TRUE(controller->IsDecoding()) << "the decoders stay, idle, for the next play";
}

TEST_F(PreviewControllerTest, TheClipsOwnEndEndsPlaybackOnItsLastPicture) {
  // The range ends where the clip does: the engine has no picture at the end time itself.
  {
    std::lock_guard<std::mutex> g(project.lock);
    project.rangeEnd = CTimeStamp(1, 0, 30);
  }
  project.SetPlayhead(CTimeStamp(0, 25, 30));
  MarkPacingWait();
  controller->Play();
  ASSERT_TRUE(DriveToTheEnd());
  std::lock_guard<std::mutex> g(view.lock);
  std::vector<int> frames;
  for (const ControllerReport& r : reports) frames.push_back(r.time.ToFrames());
  EXPECT_EQ(frames, (std::vector<int>{26, 27, 28, 29, 30})) << "the end reported at the end time";
  EXPECT_NEAR(reports.back().grey, ControllerGreyOf(kControllerFrames - 1), kGreyTolerance) << "the last picture stays";
  EXPECT_EQ(controller->IsPaused(), 1);
}

// With the playhead at the range's end, where playback stops, a seek there and a new option (which
// builds the layers anew, black until their first picture) both show the last picture: the engine
// has none at the end time itself.
TEST_F(PreviewControllerTest, AtTheEndOfTheRangeTheLastPictureIsShown) {
  {
    std::lock_guard<std::mutex> g(project.lock);
    project.rangeEnd = CTimeStamp(1, 0, 30);
  }
  const CTimeStamp end(1, 0, 30);
  for (const bool newOption : {false, true}) {
    SCOPED_TRACE(newOption ? "a new option" : "a seek");
    PresentAfter([&] { controller->SeekTo(CTimeStamp(0, 5, 30)); });
    ASSERT_NEAR(LayerGrey(), ControllerGreyOf(5), kGreyTolerance);
    project.SetPlayhead(end);
    if (newOption) {
      const int before = view.erasingInvalidations;
      QELVE::QELVELayerPlayOption* option = ControllerOption(ControllerClip());
      controller->SetPlayOption(option, -1);
      option->Release();
      ASSERT_TRUE(view.WaitFor([&] { return view.erasingInvalidations > before; }));
    } else {
      PresentAfter([&] { controller->SeekTo(end); });
    }
    EXPECT_NEAR(LayerGrey(), ControllerGreyOf(kControllerFrames - 1), kGreyTolerance);
    EXPECT_EQ(controller->IsPaused(), 1);
  }
}

TEST_F(PreviewControllerTest, PlayRightAfterANewOptionDecodesOnFromThePlayhead) {
  MarkPacingWait();
  controller->Play();
  ASSERT_TRUE(DriveUntil([this] { return reports.size() >= 2; }));
  controller->StopAndClear();  // idle: no decode run, nothing left to re-seek
  EXPECT_FALSE(controller->IsDecoding());
  project.SetPlayhead(CTimeStamp(0, 4, 30));
  {
    std::lock_guard<std::mutex> g(view.lock);
    reports.clear();
  }
  QELVE::QELVELayerPlayOption* option = ControllerOption(ControllerClip());
  controller->SetPlayOption(option, -1);
  option->Release();
  MarkPacingWait();
  // Play applies the option itself (unless the option thread took it first): the engine starts it
  // afresh, so decoding runs again from the playhead.
  controller->Play();
  EXPECT_TRUE(controller->IsDecoding());
  ASSERT_TRUE(DriveToTheEnd());
  std::lock_guard<std::mutex> g(view.lock);
  std::vector<int> frames;
  for (const ControllerReport& r : reports) frames.push_back(r.time.ToFrames());
  EXPECT_EQ(frames, (std::vector<int>{5, 6, 7, 8, kControllerRangeEnd}));
}

TEST_F(PreviewControllerTest, SeekAndStepsLandOnTheRightPicture) {
  PresentAfter([&] { controller->SeekTo(CTimeStamp(0, 5, 30)); });
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(5), kGreyTolerance);

  // Forward shows the next picture of the engine without a seek.
  project.SetPlayhead(CTimeStamp(0, 6, 30));
  PresentAfter([&] { controller->StepForward(); });
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(6), kGreyTolerance);

  // Backward always seeks to the playhead.
  project.SetPlayhead(CTimeStamp(0, 3, 30));
  PresentAfter([&] { controller->StepBackward(); });
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(3), kGreyTolerance);

  project.SetPlayhead(CTimeStamp(0, 8, 30));
  PresentAfter([&] { controller->ShowPlayhead(); });
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(8), kGreyTolerance);
  EXPECT_EQ(controller->IsPaused(), 1);
  EXPECT_FALSE(controller->IsDecoding()) << "single pictures need no decode run";
}

TEST_F(PreviewControllerTest, LatePicturesAreDroppedAndEarlyOnesWait) {
  // Play prefills every remaining picture (1 to 29), starts the clock at 1 and shows picture 1 at
  // once.
  controller->Play();
  ASSERT_TRUE(view.WaitFor([this] { return !reports.empty(); }));
  controller->Pause();
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(1), kGreyTolerance);
  // The next picture is not due yet: nothing changes.
  EXPECT_TRUE(controller->PresentFrame(0, 1));
  EXPECT_EQ(controller->GetVideoQueueSize(), static_cast<size_t>(kControllerFrames - 2));
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(1), kGreyTolerance);
  // A second later pictures more than 0.3 s late are dropped while more than 10 are queued; the
  // oldest of the last 10 is shown though it is late too.
  CTestClock::Advance(1000);
  EXPECT_TRUE(controller->PresentFrame(0, 1));
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(20), kGreyTolerance);
  EXPECT_EQ(controller->GetVideoQueueSize(), 9u);
}

TEST_F(PreviewControllerTest, ANewOptionWhilePlayingPausesShowsThePlayheadAndPlayResumesAfterIt) {
  MarkPacingWait();
  controller->Play();
  ASSERT_TRUE(DriveUntil([this] { return reports.size() >= 3; }));
  project.SetPlayhead(CTimeStamp(0, 5, 30));
  QELVE::QELVELayerPlayOption* option = ControllerOption(ControllerClip());
  controller->SetPlayOption(option, -1);
  option->Release();
  ASSERT_TRUE(view.WaitFor([this] { return view.erasingInvalidations >= 2; }));
  EXPECT_EQ(controller->IsPaused(), 1);
  EXPECT_EQ(pauses, 1);
  EXPECT_FALSE(controller->IsDecoding());
  EXPECT_NEAR(LayerGrey(), ControllerGreyOf(5), kGreyTolerance);

  {
    std::lock_guard<std::mutex> g(view.lock);
    reports.clear();
  }
  MarkPacingWait();
  controller->Play();
  ASSERT_TRUE(DriveUntil([this] { return !reports.empty(); }));
  std::lock_guard<std::mutex> g(view.lock);
  EXPECT_EQ(reports.front().time.frame, 6) << "decoding resumes one frame past the playhead";
}

TEST(PreviewEngineLinkInstance, StartMakesOneLinkInTheContextAndShutdownEndsIt) {
  EXPECT_FALSE(CPreviewEngineLink::Start()) << "no context to hold it";
  EXPECT_EQ(CPreviewEngineLink::GetInstance(), nullptr);
  CTestAppContext context;
  EXPECT_TRUE(CPreviewEngineLink::Start());
  CPreviewEngineLink* link = CPreviewEngineLink::GetInstance();
  ASSERT_NE(link, nullptr);
  EXPECT_EQ(context.Get(AppPreviewEngineLink).get(), link);
  EXPECT_TRUE(CPreviewEngineLink::Start());
  EXPECT_EQ(CPreviewEngineLink::GetInstance(), link);
  CTimeStamp zero(0, 0, 30);
  EXPECT_FALSE(link->Seek(&zero)) << "no option is playing";
  // A controller made meanwhile plays through the link and keeps it past the Shutdown.
  auto controller = std::make_shared<CMXEditablePreviewController>();
  EXPECT_TRUE(CPreviewEngineLink::Shutdown());
  EXPECT_EQ(CPreviewEngineLink::GetInstance(), nullptr);
  EXPECT_TRUE(CPreviewEngineLink::Shutdown());
  const CTimeStamp length(2, 0, 30);
  EXPECT_TRUE(controller->SetPlayLength(&length)) << "the player is still there";
}

TEST_F(PreviewControllerTest, AClickOnTheCanvasWhilePlayingPauses) {
  CWnd host;
  ASSERT_TRUE(host.CreateEx(0, AfxRegisterWndClass(0), u"Canvas", WS_POPUP | WS_VISIBLE, CRect(0, 0, 200, 200), nullptr, 0));
  auto* canvas = new CMXEditablePreviewWnd(controller);
  ASSERT_TRUE(canvas->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, CRect(0, 0, 160, 120), &host, 1));
  MarkPacingWait();
  controller->Play();
  ASSERT_TRUE(DriveUntil([this] { return reports.size() >= 2; }));
  ASSERT_EQ(controller->IsPaused(), 0);

  CPoint p(80, 60);
  canvas->ClientToScreen(&p);
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(controller->IsPaused(), 1);
  EXPECT_EQ(pauses, 1);
  // A second click while paused changes nothing.
  CUserTestDriver::Click(p.x, p.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(pauses, 1);
  canvas->DestroyWindow();
  delete canvas;
  host.DestroyWindow();
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::ResetInput();
}

TEST_F(PreviewControllerTest, ShutdownJoinsEveryThreadAndMayRunTwice) {
  controller->Play();
  EXPECT_TRUE(controller->HasWorkerThreads());
  EXPECT_TRUE(controller->IsDecoding());
  controller->Shutdown();
  EXPECT_FALSE(controller->HasWorkerThreads());
  EXPECT_EQ(controller->GetVideoQueueSize(), 0u);
  EXPECT_EQ(controller->GetLayerStack()->CountGroups(), 0);
  controller->Shutdown();
  EXPECT_FALSE(controller->HasWorkerThreads());
}

TEST_F(PreviewControllerTest, PlayAtTheEndOfTheRangeStartsOverAndReportsTheStart) {
  project.SetPlayhead(CTimeStamp(0, kControllerRangeEnd, 30));
  controller->Play();
  {
    std::lock_guard<std::mutex> g(view.lock);
    ASSERT_FALSE(reports.empty());
    EXPECT_EQ(reports.front().time.seconds, 0);
    EXPECT_EQ(reports.front().time.frame, 0);
    EXPECT_EQ(reports.front().end, 1);
    EXPECT_NEAR(reports.front().grey, ControllerGreyOf(0), kGreyTolerance) << "the range start is shown";
  }
  controller->Pause();
  EXPECT_EQ(controller->IsPaused(), 1);
}

TEST(PreviewEngineLinkPrefetch, TheFramesBesideATransitionReachTheCache) {
  struct Case {
    CTimeStamp end, want;
  } cases[] = {{CTimeStamp(0, 5, 30), CTimeStamp(0, 4, 30)},
               {CTimeStamp(1, 0, 30), CTimeStamp(0, 29, 30)},
               {CTimeStamp(2, 0, 60), CTimeStamp(1, 29, 30)},
               {CTimeStamp(3, 0, 25), CTimeStamp(2, 24, 25)}};
  for (const Case& c : cases) {
    CTimeStamp t = CPreviewEngineLink::LastFrameBefore(c.end);
    EXPECT_EQ(t.seconds, c.want.seconds) << c.end.seconds;
    EXPECT_EQ(t.frame, c.want.frame) << c.end.seconds;
    EXPECT_EQ(t.rate, c.want.rate) << c.end.seconds;
  }

  ASSERT_FALSE(ControllerClip().empty());
  CPreviewTestProject media;
  media.mediaPaths[1] = ControllerU16(ControllerClip());
  media.mediaTypes[1] = 1;
  CPreviewEngineLink link;
  CMediaFrameCacheManager cache(1073741824.0);
  cache.SetDecodeSources(&media, &link);
  struct Told {
    std::mutex lock;
    std::condition_variable cv;
    int count = 0;
  } told;
  link.SetFrameCache(&cache, [](void* user) {
    auto* t = static_cast<Told*>(user);
    {
      std::lock_guard<std::mutex> g(t->lock);
      ++t->count;
    }
    t->cv.notify_all();
  }, &told);

  auto* clips = new std::vector<CTransitionPrefetchClip>(2);
  (*clips)[0].beginNeighbour = CPrefetchNeighbour{1, 0, 1, CTimeStamp(0, 0, 30), CTimeStamp(0, 6, 30), MXLayerSize{64, 48}};
  (*clips)[1].endNeighbour = CPrefetchNeighbour{1, 0, 1, CTimeStamp(0, 2, 30), CTimeStamp(0, 9, 30), MXLayerSize{64, 48}};
  (*clips)[1].beginNeighbour = CPrefetchNeighbour{1, 0, 99, CTimeStamp(0, 0, 30), CTimeStamp(0, 9, 30), MXLayerSize{64, 48}};
  link.StartTransitionFramePrefetch(clips);
  link.WaitTransitionFramePrefetch();
  EXPECT_EQ(told.count, 2) << "the unknown media fails quietly";
  CDIBHandle last, first;
  ASSERT_TRUE(cache.GetFrame(MakeFrameCacheKey(1, CTimeStamp(0, 5, 30)), last, 1));
  ASSERT_TRUE(cache.GetFrame(MakeFrameCacheKey(1, CTimeStamp(0, 2, 30)), first, 1));
  EXPECT_NEAR(last->GetScanLine(24)[32 * 4 + 1], ControllerGreyOf(5), kGreyTolerance);
  EXPECT_NEAR(first->GetScanLine(24)[32 * 4 + 1], ControllerGreyOf(2), kGreyTolerance);
}

}  // namespace
