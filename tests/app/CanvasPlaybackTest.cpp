// The canvas plays the project in the running editor, as a person plays it: Play on the edit
// pane's player toolbar, the clock runs, the canvas shows the clip's later pictures while the
// position, the time and the slider's thumb move, Pause holds the picture, and the project's end
// stops with its last picture. On clips the engine writes, with sound and without; without sound
// also as an X server shows it (CanvasPlaybackOnDisplay).
#include <cstring>
#include <thread>

#include "AppFixture.h"
#include "AppTestHelpers.h"
#include "KernelClock.h"
#include "CanvasDimensionSettings.h"
#include "CanvasWnd.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "MXEditablePreviewController.h"
#include "MXEditablePreviewWnd.h"
#include "MXMultiLayerManager.h"
#include "PlayerToolBarWnd.h"
#include "SkinTables.h"
#include "support/DisplayedPixel.h"

namespace {

constexpr int kClipW = 64, kClipH = 48;
constexpr int kClipFrames = 45;  // 1.5 s at 30 fps
constexpr int kGreyStep = 5;

int GreyOfFrame(int frame) { return 15 + kGreyStep * frame; }
// The clip frame whose grey is nearest.
int FrameOfGrey(int grey) { return (grey - 15 + kGreyStep / 2) / kGreyStep; }

}  // namespace

class CanvasPlayback : public AppFixture, public testing::WithParamInterface<bool> {
 protected:
  // The editor with one clip on a display area of the clip's size, the canvas showing frame 0.
  void StartWithClip(bool withSound) {
    ASSERT_TRUE(Start());
    const std::string video = Path("frames.mp4");
    ASSERT_TRUE(testmedia::WriteVideo(video, kClipW, kClipH, kClipFrames, [](int frame, uint8_t* bgra, int w, int h) {
      std::memset(bgra, GreyOfFrame(frame), size_t(w) * size_t(h) * 4);
    }));
    std::string clip = video;
    if (withSound) {
      clip = Path("frames-sound.mp4");
      ASSERT_TRUE(testmedia::WriteToneWav(Path("tone.wav"), kClipFrames / 30.0, 440, 0.3));
      ASSERT_TRUE(testmedia::MuxVideoWithTone(video, Path("tone.wav"), Path("tone.aac"), clip));
    }
    Document()->GetCanvasSettings()->SetSize(kClipW, kClipH);
    Canvas()->OnDisplaySettingsChanged();
    const std::vector<CString> files{WidePath(withSound ? "frames-sound.mp4" : "frames.mp4")};
    ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
    Document()->InsertDroppedFiles(files, POINT{0, 100000});
    PumpApp();
    ASSERT_TRUE(Bar()->GetButton(IDC_PLAYER_PLAY).IsWindowEnabled());
    ASSERT_TRUE(Run([&] { return std::abs(CanvasGrey() - GreyOfFrame(0)) <= 3; })) << "the picture at the playhead";
  }
  CCanvasWnd* Canvas() const { return dynamic_cast<CCanvasWnd*>(Frame()->GetCanvasWnd()); }
  CPlayerToolBarWnd* Bar() const {
    auto* edit = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
    return edit ? edit->GetPlayerToolBar() : nullptr;
  }
  std::shared_ptr<CMXEditablePreviewController> Controller() const { return m_app->GetPreviewController(); }
  // The grey at the display area's centre, as the canvas shows it.
  int CanvasGrey() const {
    CMXEditablePreviewWnd* view = Canvas()->GetPreviewWnd();
    const RECT area = view->GetDisplayAreaRect();
    return int(CUserTestDriver::Pixel(view->m_hWnd, (area.left + area.right) / 2, (area.top + area.bottom) / 2) & 0xFF);
  }
  int Position() const { return Bar()->GetSlider().GetPos(); }
  static void Pump() { PumpQueuedMessages(); }
  void PressButton(int id) {
    CRect r;
    Bar()->GetButton(id).GetWindowRect(&r);
    CUserTestDriver::Click(r.CenterPoint().x, r.CenterPoint().y);
    Pump();
  }
  // Lets the clock run until done: each time the pacing thread waits for a decoded picture to
  // be due, the test clock moves to that time, so that the clock never runs ahead of the pacing
  // or the decoding threads, however loaded the machine (the sound device of a clip with sound
  // runs on real time, and the clock with it).
  // The threads that poll between their tasks pause on the clock too: it moves to the end of
  // such a pause, but never past the time the pacing thread waits for.
  bool Run(const std::function<bool()>& done) {
    uint64_t seen = 0;
    return WaitUntil(done, [&] {
      uint64_t due = 0, waits = 0;
      const bool pacing = Controller()->GetPacingWait(due, waits);
      const uint64_t pause = KernelClockNextTimedWait(0);
      if (pacing && waits != seen && Controller()->GetVideoQueueSize() > 0) {
        seen = waits;
        KernelClockAdvanceTo(due);
      } else if (pause && (!pacing || pause <= due)) {
        KernelClockAdvanceTo(pause);
        Pump();
      } else {
        std::this_thread::yield();
      }
      Pump();
    });
  }
  // The canvas shows the picture of the position the toolbar shows, give or take the one being
  // presented meanwhile.
  void ExpectCanvasAtPosition() {
    Pump();
    EXPECT_NEAR(FrameOfGrey(CanvasGrey()), Position(), 2) << "grey " << CanvasGrey();
  }
};

TEST_P(CanvasPlayback, PlayShowsLaterPicturesPauseHoldsAndTheEndStops) {
  StartWithClip(GetParam());
  CPlayerToolBarWnd* bar = Bar();
  EXPECT_EQ(Position(), 0);
  EXPECT_EQ(bar->GetTotalTime().GetText(), CString(u"/00:01"));

  PressButton(IDC_PLAYER_PLAY);
  EXPECT_EQ(Controller()->IsPaused(), 0);
  ASSERT_TRUE(Run([&] { return bar->GetButton(IDC_PLAYER_PAUSE).IsWindowVisible(); }));
  EXPECT_FALSE(bar->GetButton(IDC_PLAYER_PLAY).IsWindowVisible());
  ASSERT_TRUE(Run([&] { return Position() >= 10; })) << "the position moves";
  ExpectCanvasAtPosition();
  EXPECT_GT(FrameOfGrey(CanvasGrey()), 5) << "a later picture";
  // The sound device plays, and paces the pictures, only for the clip with sound.
  EXPECT_EQ(Controller()->GetAudioQueue().IsAudioEnabled(), GetParam() ? 1 : 0);
  ASSERT_TRUE(Run([&] { return Position() >= 31; }));
  ExpectCanvasAtPosition();
  EXPECT_EQ(bar->GetCurrentTime().GetText(), CString(u"00:01"));
  // The strip as painted while playing: the pause image in the play button's place, the time in
  // its colour, the thumb as far along the slider as the position says.
  auto inBar = [&](CWnd& w) {
    CRect r;
    w.GetWindowRect(&r);
    bar->ScreenToClient(&r);
    return r;
  };
  auto count = [&](const CRect& r, COLORREF c, int tolerance) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) {
        const DWORD p = CUserTestDriver::Pixel(bar->m_hWnd, x, y);
        n += std::abs(int((p >> 16) & 0xFF) - GetRValue(c)) <= tolerance &&
             std::abs(int((p >> 8) & 0xFF) - GetGValue(c)) <= tolerance && std::abs(int(p & 0xFF) - GetBValue(c)) <= tolerance;
      }
    return n;
  };
  const CRect pause = inBar(bar->GetButton(IDC_PLAYER_PAUSE)), time = inBar(bar->GetCurrentTime());
  EXPECT_LT(count(pause, GetSkinColorButtonBk(), 2), pause.Width() * pause.Height()) << "an image on the button";
  EXPECT_GT(count(time, GetSkinColor87(), 40), 3) << "the current time's text";
  CMXProgress& slider = bar->GetSlider();
  const CRect channel = slider.GetSkinChannelRect(), thumb = slider.GetSkinThumbRect();
  EXPECT_GT(thumb.CenterPoint().x, channel.left + channel.Width() * 31 / kClipFrames - thumb.Width());
  // On an X display, the server shows the same: the canvas's centre, the pause image, a pixel of
  // the time's text and the thumb (without sound nothing moves while the test clock stands).
  if (!GetParam()) {
    CMXEditablePreviewWnd* view = Canvas()->GetPreviewWnd();
    const RECT area = view->GetDisplayAreaRect();
    CPoint text(-1, -1);
    for (int y = time.top; y < time.bottom && text.x < 0; ++y)
      for (int x = time.left; x < time.right && text.x < 0; ++x)
        if (count(CRect(x, y, x + 1, y + 1), GetSkinColor87(), 40) == 1) text = CPoint(x, y);
    EXPECT_GE(text.x, 0) << "a pixel of the time's text";
    CPoint thumbCentre = thumb.CenterPoint();
    slider.MapWindowPoints(bar, &thumbCentre, 1);
    const struct {
      HWND window;
      CPoint at;
      const char* what;
    } shown[] = {{view->m_hWnd, CPoint((area.left + area.right) / 2, (area.top + area.bottom) / 2), "canvas"},
                 {bar->m_hWnd, pause.CenterPoint(), "pause"},
                 {bar->m_hWnd, text, "time"},
                 {bar->m_hWnd, thumbCentre, "thumb"}};
    for (const auto& p : shown)
      EXPECT_EQ(DisplayedPixel(p.window, p.at.x, p.at.y) & 0xFFFFFF, CUserTestDriver::Pixel(p.window, p.at.x, p.at.y) & 0xFFFFFF)
          << p.what;
  }

  // Pause holds the picture and the position while the clock runs on.
  PressButton(IDC_PLAYER_PAUSE);
  EXPECT_EQ(Controller()->IsPaused(), 1);
  ASSERT_TRUE(Run([&] { return bar->GetButton(IDC_PLAYER_PLAY).IsWindowVisible(); }));
  const int held = Position(), grey = CanvasGrey();
  EXPECT_LT(held, kClipFrames);
  for (int i = 0; i < 50; ++i) {
    CTestClock::Advance(10);
    Pump();
  }
  EXPECT_EQ(Position(), held);
  EXPECT_NEAR(CanvasGrey(), grey, 2);

  // Play again runs on from there to the end, which stops on the last picture.
  PressButton(IDC_PLAYER_PLAY);
  ASSERT_TRUE(Run([&] { return Position() >= kClipFrames && bar->GetButton(IDC_PLAYER_PLAY).IsWindowVisible(); }))
      << "at " << Position() << " from " << held << ", paused " << Controller()->IsPaused() << ", queued "
      << Controller()->GetVideoQueueSize() << ", clock " << Controller()->GetAudioQueue().GetPlayClock();
  EXPECT_EQ(Controller()->IsPaused(), 1);
  EXPECT_FALSE(bar->GetButton(IDC_PLAYER_PAUSE).IsWindowVisible());
  EXPECT_EQ(Position(), kClipFrames);
  EXPECT_EQ(bar->GetCurrentTime().GetText(), CString(u"00:01"));
  CTimeStamp playhead;
  Document()->GetPlayheadTime(playhead);
  EXPECT_EQ(playhead.ToFrames(), kClipFrames) << "the playhead at the end";
  Pump();
  EXPECT_NEAR(CanvasGrey(), GreyOfFrame(kClipFrames - 1), 3) << "the last picture";

  // A change of the project at the end builds the canvas's layers anew: the last picture stays.
  {
    std::shared_ptr<CMXMultiLayerManager> stack = Controller()->GetLayerStack();
    // Held, so that the new layer cannot take the old one's address.
    const CRefHandle<CMXLayer> before = stack->GetLayer(MakeLayerId(0, 0));
    ASSERT_TRUE(before);
    ASSERT_TRUE(Document()->StartPreview());
    ASSERT_TRUE(WaitUntil([&] { return stack->GetLayer(MakeLayerId(0, 0)).Get() != before.Get(); },
                          [&] {
                            CTestClock::Advance(10);
                            Pump();
                          }));
    EXPECT_TRUE(WaitUntil([&] { return std::abs(CanvasGrey() - GreyOfFrame(kClipFrames - 1)) <= 3; },
                          [&] {
                            CTestClock::Advance(10);
                            Pump();
                          }))
        << "the last picture after a rebuild, not " << CanvasGrey();
  }

  // Play at the end starts again from the beginning.
  PressButton(IDC_PLAYER_PLAY);
  ASSERT_TRUE(Run([&] { return Position() >= 10 && Position() < kClipFrames; })) << "at " << Position();
  ExpectCanvasAtPosition();
}

INSTANTIATE_TEST_SUITE_P(Clips, CanvasPlayback, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool>& info) { return info.param ? "WithSound" : "VideoOnly"; });
