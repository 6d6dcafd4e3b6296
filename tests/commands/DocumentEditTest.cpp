/*
 * Drives editing through the document's own methods: deleting, inserting time, splitting, track
 * changes, captions, transitions, clipboard and property copying. The fixture registers the
 * command sink, through which these calls end up as steps in the undo manager. Most tests build a
 * small project, set a clip selection or a time range, and run the edit inside a round trip that
 * compares document dumps after undo and redo. Positions are then checked one by one, since a
 * round trip shows that an edit is reversible but not that it did the right thing.
 */
#include "CommandTestSupport.h"
#include "DocumentCommandSink.h"
#include "ImageProperty.h"

namespace {
// Extends the command fixture with the sink and a shortcut for the time range.
class DocumentEditTest : public CommandTest {
 protected:
  void SetUp() override {
    CommandTest::SetUp();
    // Comes after the base SetUp, which provides the document and a fresh undo manager.
    CDocumentCommandSink::Register(m_app);
  }
  void TearDown() override {
    // Taken out first, while the document and the undo manager still exist.
    m_app.Clear(AppEditCommandSink);
    CommandTest::TearDown();
  }
  void Select(CTimeStamp start, CTimeStamp end) {
    doc->GetSelectionStartItem()->SetTime(start);
    doc->GetSelectionEndItem()->SetTime(end);
  }
};
}  // namespace

// The cases build on one another: each changes the state left by the one before, so their order
// matters and a new case in the middle alters those below it. Track 3 stays empty and no caption
// is ever added, which is why the last two answers are the same throughout.
TEST_F(DocumentEditTest, EnableRules) {
  NewProject(3);
  CTElement* a = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(10));
  CTElement* b = AddClip(doc->GetTrack(2), kTestImageId, Sec(20), Sec(22));
  doc->GetPlayhead()->SetTime(Sec(5));
  struct Rules {
    bool canDelete, hasSelection, canSplit, canSelectAll, canDeselectAll, canRemoveEmpty, canRemoveCaptions;
  };
  // Asks the document anew on each call. The values are positional, so their order must match the
  // fields of Rules.
  auto rules = [&] {
    return Rules{doc->CanDelete(),    doc->HasSelection(),   doc->CanSplit(),          doc->CanSelectAll(),
                 doc->CanDeselectAll(), doc->CanRemoveEmptyTracks(), doc->CanRemoveAllCaptions()};
  };
  const struct {
    const char* state;
    std::function<void()> set;
    Rules want;
  } cases[] = {
      {"nothing selected", [] {}, {false, false, false, true, true && false, true, false}},
      {"a selected", [&] { a->SetSelected(1); }, {true, true, true, true, true, true, false}},
      {"all selected", [&] { b->SetSelected(1); }, {true, true, true, false, true, true, false}},
      {"playhead at the edge", [&] { doc->GetPlayhead()->SetTime(Sec(0, 1)); }, {true, true, false, false, true, true, false}},
      {"range over nothing", [&] {
         // Clips selected by the earlier cases would still count as something to delete, so they
         // are deselected before the range takes over. The range at 12 to 14 s lies between the
         // two clips: there is a selection, but nothing in it to delete.
         doc->SelectAllElements(0);
         Select(Sec(12), Sec(14));
       }, {false, true, false, true, false, true, false}},
      {"range over a", [&] { Select(Sec(8), Sec(14)); }, {true, true, false, true, false, true, false}},
      {"range over a on a locked track", [&] { doc->GetTrack(1)->SetLocked(1); }, {false, true, false, true, false, true, false}},
  };
  for (const auto& c : cases) {
    c.set();
    // Read after the case has changed the document. In the locked case a range is still selected,
    // yet nothing can be deleted, because the one clip it touches sits on a locked track.
    const Rules got = rules();
    EXPECT_EQ(got.canDelete, c.want.canDelete) << c.state;
    EXPECT_EQ(got.hasSelection, c.want.hasSelection) << c.state;
    EXPECT_EQ(got.canSplit, c.want.canSplit) << c.state;
    EXPECT_EQ(got.canSelectAll, c.want.canSelectAll) << c.state;
    EXPECT_EQ(got.canDeselectAll, c.want.canDeselectAll) << c.state;
    EXPECT_EQ(got.canRemoveEmpty, c.want.canRemoveEmpty) << c.state;
    EXPECT_EQ(got.canRemoveCaptions, c.want.canRemoveCaptions) << c.state;
  }
}

// Runs the same project through both kinds of deletion, 0 for Delete and 1 for ForwardDelete.
TEST_F(DocumentEditTest, DeleteLeavesAGapAndForwardDeleteClosesIt) {
  for (int ripple = 0; ripple < 2; ++ripple) {
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(3);
    CTElement* cut = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(10));
    CTElement* later = AddClip(doc->GetTrack(2), kTestImageId, Sec(12), Sec(14));
    CTElement* locked = AddClip(doc->GetTrack(3), kTestImageId, Sec(12), Sec(14));
    locked->SetLocked(1);
    // The range takes 2 s out of the middle of the clip at 0 to 10 s and touches no other clip.
    Select(Sec(4), Sec(6));
    EXPECT_ROUND_TRIP(ripple ? doc->ForwardDelete() : doc->Delete());
    ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
    EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(0)->GetEnd(), Sec(4)));
    // The second piece starts at 6 s when the gap stays and at 4 s when it closes.
    EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetBegin(), ripple ? Sec(4) : Sec(6)));
    // Closing a range shifts later clips on other tracks as well, here from 12 to 10 s. The locked
    // clip with the same times stays where it is.
    EXPECT_TRUE(SameTime(later->GetBegin(), ripple ? Sec(10) : Sec(12)));
    EXPECT_TRUE(SameTime(locked->GetBegin(), Sec(12)));
    EXPECT_EQ(doc->IndexOfChild(cut->GetParent()), 1);
  }
}

// With a clip selected and no range in use, closing the gap concerns that clip's track alone.
// Removing 2 to 5 s moves the next clip from 5 to 2 s, while the clip at 5 s on track 2 keeps its
// place, unlike in a range deletion.
TEST_F(DocumentEditTest, ForwardDeleteOfASelectedClipMovesTheNextOnlyOnItsTrack) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(2));
  CTElement* middle = AddClip(doc->GetTrack(1), kTestVideoId, Sec(2), Sec(5));
  CTElement* last = AddClip(doc->GetTrack(1), kTestVideoId, Sec(5), Sec(6));
  CTElement* other = AddClip(doc->GetTrack(2), kTestVideoId, Sec(5), Sec(6));
  middle->SetSelected(1);
  EXPECT_ROUND_TRIP(doc->ForwardDelete());
  EXPECT_TRUE(SameTime(last->GetBegin(), Sec(2)));
  EXPECT_TRUE(SameTime(other->GetBegin(), Sec(5)));
  EXPECT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
}

TEST_F(DocumentEditTest, InsertTimeLeavesLockedAndDisabledClipsAlone) {
  NewProject(3);
  CTElement* spanning = AddClip(doc->GetTrack(1), kTestVideoId, Sec(2), Sec(10));
  CTElement* lockedSpanning = AddClip(doc->GetTrack(2), kTestVideoId, Sec(2), Sec(10));
  CTElement* disabledAfter = AddClip(doc->GetTrack(3), kTestVideoId, Sec(5), Sec(7));
  CTElement* after = AddClip(doc->GetTrack(3), kTestVideoId, Sec(8), Sec(9));
  lockedSpanning->SetLocked(1);
  disabledAfter->SetEnabled(0);
  // The inserted time is the length of the range, 2 s, and it goes in at 4 s.
  Select(Sec(4), Sec(6));
  EXPECT_ROUND_TRIP(doc->InsertTime());
  ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
  // The clip at 2 to 10 s is split at 4 s and its second piece moves by 2 s, to 6 to 12 s.
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetBegin(), Sec(6)));
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetEnd(), Sec(12)));
  // A locked clip that spans the insertion point is neither split nor moved.
  EXPECT_EQ(ClipIds(2), (std::vector<int>{lockedSpanning->GetId()}));
  // The disabled clip keeps its place although it starts after the insertion point, while the
  // enabled one on the same track moves from 8 to 10 s.
  EXPECT_TRUE(SameTime(disabledAfter->GetBegin(), Sec(5)));
  EXPECT_TRUE(SameTime(after->GetBegin(), Sec(10)));
  EXPECT_EQ(doc->IndexOfChild(spanning->GetParent()), 1);
}

TEST_F(DocumentEditTest, SplitAtThePlayheadAndTrackOperations) {
  NewProject(2);
  CTElement* clip = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(10));
  clip->SetSelected(1);
  doc->GetPlayhead()->SetTime(Sec(4));
  EXPECT_ROUND_TRIP(doc->Split());
  ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetBegin(), Sec(4)));

  // From here the edits run one after another on the same project. Each round trip ends with a
  // redo, so the next edit starts from the finished result of the one before.
  EXPECT_ROUND_TRIP(doc->AddTrack(1));
  // NewProject(2) gives three children, counting index 0, and the new track makes four.
  EXPECT_EQ(doc->GetChildCount(), 4);
  EXPECT_ROUND_TRIP(doc->InsertTrack(3, 0));
  EXPECT_ROUND_TRIP(doc->RemoveTrack(TrackHandle(2)));
  // The dump prints each track's lock flag, so the round trip notices if undo fails to unlock the
  // track.
  EXPECT_ROUND_TRIP(doc->SetTrackLocked(doc->GetTrack(1), 1));
  EXPECT_TRUE(doc->GetTrack(1)->IsLocked());
}

TEST_F(DocumentEditTest, RemovingEmptyTracksKeepsOneRealTrack) {
  const struct {
    int tracks;
    int withClip;  // the track holding a clip, or 0
    // Counts all children, index 0 included, so 2 means one real track. That one stays even when
    // every track is empty; with a clip on track 2 of three, tracks 1 and 3 go.
    int left;
  } cases[] = {{1, 0, 2}, {3, 0, 2}, {3, 2, 2}, {2, 1, 2}};
  for (const auto& c : cases) {
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(c.tracks);
    if (c.withClip > 0) AddClip(doc->GetTrack(c.withClip), kTestVideoId, Sec(0), Sec(1));
    EXPECT_ROUND_TRIP(doc->RemoveEmptyTracks());
    EXPECT_EQ(doc->GetChildCount(), c.left) << c.tracks << " " << c.withClip;
  }
}

TEST_F(DocumentEditTest, RemoveAllSkipsLockedClipsAndRemoveAllCaptionsDoesNot) {
  NewProject(2);
  CTElement* free = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(1));
  CTElement* locked = AddClip(doc->GetTrack(2), kTestVideoId, Sec(0), Sec(1));
  locked->SetLocked(1);
  EXPECT_ROUND_TRIP(doc->RemoveAllFromTimeline());
  EXPECT_EQ(doc->CountClips(), 1);
  // Compares the pointer, so the locked clip must be the same object and not a copy put in its
  // place.
  EXPECT_EQ(doc->GetTrack(2)->GetChild(0).Get(), locked);
  // The round trip ended with a redo, so one more undo is needed to bring the removed clip back.
  Undo()->Undo();
  EXPECT_EQ(doc->IndexOfChild(free->GetParent()), 1);
  CTElementHandle caption(new CTCaption(doc->GetTrack(2)));
  caption->SetId(doc->NextElementId());
  caption->SetEnd(Sec(3));
  // Locked on purpose: this lock would have protected the caption from RemoveAllFromTimeline.
  caption->SetLocked(1);
  doc->GetTrack(2)->AddChild(caption);
  EXPECT_ROUND_TRIP(doc->RemoveAllCaptions(0));
  // Both video clips remain and just the caption is gone.
  EXPECT_EQ(doc->CountClips(), 2);
}

TEST_F(DocumentEditTest, TransitionDropOnAJointAndRemovingAllTransitionsOfTheSelection) {
  NewProject(1);
  CTElement* a = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(10));
  CTElement* b = AddClip(doc->GetTrack(1), kTestVideoId, Sec(10), Sec(14));
  // Taken before the transition is added, because the undo has to remove the one on each clip, not
  // merely what DropTransition itself does.
  const std::string before = Dump();
  a->AddTransition(10, 1, Sec(2));
  a->MirrorLinkedTransition(10, 1);
  doc->DropTransition();
  doc->ReleaseLinkedTransitions();
  ASSERT_NE(a->GetTransition(1), nullptr);
  ASSERT_NE(b->GetTransition(0), nullptr);
  // Side 1 is the end of the first clip and side 0 the start of the second. The two transitions at
  // the joint have to know each other.
  EXPECT_EQ(a->GetTransition(1)->GetConnectedTransition(), b->GetTransition(0));
  const std::string dropped = Dump();
  Undo()->Undo();
  EXPECT_EQ(Dump(), before);
  Undo()->Redo();
  // The dump includes the address of each transition, so redo must put back the same objects;
  // equal copies would not match.
  EXPECT_EQ(Dump(), dropped);

  // Transitions exist at this point, but no clip is selected, and the command works on the
  // selection.
  EXPECT_FALSE(doc->CanRemoveAllTransitions());
  a->SetSelected(1);
  b->SetSelected(1);
  EXPECT_TRUE(doc->CanRemoveAllTransitions());
  EXPECT_FALSE(doc->CanRemoveAllFilters());
  EXPECT_ROUND_TRIP(doc->RemoveAllTransitions());
  EXPECT_EQ(a->GetTransition(1), nullptr);
  EXPECT_EQ(b->GetTransition(0), nullptr);
}

namespace {
// A minimal clip that carries an image property, for the property copy test. Clone returns an
// empty handle, so it is unfit for tests that copy or split clips.
class CEditTestImageClip : public CTElement {
 public:
  explicit CEditTestImageClip(CTElement* parent) : CTElement(parent) {
    SetTypeName(u"IMAGE");
    m_pImageProperty = std::make_unique<CImageProperty>(this);
  }
  void Draw(CDC*, const RECT&) override {}
  CTElementHandle Clone() override { return {}; }
};
}  // namespace

TEST_F(DocumentEditTest, ClipboardEntryPointsCopyRangesAndPasteUpwardsFromTheLastTrack) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(10));
  CTElement* blocker = AddClip(doc->GetTrack(2), kTestVideoId, Sec(20), Sec(30));
  // Neither a clip nor a range is selected yet, and nothing has been copied.
  EXPECT_FALSE(doc->CanCopy());
  EXPECT_FALSE(doc->CanPaste());
  Select(Sec(2), Sec(4));
  EXPECT_TRUE(doc->CanCopy());
  EXPECT_TRUE(doc->CanCut());
  doc->Copy();
  EXPECT_TRUE(doc->CanPaste());
  // The copy is 2 s long and would cover 21 to 23 s, which lies inside the clip at 20 to 30 s on
  // track 2.
  doc->GetPlayhead()->SetTime(Sec(21));
  doc->Paste(0, nullptr, 0);  // last track is occupied at 21 s: the copy goes one track up
  ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetBegin(), Sec(21)));
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetEnd(), Sec(23)));
  // The offset of 480 stands for 40 s, at 12 units a second. With the first argument set, the
  // given track and offset decide and the playhead at 21 s is ignored.
  doc->Paste(1, doc->GetTrack(2), 12 * 40);  // at 40 s on the clicked track
  EXPECT_EQ(doc->GetTrack(2)->GetChildCount(), 2);
  EXPECT_TRUE(SameTime(doc->GetTrack(2)->GetChild(1)->GetBegin(), Sec(40)));
  // The clip at 20 to 30 s on track 2 covers the asked time. The next call asks about the same
  // time with track arguments that do not take it in, so it finds nothing.
  EXPECT_TRUE(doc->AnyTrackOverlaps(Sec(25), Sec(26), 1, 2));
  EXPECT_FALSE(doc->AnyTrackOverlaps(Sec(25), Sec(26), 5, 0));
  EXPECT_EQ(doc->IndexOfChild(blocker->GetParent()), 2);
}

TEST_F(DocumentEditTest, PropertyCopyNeedsOneClipAndPastesOnlyOntoClipsWithAnImageProperty) {
  NewProject(1);
  CTTrack* track = doc->GetTrack(1);
  std::vector<CTElement*> images;
  for (int i = 0; i < 2; ++i) {
    CTElementHandle clip(new CEditTestImageClip(track));
    clip->SetId(doc->NextElementId());
    // The two image clips lie at 0 to 2 s and 3 to 5 s, clear of each other and of the audio clip.
    clip->SetBegin(Sec(3 * i));
    clip->SetEnd(Sec(3 * i + 2));
    track->AddChild(clip);
    images.push_back(clip.Get());
  }
  CTElement* audio = AddClip(track, kTestAudioId, Sec(10), Sec(12));
  images[0]->GetImageProperty()->SetOpacity(33);
  images[0]->SetSelected(1);
  images[1]->SetSelected(1);
  // With two clips selected there is no single source to copy from.
  EXPECT_FALSE(doc->CanCopyProperties());
  images[1]->SetSelected(0);
  // One clip is selected, but no properties have been copied yet.
  EXPECT_FALSE(doc->CanPasteProperties());
  doc->CopyProperties();
  images[0]->GetImageProperty()->SetOpacity(90);  // later changes of the source do not count
  images[0]->SetSelected(0);
  images[1]->SetSelected(1);
  // The audio clip has no image property. Selecting it too must neither prevent the paste nor add
  // a step of its own: the undo count below stays at 1.
  audio->SetSelected(1);
  EXPECT_TRUE(doc->CanPasteProperties());
  doc->PasteProperties();
  EXPECT_EQ(images[1]->GetImageProperty()->GetOpacity(), 33);
  EXPECT_EQ(Undo()->GetUndoCount(), 1);
  Undo()->Undo();
  // The second clip's opacity was never set by the test, so undo must return it to the value of a
  // freshly made property.
  EXPECT_EQ(images[1]->GetImageProperty()->GetOpacity(), CImageProperty().GetOpacity());
}
