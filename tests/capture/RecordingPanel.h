// The main panel with the real Grabcore.so and Grabsound.so on the test clock, as the recording
// tests drive it: its own output and temporary folders, a custom region, questions answered by
// the test, the hot keys, and the shell's launches and the hand-off's section seen.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <fstream>
#include <string>
#include <vector>

#include "CaptureTestSupport.h"
#include "ShellExtras.h"
#include "Utf.h"
#include "capture/DlgProduceProcess.h"
#include "capture/GeneralOptions.h"
#include "capture/QELSCDlg.h"
#include "capture/RecordingHandoff.h"
#include "capture/Transcribe.h"

namespace recordingtest {

using namespace Capture;
namespace fs = std::filesystem;

// Handles this thread's messages until the condition holds (bounded in real time).
inline bool Eventually(const std::function<bool()>& condition) {
  for (int i = 0; i < 20000 && !condition(); ++i) {
    CUserTestDriver::PumpUntilIdle(1);
    usleep(200);
  }
  return condition();
}

inline CString W(const std::string& s) { return CString(Utf8ToUtf16(s).c_str()); }
inline std::string N(const CString& s) { return Utf16ToUtf8(s.GetString()); }

// What the shell would have started: program and arguments of each launch.
struct Launches {
  Launches() {
    setenv("DBUS_SESSION_BUS_ADDRESS", "", 1);  // no file manager on a bus: the opener is launched
    ShellSetLaunchHook([this](const std::vector<std::u16string>& argv, const std::u16string&) {
      std::vector<std::string> narrow;
      for (const auto& a : argv) narrow.push_back(Utf16ToUtf8(a));
      list.push_back(narrow);
      return TRUE;
    });
  }
  ~Launches() { ShellSetLaunchHook({}); }
  bool Started(const std::string& program) const {
    for (const auto& l : list)
      if (!l.empty() && l[0] == program) return true;
    return false;
  }
  std::vector<std::vector<std::string>> list;
};

// The text of the hand-off section up to its first NUL, and whether its event is set.
struct Section {
  Section() {
    mapping = OpenFileMappingW(FILE_MAP_READ, FALSE, CRecordingHandoff::kMappingName);
    view = mapping ? static_cast<const WCHAR*>(MapViewOfFile(mapping, FILE_MAP_READ, 0, 0, 0)) : nullptr;
    event = OpenEventW(EVENT_ALL_ACCESS, FALSE, CRecordingHandoff::kEventName);
  }
  ~Section() {
    if (view) UnmapViewOfFile(view);
    if (mapping) CloseHandle(mapping);
    if (event) CloseHandle(event);
  }
  CString Text() const { return view ? CString(view) : CString(); }
  bool Signalled() const { return event && WaitForSingleObject(event, 0) == WAIT_OBJECT_0; }
  HANDLE mapping = nullptr;
  const WCHAR* view = nullptr;
  HANDLE event = nullptr;
};

// The panel with a look at what its own handling passes on to the default one, and at the
// protected steps the tests reach.
class CWatchedPanel : public CQELSCDlg {
 public:
  std::vector<WPARAM> defaultSysCommands;  // system commands that reached the default handling
  void Configure(CTranscribe* transcribe) { ConfigureController(transcribe); }

 protected:
  LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override {
    if (message == WM_SYSCOMMAND) defaultSysCommands.push_back(wParam & 0xFFF0);
    return CQELSCDlg::DefWindowProc(message, wParam, lParam);
  }
};

class RecordingPanel : public CaptureTest {
 protected:
  void SetUp() override {
    CaptureTest::SetUp();
    // The editor beside the recorder (a stand-in: the launch is only recorded).
    std::ofstream(m_appFolder + "/OrvaneMontrix 3.exe") << "#!/bin/sh\n";
    fs::permissions(m_appFolder + "/OrvaneMontrix 3.exe", fs::perms::owner_all);
    m_out = m_folder + "/out";
    m_temp = m_folder + "/temp";
    fs::create_directories(m_out);
    fs::create_directories(m_temp);
    SetDword(u"ScreenCaptureIsFullScreen", 0);
    SetDword(u"ScreenCaptureLastSrcX", 40);
    SetDword(u"ScreenCaptureLastSrcY", 40);
    SetDword(u"ScreenCaptureLastRecordWidth", 160);
    SetDword(u"ScreenCaptureLastRecordHeight", 120);
    SetDword(u"ScreenCaptureIsSystemAudio", 0);
    SetDword(u"ScreenCaptureIsMicrophone", 0);
  }
  void TearDown() override {
    if (m_dialog && m_dialog->m_hWnd) {
      Stepping([&] {
        m_dialog->DestroyWindow();
        return 0;
      });
    }
    Stepping([&] {
      m_dialog.reset();
      return 0;
    });
    CaptureTest::TearDown();
  }
  void Open(int prompt = 0, int screensaver = 1) {
    MakeApp();
    m_app->LoadHotkeys();
    {
      COptionsAccess<CGeneralOptions> general(m_app->GetOptions()->GetGeneralOptions());
      general->SetOutputFolder(W(m_out));
      general->SetTempFolder(W(m_temp));
      general->SetPrompt(prompt);
      general->SetScreensaver(screensaver);
    }
    OpenPanel();
  }
  // A panel of its own on the application there is (another start of the program).
  void OpenPanel() {
    m_dialog = std::make_unique<CWatchedPanel>();
    CTranscribe::Questions q;
    q.savePath = [this](CString* path) {
      ++m_saveQuestions;
      if (m_questionMs) CTestClock::Advance(m_questionMs);
      if (!m_saveAnswers.empty()) {
        // The answers queued, then the standing one.
        const auto answer = m_saveAnswers.front();
        m_saveAnswers.erase(m_saveAnswers.begin());
        *path = W(answer.second);
        return answer.first;
      }
      *path = W(m_savePath);
      return m_saveAnswer;
    };
    q.deleteRecording = [this] {
      ++m_deleteQuestions;
      if (m_questionMs) CTestClock::Advance(m_questionMs);
      return m_deleteAnswer;
    };
    q.error = [this](const CString& text, const CString&) { m_errors.push_back(text); };
    if (m_catchNotices) q.notice = [this](const CString& text) { m_notices.push_back(text); };
    m_dialog->SetControllerQuestions(q);
    ASSERT_TRUE(m_dialog->Create(IDD_QELSC_DIALOG));
    m_dialog->ShowWindow(SW_SHOW);
    CUserTestDriver::PumpUntilIdle();
  }
  // The start hot key: the countdown runs out on the test clock, then the libraries start.
  void StartByHotkey() {
    CUserTestDriver::KeyPress(VK_F9);
    CUserTestDriver::PumpUntilIdle();
    ASSERT_EQ(m_dialog->GetRecordState(), 2);
    ASSERT_NE(m_dialog->GetTranscribe(), nullptr);
    // Grabcore's record thread runs once its encoder opened (in real time).
    const VideoParams* video = m_dialog->GetTranscribe()->GetSettings().m_pVideoParams;
    for (int i = 0; i < 20000 && video->m_nState.load() != kRecordRunning; ++i) usleep(500);
    ASSERT_EQ(video->m_nState.load(), kRecordRunning);
  }
  // The clock on in 10 ms steps with the panel's messages handled between them.
  static void Run(DWORD ms) {
    for (DWORD done = 0; done < ms; done += 10) {
      CTestClock::Advance(10);
      CUserTestDriver::PumpUntilIdle(1);
    }
  }
  // Handles messages until the clock shows this text (a condition, bounded in real time).
  bool ClockShows(const char16_t* text, const char16_t* orText = nullptr) {
    auto shows = [&] {
      const CString& now = m_dialog->m_stcClock.GetText();
      return now == text || (orText && now == orText);
    };
    for (int i = 0; i < 20000 && !shows(); ++i) {
      CUserTestDriver::PumpUntilIdle(1);
      if (!shows()) usleep(500);
    }
    return shows();
  }
  // The save hot key with steps run while the save progress dialog is open; the library threads
  // pace their stop on the clock, so it is stepped meanwhile.
  void SaveByHotkey(std::vector<std::function<bool()>> steps = {}) {
    CClockStepper stepper;
    CTimerSteps timer(std::move(steps), [this] {
      if (CDlgProduceProcess* d = m_dialog->GetSaveDlg()) d->EndDialog(-7);
    });
    CUserTestDriver::KeyPress(VK_F10);
    // The whole save may run within one pump (the dialog's loop inside it).
    for (int i = 0; i < 20000 && m_dialog->GetRecordState() != 1; ++i) {
      CUserTestDriver::PumpUntilIdle(1);
      usleep(200);
    }
    EXPECT_FALSE(timer.FellBack());
    CUserTestDriver::PumpUntilIdle();
  }
  void Click(CWnd& control) {
    CRect rc;
    control.GetWindowRect(&rc);
    CUserTestDriver::Click(rc.CenterPoint().x, rc.CenterPoint().y);
    CUserTestDriver::PumpUntilIdle();
  }
  static BOOL ScreenSaverActive() {
    BOOL on = FALSE;
    SystemParametersInfoW(SPI_GETSCREENSAVEACTIVE, 0, &on, 0);
    return on;
  }

  CTestClock m_clock;
  std::unique_ptr<CWatchedPanel> m_dialog;
  std::string m_out, m_temp;
  std::string m_savePath;
  INT_PTR m_saveAnswer = IDOK, m_deleteAnswer = IDCANCEL;
  std::vector<std::pair<INT_PTR, std::string>> m_saveAnswers;  // answered first, in order
  bool m_catchNotices = false;  // set before Open: the panel's notices are noted, not shown
  std::vector<CString> m_notices;
  DWORD m_questionMs = 0;
  int m_saveQuestions = 0, m_deleteQuestions = 0;
  std::vector<CString> m_errors;
};

}  // namespace recordingtest
