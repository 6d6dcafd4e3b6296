/*
 * Tests the edits that change a clip's place on the timeline together with its range in the
 * source: trimming, splitting, joining, cutting, cloning, moving and resizing with the pointer.
 * For video and audio both ranges change by the same amount, and the source's 10 s length bounds
 * them. A still has no such bound, and most edits leave its source times alone. Table cases share
 * one place on the track, so each clip is removed before the next is added. Edits that produce
 * pieces return new clips through a list.
 */
#include <array>

#include "ClipTestSupport.h"
#include "ElementRange.h"
#include "ImageProperty.h"

namespace {

// One trim: b and e are the clip's begin and end on the timeline, ib and ie its in-point and
// out-point in the source. The fields with w in front are the values wanted afterwards.
struct TrimCase {
  const char* what;
  int mediaId;
  CTimeStamp b, e, ib, ie;  // before
  int beginEdge;
  CTimeStamp to;
  CTimeStamp wb, we, wib, wie;  // after
};

}  // namespace

TEST_F(ClipTest, TrimStaysInsideTheSource) {
  const TrimCase cases[] = {
      {"end within the rest", kVideo10, Sec(2), Sec(6), Sec(1), Sec(5), 0, Sec(8), Sec(2), Sec(8), Sec(1), Sec(7)},
      {"end past the source", kVideo10, Sec(2), Sec(6), Sec(1), Sec(5), 0, Sec(20), Sec(2), Sec(11), Sec(1), Sec(10)},
      {"end already at the source end", kVideo10, Sec(2), Sec(6), Sec(6), Sec(10), 0, Sec(9), Sec(2), Sec(6), Sec(6),
       Sec(10)},
      {"end onto the begin", kVideo10, Sec(2), Sec(6), Sec(1), Sec(5), 0, Sec(1), Sec(2), Sec(2, 1), Sec(1), Sec(1, 1)},
      {"end shorter", kAudio10, Sec(2), Sec(6), Sec(1), Sec(5), 0, Sec(4), Sec(2), Sec(4), Sec(1), Sec(3)},
      {"begin within the rest", kVideo10, Sec(2), Sec(6), Sec(1), Sec(5), 1, Sec(1, 15), Sec(1, 15), Sec(6), Sec(0, 15),
       Sec(5)},
      {"begin before the source start", kAudio10, Sec(2), Sec(6), Sec(1), Sec(5), 1, Sec(0), Sec(1), Sec(6), Sec(0),
       Sec(5)},
      {"begin at the source start", kVideo10, Sec(2), Sec(6), Sec(0), Sec(4), 1, Sec(1), Sec(2), Sec(6), Sec(0), Sec(4)},
      {"begin past the end", kVideo10, Sec(2), Sec(6), Sec(1), Sec(5), 1, Sec(7), Sec(5, 29), Sec(6), Sec(4, 29),
       Sec(5)},
      // A still keeps the element rule: no source bounds it.
      {"still begin earlier", kWideImage, Sec(2), Sec(6), Sec(0), Sec(4), 1, Sec(0), Sec(0), Sec(6), Sec(0), Sec(4)},
  };
  // An edge moves no further than the unused source allows. With the out-point at 5 s of 10 s, 5 s
  // remain, so an end of 6 s dragged to 20 s stops at 11 s. With the in-point at 1 s, the begin
  // can go back 1 s, from 2 s to 1 s. An edge pulled across the other one leaves a single frame,
  // such as 5 s 29 frames to 6 s.
  for (const TrimCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTMedia* clip = Clip(c.mediaId, c.b, c.e, c.ib, c.ie);
    // Edge 1 is the begin and edge 0 the end.
    clip->TrimEdge(c.beginEdge, c.to);
    EXPECT_TRUE(ClipTimes(clip, c.wb, c.we, c.wib, c.wie));
    Remove(clip);
  }
}

TEST_F(ClipTest, SplitPiecesJoinAtTheCutInTheSource) {
  CTMedia* video = Clip(kVideo10, Sec(10), Sec(20), Sec(2), Sec(12));
  AddTransition(video, 0, Sec(1));
  AddTransition(video, 1, Sec(1));
  CTElementList pieces;
  // The cut lies 5 s into the clip, so the source is divided at 2 s + 5 s = 7 s: the first piece's
  // out-point is the second's in-point, and no frame is lost or repeated.
  video->Split(Sec(15), pieces);
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(ClipTimes(pieces[0].Get(), Sec(10), Sec(15), Sec(2), Sec(7)));
  EXPECT_TRUE(ClipTimes(pieces[1].Get(), Sec(15), Sec(20), Sec(7), Sec(12)));
  // A piece never carries the transition of the cut edge; the outer ones stay.
  EXPECT_NE(pieces[0]->GetTransition(0), nullptr);
  EXPECT_EQ(pieces[0]->GetTransition(1), nullptr);
  EXPECT_EQ(pieces[1]->GetTransition(0), nullptr);
  EXPECT_NE(pieces[1]->GetTransition(1), nullptr);
  EXPECT_TRUE(ClipTimes(video, Sec(10), Sec(20), Sec(2), Sec(12)));  // the clip itself is unchanged

  // Joined again, the first piece plays the whole source range.
  pieces[0]->JoinWith(pieces[1]);
  EXPECT_TRUE(ClipTimes(pieces[0].Get(), Sec(10), Sec(20), Sec(2), Sec(12)));

  CTElementList shifted;
  // The first time is the cut and the second is the new begin of the later piece. That piece is 6
  // s - 2 s = 4 s long, so it runs from 30 s to 34 s, while its source continues at 3 s.
  Clip(kAudio10, Sec(0), Sec(6), Sec(1), Sec(7))->SplitAndShift(shifted, Sec(2), Sec(30));
  ASSERT_EQ(shifted.size(), 2u);
  EXPECT_TRUE(ClipTimes(shifted[0].Get(), Sec(0), Sec(2), Sec(1), Sec(3)));
  EXPECT_TRUE(ClipTimes(shifted[1].Get(), Sec(30), Sec(34), Sec(3), Sec(7)));

  // A still's pieces keep its source times untouched.
  CTElementList stills;
  // Both pieces show the same picture, so there is no source position to divide.
  Clip(kWideImage, Sec(40), Sec(44), Sec(0), Sec(4))->Split(Sec(41), stills);
  ASSERT_EQ(stills.size(), 2u);
  EXPECT_TRUE(ClipTimes(stills[0].Get(), Sec(40), Sec(41), Sec(0), Sec(4)));
  EXPECT_TRUE(ClipTimes(stills[1].Get(), Sec(41), Sec(44), Sec(0), Sec(4)));
}

namespace {

// A cut of from to to, with ripple set when the later part closes the gap. A piece lists begin,
// end, in-point and out-point in that order, and selected has one entry for each piece.
struct CutCase {
  const char* what;
  int mediaId;
  CTimeStamp from, to;
  int ripple;
  std::vector<std::array<CTimeStamp, 4>> pieces;
  std::vector<int> selected;
};

}  // namespace

TEST_F(ClipTest, CutRangeLeavesThePartsOutside) {
  // Each clip is {2 s, 10 s} on the timeline playing {1 s, 9 s} of its source, and selected.
  const CutCase cases[] = {
      {"inside, ripple", kVideo10, Sec(4), Sec(6), 1,
       {{Sec(2), Sec(4), Sec(1), Sec(3)}, {Sec(4), Sec(8), Sec(5), Sec(9)}}, {1, 0}},
      {"inside, no ripple", kVideo10, Sec(4), Sec(6), 0,
       {{Sec(2), Sec(4), Sec(1), Sec(3)}, {Sec(6), Sec(10), Sec(5), Sec(9)}}, {1, 0}},
      {"over the end", kAudio10, Sec(6), Sec(12), 1, {{Sec(2), Sec(6), Sec(1), Sec(5)}}, {1}},
      {"over the begin, ripple", kAudio10, Sec(0), Sec(3), 1, {{Sec(0), Sec(7), Sec(2), Sec(9)}}, {1}},
      {"whole clip", kVideo10, Sec(1), Sec(10), 1, {}, {}},
      {"still, inside", kWideImage, Sec(4), Sec(6), 1,
       {{Sec(2), Sec(4), Sec(1), Sec(9)}, {Sec(4), Sec(8), Sec(1), Sec(9)}}, {1, 0}},
  };
  // Removing 4 s to 6 s resumes the source at 1 s + (6 s - 2 s) = 5 s, and ripple moves the tail
  // from 6 s to 4 s. A range of 0 s to 3 s takes 1 s off the clip, so the in-point becomes 2 s,
  // and the rest moves back by the full 3 s, to 0 s to 7 s. A range that ends exactly at the
  // clip's end leaves nothing behind it.
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTMedia* clip = Clip(c.mediaId, Sec(2), Sec(10), Sec(1), Sec(9));
    clip->SetSelected(1);
    CTElementList pieces;
    ElementRange::CutRange(clip, c.from, c.to, c.ripple, pieces);
    ASSERT_EQ(pieces.size(), c.pieces.size());
    for (size_t i = 0; i < pieces.size(); ++i) {
      const auto& want = c.pieces[i];
      EXPECT_TRUE(ClipTimes(pieces[i].Get(), want[0], want[1], want[2], want[3])) << "piece " << i;
      EXPECT_EQ(pieces[i]->IsSelected(), c.selected[i]) << "piece " << i;
      // Even a piece that keeps the clip's begin is a new clip with an id of its own.
      EXPECT_NE(pieces[i]->GetId(), clip->GetId());
    }
    Remove(clip);
  }

  // The ripple cut alone never copies the selection.
  CTMedia* clip = Clip(kVideo10, Sec(2), Sec(10), Sec(1), Sec(9));
  clip->SetSelected(1);
  CTElementList pieces;
  // CutRange above gives the first piece the clip's selection. Code that calls this method
  // directly has to set the selection itself.
  clip->CutRangeRipple(pieces, Sec(4), Sec(6));
  ASSERT_EQ(pieces.size(), 2u);
  EXPECT_TRUE(ClipTimes(pieces[1].Get(), Sec(4), Sec(8), Sec(5), Sec(9)));
  EXPECT_EQ(pieces[0]->IsSelected(), 0);
}

TEST_F(ClipTest, CloneRangeKeepsTheTransitionsOfUncutEdges) {
  CTMedia* video = Clip(kVideo10, Sec(2), Sec(10), Sec(1), Sec(9));
  AddTransition(video, 0, Sec(1));
  AddTransition(video, 1, Sec(2));
  // The key is set so that the copy of the transition can be checked for it: a clone that lost it
  // would no longer match its partner at the joint.
  video->GetTransition(1)->SetConnectionKey(new CTransitionConnectionKey(u"k1"));

  // The range reaches beyond the clip on both sides. It is limited to the clip, so no edge is cut
  // and both transitions are copied.
  CTElementHandle whole = ElementRange::CloneRange(video, 0, Sec(0), Sec(20));
  EXPECT_TRUE(ClipTimes(whole.Get(), Sec(2), Sec(10), Sec(1), Sec(9)));
  ASSERT_NE(whole->GetTransition(0), nullptr);
  ASSERT_NE(whole->GetTransition(1), nullptr);
  // The copy has its own transition object, so changing its duration does not touch the source
  // clip.
  EXPECT_NE(whole->GetTransition(1), video->GetTransition(1));  // a copy, committed
  EXPECT_EQ(whole->GetTransition(1)->IsPreview(), 0);
  EXPECT_TRUE(SameTime(whole->GetTransition(1)->GetDuration(), Sec(2)));
  ASSERT_NE(whole->GetTransition(1)->GetConnectionKey(), nullptr);
  EXPECT_EQ(whole->GetTransition(1)->GetConnectionKey()->GetText(), CString(u"k1"));

  CTElementHandle inside = ElementRange::CloneRange(video, 0, Sec(4), Sec(7));
  // The begin is cut 2 s into the clip, so the in-point is 1 s + 2 s = 3 s, and 3 s of length
  // gives an out-point of 6 s. Both edges are new, so neither carries a transition.
  EXPECT_TRUE(ClipTimes(inside.Get(), Sec(4), Sec(7), Sec(3), Sec(6)));
  EXPECT_EQ(inside->GetTransition(0), nullptr);
  EXPECT_EQ(inside->GetTransition(1), nullptr);

  CTElementHandle tail = ElementRange::CloneRange(video, 0, Sec(4), Sec(12));
  // The range ends at 12 s but the clip at 10 s, so the end counts as uncut and keeps its
  // transition.
  EXPECT_TRUE(ClipTimes(tail.Get(), Sec(4), Sec(10), Sec(3), Sec(9)));
  EXPECT_EQ(tail->GetTransition(0), nullptr);
  EXPECT_NE(tail->GetTransition(1), nullptr);

  CTElementHandle head = ElementRange::CloneRange(video, 0, Sec(0), Sec(5));
  EXPECT_TRUE(ClipTimes(head.Get(), Sec(2), Sec(5), Sec(1), Sec(4)));
  EXPECT_NE(head->GetTransition(0), nullptr);
  EXPECT_EQ(head->GetTransition(1), nullptr);
}

TEST_F(ClipTest, CopyTakesPlacementAndNewId) {
  CTMedia* image = Clip(kWideImage, Sec(0), Sec(4), Sec(0), Sec(4));
  ASSERT_NE(image->GetImageProperty(), nullptr);
  ASSERT_NE(image->GetLayerController(), nullptr);
  CImageProperty placed;
  placed.Assign(*image->GetImageProperty());
  image->SetLocked(1);
  CTElementHandle copy = image->Clone();
  EXPECT_NE(copy->GetId(), image->GetId());
  // The name holds the full path, while the file name is its last part.
  EXPECT_EQ(copy->GetName(), CString(u"/media/wide.png"));
  EXPECT_EQ(static_cast<CTMedia*>(copy.Get())->GetFileName(), CString(u"wide.png"));
  EXPECT_TRUE(ClipTimes(copy.Get(), Sec(0), Sec(4), Sec(0), Sec(4)));
  ASSERT_NE(copy->GetImageProperty(), nullptr);
  // Placement is held in a separate object for each clip, so moving the copy's picture leaves the
  // original where it is.
  EXPECT_NE(copy->GetImageProperty(), image->GetImageProperty());
  EXPECT_NE(copy->GetLayerController(), nullptr);
}

TEST_F(ClipTest, MoveGivesALengthlessClipItsDefaultLength) {
  const struct {
    int mediaId;
    CTimeStamp length;
  } cases[] = {{kWideImage, Sec(5)}, {kVideo10, Sec(10)}, {kAudio10, Sec(10)}};
  for (const auto& c : cases) {
    // Begin and end are equal, so the clip has no length until MoveTo gives it one: 5 s for a
    // still, the whole 10 s source for video and audio.
    CTMedia* clip = Clip(c.mediaId, Sec(3), Sec(3), Sec(0), Sec(0));
    clip->MoveTo(Sec(7));
    EXPECT_TRUE(SameTime(clip->GetBegin(), Sec(7)));
    EXPECT_TRUE(SameTime(clip->GetEnd(), CTimeStamp::Add(Sec(7), c.length))) << c.mediaId;
    Remove(clip);
  }

  // A clip shorter than a transition shortens it to its own length.
  CTMedia* image = Clip(kWideImage, Sec(0), Sec(4), Sec(0), Sec(4));
  AddTransition(image, 1, Sec(3));
  // The 3 s transition no longer fits into 2 s, and SetEnd shortens it at once, without a later
  // layout or move.
  image->SetEnd(Sec(2));
  EXPECT_TRUE(SameTime(image->GetTransition(1)->GetDuration(), Sec(2)));
  image->MoveTo(Sec(10));
  EXPECT_TRUE(SameTime(image->GetEnd(), Sec(12)));
  // The transition moves with its clip, so its end is again the clip's end.
  EXPECT_TRUE(SameTime(image->GetTransition(1)->GetEnd(), Sec(12)));
}

namespace {

// One pointer drag, with the times before and after in the same order as for a trim. A distance of
// 12 pixels stands for 1 s, so a dx of -120 asks for 10 s to the left.
struct DragCase {
  const char* what;
  int mediaId;
  CTimeStamp b, e, ib, ie;
  int left;  // 1 the begin edge, 0 the end edge
  int dx;    // pointer movement in pixels (12 per second)
  CTimeStamp wb, we, wib, wie;
};

}  // namespace

TEST_F(ClipTest, DragResizeStopsAtNeighboursAndSourceBounds) {
  const DragCase cases[] = {
      {"video begin at the source start", kVideo10, Sec(5), Sec(9), Sec(0), Sec(4), 1, -24, Sec(5), Sec(9), Sec(0),
       Sec(4)},
      {"audio begin before the first frame", kAudio10, Sec(5), Sec(9), Sec(2), Sec(6), 1, -120, Sec(3), Sec(9), Sec(0),
       Sec(6)},
      {"video begin shorter", kVideo10, Sec(5), Sec(9), Sec(2), Sec(6), 1, 12, Sec(6), Sec(9), Sec(3), Sec(6)},
      {"video end at the source end", kVideo10, Sec(5), Sec(9), Sec(6), Sec(10), 0, 24, Sec(5), Sec(9), Sec(6),
       Sec(10)},
      {"audio end past the last frame", kAudio10, Sec(5), Sec(9), Sec(0), Sec(4), 0, 1200, Sec(5), Sec(15), Sec(0),
       Sec(10)},
      {"audio end onto the begin", kAudio10, Sec(5), Sec(9), Sec(0), Sec(4), 0, -120, Sec(5), Sec(5, 1), Sec(0),
       Sec(0, 1)},
      {"image begin before 0", kWideImage, Sec(1), Sec(9), Sec(0), Sec(8), 1, -120, Sec(0), Sec(9), Sec(0), Sec(8)},
      {"image end of the last clip", kWideImage, Sec(1), Sec(9), Sec(0), Sec(8), 0, 5000000, Sec(1),
       Sec(360000, 30), Sec(0), Sec(360000, 30)},
  };
  // The source stops the drag first for video and audio: with the in-point at 2 s, a begin at 5 s
  // goes back to 3 s at most, and with the out-point at 4 s of 10 s, an end at 9 s stops at 9 s +
  // 6 s = 15 s. A still is bounded by 0 at the begin and, with no next clip, by 360000 s 30 frames
  // at the end, which the huge drag runs into.
  for (const DragCase& c : cases) {
    SCOPED_TRACE(c.what);
    CTMedia* clip = Clip(c.mediaId, c.b, c.e, c.ib, c.ie);
    LayoutAll();
    const RECT r = clip->GetRect();
    // Chooses the dragged edge, which DragResize then reads; it has to be set before the first
    // drag.
    clip->SetResizing(c.left, !c.left, 0);
    // DragResize takes the pointer's position and not a distance, so the movement is added to the
    // edge's own x from the layout.
    clip->DragResize((c.left ? r.left : r.right) + c.dx);
    EXPECT_TRUE(ClipTimes(clip, c.wb, c.we, c.wib, c.wie));
    Remove(clip);
  }
}

TEST_F(ClipTest, DragResizeStopsAtTheNeighboursAndTransitions) {
  Clip(kWideImage, Sec(0), Sec(2), Sec(0), Sec(2));
  CTMedia* image = Clip(kWideImage, Sec(4), Sec(8), Sec(0), Sec(4));
  Clip(kWideImage, Sec(10), Sec(12), Sec(0), Sec(2));
  AddTransition(image, 0, Sec(1));
  AddTransition(image, 1, Sec(1));
  LayoutAll();
  image->SetResizing(1, 0, 0);
  // 120 pixels are 10 s, which would put the begin at -6 s.
  image->DragResize(image->GetRect().left - 120);
  EXPECT_TRUE(SameTime(image->GetBegin(), Sec(2)));  // the previous clip's end
  LayoutAll();
  image->SetResizing(0, 1, 0);
  image->DragResize(image->GetRect().right + 120);
  EXPECT_TRUE(SameTime(image->GetEnd(), Sec(10)));  // the next clip's begin
  // The clip's rectangle changed with the last drag, so layout runs again before the next pointer
  // position is taken from it.
  LayoutAll();
  image->DragResize(image->GetRect().right - 240);
  // The drag asks for 20 s to the left. The two transitions need 1 s each, so the end stops at 2 s
  // + 2 s = 4 s.
  EXPECT_TRUE(SameTime(image->GetEnd(), Sec(4)));  // never shorter than its two transitions
}

TEST_F(ClipTest, ClipWithoutMediaItemNeverReadsIt) {
  // The clip gets an empty media handle, so each call below has to work without a media item. The
  // element handle keeps the clip alive until the track takes it.
  CTElementHandle handle(new CTVideo(track, CRefHandle<CMediaInfo>()));
  auto* video = static_cast<CTVideo*>(handle.Get());
  video->SetBegin(Sec(2));
  video->SetEnd(Sec(6));
  video->SetInternalBegin(Sec(1));
  video->SetInternalEnd(Sec(5));
  track->AddChild(handle);
  EXPECT_EQ(video->GetMediaId(), -1);
  EXPECT_EQ(video->HasAudio(), 0);
  // Without an item the source length is unknown, so the out-point at 5 s counts as the limit and
  // the end cannot grow, neither here nor by the drag of 5 s below.
  video->TrimEdge(0, Sec(9));  // nothing is known past the out-point
  EXPECT_TRUE(ClipTimes(video, Sec(2), Sec(6), Sec(1), Sec(5)));
  LayoutAll();
  video->SetResizing(0, 1, 0);
  video->DragResize(video->GetRect().right + 60);
  EXPECT_TRUE(ClipTimes(video, Sec(2), Sec(6), Sec(1), Sec(5)));
  const RECT thumbnail = video->GetThumbnailRect();
  EXPECT_TRUE(IsRectEmpty(&thumbnail) != 0);
  // The size starts at 1 x 1, so a width of 0 shows that the call really wrote it.
  SIZE size{1, 1};
  video->GetDisplaySize(size);
  EXPECT_EQ(size.cx, 0);
  EXPECT_FALSE(video->GetToolTipText().IsEmpty());
  Json::Value object;
  video->WriteMediaFileJson(object, 1);
  EXPECT_EQ(object["attributesMediaFile"]["size"].asUInt64(), 0u);
  QELVE::QELVECell* cell = QELVE::CreateCell();
  video->FillEngineCell(cell);
  // The media type comes from the kind of clip and not from the item, so the cell is still marked
  // as video.
  EXPECT_EQ(cell->GetCellMedia()->GetMediaType(), 2);
  cell->Release();
}
