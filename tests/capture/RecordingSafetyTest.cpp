// The panel never loses a recording: one whose record thread ends by itself is saved as far as
// it went (or the panel says why it could not start), one left by a recorder that ended while
// recording is saved at the next start, which says so once; and around a recording the level
// meter gives the microphone up and takes it back.
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RecordingPanel.h"
#include "TestEncoders.h"
#include "support/MediaStreamTimes.h"
#include "support/TestToneDevice.h"

using namespace Capture;
using namespace capturetest;
using namespace recordingtest;
namespace fs = std::filesystem;

namespace {

class RecordingSafety : public RecordingPanel {
 protected:
  // Runs the clock on in 10 ms steps, this thread's messages handled, until the condition holds
  // (bounded in real time); the waits of the libraries' threads are stepped meanwhile, also
  // while a modal dialog runs inside a step.
  bool RunUntil(const std::function<bool()>& condition) {
    CClockStepper stepper;
    for (int i = 0; i < 20000 && !condition(); ++i) {
      CTestClock::Advance(10);
      CUserTestDriver::PumpUntilIdle(1);
      usleep(200);
    }
    return condition();
  }
};

TEST_F(RecordingSafety, ARecordingThatEndsByItselfIsSavedAsFarAsItWentOrSaysWhyItDidNotStart) {
  struct Case {
    const char* name;
    int refuseAfter;  // samples the encoder takes; -1: it does not open
    bool saved;
    const char16_t* notice;
  } cases[] = {
      {"a write fails", 20, true, u"The recording stopped.\nThe video could not be written in:\n"},
      {"the encoder refuses", -1, false,
       u"The recording could not start.\nThe video encoder refused the region or frame rate."},
  };
  m_catchNotices = true;
  Launches launches;
  Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_notices.clear();
    m_dialog->SetEncoderSource([&] {
      return new CRefusingEncoder(QELVE::GetQELVedioEngine(QELVE::EngineModel::Recorder)->GetEncoder(), c.refuseAfter);
    });
    CUserTestDriver::KeyPress(VK_F9);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_EQ(m_dialog->GetRecordState(), 2);
    // The clock's tick finds the record thread given up; the panel takes it from there.
    ASSERT_TRUE(RunUntil([&] { return m_dialog->GetRecordState() == 1; }));
    EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
    ASSERT_EQ(m_notices.size(), 1u);
    CString expected(c.notice);
    if (c.saved) expected += W(m_temp);
    EXPECT_EQ(m_notices[0], expected);
    if (c.saved) {
      CMediaStreamTimes times;
      ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
      EXPECT_GT(times.videoLength, 0.3);
    } else {
      EXPECT_FALSE(fs::exists(m_out + "/Capture-2.mp4"));  // nothing after the first case's
    }
    EXPECT_TRUE(fs::is_empty(m_temp));
    EXPECT_FALSE(m_dialog->IsIconic());
    EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
  }
  m_dialog->SetEncoderSource({});
}

TEST_F(RecordingSafety, ARecordingLeftByAnEndedRecorderIsSavedAtTheNextStartWhichSaysWhereOnce) {
  m_catchNotices = true;
  Open();
  StartByHotkey();
  Run(1500);
  // The program goes while it records; the question whether to delete the recording is declined.
  m_deleteAnswer = IDCANCEL;
  Stepping([&] {
    m_dialog->DestroyWindow();
    m_dialog.reset();
    return 0;
  });
  EXPECT_EQ(m_deleteQuestions, 1);
  EXPECT_TRUE(fs::is_empty(m_out));
  EXPECT_TRUE(m_notices.empty());

  OpenPanel();  // the next start
  ASSERT_TRUE(Eventually([&] { return !m_dialog->IsRescuing(); }));
  ASSERT_EQ(m_notices.size(), 1u);
  EXPECT_EQ(m_notices[0],
            u"A recording was not saved when the program ended. It is now in:\n" + W(m_out) + u"\nCapture-1.mp4");
  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
  // The 1.5 s recorded, and what the clock stepped on while the libraries stopped.
  EXPECT_GE(times.videoLength, 1.5 - 1.0 / 30);
  EXPECT_TRUE(fs::is_empty(m_temp));

  // Said once: the start after it has nothing to say.
  Stepping([&] {
    m_dialog->DestroyWindow();
    m_dialog.reset();
    return 0;
  });
  m_notices.clear();
  OpenPanel();
  ASSERT_TRUE(Eventually([&] { return !m_dialog->IsRescuing(); }));
  EXPECT_TRUE(m_notices.empty());
}

TEST_F(RecordingSafety, TheLevelMeterGivesTheMicrophoneToTheRecordingAndTakesItBack) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Open();
  ASSERT_TRUE(m_dialog->IsLevelMeterOpen());
  StartByHotkey();
  EXPECT_FALSE(m_dialog->IsLevelMeterOpen());
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 1);  // its close is no lost microphone
  EXPECT_TRUE(m_dialog->IsMicrophoneOn());
  Run(1000);
  SaveByHotkey();
  ASSERT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_TRUE(fs::exists(m_out + "/Capture-1.mp4"));
  EXPECT_TRUE(m_dialog->IsLevelMeterOpen());
  // The meter shows the tone again (16000 >> 6 = 250).
  m_dialog->m_sliderLevel.SetPos(0);
  ASSERT_TRUE(Eventually([&] { return m_dialog->m_sliderLevel.GetPos() >= 200; }));
}

TEST_F(RecordingSafety, TheWaveInIdOfTheChosenMicrophoneRowGoesToTheRecording) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Open();
  ASSERT_EQ(m_dialog->m_cmbMicrophone.GetCount(), 1);
  // The row's device as the wave-in list numbers it, which need not be the row's position.
  m_dialog->SetWaveInIds({5});
  CTranscribe controller;
  m_dialog->Configure(&controller);
  EXPECT_EQ(controller.GetMicrophoneDevice(), 5);
  EXPECT_EQ(m_dialog->GetWaveInId(), 5);
}

}  // namespace
