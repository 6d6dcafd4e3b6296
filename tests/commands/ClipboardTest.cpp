/*
 * Checks copy, cut and paste through a CCopyPasteController built on the test document. With clips
 * selected, whole clips are copied along with the spacing of their tracks; with no clip selected,
 * the time range between the selection items decides, and clips are trimmed to it. The controller
 * keeps the copied content in a document of its own, which the tests inspect before pasting.
 * Pasting and cutting change the open document as undoable commands, so the tests compare the
 * project after undo and redo as well.
 */
#include <set>

#include "CommandTestSupport.h"
#include "CopyPasteController.h"

namespace {
// Sets the time range that range mode works on; no clip becomes selected by it.
void ClipboardTestSelection(CTDocument& doc, CTimeStamp start, CTimeStamp end) {
  doc.GetSelectionStartItem()->SetTime(start);
  doc.GetSelectionEndItem()->SetTime(end);
}
// Returns track indexes in ascending order. Index 0 is looked at too: NewProject(n) yields n + 1
// children, and the tests put their clips on tracks from 1 up.
std::vector<int> ClipboardTestTracksWithClips(CTDocument& doc) {
  std::vector<int> tracks;
  for (int i = 0; i < doc.GetChildCount(); ++i)
    if (doc.GetTrack(i)->GetChildCount() > 0) tracks.push_back(i);
  return tracks;
}
}  // namespace

TEST_F(CommandTest, ClipboardSelectionModeKeepsTheTrackLayoutAndPastesWithFreshIds) {
  NewProject(6);
  CTElement* a = AddClip(doc->GetTrack(2), kTestVideoId, Sec(1), Sec(3));
  CTElement* b = AddClip(doc->GetTrack(4), kTestImageId, Sec(2), Sec(6));
  a->SetSelected(1);
  b->SetSelected(1);
  CCopyPasteController clipboard(doc.get());
  EXPECT_FALSE(clipboard.HasContent());
  EXPECT_TRUE(clipboard.CanCopy());
  EXPECT_EQ(clipboard.Copy(), 1);
  // Tracks 2 to 4 are taken as one block. The empty track 3 between the clips is kept as clipboard
  // track 1, so the distance between the clips survives the paste.
  EXPECT_EQ(clipboard.GetTrackCount(), 3);
  EXPECT_EQ(clipboard.GetClipboardDocument()->GetTrack(1)->GetChildCount(), 0);
  EXPECT_TRUE(SameTime(clipboard.GetRangeBegin(), Sec(1)));
  EXPECT_TRUE(SameTime(clipboard.GetRangeEnd(), Sec(6)));
  // The target names the track for the last track of the block: b's copy lands on 6 and a's copy
  // two tracks before it, on 4, next to b itself.
  EXPECT_ROUND_TRIP(clipboard.Paste(Sec(20), 6));
  EXPECT_EQ(doc->GetTrack(4)->GetChildCount(), 2);
  EXPECT_EQ(doc->GetTrack(6)->GetChildCount(), 1);
  // The range began at 1 s and b at 2 s, so the copy of b keeps its 1 s offset from the paste
  // time: 20 + 1 = 21.
  EXPECT_TRUE(SameTime(doc->GetTrack(6)->GetChild(0)->GetBegin(), Sec(21)));
  EXPECT_TRUE(doc->GetTrack(6)->GetChild(0)->IsSelected());
  EXPECT_FALSE(a->IsSelected());
  EXPECT_EQ(clipboard.Paste(Sec(40), 6), 1);  // the same content again
  CTElementList all;
  doc->CollectElements(all);
  // insert reports false for an id already in the set, so a copy that kept its source's id, or
  // shared one with the other paste, fails here.
  std::set<int> ids;
  for (const CTElementHandle& element : all) EXPECT_TRUE(ids.insert(element->GetId()).second) << element->GetId();
}

// The block is two tracks high and its last track aims at the target. Target 1 leaves no place for
// the other track, since index 0 is not used for clips; one track is added and the block lands on
// 1 and 2. With target 2 blocked, the block first moves to 1 and then needs the same extra track.
TEST_F(CommandTest, ClipboardPasteMovesDownPastOccupiedTracksAndAddsTracks) {
  const struct {
    int target;
    int blocker;  // a track holding a clip over the pasted range, or 0
    int newTracks;
    std::vector<int> landed;
  } cases[] = {
      {3, 0, 0, {2, 3}},
      {1, 0, 1, {1, 2}},
      {3, 3, 0, {1, 2}},     // track 3 is occupied: the block moves down one track
      {2, 2, 1, {1, 2}},     // down to track 1, one new track above it
      {1, 1, 2, {1, 2}},     // no room left: two new tracks at the top
  };
  for (const auto& c : cases) {
    // The undo manager goes before the document is replaced, so no command from the previous case
    // remains to be undone against the new project.
    CUndoManager::DestroyInstance();
    doc = MakeDocument();
    m_app.SetBorrowed(AppOpenDocument, doc.get());
    NewProject(3);
    CTElement* top = AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(2));
    CTElement* bottom = AddClip(doc->GetTrack(2), kTestVideoId, Sec(0), Sec(2));
    top->SetSelected(1);
    bottom->SetSelected(1);
    CCopyPasteController clipboard(doc.get());
    clipboard.Copy();
    // Added after Copy and left unselected, so it is neither part of the clipboard nor counted as
    // landed. At 10 to 11 s it overlaps the pasted range of 10 to 12 s, which the originals at 0
    // to 2 s do not.
    if (c.blocker > 0) AddClip(doc->GetTrack(c.blocker), kTestImageId, Sec(10), Sec(11));
    const int before = doc->GetChildCount();
    CTElementList old;
    doc->CollectElements(old);
    clipboard.Paste(Sec(10), c.target);
    EXPECT_EQ(doc->GetChildCount(), before + c.newTracks) << c.target;
    std::vector<int> landed;
    // Paste selects the new clips and deselects the originals, so the selection tells which clips
    // were pasted.
    for (int i = 1; i < doc->GetChildCount(); ++i)
      for (const CTElementHandle& clip : doc->GetTrack(i)->GetChildren())
        if (clip->IsSelected()) landed.push_back(i);
    EXPECT_EQ(landed, c.landed) << c.target;
    Undo()->Undo();
    EXPECT_EQ(doc->GetChildCount(), before);
  }
}

// The range from 10 to 15 s cuts through the clip at 8 to 18 s.
TEST_F(CommandTest, ClipboardRangeModeCopiesThePartInsideAndCutClosesTheGap) {
  NewProject(2);
  CTElement* spanning = AddClip(doc->GetTrack(1), kTestVideoId, Sec(8), Sec(18));
  CTElement* later = AddClip(doc->GetTrack(2), kTestImageId, Sec(15), Sec(16));
  CTElement* before = AddClip(doc->GetTrack(2), kTestImageId, Sec(0), Sec(1));
  ClipboardTestSelection(*doc, Sec(10), Sec(15));
  doc->GetPlayhead()->SetTime(Sec(3));
  CCopyPasteController clipboard(doc.get());
  EXPECT_TRUE(clipboard.HasSelection());
  clipboard.Copy();
  // The image clip on track 2 begins exactly where the range ends and does not count as inside, so
  // one track is copied.
  ASSERT_EQ(clipboard.GetTrackCount(), 1);
  CTElementHandle copy = clipboard.GetClipboardDocument()->GetTrack(0)->GetChild(0);
  EXPECT_TRUE(SameTime(copy->GetBegin(), Sec(0)));
  EXPECT_TRUE(SameTime(copy->GetEnd(), Sec(5)));
  // The copy starts 2 s into the source, because the range begins 2 s after the clip does (10 -
  // 8).
  EXPECT_TRUE(SameTime(copy->GetInternalBegin(), Sec(2)));

  EXPECT_ROUND_TRIP(clipboard.Cut());
  // The part inside went; the later part closes up onto the range start.
  ASSERT_EQ(doc->GetTrack(1)->GetChildCount(), 2);
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(0)->GetEnd(), Sec(10)));
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetBegin(), Sec(10)));
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetEnd(), Sec(13)));
  // What is left after the range starts at 15 s, which is 7 s into the source (15 - 8). Moving it
  // back to 10 s must not change that.
  EXPECT_TRUE(SameTime(doc->GetTrack(1)->GetChild(1)->GetInternalBegin(), Sec(7)));
  EXPECT_TRUE(SameTime(later->GetBegin(), Sec(10)));
  EXPECT_TRUE(SameTime(before->GetBegin(), Sec(0)));
  EXPECT_TRUE(SameTime(doc->GetPlayhead()->GetTime(), Sec(10)));
  Undo()->Undo();
  // Undo brings back one clip under its original id, not two pieces that merely look alike.
  EXPECT_EQ(ClipIds(1), (std::vector<int>{spanning->GetId()}));
  EXPECT_TRUE(SameTime(doc->GetSelectionStartItem()->GetTime(), Sec(10)));
  EXPECT_TRUE(SameTime(doc->GetSelectionEndItem()->GetTime(), Sec(15)));
  EXPECT_TRUE(SameTime(doc->GetPlayhead()->GetTime(), Sec(3)));
}

TEST_F(CommandTest, ClipboardCopiesNothingFromLockedTracksAndKeepsItsContentWhenEmpty) {
  NewProject(2);
  AddClip(doc->GetTrack(1), kTestVideoId, Sec(0), Sec(4));
  AddClip(doc->GetTrack(2), kTestVideoId, Sec(0), Sec(4));
  doc->GetTrack(2)->SetLocked(1);
  ClipboardTestSelection(*doc, Sec(1), Sec(2));
  CCopyPasteController clipboard(doc.get());
  clipboard.Copy();
  EXPECT_EQ(clipboard.GetTrackCount(), 1);
  // No clip lies between 6 and 7 s. The failed copy returns 0 and must leave the earlier content
  // in the clipboard.
  ClipboardTestSelection(*doc, Sec(6), Sec(7));
  EXPECT_FALSE(clipboard.CanCopy());
  EXPECT_EQ(clipboard.Copy(), 0);
  EXPECT_TRUE(clipboard.HasContent());
  EXPECT_EQ(ClipboardTestTracksWithClips(*doc), (std::vector<int>{1, 2}));
}
