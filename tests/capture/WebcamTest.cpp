// The webcam: where its picture goes in a recorded frame, the frame callback painting it, the
// panel's list and switch with the live view of a lavfi camera, a lost camera, and the view's
// frame thread ending before the camera closes.
#include <stdlib.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "RecordingPanel.h"
#include "capture/WebcamView.h"

using namespace Capture;
using namespace recordingtest;

namespace {

TEST(WebcamPicture, PlaceAndSizeFollowTheOptionsAndStayInTheFrame) {
  struct Case {
    int size, position;
    SIZE frame, camera;
    RECT expected;
  };
  const Case cases[] = {
      {10, 9, {1920, 1080}, {640, 480}, {1727, 935, 1919, 1079}},
      {10, 5, {1920, 1080}, {640, 480}, {864, 468, 1056, 612}},
      {10, 6, {1920, 1080}, {640, 480}, {1727, 468, 1919, 612}},
      {10, 1, {1920, 1080}, {640, 480}, {1, 1, 193, 145}},
      {10, 0, {1920, 1080}, {640, 480}, {0, 0, 192, 144}},    // not a position: the corner
      {100, 3, {1920, 1080}, {640, 480}, {480, 0, 1920, 1080}},  // as high as the frame, no margin
      // Sizes the registry may hold but the options never write: within the frame all the same.
      {250, 9, {640, 480}, {1920, 1080}, {0, 120, 640, 480}},
      {-5, 5, {640, 480}, {640, 480}, {317, 238, 323, 242}},
      {10, 7, {1921, 1081}, {640, 480}, {1, 936, 193, 1080}},  // odd frames
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.size << "% at " << c.position << " in " << c.frame.cx << "x" << c.frame.cy);
    RECT r{};
    ASSERT_TRUE(CQELSCDlg::WebcamPictureRect(c.size, c.frame, c.camera, c.position, &r));
    EXPECT_EQ(r, c.expected);
  }
  RECT r{};
  EXPECT_FALSE(CQELSCDlg::WebcamPictureRect(10, SIZE{1920, 1080}, SIZE{0, 480}, 5, &r));  // a camera without a size
  EXPECT_FALSE(CQELSCDlg::WebcamPictureRect(10, SIZE{0, 0}, SIZE{640, 480}, 5, &r));
}

// A camera whose reads hang until the test lets them go; they then fail.
class CHangingCamera : public QELVE::QELVECamera {
 public:
  bool EnumDevices(std::vector<QELVE::QELVECameraDevice>*) override { return false; }
  bool Open(const char16_t*) override {
    open = true;
    return true;
  }
  void Close() override {
    closedWhileReading = closedWhileReading || reading;
    open = false;
    ++closes;
  }
  const char16_t* GetOpenDevice() override { return open ? u"hanging" : nullptr; }
  QELVE::QELVESize GetFrameSize() override { return {8, 8}; }
  bool ReadFrame(QELVE::QELVEMediaSample*) override {
    std::unique_lock<std::mutex> hold(lock);
    reading = true;
    wake.wait(hold, [this] { return released; });
    reading = false;
    return false;
  }
  bool GetCurrentFrame(QELVE::QELVEMediaSample*) override { return false; }
  void Release() {
    {
      std::lock_guard<std::mutex> hold(lock);
      released = true;
    }
    wake.notify_all();
  }

  std::mutex lock;
  std::condition_variable wake;
  bool released = false;
  std::atomic<bool> open{false}, reading{false}, closedWhileReading{false};
  std::atomic<int> closes{0};
};

class WebcamViewTest : public CaptureTest {};

TEST_F(WebcamViewTest, StopLeavesAHangingReadItsCameraAndAnInitReplacesTheLast) {
  CTestClock clock;
  CWnd parent;
  ASSERT_TRUE(parent.CreateEx(0, nullptr, u"parent", WS_POPUP | WS_VISIBLE, 0, 0, 200, 150, nullptr, nullptr));
  CStatic area;
  ASSERT_TRUE(area.Create(u"", WS_CHILD | WS_VISIBLE, CRect(10, 10, 110, 85), &parent, 1177));
  CHangingCamera camera;
  {
    CWebcamView view;
    EXPECT_FALSE(view.Stop());  // not running
    ASSERT_TRUE(view.SetCamera(&camera));
    ASSERT_TRUE(view.Init(area.m_hWnd));
    EXPECT_TRUE(view.Init(area.m_hWnd));  // again: the first one's objects go
    EXPECT_FALSE(area.IsWindowVisible());   // hidden until a view runs
    EXPECT_FALSE(view.Start(u"", area.m_hWnd));
    ASSERT_TRUE(view.Start(u"hanging", area.m_hWnd));
    EXPECT_TRUE(area.IsWindowVisible());
    ASSERT_TRUE(Eventually([&] { return camera.reading.load(); }));
    // Stop waits its second, then leaves the camera to the thread still in its read.
    EXPECT_TRUE(Stepping([&] { return view.Stop(); }));
    EXPECT_TRUE(camera.open);
    EXPECT_EQ(camera.closes, 0);
    EXPECT_FALSE(area.IsWindowVisible());
    EXPECT_FALSE(view.IsCameraOpen(nullptr));
    EXPECT_FALSE(view.Start(u"hanging", area.m_hWnd));  // not while that thread is there
    camera.Release();
    ASSERT_TRUE(Eventually([&] { return camera.closes == 1; }));
    EXPECT_FALSE(camera.closedWhileReading);
    EXPECT_TRUE(Eventually([&] { return !view.IsThreadRunning(); }));
    view.Shutdown();
  }
  // The failed read came from the stop, not from a lost camera.
  MSG msg;
  EXPECT_FALSE(PeekMessageW(&msg, parent.m_hWnd, WM_WEBCAM_LOST, WM_WEBCAM_LOST, PM_REMOVE));
  parent.DestroyWindow();
}

// Colours within a small distance (the camera's pictures pass through YUV).
bool Near(COLORREF a, COLORREF b, int tolerance = 6) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

class WebcamPanel : public RecordingPanel {
 protected:
  void TearDown() override {
    RecordingPanel::TearDown();
    unsetenv("ORVANE_CAMERA_SOURCE");
  }
  // The panel with a lavfi camera of one colour (of this length, 0 for no end) before the others.
  void OpenWithCamera(const char* colour, double seconds = 0) {
    std::string graph = std::string("lavfi:color=c=") + colour + ":size=160x120:rate=25";
    if (seconds > 0) graph += ":duration=" + std::to_string(seconds);
    setenv("ORVANE_CAMERA_SOURCE", graph.c_str(), 1);
    Open();
  }
  CString Row(int i) {
    CString text;
    m_dialog->m_cmbWebcam.GetLBText(i, text);
    return text;
  }
  COLORREF AreaPixel(int x, int y) { return Pixel(m_dialog->m_wndWebcamPos.m_hWnd, x, y); }
};

TEST_F(WebcamPanel, TheSwitchRunsTheLiveViewOfTheFirstCameraAndPaintsItIntoFrames) {
  SetDword(u"ScreenCaptureWebCamPosition", 9);
  SetDword(u"ScreenCaptureWebCamSize", 25);
  OpenWithCamera("red");
  CMXComboBox& list = m_dialog->m_cmbWebcam;
  // Off at start-up: the camera, then the placeholder chosen; the list disabled, the area hidden.
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Row(0), CString(u"lavfi camera"));
  EXPECT_EQ(Row(1), CString(u"No webcam selected"));
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_EQ(m_dialog->m_swWebcam.GetState(), 2);
  EXPECT_FALSE(m_dialog->m_wndWebcamPos.IsWindowVisible());

  std::vector<BYTE> frame(320 * 240 * 4, 0x11);
  auto framePixel = [&](int x, int y) {
    const BYTE* p = &frame[(y * 320 + x) * 4];
    return RGB(p[2], p[1], p[0]);
  };
  CQELSCDlg::OnFrameCaptured(frame.data(), 320, 240, 32, m_dialog.get());
  const COLORREF untouched = RGB(0x11, 0x11, 0x11);
  EXPECT_EQ(framePixel(300, 220), untouched);  // no live view, no picture

  Click(m_dialog->m_swWebcam);
  EXPECT_EQ(m_dialog->m_swWebcam.GetState(), 1);
  EXPECT_TRUE(m_dialog->IsWebcamOn());
  ASSERT_EQ(list.GetCount(), 1);
  EXPECT_EQ(list.GetCurSel(), 0);
  EXPECT_TRUE(list.IsWindowEnabled());
  EXPECT_TRUE(m_dialog->m_wndWebcamPos.IsWindowVisible());
  // The live picture in the area, as the window's own paint shows it.
  ASSERT_TRUE(Eventually([&] { return Near(AreaPixel(177, 132), RGB(255, 0, 0)); })) << std::hex << AreaPixel(177, 132);
  EXPECT_TRUE(Near(AreaPixel(2, 2), RGB(255, 0, 0)));
  SaveShot(m_dialog->m_hWnd, "panel-webcam-on");

  // A frame gets the picture: 25 % of 320 is 80 x 60, bottom right, a pixel from the edges.
  CQELSCDlg::OnFrameCaptured(frame.data(), 320, 240, 16, m_dialog.get());
  EXPECT_EQ(framePixel(300, 220), untouched);  // not a 32-bit frame
  CQELSCDlg::OnFrameCaptured(frame.data(), 320, 240, 32, m_dialog.get());
  EXPECT_TRUE(Near(framePixel(239, 179), RGB(255, 0, 0)));
  EXPECT_TRUE(Near(framePixel(318, 238), RGB(255, 0, 0)));
  EXPECT_EQ(framePixel(238, 179), untouched);
  EXPECT_EQ(framePixel(239, 178), untouched);
  EXPECT_EQ(framePixel(319, 239), untouched);

  // Off: the placeholder below the camera, the view stopped, the area hidden again.
  Click(m_dialog->m_swWebcam);
  EXPECT_FALSE(m_dialog->IsWebcamOn());
  ASSERT_EQ(list.GetCount(), 2);
  EXPECT_EQ(Row(1), CString(u"No webcam selected"));
  EXPECT_EQ(list.GetCurSel(), 1);
  EXPECT_FALSE(list.IsWindowEnabled());
  EXPECT_FALSE(m_dialog->GetWebcamView().IsThreadRunning());
  EXPECT_FALSE(m_dialog->m_wndWebcamPos.IsWindowVisible());
}

TEST_F(WebcamPanel, ARecordingWithTheWebcamOnHandsTheFrameCallbackOver) {
  OpenWithCamera("blue");
  Click(m_dialog->m_swWebcam);
  ASSERT_TRUE(m_dialog->IsWebcamOn());
  StartByHotkey();
  const RecorderSettings& settings = m_dialog->GetTranscribe()->GetSettings();
  EXPECT_EQ(settings.m_bFrameCallback, 1);
  EXPECT_EQ(settings.m_pfnFrameCallback, &CQELSCDlg::OnFrameCaptured);
  EXPECT_EQ(settings.m_pFrameCallbackUser, m_dialog.get());
  EXPECT_FALSE(m_dialog->m_swWebcam.IsWindowEnabled());
  EXPECT_FALSE(m_dialog->m_cmbWebcam.IsWindowEnabled());
  SaveByHotkey();
  // Ready again: the list is for the camera that still runs.
  EXPECT_TRUE(m_dialog->m_cmbWebcam.IsWindowEnabled());
}

TEST_F(WebcamPanel, ALostCameraSwitchesTheWebcamOff) {
  OpenWithCamera("green", 0.2);
  Click(m_dialog->m_swWebcam);
  ASSERT_TRUE(m_dialog->IsWebcamOn());
  // The graph ends after 0.2 s of the clock: the camera is gone. The clock moves on as the frame
  // thread waits for its next picture.
  for (int i = 0; i < 200 && m_dialog->IsWebcamOn(); ++i) {
    CTestClock::AdvanceToNextWait(500);
    CUserTestDriver::PumpUntilIdle(1);
  }
  EXPECT_FALSE(m_dialog->IsWebcamOn());
  EXPECT_EQ(m_dialog->m_swWebcam.GetState(), 2);
  EXPECT_FALSE(m_dialog->m_cmbWebcam.IsWindowEnabled());
  ASSERT_EQ(m_dialog->m_cmbWebcam.GetCount(), 2);  // the camera is still listed
  EXPECT_EQ(Row(1), CString(u"No webcam selected"));
  EXPECT_EQ(m_dialog->m_cmbWebcam.GetCurSel(), 1);
  EXPECT_FALSE(m_dialog->m_wndWebcamPos.IsWindowVisible());
  EXPECT_FALSE(m_dialog->GetWebcamView().IsThreadRunning());
}

TEST_F(WebcamPanel, WithoutACameraTheSwitchSaysSoAndStaysOff) {
  unsetenv("ORVANE_CAMERA_SOURCE");
  Open();
  if (!m_dialog->GetWebcams().empty()) GTEST_SKIP() << "this machine has a camera";
  ASSERT_EQ(m_dialog->m_cmbWebcam.GetCount(), 1);
  EXPECT_EQ(Row(0), CString(u"No webcam detected"));
  CString message;
  auto answer = AnswerMessageBox(&message);
  Click(m_dialog->m_swWebcam);
  EXPECT_FALSE(answer->FellBack());
  EXPECT_EQ(message, CString(u"No webcam detected"));
  EXPECT_EQ(m_dialog->m_swWebcam.GetState(), 2);
  EXPECT_FALSE(m_dialog->IsWebcamOn());
  EXPECT_EQ(m_dialog->m_cmbWebcam.GetCount(), 1);
}

}  // namespace
