#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"

namespace {
class DragMoveTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    CDocumentCommandSink::Register(m_app);
  }
  void TearDown() override {
    m_app.Clear(AppEditCommandSink);
    CommandTest::TearDown();
  }
  // The middle of a track's row at the given timeline x.
  POINT Row(int index, int x) {
    LayoutAll();
    const RECT r = doc->GetChild(index)->GetRect();
    return POINT{x, (r.top + r.bottom) / 2};
  }
  void Press(CTElement* clip, POINT point) {
    clip->SetSelected(1);
    doc->BeginMoveElements(clip, point);
  }
  int Drag(POINT point) {
    const int moved = doc->DragMoveElements(kFollow, point);
    LayoutAll();
    return moved;
  }
  static constexpr int kFollow = 0x0008;  // Control: no snapping
};
}  // namespace

TEST_F(DragMoveTest, PressAndReleaseWithoutMovingRecordsNothing) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(1), Sec(3));
  Press(clip, Row(1, 24));
  EXPECT_EQ(Drag(Row(1, 24)), 0);
  doc->EndMoveElements();
  EXPECT_FALSE(Undo()->CanUndo());
  EXPECT_FALSE(clip->IsDragging());
}

TEST_F(DragMoveTest, TheBlockNeverGoesBeforeZeroAndStopsFlushAtANeighbour) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(1), Sec(3));
  CTElement* neighbour = AddClip(doc->GetTrack(1), kTestVideoId, Sec(5), Sec(8));
  Press(clip, Row(1, 24));  // 12 pixels into the clip
  EXPECT_EQ(Drag(Row(1, 0)), 1);
  EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(0)));
  // Towards the neighbour: the clip would cover [4 s, 6 s); it slides up to 5 s and stops there.
  EXPECT_EQ(Drag(Row(1, 12 * 4 + 12)), 1);
  EXPECT_TRUE(SameTime(clip->GetEnd(), Sec(5)));
  EXPECT_TRUE(SameTime(neighbour->GetBegin(), Sec(5)));
  doc->EndMoveElements();
  ASSERT_TRUE(Undo()->CanUndo());
  Undo()->Undo();
  EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(1)));
}

TEST_F(DragMoveTest, DraggingOntoTheVirtualTrackMakesOneTrackThatUndoRemoves) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(1), Sec(3));
  doc->MoveTo(CTimeStamp());
  const std::string before = Dump();
  Press(clip, Row(1, 24));
  EXPECT_EQ(Drag(Row(0, 24)), 1);
  EXPECT_EQ(doc->GetChildCount(), 3);
  EXPECT_EQ(doc->GetTrack(1)->GetChild(0).Get(), clip);
  EXPECT_TRUE(doc->GetTrack(1)->IsTemporary());
  Drag(Row(0, 30));  // further up: still one track per row of the block
  EXPECT_EQ(doc->GetChildCount(), 3);
  doc->EndMoveElements();
  EXPECT_FALSE(doc->GetTrack(1)->IsTemporary());
  Undo()->Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(DragMoveTest, LockedTracksMoveTheBlockInTimeOnlyAndBlockedTargetsKeepTheTime) {
  NewProject(3);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(1), Sec(3));
  AddClip(doc->GetTrack(3), kTestVideoId, Sec(3), Sec(6));
  doc->GetTrack(2)->SetLocked(1);
  Press(clip, Row(1, 24));
  EXPECT_EQ(Drag(Row(2, 48)), 1);
  EXPECT_EQ(doc->IndexOfChild(clip->GetParent()), 1);
  EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(3)));
  // On track 3 the time it points at is taken, its current time [3 s, 5 s) is too: it stays.
  Drag(Row(3, 50));
  EXPECT_EQ(doc->IndexOfChild(clip->GetParent()), 1);
  doc->GetTrack(2)->SetLocked(0);
  // Onto track 2 at a time that is free: it changes track.
  Drag(Row(2, 60));
  EXPECT_EQ(doc->IndexOfChild(clip->GetParent()), 2);
  doc->EndMoveElements();
  Undo()->Undo();
  EXPECT_EQ(doc->IndexOfChild(clip->GetParent()), 1);
  EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(1)));
}
