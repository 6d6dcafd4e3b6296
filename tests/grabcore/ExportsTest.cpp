// The exports, the state word and the record thread's pacing, through Grabcore.so loaded by
// name, on the test clock and the headless screen.
#include <sys/stat.h>

#include <cctype>
#include <cmath>

#include "GrabcoreHost.h"
#include "KernelExtras.h"
#include "Vfw.h"

namespace {

class GrabcoreExports : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host.Loaded()); }
  // Records `frames` frames through the counting encoder and stops.
  void Record(int frames) {
    host.settings.m_pEncoder = &encoder;
    host.Init(&host.settings);
    host.Start();
    ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= (size_t)frames; }));
    host.StopAndWait();
  }
  CTestClock clock;
  CGrabcoreHost host;
  CCountingEncoder encoder;
};

TEST_F(GrabcoreExports, EveryExportAnswersZeroBeforeInit) {
  HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(host.SetProgress(window), nullptr);  // ignored without a recorder
  EXPECT_EQ(host.Start(), 0);
  EXPECT_EQ(host.Pause(), 0);
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(host.Wait(), 0);
  EXPECT_EQ(host.Merge(), 0);
  EXPECT_EQ(host.Free(), 0);
  CompressorList list{};
  EXPECT_EQ(host.GetList(&list), 0);
  EXPECT_EQ(host.video.m_nState.load(), kRecordIdle);
  EXPECT_EQ(host.SetProgress(nullptr), nullptr);
}

TEST_F(GrabcoreExports, PauseTogglesOnlyRecordingAndPaused) {
  host.Region(0, 0, 64, 48, 30);
  host.Init(&host.settings);
  struct Case {
    int32_t before;
    int pauses;
    int32_t after;
  } cases[] = {{kRecordIdle, 1, kRecordIdle}, {kRecordRunning, 1, kRecordPaused}, {kRecordPaused, 1, kRecordRunning},
               {kRecordStop, 1, kRecordStop},  {kRecordRunning, 2, kRecordRunning}};
  for (const Case& c : cases) {
    host.video.m_nState = c.before;
    for (int i = 0; i < c.pauses; ++i) EXPECT_EQ(host.Pause(), kGrabcoreSuccess);
    EXPECT_EQ(host.video.m_nState.load(), c.after) << "from " << c.before << ", " << c.pauses << " pauses";
  }
  host.video.m_nState = kRecordIdle;
  EXPECT_EQ(host.Stop(), 0);
  EXPECT_EQ(host.video.m_nState.load(), kRecordStop);
  // A receiver is kept once a recorder exists.
  HWND window = reinterpret_cast<HWND>(static_cast<ULONG_PTR>(0x1234));
  EXPECT_EQ(host.SetProgress(window), window);
  EXPECT_EQ(host.Wait(), 0);  // the thread never started: no wait
  EXPECT_EQ(host.Free(), 0);
}

TEST_F(GrabcoreExports, StopBeforeStartEndsWithoutAFrameOnBothPaths) {
  for (int useEncoder : {1, 0}) {
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    CCountingEncoder e;
    h.settings.m_bUseEncoder = useEncoder;
    h.settings.m_pEncoder = &e;
    h.Region(0, 0, 64, 48, 30);
    h.video.m_nAviInterval = 5;
    h.video.m_nAviScale = 1;
    h.video.m_nAviRate = 200;
    h.Init(&h.settings);
    h.Stop();
    h.Start();
    // The thread never waits on the clock: the wait returns as soon as it has ended.
    EXPECT_EQ(h.Wait(), 0);
    EXPECT_EQ(h.video.m_nState.load(), kRecordStop);
    EXPECT_EQ(e.FrameCount(), 0u) << useEncoder;
    EXPECT_EQ(e.m_finishes.load(), 0) << useEncoder;
    EXPECT_EQ(e.m_refs.load(), useEncoder ? 0 : 1) << "the encoder path releases the block's reference";
    if (!useEncoder) {
      // The AVI file holds its header and no frame.
      PAVISTREAM stream = nullptr;
      ASSERT_EQ(AVIStreamOpenFromFileW(&stream, h.video.m_strTempVideo.GetString(), streamtypeVIDEO, 0, OF_READ, nullptr),
                AVIERR_OK);
      EXPECT_EQ(AVIStreamLength(stream), 0);
      AVIStreamRelease(stream);
    }
    h.Free();
  }
}

TEST_F(GrabcoreExports, WaitAfterStartWaitsForTheThread) {
  // The thread counts as started when Start returns, so the host cannot free the recorder under it.
  host.Region(0, 0, 64, 48, 30);
  host.settings.m_pEncoder = &encoder;
  host.Init(&host.settings);
  host.Start();
  std::atomic<bool> returned{false};
  std::thread waiter([&] {
    host.Wait();
    returned = true;
  });
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= 2; }));
  EXPECT_FALSE(returned.load());
  host.Stop();
  while (!returned) {
    ULONGLONG due = KernelClockNextTimedWait(5);
    if (due) KernelClockAdvanceTo(due);
  }
  waiter.join();
  EXPECT_EQ(encoder.m_finishes.load(), 1);
  EXPECT_EQ(encoder.m_refs.load(), 0);
}

TEST_F(GrabcoreExports, AFailingRecordingEndsByItselfAndItsWaitTellsWhy) {
  // No encoder in the block, an encoder that refuses its options, Video for Windows below 1.10,
  // a frame too large for a sample, an encoder that refuses the third frame, an AVI file that
  // cannot be made. Each thread ends by itself with the state word at stop, so that a host
  // polling it learns of it, and the wait answers the code in place of 0.
  auto oldVersion = [](LPCSTR name) -> FARPROC {
    static DWORD (*version)() = [] { return (DWORD)0x01090000; };
    return IS_INTRESOURCE(name) && (ULONG_PTR)name == 2 ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(version))
                                                        : nullptr;
  };
  auto realVersion = [](LPCSTR name) -> FARPROC {
    return IS_INTRESOURCE(name) && (ULONG_PTR)name == 2
               ? reinterpret_cast<FARPROC>(reinterpret_cast<void (*)()>(&VideoForWindowsVersion))
               : nullptr;
  };
  enum Kind { kNoEncoder, kRefused, kOldVfw, kNoSample, kFrameRefused, kNoAviFile };
  struct Case {
    Kind kind;
    int result;
    size_t frames;
    int opens, finishes;
  } cases[] = {
      {kNoEncoder, kGrabcoreNoEncoder, 0, 0, 0},  {kRefused, kGrabcoreEncoderRefused, 0, 1, 0},
      {kOldVfw, kGrabcoreOldVfw, 0, 0, 0},        {kNoSample, kGrabcoreWriteFailed, 0, 1, 1},
      {kFrameRefused, kGrabcoreWriteFailed, 2, 1, 1}, {kNoAviFile, kGrabcoreWriteFailed, 0, 0, 0},
  };
  for (const Case& c : cases) {
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    CCountingEncoder e;
    e.m_accept = c.kind != kRefused;
    if (c.kind == kFrameRefused) e.m_refuseAfter = 2;
    h.settings.m_pEncoder = c.kind == kNoEncoder ? nullptr : &e;
    h.Region(0, 0, c.kind == kNoSample ? 20000 : 64, 48, 30);
    if (c.kind == kOldVfw) KernelRegisterBuiltinModule(u"msvfw32.dll", oldVersion);
    if (c.kind == kNoAviFile) {
      h.settings.m_bUseEncoder = 0;
      h.settings.m_strTempFolder = CString(Utf8ToUtf16(h.Folder() + "/missing").c_str());
    }
    h.Init(&h.settings);
    h.Start();
    // Only the refused frame comes after frames paced on the clock; the others end at once.
    if (c.kind == kFrameRefused) {
      ASSERT_TRUE(CGrabcoreHost::RunUntil([&] { return h.video.m_nState.load() == kRecordStop; }));
    }
    EXPECT_EQ(h.Wait(), c.result) << c.kind;
    EXPECT_EQ(h.video.m_nState.load(), kRecordStop) << c.kind;
    KernelRegisterBuiltinModule(u"msvfw32.dll", realVersion);
    EXPECT_EQ(e.FrameCount(), c.frames) << c.kind;
    EXPECT_EQ(e.m_opens.load(), c.opens) << c.kind;
    EXPECT_EQ(e.m_finishes.load(), c.finishes) << c.kind << ": the frames before a failure stay in the file";
    EXPECT_EQ(e.m_refs.load(), c.kind == kRefused || c.kind == kNoSample || c.kind == kFrameRefused ? 0 : 1) << c.kind;
    h.Free();
  }
  // A full run still answers 0.
  host.Region(0, 0, 64, 48, 30);
  Record(2);
  EXPECT_EQ(host.Wait(), kGrabcoreDone);
}

TEST_F(GrabcoreExports, FramesComeOneIntervalApartAtEveryRate) {
  // Whole milliseconds that add up to the rate; 33 ms without a rate.
  struct Case {
    int fps;
    std::vector<double> times;
  } cases[] = {{30, {0, 0.033, 0.066, 0.1}},      {0, {0, 0.033, 0.066, 0.099}}, {-5, {0, 0.033, 0.066, 0.099}},
               {120, {0, 0.008, 0.016, 0.025}}, {7, {0, 0.142, 0.285, 0.428}}, {1, {0, 1, 2, 3}}};
  for (const Case& c : cases) {
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    CCountingEncoder e;
    h.settings.m_pEncoder = &e;
    h.Region(0, 0, 32, 16, c.fps);
    h.Init(&h.settings);
    h.Start();
    ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return e.FrameCount() >= 4; }));
    h.StopAndWait();
    auto frames = e.Frames();
    ASSERT_EQ(frames.size(), 4u) << c.fps;
    for (size_t i = 0; i < frames.size(); ++i) EXPECT_DOUBLE_EQ(frames[i].time, c.times[i]) << c.fps << " frame " << i;
    EXPECT_EQ(e.m_finishes.load(), 1);
    h.Free();
  }
}

void NoteFrameTick(BYTE*, int, int, int, void* user) {
  static_cast<std::vector<ULONGLONG>*>(user)->push_back(GetTickCount64());  // the clock stands during a frame
}

TEST_F(GrabcoreExports, APauseLeavesExactlyItsSpanOutOfTheFrameTimes) {
  // The span between the two pause calls goes, whenever the record thread notices them, so the
  // frames stay where the sound (paused by the same calls) puts them.
  std::vector<ULONGLONG> ticks;
  host.settings.m_bFrameCallback = 1;
  host.settings.m_pfnFrameCallback = &NoteFrameTick;
  host.settings.m_pFrameCallbackUser = &ticks;
  host.Region(0, 0, 32, 16, 30);
  host.settings.m_pEncoder = &encoder;
  host.Init(&host.settings);
  EXPECT_EQ(RecordFirstFrameTick(host.settings), 0);
  host.Start();
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= 3; }));
  const ULONGLONG paused = GetTickCount64();
  EXPECT_EQ(host.Pause(), kGrabcoreSuccess);
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return GetTickCount64() - paused >= 500; }));
  EXPECT_EQ(encoder.FrameCount(), 3u);  // no frame while paused
  const ULONGLONG resumed = GetTickCount64();
  EXPECT_EQ(host.Pause(), kGrabcoreSuccess);
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= 5; }));
  // A stop during a pause ends the loop within one 50 ms step, without another frame.
  host.Pause();
  ASSERT_TRUE(CGrabcoreHost::Step());
  size_t before = encoder.FrameCount();
  EXPECT_LE(host.StopAndWait(), 50u);
  EXPECT_EQ(encoder.FrameCount(), before);
  auto frames = encoder.Frames();
  ASSERT_GE(frames.size(), 5u);
  ASSERT_EQ(ticks.size(), frames.size());
  // The first frame's tick is published for the sound; the times count from it.
  const int64_t first = RecordFirstFrameTick(host.settings);
  EXPECT_EQ(first, (int64_t)ticks[0]);
  for (size_t i = 0; i < frames.size(); ++i) {
    const int64_t expected = (int64_t)ticks[i] - first - (ticks[i] >= resumed ? (int64_t)(resumed - paused) : 0);
    EXPECT_DOUBLE_EQ(frames[i].time, (double)expected / 1000) << i;
  }
  EXPECT_GT(ticks[3], resumed);
  EXPECT_GT(frames[3].time, frames[2].time);
}

TEST_F(GrabcoreExports, TheRecordingBeginsAtTheStartAndAPauseWhileTheEncoderOpensIsTakenOff) {
  // The encoder takes 100 ms to open and a pause comes at its end: the 100 ms are recorded (the
  // first picture stands for them) and the pause is not; the sound's time 0 is the start.
  std::vector<ULONGLONG> ticks;
  host.settings.m_bFrameCallback = 1;
  host.settings.m_pfnFrameCallback = &NoteFrameTick;
  host.settings.m_pFrameCallbackUser = &ticks;
  host.Region(0, 0, 32, 16, 30);
  host.settings.m_pEncoder = &encoder;
  std::atomic<ULONGLONG> paused{0};
  encoder.m_onOpen = [&] {
    CTestClock::Advance(100);
    paused = GetTickCount64();
    EXPECT_EQ(host.Pause(), kGrabcoreSuccess);
  };
  host.Init(&host.settings);
  const ULONGLONG began = GetTickCount64();
  host.Start();
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return paused && GetTickCount64() - paused >= 300; }));
  EXPECT_EQ(host.video.m_nState.load(), kRecordPaused);
  EXPECT_EQ(encoder.FrameCount(), 0u);
  EXPECT_EQ(RecordFirstFrameTick(host.settings), (int64_t)began);
  const ULONGLONG resumed = GetTickCount64();
  host.Pause();
  ASSERT_TRUE(CGrabcoreHost::StepUntil([&] { return encoder.FrameCount() >= 3; }));
  EXPECT_EQ(host.video.m_nState.load(), kRecordRunning);
  host.StopAndWait();
  auto frames = encoder.Frames();
  ASSERT_GE(frames.size(), 3u);
  ASSERT_EQ(ticks.size(), frames.size());
  EXPECT_EQ(frames[0].time, 0.0);  // the first picture from the start
  for (size_t i = 1; i < frames.size(); ++i) {
    const int64_t expected = (int64_t)ticks[i] - (int64_t)began - (int64_t)(resumed - paused);
    EXPECT_DOUBLE_EQ(frames[i].time, (double)expected / 1000) << i;
  }
  EXPECT_GE(frames[1].time, 0.1 + 1.0 / 30 - 0.001);  // the opening is recorded
}

TEST_F(GrabcoreExports, TheLastPictureLastsUntilTheStopWhenTheLastFrameCameLate) {
  host.Region(0, 0, 32, 16, 30);
  host.settings.m_pEncoder = &encoder;
  // The third frame takes 300 ms (a loaded machine) and the stop comes meanwhile.
  encoder.m_onWrite = [&](size_t frames) {
    if (frames != 3) return;
    CTestClock::Advance(300);
    host.Stop();
  };
  host.Init(&host.settings);
  host.Start();
  ASSERT_TRUE(CGrabcoreHost::RunUntil([&] { return encoder.m_finishes.load() > 0; }));
  host.StopAndWait();
  auto frames = encoder.Frames();
  ASSERT_EQ(frames.size(), 4u);
  // Held from its own slot to the one before the stop at 366 ms: the video lasts 11 slots.
  EXPECT_DOUBLE_EQ(frames[3].time, 0.333);
  EXPECT_EQ(frames[3].pixels, frames[2].pixels);
  EXPECT_EQ(std::lround(frames[3].time * 30) + 1, 11);
}

TEST_F(GrabcoreExports, AnOddHeightGrowsARowBeforeTheEncoderOpens) {
  host.Region(0, 0, 63, 47, 30);
  Record(1);
  EXPECT_EQ(host.video.m_nHeight, 48);
  EXPECT_EQ(host.video.m_nWidth, 63);  // the width is the host's to keep even
  auto frames = encoder.Frames();
  ASSERT_FALSE(frames.empty());
  EXPECT_EQ(frames[0].width, 63);
  EXPECT_EQ(frames[0].height, 48);
}

void PaintCallback(BYTE* pixels, int width, int height, int bits, void* user) {
  auto* calls = static_cast<std::vector<std::vector<int>>*>(user);
  calls->push_back({width, height, bits});
  for (int x = 0; x < 4; ++x) std::memcpy(pixels + x * 4, "\x11\x22\x33\x00", 4);
}

TEST_F(GrabcoreExports, TheFrameCallbackPaintsIntoEveryEncodedFrame) {
  std::vector<std::vector<int>> calls;
  host.settings.m_bFrameCallback = 1;
  host.settings.m_pfnFrameCallback = &PaintCallback;
  host.settings.m_pFrameCallbackUser = &calls;
  host.Region(0, 0, 32, 16, 30);
  Record(2);
  auto frames = encoder.Frames();
  ASSERT_EQ(calls.size(), frames.size());
  EXPECT_EQ(calls[0], (std::vector<int>{32, 16, 32}));
  for (auto& f : frames) {
    EXPECT_EQ(f.At(3, 0), 0x332211u);
    EXPECT_EQ(f.At(4, 0), 0u);  // the headless screen is black
  }
}

// "<folder>/~temp-YYYYMMDD_HHMM_SS" then, with `suffixed`, "-<number>", then ".<extension>".
bool TempName(const std::string& name, const std::string& folder, bool suffixed, const std::string& extension) {
  std::string shape = folder + "/~temp-dddddddd_dddd_dd";
  if (name.size() < shape.size()) return false;
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 'd' && i >= folder.size() ? !std::isdigit((unsigned char)name[i]) : name[i] != shape[i]) return false;
  size_t i = shape.size();
  if (suffixed) {
    if (name[i] != '-') return false;
    size_t digits = ++i;
    while (i < name.size() && std::isdigit((unsigned char)name[i])) ++i;
    if (i == digits) return false;
  }
  return name.substr(i) == "." + extension;
}

TEST_F(GrabcoreExports, TheTemporaryNameTakesTheTimeAndNeverAnExistingFile) {
  for (int useEncoder : {1, 0}) {
    CGrabcoreHost h;
    ASSERT_TRUE(h.Loaded());
    h.settings.m_bUseEncoder = useEncoder;
    h.Init(&h.settings);
    std::string first = h.TempVideo();
    const std::string extension = useEncoder ? "mp4" : "avi";
    EXPECT_TRUE(TempName(first, h.Folder(), false, extension)) << first;
    // A file of that name is kept; the next recording takes a suffixed name.
    FILE* f = std::fopen(first.c_str(), "w");
    ASSERT_TRUE(f);
    std::fputs("keep", f);
    std::fclose(f);
    h.Init(&h.settings);
    std::string second = h.TempVideo();
    struct stat st {};
    EXPECT_EQ(stat(first.c_str(), &st), 0);
    EXPECT_EQ(st.st_size, 4);
    // In the same second: a hyphen and a number after the time; in a later one: the later time.
    bool sameSecond = second.compare(0, first.size() - 4, first, 0, first.size() - 4) == 0;
    EXPECT_TRUE(TempName(second, h.Folder(), sameSecond, extension)) << second;
    EXPECT_NE(second, first);
  }
}

}  // namespace
