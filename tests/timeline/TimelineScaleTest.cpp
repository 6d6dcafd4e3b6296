/*
 * Checks how the timeline scale turns a DPI and a zoom step into pixel spacings, and how those
 * spacings drive time conversion, frame snapping, playhead shifts and the drawn ruler. A test gets
 * its scale from TimelineAt, which releases the shared instance, overrides the DPI and rebuilds
 * the zoom table. The DPI must therefore be set before the table is built, and a scale must be
 * fetched again for each DPI. Expected values are literal pixels, so they change whenever the zoom
 * table does.
 */
#include <gtest/gtest.h>

#include "TimelineTestSupport.h"
#include "UpdateNotificationData.h"

namespace {

class TimelineScaleTest : public ::testing::Test {
 protected:
  // The instance and the DPI are global to the process, so both are put back, or the next test
  // would start from the last DPI used here.
  void TearDown() override {
    CTimeline::ReleaseInstance();
    CDpiScale::OverrideDpi(96, 96);
  }
};

TEST_F(TimelineScaleTest, DpiStepChoosesTheSpacingClass) {
  struct Row {
    int dpi;
    int minorAtStep0;
    int minorAtStep49;
  };
  // The DPI values sit on both sides of a class boundary: 119 still gets the 40 pixel spacing of
  // 96, while 120 moves to 50. From 192 up the spacing stays at 80.
  const Row rows[] = {{96, 40, 11}, {119, 40, 11}, {120, 50, 14}, {168, 60, 17}, {192, 80, 22}, {240, 80, 22}};
  for (const Row& r : rows) {
    CTimeline* t = TimelineAt(r.dpi, 0);
    EXPECT_EQ(t->GetUnit(0)->GetMinorSpacing(), r.minorAtStep0) << r.dpi;
    EXPECT_EQ(t->GetUnit(49)->GetMinorSpacing(), r.minorAtStep49) << r.dpi;
    EXPECT_EQ(t->GetZoomLimitUnit(TRUE), t->GetUnit(0));
    EXPECT_EQ(t->GetZoomLimitUnit(FALSE), t->GetUnit(49));
    EXPECT_EQ(t->GetUnit(50), nullptr);
  }
}

TEST_F(TimelineScaleTest, EveryStepAtEveryDpiConvertsSecondsAndBack) {
  for (int dpi : {96, 120, 144, 192}) {
    CTimeline* t = TimelineAt(dpi, 0);
    for (uint32_t step = 0; step < CTimeline::ZoomStepCount; ++step) {
      const CTimelineUnit* u = t->GetUnit(step);
      ASSERT_NE(u, nullptr);
      // A major tick is a whole number of minor ticks.
      EXPECT_EQ(u->GetMajorSpacing() % u->GetMinorSpacing(), 0) << dpi << " " << step;
      // Pixels and frames must divide a major interval into the same number of ticks. Step 45 at
      // 96 DPI, for instance, has 105 pixels over 7, which is 15 ticks.
      EXPECT_EQ(u->GetMajorSpacing() / u->GetMinorSpacing(), static_cast<int>(u->GetMajorFrames() / u->GetMinorFrames()));
      // One major interval spans exactly one tile.
      const CTimeStamp major = CTimeStamp::FromFrames(static_cast<int32_t>(u->GetMajorFrames()));
      EXPECT_EQ(u->TimeToPixels(major), u->GetMajorSpacing()) << dpi << " " << step;
      CTimeStamp back;
      u->PixelsToTime(back, u->GetMajorSpacing(), 0);
      EXPECT_TRUE(IsSameTimeStamp(back, major)) << dpi << " " << step;
    }
  }
}

TEST_F(TimelineScaleTest, ConversionsAtStep25Of96Dpi) {
  // One second is 12 pixels at this step, so a single frame at 30 per second is 0.4 pixel and
  // truncates to 0.
  const CTimelineUnit* u = TimelineAt(96, 25)->GetCurrentUnit();
  struct Row {
    CTimeStamp time;
    int64_t x;
  };
  const Row rows[] = {
      {{1, 0, 30}, 12}, {{0, 1, 30}, 0}, {{10, 0, 30}, 120}, {{0, 15, 30}, 6},
      // Another rate is counted in 30ths first: 15 of 25 frames is 0.6 s.
      {{1, 0, 25}, 12}, {{0, 15, 25}, 7},
  };
  for (const Row& r : rows) EXPECT_EQ(u->TimeToPixels(r.time), r.x) << r.time.seconds << "+" << r.time.frame;
  CTimeStamp t;
  u->PixelsToTime(t, 12, 0);
  EXPECT_TRUE(IsSameTimeStamp(t, CTimeStamp(1, 0, 30)));
  // The last argument adds frames: 12 pixels give 1 s, and 45 frames add 1.5 s, which makes 2 s
  // and 15 frames.
  u->PixelsToTime(t, 12, 45);
  EXPECT_TRUE(IsSameTimeStamp(t, CTimeStamp(2, 15, 30)));
  u->PixelsToTime(t, -40, 0);  // left of time 0
  EXPECT_TRUE(IsSameTimeStamp(t, CTimeStamp(0, 0, 30)));
}

TEST_F(TimelineScaleTest, FrameNarrowStepsPerDpiClass) {
  struct Row {
    int dpi;
    uint32_t lastNarrow;
  };
  for (const Row& r : {Row{96, 29}, Row{120, 28}, Row{144, 28}, Row{192, 26}}) {
    CTimeline* t = TimelineAt(r.dpi, 0);
    for (uint32_t step = 0; step < CTimeline::ZoomStepCount; ++step)
      EXPECT_EQ(t->GetUnit(step)->IsFrameNarrow() != 0, step <= r.lastNarrow) << r.dpi << " " << step;
  }
}

// Snapping rounds to the nearest frame edge where frames are wide: 5 falls back to 0 and 6 goes up
// to 11. At step 29, the last narrow one for 96 DPI, x comes back unchanged.
TEST_F(TimelineScaleTest, SnapToFrame) {
  CTimeline* t = TimelineAt(96, 49);  // 11 pixels per frame
  struct Row {
    int32_t x, snapped;
  };
  for (const Row& r : {Row{0, 0}, Row{5, 0}, Row{6, 11}, Row{16, 11}, Row{17, 22}, Row{22, 22}})
    EXPECT_EQ(t->SnapToFrame(r.x), r.snapped) << r.x;
  t->SetZoomLevel(29);
  EXPECT_EQ(t->SnapToFrame(17), 17);
  t->SetZoomLevel(0);
  EXPECT_EQ(t->SnapToFrame(3), 3);
}

class CTimelineZoomObserver : public CObserver {
 public:
  void Update(CObservable*, CUpdateNotificationData* data) override {
    kinds.push_back(data->m_nKind);
    shifts.push_back(data->m_nValue);
  }
  std::vector<int> kinds, shifts;
};

TEST_F(TimelineScaleTest, ZoomChangeReportsThePlayheadShift) {
  CTimeline* t = TimelineAt(96, 25);
  CTimelineTestHost host;
  CTimelinePlayheadItem playhead(&host);
  host.playhead = &playhead;
  // The scale reaches the playhead through its host, so without this call there would be no handle
  // to measure the shift from.
  t->SetHost(&host);
  playhead.SetTime(CTimeStamp(10, 0, 30));
  EXPECT_EQ(playhead.GetAbsoluteX(), 120);
  CTimelineZoomObserver observer;
  t->Attach(&observer);
  t->SetZoomLevel(26);
  // Setting the current step again still notifies, and reports the same shift because the handle
  // has not moved from 120.
  t->SetZoomLevel(26);
  EXPECT_EQ(observer.kinds, (std::vector<int>(2, CUpdateNotificationData::ZoomChanged)));
  // The handle itself is placed again by the view; until then the shift is measured from 120.
  EXPECT_EQ(observer.shifts, (std::vector<int>{140 - 120, 140 - 120}));
  playhead.UpdatePosition();
  t->SetZoomLevel(26);
  EXPECT_EQ(observer.shifts.back(), 0);
  // The host lives on this test's stack while the scale lasts until TearDown, so the link is cut
  // first.
  t->SetHost(nullptr);
}

TEST_F(TimelineScaleTest, RulerTicksAndTilesFollowTheStep) {
  InitSkinColors();
  CTimeline* t = TimelineAt(96, 45);  // 15 minor ticks of 7 pixels: tiles 105 wide
  CTimelineCanvas reference(1, 1, 0);
  // The tick tiles must be built before DrawRuler. The 1 x 1 canvas only supplies a device context
  // for that.
  t->BuildRulerBitmaps(&reference.dc);
  CTimelineTestHost host;
  t->SetHost(&host);
  CTimelineCanvas canvas(230, 46, RGB(1, 2, 3));
  // The band starts at y 16, so the rows checked below are written as 16 plus the depth inside the
  // ruler.
  const RECT band{0, 16, 230, 46};
  const RECT update{0, 0, 230, 46};
  t->DrawRuler(&canvas.dc, update, band);
  const COLORREF bk = GetSkinColor71();
  const COLORREF tick = GetSkinColor72();
  // Full tick at each tile start, medium (12) at the sixth tick, short (8) elsewhere.
  EXPECT_EQ(canvas.At(0, 16 + 17), tick);
  EXPECT_EQ(canvas.At(105, 16 + 17), tick);
  // The sixth tick is at 5 * 7 = 35. A tick of length 12 fills rows 0 to 11, so row 12 is
  // background again.
  EXPECT_EQ(canvas.At(35, 16 + 11), tick);
  EXPECT_EQ(canvas.At(35, 16 + 12), bk);
  EXPECT_EQ(canvas.At(7, 16 + 7), tick);
  EXPECT_EQ(canvas.At(7, 16 + 8), bk);
  EXPECT_EQ(canvas.At(70, 16 + 8), bk);  // the eleventh tick is short
  EXPECT_EQ(canvas.At(3, 16 + 2), bk);
  EXPECT_EQ(canvas.At(3, 5), RGB(1, 2, 3));  // above the band nothing is drawn

  // Scrolled by 100: the second tile starts at client x 5.
  host.scrollX = 100;
  CTimelineCanvas scrolled(60, 46, RGB(1, 2, 3));
  t->DrawRuler(&scrolled.dc, RECT{0, 0, 60, 46}, band);
  // The tile that starts at 105 is drawn at 105 - 100 = 5.
  EXPECT_EQ(scrolled.At(5, 16 + 17), tick);
  EXPECT_EQ(scrolled.At(4, 16 + 17), bk);
  t->SetHost(nullptr);
}

TEST_F(TimelineScaleTest, MediumTickOfEvenCountsIsInTheMiddle) {
  InitSkinColors();
  CTimeline* t = TimelineAt(96, 10);  // 6 ticks of 20 pixels
  CTimelineCanvas reference(1, 1, 0);
  t->BuildRulerBitmaps(&reference.dc);
  CTimelineCanvas canvas(120, 46, 0);
  t->DrawRuler(&canvas.dc, RECT{0, 0, 120, 46}, RECT{0, 16, 120, 46});
  // With six ticks the medium one is at index 3, x 60. The tick at 40 is short: it is drawn at row
  // 7 but gone by row 11.
  EXPECT_EQ(canvas.At(60, 16 + 11), GetSkinColor72());
  EXPECT_EQ(canvas.At(40, 16 + 11), GetSkinColor71());
  EXPECT_EQ(canvas.At(40, 16 + 7), GetSkinColor72());
}

}  // namespace
