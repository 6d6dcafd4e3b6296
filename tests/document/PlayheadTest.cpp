/*
 * Checks how a document's playhead and its two time-selection handles move together, step, snap,
 * scroll the view and get painted, and which range playback is given. The fixture lays out two
 * clips and puts all three handles at 0 s; the tests then move handles through setters, pointer
 * calls or steps and read back times, x positions and notices. At the fixture's zoom a second is
 * 12 pixels wide, which explains many expected x values. The last test runs Play through a preview
 * controller whose stub engine records the play lengths, so nothing has to be decoded.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "DocumentTestSupport.h"
#include "MXEditablePreviewController.h"
#include "PreviewEngineLink.h"

namespace {

// An engine whose one player delivers nothing and records the play lengths it is given.
class CPlayLengthPlayer final : public QELVE::QELVEPlayer {
 public:
  long AddRef() override { return ++m_refs; }
  long Release() override { return --m_refs; }  // the test owns it
  bool Play(QELVE::QELVELayerPlayOption*) override { return true; }
  bool Play(QELVE::QELVESinglePlayOption*) override { return true; }
  void Stop() override {}
  bool Seek(const CTimeStamp*) override { return true; }
  // Stores a copy of the time, so the recorded values stay valid after the caller's own is gone.
  bool SetPlayLength(const CTimeStamp* length) override {
    lengths.push_back(*length);
    return true;
  }
  bool ReadLayerFrames(QELVE::QELVELayerFrames*) override { return false; }
  bool ReadAudio(QELVE::QELVELayerFrames*) override { return false; }
  bool ReadFrame(QELVE::QELVEFrameItem*) override { return false; }
  bool ReadAudioFrame(QELVE::QELVEFrameItem*) override { return false; }
  std::vector<CTimeStamp> lengths;

 private:
  // Starts at 1 for the engine's own member; Release only counts down and deletes nothing, because
  // the player lives inside the engine object.
  long m_refs = 1;
};

// Hands out its one member player and answers every other request with null or false. The player
// is public so that a test can read the recorded lengths and clear them between runs.
class CPlayLengthEngine final : public QELVE::IQELVideoEngine {
 public:
  QELVE::QELVETranscoder* GetTranscoder() override { return nullptr; }
  QELVE::QELVEEncoder* GetEncoder() override { return nullptr; }
  QELVE::QELVECamera* GetCamera() override { return nullptr; }
  QELVE::QELVEPlayer* CreatePlayer() override {
    // The caller gets a reference of its own to give back with Release.
    player.AddRef();
    return &player;
  }
  bool EnumHardwareEncoders(std::vector<QELVE::QELVEHardwareEncoderInfo>*) override { return false; }
  QELVE::QELVEMediaInfo* OpenMediaInfo(const char16_t*, int) override { return nullptr; }
  bool GetMetadata(const char16_t*, const char16_t*, char16_t*, int) override { return false; }
  bool DecodeAudioPeaks(const char16_t*, int, QELVE::QELVETranscoderCallback*, std::mutex*,
                        std::vector<uint32_t>*) override {
    return false;
  }
  bool GetVideoFrame(const char16_t*, const CTimeStamp*, int*, QELVE::QELVESize*, QELVE::QELVEMediaSample**) override {
    return false;
  }
  bool DecodeAudio(const char16_t*, double, double, int, int, std::vector<int16_t>*) override { return false; }
  CPlayLengthPlayer player;
};

// Clips at 2 to 4 s and 6 to 10 s leave gaps before and between them, and the project ends at 10
// s.
class PlayheadTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    NewProject();
    AddClip(doc->GetTrack(1), kTestImageId, Sec(2), Sec(4));
    AddClip(doc->GetTrack(1), kTestImageId, Sec(6), Sec(10));
    LayoutAll();
    doc->MovePlayhead(1, Sec(0));  // all three handles at 0 s
  }
  CTimeStamp Playhead() const {
    CTimeStamp t;
    doc->GetPlayheadTime(t);
    return t;
  }
  // Sets the handles directly, in the order given, so a start later than the end stays reversed.
  // The overlap state is then brought up to date, since the setters act on the handle items and
  // not on the document.
  void Select(CTimeStamp s, CTimeStamp e) {
    doc->GetSelectionStartItem()->SetTime(s);
    doc->GetSelectionEndItem()->SetTime(e);
    doc->UpdateHandleOverlap();
  }
};

TEST_F(PlayheadTest, OverlapStateAndStepping) {
  // 7 means that both selection handles share the playhead's x; 5, further down, that only the
  // start handle does.
  EXPECT_EQ(doc->GetHandleOverlapState(), 7);
  EXPECT_FALSE(doc->HasTimeSelection());
  EXPECT_FALSE(doc->CanStepBack());
  EXPECT_TRUE(doc->CanStepForward());
  doc->StepForwardFrame();  // all three move
  EXPECT_TRUE(SameTime(Playhead(), Sec(0, 1)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(0, 1)));
  // Only the start handle on the playhead: the handles stay.
  doc->MovePlayhead(1, Sec(1));
  // Moves the end handle off the playhead, to x 36 against x 12, so the next steps carry the
  // playhead alone.
  doc->GetSelectionEndItem()->SetTime(Sec(3));
  doc->UpdateHandleOverlap();
  EXPECT_EQ(doc->GetHandleOverlapState(), 5);
  doc->StepForwardFrame();
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(1)));
  // The playhead is at 1 s and 1 frame: a frame is 12 / 30 = 0.4 pixel, and the state compares
  // pixels, not times.
  EXPECT_EQ(doc->GetHandleOverlapState(), 5);  // one frame is less than a pixel here
  // Two steps back from 1 s 1 frame cross the second boundary: first 1 s 0 frames, then 0 s 29
  // frames.
  doc->StepBackFrame();
  doc->StepBackFrame();
  EXPECT_TRUE(SameTime(Playhead(), Sec(0, 29)));
  // Goes to the next clip begin. The handles at 1 s and 3 s and the first clip's end at 4 s are
  // passed over.
  doc->StepToNextSnapPoint();
  EXPECT_TRUE(SameTime(Playhead(), Sec(2)));
  doc->StepToNextSnapPoint();
  EXPECT_TRUE(SameTime(Playhead(), Sec(6)));
  doc->StepToNextSnapPoint();
  EXPECT_TRUE(SameTime(Playhead(), Sec(10)));  // no later begin: the project's end
  EXPECT_FALSE(doc->CanStepForward());
  doc->StepToPreviousSnapPoint();
  EXPECT_TRUE(SameTime(Playhead(), Sec(6)));
  // One notice for each step, in order; placing handles with MovePlayhead or SetTime adds none.
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::PlayheadNextFrame, Notice::PlayheadNextFrame,
                                              Notice::PlayheadPreviousFrame, Notice::PlayheadPreviousFrame,
                                              Notice::PlayheadNextMedia, Notice::PlayheadNextMedia,
                                              Notice::PlayheadNextMedia, Notice::PlayheadPreviousMedia}));
}

TEST_F(PlayheadTest, StepsAtAnotherRate) {
  // Frame 24 is the last of its second at 25 frames per second, so the step must carry into 2 s
  // and keep the rate.
  doc->MovePlayhead(1, Sec(1, 24, 25));
  doc->StepForwardFrame();
  EXPECT_TRUE(SameTime(Playhead(), Sec(2, 0, 25)));
  doc->StepBackFrame();
  EXPECT_TRUE(SameTime(Playhead(), Sec(1, 24, 25)));
  doc->MovePlayhead(1, Sec(0, 58, 60));  // above 30 the step is a 30th
  // 58/60 s is 29/30 s, and one 30th more makes exactly 1 s; the result is also expressed at 30.
  doc->StepForwardFrame();
  EXPECT_TRUE(SameTime(Playhead(), Sec(1, 0, 30)));
}

TEST_F(PlayheadTest, PlayRange) {
  struct Row {
    CTimeStamp playhead;
    CTimeStamp restart, end;
  };
  const Row rows[] = {
      {Sec(5), Sec(2), Sec(5)},
      {Sec(3), Sec(0), Sec(5)},
      {Sec(6), Sec(0), Sec(10)},
      {Sec(5, 0, 25), Sec(2), Sec(5)},  // on the end handle in seconds only: still the selection
  };
  for (const Row& r : rows) {
    Select(Sec(2), Sec(5));
    // Set on the item itself, because MovePlayhead(1, ...) would collapse the selection just made.
    doc->GetPlayhead()->SetTime(r.playhead);
    CTimeStamp restart(9, 9, 9), end(9, 9, 9);
    // With 2 to 5 s selected, a playhead on the end handle replays the selection, one before it
    // plays from there to 5 s and restarts at 0, and one past it runs to the project's end at 10
    // s. The 9, 9, 9 values show that both outputs are written.
    doc->GetPlayRange(restart, end);
    EXPECT_TRUE(SameTime(restart, r.restart)) << r.playhead.seconds;
    EXPECT_TRUE(SameTime(end, r.end)) << r.playhead.seconds;
  }
  Select(Sec(4), Sec(4));
  CTimeStamp restart, end;
  // Equal handles count as no selection, so the range ends with the project.
  doc->GetPlayRange(restart, end);
  EXPECT_TRUE(SameTime(end, Sec(10)));
}

TEST_F(PlayheadTest, SelectionQueriesAndRelease) {
  Select(Sec(5), Sec(2));  // dragged past each other
  EXPECT_TRUE(doc->HasTimeSelection());
  CTimeStamp length;
  doc->GetTimeSelectionLength(length);
  EXPECT_TRUE(SameTime(length, Sec(3)));
  // Ending the drag puts the reversed handles in order. The length above was already positive
  // without that.
  doc->EndToolItemDrag();
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(2)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(5)));
  // The selection now spans x 24 to 60. Its first pixel, 24, does not count as inside.
  EXPECT_TRUE(doc->IsInTimeSelectionX(POINT{30, 0}));
  EXPECT_FALSE(doc->IsInTimeSelectionX(POINT{24, 0}));
  EXPECT_FALSE(doc->IsInTimeSelectionX(POINT{61, 0}));
  // Collapsing onto the playhead.
  doc->MovePlayhead(1, Sec(7));
  EXPECT_FALSE(doc->HasTimeSelection());
  EXPECT_EQ(doc->GetHandleOverlapState(), 7);
  EXPECT_TRUE(doc->SetPlayheadTime(Sec(8)));
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(8)));
  // The snap points hold the handles after the clips.
  const auto& points = doc->GetSnapManager()->GetPoints();
  // Four clip edges and three handles. Index 4 is the first handle, and it still holds the 7 s of
  // MovePlayhead although SetPlayheadTime has since moved the handles to 8 s.
  ASSERT_EQ(points.size(), 7u);
  EXPECT_TRUE(SameTime(points[4]->m_time, Sec(7)));
}

TEST_F(PlayheadTest, PressOnTheRulerGrabsAndSnapsThePlayhead) {
  CTimeline::GetInstance()->SetZoomLevel(49);  // 11 pixels per frame
  doc->RelayoutToolItems();
  RECT area;
  EXPECT_EQ(doc->DragToolItem(POINT{17, 30}, area, 1), 1);
  // x 17 is 17 / 11 = 1.5 frames and snaps to frame 2.
  EXPECT_TRUE(SameTime(Playhead(), Sec(0, 2)));
  EXPECT_TRUE(doc->GetPlayhead()->GetShowToolTip());
  EXPECT_FALSE(IsRectEmpty(&area));
  // Dragging leaves the selection handles behind, unlike MovePlayhead(1, ...), so nothing shares
  // the playhead's x any more.
  EXPECT_EQ(doc->GetHandleOverlapState(), 0);
  // A second press while grabbed does nothing.
  EXPECT_EQ(doc->DragToolItem(POINT{100, 30}, area, 1), 0);
  EXPECT_TRUE(IsRectEmpty(&area));
  // Moving drags it.
  EXPECT_EQ(doc->DragToolItem(POINT{60, 30}, area, 0), 1);
  // 60 / 11 = 5.45 frames, which snaps down to frame 5.
  EXPECT_TRUE(SameTime(Playhead(), Sec(0, 5)));
  doc->EndToolItemDrag();
  EXPECT_FALSE(doc->GetPlayhead()->GetShowToolTip());
  // With the grab released, a move without a press drags nothing.
  EXPECT_EQ(doc->DragToolItem(POINT{60, 30}, area, 0), 0);
}

TEST_F(PlayheadTest, DragPastTheRightEdgeScrolls) {
  RECT area;
  doc->DragToolItem(POINT{0, 30}, area, 1);
  // The view is 500 wide; its right edge for dragging is 45 pixels in.
  EXPECT_EQ(doc->DragToolItem(POINT{480, 30}, area, 0), 1);
  // Scrolls by 25, just enough to bring x 480 back to the dragging edge at 455.
  EXPECT_EQ(doc->GetScrollX(), 480 - (500 - 45));
  EXPECT_EQ(doc->GetPlayhead()->GetAbsoluteX(), 480);
  EXPECT_GE(doc->GetWidth(), 480 + 90);
  EXPECT_EQ(viewer.relayouts, 1);
  // Back left of the view: scrolls back.
  EXPECT_EQ(doc->DragToolItem(POINT{-10, 30}, area, 0), 1);
  // View x -10 plus the scroll of 25 is document x 15, which becomes the left edge.
  EXPECT_EQ(doc->GetScrollX(), 15);
}

TEST_F(PlayheadTest, MovingAHandleTakesThePlayheadWhenTheyShareAnX) {
  RECT area;
  // x 36 is 3 s. The result tells whether the playhead went along, so the end handle's move below,
  // away from the playhead, gives false.
  EXPECT_TRUE(doc->MoveSelectionStartTo(1, 36, area));  // state 7: the playhead follows
  EXPECT_TRUE(SameTime(Playhead(), Sec(3)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(0)));
  doc->UpdateHandleOverlap();
  EXPECT_EQ(doc->GetHandleOverlapState(), 5);
  EXPECT_FALSE(doc->MoveSelectionEndTo(1, 60, area));
  EXPECT_TRUE(SameTime(Playhead(), Sec(3)));
  EXPECT_FALSE(doc->MovePlayheadTo(0, 12, area));  // without the flag: the whole view
  EXPECT_EQ(area.top, 0);
  EXPECT_EQ(area.right, 500);
}

TEST_F(PlayheadTest, ScrollingToAHandle) {
  doc->ScrollToToolItem(3);  // no such handle
  doc->ScrollToToolItem(4);  // visible: stays
  EXPECT_EQ(doc->GetScrollX(), 0);
  EXPECT_EQ(viewer.redraws, 0);
  struct Row {
    int32_t which;
    int scrollX;
  };
  // Handles at 100 s (x 1200) in a view 500 wide.
  for (const Row& r : {Row{1, 1200 - 20}, Row{2, 1200 - 500 + 20}, Row{4, 1200 - 250}}) {
    // Each row starts unscrolled, so that the handle is out of view; a visible one would not
    // scroll.
    doc->SetScrollX(0);
    doc->MovePlayhead(1, Sec(100));
    doc->ScrollToToolItem(r.which);
    // Handle 1 lands 20 pixels from the left edge, handle 2 20 from the right, and the playhead
    // (4) in the middle of the 500.
    EXPECT_EQ(doc->GetScrollX(), r.scrollX) << r.which;
    EXPECT_EQ(doc->GetPlayhead()->GetX(), 1200 - r.scrollX);
  }
}

TEST_F(PlayheadTest, PressOnAnIconGrabsThatHandle) {
  // Fixes the scale and the icon size so that the hit area is known in pixels.
  CDpiScale::OverrideDpi(96, 96);
  SKINIMAGE* icon = GetSkinImageTimelineLeft();
  const SIZE old = icon->GetSize();
  icon->SetSize(11, 8);
  doc->GetSelectionStartItem()->SetTime(Sec(2));  // x 24, icon 14..24
  doc->HitTestToolItems(POINT{20, 3});
  EXPECT_TRUE(doc->GetSelectionStartItem()->GetShowToolTip());
  EXPECT_FALSE(doc->GetPlayhead()->GetShowToolTip());
  RECT area;
  EXPECT_EQ(doc->DragToolItem(POINT{60, 3}, area, 0), 1);  // the line follows, 4 pixels right of the press
  EXPECT_EQ(doc->GetSelectionStartItem()->GetAbsoluteX(), 64);
  doc->HitTestToolItems(POINT{300, 3});  // a miss releases it
  EXPECT_FALSE(doc->GetSelectionStartItem()->GetShowToolTip());
  // The image comes from the skin and not from this test, so its size is put back for later users.
  icon->SetSize(old.cx, old.cy);
}

TEST_F(PlayheadTest, PlayheadLineIsPaintedAtItsX) {
  doc->GetPlayhead()->SetTime(Sec(2));  // x 24
  doc->SetScrollX(4);
  doc->RelayoutToolItems();
  CDocumentCanvas canvas(60, 30, RGB(0, 0, 0));
  doc->GetPlayhead()->Draw(&canvas.dc, RECT{0, 100, 60, 130});
  // x 24 less the scroll of 4 is 20; the black neighbours show that the line is one pixel wide.
  EXPECT_EQ(canvas.At(20, 15), GetSkinColorTimelineHandle());
  EXPECT_EQ(canvas.At(19, 15), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(21, 15), RGB(0, 0, 0));
}

}  // namespace

TEST_F(PlayheadTest, PlayAndStopNeedTheCanvasController) {
  // No preview controller is registered here, so both calls fail and leave a message.
  EXPECT_FALSE(doc->Play());
  EXPECT_FALSE(doc->StopPlayback());
  EXPECT_TRUE(m_app.Missed(u"TDocument::Play: no preview controller"));
  EXPECT_TRUE(m_app.Missed(u"TDocument::StopPlayback: no preview controller"));
}

TEST_F(PlayheadTest, PlayGivesTheControllerThePlayLengthAndStopPausesIt) {
  CPlayLengthEngine engine;
  CPreviewEngineLink link(&engine, true);
  auto shared = std::make_shared<CMXEditablePreviewController>(&link);
  CMXEditablePreviewController& controller = *shared;
  m_app.Set(AppPreviewController, shared);
  // The controller goes before the link it reads, however the test ends.
  struct CClearController {
    CAppContext& app;
    // Locals are destroyed in reverse order: this drops the app's reference, then `shared` goes,
    // then the link and the engine. A failed ASSERT returns early and still runs it.
    ~CClearController() { app.Clear(AppPreviewController); }
  } clear{m_app};
  struct Case {
    CTimeStamp start, end;  // the time selection
    CTimeStamp length;
  } cases[] = {
      {Sec(0), Sec(0), Sec(10)},   // none: the project's length
      {Sec(2), Sec(5), Sec(10)},   // inside the project
      {Sec(2), Sec(12), Sec(12)},  // past its end: up to the selection's end
      {Sec(12), Sec(2), Sec(12)},  // dragged past each other
  };
  for (const Case& c : cases) {
    Select(c.start, c.end);
    // The same player serves every case, so old lengths must go before the count of one can be
    // checked.
    engine.player.lengths.clear();
    ASSERT_TRUE(doc->Play());
    ASSERT_EQ(engine.player.lengths.size(), 1u);
    // The length is the later of the project's end and the later handle: 2 to 5 s gives 10, and 12
    // to 2 s gives 12.
    EXPECT_TRUE(SameTime(engine.player.lengths[0], c.length)) << c.end.seconds;
    EXPECT_FALSE(controller.IsPaused());
    EXPECT_TRUE(doc->StopPlayback());
    EXPECT_TRUE(controller.IsPaused());
  }
  // An empty project plays nothing.
  auto empty = MakeDocument();
  engine.player.lengths.clear();
  EXPECT_FALSE(empty->Play());
  EXPECT_TRUE(engine.player.lengths.empty());
}
