/*
 * Checks the geometry, hit testing, positioning, drawing and tooltip texts of the playhead and the
 * two selection handles on the timeline ruler. The fixture puts the shared timeline at a known
 * scale, and the items, built on a test host, turn a time into pixels through it. The host
 * supplies the scroll offset and visible area, which some tests change midway. Expected pixels
 * therefore follow from the scale: 2 s at 12 pixels per second is x 24.
 */
#include <gtest/gtest.h>

#include "TimelineSelectionLeftItem.h"
#include "TimelineSelectionRightItem.h"
#include "TimelineTestSupport.h"

namespace {

class RulerHandlesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    InitSkinColors();
    TimelineAt(96, 25);  // 12 pixels per second
  }
  // The timeline is a singleton that outlives the fixture, and a test may leave it at another
  // step. The host is a member, so its scroll and visible area start afresh with each test.
  void TearDown() override { CTimeline::ReleaseInstance(); }
  CTimelineTestHost host;
};

TEST_F(RulerHandlesTest, IconsLieAroundTheLine) {
  // The start icon ends on the line's column (right edge 25, exclusive) and the end icon begins on
  // it (left 24), so both cover column 24. The playhead takes half the icon width, rounded down,
  // on both sides of that column: 24 - 5 = 19 to 24 + 5 + 1 = 30, which is why widths 10 and 11
  // share one rectangle.
  struct Row {
    int iconWidth;
    RECT playhead, start, end;
  };
  // Handle at 2 s (x 24), icons 8 high.
  const Row rows[] = {
      {11, {19, 0, 30, 8}, {14, 0, 25, 8}, {24, 0, 35, 8}},
      {10, {19, 0, 30, 8}, {15, 0, 25, 8}, {24, 0, 34, 8}},
  };
  for (const Row& r : rows) {
    CTimelineIconSize a(GetSkinImageTimelinePlayhead(), r.iconWidth, 8);
    CTimelineIconSize b(GetSkinImageTimelineLeft(), r.iconWidth, 8);
    CTimelineIconSize c(GetSkinImageTimelineRight(), r.iconWidth, 8);
    CTimelinePlayheadItem playhead(&host);
    CTimelineSelectionLeftItem start(&host);
    CTimelineSelectionRightItem end(&host);
    RECT got;
    // The casts give the list one element type; without them it could not be deduced from three
    // different pointers.
    for (CTimelineToolItemBase* item : {static_cast<CTimelineToolItemBase*>(&playhead),
                                        static_cast<CTimelineToolItemBase*>(&start), static_cast<CTimelineToolItemBase*>(&end)})
      item->SetTime(CTimeStamp(2, 0, 30));
    playhead.GetRect(got);
    EXPECT_TRUE(EqualRect(&got, &r.playhead)) << r.iconWidth << ": " << got.left << ".." << got.right;
    start.GetRect(got);
    EXPECT_TRUE(EqualRect(&got, &r.start)) << r.iconWidth << ": " << got.left << ".." << got.right;
    end.GetRect(got);
    EXPECT_TRUE(EqualRect(&got, &r.end)) << r.iconWidth << ": " << got.left << ".." << got.right;
  }
}

TEST_F(RulerHandlesTest, HitTestRecordsTheGrabOffset) {
  CTimelineIconSize a(GetSkinImageTimelinePlayhead(), 11, 8);
  CTimelineIconSize b(GetSkinImageTimelineLeft(), 11, 8);
  CTimelineIconSize c(GetSkinImageTimelineRight(), 11, 8);
  CTimelinePlayheadItem playhead(&host);
  CTimelineSelectionLeftItem start(&host);
  CTimelineSelectionRightItem end(&host);
  playhead.SetTime(CTimeStamp(2, 0, 30));
  start.SetTime(CTimeStamp(2, 0, 30));
  end.SetTime(CTimeStamp(2, 0, 30));
  EXPECT_TRUE(start.HitTest(POINT{23, 3}));
  // The start handle counts leftwards from its line, 24 - 23 = 1, while the end handle and the
  // playhead count rightwards: 27 - 24 = 3 and 22 - 24 = -2.
  EXPECT_EQ(start.GetGrabOffset(), 1);
  EXPECT_TRUE(end.HitTest(POINT{27, 3}));
  EXPECT_EQ(end.GetGrabOffset(), 3);
  EXPECT_TRUE(playhead.HitTest(POINT{22, 3}));
  EXPECT_EQ(playhead.GetGrabOffset(), -2);
  // y 9 lies below the 8-pixel icon, and a miss also resets the offset left by the previous hit.
  EXPECT_FALSE(playhead.HitTest(POINT{22, 9}));
  EXPECT_EQ(playhead.GetGrabOffset(), 0);
}

TEST_F(RulerHandlesTest, PositionAndScroll) {
  CTimelinePlayheadItem playhead(&host);
  host.scrollX = 30;
  playhead.SetTime(CTimeStamp(5, 0, 30));
  EXPECT_EQ(playhead.GetAbsoluteX(), 60);
  EXPECT_EQ(playhead.GetX(), 30);
  playhead.SetPosition(42);  // absolute 72: 6 s
  EXPECT_TRUE(IsSameTimeStamp(playhead.GetTime(), CTimeStamp(6, 0, 30)));
  // Absolute -50 + 30 = -20 is clamped to 0 along with the time, but GetX keeps the requested -50
  // rather than 0 - 30.
  playhead.SetPosition(-50);  // left of time 0
  EXPECT_EQ(playhead.GetAbsoluteX(), 0);
  EXPECT_EQ(playhead.GetX(), -50);
  EXPECT_TRUE(IsSameTimeStamp(playhead.GetTime(), CTimeStamp(0, 0, 30)));
  host.scrollX = 0;
  playhead.SetTime(CTimeStamp(5, 0, 30));
  TimelineAt(96, 26);
  // The time stays at 5 s and the pixel position is worked out again from it: 14 pixels per second
  // now, so 70 instead of 60.
  playhead.UpdatePosition();
  EXPECT_EQ(playhead.GetAbsoluteX(), 70);
}

TEST_F(RulerHandlesTest, LinesAreDrawnInTheirColoursAlsoBelowTheIcon) {
  CTimelineIconSize a(GetSkinImageTimelinePlayhead(), 11, 8);
  CTimelineIconSize b(GetSkinImageTimelineLeft(), 11, 8);
  CTimelinePlayheadItem playhead(&host);
  CTimelineSelectionLeftItem start(&host);
  playhead.SetTime(CTimeStamp(2, 0, 30));  // x 24
  start.SetTime(CTimeStamp(3, 0, 30));     // x 36
  // A strip of the track area that holds no icon.
  const RECT strip{10, 100, 60, 140};
  // The canvas has the strip's size and its origin stands for the strip's corner, so timeline x 24
  // is canvas column 24 - 10.
  CTimelineCanvas canvas(50, 40, 0);
  playhead.Draw(&canvas.dc, strip);
  start.Draw(&canvas.dc, strip);
  EXPECT_EQ(canvas.At(24 - 10, 0), GetSkinColorTimelineHandle());
  EXPECT_EQ(canvas.At(24 - 10, 39), GetSkinColorTimelineHandle());
  // Black on both sides shows that the line is a single column wide.
  EXPECT_EQ(canvas.At(23 - 10, 20), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(25 - 10, 20), RGB(0, 0, 0));
  EXPECT_EQ(canvas.At(36 - 10, 20), GetSkinColor76());
  // With the icon in the update area the line starts below the icon.
  CTimelineCanvas top(50, 40, 0);
  playhead.Draw(&top.dc, RECT{0, 0, 50, 40});
  EXPECT_EQ(top.At(24, 8), GetSkinColorTimelineHandle());
  EXPECT_EQ(top.At(24, 39), GetSkinColorTimelineHandle());
  // A strip right of the visible area's bottom gets nothing.
  host.visible = RECT{0, 0, 400, 50};
  CTimelineCanvas below(50, 40, 0);
  playhead.Draw(&below.dc, RECT{0, 60, 50, 100});
  // Canvas row 10 is y 70, past the visible bottom at 50.
  EXPECT_EQ(below.At(24, 10), RGB(0, 0, 0));
}

TEST_F(RulerHandlesTest, ToolTipTexts) {
  CTimelinePlayheadItem playhead(&host);
  CTimelineSelectionLeftItem start(&host);
  CTimelineSelectionRightItem end(&host);
  start.SetTime(CTimeStamp(65, 3, 30));
  end.SetTime(CTimeStamp(70, 0, 30));
  CString text;
  // The duration is the caller's argument; 4 s 27 f matches the distance from 65 s 3 f to 70 s at
  // 30 frames per second.
  EXPECT_EQ(CString(start.GetToolTipText(text, CTimeStamp(4, 27, 30))),
            CString(u"Selection start:  0:01:05;03\nDuration:  0:00:04;27"));
  EXPECT_EQ(CString(end.GetToolTipText(text, CTimeStamp(4, 27, 30))),
            CString(u"Selection end:  0:01:10;00\nDuration:  0:00:04;27"));
  EXPECT_TRUE(playhead.GetToolTipText(text, CTimeStamp(1, 0, 30)).IsEmpty());
}

}  // namespace
