#include <gtest/gtest.h>

#include <memory>

#include "AlignmentManager.h"
#include "TimelineTestSupport.h"

namespace {

// At step 49 of the 96 dpi class one frame is 11 pixels; at step 40 one frame is 10/3 pixels.
class SnappingTest : public ::testing::Test {
 protected:
  void SetUp() override { TimelineAt(96, 40); }
  void TearDown() override {
    CTimeline::ReleaseInstance();
    CDpiScale::OverrideDpi(96, 96);
  }
  // An element whose rectangle follows its times at the current step.
  std::unique_ptr<CTimelineTestElement> Element(int id, CTimeStamp b, CTimeStamp e) {
    const CTimelineUnit* u = CTimeline::GetInstance()->GetCurrentUnit();
    return std::make_unique<CTimelineTestElement>(id, b, e, static_cast<int>(u->TimeToPixels(b)),
                                                  static_cast<int>(u->TimeToPixels(e)));
  }
  void AddEdges(CAlignmentManager& m, CTimelineTestElement* e) {
    m.Add(new CAlignment(e, 1, 0, e->rect.left, e->begin));
    m.Add(new CAlignment(e, 0, 0, e->rect.right, e->end));
  }
  // The time x pixels after t at the current step (rate 30).
  static CTimeStamp After(const CTimeStamp& t, int frames) { return CTimeStamp::Add(t, CTimeStamp::FromFrames(frames)); }
};

TEST_F(SnappingTest, ReachIsTwelveScaledPixelsStrictly) {
  struct Row {
    int dpi;
    uint32_t step;
    int frames;  // distance of the proposed begin from the point
    bool snaps;
  };
  // Step 40 (96 dpi): 10 pixels per 3 frames; step 49: 11 pixels per frame (96), 17 (144).
  const Row rows[] = {{96, 49, 1, true}, {96, 40, 3, true}, {96, 40, 4, false}, {144, 49, 1, true}, {144, 49, 2, false}};
  for (const Row& r : rows) {
    TimelineAt(r.dpi, r.step);
    EXPECT_EQ(CAlignmentManager::GetThreshold(), r.dpi == 96 ? 12 : 18);
    CAlignmentManager m;
    m.Add(new CAlignment(nullptr, 1, 1, 0, CTimeStamp(10, 0, 30)));
    auto moved = Element(1, CTimeStamp(0, 0, 30), CTimeStamp(2, 0, 30));
    CTimeStamp delta;
    int32_t direction = 0;
    EXPECT_EQ(m.SnapMovedElements({moved.get()}, {After(CTimeStamp(10, 0, 30), r.frames)}, 0, delta, direction), 1);
    EXPECT_EQ(m.GetPoints()[0]->m_bHighlighted != 0, r.snaps) << r.dpi << " " << r.step << " " << r.frames;
    if (r.snaps) {
      EXPECT_EQ(direction, 1);
      EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, r.frames, 30)));
    }
  }
}

TEST_F(SnappingTest, FreeMoveTakesTheNearestEdgeAndSkipsOwnAndDraggedEdges) {
  CAlignmentManager m;
  auto other = Element(2, CTimeStamp(10, 0, 30), CTimeStamp(12, 0, 30));
  auto dragged = Element(3, CTimeStamp(20, 0, 30), CTimeStamp(22, 0, 30));
  dragged->dragging = true;
  auto moved = Element(1, CTimeStamp(0, 0, 30), CTimeStamp(2, 0, 30));
  AddEdges(m, moved.get());
  AddEdges(m, other.get());
  AddEdges(m, dragged.get());
  m.Add(new CAlignment(nullptr, 1, 1, 0, CTimeStamp(7, 27, 30)));  // the playhead
  CTimeStamp delta;
  int32_t direction = 0;
  // End at 9 s 29 f: one frame before the other element's begin; the playhead is 2 frames after
  // the begin 7 s 29 f.
  m.SnapMovedElements({moved.get()}, {CTimeStamp(7, 29, 30)}, 0, delta, direction);
  EXPECT_EQ(direction, 0);
  EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, 1, 30)));
  EXPECT_TRUE(m.GetPoints()[2]->m_bHighlighted);
  // Near the dragged element's edges and its own old place only: nothing in reach but its own.
  m.SnapMovedElements({moved.get()}, {CTimeStamp(20, 1, 30)}, 0, delta, direction);
  EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, 0, 30)));
  m.SnapMovedElements({moved.get()}, {CTimeStamp(0, 1, 30)}, 0, delta, direction);
  EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, 0, 30)));
  // Ctrl: the same result, nothing highlighted.
  m.SnapMovedElements({moved.get()}, {CTimeStamp(7, 29, 30)}, CAlignmentManager::ControlKeyFlag, delta, direction);
  EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, 1, 30)));
  for (const auto& p : m.GetPoints()) EXPECT_FALSE(p->m_bHighlighted);
}

TEST_F(SnappingTest, DockedBlockStaysUntilPulledTwelvePixelsAway) {
  CAlignmentManager m;
  auto other = Element(2, CTimeStamp(10, 0, 30), CTimeStamp(12, 0, 30));
  auto moved = Element(1, CTimeStamp(12, 0, 30), CTimeStamp(14, 0, 30));
  moved->dragging = true;
  AddEdges(m, other.get());
  AddEdges(m, moved.get());
  m.RecordDocks({moved.get()});
  ASSERT_EQ(m.GetDocks().size(), 1u);
  CTimeStamp delta;
  int32_t direction = 0;
  EXPECT_EQ(m.SnapMovedElements({moved.get()}, {CTimeStamp(12, 3, 30)}, 0, delta, direction), 0);  // 10 px
  EXPECT_TRUE(m.GetPoints()[1]->m_bHighlighted);
  EXPECT_EQ(m.SnapMovedElements({moved.get()}, {CTimeStamp(12, 4, 30)}, 0, delta, direction), 1);  // 13 px
  EXPECT_TRUE(m.GetDocks().empty());
  EXPECT_TRUE(IsSameTimeStamp(delta, CTimeStamp(0, 0, 30)));
  // A dock of the same point and element is refused.
  m.RecordDocks({moved.get()});
  auto* twice = new CMoveDock(m.GetDocks()[0]->m_pPoint, moved.get(), 1);
  EXPECT_FALSE(m.AddDock(twice));
  delete twice;
}

TEST_F(SnappingTest, RangeSnapsOneEndAndHoldsIt) {
  CAlignmentManager m;
  auto other = Element(2, CTimeStamp(10, 0, 30), CTimeStamp(12, 0, 30));
  AddEdges(m, other.get());
  CTimeStamp begin(12, 2, 30), end(15, 0, 30);
  int32_t stuck = 1;
  m.FindRangeSnapPoints(begin, end);
  m.SnapRange(begin, end, stuck);
  EXPECT_EQ(stuck, 0);
  EXPECT_TRUE(IsSameTimeStamp(begin, CTimeStamp(12, 0, 30)));
  EXPECT_TRUE(IsSameTimeStamp(end, CTimeStamp(15, 0, 30)));
  // Now held on the point: a small pull keeps it stuck.
  m.FindRangeSnapPoints(begin, end);
  CTimeStamp pulledBegin(12, 3, 30), pulledEnd(15, 3, 30);
  m.SnapRange(pulledBegin, pulledEnd, stuck);
  EXPECT_EQ(stuck, 1);
}

TEST_F(SnappingTest, ResizedEdgeSnapsAndIsHeld) {
  CAlignmentManager m;
  auto other = Element(2, CTimeStamp(10, 0, 30), CTimeStamp(12, 0, 30));
  auto resized = Element(1, CTimeStamp(0, 0, 30), CTimeStamp(9, 27, 30));
  AddEdges(m, other.get());
  AddEdges(m, resized.get());
  m.FindResizeSnapPoint(resized.get());
  EXPECT_EQ(m.GetResizePoint(), nullptr);
  m.BeginResize(resized.get());
  m.SnapResizedEdge(resized.get());  // the end 3 frames (10 px) before 10 s
  EXPECT_TRUE(IsSameTimeStamp(resized->end, CTimeStamp(10, 0, 30)));
  ASSERT_NE(m.GetResizePoint(), nullptr);
  // A step of 2 frames away is undone: the edge stays on the point.
  m.BeginResize(resized.get());
  resized->end = CTimeStamp(10, 2, 30);
  m.SnapResizedEdge(resized.get());
  EXPECT_TRUE(IsSameTimeStamp(resized->end, CTimeStamp(10, 0, 30)));
  // The element's own begin never attracts its end.
  auto lone = Element(3, CTimeStamp(0, 0, 30), CTimeStamp(0, 2, 30));
  CAlignmentManager own;
  AddEdges(own, lone.get());
  own.SnapResizedEdge(lone.get());
  EXPECT_TRUE(IsSameTimeStamp(lone->end, CTimeStamp(0, 2, 30)));
}

TEST_F(SnappingTest, NextAndPreviousElementStart) {
  CAlignmentManager m;
  auto a = Element(1, CTimeStamp(2, 0, 30), CTimeStamp(4, 0, 30));
  auto b = Element(2, CTimeStamp(6, 0, 30), CTimeStamp(8, 0, 30));
  AddEdges(m, a.get());
  AddEdges(m, b.get());
  m.Add(new CAlignment(nullptr, 1, 1, 0, CTimeStamp(5, 0, 30)));  // a handle never counts
  const CTimeStamp end(8, 0, 30);
  struct Row {
    CTimeStamp from, next, previous;
  };
  const Row rows[] = {
      {{0, 0, 30}, {2, 0, 30}, {0, 0, 30}},
      {{2, 0, 30}, {6, 0, 30}, {0, 0, 30}},
      {{3, 0, 30}, {6, 0, 30}, {2, 0, 30}},
      {{6, 0, 30}, {8, 0, 30}, {2, 0, 30}},
      {{9, 0, 30}, {8, 0, 30}, {6, 0, 30}},
  };
  for (const Row& r : rows) {
    CTimeStamp out;
    m.FindNextElementStart(r.from, out, end);
    EXPECT_TRUE(IsSameTimeStamp(out, r.next)) << r.from.seconds;
    m.FindPreviousElementStart(r.from, out);
    EXPECT_TRUE(IsSameTimeStamp(out, r.previous)) << r.from.seconds;
  }
}

TEST_F(SnappingTest, HighlightsAreTwoAccentColumns) {
  InitSkinColors();
  CAlignmentManager m;
  m.Add(new CAlignment(nullptr, 1, 1, 30, CTimeStamp(1, 0, 30)));
  m.GetPoints()[0]->m_bHighlighted = 1;
  CTimelineCanvas canvas(40, 10, 0);
  m.DrawHighlights(&canvas.dc, RECT{0, 0, 40, 10}, 5);
  EXPECT_EQ(canvas.At(25, 5), GetSkinColorAccent());
  EXPECT_EQ(canvas.At(24, 5), GetSkinColorAccent());
  EXPECT_EQ(canvas.At(26, 5), RGB(0, 0, 0));
}

}  // namespace
