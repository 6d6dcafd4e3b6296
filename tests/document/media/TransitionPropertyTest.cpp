/*
 * Checks transitions attached to the two ends of a timeline clip, numbered side 0 (start) and side
 * 1 (end). A fresh project supplies the track. Clips go onto it, and transitions are either
 * attached through the fixture's helper or built on the stack when no clip has to hold them. The
 * tests move between time, where a second has 30 frames, and pixels, which come from the clip's
 * rectangle. Layout has to precede hit testing, and hit testing precedes dragging. Later tests
 * cover the pairing of transitions across two touching clips, the JSON form and the tooltip text.
 */
#include <gtest/gtest.h>

#include "../DocumentTestSupport.h"
#include "TImage.h"

namespace {

class TransitionPropertyTest : public DocumentTest {
 protected:
  void SetUp() override {
    DocumentTest::SetUp();
    NewProject();
    track = doc->GetTrack(1);
  }
  // Sets the length before attaching, then returns a plain pointer. The local handle is gone by
  // then, so the pointer relies on the clip still holding the transition.
  static CTransitionProperty* Put(CTElement* clip, int side, CTimeStamp length, int type = 10) {
    CTransitionHandle t(new CTransitionProperty(clip, type, side));
    t->SetDuration(length);
    clip->SetTransition(side, t);
    return t.Get();
  }
  static void Key(CTransitionProperty* t, const char16_t* text) { t->SetConnectionKey(new CTransitionConnectionKey(text)); }
  CTTrack* track = nullptr;
};

// A transition has a length and a side, and its times follow from the clip. On the clip from 10 s
// to 20 s, a start transition of 2 s covers 10 to 12, and an end transition of 1 s 15 frames
// begins at 18 s 15 frames.
TEST_F(TransitionPropertyTest, AnchorsAtItsEdgeOfTheClip) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(10), Sec(20));
  CTransitionProperty* start = Put(clip, 0, Sec(2));
  CTransitionProperty* end = Put(clip, 1, Sec(1, 15));
  EXPECT_TRUE(SameTime(start->GetBegin(), Sec(10)));
  EXPECT_TRUE(SameTime(start->GetEnd(), Sec(12)));
  EXPECT_TRUE(SameTime(end->GetBegin(), Sec(18, 15)));
  // Counted from the clip's begin, not from the timeline's: 20 s less 10 s.
  EXPECT_TRUE(SameTime(end->GetEndInElement(), Sec(10)));
  EXPECT_EQ(end->GetDurationText(), CString(u"0:00:01;15"));
  EXPECT_EQ(start->GetName(), CString(u"Transition"));
  EXPECT_TRUE(start->IsPreview());
}

TEST_F(TransitionPropertyTest, LayoutWidthsAndHandle) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(0), Sec(20));
  clip->SetRect(RECT{0, 100, 240, 155});
  struct Row {
    CTimeStamp length;
    int width;       // of the area
    int handleWidth;
  };
  // 12 pixels per second.
  const Row rows[] = {{Sec(0, 5), 3, 3}, {Sec(0, 15), 6, 6}, {Sec(1), 12, 10}, {Sec(5), 60, 10}};
  // The clip is 240 pixels for 20 seconds, so 5 frames would be 2 pixels, yet the area is 3 wide.
  // 15 frames give 6. The handle takes the whole area until that exceeds 10 pixels, then stays at
  // 10.
  for (const Row& r : rows) {
    for (int side : {0, 1}) {
      CTransitionProperty t(clip, 10, side);
      t.SetDuration(r.length);
      t.SetRect(clip->GetRect(), clip->GetTimeUnit());
      const RECT a = t.GetArea(), h = t.GetHandleRect();
      EXPECT_EQ(a.right - a.left, r.width) << r.length.frame << " " << side;
      EXPECT_EQ(h.right - h.left, r.handleWidth) << r.length.frame << " " << side;
      // The area is inset by one pixel at the top and bottom of the clip's 100 to 155.
      EXPECT_EQ(a.top, 101);
      EXPECT_EQ(a.bottom, 154);
      EXPECT_EQ(side == 0 ? a.left : a.right, side == 0 ? 0 : 240);
      EXPECT_EQ(side == 0 ? h.right : h.left, side == 0 ? a.right : a.left);  // the inner edge
    }
  }
}

// Drags each transition far past both of its limits. Every drag repeats the same order: SetRect
// lays out the current duration, HitTestHandle grabs the handle, DragHandle moves it.
TEST_F(TransitionPropertyTest, HandleDragLimits) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(0), Sec(20));
  clip->SetRect(RECT{0, 0, 240, 55});
  CTransitionProperty* start = Put(clip, 0, Sec(5));
  start->SetRect(clip->GetRect(), clip->GetTimeUnit());
  ASSERT_TRUE(start->HitTestHandle(POINT{58, 20}));  // 2 pixels left of the inner edge at 60
  start->DragHandle(-100, clip->GetTimeUnit());
  EXPECT_TRUE(SameTime(start->GetDuration(), Sec(0, 1)));  // never below one frame
  // A new duration leaves the earlier layout outdated, so SetRect must run again before x = 58
  // lies on the handle, which then spans 50 to 60.
  start->SetDuration(Sec(5));
  start->SetRect(clip->GetRect(), clip->GetTimeUnit());
  start->HitTestHandle(POINT{58, 20});
  start->DragHandle(1000, clip->GetTimeUnit());
  EXPECT_TRUE(SameTime(start->GetEnd(), Sec(20)));  // the clip's end
  // From here a second transition occupies 16 to 20 s, so the same drag that reached the clip's
  // end before now stops at 16.
  CTransitionProperty* end = Put(clip, 1, Sec(4));
  start->SetDuration(Sec(5));
  start->SetRect(clip->GetRect(), clip->GetTimeUnit());
  start->HitTestHandle(POINT{58, 20});
  start->DragHandle(1000, clip->GetTimeUnit());
  EXPECT_TRUE(SameTime(start->GetEnd(), Sec(16)));  // the end transition's begin
  end->SetRect(clip->GetRect(), clip->GetTimeUnit());
  ASSERT_TRUE(end->HitTestHandle(POINT{195, 20}));  // inner edge at 192
  end->DragHandle(1000, clip->GetTimeUnit());
  // One frame before the clip's end at 20 s, the same minimum length as for the start transition.
  EXPECT_TRUE(SameTime(end->GetBegin(), Sec(19, 29)));
  end->SetRect(clip->GetRect(), clip->GetTimeUnit());
  // The transition is now a single frame long, so the grab point is read from its handle rather
  // than worked out by hand.
  end->HitTestHandle(POINT{end->GetHandleRect().left, 20});
  end->DragHandle(-1000, clip->GetTimeUnit());
  EXPECT_TRUE(SameTime(end->GetBegin(), Sec(16)));  // the start transition's end
}

// Walks one pair through the conditions for a connection, then breaks them one at a time. The
// first clip ends at 10 s where the second begins, with an end transition on the one facing a
// start transition on the other.
TEST_F(TransitionPropertyTest, ConnectionNeedsEqualUnbrokenKeysOnTouchingClips) {
  CTElement* a = AddClip(track, kTestImageId, Sec(0), Sec(10));
  CTElement* b = AddClip(track, kTestImageId, Sec(10), Sec(20));
  CTransitionProperty* out = Put(a, 1, Sec(2));
  CTransitionProperty* in = Put(b, 0, Sec(1));
  EXPECT_EQ(out->GetConnectedTransition(), nullptr);  // no keys
  Key(out, u"1:2:3");
  Key(in, u"1:2:3");
  EXPECT_EQ(out->GetConnectedTransition(), in);
  EXPECT_EQ(in->GetConnectedTransition(), out);
  EXPECT_EQ(in->GetConnectedElement(), a);
  // Attached clips: the pair ends up with the shorter length.
  out->SyncDurationWithConnected(TRUE);
  // The lengths were 2 s and 1 s. An end transition shrinks from its begin, which moves from 8 s
  // to 9 s while its end stays on the cut.
  EXPECT_TRUE(SameTime(out->GetDuration(), Sec(1)));
  EXPECT_TRUE(SameTime(out->GetBegin(), Sec(9)));
  // A dragged one gives its length to the partner, also when longer.
  out->SetRect(a->GetRect(), a->GetTimeUnit());
  in->SetDuration(Sec(3));
  in->SyncDurationWithConnected(FALSE);
  EXPECT_TRUE(SameTime(out->GetDuration(), Sec(3)));
  out->SetSelected(1);
  // Hands the selection on to the partner and returns that partner.
  EXPECT_EQ(out->SyncSelectionWithConnected(), in);
  EXPECT_TRUE(in->IsSelected());
  // Twins: same type, other side, equal length.
  EXPECT_TRUE(out->CanConnectWith(*in));
  // Agrees with the first one in type and length, so the side alone rules it out.
  CTransitionProperty sameSide(b, 10, 1);
  sameSide.SetDuration(Sec(3));
  EXPECT_FALSE(out->CanConnectWith(sameSide));
  // One frame of difference is enough to refuse the match.
  in->SetDuration(Sec(3, 1));
  EXPECT_FALSE(out->CanConnectWith(*in));
  // A broken key joins nothing and is not saved.
  in->GetConnectionKey()->SetFlag(1);
  EXPECT_EQ(out->GetConnectedTransition(), nullptr);
  Json::Value saved(Json::objectValue);
  in->WriteJson(saved);
  EXPECT_FALSE(saved.isMember("connectionkey"));
  Key(in, u"other");  // the old key is replaced
  EXPECT_EQ(out->GetConnectedTransition(), nullptr);
  b->SetBegin(Sec(10, 1));  // no longer touching
  // Restores the matching key, so the one-frame gap between the clips is the remaining reason for
  // no connection.
  Key(in, u"1:2:3");
  EXPECT_EQ(out->GetConnectedTransition(), nullptr);
}

TEST_F(TransitionPropertyTest, JsonTimesAreRelativeToTheClip) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(10), Sec(20));
  CTransitionProperty* t = Put(clip, 1, Sec(2));
  Key(t, u"7:100:8");
  Json::Value saved(Json::objectValue);
  t->WriteJson(saved);
  EXPECT_EQ(saved["type"].asInt(), 10);
  EXPECT_EQ(saved["direction"].asUInt(), 1u);
  // Frames from the clip's begin: the transition starts at 18 s, 8 s into the clip, and 8 x 30 =
  // 240. Its end is 10 x 30 = 300.
  EXPECT_EQ(saved["begintimestamp"].asInt(), 240);
  EXPECT_EQ(saved["endtimestamp"].asInt(), 300);
  EXPECT_EQ(saved["connectionkey"].asString(), "7:100:8");
  Json::Value read(Json::objectValue);
  read["begintimestamp"] = 45;
  CTransitionProperty loaded(clip, 10, 0);
  loaded.ReadJson(read);
  // 45 frames are 1 s 15 frames, added to the clip's begin at 10 s.
  EXPECT_TRUE(SameTime(loaded.GetBegin(), Sec(11, 15)));
  // A missing time reads as 0, and no order is enforced, so this end lies before the begin.
  EXPECT_TRUE(SameTime(loaded.GetEnd(), Sec(10)));  // absent: on the clip's begin
  EXPECT_EQ(loaded.GetConnectionKey(), nullptr);
  // Unlike a newly constructed transition, a loaded one is not a preview.
  EXPECT_FALSE(loaded.IsPreview());
}

TEST_F(TransitionPropertyTest, ToolTipLabelsArePaddedAlike) {
  CTElement* clip = AddClip(track, kTestImageId, Sec(10), Sec(20));
  CTransitionProperty* t = Put(clip, 0, Sec(1, 15));
  const CString text = BuildMediaToolTipText(*t);
  // Values start at column 13 in each line, the width of the longest label, "Media type:", plus
  // two spaces.
  EXPECT_EQ(text.Left(13), CString(u"Name:        "));
  EXPECT_NE(text.Find(u"Start time:  0:00:10;00\n"), -1);
  EXPECT_NE(text.Find(u"Duration:    0:00:01;15\n"), -1);
  // The last line has no line break after it.
  EXPECT_EQ(text.Right(23), CString(u"Media type:  Transition"));
}

}  // namespace
