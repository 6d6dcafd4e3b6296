/*
 * Runs the factory's element commands against small documents and checks the result, the undo and
 * the redo. Some commands make the change themselves, such as adding, removing or splitting clips,
 * while move and resize are told of a change that a drag has already made and receive the old
 * values. EXPECT_ROUND_TRIP leaves the command applied, so the checks after it see the new state
 * and one further Undo returns to the old one. The helpers build clips and pieces without putting
 * them on a track, because that is the command's work.
 */
#include "CommandTestSupport.h"

namespace {
// A copy of clip over [begin, end) with a new id, on the same track.
CTElementHandle ElementTestPiece(CTElement* clip, CTimeStamp begin, CTimeStamp end) {
  // Only the timeline range is set. The piece is not on the track until a command puts it there.
  CTElementHandle piece = clip->Clone();
  piece->SetBegin(begin);
  piece->SetEnd(end);
  return piece;
}
CTElementHandle ElementTestNewClip(CTDocument& doc, CTTrack* track, int mediaId, CTimeStamp begin, CTimeStamp end) {
  CTElementHandle clip;
  doc.CreateElement(clip, track, mediaId);
  clip->SetBegin(begin);
  clip->SetEnd(end);
  // The internal end is the clip's length, not its position: a clip over [6, 8) gets 2 s.
  clip->SetInternalEnd(CTimeStamp::Subtract(end, begin));
  return clip;
}
void ElementTestSelection(CTDocument& doc, CTimeStamp start, CTimeStamp end, CTimeStamp playhead) {
  doc.GetSelectionStartItem()->SetTime(start);
  doc.GetSelectionEndItem()->SetTime(end);
  doc.GetPlayhead()->SetTime(playhead);
}
}  // namespace

TEST_F(CommandTest, AddingClipsToATrackRoundTripsWithTheSameObjects) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* kept = AddClip(track, kTestVideoId, Sec(0), Sec(2));
  CTElementHandle late = ElementTestNewClip(*doc, track, kTestImageId, Sec(6), Sec(8));
  CTElementHandle early = ElementTestNewClip(*doc, track, kTestImageId, Sec(3), Sec(4));
  kept->SetSelected(1);
  // The clips are passed with the later one first, and the track must still end up in time order:
  // kept at 0 s, early at 3 s, late at 6 s.
  EXPECT_ROUND_TRIP(Factory()->AddMediaElement(track, {late, early}));
  EXPECT_EQ(ClipIds(1), (std::vector<int>{kept->GetId(), early->GetId(), late->GetId()}));
  EXPECT_FALSE(kept->IsSelected());  // the drop deselected everything
  EXPECT_TRUE(SameTime(doc->GetEnd(), Sec(8)));
  // Cleared so that the comparison covers the notices of the undo alone, including their order.
  observer.kinds.clear();
  Undo()->Undo();
  EXPECT_EQ(observer.kinds, (std::vector<int>{Notice::ElementsChanged, Notice::SelectionChanged}));
  EXPECT_EQ(ClipIds(1), (std::vector<int>{kept->GetId()}));
  EXPECT_TRUE(doc->IsModified());
}

TEST_F(CommandTest, AddingClipsWithANewTrackPutsTheSameTrackAtPositionOne) {
  NewProject(1);
  CTElementHandle track;
  // The track is created but not inserted, so the document still has two children here. The
  // command inserts it, and undo must take out both the track and the clip on it, which is why its
  // child count is checked at the end.
  doc->CreateTrack(track, 0);
  CTElementHandle clip = ElementTestNewClip(*doc, static_cast<CTTrack*>(track.Get()), kTestVideoId, Sec(1), Sec(2));
  EXPECT_ROUND_TRIP(Factory()->AddMediaElementWithAddTrack(track, {clip}));
  EXPECT_EQ(doc->GetChild(1).Get(), track.Get());
  EXPECT_EQ(doc->GetChildCount(), 3);
  Undo()->Undo();
  EXPECT_EQ(doc->GetChildCount(), 2);
  EXPECT_EQ(static_cast<CTTrack*>(track.Get())->GetChildCount(), 0);
}

TEST_F(CommandTest, DeleteOfARangeLeavesPiecesAndUndoRestoresClipAndHandles) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  CTElement* clip = AddClip(track, kTestVideoId, Sec(0), Sec(10));
  // The range [3, 5) is cut from [0, 10), leaving [0, 3) and [5, 10). With its content gone the
  // selection collapses onto the playhead at 7 s, and undo has to bring back both handles as well
  // as the clip.
  ElementTestSelection(*doc, Sec(3), Sec(5), Sec(7));
  CTElementHandle left = ElementTestPiece(clip, Sec(0), Sec(3));
  CTElementHandle right = ElementTestPiece(clip, Sec(5), Sec(10));
  const int id = clip->GetId();
  EXPECT_ROUND_TRIP(Factory()->RemoveMediaElement({HandleOf(clip)}, {left, right}));
  EXPECT_EQ(ClipIds(1), (std::vector<int>{left->GetId(), right->GetId()}));
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(7)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(7)));
  Undo()->Undo();
  EXPECT_EQ(ClipIds(1), (std::vector<int>{id}));
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(3)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(5)));
}

TEST_F(CommandTest, RippleDeleteOfARangeShiftsLaterClipsAndCollapsesTheSelection) {
  NewProject(2);
  CTElement* cut = AddClip(doc->GetTrack(1), kTestVideoId, Sec(4), Sec(9));
  CTElement* later = AddClip(doc->GetTrack(1), kTestImageId, Sec(10), Sec(12));
  CTElement* other = AddClip(doc->GetTrack(2), kTestImageId, Sec(8, 15), Sec(11));
  ElementTestSelection(*doc, Sec(5), Sec(8), Sec(1));
  CTElementHandle left = ElementTestPiece(cut, Sec(4), Sec(5));
  // The selected range [5, 8) is 3 s long. The right remainder, [8, 9) before the cut, is handed
  // over already shifted to [5, 6), because the command shifts only the clips in its last list.
  // Those may be on other tracks: 8 s 15 frames becomes 5 s 15 frames.
  CTElementHandle right = ElementTestPiece(cut, Sec(5), Sec(6));
  EXPECT_ROUND_TRIP(Factory()->RippleRemoveMediaElementWithSelection({HandleOf(cut)}, {left, right},
                                                                     {HandleOf(later), HandleOf(other)}));
  EXPECT_TRUE(SameTime(later->GetBegin(), Sec(7)));
  EXPECT_TRUE(SameTime(later->GetEnd(), Sec(9)));
  EXPECT_TRUE(SameTime(other->GetBegin(), Sec(5, 15)));
  // The playhead moves too, from 1 s to the start of the closed range.
  EXPECT_TRUE(SameTime(doc->GetPlayhead()->GetTime(), Sec(5)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(5)));
}

TEST_F(CommandTest, RippleDeleteWithoutSelectionClosesOnlyTheDeletedLengths) {
  NewProject(2);
  CTTrack* track = doc->GetTrack(1);
  CTElement* a = AddClip(track, kTestVideoId, Sec(0), Sec(2));
  CTElement* b = AddClip(track, kTestVideoId, Sec(3), Sec(5));
  CTElement* c = AddClip(track, kTestImageId, Sec(6), Sec(7));
  CTElement* elsewhere = AddClip(doc->GetTrack(2), kTestImageId, Sec(6), Sec(7));
  // The two deleted clips are 2 s each, so the later one moves from 6 s to 2 s. The gaps of one
  // second before b and before c are not closed, and the clip on track 2 stays because it is not
  // in the list.
  EXPECT_ROUND_TRIP(Factory()->RippleRemoveMediaElementWithoutSelection({HandleOf(a), HandleOf(b)}, {HandleOf(c)},
                                                                        {Sec(4)}));
  EXPECT_TRUE(SameTime(c->GetBegin(), Sec(2)));
  EXPECT_TRUE(SameTime(elsewhere->GetBegin(), Sec(6)));
  EXPECT_EQ(ClipIds(1), (std::vector<int>{c->GetId()}));
}

TEST_F(CommandTest, ShiftAmountsBorrowOneSecondOnce) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestImageId, Sec(10, 2), Sec(12, 2));
  // 10 s 2 frames minus 1 s 29 frames needs a borrow: 9 s 32 frames minus 1 s 29 frames is 8 s 3
  // frames at 30 frames a second. Borrowing twice, or not at all, would give a wrong second or a
  // negative frame.
  EXPECT_ROUND_TRIP(Factory()->RippleRemoveMediaElementWithoutSelection({}, {HandleOf(clip)}, {Sec(1, 29)}));
  EXPECT_EQ(clip->GetBegin().seconds, 8);
  EXPECT_EQ(clip->GetBegin().frame, 3);
}

TEST_F(CommandTest, MoveOntoATrackMadeByTheDragUndoesAndRedoes) {
  NewProject(2);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(1), Sec(3));
  doc->MoveTo(CTimeStamp());
  const std::string before = Dump();
  // The drag made a track at position 1 and moved the clip onto it, to 4 s.
  CTElementHandle made;
  doc->CreateTrack(made, 0);
  static_cast<CTTrack*>(made.Get())->SetTemporary(1);
  doc->InsertChild(made, 1);
  // The handle keeps the clip alive between its removal from one track and its addition to the
  // other. The old track is at index 2 by now, since the new one was inserted above it.
  CTElementHandle held = HandleOf(clip);
  doc->GetTrack(2)->RemoveChild(held);
  held->SetParent(made.Get());
  held->MoveTo(Sec(4));
  static_cast<CTTrack*>(made.Get())->AddChild(held);
  // The old begin and the old track index describe the layout before the drag, so the index is 1
  // although that track now sits at 2. The flagged tracks are counted before the call, because the
  // command clears the temporary mark.
  Factory()->MoveElement({held}, doc->CountFlaggedTracks(), {Sec(1)}, {1});
  EXPECT_FALSE(static_cast<CTTrack*>(made.Get())->IsTemporary());
  Undo()->Undo();
  EXPECT_EQ(Dump(), before);
  Undo()->Redo();
  CTTrack* redone = doc->GetTrack(1);
  EXPECT_NE(redone, made.Get());  // a new track object with its own id
  EXPECT_EQ(ClipIds(1), (std::vector<int>{clip->GetId()}));
  EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(4)));
  EXPECT_EQ(doc->GetChildCount(), 4);
  Undo()->Undo();
  EXPECT_EQ(Dump(), before);
}

TEST_F(CommandTest, ResizeTogglesBetweenTheTwoEdgeStates) {
  NewProject(1);
  const struct {
    int beginEdge;
  } cases[] = {{1}, {0}};
  for (const auto& c : cases) {
    CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(20), Sec(30));
    doc->MoveTo(CTimeStamp());
    const std::string undragged = Dump();
    // The drag moved the edge by 2 s.
    const CTimeStamp oldTime = c.beginEdge ? clip->GetBegin() : clip->GetEnd();
    const CTimeStamp oldInternal = c.beginEdge ? clip->GetInternalBegin() : clip->GetInternalEnd();
    if (c.beginEdge) {
      clip->SetBegin(Sec(22));
      clip->SetInternalBegin(Sec(2));
    } else {
      clip->SetEnd(Sec(28));
      clip->SetInternalEnd(Sec(8));
    }
    // The clip already holds the new edge, so only the old values are passed. Timeline and
    // internal time move together: the begin goes from 20 to 22 s with the internal begin from 0
    // to 2 s, the end from 30 to 28 s with the internal end from 10 to 8 s.
    Factory()->ResizeElement(clip, c.beginEdge, oldTime, oldInternal);
    const std::string dragged = Dump();
    // A second round shows that both states survive a full undo and redo, which a single round
    // would not prove.
    for (int round = 0; round < 2; ++round) {
      Undo()->Undo();
      EXPECT_EQ(Dump(), undragged);
      Undo()->Redo();
      EXPECT_EQ(Dump(), dragged);
    }
    // Frees [20, 30) for the clip of the next case.
    doc->GetTrack(1)->RemoveChild(HandleOf(clip));
  }
}

TEST_F(CommandTest, SplitReplacesClipsByTheirPiecesAndUndoBringsTheClipBack) {
  NewProject(1);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(6));
  clip->SetSelected(1);
  CTElementList pieces;
  clip->Split(Sec(2), pieces);
  EXPECT_ROUND_TRIP(Factory()->SplitElement({HandleOf(clip)}, pieces));
  EXPECT_EQ(ClipIds(1), (std::vector<int>{pieces[0]->GetId(), pieces[1]->GetId()}));
  // The clip was selected when it was split, yet neither it nor its pieces may be selected after
  // the undo.
  Undo()->Undo();
  EXPECT_FALSE(clip->IsSelected());
  EXPECT_FALSE(pieces[0]->IsSelected());
}

TEST_F(CommandTest, AdjustDurationStopsAtTheNextClip) {
  const struct {
    int successor;  // begin of the next clip, or -1
    int duration;
    int expectedEnd;
  } cases[] = {{3, 5, 3}, {-1, 5, 5}, {5, 5, 5}, {8, 2, 2}};
  // The wanted end is cut back to the begin of the next clip: 5 s with a clip at 3 s gives 3 s,
  // while a clip at exactly 5 s only touches and costs nothing. Without a successor the video at
  // 20 s is the next clip, too far away to matter.
  for (const auto& c : cases) {
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(1);
    CTTrack* track = doc->GetTrack(1);
    CTElement* image = AddClip(track, kTestImageId, Sec(0), Sec(1));
    CTElement* video = AddClip(doc->GetTrack(1), kTestVideoId, Sec(20), Sec(21));
    if (c.successor >= 0) AddClip(track, kTestVideoId, Sec(c.successor), Sec(c.successor + 1));
    EXPECT_ROUND_TRIP(Factory()->AdjustDuration(image, {HandleOf(image), HandleOf(video)}, Sec(c.duration)));
    EXPECT_TRUE(SameTime(image->GetEnd(), Sec(c.expectedEnd))) << c.successor << " " << c.duration;
    EXPECT_TRUE(SameTime(video->GetEnd(), Sec(21)));  // a video's duration is not editable
  }
}

TEST_F(CommandTest, InsertTimeSplitsTheSpanningClipAndShiftsTheRest) {
  NewProject(2);
  CTElement* spanning = AddClip(doc->GetTrack(1), kTestVideoId, Sec(2), Sec(10));
  CTElement* after = AddClip(doc->GetTrack(2), kTestImageId, Sec(4), Sec(5));
  CTElement* before = AddClip(doc->GetTrack(2), kTestImageId, Sec(0), Sec(1));
  CTElementList pieces;
  // Two seconds are inserted at 4 s. The clip over [2, 10) becomes [2, 4) and [6, 12), so its
  // second piece is already in place when the command gets it; only the third list is shifted by
  // the amount. The clip over [0, 1) is in no list and stays.
  spanning->SplitAndShift(pieces, Sec(4), Sec(6));
  EXPECT_ROUND_TRIP(Factory()->InsertTime({HandleOf(spanning)}, pieces, {HandleOf(after)}, Sec(2)));
  EXPECT_TRUE(SameTime(pieces[0]->GetEnd(), Sec(4)));
  EXPECT_TRUE(SameTime(pieces[1]->GetBegin(), Sec(6)));
  EXPECT_TRUE(SameTime(pieces[1]->GetEnd(), Sec(12)));
  EXPECT_TRUE(SameTime(after->GetBegin(), Sec(6)));
  EXPECT_TRUE(SameTime(before->GetBegin(), Sec(0)));
  EXPECT_TRUE(SameTime(doc->GetEnd(), Sec(12)));
}
