// The main panel recording with the real Grabcore.so and Grabsound.so on the test clock, driven by
// its hot keys and buttons: the countdown, the clock without the pauses, stop and save behind the
// save progress dialog, the hand-off to the editor, failures, declined questions, discarding and
// closing; the state columns; the save progress dialog itself; and the hand-off's section.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Dbt.h"
#include "RecordingPanel.h"
#include "ShellExtras.h"
#include "Utf.h"
#include "capture/DlgProduceProcess.h"
#include "capture/GeneralOptions.h"
#include "capture/MaskWnd.h"
#include "capture/Options.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordingHandoff.h"
#include "capture/Resource.h"
#include "capture/TimeDlg.h"
#include "capture/Transcribe.h"
#include "support/MediaStreamTimes.h"
#include "support/TestToneDevice.h"

using namespace Capture;
using namespace recordingtest;
namespace fs = std::filesystem;

TEST_F(RecordingPanel, HotkeysRecordPauseResumeAndSaveThenTheFileGoesToTheEditor) {
  Launches launches;
  Open();
  StartByHotkey();
  EXPECT_TRUE(m_dialog->IsIconic());  // out of the way while recording
  EXPECT_FALSE(m_dialog->GetRegionWnd().IsWindowVisible());
  EXPECT_EQ(m_dialog->GetCaptureRect().Size(), CSize(160, 120));
  EXPECT_FALSE(ScreenSaverActive());
  Run(2000);
  EXPECT_TRUE(ClockShows(u"00:00:02"));

  // Paused for 10 s: the clock goes on from where it stopped, to the millisecond.
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetRecordState(), 4);
  Run(10000);
  EXPECT_EQ(m_dialog->m_stcClock.GetText(), CString(u"00:00:02"));
  CTestClock::Advance(7);
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetRecordState(), 2);
  EXPECT_DOUBLE_EQ(m_dialog->GetPausedSeconds(), 10.007);
  Run(2000);
  // Two more ticks: 4 s or a little less recorded, however the ticks fall.
  EXPECT_TRUE(ClockShows(u"00:00:03", u"00:00:04")) << N(m_dialog->m_stcClock.GetText());

  SaveByHotkey({[&] {
    CDlgProduceProcess* d = m_dialog->GetSaveDlg();
    if (!d || !d->GetSafeHwnd()) return m_dialog->GetRecordState() == 1;  // over before a look
    EXPECT_EQ(m_dialog->GetRecordState(), 3);
    return true;
  }});
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_EQ(m_dialog->GetSaveDlg(), nullptr);
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
  EXPECT_FALSE(m_dialog->IsIconic());
  EXPECT_EQ(m_dialog->m_stcClock.GetText(), CString(u"00:00:00"));
  EXPECT_TRUE(ScreenSaverActive());
  const std::string saved = m_out + "/Capture-1.mp4";
  EXPECT_GT(fs::file_size(saved), 0u);
  EXPECT_EQ(N(m_app->GetLastRecording()), saved);
  // The editor was not running: started from the program folder, the path waits for it.
  EXPECT_TRUE(launches.Started(m_appFolder + "/OrvaneMontrix 3.exe"));
  Section section;
  EXPECT_EQ(N(section.Text()), saved);
  EXPECT_TRUE(section.Signalled());
  // And the file shown in its folder.
  bool shown = false;
  for (const auto& l : launches.list) shown |= l.size() == 2 && l[1] == m_out;
  EXPECT_TRUE(shown);
}

// The files of the temporary folder whose names begin so.
static std::vector<std::string> FilesStarting(const std::string& folder, const std::string& start) {
  std::vector<std::string> names;
  for (auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().rfind(start, 0) == 0) names.push_back(e.path().filename());
  return names;
}

TEST_F(RecordingPanel, AFailedSaveKeepsTheRecordingSaysWhyAndAsksAgain) {
  // A folder in the way of the file written beside the target; and a save dialog answering with
  // no path, where no worker runs and only the failure report ends the wait. After Finish the
  // save dialog comes again: a second place saves the recording, a cancel keeps it where it was
  // written and says where.
  struct Case {
    const char* name;
    bool emptyPath, savedElsewhere;
  } cases[] = {
      {"in the way, then saved elsewhere", false, true},
      {"in the way, then kept", false, false},
      {"no path, then kept", true, false},
  };
  m_catchNotices = true;
  Launches launches;
  Open(1);
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    launches.list.clear();
    m_notices.clear();
    m_errors.clear();
    {
      Section section;  // an earlier case's hand-off is not this one's
      if (section.event) ResetEvent(section.event);
    }
    const std::string target = m_out + "/mine" + std::to_string(++n) + ".mp4";
    const std::string elsewhere = m_out + "/elsewhere" + std::to_string(n) + ".mp4";
    const std::string inTheWay = m_out + "/~mine" + std::to_string(n) + ".mp4";
    if (!c.emptyPath) {
      fs::create_directories(inTheWay);
      std::ofstream(inTheWay + "/x") << "x";
    }
    m_saveAnswers = {{IDOK, c.emptyPath ? "" : target}};
    m_saveAnswers.push_back(c.savedElsewhere ? std::make_pair(INT_PTR(IDOK), elsewhere) : std::make_pair(INT_PTR(IDCANCEL), std::string()));
    StartByHotkey();
    Run(1500);
    bool noticed = false;
    SaveByHotkey({[&] {
                    CDlgProduceProcess* d = m_dialog->GetSaveDlg();
                    if (!d || !d->GetSafeHwnd() || !d->IsFinished() || !d->IsWindowVisible()) return false;
                    noticed = d->m_stcFailed.IsWindowVisible() && TextOf(&d->m_btnCancel) == u"Finish";
                    CUserTestDriver::PumpUntilIdle();
                    SaveShot(d->GetSafeHwnd(), "save-failed");
                    return true;
                  },
                  [&] {
                    CDlgProduceProcess* d = m_dialog->GetSaveDlg();
                    if (d && d->GetSafeHwnd()) Click(d->m_btnCancel);
                    return true;
                  }});
    EXPECT_TRUE(noticed);
    EXPECT_TRUE(m_saveAnswers.empty());  // asked again after the failure
    EXPECT_EQ(m_dialog->GetRecordState(), 1);
    EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
    EXPECT_FALSE(fs::exists(target));
    // Why, in words: the error box of the empty path, or the notice naming the target.
    if (c.emptyPath) {
      ASSERT_EQ(m_errors.size(), 1u);
      EXPECT_EQ(m_errors[0], CString(u"Orvane Video Recorder 3 encountered unknown error while saving file"));
    } else {
      ASSERT_FALSE(m_notices.empty());
      EXPECT_EQ(m_notices[0], CString(u"The recording could not be saved as:\n") + W(target));
    }
    const std::vector<std::string> kept = FilesStarting(m_temp, "Capture-");
    if (c.savedElsewhere) {
      CMediaStreamTimes times;
      ASSERT_TRUE(times.Read(elsewhere));
      EXPECT_GT(times.videoLength, 1.0);
      EXPECT_TRUE(kept.empty());
      EXPECT_EQ(m_notices.size(), 1u);
      EXPECT_TRUE(launches.Started(m_appFolder + "/OrvaneMontrix 3.exe"));
    } else {
      // Kept in the temporary folder under a name of its own, playable, and said where.
      ASSERT_EQ(kept.size(), 1u);
      CMediaStreamTimes times;
      ASSERT_TRUE(times.Read(m_temp + "/" + kept[0]));
      EXPECT_GT(times.videoLength, 1.0);
      ASSERT_FALSE(m_notices.empty());
      EXPECT_EQ(m_notices.back(),
                CString(u"The recording was not saved. It is kept in:\n") + W(m_temp) + u"\n" + W(kept[0]));
      EXPECT_TRUE(launches.list.empty());  // no folder shown, no editor started
      Section section;
      EXPECT_FALSE(section.Signalled());
      fs::remove(m_temp + "/" + kept[0]);
    }
    fs::remove_all(inTheWay);
  }
}

TEST_F(RecordingPanel, DeclinedQuestionsKeepRecordingWithoutCountingTheirTime) {
  Open(1);
  StartByHotkey();
  Run(1000);
  // The file-name question open for 5 s, then declined.
  m_saveAnswer = IDCANCEL;
  m_questionMs = 5000;
  Stepping([&] {
    m_dialog->SendMessage(WM_COMMAND, MAKEWPARAM(IDC_BTN_SAVE, BN_CLICKED), 0);
    return 0;
  });
  EXPECT_EQ(m_saveQuestions, 1);
  EXPECT_EQ(m_dialog->GetRecordState(), 2);
  // With the half second paused under the wait cursor before it and the 0.2 s before the resume.
  EXPECT_DOUBLE_EQ(m_dialog->GetPausedSeconds(), 5.7);
  // The discard question declined for 3 s; closing declined too.
  m_questionMs = 3000;
  m_dialog->ShowWindow(SW_RESTORE);
  CUserTestDriver::PumpUntilIdle();
  Click(m_dialog->m_btnDiscard);
  EXPECT_EQ(m_deleteQuestions, 1);
  EXPECT_EQ(m_dialog->GetRecordState(), 2);
  EXPECT_DOUBLE_EQ(m_dialog->GetPausedSeconds(), 8.7);
  m_questionMs = 0;
  m_dialog->SendMessage(WM_CLOSE);
  EXPECT_EQ(m_deleteQuestions, 2);
  EXPECT_TRUE(m_dialog->IsWindowVisible());
  EXPECT_EQ(m_dialog->GetRecordState(), 2);

  // Pause, then discard on yes: ready again, the recording gone.
  Click(m_dialog->m_btnPause);
  EXPECT_EQ(m_dialog->GetRecordState(), 4);
  EXPECT_TRUE(m_dialog->m_btnResume.IsWindowVisible());
  m_deleteAnswer = IDOK;
  Stepping([&] {
    Click(m_dialog->m_btnDiscard);
    return 0;
  });
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
  EXPECT_TRUE(fs::is_empty(m_out));
}

TEST_F(RecordingPanel, StateColumnsAndCommandsPerState) {
  Open(0, 0);
  struct Column {
    int state;
    bool record, pause, resume, save, sizeList;
    const char16_t* menu;
    UINT options;
  } columns[] = {
      {2, false, true, false, true, false, u"Stop", MF_GRAYED},
      {4, false, false, true, true, false, u"Stop", MF_GRAYED},
      {3, false, false, true, false, false, u"Stop", MF_GRAYED},
      {1, true, false, false, false, true, u"Record", 0},
  };
  const BOOL saver = ScreenSaverActive();
  for (const Column& c : columns) {
    m_dialog->SetRecordState(c.state);
    EXPECT_EQ(m_dialog->GetRecordState(), c.state);
    EXPECT_EQ(m_dialog->m_btnRecord.IsWindowVisible() != FALSE, c.record) << c.state;
    EXPECT_EQ(m_dialog->m_btnPause.IsWindowVisible() != FALSE, c.pause) << c.state;
    EXPECT_EQ(m_dialog->m_btnResume.IsWindowVisible() != FALSE, c.resume) << c.state;
    EXPECT_EQ(m_dialog->m_btnSave.IsWindowEnabled() != FALSE, c.save) << c.state;
    EXPECT_EQ(m_dialog->m_btnDiscard.IsWindowEnabled() != FALSE, c.save) << c.state;
    EXPECT_EQ(m_dialog->m_cmbRegionSize.IsWindowEnabled() != FALSE, c.sizeList) << c.state;
    CString text;
    m_dialog->GetMenu()->GetMenuString(ID_RECORD_START, text, MF_BYCOMMAND);
    EXPECT_EQ(text, CString(c.menu)) << c.state;
    EXPECT_EQ(m_dialog->GetMenu()->GetSubMenu(1)->GetMenuState(2, MF_BYPOSITION) & MF_GRAYED, c.options) << c.state;
  }
  EXPECT_EQ(ScreenSaverActive(), saver);  // the option is off: the switch is left alone

  // Commands without a controller change nothing; the start hot key while saving does nothing.
  m_dialog->SetRecordState(3);
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::KeyPress(VK_F10);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetRecordState(), 3);
  m_dialog->SendMessage(WM_CLOSE);  // ignored while saving
  EXPECT_TRUE(m_dialog->IsWindowVisible());
  m_dialog->SetRecordState(1);
  m_dialog->m_stcClock.SetText(u"12:00:00");
  m_dialog->SetRecordState(1);  // the same state again: nothing is applied
  EXPECT_EQ(m_dialog->m_stcClock.GetText(), CString(u"12:00:00"));
}

TEST_F(RecordingPanel, ACancelledCountdownLeavesThePanelReady) {
  Open();
  // Escape in the countdown: nothing starts, panel and region come back.
  CTimerSteps escape({[] {
                       HWND countdown = GetForegroundWindow();
                       CTimeDlg* dlg = dynamic_cast<CTimeDlg*>(CWnd::FromHandlePermanent(countdown));
                       if (!dlg) return false;
                       CUserTestDriver::KeyPress(VK_ESCAPE);
                       return true;
                     }},
                     [] {});
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_FALSE(m_dialog->IsIconic());
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
}

TEST_F(RecordingPanel, DuringTheCountdownTheStopKeyCallsTheRecordingOffAndTheStartKeyStartsNoOther) {
  Open();
  CTimeDlg* first = nullptr;
  bool single = false;
  CTimerSteps keys({[&] {
                      first = dynamic_cast<CTimeDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow()));
                      if (!first) return false;
                      CUserTestDriver::KeyPress(VK_F9);  // the start key again
                      return true;
                    },
                    [&] {
                      single = dynamic_cast<CTimeDlg*>(CWnd::FromHandlePermanent(GetForegroundWindow())) == first;
                      CUserTestDriver::KeyPress(VK_F10);  // the stop key the countdown names
                      return true;
                    }},
                   [] {});
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(keys.FellBack());
  EXPECT_TRUE(single);
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_FALSE(m_dialog->IsIconic());
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
}

TEST_F(RecordingPanel, ThePausedStateShowsOnTheMarksAndInTheTitle) {
  Open();
  StartByHotkey();
  CMaskWnd& marks = m_dialog->GetTranscribe()->GetMaskWnd();
  struct Step {
    int state;
    COLORREF bars;
    const char16_t* title;
  } steps[] = {{4, CMaskWnd::kPausedColour, u"Orvane Video Recorder 3 - Paused"},
               {2, CMaskWnd::kBarColour, u"Orvane Video Recorder 3"}};
  for (const Step& step : steps) {
    CUserTestDriver::KeyPress(VK_F9);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_EQ(m_dialog->GetRecordState(), step.state);
    EXPECT_EQ(marks.IsPaused(), step.state == 4);
    EXPECT_EQ(Pixel(marks.GetSafeHwnd(), 1, 1), step.bars) << step.state;
    EXPECT_EQ(TextOf(m_dialog.get()), CString(step.title));
  }
}

TEST_F(RecordingPanel, ScreenSaverCommandsAreSwallowedOnlyWhileRecordingWithTheOptionOn) {
  struct Case {
    int screensaver, state;
    bool swallowed;
  } cases[] = {{1, 2, true}, {0, 2, false}, {1, 4, false}, {1, 1, false}};
  Open();
  for (const Case& c : cases) {
    {
      COptionsAccess<CGeneralOptions> general(m_app->GetOptions()->GetGeneralOptions());
      general->SetScreensaver(c.screensaver);
    }
    m_dialog->SetRecordState(c.state);
    for (UINT command : {SC_SCREENSAVE, SC_MONITORPOWER}) {
      m_dialog->defaultSysCommands.clear();
      m_dialog->SendMessage(WM_SYSCOMMAND, command, 0);
      EXPECT_EQ(m_dialog->defaultSysCommands.empty(), c.swallowed)
          << c.screensaver << " " << c.state << " " << command;
    }
    m_dialog->SetRecordState(1);
  }
}

TEST_F(RecordingPanel, AFailedStartIsShownAndThePanelStaysReady) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Open();
  ASSERT_TRUE(m_dialog->IsMicrophoneOn());
  fs::remove(m_folder + "/tone-in.raw");  // the microphone cannot be opened for the recording
  CString message;
  auto answer = AnswerMessageBox(&message);
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(message, CString(u"The recording could not start. Check the microphone and try again."));
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_TRUE(m_dialog->GetRegionWnd().IsWindowVisible());
}

// The save progress dialog alone, fed as the panel feeds it.
class SaveProgressDialog : public CaptureTest {
 protected:
  class CParent : public CWnd {
   public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
      if (message == WM_CANCEL_SAVE) ++cancels;
      return CWnd::WindowProc(message, wParam, lParam);
    }
    int cancels = 0;
  };
  void SetUp() override {
    CaptureTest::SetUp();
    MakeApp();
    LoadSkin();
    ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), u"panel", WS_POPUP | WS_VISIBLE, CRect(0, 0, 600, 400),
                                  nullptr, 0));
  }
  void TearDown() override {
    m_parent.DestroyWindow();
    CaptureTest::TearDown();
  }
  INT_PTR Run(CDlgProduceProcess& dialog, std::vector<std::function<bool()>> steps) {
    CTimerSteps timer(std::move(steps), [&] { dialog.EndDialog(-7); });
    INT_PTR result = dialog.DoModal();
    EXPECT_FALSE(timer.FellBack());
    return result;
  }
  CTestClock m_clock;
  CParent m_parent;
};

TEST_F(SaveProgressDialog, CancelAsksAndWaitsFailureTurnsItIntoANoticeSuccessEndsWithOk) {
  {
    // Cancel, Escape and Enter do not end it; the cancellation report does.
    CDlgProduceProcess dialog(&m_parent);
    INT_PTR result = Run(dialog, {[&] {
                                    EXPECT_EQ(TextOf(&dialog), CString(u"Orvane Montrix 3"));
                                    CRect rc;
                                    dialog.GetWindowRect(&rc);
                                    EXPECT_EQ(rc.Size(), CSize(430, 135));
                                    CRect bar;
                                    dialog.m_progress.GetWindowRect(&bar);
                                    dialog.ScreenToClient(&bar);
                                    CRect client;
                                    dialog.GetClientRect(&client);
                                    EXPECT_EQ(bar, CRect((client.Width() - 395) / 2, 65, (client.Width() - 395) / 2 + 395, 90));
                                    EXPECT_FALSE(dialog.m_stcFailed.IsWindowVisible());
                                    EXPECT_EQ(TextOf(&dialog.m_btnCancel), CString(u"Cancel"));
                                    // At 60 %: the blue bar up to there, its dark track after it.
                                    dialog.SetProgress(60);
                                    dialog.UpdateWindow();
                                    HWND h = dialog.GetSafeHwnd();
                                    const int y = bar.CenterPoint().y;
                                    EXPECT_EQ(Pixel(h, bar.left + bar.Width() / 2, y), RGB(0x23, 0x71, 0xC1));
                                    EXPECT_NE(Pixel(h, bar.left + bar.Width() * 9 / 10, y), RGB(0x23, 0x71, 0xC1));
                                    EXPECT_EQ(Pixel(h, 10, 110), kPanelBackground);
                                    SaveShot(h, "save-progress");
                                    CRect button;
                                    dialog.m_btnCancel.GetWindowRect(&button);
                                    CUserTestDriver::Click(button.CenterPoint().x, button.CenterPoint().y);
                                    CUserTestDriver::PumpUntilIdle();
                                    EXPECT_EQ(m_parent.cancels, 1);
                                    CUserTestDriver::KeyPress(VK_ESCAPE);
                                    CUserTestDriver::KeyPress(VK_RETURN);
                                    CUserTestDriver::PumpUntilIdle();
                                    return true;
                                  },
                                  [&] {
                                    EXPECT_TRUE(dialog.GetSafeHwnd() && dialog.IsWindowVisible());
                                    dialog.EndSave(false);
                                    return true;
                                  }});
    EXPECT_EQ(result, IDCANCEL);
  }
  const int cancels = m_parent.cancels;
  {
    CDlgProduceProcess dialog(&m_parent);
    INT_PTR result = Run(dialog, {[&] {
                                    dialog.SetProgress(40);
                                    dialog.ShowFailure();
                                    EXPECT_EQ(dialog.m_progress.GetPos(), 40);
                                    EXPECT_TRUE(dialog.m_stcFailed.IsWindowVisible());
                                    EXPECT_EQ(TextOf(&dialog.m_btnCancel), CString(u"Finish"));
                                    CUserTestDriver::PumpUntilIdle();
                                    // The dark panel, the blue bar at 40 %, the light failure text.
                                    HWND h = dialog.GetSafeHwnd();
                                    CRect bar;
                                    dialog.m_progress.GetWindowRect(&bar);
                                    dialog.ScreenToClient(&bar);
                                    EXPECT_EQ(Pixel(h, bar.left + 20, bar.CenterPoint().y), RGB(0x23, 0x71, 0xC1));
                                    EXPECT_EQ(Pixel(h, 10, 110), kPanelBackground);
                                    SaveShot(h, "save-progress-failed");
                                    CRect button;
                                    dialog.m_btnCancel.GetWindowRect(&button);
                                    CUserTestDriver::Click(button.CenterPoint().x, button.CenterPoint().y);
                                    return true;
                                  }});
    EXPECT_EQ(result, IDCANCEL);
    EXPECT_EQ(m_parent.cancels, cancels);  // Finish only closes
  }
  {
    CDlgProduceProcess dialog(&m_parent);
    INT_PTR result = Run(dialog, {[&] {
                                    dialog.SetProgress(100);
                                    EXPECT_EQ(dialog.m_progress.GetPos(), 100);
                                    dialog.EndSave(true);
                                    return true;
                                  }});
    EXPECT_EQ(result, IDOK);
  }
  // Before its window exists the calls do nothing.
  CDlgProduceProcess unopened(&m_parent);
  unopened.SetProgress(10);
  unopened.ShowFailure();
  EXPECT_EQ(unopened.IsFinished(), 0);
}

// The hand-off's section and event.
class Handoff : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    std::ofstream(m_appFolder + "/OrvaneMontrix 3.exe") << "#!/bin/sh\n";
    fs::permissions(m_appFolder + "/OrvaneMontrix 3.exe", fs::perms::owner_all);
    ASSERT_TRUE(m_handoff.Create());
  }
  CTestClock m_clock;
  Launches m_launches;
  CRecordingHandoff m_handoff;
};

TEST_F(Handoff, PathsAndTheEditorSearch) {
  const CString folder = W(m_appFolder);
  // Nothing to hand off: nothing searched, started or written.
  EXPECT_EQ(m_handoff.HandOff(CString(), folder, 0), CRecordingHandoff::kNothing);
  EXPECT_TRUE(m_launches.list.empty());

  const CString longer(u"/home/user/Videos/OrvaneCapture/Capture-12.mp4");
  EXPECT_EQ(m_handoff.HandOff(longer, folder, 0), CRecordingHandoff::kHandedOff);
  EXPECT_TRUE(m_launches.Started(m_appFolder + "/OrvaneMontrix 3.exe"));
  Section section;
  EXPECT_TRUE(section.Signalled());
  ResetEvent(section.event);  // the editor takes it
  EXPECT_EQ(m_handoff.HandOff(u"/a.mp4", folder, 0), CRecordingHandoff::kHandedOff);
  // The new path, its NUL, then the tail of the older one.
  EXPECT_EQ(section.Text(), CString(u"/a.mp4"));
  EXPECT_EQ(section.view[6], 0);
  EXPECT_EQ(CString(section.view + 7), longer.Mid(7));

  // A path that does not fit is refused before anything starts or is written.
  ResetEvent(section.event);
  m_launches.list.clear();
  CString tooLong(u'x', CRecordingHandoff::kMaxPathLength + 1);
  EXPECT_EQ(m_handoff.HandOff(tooLong, folder, 0), CRecordingHandoff::kTooLong);
  EXPECT_TRUE(m_launches.list.empty());
  EXPECT_EQ(section.Text(), CString(u"/a.mp4"));
  CString longest(u'y', CRecordingHandoff::kMaxPathLength);
  EXPECT_EQ(m_handoff.HandOff(longest, folder, 0), CRecordingHandoff::kHandedOff);
  EXPECT_EQ(section.Text(), longest);

  // A path still unread is not overwritten: the hand-off waits a bounded time, then says so.
  m_launches.list.clear();
  CRecordingHandoff::Result unread = Stepping([&] { return m_handoff.HandOff(u"/b.mp4", folder, 500); });
  EXPECT_EQ(unread, CRecordingHandoff::kUnread);
  EXPECT_EQ(section.Text(), longest);
  // Taken meanwhile: written.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    bool taken = false;
    while (!done) {
      // Once the hand-off waits, the editor takes the path (other threads' waits may come first).
      if (CTestClock::AdvanceToNextWait(20) && !taken) {
        ResetEvent(section.event);
        taken = true;
      }
    }
  });
  EXPECT_EQ(m_handoff.HandOff(u"/c.mp4", folder, 500), CRecordingHandoff::kHandedOff);
  done = true;
  reader.join();
  EXPECT_EQ(section.Text(), CString(u"/c.mp4"));

  // A recorder starting while a hand-off is unread clears the signal, the path stays.
  CRecordingHandoff second;
  ASSERT_TRUE(second.Create());
  EXPECT_FALSE(section.Signalled());
  EXPECT_EQ(section.Text(), CString(u"/c.mp4"));
}

TEST_F(Handoff, TheEditorIsRecognisedByItsExactName) {
  // A program running under the editor's name, and one differing only in letter case.
  for (const char* name : {"OrvaneMontrix 3.exe", "orvanemontrix 3.exe"}) {
    std::string program = m_folder + "/" + name;
    fs::copy_file("/bin/sleep", program);
    // The pipe closes in the child when its exec has happened, however long that takes.
    int execPipe[2];
    ASSERT_EQ(pipe2(execPipe, O_CLOEXEC), 0);
    pid_t pid = fork();
    if (pid == 0) {
      execl(program.c_str(), name, "30", (char*)nullptr);
      _exit(1);
    }
    ASSERT_GT(pid, 0);
    close(execPipe[1]);
    char byte;
    while (read(execPipe[0], &byte, 1) < 0 && errno == EINTR) {
    }
    close(execPipe[0]);
    const bool exact = std::strcmp(name, "OrvaneMontrix 3.exe") == 0;
    EXPECT_EQ(CRecordingHandoff::IsRunning(CRecordingHandoff::kEditorName), exact) << name;
    m_launches.list.clear();
    Section section;
    if (section.event) ResetEvent(section.event);
    EXPECT_EQ(m_handoff.HandOff(u"/r.mp4", W(m_appFolder), 0), CRecordingHandoff::kHandedOff);
    EXPECT_EQ(m_launches.list.empty(), exact) << name;
    EXPECT_TRUE(section.Signalled());
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
}

TEST_F(RecordingPanel, MicrophoneRowsSwitchesAndTheLevelOfTheTone) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Open();
  CMXComboBox& list = m_dialog->m_cmbMicrophone;
  ASSERT_EQ(list.GetCount(), 1);
  CString row;
  list.GetLBText(0, row);
  EXPECT_EQ(N(row), CTestToneDevice::kDeviceName);
  EXPECT_EQ(m_dialog->GetWaveInIds().size(), 1u);  // one id per listed row
  EXPECT_EQ(m_dialog->GetCaptureDevices().size(), 1u);
  EXPECT_EQ(m_dialog->GetWaveInId(), m_dialog->GetWaveInIds()[0]);  // the selected row's
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 1);
  EXPECT_TRUE(list.IsWindowEnabled());
  // The meter follows the tone's peaks (16000 >> 6 = 250).
  for (int i = 0; i < 20000 && m_dialog->m_sliderLevel.GetPos() < 200; ++i) {
    CUserTestDriver::PumpUntilIdle(1);
    usleep(200);
  }
  EXPECT_GE(m_dialog->m_sliderLevel.GetPos(), 200);
  EXPECT_LE(m_dialog->m_sliderLevel.GetPos(), 251);

  // Off: the placeholder below the device, selected, the list disabled, the meter at rest.
  Click(m_dialog->m_swMicrophone);
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsMicrophoneOn());
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(list.GetCurSel(), 1);
  list.GetLBText(1, row);
  EXPECT_EQ(row, CString(u"No microphone selected"));
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_EQ(m_dialog->m_sliderLevel.GetPos(), 0);
  // On again: rebuilt without the placeholder.
  Click(m_dialog->m_swMicrophone);
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 1);
  EXPECT_TRUE(m_dialog->IsMicrophoneOn());
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCurSel(), 0);
}

// A device-interface broadcast of an audio capture device (WM_DEVICECHANGE's data).
static std::vector<BYTE> DeviceBroadcast(const CString& name) {
  std::vector<BYTE> block(sizeof(DEV_BROADCAST_DEVICEINTERFACE_W) + (name.GetLength() + 1) * sizeof(WCHAR));
  auto* b = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(block.data());
  b->dbcc_size = (DWORD)block.size();
  b->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
  std::memcpy(b->dbcc_name, name.GetString(), (name.GetLength() + 1) * sizeof(WCHAR));
  return block;
}

TEST_F(RecordingPanel, TheSystemAudioSwitchIsOnOnlyWhereAnOutputCanBeRecordedAndThenRecordsIt) {
  // The option asks for the system audio; the machine's one capture device is a microphone.
  SetDword(u"ScreenCaptureIsSystemAudio", 1);
  CTestToneDevice tone(m_folder, 1000);
  m_catchNotices = true;
  Open();
  CMXSwitchButton& sw = m_dialog->m_swSystemAudio;
  EXPECT_EQ(sw.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsSystemAudioOn());
  EXPECT_EQ(m_dialog->GetSystemAudio(), 1);  // the option kept for when an output can be recorded
  // Switched on, it goes back off and says why.
  Click(sw);
  EXPECT_EQ(sw.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsSystemAudioOn());
  EXPECT_EQ(m_notices, std::vector<CString>{u"No system audio can be recorded: no sound output here can be recorded."});

  // The device turns out an output's monitor: its arrival turns the switch on, as the option asks.
  tone.AsSystemAudio();
  const CString name = u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{monitor}#{2eef81be}";
  std::vector<BYTE> arrival = DeviceBroadcast(name);
  m_dialog->SendMessage(WM_DEVICECHANGE, DBT_DEVICEARRIVAL, (LPARAM)arrival.data());
  EXPECT_EQ(sw.GetState(), 1);
  EXPECT_TRUE(m_dialog->IsSystemAudioOn());
  // Its clicks switch it off and on.
  Click(sw);
  EXPECT_EQ(sw.GetState(), 2);
  EXPECT_EQ(m_dialog->GetSystemAudio(), 0);
  EXPECT_FALSE(m_dialog->IsSystemAudioOn());
  Click(sw);
  EXPECT_EQ(sw.GetState(), 1);
  EXPECT_EQ(m_dialog->GetSystemAudio(), 1);
  EXPECT_TRUE(m_dialog->IsSystemAudioOn());
  EXPECT_EQ(m_notices.size(), 1u);

  // Recorded: the saved recording's sound is the output's.
  StartByHotkey();
  Run(2000);
  SaveByHotkey();
  ASSERT_EQ(m_dialog->GetRecordState(), 1);
  CMediaStreamTimes times;
  ASSERT_TRUE(times.Read(m_out + "/Capture-1.mp4"));
  EXPECT_GT(times.audioLength, 1.5);

  // The monitor goes: off again, the option kept.
  tone.AsSystemAudio(false);
  std::vector<BYTE> removal = DeviceBroadcast(name);
  m_dialog->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)removal.data());
  EXPECT_EQ(sw.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsSystemAudioOn());
  EXPECT_EQ(m_dialog->GetSystemAudio(), 1);
}

TEST_F(RecordingPanel, TheMicrophoneRemovedWhilePausedStopsAndSavesTheRecording) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Launches launches;
  Open();
  ASSERT_TRUE(m_dialog->IsMicrophoneOn());
  StartByHotkey();
  Run(1000);
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_dialog->GetRecordState(), 4);
  // Another device's removal changes nothing; the chosen one's stops the recording.
  auto removal = DeviceBroadcast;
  std::vector<BYTE> other = removal(u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{deadbeef-0000-0000-0000-000000000000}");
  m_dialog->SendMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)other.data());
  EXPECT_EQ(m_dialog->GetRecordState(), 4);
  std::vector<BYTE> chosen =
      removal(u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{" + m_dialog->GetCaptureDevices()[0].id + u"}#{2eef81be}");
  {
    CClockStepper stepper;
    m_dialog->PostMessage(WM_DEVICECHANGE, DBT_DEVICEREMOVECOMPLETE, (LPARAM)chosen.data());
    for (int i = 0; i < 20000 && m_dialog->GetRecordState() != 1; ++i) {
      CUserTestDriver::PumpUntilIdle(1);
      usleep(200);
    }
  }
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_GT(fs::file_size(m_out + "/Capture-1.mp4"), 0u);
}
