/*
 * Exercises a track as an ordered container of clips: insertion, sorting, neighbour search,
 * collection by time, cloning, attachment of children and hit tests of the resize strips. The
 * fixture supplies a project in which track 0 is the virtual track and plain tracks start at index
 * 1. The strip tests read rectangles that layout fills in, so they call LayoutAll first.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

namespace {

// Counts OnAttached calls, so a test can see whether AddChild announced the new child. It derives
// from a real caption so that the track handles it like its other clips.
class CTrackTestAttachProbe : public CTCaption {
 public:
  explicit CTrackTestAttachProbe(CTElement* parent) : CTCaption(parent) {}
  void OnAttached() override { ++attached; }
  int attached = 0;
};

TEST_F(DocumentTest, TrackKeepsClipsInBeginOrder) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  CTElement* b = AddClip(track, kTestImageId, Sec(4), Sec(6));
  CTElement* a = AddClip(track, kTestImageId, Sec(1), Sec(2));
  CTElement* c = AddClip(track, kTestImageId, Sec(4), Sec(5));  // same begin: after b
  ASSERT_EQ(track->GetChildCount(), 3);
  EXPECT_EQ(track->GetChild(0).Get(), a);
  EXPECT_EQ(track->GetChild(1).Get(), b);
  EXPECT_EQ(track->GetChild(2).Get(), c);
  // The times are set directly on the clip, so SortTracks runs before the order is read again.
  // With its begin at 9 s, a goes behind both clips that begin at 4 s.
  a->SetBegin(Sec(9));
  a->SetEnd(Sec(10));
  doc->SortTracks();
  EXPECT_EQ(track->GetChild(2).Get(), a);
}

TEST_F(DocumentTest, TrackNeighbourSearch) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  CTElement* only = AddClip(track, kTestImageId, Sec(2), Sec(4));
  EXPECT_TRUE(track->GetNextElement(only).IsEmpty());
  EXPECT_TRUE(track->GetPreviousElement(only).IsEmpty());
  CTElement* before = AddClip(track, kTestImageId, Sec(0), Sec(2));
  CTElement* after = AddClip(track, kTestImageId, Sec(4), Sec(9));
  AddClip(track, kTestImageId, Sec(5), Sec(7));  // begins later but ends earlier: wins
  EXPECT_EQ(track->GetPreviousElement(only).Get(), before);
  CTElementHandle next = track->GetNextElement(only);
  // The handle of the clip added last was not kept, so its end identifies it: the two candidates
  // end at 9 s and 7 s.
  EXPECT_TRUE(SameTime(next->GetEnd(), Sec(7)));
  EXPECT_NE(next.Get(), after);
}

TEST_F(DocumentTest, TrackCollectionsSkipUnusableTracks) {
  NewProject(3);
  doc->GetTrack(2)->SetLocked(1);
  doc->GetTrack(3)->SetEnabled(0);
  for (int i = 0; i < 4; ++i) {
    CTTrack* track = doc->GetTrack(i);
    CTElementHandle clip;
    doc->CreateElement(clip, track, kTestImageId);
    clip->SetBegin(Sec(0));
    clip->SetEnd(Sec(10));
    track->AddChild(clip);
    clip->SetSelected(1);
  }
  // The clips came after the track flags, so every clip is selected; only the track rule differs.
  for (int i = 0; i < 4; ++i) {
    CTElementList list;
    // 5 s lies inside each clip's 0 s to 10 s, so an empty list comes from the track's state: 0 is
    // virtual, 2 locked, 3 disabled.
    doc->GetTrack(i)->CollectSplittable(list, Sec(5), Sec(0));
    EXPECT_EQ(list.size(), i == 1 ? 1u : 0u) << i;
  }
  CTElementList inRange;
  // The last argument decides whether the lock counts: with 1 the locked track yields nothing,
  // with 0 its clip is found.
  doc->GetTrack(2)->CollectInRange(inRange, Sec(1), Sec(2), 1);
  EXPECT_TRUE(inRange.empty());
  doc->GetTrack(2)->CollectInRange(inRange, Sec(1), Sec(2), 0);
  EXPECT_EQ(inRange.size(), 1u);
}

TEST_F(DocumentTest, TrackCloneIsEmptyWithANewId) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  AddClip(track, kTestImageId, Sec(0), Sec(1));
  CTElementHandle copy = track->Clone();
  auto* clone = static_cast<CTTrack*>(copy.Get());
  EXPECT_EQ(clone->GetChildCount(), 0);
  EXPECT_TRUE(clone->GetName().IsEmpty());
  EXPECT_GT(clone->GetId(), track->GetChild(0)->GetId());
  EXPECT_EQ(clone->GetParent(), doc.get());
  // The clone names the document as its parent but is not inserted: the count stays at the virtual
  // track plus one.
  EXPECT_EQ(doc->GetChildCount(), 2);
}

TEST_F(DocumentTest, ClipsAreAttachedOnlyInADocumentWithAMediaBin) {
  NewProject();
  auto* probe = new CTrackTestAttachProbe(doc->GetTrack(1));
  doc->GetTrack(1)->AddChild(CTElementHandle(probe));
  EXPECT_EQ(probe->attached, 1);
  // The same AddChild call in a detached document leaves OnAttached uncalled.
  CTDocument clipboard{CTDocument::DetachedTag{}};
  CTTrack* track = AddTrack(clipboard);
  auto* detached = new CTrackTestAttachProbe(track);
  track->AddChild(CTElementHandle(detached));
  EXPECT_EQ(detached->attached, 0);
}

TEST_F(DocumentTest, TrackResizeStripsAndButtons) {
  NewProject(2);
  LayoutAll();
  CTTrack* virt = doc->GetTrack(0);
  CTTrack* middle = doc->GetTrack(1);
  CTTrack* last = doc->GetTrack(2);
  auto top = [](CTTrack* t) { return POINT{50, t->GetTitle()->m_rcTopStrip.top + 1}; };
  auto bottom = [](CTTrack* t) { return POINT{50, t->GetTitle()->m_rcBottomStrip.bottom - 1}; };
  // The outer edges, above the virtual track and below the last one, cannot be dragged. An edge
  // between two tracks can be gripped from both sides.
  EXPECT_FALSE(virt->CanResizeAt(top(virt)));
  EXPECT_TRUE(virt->CanResizeAt(bottom(virt)));
  EXPECT_TRUE(middle->CanResizeAt(top(middle)));
  EXPECT_TRUE(middle->CanResizeAt(bottom(middle)));
  EXPECT_TRUE(last->CanResizeAt(top(last)));
  EXPECT_FALSE(last->CanResizeAt(bottom(last)));
  const RECT header = middle->GetTitle()->m_rcHeader;
  EXPECT_EQ(header.right, 105);
  EXPECT_TRUE(middle->TitleContains(POINT{10, header.top + 20}));
  CTElementHandle hit;
  EXPECT_TRUE(doc->FindTrackByTitlePoint(hit, POINT{10, header.top + 20}));
  EXPECT_EQ(hit.Get(), middle);
  // Scrolled down by 10: the same client point lies 10 pixels lower in the timeline.
  doc->SetScrollY(10);
  // Strip rectangles stay in timeline coordinates, so the scroll offset is added to the client
  // point: top - 9 + 10 = top + 1, the spot tested above.
  EXPECT_TRUE(middle->CanResizeAt(POINT{50, middle->GetTitle()->m_rcTopStrip.top - 9}));
}

}  // namespace
