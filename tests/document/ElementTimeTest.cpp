/*
 * Checks how timeline elements handle time, first on captions that stand alone and then on clips
 * inside a document. The first tests cover the arithmetic on seconds, frames and rate, which
 * durations, trims and splits all rest on. The later ones place clips on a real track, because
 * drag limits come from the neighbouring clips and pixel positions from the zoom. Several tests
 * carry state from one step to the next, so the order of their statements matters.
 */
#include <gtest/gtest.h>

#include "DocumentTestSupport.h"
#include "QelVideoEngine.h"
#include "TImage.h"

namespace {

TEST(ElementTime, ArithmeticAtMixedRates) {
  struct Row {
    CTimeStamp a, b;
    bool add;
    CTimeStamp want;
  };
  // The result takes the smaller rate, and the converted frame is rounded to the nearest, with a
  // half going up. In the last row 15/30 is 12.5 frames at 25, taken as 13, and 20 + 13 = 33
  // frames is 1 s 8 f.
  const Row rows[] = {
      {{0, 29, 30}, {0, 1, 30}, true, {1, 0, 30}},
      {{2, 0, 30}, {0, 1, 30}, false, {1, 29, 30}},
      // The other rate's frame is rescaled to the smaller rate (5/30 s is 4 frames at 25).
      {{1, 10, 25}, {0, 5, 30}, false, {1, 6, 25}},
      {{1, 20, 25}, {0, 28, 30}, false, {0, 22, 25}},
      {{0, 20, 25}, {0, 15, 30}, true, {1, 8, 25}},
  };
  for (const Row& r : rows) {
    const CTimeStamp got = r.add ? CTimeStamp::Add(r.a, r.b) : CTimeStamp::Subtract(r.a, r.b);
    EXPECT_TRUE(SameTime(got, r.want)) << r.a.seconds << ":" << r.a.frame << "/" << r.a.rate;
  }
  CTCaption caption(nullptr);
  // The duration follows the same rule: the begin becomes 13 frames at 25, and 50 - 13 = 37 frames
  // is 1 s 12 f.
  caption.SetBegin(Sec(0, 15, 30));
  caption.SetEnd(Sec(2, 0, 25));
  EXPECT_TRUE(SameTime(caption.GetDuration(), Sec(1, 12, 25)));
}

TEST(ElementTime, NewElementDefaults) {
  CTCaption c(nullptr);
  EXPECT_TRUE(SameTime(c.GetBegin(), Sec(0)));
  EXPECT_TRUE(SameTime(c.GetInternalEnd(), Sec(0)));
  EXPECT_EQ(c.IsEnabled(), 1);
  EXPECT_EQ(c.IsSelected(), 1);  // a new caption starts selected
  EXPECT_EQ(c.GetId(), 0);
  EXPECT_EQ(c.GetMediaId(), -1);
}

TEST(ElementTime, TrimEdgeKeepsOneFrame) {
  CTCaption c(nullptr);
  c.SetBegin(Sec(2));
  c.SetEnd(Sec(5));
  // With 1 the begin moves and with 0 the end. A target at or past the opposite edge is held one
  // frame short of it, so the element never becomes empty.
  c.TrimEdge(1, Sec(6));
  EXPECT_TRUE(SameTime(c.GetBegin(), Sec(4, 29)));
  c.TrimEdge(1, Sec(3));
  EXPECT_TRUE(SameTime(c.GetBegin(), Sec(3)));
  c.TrimEdge(0, Sec(3));
  EXPECT_TRUE(SameTime(c.GetEnd(), Sec(3, 1)));
  c.TrimEdge(0, Sec(8));
  EXPECT_TRUE(SameTime(c.GetEnd(), Sec(8)));
  EXPECT_TRUE(SameTime(c.GetInternalEnd(), Sec(0)));
}

TEST(ElementTime, OverlapAndSplitCandidates) {
  CTCaption c(nullptr);
  c.SetBegin(Sec(0));
  c.SetEnd(Sec(10));
  struct Row {
    CTimeStamp from, to;
    int32_t overlaps;
  };
  // Ranges that merely touch an edge do not overlap, but an empty range on either edge does. One
  // frame past the edge, as in the last row, is enough.
  const Row rows[] = {{Sec(10), Sec(10), 1}, {Sec(0), Sec(0), 1}, {Sec(5), Sec(20), 1},
                      {Sec(10), Sec(20), 0}, {Sec(-5), Sec(0), 0}, {Sec(-5), Sec(0, 1), 1}};
  for (const Row& r : rows) EXPECT_EQ(c.OverlapsRange(r.from, r.to, 0), r.overlaps) << r.from.seconds << ".." << r.to.seconds;
  c.SetSelected(1);
  // With the last argument 1 a selected element is left out, so the range that overlapped above
  // now gives 0.
  EXPECT_EQ(c.OverlapsRange(Sec(5), Sec(20), 1), 0);
  EXPECT_EQ(c.CanSplitAt(Sec(0), Sec(0)), 0);
  EXPECT_EQ(c.CanSplitAt(Sec(10), Sec(0)), 0);
  // The split point must lie strictly inside the element, and a second time equal to it also
  // forbids the split, while one frame earlier allows it.
  EXPECT_EQ(c.CanSplitAt(Sec(5), Sec(4, 29)), 1);
  EXPECT_EQ(c.CanSplitAt(Sec(5), Sec(5)), 0);
}

TEST_F(DocumentTest, MoveSplitJoinAndEngineCell) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  CTElement* clip = AddClip(track, kTestImageId, Sec(2), Sec(6));
  clip->MoveTo(Sec(3, 15));
  EXPECT_TRUE(SameTime(clip->GetEnd(), Sec(7, 15)));
  CTElementList pieces;
  const int32_t before = clip->GetId();
  // Splitting fills the list with two new elements that have their own ids. The clip itself keeps
  // its range, so it can be split again below.
  clip->Split(Sec(5), pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_EQ(pieces[0]->GetId(), before + 1);
  EXPECT_EQ(pieces[1]->GetId(), before + 2);
  EXPECT_TRUE(SameTime(pieces[0]->GetEnd(), Sec(5)));
  EXPECT_TRUE(SameTime(pieces[1]->GetBegin(), Sec(5)));
  CTElementList shifted;
  // The second piece keeps its length when shifted: 7 s 15 f less 5 s is 2 s 15 f, so from 9 s it
  // ends at 11 s 15 f.
  clip->SplitAndShift(shifted, Sec(5), Sec(9));
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_TRUE(SameTime(shifted[1]->GetBegin(), Sec(9)));
  EXPECT_TRUE(SameTime(shifted[1]->GetEnd(), Sec(11, 15)));

  pieces[0]->SetInternalBegin(Sec(1));
  pieces[0]->JoinWith(CTElementHandle());  // nothing to join
  CTElementHandle gap = pieces[1]->Clone();
  gap->SetBegin(Sec(5, 1));
  pieces[0]->JoinWith(gap);  // begins one frame after: no change
  EXPECT_TRUE(SameTime(pieces[0]->GetEnd(), Sec(5)));
  pieces[0]->JoinWith(pieces[1]);
  EXPECT_TRUE(SameTime(pieces[0]->GetEnd(), Sec(7, 15)));
  // The internal end is worked out from the joined length: internal begin 1 s plus 4 s on the
  // timeline gives 5 s.
  EXPECT_TRUE(SameTime(pieces[0]->GetInternalEnd(), Sec(5)));

  class CElementTestCell : public QELVE::QELVECell {
   public:
    void SetId(int v) override { id = v; }
    void SetStart(const CTimeStamp* t) override { start = *t; }
    void SetDuration(const CTimeStamp* t) override { duration = *t; }
    void SetCellMedia(QELVE::QELVECellMedia*) override {}
    QELVE::QELVECellMedia* GetCellMedia() override { return nullptr; }
    void SetRotation(int) override {}
    void SetVolumeCallback(QELVE::QELVEVolumeCallback) override {}
    void SetVolumeCallbackData(void*) override {}
    int GetId() override { return id; }
    void GetStart(CTimeStamp* t) override { *t = start; }
    void GetDuration(CTimeStamp* t) override { *t = duration; }
    int GetRotation() override { return 0; }
    // The cell lives on the stack, so the reference counts are dummies and nothing deletes it.
    long AddRef() override { return 1; }
    long Release() override { return 1; }
    int id = 0;
    CTimeStamp start, duration;
  } cell;
  clip->FillEngineCell(&cell);
  // A null cell is ignored, and the values filled in by the call before remain.
  clip->FillEngineCell(nullptr);
  EXPECT_EQ(cell.id, clip->GetId());
  EXPECT_TRUE(SameTime(cell.start, Sec(3, 15)));
  EXPECT_TRUE(SameTime(cell.duration, Sec(4)));
}

TEST_F(DocumentTest, DragResizeStopsAtTheNeighbours) {
  NewProject();
  CTTrack* track = doc->GetTrack(1);
  AddClip(track, kTestImageId, Sec(0), Sec(2));
  CTElement* b = AddClip(track, kTestImageId, Sec(4), Sec(6));
  AddClip(track, kTestImageId, Sec(8), Sec(9));
  LayoutAll();
  // At 12 pixels per second a begin of 4 s lies at 48.
  ASSERT_EQ(b->GetRect().left, 48);
  b->SetResizing(1, 0, 0);
  b->DragResize(0);  // far left: stops at the previous clip's end
  EXPECT_TRUE(SameTime(b->GetBegin(), Sec(2)));
  EXPECT_TRUE(SameTime(b->GetInternalBegin(), Sec(2)));
  // The layout is redone after each drag because the next one is measured from the clip's
  // rectangle. Here the left edge is at 24, and 24 + 120 = 144 pixels is 12 s, well past the end
  // at 6 s.
  LayoutAll();
  b->DragResize(b->GetRect().left + 120);  // past its end: one frame before it
  EXPECT_TRUE(SameTime(b->GetBegin(), Sec(5, 29)));
  LayoutAll();
  b->SetResizing(0, 1, 0);
  b->DragResize(b->GetRight() + 500);  // far right: stops at the next clip's begin
  EXPECT_TRUE(SameTime(b->GetEnd(), Sec(8)));
  LayoutAll();
  b->DragResize(0);
  EXPECT_TRUE(SameTime(b->GetEnd(), Sec(6)));  // one frame after the begin 5 s 29 f
  // Without a previous clip the begin stops at 0.
  CTElement* first = doc->GetTrack(1)->GetChild(0).Get();
  first->SetResizing(1, 0, 0);
  first->DragResize(-300);
  EXPECT_TRUE(SameTime(first->GetBegin(), Sec(0)));
}

TEST_F(DocumentTest, SelectionSkipsLockedAndDisabledClips) {
  NewProject();
  CTElement* clip = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(4));
  CTransitionHandle t(new CTransitionProperty(clip, 10, 0));
  // The transition is selected beforehand to show that a refused selection of its clip also clears
  // it.
  t->SetSelected(1);
  clip->SetTransition(0, t);
  clip->SetLocked(1);
  clip->SetSelected(1);
  EXPECT_FALSE(clip->IsSelected());
  EXPECT_FALSE(t->IsSelected());
  clip->SetLocked(0);
  clip->SetEnabled(0);
  clip->SetSelected(1);
  EXPECT_FALSE(clip->IsSelected());
  clip->SetEnabled(1);
  clip->SetSelected(1);
  EXPECT_TRUE(clip->IsSelected());
  EXPECT_EQ(doc->GetSelectedCount(), 1);
}

TEST_F(DocumentTest, GeometryAndClientRect) {
  NewProject();
  CTElement* clip = AddClip(doc->GetTrack(1), kTestImageId, Sec(0), Sec(2));
  clip->SetRect(RECT{0, 0, 24, 10});
  RECT r = clip->GetClientRect();
  EXPECT_EQ(r.top, 46);
  doc->SetScrollX(5);
  doc->SetScrollY(3);
  // Scrolling is subtracted from the rectangle: 0 - 5 and 0 - 3.
  r = clip->GetScrolledRect();
  EXPECT_EQ(r.left, -5);
  EXPECT_EQ(r.top, -3);
  EXPECT_EQ(clip->GetRoot(), doc.get());
}

}  // namespace
