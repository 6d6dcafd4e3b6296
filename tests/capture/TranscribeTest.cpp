// The recording controller with the real Grabcore.so and Grabsound.so on the test clock: clock
// messages, stopping and saving (move, or mix and mux), output names, the save dialog's answers,
// failures and deleting; and the corner marks around the region.
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <thread>
#include <fstream>
#include <vector>

#include "CaptureTestSupport.h"
#include "Utf.h"
#include "capture/GeneralOptions.h"
#include "capture/InputOptions.h"
#include "capture/Options.h"
#include "capture/Transcribe.h"
#include "TestEncoders.h"
#include "support/MediaStreamTimes.h"
#include "support/TestClock.h"
#include "support/TestToneDevice.h"

namespace fs = std::filesystem;
using namespace Capture;

using namespace capturetest;

namespace {

// The main dialog as far as the controller sees it: a window that notes what reaches it.
class CMessageSink : public CWnd {
 public:
  struct Progress {
    WPARAM kind;
    int percent;
  };
  bool Make() {
    LPCTSTR cls = AfxRegisterWndClass(0, nullptr, nullptr, nullptr);
    return CreateEx(0, cls, u"sink", WS_POPUP, CRect(0, 0, 300, 200), nullptr, 0);
  }
  LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_RECORD_CLOCK) ++clocks;
    if (message == WM_RECORD_PROGRESS) progress.push_back({wParam, *reinterpret_cast<const int*>(lParam)});
    if (message == WM_SYSCOMMAND) {
      sysCommands.push_back(wParam);
      return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
  }
  bool Ended() const { return !progress.empty() && progress.back().kind != kProgress; }
  int clocks = 0;
  std::vector<Progress> progress;
  std::vector<WPARAM> sysCommands;
};

class TranscribeTest : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    m_out = m_folder + "/out";
    m_temp = m_folder + "/temp";
    fs::create_directories(m_out);
    fs::create_directories(m_temp);
    COptionsAccess<CGeneralOptions> general(m_app->GetOptions()->GetGeneralOptions());
    general->SetOutputFolder(W(m_out));
    general->SetTempFolder(W(m_temp));
    ASSERT_TRUE(m_sink.Make());
  }
  void TearDown() override {
    if (m_sink.GetSafeHwnd()) m_sink.DestroyWindow();
    CaptureTest::TearDown();
  }
  static CString W(const std::string& s) { return CString(Utf8ToUtf16(s).c_str()); }
  static std::string N(const CString& s) { return Utf16ToUtf8(s.GetString()); }

  std::unique_ptr<CTranscribe> Make(int microphone = 0, int device = 0, QELVE::QELVEEncoder* encoder = nullptr) {
    auto t = std::make_unique<CTranscribe>();
    t->SetPromptFileName(0);
    t->SetMicrophone(microphone);
    t->SetRegion(0, 0, 64, 48, 0, 0);
    RECT screen{0, 0, 640, 480};
    t->SetScreenBounds(&screen);
    t->SetMicrophoneDevice(device);
    t->SetGPU(0, 0);  // as the dialog does on a machine without a hardware encoder
    t->SetEncoder(encoder ? encoder : QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder());
    CTranscribe::Questions q;
    q.error = [this](const CString& text, const CString&) { m_errors.push_back(text); };
    q.deleteRecording = [this] {
      ++m_deleteQuestions;
      return m_deleteAnswer;
    };
    t->SetQuestions(q);
    return t;
  }
  // Runs the clock on in 10 ms steps with this thread's messages handled between them.
  static void Run(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 10) {
      CTestClock::Advance(10);
      CUserTestDriver::PumpUntilIdle(1);
    }
  }
  // Begins and waits until Grabcore's record thread runs (its encoder opens in real time).
  bool BeginRecording(CTranscribe* t) {
    if (!t->Begin(&m_sink)) return false;
    for (int i = 0; i < 20000 && t->GetSettings().m_pVideoParams->m_nState.load() != kRecordRunning; ++i) usleep(500);
    return t->GetSettings().m_pVideoParams->m_nState.load() == kRecordRunning;
  }
  // Handles messages until n clock messages arrived (a condition, bounded in real time).
  bool WaitForClocks(int n) {
    for (int i = 0; i < 20000 && m_sink.clocks < n; ++i) {
      CUserTestDriver::PumpUntilIdle(1);
      if (m_sink.clocks < n) usleep(500);
    }
    return m_sink.clocks == n;
  }
  // Handles messages until the controller has posted its end (a condition, bounded in real time).
  bool WaitForEnd() {
    for (int i = 0; i < 20000 && !m_sink.Ended(); ++i) {
      CUserTestDriver::PumpUntilIdle(1);
      if (!m_sink.Ended()) usleep(500);
    }
    return m_sink.Ended();
  }
  void ExpectRisingThenEnd(WPARAM end, int lastPercent) {
    ASSERT_FALSE(m_sink.progress.empty());
    int last = -1;
    for (size_t i = 0; i + 1 < m_sink.progress.size(); ++i) {
      EXPECT_EQ(m_sink.progress[i].kind, kProgress);
      EXPECT_GE(m_sink.progress[i].percent, last);
      last = m_sink.progress[i].percent;
    }
    EXPECT_EQ(m_sink.progress.back().kind, end);
    EXPECT_EQ(m_sink.progress.back().percent, lastPercent);
  }
  static bool Exists(const std::string& p) { return fs::exists(p); }
  std::vector<std::string> TempFiles() const {
    std::vector<std::string> names;
    for (auto& e : fs::directory_iterator(m_temp)) names.push_back(e.path().filename());
    return names;
  }

  CTestClock m_clock;
  CMessageSink m_sink;
  std::string m_out, m_temp;
  std::vector<CString> m_errors;
  int m_deleteQuestions = 0;
  INT_PTR m_deleteAnswer = IDOK;
};

TEST_F(TranscribeTest, ClockOnlyWhileNotPausedThenTheVideoMovesToTheNextFreeName) {
  std::ofstream(m_out + "/Capture-2.mp4") << "kept";
  auto t = Make();
  ASSERT_TRUE(BeginRecording(t.get()));
  EXPECT_EQ(t->GetFrameRate(), 30);  // the input options' default selection
  Run(2000);
  EXPECT_TRUE(WaitForClocks(2));
  t->TogglePause();
  EXPECT_EQ(g_bRecordingPaused.load(), 1);
  Run(2000);
  EXPECT_TRUE(WaitForClocks(2));
  t->TogglePause();
  Run(1000);
  // At least the tick after the resume; a tick of the paused span whose callback runs late, after
  // the resume, may send too.
  EXPECT_TRUE(WaitForClocks(3) || m_sink.clocks > 3);
  EXPECT_DOUBLE_EQ(t->GetElapsedSeconds(), 5.0);  // pauses included: the dialog subtracts them

  int discard = 0;
  ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&discard); }));
  ASSERT_TRUE(WaitForEnd());
  ExpectRisingThenEnd(kProgressSaved, 100);
  EXPECT_EQ(t->GetJobState(), kJobSaved);
  std::string saved = m_out + "/Capture-1.mp4";  // the gap is filled first
  EXPECT_EQ(N(g_strLastRecording), saved);
  EXPECT_GT(fs::file_size(saved), 0u);
  EXPECT_EQ(fs::file_size(m_out + "/Capture-2.mp4"), 4u);
  Stepping([&] { t.reset(); return 0; });
  EXPECT_TRUE(TempFiles().empty());
}

TEST_F(TranscribeTest, TheMicrophoneIsMixedAndMuxedWithProgressInOrder) {
  CTestToneDevice tone(m_folder, 1000);
  auto t = Make(1, 0);
  ASSERT_TRUE(BeginRecording(t.get()));
  CString mic = t->GetSettings().m_pAudioParams->m_strMicrophoneFile.Get();
  EXPECT_TRUE(Exists(N(mic)));
  Run(1500);
  int discard = 0;
  ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&discard); }));
  EXPECT_FALSE(t->GetMaskWnd().IsWindowVisible());
  ASSERT_TRUE(WaitForEnd());
  ExpectRisingThenEnd(kProgressSaved, 100);
  // The progress message points at the controller's live percentage, so the 50 that ends the mix
  // is read only if the sink handles it before the mux moves on: the order and the end are checked.
  EXPECT_GT(fs::file_size(m_out + "/Capture-1.mp4"), 0u);
  EXPECT_FALSE(Exists(N(mic)));
  for (auto& e : fs::directory_iterator(m_out)) EXPECT_NE(e.path().extension(), ".aac");
}

TEST_F(TranscribeTest, SoundAndPictureBeginTogetherWhenTheEncoderOpensLate) {
  // Half a second passes before the first frame: the sound must not hold it, also with a pause.
  CTestToneDevice tone(m_folder, 1000);
  auto* encoder = new CLateEncoder(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder(), 500);
  encoder->AddRef();  // the test's own reference, beside the one that passes to Grabcore
  auto t = Make(1, 0, encoder);
  ASSERT_TRUE(BeginRecording(t.get()));
  Run(600);
  t->TogglePause();
  Run(400);
  t->TogglePause();
  Run(600);
  int discard = 0;
  ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&discard); }));
  ASSERT_TRUE(WaitForEnd());
  ExpectRisingThenEnd(kProgressSaved, 100);
  encoder->Release();

  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
  // Both start at 0 and last from the start of the recording, the half second the encoder took to
  // open included (its first picture stands for it), plus the 1.2 s after it without the pause
  // (the last picture held until the stop, however far the record thread is behind): the
  // picture within a frame; the sound within the AAC encoder's own leading samples and last
  // block, and the device's chunks, which come at the sound device's own pace.
  EXPECT_EQ(times.videoStart, 0);
  EXPECT_EQ(times.audioStart, 0);
  EXPECT_NEAR(times.videoLength, 1.7, 1.0 / 30 + 0.001);
  EXPECT_GE(times.audioLength, 1.7);
  EXPECT_LT(times.audioLength, 1.7 + 0.1);
}

TEST_F(TranscribeTest, FrameRateSelectionsAndOddWidths) {
  struct Case {
    int selection, fps;
  } cases[] = {{0, 120}, {1, 60}, {2, 30}, {3, 15}, {4, 10}, {5, 1}, {6, 120}, {-1, 120}};
  for (const Case& c : cases) EXPECT_EQ(CTranscribe::FrameRateOfSelection(c.selection), c.fps) << c.selection;

  {
    COptionsAccess<CInputOptions> input(m_app->GetOptions()->GetInputOptions());
    input->SetVideoFrameRateSel(4);
  }
  auto t = Make();
  t->SetRegion(100, 100, 65, 48, 0, 0);
  ASSERT_TRUE(BeginRecording(t.get()));
  EXPECT_EQ(t->GetFrameRate(), 10);
  EXPECT_EQ(t->GetSettings().m_pVideoParams->m_nWidth, 64);
  CRect marks;
  t->GetMaskWnd().GetWindowRect(&marks);
  EXPECT_EQ(marks, CRect(95, 95, 169, 153));
  m_deleteAnswer = IDOK;
  EXPECT_TRUE(Stepping([&] { return t->CanClose(); }));  // asks, then throws the recording away
  EXPECT_EQ(m_deleteQuestions, 1);
  EXPECT_TRUE(Stepping([&] { return t->CanClose(); }));  // stopped: no second question
  EXPECT_EQ(m_deleteQuestions, 1);
}

TEST_F(TranscribeTest, OutputNamesTakeTheFirstFreeNumber) {
  struct Case {
    std::vector<int> present;
    int expected;
  } cases[] = {{{}, 1}, {{1, 2}, 3}, {{2, 3}, 1}, {{1, 3}, 2}};
  for (const Case& c : cases) {
    std::string folder = m_folder + "/names" + std::to_string(c.expected) + std::to_string(c.present.size());
    fs::create_directories(folder);
    for (int n : c.present) std::ofstream(folder + "/Capture-" + std::to_string(n) + ".mp4") << "x";
    EXPECT_EQ(N(CTranscribe::NextOutputName(W(folder), u"Capture")),
              folder + "/Capture-" + std::to_string(c.expected) + ".mp4");
  }
}

TEST_F(TranscribeTest, AnExistingFileIsKeptUntilTheNewOneIsComplete) {
  std::string target = m_out + "/mine.mp4";
  for (bool fail : {true, false}) {
    m_sink.progress.clear();
    std::ofstream(target) << "old";
    auto t = Make();
    t->SetPromptFileName(1);
    CTranscribe::Questions q;
    q.savePath = [&](CString* path) {
      *path = W(target);
      return (INT_PTR)IDOK;
    };
    q.error = [this](const CString& text, const CString&) { m_errors.push_back(text); };
    t->SetQuestions(q);
    ASSERT_TRUE(BeginRecording(t.get()));
    Run(500);
    EXPECT_EQ(fs::file_size(target), 3u);
    // A folder in the way of the file being written beside the target makes the save fail.
    if (fail) {
      fs::create_directories(m_out + "/~mine.mp4");
      std::ofstream(m_out + "/~mine.mp4/x") << "x";
    }
    int discard = 0;
    ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&discard); }));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_sink.progress.back().kind, fail ? kProgressFailed : kProgressSaved) << fail;
    if (fail) {
      EXPECT_EQ(fs::file_size(target), 3u);
    } else {
      EXPECT_GT(fs::file_size(target), 3u);
    }
    fs::remove_all(m_out + "/~mine.mp4");
  }
  {
    COptionsAccess<CGeneralOptions> general(m_app->GetOptions()->GetGeneralOptions());
    EXPECT_EQ(N(general->GetOutputFolder()), m_out + "/");
  }
}

TEST_F(TranscribeTest, SaveDialogAnswers) {
  // Cancel resumes a recording that ran, after the waits with the wait cursor; a target that
  // cannot be replaced is refused and asked again: a folder of that name (refused to every user,
  // root included) and a read-only file; so are a missing folder and a folder that takes no file;
  // an empty path reports the failure and keeps the recording, which the save dialog then saves;
  // a cancel with discardOnCancel drops the recording at once.
  std::string folder = m_out + "/folder.mp4";
  fs::create_directory(folder);
  std::ofstream(folder + "/inside") << "x";
  std::string locked = m_out + "/locked.mp4";
  std::ofstream(locked) << "x";
  CUnwritable lockedFile(locked);
  ASSERT_TRUE(lockedFile.Holds());
  CUnwritable shut(m_folder + "/shut");
  ASSERT_TRUE(shut.Holds());

  auto t = Make();
  t->SetPromptFileName(1);
  std::vector<std::pair<INT_PTR, std::string>> answers;
  CTranscribe::Questions q;
  q.savePath = [&](CString* path) {
    auto a = answers.front();
    answers.erase(answers.begin());
    *path = W(a.second);
    return a.first;
  };
  q.error = [this](const CString& text, const CString&) { m_errors.push_back(text); };
  q.deleteRecording = [this] {
    ++m_deleteQuestions;
    return m_deleteAnswer;
  };
  t->SetQuestions(q);
  ASSERT_TRUE(BeginRecording(t.get()));
  Run(200);

  int keep = 0, discard = 1;
  answers = {{IDCANCEL, ""}};
  const DWORD before = GetTickCount();
  EXPECT_FALSE(t->StopAndSave(&keep));
  EXPECT_EQ(GetTickCount() - before, 700u);  // 500 ms paused with the wait cursor, 200 before the resume
  EXPECT_FALSE(t->IsDropped());
  EXPECT_EQ(g_bRecordingPaused.load(), 0);  // resumed
  Run(1000);
  EXPECT_TRUE(WaitForClocks(1));

  answers.clear();
  answers.push_back({IDOK, folder});
  answers.push_back({IDOK, locked});
  answers.push_back({IDOK, m_out + "/gone/x.mp4"});
  answers.push_back({IDOK, shut.Path() + "/x.mp4"});
  answers.push_back({IDOK, ""});
  ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&keep); }));
  EXPECT_EQ(m_deleteQuestions, 0);
  EXPECT_TRUE(answers.empty());
  std::vector<CString> expected;
  expected.push_back(u"The target file cannot be overwritten!");
  expected.push_back(u"The target file cannot be overwritten!");
  expected.push_back(u"The folder does not exist:\n" + W(m_out + "/gone"));
  expected.push_back(u"The folder cannot be written:\n" + W(shut.Path()));
  expected.push_back(u"Orvane Video Recorder 3 encountered unknown error while saving file");
  EXPECT_EQ(m_errors, expected);
  EXPECT_TRUE(fs::is_directory(folder));
  EXPECT_TRUE(Exists(folder + "/inside"));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_sink.progress.back().kind, kProgressFailed);
  EXPECT_EQ(t->GetJobState(), kJobFailed);
  EXPECT_EQ(t->DescribeFailure(), CString());  // the error box said it
  // The recording is still there: saved on the next answer.
  m_sink.progress.clear();
  answers = {{IDOK, m_out + "/final.mp4"}};
  ASSERT_TRUE(Stepping([&] { return t->SaveElsewhere(); }));
  ASSERT_TRUE(WaitForEnd());
  EXPECT_EQ(m_sink.progress.back().kind, kProgressSaved);
  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(m_out + "/final.mp4"));
  EXPECT_GT(times.videoLength, 1.0);
  Stepping([&] { t.reset(); return 0; });
  EXPECT_TRUE(TempFiles().empty());

  // Dropped at once: the stop asked for it, nothing more is asked.
  auto d = Make();
  d->SetPromptFileName(1);
  q.savePath = [](CString*) { return (INT_PTR)IDCANCEL; };
  d->SetQuestions(q);
  ASSERT_TRUE(BeginRecording(d.get()));
  Run(200);
  EXPECT_FALSE(Stepping([&] { return d->StopAndSave(&discard); }));
  EXPECT_TRUE(d->IsDropped());
  EXPECT_EQ(m_deleteQuestions, 0);
  EXPECT_TRUE(TempFiles().empty());
  EXPECT_TRUE(Stepping([&] { return d->CanClose(); }));
  EXPECT_EQ(m_deleteQuestions, 0);
}

TEST_F(TranscribeTest, AnOutputFolderThatTakesNoFileIsSaidAndTheSaveDialogOffersAnother) {
  // The prompt is off: the recording would go to the output folder without a question.
  CUnwritable shut(m_folder + "/shut");
  ASSERT_TRUE(shut.Holds());
  {
    COptionsAccess<CGeneralOptions> general(m_app->GetOptions()->GetGeneralOptions());
    general->SetOutputFolder(W(shut.Path()));
  }
  for (INT_PTR answer : {IDCANCEL, IDOK}) {
    m_errors.clear();
    m_sink.progress.clear();
    auto t = Make();
    int asked = 0;
    CTranscribe::Questions q;
    q.savePath = [&](CString* path) {
      ++asked;
      *path = W(m_out + "/mine.mp4");
      return answer;
    };
    q.error = [this](const CString& text, const CString&) { m_errors.push_back(text); };
    q.deleteRecording = [] { return (INT_PTR)IDOK; };
    t->SetQuestions(q);
    ASSERT_TRUE(BeginRecording(t.get()));
    Run(500);
    int keep = 0;
    const bool saving = Stepping([&] { return t->StopAndSave(&keep); });
    ASSERT_EQ(m_errors.size(), 1u);
    EXPECT_EQ(m_errors[0], u"The folder cannot be written:\n" + W(shut.Path()));
    EXPECT_EQ(asked, 1);
    if (answer == IDCANCEL) {
      EXPECT_FALSE(saving);  // the recording goes on
      EXPECT_EQ(g_bRecordingPaused.load(), 0);
      Stepping([&] { t.reset(); return 0; });
      continue;
    }
    ASSERT_TRUE(saving);
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_sink.progress.back().kind, kProgressSaved);
    EXPECT_GT(fs::file_size(m_out + "/mine.mp4"), 0u);
    Stepping([&] { t.reset(); return 0; });
  }
}

TEST_F(TranscribeTest, BeginFailsWhenTheMicrophoneCannotStart) {
  CTestToneDevice tone(m_folder, 1000);
  auto t = Make(1, 7);  // no such device
  EXPECT_FALSE(t->Begin(&m_sink));
  EXPECT_FALSE(t->IsLibrariesReady());
  EXPECT_EQ(t->GetMaskWnd().GetSafeHwnd(), nullptr);
  Run(1000);
  EXPECT_EQ(m_sink.clocks, 0);
}

TEST_F(TranscribeTest, LeftoversOfEarlierRecordingsGoWithTheController) {
  std::vector<std::string> leftovers = {"~temp-20260101_1200_00.mp4", "~temp-20260101_1200_00-3.avi",
                                        "~audio-20260101_1200_00-mic.wav", "~audio-20260101_1200_00-sys-2.wav"};
  std::vector<std::string> others = {"~temp-2026.mp4", "notes.txt", "~audio-20260101_1200_00-mic.mp3"};
  for (auto& n : leftovers) std::ofstream(m_temp + "/" + n) << "x";
  for (auto& n : others) std::ofstream(m_temp + "/" + n) << "x";
  { auto t = Make(); }
  for (auto& n : leftovers) EXPECT_FALSE(Exists(m_temp + "/" + n)) << n;
  for (auto& n : others) EXPECT_TRUE(Exists(m_temp + "/" + n)) << n;
}

TEST_F(TranscribeTest, DestroyingARunningRecordingAsksAndStopsEitherWay) {
  // Yes deletes the recording; no keeps it, whole and playable, for the next start to save.
  for (INT_PTR answer : {IDOK, IDCANCEL}) {
    m_deleteQuestions = 0;
    m_deleteAnswer = answer;
    auto t = Make();
    ASSERT_TRUE(BeginRecording(t.get()));
    Run(1300);
    const std::string video = N(t->GetSettings().m_pVideoParams->m_strTempVideo.Get());
    Stepping([&] { t.reset(); return 0; });  // the libraries are stopped before their records go
    EXPECT_EQ(m_deleteQuestions, 1);
    if (answer == IDOK) {
      EXPECT_TRUE(TempFiles().empty());
      continue;
    }
    EXPECT_EQ(TempFiles(), std::vector<std::string>{fs::path(video).filename()});
    CMediaStreamTimes times;
    ASSERT_TRUE(times.Read(video));
    EXPECT_NEAR(times.videoLength, 1.3, 1.0 / 30 + 0.001);
    const CString told = CTranscribe::RescueLeftovers(W(m_temp), W(m_out), u"Capture");
    EXPECT_EQ(told, u"A recording was not saved when the program ended. It is now in:\n" + W(m_out) +
                        u"\nCapture-1.mp4");
    EXPECT_TRUE(TempFiles().empty());
    ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
    EXPECT_NEAR(times.videoLength, 1.3, 1.0 / 30 + 0.001);
  }
}

TEST_F(TranscribeTest, WhatAKilledRecorderLeftIsMadeIntoAFileWithItsSound) {
  // The pieces and the sound of a recording as a kill leaves them: copied while it runs.
  CTestToneDevice tone(m_folder, 1000);
  auto t = Make(1, 0);
  ASSERT_TRUE(BeginRecording(t.get()));
  Run(2500);
  const std::string video = N(t->GetSettings().m_pVideoParams->m_strTempVideo.Get());
  const std::string pieces = fs::path(video).parent_path().string() + "/." + fs::path(video).filename().string() +
                             ".part" + std::to_string(getpid());
  auto read = [](const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  };
  // The record thread encodes in real time behind the test clock: a piece is written when done.
  std::string bytes;
  for (int i = 0; i < 20000 && (bytes = read(pieces)).find("moof") == std::string::npos; ++i) usleep(500);
  ASSERT_NE(bytes.find("moof"), std::string::npos);
  // The sound device delivers in real time and the writer keeps to the clock: the clock runs on
  // until half a second of it is written.
  const std::string mic = N(t->GetSettings().m_pAudioParams->m_strMicrophoneFile.Get());
  std::string sound;
  for (int i = 0; i < 20000 && (sound = read(mic)).size() < 44 + 96000; ++i) {
    Run(10);
    usleep(500);
  }
  ASSERT_GE(sound.size(), 44u + 96000);
  m_deleteAnswer = IDOK;
  Stepping([&] { t.reset(); return 0; });

  const pid_t dead = fork();
  if (dead == 0) _exit(0);
  waitpid(dead, nullptr, 0);
  const std::string left = m_folder + "/left";
  fs::create_directories(left);
  auto write = [&](const std::string& name, const std::string& content) { std::ofstream(left + "/" + name) << content; };
  const std::string killed = ".~temp-20260101_1200_00.mp4.part" + std::to_string(dead);
  write(killed, bytes);
  write("~audio-20260101_1200_01-mic.wav", sound);  // named by the sound's own clock, a moment later
  // A recording still being written, by this process, is left alone; one with nothing in it goes.
  const std::vector<std::string> busy = {".~temp-20260101_1300_00.mp4.part" + std::to_string(getpid()),
                                         "~audio-20260101_1300_00-mic.wav"};
  for (const std::string& name : busy) write(name, "x");
  write(".~temp-20260101_1400_00.mp4.part" + std::to_string(dead), "");

  const CString told = CTranscribe::RescueLeftovers(W(left), W(m_out), u"Capture");
  EXPECT_EQ(told, u"A recording was not saved when the program ended. It is now in:\n" + W(m_out) + u"\nCapture-1.mp4");
  std::vector<std::string> remaining;
  for (auto& e : fs::directory_iterator(left)) remaining.push_back(e.path().filename());
  std::sort(remaining.begin(), remaining.end());
  EXPECT_EQ(remaining, busy);
  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
  EXPECT_EQ(times.videoStart, 0);
  EXPECT_GE(times.videoLength, 1.0);  // the pieces written before the copy
  EXPECT_GE(times.audioLength, 0.5);  // the sound written before it
  // Nothing more to do at the next start.
  EXPECT_EQ(CTranscribe::RescueLeftovers(W(left), W(m_out), u"Capture"), CString());
}

TEST_F(TranscribeTest, ARecordingThatEndsByItselfIsSavedUpToItsEndOrSaysWhyItCouldNotStart) {
  struct Case {
    const char* name;
    int refuseAfter;  // samples the encoder takes; -1: it does not open
    bool recorded;
    const char16_t* why;
  } cases[] = {
      {"a write fails", 20, true, u"The video could not be written in:\n"},
      {"the encoder refuses", -1, false, u"The video encoder refused the region or frame rate."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_deleteQuestions = 0;
    auto* encoder = new CRefusingEncoder(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder(),
                                         c.refuseAfter);
    auto t = Make(0, 0, encoder);
    ASSERT_TRUE(t->Begin(&m_sink));
    // The clock runs until the record thread has given up (it encodes in real time).
    for (int i = 0; i < 20000 && !t->HasEndedByItself(); ++i) {
      Run(10);
      usleep(500);
    }
    ASSERT_TRUE(t->HasEndedByItself());
    CString why;
    EXPECT_EQ(Stepping([&] { return t->StopEndedRecording(&why); }), c.recorded);
    CString expected(c.why);
    if (c.recorded) expected += W(m_temp);
    EXPECT_EQ(why, expected);
    EXPECT_FALSE(t->HasEndedByItself());
    if (!c.recorded) {
      EXPECT_TRUE(TempFiles().empty());
      EXPECT_TRUE(Stepping([&] { return t->CanClose(); }));  // nothing to ask about
      EXPECT_EQ(m_deleteQuestions, 0);
      continue;
    }
    int keep = 0;
    ASSERT_TRUE(Stepping([&] { return t->StopAndSave(&keep); }));
    ASSERT_TRUE(WaitForEnd());
    EXPECT_EQ(m_sink.progress.back().kind, kProgressSaved);
    CMediaStreamTimes times;
    ASSERT_TRUE(times.Read(N(g_strLastRecording)));
    EXPECT_GT(times.videoLength, 0.3);  // what was written before the failure
    Stepping([&] { t.reset(); return 0; });
    EXPECT_TRUE(TempFiles().empty());
  }
}

TEST(MaskWnd, BarsLieInTheMarginAndMovesFollowTheLimits) {
  RECT bars[8];
  CMaskWnd::ComputeBars(650, 490, bars);
  const RECT expected[8] = {{0, 0, 5, 20},       {5, 0, 25, 5},       {645, 0, 650, 20},     {630, 0, 645, 5},
                            {645, 470, 650, 490}, {630, 485, 645, 490}, {0, 470, 5, 490}, {5, 485, 25, 490}};
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(EqualRect(&bars[i], &expected[i])) << i;

  const RECT limits{0, 0, 1920, 1080};
  struct Case {
    RECT proposed, result;
  } cases[] = {
      {{100, 100, 750, 590}, {100, 100, 750, 590}},
      {{-30, 100, 620, 590}, {-5, 100, 645, 590}},      // the region's left edge on the limit
      {{1300, 100, 1950, 590}, {1275, 100, 1925, 590}},
      {{100, -20, 750, 470}, {100, -5, 750, 485}},      // the window's top 5 above the limit
      {{100, 600, 750, 1090}, {100, 595, 750, 1085}},
  };
  for (const Case& c : cases) {
    RECT r = c.proposed;
    CMaskWnd::AdjustMove(&r, 650, 490, limits);
    EXPECT_TRUE(EqualRect(&r, &c.result)) << c.proposed.left << "," << c.proposed.top;
  }
}

TEST_F(TranscribeTest, MarksMoveTheCaptureOriginAndPassScreenSaverCommands) {
  VideoParams video;
  InitializeCriticalSection(&video.m_cs);
  {
    CMaskWnd mask;
    mask.SetLimitRect(RECT{0, 0, 1920, 1080});
    ASSERT_TRUE(mask.Create(m_sink.GetSafeHwnd(), RECT{100, 100, 740, 580}));
    mask.SetVideoParams(&video);
    mask.ShowWindow(SW_SHOW);
    CRect w;
    mask.GetWindowRect(&w);
    EXPECT_EQ(w, CRect(95, 95, 745, 585));
    CUserTestDriver::PumpUntilIdle();
    // Only the bars are window: a click between them is not the mask's.
    EXPECT_EQ(WindowFromPoint(POINT{400, 300}) == mask.GetSafeHwnd(), false);
    EXPECT_EQ(WindowFromPoint(POINT{96, 96}), mask.GetSafeHwnd());
    EXPECT_EQ(Pixel(mask.GetSafeHwnd(), 1, 1), RGB(0, 255, 0));

    mask.SetWindowPos(nullptr, 125, 95, 0, 0, SWP_NOSIZE | SWP_NOZORDER);  // dragged 30 right
    EnterCriticalSection(&video.m_cs);
    EXPECT_EQ(video.m_nX, 130);
    EXPECT_EQ(video.m_nY, 100);
    LeaveCriticalSection(&video.m_cs);

    mask.SendMessage(WM_SYSCOMMAND, SC_SCREENSAVE, 0);
    mask.SendMessage(WM_SYSCOMMAND, SC_MONITORPOWER, 2);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_EQ(m_sink.sysCommands.size(), 2u);
    EXPECT_EQ(m_sink.sysCommands[0], (WPARAM)SC_SCREENSAVE);
    EXPECT_EQ(m_sink.sysCommands[1], (WPARAM)SC_MONITORPOWER);
  }
  DeleteCriticalSection(&video.m_cs);
}

}  // namespace
