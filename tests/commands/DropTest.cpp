/*
 * Drives the document's drag-and-drop entry points as a pointer would and checks what lands on the
 * tracks. A media drop runs in a fixed order: preview clips are made, HandleDropState places them
 * under the pointer, AddDroppedMedia turns them into one undoable addition, and the preview is
 * then cleared. Transitions go through TransitionDragOver, DropTransition and
 * ReleaseLinkedTransitions, while file drops, bin additions and captions take a single call. Child
 * 0 of the document is the virtual track, so real tracks start at index 1, and 12 pixels make one
 * second.
 */
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"
#include "Dib.h"
#include "DibFactory.h"
#include "TransitionItemList.h"

namespace {
// The transition library with plain pictures.
void CTDIBHandleTestFill() {
  // The factory is a singleton that may exist already, so it is created only when absent. The
  // transition list filled below is destroyed again by the tests that call this function.
  if (!CDIBFactory::GetInstance()) CDIBFactory::CreateInstance();
  CDIBHandle picture;
  CDIBFactory::GetInstance()->GetDIB(picture, 8, 8, 32);
  CTransitionItemList::GetInstance()->Fill(picture, picture, std::vector<CDIBHandle>(13, picture));
}

class DropTest : public CommandTest {
 protected:
  void SetUp() override {
    // The sink is registered once the base fixture is up and cleared before the base is torn down.
    // The drop methods under test belong to the document, and their edits reach the undo history
    // through this sink.
    CommandTest::SetUp();
    CDocumentCommandSink::Register(m_app);
  }
  void TearDown() override {
    m_app.Clear(AppEditCommandSink);
    CommandTest::TearDown();
  }
  // A point in the middle of track index's row, at timeline x.
  POINT At(int index, int x) {
    // Rectangles are read right after a layout, because a track added since the last one would
    // leave them stale. Index 0 gives the row of the virtual track.
    LayoutAll();
    const RECT r = doc->GetChild(index)->GetRect();
    return POINT{x, (r.top + r.bottom) / 2};
  }
  void Enter(std::vector<int32_t> ids) {
    doc->SetDropPreviewActive(1);
    doc->CreateDropPreview(static_cast<int32_t>(ids.size()), ids.data());
  }
  // The Control key flag. With snapping off, an x maps straight to a time, so 24 is exactly 2 s.
  static constexpr int kNoSnap = 8;
};
}  // namespace

TEST_F(DropTest, MediaDroppedOnATrackLieEndToEndAndAreOneUndoableAddition) {
  NewProject(1);
  doc->MoveTo(CTimeStamp());
  const std::string before = Dump();
  Enter({kTestVideoId, kTestImageId, kTestAudioId});
  ASSERT_EQ(doc->GetDropPreviewClips().size(), 3u);
  // Equal lengths of 2 s make the outcome predictable: dropped at 2 s, the clips cover [2, 4), [4,
  // 6) and [6, 8).
  for (const CTElementHandle& clip : doc->GetDropPreviewClips()) clip->SetEnd(CTimeStamp::Add(clip->GetBegin(), Sec(2)));
  doc->HandleDropState(kNoSnap, 1, At(1, 24));  // first move: the virtual track
  EXPECT_TRUE(doc->GetDropTargetTrack()->IsVirtual());
  doc->HandleDropState(kNoSnap, 1, At(1, 24));
  ASSERT_EQ(doc->GetDropTargetTrack(), doc->GetTrack(1));
  const CTElementList& preview = doc->GetDropPreviewClips();
  EXPECT_TRUE(SameTime(preview[0]->GetBegin(), Sec(2)));
  for (size_t i = 1; i < preview.size(); ++i) EXPECT_TRUE(SameTime(preview[i]->GetBegin(), preview[i - 1]->GetEnd()));
  EXPECT_TRUE(SameTime(preview[2]->GetEnd(), Sec(8)));
  EXPECT_TRUE(preview[1]->IsSelected());
  doc->AddDroppedMedia();
  doc->ClearDropPreview();
  doc->SetDropPreviewActive(0);
  EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 3);
  EXPECT_EQ(doc->GetDropTargetTrack(), nullptr);
  EXPECT_EQ(Undo()->GetUndoCount(), 1);
  Undo()->Undo();
  // The document is moved to time zero before both dumps, so the comparison does not depend on
  // where the drop or its undo leaves it.
  doc->MoveTo(CTimeStamp());
  EXPECT_EQ(Dump(), before);
}

TEST_F(DropTest, DropOnTheVirtualTrackMakesANewTrackAndUnnamesTheVirtualOne) {
  NewProject(1);
  Enter({kTestImageId});
  doc->HandleDropState(kNoSnap, 1, At(0, 12));
  EXPECT_FALSE(doc->GetVirtualTrack()->GetName().IsEmpty());  // it shows the next track's name
  doc->AddDroppedMedia();
  // The virtual track, the new track at index 1 and the old track pushed down to index 2.
  EXPECT_EQ(doc->GetChildCount(), 3);
  EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 1);
  EXPECT_TRUE(doc->GetVirtualTrack()->GetName().IsEmpty());
  Undo()->Undo();
  EXPECT_EQ(doc->GetChildCount(), 2);
}

TEST_F(DropTest, DroppedMediaAreNotLeftSelectedSoATransitionGoesToTheClipItIsDroppedOn) {
  CTDIBHandleTestFill();
  for (const bool onVirtual : {false, true}) {
    SCOPED_TRACE(onVirtual ? "virtual track" : "track");
    // Both rounds need an empty history and a new document. The application only borrows the
    // document pointer, so it must be given the new one before anything runs through it.
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    doc->SetViewer(&viewer);
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(1);
    Enter({kTestVideoId, kTestImageId});
    for (const CTElementHandle& clip : doc->GetDropPreviewClips()) clip->SetEnd(CTimeStamp::Add(clip->GetBegin(), Sec(4)));
    doc->HandleDropState(kNoSnap, 1, At(onVirtual ? 0 : 1, 24));
    // A first move targets the virtual track even when it points at track 1, so the real track
    // needs a second move.
    if (!onVirtual) doc->HandleDropState(kNoSnap, 1, At(1, 24));
    ASSERT_EQ(doc->GetDropTargetTrack()->IsVirtual(), onVirtual);
    doc->AddDroppedMedia();
    doc->ClearDropPreview();
    doc->SetDropPreviewActive(0);
    CTTrack* track = doc->GetTrack(1);
    ASSERT_EQ(track->GetChildCount(), 2);
    CTElementList selected;
    doc->CollectSelected(selected);
    EXPECT_TRUE(selected.empty());

    LayoutAll();
    CTElement* first = track->GetChild(0).Get();
    CTElement* second = track->GetChild(1).Get();
    // Two pixels inside the left edge is the begin zone of the first clip. Preview clips are
    // selected while they are dragged; if the drop left them so, the transition could reach the
    // second clip too, hence the checks on both of its edges.
    doc->TransitionDragOver(first, 0, POINT{first->GetRect().left + 2, 0});
    doc->DropTransition();
    doc->ReleaseLinkedTransitions();
    EXPECT_NE(first->GetTransition(0), nullptr);
    EXPECT_EQ(second->GetTransition(0), nullptr);
    EXPECT_EQ(second->GetTransition(1), nullptr);
  }
  CTransitionItemList::DestroyInstance();
}

TEST_F(DropTest, LockedDisabledOrOccupiedTracksKeepThePreviousTarget) {
  const struct {
    const char* state;
    int lock, disable, occupy;
  } cases[] = {{"locked", 1, 0, 0}, {"disabled", 0, 1, 0}, {"occupied", 0, 0, 1}, {"free", 0, 0, 0}};
  for (const auto& c : cases) {
    doc = MakeDocument();
    doc->SetViewer(&viewer);
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(2);
    CTTrack* other = doc->GetTrack(2);
    if (c.lock) other->SetLocked(1);
    if (c.disable) other->SetEnabled(0);
    if (c.occupy) AddClip(other, kTestVideoId, Sec(0), Sec(30));
    Enter({kTestImageId});
    // Track 1 is made the target first, so that a refusal by track 2 shows as an unchanged target
    // rather than as none. In the occupied case x 24 means 2 s, which lies inside the clip over
    // [0, 30).
    doc->HandleDropState(kNoSnap, 1, At(1, 24));
    doc->HandleDropState(kNoSnap, 1, At(1, 24));
    ASSERT_EQ(doc->GetDropTargetTrack(), doc->GetTrack(1)) << c.state;
    doc->HandleDropState(kNoSnap, 1, At(2, 24));
    EXPECT_EQ(doc->GetDropTargetTrack(), c.lock || c.disable || c.occupy ? doc->GetTrack(1) : other) << c.state;
    doc->ClearDropPreview();
  }
}

TEST_F(DropTest, ShellDropsGoToAFreeUsableTrackNeverThroughAMissingOne) {
  const struct {
    const char* where;
    int row;      // the row under the pointer, -1 above the rows, 9 below them
    int lockRow;  // a locked track, or 0
    int occupyRow;
    int wantTrack;  // where the clip lands; 0: a new track at index 1
  } cases[] = {
      {"free track", 2, 0, 0, 2},
      {"locked track", 2, 2, 0, 1},
      {"occupied track", 2, 0, 2, 1},
      {"all taken", 1, 2, 1, 0},
      {"above the rows", -1, 0, 0, 0},
      {"below the rows", 9, 0, 0, 2},
  };
  for (const auto& c : cases) {
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    doc->SetViewer(&viewer);
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(2);
    if (c.lockRow) doc->GetTrack(c.lockRow)->SetLocked(1);
    if (c.occupyRow) AddClip(doc->GetTrack(c.occupyRow), kTestVideoId, Sec(0), Sec(30));
    LayoutAll();
    POINT p{24, 0};
    if (c.row == -1)
      p.y = doc->GetChild(0)->GetRect().top - 5;
    else if (c.row == 9)
      p.y = doc->GetChild(2)->GetRect().bottom + 40;
    else
      p = At(c.row, 24);
    // The count is taken after the setup, so a difference of one can come only from the drop. With
    // track 1 occupied and track 2 locked no row is usable, and a new track appears at index 1.
    const int tracksBefore = doc->GetChildCount();
    doc->InsertDroppedFiles({u"/media/photo.png", u"/media/unknown.png"}, p);
    if (c.wantTrack == 0) {
      EXPECT_EQ(doc->GetChildCount(), tracksBefore + 1) << c.where;
      // Two paths were dropped but one clip arrives: the unknown file adds nothing.
      EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 1) << c.where;
    } else {
      EXPECT_EQ(doc->GetChildCount(), tracksBefore) << c.where;
      CTTrack* track = doc->GetTrack(c.wantTrack);
      ASSERT_GE(track->GetChildCount(), 1) << c.where;
      EXPECT_EQ(track->GetChild(track->GetChildCount() - 1)->GetMediaId(), kTestImageId) << c.where;
    }
    // Making the track and adding the clip count as a single step, so one undo takes back both.
    EXPECT_EQ(Undo()->GetUndoCount(), 1) << c.where;
  }
}

TEST_F(DropTest, AddingTheBinSelectionAtThePlayheadMakesATrackWhenAllAreTaken) {
  NewProject(1);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(30));
  doc->GetMediaInfoManager()->FindById(kTestAudioId)->SetSelected(1);
  // At 5 s the only track is covered by [0, 30), so a new track takes index 1. After the undo the
  // bin selection still holds, and at 40 s the same track has room.
  doc->GetPlayhead()->SetTime(Sec(5));
  doc->AddSelectedMediaAtPlayhead();
  ASSERT_EQ(doc->GetChildCount(), 3);
  ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 1);
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(0)->GetBegin(), Sec(5)));
  Undo()->Undo();
  EXPECT_EQ(doc->GetChildCount(), 2);
  doc->GetPlayhead()->SetTime(Sec(40));
  doc->AddSelectedMediaAtPlayhead();  // free on the last track now
  EXPECT_EQ(doc->GetChildCount(), 2);
  EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
}

TEST_F(DropTest, TransitionDragOverPicksTheZoneAndTheDropCommitsIt) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(30));  // 360 pixels wide
  CTElement* narrow = AddClip(doc->GetTrack(1), kTestVideoId, Sec(40), Sec(42));  // 24 pixels
  LayoutAll();
  CTDIBHandleTestFill();
  const struct {
    CTElement* clip;
    int x;
    bool begin, end;
  } cases[] = {{clip, 10, true, false}, {clip, 180, true, true}, {clip, 300, false, true},
               {narrow, 40 * 12 + 5, true, false}, {narrow, 40 * 12 + 20, false, true}};
  // The x is a timeline position, not an offset into the clip: the narrow clip starts at 480, so
  // 485 and 500 lie on either side of its middle at 492. Edge 0 is the begin and edge 1 the end;
  // the middle of the wide clip links both. Links are released after each case so that none
  // carries over into the next.
  for (const auto& c : cases) {
    doc->TransitionDragOver(c.clip, 0, POINT{c.x, 0});
    EXPECT_EQ(c.clip->GetLinkedTransition(0) != nullptr, c.begin) << c.x;
    EXPECT_EQ(c.clip->GetLinkedTransition(1) != nullptr, c.end) << c.x;
    doc->ReleaseLinkedTransitions();
  }
  doc->TransitionDragOver(clip, 0, POINT{10, 0});
  doc->DropTransition();
  doc->ReleaseLinkedTransitions();
  ASSERT_NE(clip->GetTransition(0), nullptr);
  EXPECT_TRUE(SameTime(clip->GetTransition(0)->GetDuration(), Sec(2)));
  Undo()->Undo();
  EXPECT_EQ(clip->GetTransition(0), nullptr);
  CTransitionItemList::DestroyInstance();
}

TEST_F(DropTest, CaptionsGoOnTheGivenTrackWhenItIsFreeElseOnANewTrack) {
  NewProject(1);
  CTElementHandle caption;
  doc->AddCaptionAt(caption, doc->GetTrack(1), Sec(2), 1);
  ASSERT_TRUE(caption);
  EXPECT_EQ(caption->GetParent(), doc->GetTrack(1));
  // A caption placed at 2 s ends at 6 s, so its default length is 4 s. The last argument decides
  // whether the playhead follows: it goes to 2 s here and stays there for the second caption,
  // which is put at 3 s.
  EXPECT_TRUE(SameTime(caption->GetEnd(), Sec(6)));
  EXPECT_TRUE(SameTime(doc->GetPlayhead()->GetTime(), Sec(2)));
  CTElementHandle second;
  doc->AddCaptionAt(second, doc->GetTrack(1), Sec(3), 0);  // occupied there
  EXPECT_EQ(doc->GetChildCount(), 3);
  EXPECT_EQ(doc->GetTrack(1)->GetChild(0).Get(), second.Get());
  EXPECT_TRUE(SameTime(doc->GetPlayhead()->GetTime(), Sec(2)));
  Undo()->Undo();
  Undo()->Undo();
  EXPECT_EQ(doc->CountClips(), 0);
}
