// The main panel and the system: a machine without microphones, microphones going (the device
// broadcasts it registered for at start-up, the meter closed by the system), the panel restored
// beside the recorded region, and the panel's pictures while it records and pauses.
#include <stdlib.h>

#include "Dbt.h"
#include "RecordingPanel.h"
#include "UserDevices.h"
#include "WtsApi32.h"
#include "capture/MaskWnd.h"
#include "capture/Resource.h"
#include "support/TestToneDevice.h"

using namespace Capture;
using namespace recordingtest;

namespace {

class PanelSystem : public RecordingPanel {
 protected:
  void TearDown() override {
    RecordingPanel::TearDown();
    unsetenv("ORVANE_SOUND_CAPTURE");
  }
  CString MicrophoneRow(int i) {
    CString text;
    m_dialog->m_cmbMicrophone.GetLBText(i, text);
    return text;
  }
  // The interface name the system gives the chosen microphone.
  CString ChosenInterface() {
    return u"\\\\?\\SWD#MMDEVAPI#{0.0.1.00000000}.{" + m_dialog->GetCaptureDevices()[0].id +
           u"}#{2eef81be-33fa-4800-9670-1cd474972c3f}";
  }
};

TEST_F(PanelSystem, WithoutMicrophonesTheRowSaysSoAndTheSwitchStaysOff) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  setenv("ORVANE_SOUND_CAPTURE", "none", 1);
  Open();
  CMXComboBox& list = m_dialog->m_cmbMicrophone;
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(MicrophoneRow(0), CString(u"No microphone detected"));
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 2);
  EXPECT_EQ(m_dialog->GetMicrophone(), 0);
  EXPECT_FALSE(m_dialog->IsLevelMeterOpen());
  CString message;
  auto answer = AnswerMessageBox(&message);
  Click(m_dialog->m_swMicrophone);
  EXPECT_FALSE(answer->FellBack());
  EXPECT_EQ(message, CString(u"No microphone detected"));
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 2);
  EXPECT_EQ(list.GetCount(), 1);
  EXPECT_FALSE(m_dialog->IsMicrophoneOn());
}

TEST_F(PanelSystem, AMicrophoneGoingSwitchesItOffWhetherTheListOrTheMeterHearsFirst) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Open();
  ASSERT_TRUE(m_dialog->IsMicrophoneOn());
  ASSERT_TRUE(m_dialog->IsLevelMeterOpen());
  EXPECT_TRUE(UserIsSessionNotificationRegistered(m_dialog->m_hWnd));

  // The meter's device closed by the system while the microphone is still listed.
  m_dialog->PostMessage(MM_WIM_CLOSE, 0, 0);
  CUserTestDriver::PumpUntilIdle();
  CMXComboBox& list = m_dialog->m_cmbMicrophone;
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(MicrophoneRow(1), CString(u"No microphone selected"));
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsMicrophoneOn());
  EXPECT_EQ(m_dialog->GetMicrophone(), 0);
  EXPECT_FALSE(m_dialog->IsLevelMeterOpen());

  // On again, then the machine loses it and the system says so to the window registered at
  // start-up: the row says there is none, and the meter is closed.
  Click(m_dialog->m_swMicrophone);
  ASSERT_TRUE(m_dialog->IsMicrophoneOn());
  const CString chosen = ChosenInterface();
  setenv("ORVANE_SOUND_CAPTURE", "none", 1);
  CUserTestDriver::DeviceInterfaceChange(DBT_DEVICEREMOVECOMPLETE, USER_DEVINTERFACE_AUDIO_CAPTURE, chosen);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(MicrophoneRow(0), CString(u"No microphone detected"));
  EXPECT_EQ(m_dialog->m_swMicrophone.GetState(), 2);
  EXPECT_EQ(m_dialog->GetMicrophone(), 0);
  EXPECT_FALSE(m_dialog->IsLevelMeterOpen());
  // Its return is not news while the switch is off.
  unsetenv("ORVANE_SOUND_CAPTURE");
  CUserTestDriver::DeviceInterfaceChange(DBT_DEVICEARRIVAL, USER_DEVINTERFACE_AUDIO_CAPTURE, chosen);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(list.GetCount(), 1);

  // Closing ends the registrations.
  m_dialog->SendMessage(WM_CLOSE);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(UserIsSessionNotificationRegistered(m_dialog->GetSafeHwnd()));
}

TEST_F(PanelSystem, TheChosenMicrophoneGoingStopsARecordingAndSavesIt) {
  SetDword(u"ScreenCaptureIsMicrophone", 1);
  CTestToneDevice tone(m_folder, 1000);
  Launches launches;
  Open();
  ASSERT_TRUE(m_dialog->IsMicrophoneOn());
  StartByHotkey();
  Run(1000);
  const CString chosen = ChosenInterface();
  {
    CClockStepper stepper;
    CUserTestDriver::DeviceInterfaceChange(DBT_DEVICEREMOVECOMPLETE, USER_DEVINTERFACE_AUDIO_CAPTURE, chosen);
    ASSERT_TRUE(Eventually([&] { return m_dialog->GetRecordState() == 1; }));
  }
  EXPECT_EQ(m_dialog->GetTranscribe(), nullptr);
  EXPECT_GT(fs::file_size(m_out + "/Capture-1.mp4"), 0u);
}

TEST(RestoredPanel, GoesWhereItLeavesTheRegionFree) {
  const SIZE panel{700, 420};
  const RECT screen{0, 0, 1920, 1080}, second{1920, 0, 3840, 1080};
  struct Case {
    const char* name;
    std::vector<RECT> monitors;
    RECT region;
    bool placed;
    POINT at;
  };
  const Case cases[] = {
      {"below", {screen}, {100, 100, 900, 500}, true, {1220, 501}},
      {"above", {screen}, {100, 600, 900, 1000}, true, {1220, 179}},
      {"right", {screen}, {0, 100, 1000, 1000}, true, {1000, 580}},
      {"left", {screen}, {800, 100, 1920, 1000}, true, {100, 580}},
      {"nowhere", {screen}, {0, 0, 1920, 1080}, false, {0, 0}},
      {"another monitor", {screen, second}, {0, 0, 1920, 1080}, true, {2530, 330}},
      {"left on the first monitor", {screen, second}, {1000, 100, 2900, 1000}, true, {300, 580}},
      {"right on the next monitor", {screen, second}, {0, 100, 2900, 1000}, true, {2900, 580}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MonitorList monitors;
    monitors.monitors = c.monitors;
    monitors.primary = c.monitors[0];
    POINT at{};
    EXPECT_EQ(CQELSCDlg::PlaceRestoredPanel(monitors, c.region, panel, 1, &at), c.placed);
    if (c.placed) {
      EXPECT_EQ(at.x, c.at.x);
      EXPECT_EQ(at.y, c.at.y);
    }
  }
}

TEST_F(PanelSystem, RestoringWhileRecordingKeepsThePanelOffTheRegionAndItsPictures) {
  SetDword(u"ScreenCaptureLastSrcX", 100);
  SetDword(u"ScreenCaptureLastSrcY", 100);
  SetDword(u"ScreenCaptureLastRecordWidth", 800);
  SetDword(u"ScreenCaptureLastRecordHeight", 400);
  Open();
  // The user put the panel over the region before recording.
  m_dialog->SetWindowPos(nullptr, 150, 150, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
  StartByHotkey();
  // Recording: the pause button in the record button's place, the corner marks around the region.
  const CRect region = m_dialog->GetCaptureRect();
  CMaskWnd& mask = m_dialog->GetTranscribe()->GetMaskWnd();
  ASSERT_TRUE(mask.GetSafeHwnd());
  m_dialog->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(m_dialog->IsIconic());
  CRect panel;
  m_dialog->GetWindowRect(&panel);
  EXPECT_EQ(panel.top, region.bottom + 1);  // below the region, at the screen's right edge
  EXPECT_EQ(panel.right, GetSystemMetrics(SM_CXSCREEN));
  HWND hwnd = m_dialog->m_hWnd;
  m_dialog->UpdateWindow();
  SaveShot(hwnd, "panel-recording");
  const COLORREF pausePlate = Pixel(hwnd, 646, 48), pauseBar = Pixel(hwnd, 637, 48);
  EXPECT_NE(pausePlate, pauseBar);  // the gap between the two bars, and a bar
  EXPECT_EQ(Pixel(mask.GetSafeHwnd(), 1, 1), RGB(0, 255, 0));
  SaveShot(mask.GetSafeHwnd(), "corner-marks");

  // Paused: the resume button's triangle fills the middle where the bars left a gap.
  CUserTestDriver::KeyPress(VK_F9);
  CUserTestDriver::PumpUntilIdle();
  ASSERT_EQ(m_dialog->GetRecordState(), 4);
  m_dialog->UpdateWindow();
  SaveShot(hwnd, "panel-paused");
  EXPECT_EQ(Pixel(hwnd, 646, 48), pauseBar);
  // Minimised and restored while paused: restored where it was (not recording).
  m_dialog->SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(m_dialog->GetExpandedRect(), panel);
  m_dialog->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
  CUserTestDriver::PumpUntilIdle();
  CRect again;
  m_dialog->GetWindowRect(&again);
  EXPECT_EQ(again, panel);

  SaveByHotkey();
  EXPECT_EQ(m_dialog->GetRecordState(), 1);
}

}  // namespace
