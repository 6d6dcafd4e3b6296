/*
 * Places transitions on the sides of clips in one track and checks their length limits, the choice
 * of sides and the joint between touching clips. Linked transitions come from AddTransition, may
 * be mirrored onto the neighbour, and are then handed over by PrepareLinkedTransitions or dropped
 * by a release call. Committed ones are set on the clip directly and limit what can still be
 * linked. Side 0 is a clip's begin and side 1 its end.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"

namespace {

// Keeps the first plain track at hand, so that the clips of a test are neighbours in the same
// track.
class TransitionPlacementTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    NewProject();
    track = doc->GetTrack(1);
  }
  // Sets a finished transition without going through AddTransition. Clearing the preview flag
  // marks it as committed, and no length limit is applied here, so a test can set up any starting
  // state.
  static CTransitionHandle Commit(CTElement* clip, int side, CTimeStamp length, int kind = 10) {
    CTransitionHandle t(new CTransitionProperty(clip, kind, side));
    t->SetDuration(length);
    t->SetPreview(0);
    clip->SetTransition(side, t);
    return t;
  }
  CTTrack* track = nullptr;
};

TEST_F(TransitionPlacementTest, LengthIsClampedByTheClipAndItsNeighbour) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(0), Sec(10));
  CTElement* next = AddClip(track, kTestImageId, Sec(10), Sec(13));
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(2), 1), Sec(1)));  // halved for the joint
  // Half of 20 s would be 10 s, but the neighbour lasts 3 s. On the begin side below nothing
  // touches the clip, so the length is not halved and the clip's own 10 s is the limit.
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(20), 1), Sec(3)));  // the neighbour's length
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(20), 0), Sec(10)));  // no previous clip
  Commit(next, 1, Sec(2));
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(20), 1), Sec(1)));  // 3 s less its end transition
  // The begin transition leaves 10 s - 9 s 15 frames = 15 frames of the clip, less than the 1 s
  // that halving and the neighbour would allow.
  Commit(clip, 0, Sec(9, 15));
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(2), 1), Sec(0, 15)));
  Commit(clip, 1, Sec(0, 10));
  EXPECT_TRUE(SameTime(clip->GetMaxTransitionLength(Sec(2), 1), Sec(0, 10)));  // the existing one
  Commit(next, 0, Sec(1));
  CTElement* lone = AddClip(track, kTestImageId, Sec(20), Sec(21));
  EXPECT_TRUE(SameTime(lone->GetMaxTransitionLength(Sec(2), 0), Sec(1)));
  // A length at another rate is halved in its own frames.
  AddClip(track, kTestImageId, Sec(21), Sec(25));
  // 5 frames halve to 2, rounded down, and the result keeps the rate of 25.
  EXPECT_TRUE(SameTime(lone->GetMaxTransitionLength(Sec(0, 5, 25), 1), Sec(0, 2, 25)));
}

TEST_F(TransitionPlacementTest, AdjacencyNeedsAnExactTouchAndTransitionClips) {
  CTElement* a = AddClip(track, kTestImageId, Sec(0), Sec(4, 29));
  CTElement* b = AddClip(track, kTestImageId, Sec(5), Sec(8));
  CTElement* audio = AddClip(track, kTestAudioId, Sec(8), Sec(9));
  EXPECT_EQ(b->GetAdjacentElement(1), nullptr);  // one frame apart
  EXPECT_EQ(b->GetAdjacentElement(0), nullptr);  // an audio clip takes no transitions
  a->SetEnd(Sec(5));
  // The argument counts the other way round from a transition side: 1 asks for the previous clip,
  // 0 for the next one.
  EXPECT_EQ(b->GetAdjacentElement(1), a);
  EXPECT_EQ(a->GetAdjacentElement(0), b);
  EXPECT_EQ(audio->GetAdjacentElement(1), b);  // the audio clip's own neighbour takes transitions
}

TEST_F(TransitionPlacementTest, ZonesChooseTheLinkedSides) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(0), Sec(10));
  clip->AddTransition(10, 0, Sec(1));
  EXPECT_NE(clip->GetLinkedTransition(0), nullptr);
  EXPECT_EQ(clip->GetLinkedTransition(1), nullptr);
  clip->ReleaseLinkedTransitions();
  // Zone 2 links both sides. The end transition is laid back from the clip's end, 10 s - 1 s = 9
  // s.
  clip->AddTransition(10, 2, Sec(1));
  EXPECT_NE(clip->GetLinkedTransition(0), nullptr);
  EXPECT_NE(clip->GetLinkedTransition(1), nullptr);
  EXPECT_TRUE(SameTime(clip->GetLinkedTransition(1)->GetBegin(), Sec(9)));
  clip->ReleaseLinkedTransitions();
  // An end transition over the whole clip turns a begin-zone drop into an end one.
  Commit(clip, 1, Sec(10));
  clip->AddTransition(10, 0, Sec(1));
  EXPECT_EQ(clip->GetLinkedTransition(0), nullptr);
  ASSERT_NE(clip->GetLinkedTransition(1), nullptr);
  EXPECT_TRUE(SameTime(clip->GetLinkedTransition(1)->GetDuration(), Sec(10)));  // the existing length
  clip->ReleaseLinkedTransitions();
  // With the end side fully taken, a drop for both sides links the begin alone, although a
  // begin-zone drop was moved to the end.
  clip->AddTransition(10, 2, Sec(1));
  EXPECT_NE(clip->GetLinkedTransition(0), nullptr);
  EXPECT_EQ(clip->GetLinkedTransition(1), nullptr);
  clip->AddTransition(10, 7, Sec(1));  // no such zone
}

TEST_F(TransitionPlacementTest, MirrorAndPrepareLinkTheJoint) {
  CTElement* a = AddClip(track, kTestImageId, Sec(0), Sec(10));
  CTElement* b = AddClip(track, kTestVideoId, Sec(10), Sec(14));
  a->AddTransition(10, 1, Sec(2));
  a->MirrorLinkedTransition(10, 1);
  ASSERT_NE(b->GetLinkedTransition(0), nullptr);
  // The requested 2 s are shared across the joint, so each clip gets 1 s. The mirrored half starts
  // where b begins.
  EXPECT_TRUE(SameTime(b->GetLinkedTransition(0)->GetDuration(), Sec(1)));
  EXPECT_TRUE(SameTime(b->GetLinkedTransition(0)->GetBegin(), Sec(10)));

  CTElementList holders;
  doc->CollectLinkedTransitionElements(holders);
  EXPECT_EQ(holders.size(), 2u);
  CTransitionList committed, linked;
  a->PrepareLinkedTransitions(committed, linked);
  b->PrepareLinkedTransitions(committed, linked);
  ASSERT_EQ(linked.size(), 2u);
  ASSERT_EQ(committed.size(), 2u);
  // The two lists run in parallel: an empty handle means that the side had no committed transition
  // before the linked one at the same index.
  EXPECT_TRUE(committed[0].IsEmpty());
  ASSERT_NE(linked[0]->GetConnectionKey(), nullptr);
  ASSERT_NE(linked[1]->GetConnectionKey(), nullptr);
  // Equal key text is what marks the two halves as one joint, so it must match even though the key
  // objects are separate.
  EXPECT_EQ(linked[0]->GetConnectionKey()->GetText(), linked[1]->GetConnectionKey()->GetText());
  EXPECT_NE(linked[0]->GetConnectionKey(), linked[1]->GetConnectionKey());  // each owns its own key

  doc->ReleaseLinkedTransitions();
  holders.clear();
  doc->CollectLinkedTransitionElements(holders);
  EXPECT_TRUE(holders.empty());
}

TEST_F(TransitionPlacementTest, MirrorNeedsFreeOrJoinedFacingSides) {
  CTElement* a = AddClip(track, kTestImageId, Sec(0), Sec(10));
  CTElement* b = AddClip(track, kTestImageId, Sec(10), Sec(14));
  Commit(b, 0, Sec(1));  // b's start is taken, a's end is free: no mirror
  a->AddTransition(10, 1, Sec(2));
  a->MirrorLinkedTransition(10, 1);
  EXPECT_EQ(b->GetLinkedTransition(0), nullptr);
  // Zone 0 of b with only a linked begin: a previous clip without an end transition mirrors.
  b->SetTransition(0, CTransitionHandle());
  a->ReleaseLinkedTransitions();
  b->AddTransition(10, 0, Sec(1));
  b->MirrorLinkedTransition(10, 0);
  ASSERT_NE(a->GetLinkedTransition(1), nullptr);
  EXPECT_TRUE(SameTime(a->GetLinkedTransition(1)->GetEnd(), Sec(10)));
}

TEST_F(TransitionPlacementTest, SnapPointsOfClipsAndHandles) {
  AddClip(track, kTestImageId, Sec(1), Sec(3));
  LayoutAll();
  doc->RebuildSnapPoints();
  const auto& points = doc->GetSnapManager()->GetPoints();
  // The clip gives the first two points, at 12 pixels per second: 1 s is 12 and 3 s is 36. The
  // point after them belongs to no clip.
  ASSERT_EQ(points.size(), 5u);
  EXPECT_EQ(points[0]->m_nX, 12);
  EXPECT_EQ(points[0]->m_bIsBegin, 1);
  EXPECT_EQ(points[1]->m_nX, 36);
  EXPECT_EQ(points[1]->m_bIsBegin, 0);
  EXPECT_EQ(points[2]->m_pOwner, nullptr);
  EXPECT_EQ(points[2]->m_bIsToolItem, 1);
}

}  // namespace
