// The preview dialogs as a person uses them: opened from the media bin's Preview command on a
// video the engine wrote, space to pause and play, F and Esc for full screen, the toolbar sliding
// away after 2 s of the test clock and back on a movement of more than 3 pixels, play after the
// end; sizes per picture and monitor; the sound dialog; the toolbar's texts and slide. The
// picture is also checked as an X server shows it (PreviewOnDisplay).
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "../AppTestHelpers.h"
#include "EngineMediaWriter.h"
#include "LibraryFixture.h"
#include "MediaBinSubWnd.h"
#include "MediaBinWnd.h"
#include "MediaInfoManager.h"
#include "PreviewAudioDialog.h"
#include "PreviewImageDialog.h"
#include "PreviewVideoDialog.h"
#include "support/DisplayedPixel.h"
#include "support/TestPlugInHost.h"
#include "support/TestTempFolder.h"

namespace {

// The clip is opened with a length of 0.5 s, and its frames are counted from 0, so the seek bar
// stands at 14 when the clip has ended.
constexpr int kPreviewFrames = 15;

// A bin item whose state, kind, size and length are written straight into the base class's fields.
// The dialog that opens therefore follows what the test states, even when the file does not exist
// or has another size.
class CPreviewBinItem : public CMediaInfo {
 public:
  // The default id suits a bin with a single item; a test that adds several has to pass a
  // different id for each.
  CPreviewBinItem(const CString& path, int type, int w, int h, double duration, int state = StateReady, int id = 1)
      : CMediaInfo(path) {
    m_nMediaId = id;
    m_nState = state;
    m_nChecked = 1;
    m_nMediaType = type;
    m_nWidth = w;
    m_nHeight = h;
    m_dDuration = duration;
  }
  void RenderDragImage(HDC, int, int) override {}
  CString GetInfoText() override { return GetFileName(); }
};

// The still's colours: a green band over the top quarter, red left and blue right below it.
constexpr int kStillW = 200, kStillH = 100;
const COLORREF kStillBand = RGB(30, 200, 40), kStillLeft = RGB(220, 30, 20), kStillRight = RGB(20, 40, 210);

// With a height of 100 the band covers y 0 to 24. Below it the colours meet at x = 100: (99, 25)
// is red and (100, 25) is blue. The same function paints the file and gives the expected colours,
// so the two cannot drift apart.
COLORREF StillColourAt(int x, int y) {
  if (y < kStillH / 4) return kStillBand;
  return x < kStillW / 2 ? kStillLeft : kStillRight;
}

// Writes the three media files into a temporary folder that lives as long as this object. An empty
// video path is the sign that any one of them could not be written, not just the clip.
struct PreviewDialogFiles {
  CTestTempFolder folder{"orvane-preview-dialogs"};
  std::string video, tone, still;
  PreviewDialogFiles() {
    video = folder.File("clip.mp4");
    tone = folder.File("tone.wav");
    still = folder.File("still.bmp");
    // The first writer that fails stops the chain, so the later files are not written either;
    // SetUp then ends the test on the emptied path.
    if (!testmedia::WriteVideo(video, 64, 48, kPreviewFrames, testmedia::HalvesPainter(60, 200)) ||
        !testmedia::WriteToneWav(tone, 0.4, 440, 0.3) || !WriteBmp24(still, kStillW, kStillH, &StillColourAt))
      video.clear();
  }
};

// The files are made on the first call and shared by the tests of this process, so a test must not
// change or delete them.
const PreviewDialogFiles& PreviewDialogMedia() {
  static PreviewDialogFiles media;
  return media;
}

CString PreviewWide(const std::string& s) { return CString(Utf8ToUtf16(s).c_str()); }

// Joins a media bin to the library's bin page, so that a test can go the way of the real command:
// add an item, select it, send the Preview command to the page's current view and look up the
// dialog that opened. The bin is a member here and not part of the library windows, which is why
// it has to be linked and unlinked by hand.
class PreviewDialogs : public LibraryFixture {
 protected:
  void SetUp() override {
    LibraryFixture::SetUp();
    ASSERT_FALSE(PreviewDialogMedia().video.empty());
    CreateLibrary(600);
    // The cast is unchecked: page 1 has to be the media bin's page.
    m_pane = static_cast<CMediaBinWnd*>(m_library.GetPageWindow(1));
    m_pane->SetModel(&m_bin);
  }
  // The sound dialog goes first, while the library windows still exist. Pane and bin are then
  // unlinked in both directions before the base class takes the windows down, and the bin's
  // workers stop last, ahead of the bin's own destruction.
  void TearDown() override {
    m_audio.reset();
    m_pane->SetModel(nullptr);
    m_bin.SetBinWindow(nullptr);
    LibraryFixture::TearDown();
    m_bin.StopWorkers();
  }
  static void Pump() { PumpQueuedMessages(); }
  // Handles messages until the condition holds and returns false after 20 s. The condition is
  // tested before the time, so one that already holds returns true without pumping.
  static bool PumpUntil(const std::function<bool()>& done, bool tick = false) {
    // The limit is measured in real time, because the test clock stands still unless something
    // advances it and could not end a hanging wait.
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    while (!done()) {
      if (std::chrono::steady_clock::now() > limit) return false;
      // Moves the test clock 10 ms per pass, for conditions that depend on playback getting on.
      if (tick) CTestClock::Advance(10);
      Pump();
      // Gives the player's and the bin's other threads time to work between two passes.
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }
  static void Key(UINT vk, bool down) {
    if (down) {
      CUserTestDriver::KeyDown(vk);
    } else {
      CUserTestDriver::KeyUp(vk);
    }
    // The key's message is handled before this returns, so a test can check the result on its next
    // line.
    Pump();
  }
  // The bin with one item selected, previewed through its menu command.
  CPreviewDialog* PreviewFromBin(const std::string& path, int type, int w, int h, double duration) {
    CMediaInfoVector items{CRefHandle<CMediaInfo>(new CPreviewBinItem(PreviewWide(path), type, w, h, duration))};
    m_bin.AddItems(items);
    // Lets the bin's view take in the new item before it is selected and the command is sent.
    CUserTestDriver::PumpUntilIdle();
    m_bin.GetItemAt(0)->SetSelected(1);
    m_pane->GetCurrentView()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MEDIABIN_PREVIEW, 1), 0);
    Pump();
    HWND found = CUserTestDriver::FindDialog(u"Preview");
    // The permanent map gives back the object that owns the window, not a temporary wrapper, so
    // the cast sees the real dialog class. The result is null if no dialog was found or if it is
    // of another kind.
    return found ? dynamic_cast<CPreviewDialog*>(CWnd::FromHandlePermanent(found)) : nullptr;
  }

  CMediaInfoManager m_bin;
  CMediaBinWnd* m_pane = nullptr;
  // Held by the fixture so that TearDown destroys the dialog even when a failed assertion leaves
  // the test early.
  std::unique_ptr<CPreviewAudioDialog> m_audio;
};

}  // namespace

// A video dialog is 84 pixels higher than its picture. On 1920x1080 the height stops at 610,
// leaving 526 for the picture, and 526 * 16 / 9 gives the width 935. On 800x700 that would be too
// wide, so 800 * 9 / 16 = 450 and 450 + 84 = 534. An image dialog adds 4 to the width and 88 to
// the height: 100x100 becomes 104x188. Fractions are dropped, as in 295.9 to 295.
TEST_F(PreviewDialogs, SizesPerPictureAndMonitor) {
  struct Case {
    int kind;  // 0 video, 1 image
    CSize basis;
    int w, h;
    CSize expected;
  } cases[] = {
      {0, {1920, 1080}, 1920, 1080, {935, 610}},
      {0, {1920, 1080}, 1080, 1920, {295, 610}},
      {0, {1920, 1080}, 64, 48, {64, 132}},    // a small picture keeps its size
      {0, {800, 700}, 1920, 1080, {800, 534}},   // too wide for the basis: the width rules
      {0, {1024, 600}, 1920, 1080, {917, 600}},  // monitors lower than 610 or narrower than 960:
      {0, {800, 480}, 1920, 1080, {704, 480}},   // the dialog still fits them
      {0, {640, 480}, 1080, 1920, {222, 480}},
      {0, {600, 800}, 1920, 1080, {600, 421}},
      {1, {1920, 1080}, 4000, 1000, {1008, 339}},
      {1, {1920, 1080}, 100, 100, {104, 188}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.kind << " " << c.w << "x" << c.h << " on " << c.basis.cx << "x" << c.basis.cy);
    const CSize size = c.kind == 0 ? CPreviewVideoDialog::ComputeSize(c.basis, c.w, c.h)
                                   : CPreviewImageDialog::ComputeSize(c.basis, c.w, c.h);
    EXPECT_EQ(size.cx, c.expected.cx);
    EXPECT_EQ(size.cy, c.expected.cy);
  }
  EXPECT_EQ(CPreviewAudioDialog::FixedSize(), CSize(600, 90));
  // 4000x1000 scaled to the width 400 is 100 high; the 200 rows left over are split evenly, so the
  // picture runs from 100 to 200.
  const CRect fitted = CPreviewImageDialog::FitPicture(CRect(0, 0, 400, 300), 4000, 1000);
  EXPECT_EQ(fitted, CRect(0, 100, 400, 200));
}

TEST_F(PreviewDialogs, ToolbarTimesAndSlide) {
  // 3725 s are 3600 + 2 * 60 + 5. The fraction is cut off, not rounded: 59.9 stays at 59 and does
  // not become a minute.
  EXPECT_EQ(CPreviewToolbar::FormatTime(3725.4), CString(u"1:02:05"));
  EXPECT_EQ(CPreviewToolbar::FormatTime(59.9), CString(u"0:00:59"));
  CPreviewToolbar image(0);
  EXPECT_EQ(image.GetTotalText(), CString(u"/0:00:00"));
  CPreviewToolbar toolbar(3725.4);
  EXPECT_EQ(toolbar.GetTotalText(), CString(u"/1:02:05"));
  ASSERT_TRUE(toolbar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 550, 600, 600), &m_frame, 2100));
  ASSERT_TRUE(toolbar.HasAnimation());
  toolbar.ShowTime(59.9);
  EXPECT_EQ(toolbar.GetTimeLabel().GetText(), CString(u"0:00:59"));
  // Measures the window anew on each call, since the slide changes its height.
  auto height = [&] {
    CRect r;
    toolbar.GetWindowRect(&r);
    return r.Height();
  };
  // 1 slides the toolbar away and 0 brings it back; the 800 ms of pumping give the animation time
  // to reach its end.
  toolbar.Slide(1);
  CUserTestDriver::PumpFor(800);
  EXPECT_EQ(height(), 0);
  toolbar.Slide(0);
  CUserTestDriver::PumpFor(800);
  EXPECT_EQ(height(), 50);
  CRect r;
  toolbar.GetWindowRect(&r);
  // The window rectangle is in screen coordinates, while the 600 the toolbar was created with
  // counts from the frame's client area.
  m_frame.ScreenToClient(&r);
  EXPECT_EQ(r.bottom, 600);  // the bottom edge stays
}

// Without the transition library (the manager and the timer are made) the toolbar has no
// animation: Slide leaves it where it is, and closing releases what was made.
TEST_F(PreviewDialogs, ToolbarWithoutTheAnimationLibraryStaysPut) {
  // The library is stateless: one instance, kept for the process, serves the class again after.
  static IUnknown* library = nullptr;
  // The instance has to be fetched while the class is still registered, because the registration
  // put back below hands out this very object.
  if (!library) {
    ASSERT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_UIAnimationTransitionLibrary, nullptr, CLSCTX_INPROC_SERVER,
                                           IID_IUnknown, reinterpret_cast<void**>(&library))));
  }
  ComUnregisterInProcClass(CLSID_UIAnimationTransitionLibrary);
  // Puts the class back in a destructor, so that a failed assertion, which returns at once, does
  // not leave later tests without the animation.
  struct Restore {
    ~Restore() {
      ComRegisterInProcClass(CLSID_UIAnimationTransitionLibrary,
                             [](REFIID riid, void** ppv) { return library->QueryInterface(riid, ppv); });
    }
  } restore;
  {
    // The toolbar lives in an inner block and is destroyed while the class is still unregistered,
    // so its clean-up also runs in the half-made state.
    CPreviewToolbar toolbar(90);
    ASSERT_TRUE(toolbar.Create(WS_CHILD | WS_VISIBLE, CRect(0, 550, 600, 600), &m_frame, 2100));
    EXPECT_FALSE(toolbar.HasAnimation());
    toolbar.Slide(1);
    CUserTestDriver::PumpFor(800);
    CRect r;
    toolbar.GetWindowRect(&r);
    // The same call and the same wait bring the height to 0 when the animation is there.
    EXPECT_EQ(r.Height(), 50);
  }
}

TEST_F(PreviewDialogs, VideoFromTheBinTakesSpaceFullScreenAndTheMouse) {
  CPreviewDialog* found = PreviewFromBin(PreviewDialogMedia().video, 1, 64, 48, 0.5);
  auto* dialog = dynamic_cast<CPreviewVideoDialog*>(found);
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TitleText(), CString(u"Preview - clip.mp4"));
  CSDLPreviewPlayer* player = dialog->GetPlayerWnd()->GetPlayer();
  // The first picture arrives some time after the dialog has opened, so it has to be waited for.
  ASSERT_TRUE(PumpUntil([&] { return player->HasVideo(); }));
  EXPECT_FALSE(player->IsStopped());
  CRect window;
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window.Size(), CSize(64, 132));
  // No point given: centred on the monitor.
  EXPECT_EQ(window.left, (1920 - 64) / 2);

  // The picture on the screen: the clip's dark left and light right half.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetToolbar()->GetSeekBar().GetPos() >= 3; }, true));
  HWND picture = dialog->GetPlayerWnd()->m_hWnd;
  // x = 16 and x = 48 are the middles of the two halves, away from the edge between them. The
  // tolerance of 8 leaves room for what video coding and colour conversion change.
  EXPECT_NEAR(static_cast<int>(DisplayedPixel(picture, 16, 24) & 0xFF), 60, 8);
  EXPECT_NEAR(static_cast<int>(DisplayedPixel(picture, 48, 24) & 0xFF), 200, 8);
  // The toolbar's pause button, clicked.
  CRect pause;
  // The button's rectangle is in screen coordinates, which is what the click needs.
  dialog->GetToolbar()->GetButton(CPreviewToolbar::IDC_PREVIEW_PAUSE).GetWindowRect(&pause);
  ASSERT_TRUE(dialog->GetToolbar()->GetButton(CPreviewToolbar::IDC_PREVIEW_PAUSE).IsWindowVisible());
  CUserTestDriver::Click(pause.CenterPoint().x, pause.CenterPoint().y);
  Pump();
  EXPECT_TRUE(player->IsStopped());
  EXPECT_TRUE(dialog->GetToolbar()->GetButton(CPreviewToolbar::IDC_PREVIEW_PLAY).IsWindowVisible());
  // The dialog handles the message before SendMessage returns, so the player can be checked
  // without pumping.
  dialog->SendMessage(WM_MX_PREVIEW_PLAY, 0, 0);
  EXPECT_FALSE(player->IsStopped());

  dialog->SetFocus();
  Key(VK_SPACE, true);  // pauses at once
  EXPECT_TRUE(player->IsStopped());
  EXPECT_EQ(dialog->IsPausedByUser(), 1);
  Key(VK_SPACE, false);  // the release does not restart
  EXPECT_TRUE(player->IsStopped());
  Key(VK_SPACE, true);  // a tap while paused plays
  Key(VK_SPACE, false);
  EXPECT_FALSE(player->IsStopped());
  // The clip is playing again, so this tap pauses it, which is the state the long press below
  // starts from.
  Key(VK_SPACE, true);
  Key(VK_SPACE, false);
  // Held for a second while paused: stays paused.
  Key(VK_SPACE, true);
  CUserTestDriver::PumpFor(1000);
  Key(VK_SPACE, false);
  EXPECT_TRUE(player->IsStopped());

  Key('F', true);
  Key('F', false);
  ASSERT_EQ(dialog->IsFullScreen(), 1);
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window, CRect(0, 0, 1920, 1080));
  EXPECT_EQ(dialog->GetToolbar()->IsFullScreenLook(), 1);
  // Sets the point from which the later movements are measured.
  CUserTestDriver::MouseMove(900, 500);
  Pump();
  // Pumping after the clock has moved lets the dialog act on the time that has run out.
  CTestClock::Advance(2000);
  Pump();
  EXPECT_EQ(dialog->IsToolbarShown(), 0);
  CUserTestDriver::MouseMove(903, 500);  // 3 pixels: stays hidden
  Pump();
  EXPECT_EQ(dialog->IsToolbarShown(), 0);
  // The distance counts from 900, where the pointer was when the toolbar went away, and not from
  // the previous movement: 904 is just 1 pixel from 903 and still brings it back.
  CUserTestDriver::MouseMove(904, 500);  // 4 pixels: back
  Pump();
  EXPECT_EQ(dialog->IsToolbarShown(), 1);
  Key(VK_ESCAPE, true);
  Key(VK_ESCAPE, false);
  EXPECT_EQ(dialog->IsFullScreen(), 0);
  CRect restored;
  dialog->GetWindowRect(&restored);
  EXPECT_EQ(restored.Size(), CSize(64, 132));
  // In full screen Esc leads back to the window; it does not close the dialog.
  EXPECT_EQ(::IsWindowVisible(dialog->m_hWnd), TRUE);
}

TEST_F(PreviewDialogs, PlayAfterTheEndStartsFromTheBeginning) {
  auto* dialog = dynamic_cast<CPreviewVideoDialog*>(PreviewFromBin(PreviewDialogMedia().video, 1, 64, 48, 0.5));
  ASSERT_NE(dialog, nullptr);
  CPreviewPlayerWnd* wnd = dialog->GetPlayerWnd();
  ASSERT_TRUE(PumpUntil([&] { return wnd->IsAtEnd() != 0; }, true));
  EXPECT_EQ(dialog->GetToolbar()->GetSeekBar().GetPos(), kPreviewFrames - 1);
  dialog->SendMessage(WM_MX_PREVIEW_PLAY, 0, 0);
  // Has to be 0 before the waits below, or the last one would pass on the first run's end instead
  // of a second run.
  EXPECT_EQ(wnd->IsAtEnd(), 0);
  EXPECT_FALSE(wnd->GetPlayer()->IsStopped());
  // From the start: the first positions after the restart are the first frames.
  ASSERT_TRUE(PumpUntil([&] { return dialog->GetToolbar()->GetSeekBar().GetPos() < 5; }, true));
  ASSERT_TRUE(PumpUntil([&] { return wnd->IsAtEnd() != 0; }, true));
}

TEST_F(PreviewDialogs, SoundDialogPlaysWithPlayControlsOnly) {
  // Built directly and not through the bin, so the test itself has to place, show and start it.
  m_audio = std::make_unique<CPreviewAudioDialog>(u"tone.wav", PreviewWide(PreviewDialogMedia().tone), 0.4);
  m_audio->SetPlacementRect2(CRect(0, 0, 1920, 1080));
  m_audio->SetPlacementPoint(CPoint(5000, 5000));  // on no monitor: the default corner
  ASSERT_TRUE(m_audio->Create());
  CRect window;
  m_audio->GetWindowRect(&window);
  EXPECT_EQ(window, CRect(0, 0, 600, 90));
  EXPECT_FALSE(m_audio->GetToolbar()->GetButton(CPreviewToolbar::IDC_PREVIEW_FULLSCREEN).IsWindowEnabled() &&
               m_audio->GetToolbar()->GetButton(CPreviewToolbar::IDC_PREVIEW_EXIT_FULLSCREEN).IsWindowVisible());
  m_audio->ShowWindow(SW_SHOW);
  m_audio->GetPlayerWnd()->Start(0, 0);
  m_audio->GetPlayerWnd()->Play();
  CSDLPreviewPlayer* player = m_audio->GetPlayerWnd()->GetPlayer();
  EXPECT_TRUE(player->HasAudio());
  m_audio->SetFocus();
  Key(VK_ESCAPE, true);  // nothing happens
  Key(VK_ESCAPE, false);
  EXPECT_TRUE(::IsWindowVisible(m_audio->m_hWnd));
  // No tick here: the sound reaches its end without this loop moving the test clock.
  ASSERT_TRUE(PumpUntil([&] { return m_audio->GetPlayerWnd()->IsAtEnd() != 0; }));
  // Compares the first four characters, hours and minutes, and so leaves the seconds open.
  EXPECT_EQ(m_audio->GetToolbar()->GetCurrentText().Left(4), CString(u"0:00"));
}

TEST_F(PreviewDialogs, ImageFromTheBinShowsThePictureWindowedAndFullScreen) {
  m_context.Use(AppPlugInManager, MakeTestPlugInHost());
  auto* dialog = dynamic_cast<CPreviewImageDialog*>(PreviewFromBin(PreviewDialogMedia().still, 3, kStillW, kStillH, 0));
  ASSERT_NE(dialog, nullptr);
  ASSERT_TRUE(dialog->HasPicture());
  EXPECT_EQ(dialog->TitleText(), CString(u"Preview - still.bmp"));
  CRect window;
  dialog->GetWindowRect(&window);
  // 50 is the toolbar's height. The sum is 204x188, the same 4 and 88 that ComputeSize adds to a
  // picture.
  EXPECT_EQ(window.Size(), CSize(kStillW + 4, kStillH + 50 + 34 + 4));
  // Windowed and in full screen (never enlarged, centred on black): the picture's colours at
  // known points of it.
  auto expectPicture = [&](const char* where) {
    SCOPED_TRACE(where);
    Pump();
    // Asked for anew on each call, because the picture moves inside the window between windowed
    // and full screen.
    const CRect r = dialog->GetPictureRect();
    // Inside a lambda a failed assertion leaves just this call; the test goes on after it.
    ASSERT_EQ(r.Size(), CSize(kStillW, kStillH));
    // The points lie inside one colour each, the nearest 3 pixels from the middle line: x = 97
    // must be red and x = 103 blue.
    const struct {
      int x, y;
    } points[] = {{10, 5}, {kStillW - 10, 20}, {30, 60}, {kStillW / 2 - 3, kStillH - 5}, {kStillW / 2 + 3, 40},
                  {kStillW - 5, kStillH - 5}};
    for (const auto& p : points) {
      const DWORD shown = DisplayedPixel(dialog->m_hWnd, r.left + p.x, r.top + p.y);
      const COLORREF c = StillColourAt(p.x, p.y);
      // The displayed pixel has red in its third byte and blue in its lowest, the reverse of a
      // COLORREF, so the channels are compared one by one.
      EXPECT_NEAR(int((shown >> 16) & 0xFF), GetRValue(c), 3) << p.x << "," << p.y;
      EXPECT_NEAR(int((shown >> 8) & 0xFF), GetGValue(c), 3) << p.x << "," << p.y;
      EXPECT_NEAR(int(shown & 0xFF), GetBValue(c), 3) << p.x << "," << p.y;
    }
    // With the picture at the window's top edge there is no row above it to look at.
    if (r.top > 0) {
      EXPECT_EQ(DisplayedPixel(dialog->m_hWnd, r.CenterPoint().x, r.top - 1) & 0xFFFFFF, 0u) << "black above";
    }
  };
  expectPicture("windowed");
  dialog->SendMessage(WM_MX_PREVIEW_FULLSCREEN, 0, 0);
  ASSERT_EQ(dialog->IsFullScreen(), 1);
  dialog->GetWindowRect(&window);
  EXPECT_EQ(window, CRect(0, 0, 1920, 1080));
  expectPicture("full screen");
  const CRect r = dialog->GetPictureRect();
  // The picture keeps its 200x100, so it covers x 860 to 1060 and y 490 to 590; the point (100,
  // 100) checked next lies well outside it.
  EXPECT_EQ(r.CenterPoint(), CPoint(960, 540)) << "centred on the screen, the toolbar over it";
  EXPECT_EQ(DisplayedPixel(dialog->m_hWnd, 100, 100) & 0xFFFFFF, 0u);
  dialog->SendMessage(WM_MX_PREVIEW_EXIT_FULLSCREEN, 0, 0);
  expectPicture("windowed again");
}

// For the 64x132 dialog the centred corner is (928, 474). A point on no monitor has to give the
// same place as no point at all.
TEST_F(PreviewDialogs, RememberedPositionIsUsedOnlyOnAMonitor) {
  struct Case {
    bool given;
    CPoint point;
    CPoint expected;
  } cases[] = {
      {true, {100, 120}, {100, 120}},
      {true, {5000, 5000}, {(1920 - 64) / 2, (1080 - 132) / 2}},  // on no monitor: centred
      {false, {0, 0}, {(1920 - 64) / 2, (1080 - 132) / 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.point.x << "," << c.point.y);
    CPreviewVideoDialog dialog(u"clip.mp4", PreviewWide(PreviewDialogMedia().video), 64, 48, 0.5);
    dialog.SetPlacementRect2(CRect(0, 0, 1920, 1080));
    // The setter is skipped when no point is given, so that case covers a dialog that was never
    // told a position, not one told (0, 0).
    if (c.given) dialog.SetPlacementPoint(c.point);
    ASSERT_TRUE(dialog.Create());
    CRect window;
    dialog.GetWindowRect(&window);
    EXPECT_EQ(window.TopLeft(), c.expected);
    // Holds for the point 5000, 5000 as well, since the dialog has been centred by then.
    EXPECT_EQ(dialog.IsOffMonitor(), 0);
  }
}

namespace {

// The visible preview dialogs of this thread.
std::vector<CPreviewDialog*> OpenPreviews() {
  std::vector<CPreviewDialog*> open;
  ::EnumWindows(
      [](HWND window, LPARAM list) -> BOOL {
        auto* dialog = dynamic_cast<CPreviewDialog*>(CWnd::FromHandlePermanent(window));
        if (dialog && ::IsWindowVisible(window)) reinterpret_cast<std::vector<CPreviewDialog*>*>(list)->push_back(dialog);
        // TRUE keeps the enumeration going; FALSE would end it at this window.
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&open));
  return open;
}

}  // namespace

TEST_F(PreviewDialogs, PreviewOpensTheDialogOfTheItemsKindOnlyForOneItem) {
  // The name is formed but nothing is written there, so the file really is missing.
  const std::string missing = PreviewDialogMedia().folder.File("gone.jpg");
  struct Case {
    const char* what;
    int type;
    std::string path;
    int state;
    int selected;  // items selected of the two added
    const char* dialog;  // null: none opens
  } cases[] = {
      {"video", 1, PreviewDialogMedia().video, CMediaInfo::StateReady, 1, "video"},
      {"sound", 2, PreviewDialogMedia().tone, CMediaInfo::StateReady, 1, "audio"},
      {"a picture whose file is missing", 3, missing, CMediaInfo::StateMissing, 1, "image"},
      {"two items", 1, PreviewDialogMedia().video, CMediaInfo::StateReady, 2, nullptr},
  };
  int id = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Empties the bin of the previous case's items; on the first pass there is nothing to remove.
    m_bin.SetAllSelected(1);
    int32_t inUse = 0;
    m_bin.RemoveSelected(1, &inUse);
    CMediaInfoVector items;
    // Two items are added in every case, so the cases differ in how many are selected, not in how
    // many the bin holds. The ids run on from case to case, which keeps them distinct.
    for (int i = 0; i < 2; ++i)
      items.emplace_back(new CPreviewBinItem(PreviewWide(c.path), c.type, 64, 48, 0.5, c.state, id++));
    m_bin.AddItems(items);
    CUserTestDriver::PumpUntilIdle();
    for (int i = 0; i < c.selected; ++i) m_bin.GetItemAt(i)->SetSelected(1);
    // Dialogs of earlier cases may still be open, so the ones opened by this command are found by
    // comparing with the list taken before it.
    const std::vector<CPreviewDialog*> before = OpenPreviews();
    m_pane->GetCurrentView()->SendMessage(WM_COMMAND, MAKEWPARAM(ID_MEDIABIN_PREVIEW, 1), 0);
    Pump();
    std::vector<CPreviewDialog*> opened;
    for (CPreviewDialog* dialog : OpenPreviews())
      if (std::find(before.begin(), before.end(), dialog) == before.end()) opened.push_back(dialog);
    if (!c.dialog) {
      EXPECT_TRUE(opened.empty());
      // Must skip the rest: there is no dialog to look at, and the null name cannot be compared
      // with a string.
      continue;
    }
    ASSERT_EQ(opened.size(), 1u);
    // The class of the dialog decides the name, so a preview of an unexpected class shows up as
    // "other" in the failure message.
    const std::string kind = dynamic_cast<CPreviewVideoDialog*>(opened[0])   ? "video"
                             : dynamic_cast<CPreviewAudioDialog*>(opened[0]) ? "audio"
                             : dynamic_cast<CPreviewImageDialog*>(opened[0]) ? "image"
                                                                              : "other";
    EXPECT_EQ(kind, c.dialog);
  }
}
