// The edit pane's transport strip in the running editor: its times and slider range from the
// project, the buttons at the project's ends, the play state from the controller, positions while
// paused, and the volume button with its popup (hover, wheel, mute, the leave timer), driven by
// injected input on the test clock. Headless, on media the video engine writes.
#include <cstring>
#include <thread>

#include "AppFixture.h"
#include "DpiScale.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "GenericOptions.h"
#include "HookTable.h"
#include "MXEditablePreviewController.h"
#include "MontrixMessages.h"
#include "OptionAccess.h"
#include "PlayerToolBarWnd.h"
#include "SkinTables.h"
#include "UpdateNotificationData.h"
#include "VolumeControlDlg.h"

TEST(PlayerToolbarTime, FormatsMinutesUpToAnHourThenHours) {
  const struct {
    double seconds;
    const char16_t* text;
  } cases[] = {{0, u"00:00"},        {1.99, u"00:01"},     {90, u"01:30"},         {3599, u"59:59"},
               {3600, u"60:00"},     {3600.5, u"1:00:00"}, {3661, u"1:01:01"},     {36000, u"10:00:00"}};
  for (const auto& c : cases) EXPECT_EQ(CPlayerToolBarWnd::FormatTime(c.seconds), CString(c.text)) << c.seconds;
}

class PlayerToolbar : public AppFixture {
 protected:
  void StartWithClip() {
    ASSERT_TRUE(Start());
    ASSERT_TRUE(testmedia::WriteVideo(Path("clip.mp4"), 64, 48, 90, [](int, uint8_t* bgra, int w, int h) {
      std::memset(bgra, 120, size_t(w) * size_t(h) * 4);
    }));
    std::vector<CString> files{WidePath("clip.mp4")};
    ASSERT_TRUE(m_app->ImportMediaFiles(files, 0, FALSE));
    Document()->InsertDroppedFiles(files, POINT{0, 100000});
    PumpApp();
    ASSERT_NE(Bar(), nullptr);
  }
  CPlayerToolBarWnd* Bar() const {
    auto* edit = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
    return edit ? edit->GetPlayerToolBar() : nullptr;
  }
  bool Enabled(int id) const { return Bar()->GetButton(id).IsWindowEnabled() != FALSE; }
  CString Current() const { return Bar()->GetCurrentTime().GetText(); }
  CString Total() const { return Bar()->GetTotalTime().GetText(); }
  std::shared_ptr<CMXEditablePreviewController> Controller() const { return m_app->GetPreviewController(); }
  CPoint CentreOf(CWnd& wnd) const {
    CRect r;
    wnd.GetWindowRect(&r);
    return r.CenterPoint();
  }
  void ClickButton(int id) {
    const CPoint c = CentreOf(Bar()->GetButton(id));
    CUserTestDriver::Click(c.x, c.y);
    PumpApp();
  }
  void MovePlayhead(const CTimeStamp& t) {
    Document()->SetPlayheadTime(t);
    Document()->NotifyPlayheadMoved();
    PumpApp();
  }
  static DWORD Volume() {
    DWORD v = 0;
    WithOptions<CGenericOptions>(COptions::SlotGeneric, [&](CGenericOptions& g) { v = g.GetApplicationVolume(); });
    return v;
  }
};

TEST_F(PlayerToolbar, SitsInTheEditPaneInTransportOrderAndStartsEmpty) {
  ASSERT_TRUE(Start());
  CPlayerToolBarWnd* bar = Bar();
  ASSERT_NE(bar, nullptr);
  auto* edit = dynamic_cast<CEditWnd*>(Frame()->GetEditWnd());
  CRect r;
  bar->GetWindowRect(&r);
  edit->ScreenToClient(&r);
  EXPECT_EQ(r, edit->GetChildRect(CEditWnd::PlayerToolbar));
  EXPECT_EQ(bar->GetDlgCtrlID(), IDC_EDIT_PLAYER_TOOLBAR);
  // Left to right: previous frame, next frame, play (pause in its place), previous media, next
  // media, volume, slider, current time, total time.
  auto left = [](CWnd& w) {
    CRect wr;
    w.GetWindowRect(&wr);
    return wr.left;
  };
  const int order[] = {left(bar->GetButton(IDC_PLAYER_PREVIOUS_FRAME)), left(bar->GetButton(IDC_PLAYER_NEXT_FRAME)),
                       left(bar->GetButton(IDC_PLAYER_PLAY)),           left(bar->GetButton(IDC_PLAYER_PREVIOUS_MEDIA)),
                       left(bar->GetButton(IDC_PLAYER_NEXT_MEDIA)),     left(bar->GetVolumeButton()),
                       left(bar->GetSlider()),                          left(bar->GetCurrentTime()),
                       left(bar->GetTotalTime())};
  for (size_t i = 1; i < std::size(order); ++i) EXPECT_LT(order[i - 1], order[i]) << i;
  EXPECT_EQ(left(bar->GetButton(IDC_PLAYER_PAUSE)), left(bar->GetButton(IDC_PLAYER_PLAY)));
  EXPECT_FALSE(bar->GetButton(IDC_PLAYER_PAUSE).IsWindowVisible());
  EXPECT_TRUE(bar->GetButton(IDC_PLAYER_PLAY).IsWindowVisible());
  // An empty project: nothing to play or step through.
  EXPECT_EQ(bar->GetSlider().GetRangeMax(), 1000);
  EXPECT_EQ(Current(), CString(u"00:00"));
  EXPECT_EQ(Total(), CString(u"/00:00"));
  for (int id : {IDC_PLAYER_PLAY, IDC_PLAYER_PREVIOUS_FRAME, IDC_PLAYER_NEXT_FRAME, IDC_PLAYER_PREVIOUS_MEDIA,
                 IDC_PLAYER_NEXT_MEDIA})
    EXPECT_FALSE(Enabled(id)) << id;
  EXPECT_FALSE(bar->GetSlider().IsWindowEnabled());
  // The strip's background and the labels' colours as painted.
  EXPECT_EQ(CUserTestDriver::Pixel(bar->m_hWnd, 2, 2) & 0xFFFFFF,
            (DWORD)((GetRValue(GetSkinColorToolbarBk()) << 16) | (GetGValue(GetSkinColorToolbarBk()) << 8) |
                    GetBValue(GetSkinColorToolbarBk())));
}

TEST_F(PlayerToolbar, TimesAndSliderRangeFollowTheProjectLength) {
  StartWithClip();
  EXPECT_EQ(Total(), CString(u"/00:03"));
  EXPECT_EQ(Bar()->GetSlider().GetRangeMax(), 90);
  const struct {
    int seconds;
    int range;
    const char16_t* total;
  } cases[] = {{0, 1000, u"/00:00"}, {90, 2700, u"/01:30"}, {3600, 108000, u"/60:00"}, {3601, 108030, u"/1:00:01"}};
  for (const auto& c : cases) {
    Document()->SetEnd(CTimeStamp(c.seconds, 0, 30));
    Bar()->OnPlayerCommand(CUpdateNotificationData::ElementsChanged);
    EXPECT_EQ(Bar()->GetSlider().GetRangeMax(), c.range) << c.seconds;
    EXPECT_EQ(Total(), CString(c.total)) << c.seconds;
    EXPECT_EQ(Current(), CString(u"00:00")) << c.seconds;
  }
}

TEST_F(PlayerToolbar, StepButtonsMoveThePlayheadAndDisableAtTheEnds) {
  StartWithClip();
  // At 0: nothing before.
  EXPECT_TRUE(Enabled(IDC_PLAYER_PLAY));
  EXPECT_TRUE(Bar()->GetSlider().IsWindowEnabled());
  EXPECT_FALSE(Enabled(IDC_PLAYER_PREVIOUS_FRAME));
  EXPECT_FALSE(Enabled(IDC_PLAYER_PREVIOUS_MEDIA));
  EXPECT_TRUE(Enabled(IDC_PLAYER_NEXT_FRAME));
  EXPECT_TRUE(Enabled(IDC_PLAYER_NEXT_MEDIA));
  // Next frame, clicked as a person does: one frame on, shown by the slider.
  ClickButton(IDC_PLAYER_NEXT_FRAME);
  CTimeStamp p;
  Document()->GetPlayheadTime(p);
  EXPECT_EQ(p.ToFrames(), 1);
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 1);
  EXPECT_TRUE(Enabled(IDC_PLAYER_PREVIOUS_FRAME));
  // The playhead moved elsewhere (kind 20): the time and slider follow.
  MovePlayhead(CTimeStamp(2, 0, 30));
  EXPECT_EQ(Current(), CString(u"00:02"));
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 60);
  // At the end: nothing after.
  MovePlayhead(CTimeStamp(3, 0, 30));
  EXPECT_FALSE(Enabled(IDC_PLAYER_NEXT_FRAME));
  EXPECT_FALSE(Enabled(IDC_PLAYER_NEXT_MEDIA));
  EXPECT_TRUE(Enabled(IDC_PLAYER_PREVIOUS_MEDIA));
  // Previous media jumps back to the clip's start.
  ClickButton(IDC_PLAYER_PREVIOUS_MEDIA);
  Document()->GetPlayheadTime(p);
  EXPECT_EQ(p.ToFrames(), 0);
  EXPECT_EQ(Current(), CString(u"00:00"));
  EXPECT_FALSE(Enabled(IDC_PLAYER_PREVIOUS_FRAME));
}

TEST_F(PlayerToolbar, PlayStateComesFromTheControllerAndPositionsCountOnlyWhilePlaying) {
  StartWithClip();
  ASSERT_TRUE(Controller());
  ClickButton(IDC_PLAYER_PLAY);
  EXPECT_FALSE(Controller()->IsPaused());
  EXPECT_TRUE(Bar()->GetButton(IDC_PLAYER_PAUSE).IsWindowVisible());
  EXPECT_FALSE(Bar()->GetButton(IDC_PLAYER_PLAY).IsWindowVisible());
  EXPECT_EQ(Controller()->GetMode(), 2);
  // The controller's callbacks come on its threads and reach the strip as posted messages.
  PumpApp();
  const int shown = Bar()->GetSlider().GetPos();
  std::thread([bar = Bar()] {
    const CTimeStamp at = CTimeStamp::FromFrames(20);
    CPlayerToolBarWnd::OnPositionCallback(bar, &at, 1, 0);
  }).join();
  EXPECT_EQ(Bar()->GetSlider().GetPos(), shown) << "nothing touched off the UI thread";
  PumpApp();
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 20);
  Bar()->SendMessage(WM_MX_PLAYER_POSITION, 45, 1);
  EXPECT_EQ(Current(), CString(u"00:01"));
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 45);
  CTimeStamp playhead;
  Document()->GetPlayheadTime(playhead);
  EXPECT_EQ(playhead.ToFrames(), 45) << "the track viewer follows the position";
  // As painted while playing: the pause image in the play button's place, the time in its colour
  // on the label's background, the thumb moved along the slider.
  {
    CUserTestDriver::PumpUntilIdle();
    auto client = [&](CWnd& w) {
      CRect r;
      w.GetWindowRect(&r);
      Bar()->ScreenToClient(&r);
      return r;
    };
    auto count = [&](const CRect& r, COLORREF c, int tolerance) {
      int n = 0;
      for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
          const DWORD p = CUserTestDriver::Pixel(Bar()->m_hWnd, x, y);
          n += std::abs(int((p >> 16) & 0xFF) - GetRValue(c)) <= tolerance &&
               std::abs(int((p >> 8) & 0xFF) - GetGValue(c)) <= tolerance && std::abs(int(p & 0xFF) - GetBValue(c)) <= tolerance;
        }
      return n;
    };
    const CRect pause = client(Bar()->GetButton(IDC_PLAYER_PAUSE)), time = client(Bar()->GetCurrentTime());
    EXPECT_LT(count(pause, GetSkinColorButtonBk(), 2), pause.Width() * pause.Height()) << "an image on the button";
    EXPECT_GT(count(time, GetSkinColor87(), 40), 3) << "the current time's text";
    EXPECT_GT(count(time, GetSkinColorCaptionButtonBk(), 2), time.Width() * time.Height() / 2);
    CMXProgress& slider = Bar()->GetSlider();
    EXPECT_GT(slider.GetSkinThumbRect().left, slider.GetSkinChannelRect().left + slider.GetSkinChannelRect().Width() / 3);
  }
  Bar()->SendMessage(WM_MX_PLAYER_POSITION, 50, 0);  // not to be reported
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 45);
  // The frame pauses playback for another window (kept as the pending state).
  Frame()->SendMessage(WM_MX_PAUSE_PLAYBACK, 3, 0);
  PumpApp();
  EXPECT_EQ(Bar()->GetPendingState(), 3);
  EXPECT_TRUE(Controller()->IsPaused());
  EXPECT_TRUE(Bar()->GetButton(IDC_PLAYER_PLAY).IsWindowVisible());
  EXPECT_FALSE(Bar()->GetButton(IDC_PLAYER_PAUSE).IsWindowVisible());
  EXPECT_EQ(Controller()->GetMode(), 1);
  // Paused: positions change nothing, but the end of the range still shows.
  Bar()->SendMessage(WM_MX_PLAYER_POSITION, 75, 1);
  EXPECT_EQ(Bar()->GetSlider().GetPos(), 45);
  EXPECT_EQ(Current(), CString(u"00:01"));
  Bar()->SendMessage(WM_MX_PLAYER_POSITION, 90, 1 | CPlayerToolBarWnd::kPositionEndReached);
  EXPECT_EQ(Current(), CString(u"00:03"));
  Frame()->SendMessage(WM_MX_PREVIEW_CLOSED, 0, 0);
  EXPECT_EQ(Bar()->GetPendingState(), 0);
}

TEST_F(PlayerToolbar, VolumePopupWheelMuteAndLeaveTimer) {
  StartWithClip();
  CPlayerVolumeControlButton& button = Bar()->GetVolumeButton();
  EXPECT_EQ(button.GetTipText(), CString(u"Mute"));
  const CPoint at = CentreOf(button);
  CUserTestDriver::MouseMove(at.x, at.y);
  PumpApp();
  CTestClock::Advance(5);
  PumpApp();
  CVolumeControlDlg* popup = button.GetPopup();
  ASSERT_NE(popup, nullptr);
  ASSERT_TRUE(popup->IsWindowVisible());
  CRect b, p;
  button.GetWindowRect(&b);
  popup->GetWindowRect(&p);
  EXPECT_EQ(p, CRect(b.left - CDpiScale::ScaleXStep(5), b.top - CDpiScale::ScaleYStep(4) - CDpiScale::ScaleYStep(108),
                     b.right + CDpiScale::ScaleXStep(5), b.top - CDpiScale::ScaleYStep(4)));
  EXPECT_TRUE(IsHookInstalled(HOOK_ENTRY_MOUSE));
  EXPECT_EQ(popup->GetSlider().GetPos(), 0);
  BYTE alpha = 0;
  DWORD flags = 0;
  EXPECT_TRUE(::GetLayeredWindowAttributes(popup->m_hWnd, nullptr, &alpha, &flags));
  EXPECT_EQ(alpha, 209) << "translucent";

  // Wheel turns over the button reach it through the hook, one notch at most per turn.
  const struct {
    int delta;
    int position;
  } wheel[] = {{-360, 1}, {60, 1}, {-120, 2}, {240, 1}, {120, 0}, {120, 0}};
  for (const auto& w : wheel) {
    CUserTestDriver::Wheel(at.x, at.y, w.delta);
    PumpApp();
    EXPECT_EQ(popup->GetSlider().GetPos(), w.position) << w.delta;
    EXPECT_EQ(Volume(), DWORD(100 - w.position)) << w.delta;
  }
  // The bottom of the range is volume 0, and the button takes the muted look.
  popup->GetSlider().SetPos(99);
  for (int i = 0; i < 2; ++i) {
    CUserTestDriver::Wheel(at.x, at.y, -120);
    PumpApp();
  }
  EXPECT_EQ(popup->GetSlider().GetPos(), 100);
  EXPECT_EQ(Volume(), 0u);
  EXPECT_TRUE(button.IsMuted());
  EXPECT_EQ(button.GetTipText(), CString(u"Unmute"));
  // Mute and unmute by clicks from the middle: back to the exact position and volume.
  button.SendMessage(WM_MX_VOLUME_MUTED, 0, 0);
  popup->GetSlider().SetPos(30);
  CUserTestDriver::Click(at.x, at.y);
  PumpApp();
  EXPECT_TRUE(button.IsMuted());
  EXPECT_EQ(popup->GetSlider().GetPos(), 100);
  EXPECT_EQ(Volume(), 0u);
  CUserTestDriver::Click(at.x, at.y);
  PumpApp();
  EXPECT_FALSE(button.IsMuted());
  EXPECT_EQ(popup->GetSlider().GetPos(), 30);
  EXPECT_EQ(Volume(), 70u);

  // Into the popup (beside its slider): the leave timer finds the cursor there and the popup stays.
  const CPoint inside(p.left + 1, p.bottom - 1);
  CUserTestDriver::MouseMove(inside.x, inside.y);
  PumpApp();
  CTestClock::Advance(CPlayerVolumeControlButton::kLeaveDelayMs);
  PumpApp();
  EXPECT_TRUE(popup->IsWindowVisible());
  // Out of both: hidden 500 ms after the popup reported the leave, and the hook is off.
  CUserTestDriver::MouseMove(b.right + 200, b.bottom + 20);
  PumpApp();
  CTestClock::Advance(CPlayerVolumeControlButton::kLeaveDelayMs - 1);
  PumpApp();
  EXPECT_TRUE(popup->IsWindowVisible());
  CTestClock::Advance(1);
  PumpApp();
  EXPECT_FALSE(popup->IsWindowVisible());
  EXPECT_FALSE(IsHookInstalled(HOOK_ENTRY_MOUSE));
}

TEST_F(PlayerToolbar, DraggingTheSliderMovesThePlayhead) {
  StartWithClip();
  CMXProgress& slider = Bar()->GetSlider();
  CRect channel = slider.GetSkinChannelRect(), thumb = slider.GetSkinThumbRect();
  CPoint from = thumb.CenterPoint(), to(channel.left + channel.Width() * 2 / 3, from.y);
  slider.ClientToScreen(&from);
  slider.ClientToScreen(&to);
  CUserTestDriver::MouseDown(from.x, from.y);
  PumpApp();
  CUserTestDriver::MouseMove(to.x, to.y);
  PumpApp();
  CUserTestDriver::MouseUp(to.x, to.y);
  PumpApp();
  const int pos = slider.GetPos();
  EXPECT_GT(pos, 45);
  EXPECT_LT(pos, 90);
  CTimeStamp p;
  Document()->GetPlayheadTime(p);
  EXPECT_EQ(p.ToFrames(), pos);
  EXPECT_EQ(Current(), CPlayerToolBarWnd::FormatTime(CTimeStamp::FromFrames(pos).ToSeconds()));
  EXPECT_TRUE(Enabled(IDC_PLAYER_PREVIOUS_FRAME));
}

TEST_F(PlayerToolbar, HoveredButtonsShowTheirTips) {
  StartWithClip();
  CXTPTipWindow* tip = Frame()->GetTipWindow();
  const struct {
    CWnd* wnd;
    const char16_t* text;
  } cases[] = {{&Bar()->GetButton(IDC_PLAYER_PLAY), u"Play (Spacebar)"},
               {&Bar()->GetButton(IDC_PLAYER_NEXT_MEDIA), u"Next Media"},
               {&Bar()->GetVolumeButton(), u"Mute"}};
  for (const auto& c : cases) {
    const CPoint at = CentreOf(*c.wnd);
    CUserTestDriver::MouseMove(at.x, at.y);
    PumpApp();
    CTestClock::Advance(500);
    PumpApp();
    EXPECT_TRUE(tip->IsTipPending()) << Utf16ToUtf8(c.text);
    EXPECT_EQ(tip->GetText(), CString(c.text));
    CUserTestDriver::MouseMove(at.x, at.y + 200);
    PumpApp();
    EXPECT_FALSE(tip->IsTipPending()) << "hidden on leave";
  }
}
