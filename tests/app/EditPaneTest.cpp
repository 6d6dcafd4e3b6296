// The edit pane and its track viewer in the running editor: the children's places, the viewer's
// zones and pixels, the gestures a person makes with the mouse (each ending in at most one undo
// step), the wheel's routing and the drop acceptance of library drags. Headless, on the test clock,
// on a project built from media the video engine writes.
#include <cstring>

#include "EditPaneFixture.h"
#include "FilterPropertyExposure.h"
#include "MXTransitionCompositor.h"
#include "LayerPropertyController.h"
#include "PropertyLayer.h"
#include "ToolTipDlg.h"
#include "XTPTipWindow.h"
#include "TransitionProperty.h"
#include "DpiScale.h"
#include "DragDropRecord.h"
#include "EditToolbarWnd.h"
#include "EditWnd.h"
#include "EngineMediaWriter.h"
#include "MediaInfoManager.h"
#include "MontrixMessages.h"
#include "SkinTables.h"
#include "TAudioStream.h"
#include "TTrack.h"
#include "Timeline.h"
#include "TimelinePlayheadItem.h"
#include "TimelineToolItemBase.h"
#include "TTrackTitle.h"
#include "TrackTitleWnd.h"
#include "TrackViewer.h"
#include "TrackViewerAccessory.h"
#include "UndoManager.h"

namespace {

// Records the scroll messages the pane routes to the edit toolbar.
class CToolbarRecorder : public CWnd {
 public:
  std::vector<UINT> codes;

 protected:
  afx_msg void OnHScroll(UINT code, UINT, CScrollBar*) { codes.push_back(code); }
  DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CToolbarRecorder, CWnd)
ON_WM_HSCROLL()
END_MESSAGE_MAP()

}  // namespace

TEST_F(EditPane, ChildrenAndZonesAreLaidOutAndPaintedFromTheDocument) {
  StartWithClips();
  ASSERT_NE(Pane(), nullptr);
  ASSERT_NE(Viewer(), nullptr);
  CRect client;
  Pane()->GetClientRect(&client);
  const int u = CDpiScale::ScaleYStep(55), e = CDpiScale::ScaleYStep(40), r = CDpiScale::ScaleYStep(46);
  const int c = CDpiScale::ScaleXStep(105);
  EXPECT_EQ(Pane()->GetChildRect(CEditWnd::TrackViewer), CRect(c, u + e, client.right, client.bottom));
  EXPECT_EQ(Pane()->GetChildRect(CEditWnd::TrackTitles), CRect(0, u + e + r, c, client.bottom));
  EXPECT_EQ(Pane()->GetChildRect(CEditWnd::AddTrack), CRect(0, u + e, c, u + e + r));
  EXPECT_EQ(Pane()->GetChildRect(CEditWnd::EditToolbar), CRect(0, u, client.right, u + e));
  CRect viewer;
  Viewer()->GetWindowRect(&viewer);
  Pane()->ScreenToClient(&viewer);
  EXPECT_EQ(viewer, Pane()->GetChildRect(CEditWnd::TrackViewer));
  EXPECT_EQ(Pane()->GetEdgeSide(), CCustomWnd::EdgeTop);
  EXPECT_EQ(Document()->GetViewer(), static_cast<IViewer*>(Viewer()));
  RECT view;
  Viewer()->GetViewRect(view);
  EXPECT_EQ(view.top, r);

  // Ruler: its upper and lower bands; the track area's background below the rows; a clip body.
  const int x = 700;
  EXPECT_TRUE(Near(Pixel(x, 3), SkinColorAt(70)));
  EXPECT_TRUE(Near(Pixel(x, r - 3), SkinColorAt(71)) || Near(Pixel(x, r - 4), SkinColorAt(71)));
  const RECT body = Clip(0)->GetClientRect();
  EXPECT_GT(body.right - body.left, 20);
  EXPECT_FALSE(Near(Pixel((body.left + body.right) / 2, body.bottom - 3), SkinColorAt(51), 2));
  // The playhead's line at x 0 of the timeline runs down the tracks, in another colour than a row.
  const int playX = Document()->GetPlayhead()->GetX();
  const DWORD line = Pixel(playX, body.bottom - 3), beside = Pixel(playX + 40, body.bottom - 3);
  EXPECT_NE(line & 0xFFFFFF, beside & 0xFFFFFF);
}

TEST_F(EditPane, GesturesEndInOneUndoStepAndAPlainClickInNone) {
  StartWithClips();
  CTElement* first = Clip(0);
  CTElement* second = Clip(1);
  const CTimeStamp firstEnd = first->GetEnd(), secondBegin = second->GetBegin();

  // A press and release on a clip without moving selects it and edits nothing.
  const CPoint click = Screen(ClientOf(first, 30));
  CUserTestDriver::Click(click.x, click.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(first->IsSelected());
  EXPECT_EQ(UndoSteps(), 0);

  // Trim the first clip's right edge to the left, with Ctrl (no snapping): one step, undone whole.
  Drag(ClientOf(first, -2), ClientOf(first, -62), true);
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_LT(first->GetEnd(), firstEnd);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(first->GetEnd(), firstEnd);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // Move the second clip to the right: one step.
  Drag(ClientOf(second, 30), ClientOf(second, 130));
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_GT(second->GetBegin(), secondBegin);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(second->GetBegin(), secondBegin);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // A band drawn over empty track space from below the clips' right selects what it meets, and
  // the playhead dragged along the ruler moves: neither is an undo step.
  Document()->SetSelected(0);
  const RECT track = ClipTrack()->GetClientRect();
  const RECT body = second->GetClientRect();
  Drag(POINT{body.right + 30, track.bottom - 2}, POINT{(body.left + body.right) / 2, body.top + 2});
  EXPECT_TRUE(second->IsSelected());
  EXPECT_FALSE(first->IsSelected());
  EXPECT_FALSE(Viewer()->IsBandActive());
  Drag(POINT{10, 10}, POINT{210, 10});
  CTimeStamp playhead;
  Document()->GetPlayheadTime(playhead);
  EXPECT_GT(playhead, CTimeStamp(0, 0, 30));
  EXPECT_EQ(UndoSteps(), 0);
}

TEST_F(EditPane, LayerBarAndTransitionEdgeDragsEndInOneUndoStep) {
  StartWithClips(2);
  CTElement* first = Clip(0);
  CTElement* second = Clip(1);
  // A fade at the end of the first clip, and an exposure bar over the second clip's first second
  // with its rows shown.
  CTransitionHandle fade(new CTransitionProperty(first, MXTransitionFade, 1));
  fade->SetDuration(CTimeStamp(1, 0, 30));
  first->SetTransition(1, fade);
  auto exposure = CRefHandle<CLayerProperty>(new CFilterPropertyExposure);
  exposure->SetTimeRange(second->GetBegin(), CTimeStamp::Add(second->GetBegin(), CTimeStamp(1, 0, 30)));
  ASSERT_NE(second->GetLayerController(), nullptr);
  CRefHandle<CPropertyLayer> adjustment(new CPropertyLayer(second->GetLayerController(), FilterIdExposure));
  exposure->SetLayer(adjustment.Get());
  adjustment->AddProperty(exposure);
  second->GetLayerController()->InsertLayer(adjustment, 0);
  second->SetLayersExpanded(1);
  Viewer()->RelayoutDocument();
  Viewer()->Redraw(RECT{0, 0, 0, 0});
  PumpApp();
  auto centre = [&](RECT timeline) {
    return Viewer()->TimelineToClient(POINT{(timeline.left + timeline.right) / 2, (timeline.top + timeline.bottom) / 2});
  };
  auto shifted = [](POINT p, int dx) { return POINT{p.x + dx, p.y}; };

  // The fade's handle: a press and release changes nothing, a drag to the left shortens it.
  const CTimeStamp fadeLength = fade->GetDuration();
  const POINT handle = centre(fade->GetHandleRect());
  const CPoint at = Screen(handle);
  CUserTestDriver::Click(at.x, at.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(UndoSteps(), 0);
  CTestClock::Advance(1000);  // the next press is no double click
  Drag(handle, shifted(handle, 12));
  EXPECT_EQ(UndoSteps(), 1);
  EXPECT_LT(fade->GetDuration(), fadeLength);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_EQ(fade->GetDuration(), fadeLength);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // While the handle is dragged its time tip follows with the fade's duration; the release hides it.
  CToolTipDlg* tip = Frame()->GetTimelineToolTip();
  ASSERT_NE(tip, nullptr);
  CTestClock::Advance(1000);
  const CPoint from = Screen(handle), to = Screen(shifted(handle, 9));
  CUserTestDriver::MouseDown(from.x, from.y);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::MouseMove(to.x, to.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(tip->IsWindowVisible());
  EXPECT_NE(tip->GetText().Find(CTimeStamp::Format(fade->GetDuration())), -1);
  CUserTestDriver::MouseUp(to.x, to.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_FALSE(tip->IsWindowVisible());
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // The bar moved by its middle: one step, undone to its old begin.
  CTimeStamp begin, end;
  exposure->GetBeginTime(begin);
  exposure->GetEndTime(end);
  Viewer()->RelayoutDocument();
  const POINT bar = centre(exposure->GetSpanRect());
  Drag(bar, shifted(bar, 40));
  EXPECT_EQ(UndoSteps(), 1);
  CTimeStamp moved;
  exposure->GetBeginTime(moved);
  EXPECT_GT(moved, begin);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  exposure->GetBeginTime(moved);
  EXPECT_EQ(moved, begin);
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // Its right grip dragged to the right widens it in one step.
  Viewer()->RelayoutDocument();
  const POINT grip = centre(exposure->GetRightGripRect());
  Drag(grip, shifted(grip, 40));
  EXPECT_EQ(UndoSteps(), 1);
  CTimeStamp widened;
  exposure->GetEndTime(widened);
  EXPECT_GT(widened, end);
  exposure->GetBeginTime(moved);
  EXPECT_EQ(moved, begin);
}

TEST_F(EditPane, WheelRoutingFollowsTheKeys) {
  StartWithClips(1);
  CToolbarRecorder toolbar;
  ASSERT_TRUE(toolbar.CreateEx(0, AfxRegisterWndClass(0), u"toolbar", WS_CHILD, CRect(0, 0, 10, 10), Pane(), 2016));
  Pane()->SetEditToolbar(&toolbar);
  CMXScrollControl& timeline = Frame()->GetTimelineScrollBar();
  SCROLLINFO wide{sizeof wide, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 100000, 500, 1000, 0};
  timeline.SetScrollInfo(&wide, TRUE);
  Document()->SetScrollX(1000);
  struct Case {
    LPARAM keys;
    bool horizontal, zoom;
  } cases[] = {
      {0, false, false}, {MK_SHIFT, true, false}, {MK_CONTROL, false, true}, {MK_SHIFT | MK_CONTROL, true, true},
      {MK_MBUTTON, false, false}, {MK_LBUTTON, false, false},
  };
  for (const Case& test : cases) {
    toolbar.codes.clear();
    const int before = timeline.GetScrollPos();
    Pane()->SendMessage(WM_MX_TRACK_WHEEL, 1, test.keys);
    EXPECT_EQ(timeline.GetScrollPos() != before, test.horizontal) << test.keys;
    EXPECT_EQ(toolbar.codes == std::vector<UINT>{1}, test.zoom) << test.keys;
  }
  // The viewer turns three notches into three line messages and an end message.
  toolbar.codes.clear();
  const CPoint at = Screen(POINT{300, 200});
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::Wheel(at.x, at.y, -360);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::KeyUp(VK_CONTROL);
  EXPECT_EQ(toolbar.codes, (std::vector<UINT>{1, 1, 1, 8}));
  toolbar.codes.clear();
  CUserTestDriver::KeyDown(VK_CONTROL);
  CUserTestDriver::Wheel(at.x, at.y, 119);
  CUserTestDriver::PumpUntilIdle();
  CUserTestDriver::KeyUp(VK_CONTROL);
  EXPECT_TRUE(toolbar.codes.empty());
  Pane()->SetEditToolbar(Pane()->GetEditToolbarWnd());
  toolbar.DestroyWindow();
}

TEST_F(EditPane, DropAcceptanceByKindAndPlace) {
  StartWithClips(1);
  CTElement* clip = Clip(0);
  const CPoint onClip = Screen(ClientOf(clip, 20));
  const CPoint onRuler = Screen(POINT{ClientOf(clip, 20).x, 10});
  RECT titles;
  Pane()->GetTrackTitleRect(titles);
  const POINT onHeaders{titles.left + 10, titles.top + 10};
  struct Case {
    int kind;
    POINT at;
    bool accepted;
  } cases[] = {
      {0, onClip, false}, {6, onClip, false}, {1, onClip, true},      {2, onClip, true},
      {3, onClip, true},  {4, onClip, true},  {5, onClip, false},     {1, onRuler, false},
      {3, onRuler, false}, {1, onHeaders, true}, {3, onHeaders, false},
  };
  for (const Case& test : cases) EXPECT_EQ(Pane()->AcceptsDrop(test.kind, test.at), test.accepted) << test.kind;
  // A locked clip takes media only over the headers.
  clip->SetLocked(1);
  EXPECT_FALSE(Pane()->AcceptsDrop(1, onClip));
  EXPECT_TRUE(Pane()->AcceptsDrop(1, onHeaders));
  clip->SetLocked(0);
}

TEST_F(EditPane, LevelsMessagesResolveTheClipByIdAndTheViewerLeavesTheScale) {
  StartWithClips(1);
  CTElement* clip = Clip(0);
  // Unknown ids and another document's tick are dropped; the clip's own id repaints it.
  for (auto [id, tick] : {std::pair{999999u, Document()->GetCreationTick()},
                          std::pair{(uint32_t)clip->GetId(), Document()->GetCreationTick() + 1},
                          std::pair{(uint32_t)clip->GetId(), Document()->GetCreationTick()}})
    EXPECT_EQ(Viewer()->SendMessage(WM_MX_AUDIO_LEVELS_READY, id, tick), 1);
  // A viewer that goes leaves the timeline scale with its zoom steps for everyone else.
  CTimeline* scale = CTimeline::GetInstance();
  const size_t observers = scale->GetObserverCount();
  {
    CTrackViewer other;
    EXPECT_EQ(scale->GetObserverCount(), observers + 1);
  }
  EXPECT_EQ(scale->GetObserverCount(), observers);
  EXPECT_EQ(CTimeline::GetInstance(), scale);
  EXPECT_NE(scale->GetCurrentUnit(), nullptr);
}

class TrackHeaders : public EditPane {
 protected:
  CTrackTitleWnd* Titles() const { return Pane()->GetTrackTitles(); }
  CPoint TitleScreen(POINT client) const {
    CPoint p(client);
    Titles()->ClientToScreen(&p);
    return p;
  }
  static POINT Centre(const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }
  // Each press comes a second after the last, so that none is taken as a double click.
  void Press(POINT from, POINT to) {
    CUserTestDriver::PumpFor(1000);
    const CPoint a = TitleScreen(from), b = TitleScreen(to);
    CUserTestDriver::MouseDown(a.x, a.y);
    CUserTestDriver::PumpUntilIdle();
    if (from.x != to.x || from.y != to.y) {
      CUserTestDriver::MouseMove(b.x, b.y);
      CUserTestDriver::PumpUntilIdle();
    }
    CUserTestDriver::MouseUp(b.x, b.y);
    CUserTestDriver::PumpUntilIdle();
  }
};

TEST_F(TrackHeaders, ButtonsToggleOnReleaseAndAHeightDragTogglesNothing) {
  StartWithClips(1);
  ASSERT_NE(Titles(), nullptr);
  CTTrack* track = ClipTrack();
  const CTTrackTitle* title = track->GetTitle();
  // The header is painted from the track: its background at the name, the separator on the right.
  CRect client;
  Titles()->GetClientRect(&client);
  EXPECT_EQ(client.Width(), CDpiScale::ScaleXStep(105));
  const DWORD separator = CUserTestDriver::Pixel(Titles()->m_hWnd, client.right - 1, title->m_rcHeader.top + 5);
  EXPECT_TRUE(Near(separator, GetSkinColorSeparator()));

  // A click on the enable button disables the track in one step; undo enables it again.
  Press(Centre(title->m_rcEnable), Centre(title->m_rcEnable));
  EXPECT_FALSE(track->IsEnabled());
  EXPECT_EQ(UndoSteps(), 1);
  CUndoManager::GetInstance()->Undo();
  PumpApp();
  EXPECT_TRUE(track->IsEnabled());
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();
  // Pressed on enable, released on lock: the button under the release counts.
  Press(Centre(title->m_rcEnable), Centre(title->m_rcLock));
  EXPECT_TRUE(track->IsEnabled());
  EXPECT_TRUE(track->IsLocked());
  Press(Centre(title->m_rcLock), Centre(title->m_rcLock));
  EXPECT_FALSE(track->IsLocked());
  m_undoBase = CUndoManager::GetInstance()->GetUndoCount();

  // The boundary above the clip track dragged up by 30 makes the track 30 taller.
  const int before = track->GetHeight();
  const int top = title->m_rcTopStrip.top + 2;
  EXPECT_EQ(Titles()->HeightEdgeAt(POINT{20, top}), track);
  Press(POINT{20, top}, POINT{20, top - 30});
  EXPECT_EQ(track->GetHeight(), before + 28);  // the pointer's distance to the track's bottom
  // Limits: at most 205 and at least 55 pixels at 96 dpi.
  Press(POINT{20, track->GetTitle()->m_rcTopStrip.top + 2}, POINT{20, -400});
  EXPECT_EQ(track->GetHeight(), CDpiScale::ScaleYStep(5) * 30 + CDpiScale::ScaleXStep(55));
  Press(POINT{20, track->GetTitle()->m_rcTopStrip.top + 2}, POINT{20, client.bottom - 1});
  EXPECT_EQ(track->GetHeight(), CDpiScale::ScaleXStep(55));
  // A height drag that ends over the enable button leaves the track enabled.
  const POINT enable = Centre(track->GetTitle()->m_rcEnable);
  Press(POINT{20, track->GetTitle()->m_rcTopStrip.top + 2}, enable);
  EXPECT_EQ(Titles()->EnableButtonAt(enable), track);
  EXPECT_TRUE(track->IsEnabled());
  // A double click on a button toggles it once (the second release finds no capture).
  const POINT lock = Centre(track->GetTitle()->m_rcLock);
  const CPoint lockOnScreen = TitleScreen(lock);
  CUserTestDriver::PumpFor(1000);
  CUserTestDriver::DoubleClick(lockOnScreen.x, lockOnScreen.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_TRUE(track->IsLocked());
  // The virtual track's top edge starts no resize.
  CTTrack* virtualTrack = Document()->GetVirtualTrack();
  ASSERT_NE(virtualTrack, nullptr);
  EXPECT_EQ(Titles()->HeightEdgeAt(POINT{20, virtualTrack->GetTitle()->m_rcTopStrip.top + 1}), nullptr);
}

// A header button's tip says what a click would do, appears a second after the pointer comes onto
// the button, is not shown again while the pointer stays on it, and goes when it leaves the buttons.
TEST_F(TrackHeaders, ButtonTipsSayWhatAClickDoesOncePerEntry) {
  StartWithClips(1);
  CTTrack* track = ClipTrack();
  CXTPTipWindow* tip = Frame()->GetTipWindow();
  ASSERT_NE(tip, nullptr);
  const CTTrackTitle* title = track->GetTitle();
  const POINT enable = Centre(title->m_rcEnable), lock = Centre(title->m_rcLock);
  const POINT away{enable.x, title->m_rcHeader.bottom - 2};
  ASSERT_EQ(Titles()->EnableButtonAt(away), nullptr);
  ASSERT_EQ(Titles()->LockButtonAt(away), nullptr);
  auto moveTo = [&](POINT p) {
    const CPoint at = TitleScreen(p);
    CUserTestDriver::MouseMove(at.x, at.y);
    PumpApp();
  };
  const struct {
    int32_t enabled, locked;
    POINT button;
    const char16_t* title;
  } cases[] = {{TRUE, FALSE, enable, u"Disable track"},
               {FALSE, FALSE, enable, u"Enable track"},
               {TRUE, FALSE, lock, u"Lock track"},
               {TRUE, TRUE, lock, u"Unlock track"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.title));
    track->SetEnabled(c.enabled);
    track->SetLocked(c.locked);
    moveTo(away);
    EXPECT_FALSE(tip->IsTipPending());
    moveTo(c.button);
    EXPECT_TRUE(tip->IsTipPending());
    EXPECT_FALSE(tip->IsWindowVisible());
    EXPECT_EQ(tip->GetTitle(), CString(c.title));
    CTestClock::Advance(1000);
    PumpApp();
    EXPECT_TRUE(tip->IsWindowVisible());
    // It hides itself after five seconds; moving on the same button does not bring it back.
    CTestClock::Advance(5000);
    PumpApp();
    EXPECT_FALSE(tip->IsTipPending());
    moveTo(POINT{c.button.x + 1, c.button.y});
    EXPECT_FALSE(tip->IsTipPending());
  }
  // Leaving the buttons hides a tip that is still waiting to appear.
  moveTo(away);
  moveTo(enable);
  EXPECT_TRUE(tip->IsTipPending());
  moveTo(away);
  EXPECT_FALSE(tip->IsTipPending());
}

TEST_F(EditPane, AddTrackStripAddsTracksAndSetsEveryHeight) {
  StartWithClips(1);
  CTrackViewerAccessory* strip = Pane()->GetAddTrackStrip();
  ASSERT_NE(strip, nullptr);
  CRect client, slider, button;
  strip->GetClientRect(&client);
  EXPECT_EQ(client.Size(), Pane()->GetChildRect(CEditWnd::AddTrack).Size());
  strip->GetSlider().GetWindowRect(&slider);
  strip->GetButton().GetWindowRect(&button);
  strip->ScreenToClient(&slider);
  strip->ScreenToClient(&button);
  // Slider, marker and button from the left, each centred vertically.
  EXPECT_EQ(slider.left, CDpiScale::ScaleXStep(12));
  EXPECT_LE(slider.right, strip->GetMarkerRect().left);
  EXPECT_LT(strip->GetMarkerRect().right, button.left);
  EXPECT_NEAR(slider.top + slider.Height() / 2, client.Height() / 2, 1);
  EXPECT_NEAR(button.top + button.Height() / 2, client.Height() / 2, 1);
  EXPECT_GT(button.Width(), 0);

  // The button adds a track, one undo step.
  const int tracks = Document()->GetChildCount();
  const CPoint press = button.CenterPoint();
  CPoint onScreen = press;
  strip->ClientToScreen(&onScreen);
  CUserTestDriver::Click(onScreen.x, onScreen.y);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Document()->GetChildCount(), tracks + 1);
  EXPECT_EQ(UndoSteps(), 1);
  // The slider's ends give every track the largest and the smallest height.
  for (auto [value, height] : {std::pair{0, CDpiScale::ScaleXStep(55) + CDpiScale::ScaleYStep(5) * 30},
                               std::pair{30, CDpiScale::ScaleXStep(55)},
                               std::pair{29, CDpiScale::ScaleXStep(55) + CDpiScale::ScaleYStep(5)}}) {
    strip->SendMessage(WM_MX_SLIDER_CHANGED, value, 0);
    PumpApp();
    EXPECT_EQ(strip->GetSliderValue(), value);
    for (int i = 0; i < Document()->GetChildCount(); ++i) {
      if (Document()->GetTrack(i)->IsVirtual()) continue;
      EXPECT_EQ(Document()->GetTrack(i)->GetHeight(), height) << value;
    }
  }
}

TEST_F(EditPane, ToolbarZoomsWithinItsRangeAndFollowsTheUndoHistory) {
  StartWithClips(1);
  CEditToolbarWnd* toolbar = Pane()->GetEditToolbarWnd();
  ASSERT_NE(toolbar, nullptr);
  CRect bar;
  toolbar->GetWindowRect(&bar);
  Pane()->ScreenToClient(&bar);
  EXPECT_EQ(bar, Pane()->GetChildRect(CEditWnd::EditToolbar));
  // The buttons from the left, with the slider between the zoom buttons.
  CRect zoomOut, zoomIn, slider;
  toolbar->GetButton(IDC_EDIT_ZOOM_OUT).GetWindowRect(&zoomOut);
  toolbar->GetButton(IDC_EDIT_ZOOM_IN).GetWindowRect(&zoomIn);
  toolbar->GetZoomSlider().GetWindowRect(&slider);
  EXPECT_EQ(zoomOut.right, slider.left);
  EXPECT_EQ(slider.right, zoomIn.left);
  EXPECT_GT(zoomOut.Width(), 0);

  // Zoom in and out one level at a time, stopping at the range's ends; the Ctrl+wheel zooms too.
  auto level = [] { return (int)CTimeline::GetInstance()->GetCurrentStep(); };
  const int start = toolbar->GetZoomSlider().GetPos();
  toolbar->SendMessage(WM_COMMAND, IDC_EDIT_ZOOM_IN, 0);
  EXPECT_EQ(level(), start + 1);
  toolbar->SendMessage(WM_COMMAND, IDC_EDIT_ZOOM_OUT, 0);
  toolbar->SendMessage(WM_COMMAND, IDC_EDIT_ZOOM_OUT, 0);
  EXPECT_EQ(level(), start - 1);
  EXPECT_EQ(toolbar->GetZoomSlider().GetPos(), start - 1);
  Pane()->SendMessage(WM_MX_TRACK_WHEEL, 0, MK_CONTROL);
  EXPECT_EQ(level(), start);
  for (int i = 0; i < 60; ++i) toolbar->SendMessage(WM_COMMAND, IDC_EDIT_ZOOM_IN, 0);
  EXPECT_EQ(level(), 49);
  Pane()->SendMessage(WM_MX_TRACK_WHEEL, 0, MK_CONTROL);
  EXPECT_EQ(level(), 49);
  for (int i = 0; i < 60; ++i) toolbar->SendMessage(WM_COMMAND, IDC_EDIT_ZOOM_OUT, 0);
  EXPECT_EQ(level(), 0);

  // Undo and Redo follow the history: an edit enables Undo, undoing it all enables only Redo.
  toolbar->UpdateButtons();
  EXPECT_FALSE(toolbar->GetButton(IDC_EDIT_REDO).m_bEnabled);
  Document()->SelectAllElements(1);
  toolbar->UpdateButtons();
  EXPECT_TRUE(toolbar->GetButton(IDC_EDIT_COPY).m_bEnabled);
  EXPECT_TRUE(toolbar->GetButton(IDC_EDIT_CUT).m_bEnabled);
  Document()->Delete();
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 0);
  EXPECT_TRUE(toolbar->GetButton(IDC_EDIT_UNDO).m_bEnabled);
  toolbar->SendMessage(WM_COMMAND, IDC_EDIT_UNDO, 0);
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 1);
  // Undone to the start (the clip's drop too): the posted undo-changed message refreshes them.
  while (CUndoManager::GetInstance()->CanUndo()) toolbar->SendMessage(WM_COMMAND, IDC_EDIT_UNDO, 0);
  PumpApp();
  EXPECT_FALSE(toolbar->GetButton(IDC_EDIT_UNDO).m_bEnabled);
  EXPECT_TRUE(toolbar->GetButton(IDC_EDIT_REDO).m_bEnabled);
  toolbar->SendMessage(WM_COMMAND, IDC_EDIT_REDO, 0);
  PumpApp();
  EXPECT_TRUE(toolbar->GetButton(IDC_EDIT_UNDO).m_bEnabled);
}

namespace {

// Records what an update handler decided.
class CRecordingCmdUI : public CCmdUI {
 public:
  int enabled = -1;
  void Enable(BOOL on) override { enabled = on ? 1 : 0; }
};

}  // namespace

TEST_F(EditPane, EditCommandsFollowTheirEnableRulesAndRunOnce) {
  StartWithClips(2);
  auto enabled = [&](UINT id) {
    CRecordingCmdUI ui;
    ui.m_nID = id;
    Frame()->OnCmdMsg(id, CN_UPDATE_COMMAND_UI, &ui, nullptr);
    return ui.enabled;
  };
  Document()->SelectAllElements(0);
  struct Case {
    UINT id;
    int none, all;
  } cases[] = {
      {162, 1, 1},  {163, 0, 0},  {164, 0, 1},  {165, 0, 1},  {168, 0, 1},  {169, 0, 1},  {170, 0, 0},
      {173, 1, 0},  {174, 0, 1},  {176, 1, 1},  {177, 1, 1},
  };
  for (const Case& test : cases) EXPECT_EQ(enabled(test.id), test.none) << test.id;
  Frame()->SendMessage(WM_COMMAND, 173, 0);  // Select All
  EXPECT_EQ(Document()->GetSelectedCount(), 2);
  for (const Case& test : cases) EXPECT_EQ(enabled(test.id), test.all) << test.id;
  Frame()->SendMessage(WM_COMMAND, 174, 0);  // Deselect All
  EXPECT_EQ(Document()->GetSelectedCount(), 0);

  // Remove All from Timeline: nothing and no step while every clip is locked, then one step.
  Clip(0)->SetLocked(1);
  Clip(1)->SetLocked(1);
  Frame()->SendMessage(WM_COMMAND, 176, 0);
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 2);
  EXPECT_EQ(UndoSteps(), 0);
  Clip(0)->SetLocked(0);
  Clip(1)->SetLocked(0);
  Frame()->SendMessage(WM_COMMAND, 176, 0);
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 0);
  EXPECT_EQ(UndoSteps(), 1);
  Frame()->SendMessage(WM_COMMAND, 162, 0);  // Undo brings both back
  PumpApp();
  EXPECT_EQ(Document()->CountClips(), 2);
  EXPECT_EQ(enabled(163), 1);
}

TEST_F(EditPane, WheelScrollsTheTracksAndTheZoomKeepsThePlayheadsPlace) {
  StartWithClips(1);
  // Enough tracks to overflow the track area: the scroll bar shows and a notch scrolls 20 pixels.
  for (int i = 0; i < 12; ++i) Document()->AddTrack(TRUE);
  PumpApp();
  RECT view;
  Viewer()->GetViewRect(view);
  ASSERT_GT(Document()->GetTracksHeight(), view.bottom - view.top);
  EXPECT_TRUE(Viewer()->GetScrollBar().IsWindowVisible());
  Viewer()->SetVerticalScrollPos(0);
  const CPoint at = Screen(POINT{300, 200});
  CUserTestDriver::Wheel(at.x, at.y, -120);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Document()->GetScrollY(), CDpiScale::ScaleY(20));
  EXPECT_EQ(Viewer()->GetScrollBar().GetScrollPos(), CDpiScale::ScaleY(20));
  CUserTestDriver::Wheel(at.x, at.y, 240);
  CUserTestDriver::PumpUntilIdle();
  EXPECT_EQ(Document()->GetScrollY(), 0);  // not above the first row

  // A time selection is painted as a band across the tracks and a marker on the ruler's bottom.
  Drag(POINT{0, 10}, POINT{0, 10});
  CTimelineToolItemBase* start = Document()->GetSelectionStartItem();
  CTimelineToolItemBase* end = Document()->GetSelectionEndItem();
  start->SetTime(CTimeStamp(1, 0, 30));
  end->SetTime(CTimeStamp(2, 0, 30));
  Document()->RelayoutToolItems();
  Viewer()->Redraw(RECT{0, 0, 0, 0});
  const int inside = (start->GetX() + end->GetX()) / 2;
  ASSERT_GT(end->GetX() - start->GetX(), 10);
  EXPECT_TRUE(Near(Pixel(inside, CTrackViewer::RulerHeight() - 1), RGB(0x10, 0xC0, 0x20), 12));
  const DWORD band = Pixel(inside, view.bottom - 5), outside = Pixel(end->GetX() + 30, view.bottom - 5);
  EXPECT_GT(band & 0xFF, outside & 0xFF);  // the blue band over the track background

  // A zoom step keeps the playhead where it was on screen (the frame scrolls by its shift).
  const int before = Document()->GetPlayhead()->GetX();
  CTimeline::GetInstance()->SetZoomLevel(CTimeline::GetInstance()->GetCurrentStep() + 2);
  PumpApp();
  EXPECT_NEAR(Document()->GetPlayhead()->GetX(), before, 2);
}

TEST(DragDropRecord, CountsAreBoundedByTheBlockAndIndicesByTheirLists) {
  const CDragDropLimits limits{10, 20, 5};
  CDragDropRecord record;
  const std::vector<uint8_t> media = WriteDragDropRecord(1, {7, 8, 9});
  ASSERT_EQ(media.size(), 20u);
  ASSERT_TRUE(ReadDragDropRecord(media.data(), media.size(), limits, record));
  EXPECT_EQ(record.kind, 1);
  EXPECT_EQ(record.values, (std::vector<int32_t>{7, 8, 9}));
  struct Case {
    std::vector<uint8_t> block;
    size_t size;
    bool valid;
  } cases[] = {
      {WriteDragDropRecord(0, {1}), 12, false},          // kind 0: nothing dragged
      {WriteDragDropRecord(6, {1}), 12, false},          // unknown kind
      {WriteDragDropRecord(2, {}), 8, false},            // count 0
      {WriteDragDropRecord(1, {7, 8, 9}), 16, false},    // count past the block
      {WriteDragDropRecord(1, {7}), 7, false},           // shorter than the header
      {WriteDragDropRecord(3, {9}), 12, true},           // last transition
      {WriteDragDropRecord(3, {10}), 12, false},         // past the transitions
      {WriteDragDropRecord(4, {-1}), 12, false},         // negative filter
      {WriteDragDropRecord(5, {4}), 12, true},           // last audio effect
      {WriteDragDropRecord(5, {5}), 12, false},
  };
  for (const Case& test : cases) {
    EXPECT_EQ(ReadDragDropRecord(test.block.data(), test.size, limits, record), test.valid);
    if (!test.valid) {
      EXPECT_EQ(record.kind, 0);
    }
  }
  // A huge count in a small block is refused before anything is read.
  std::vector<uint8_t> huge = WriteDragDropRecord(1, {1});
  huge[4] = huge[5] = huge[6] = 0xFF;
  huge[7] = 0x7F;
  EXPECT_FALSE(ReadDragDropRecord(huge.data(), huge.size(), limits, record));
}
