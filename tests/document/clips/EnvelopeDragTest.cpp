// Dragging a sound clip's volume envelope: the limits of a point drag, the segment drag, and the
// undoable command each finished drag becomes through the document's command sink.
#include <memory>

#include "ClipTestSupport.h"
#include "DocumentCommandSink.h"
#include "SkinLoader.h"
#include "ToolTipDlg.h"
#include "UndoManager.h"
#include "Viewer.h"

namespace {

class EnvelopeDragTest : public ClipTest {
 protected:
  void SetUp() override {
    ClipTest::SetUp();
    CUndoManager::DestroyInstance();
    CDocumentCommandSink::Register(m_app);
    audio = static_cast<CTAudio*>(Clip(kAudio10, Sec(0), Sec(10), Sec(0), Sec(10)));
    line = audio->GetVolumeLine();
    ASSERT_NE(line, nullptr);
    AddPoint(Sec(3), 80);
    AddPoint(Sec(5), 50);
    doc->SetAllTrackHeights(104);  // clips 100 pixels high
    LayoutAll();
    audio->LayoutVolumeLine();
    audio->SetSelected(1);
  }
  void TearDown() override {
    m_app.Clear(AppEditCommandSink);
    CUndoManager::DestroyInstance();
    ClipTest::TearDown();
  }
  void AddPoint(CTimeStamp time, int percent) {
    line->AddPoint(CAudioControlPointHandle(new CAudioControlPoint(time, percent, 0)));
    audio->LayoutVolumeLine();
  }
  CAudioControlPointHandle Point(size_t index) {
    CAudioControlPointList points;
    line->GetPoints(points);
    return index < points.size() ? points[index] : CAudioControlPointHandle();
  }
  // The timeline position of a source time at a height in the clip.
  POINT At(CTimeStamp sourceTime, int y) {
    const RECT r = audio->GetRect();
    const auto x = static_cast<LONG>(CTimeline::GetInstance()->GetCurrentUnit()->TimeToPixels(sourceTime));
    return POINT{r.left + x - audio->GetInternalBeginX(), r.top + y};
  }
  POINT AtPoint(size_t index) { return At(Point(index)->GetTime(), Point(index)->GetPosition().y); }
  int Height() { return audio->GetRect().bottom - audio->GetRect().top; }
  int32_t Undos() { return CUndoManager::GetInstance()->GetUndoCount(); }

  CTAudio* audio = nullptr;
  CAudioControlLine* line = nullptr;
};

}  // namespace

TEST_F(EnvelopeDragTest, APointStaysBetweenItsNeighboursAndInsideTheSource) {
  struct Case {
    size_t index;
    CTimeStamp to;
    CTimeStamp want;
  } cases[] = {
      {1, Sec(0), Sec(0, 1)},   // left: one frame after the first point
      {1, Sec(7), Sec(4, 29)},  // right: one frame before the next
      {2, Sec(20), Sec(9, 29)},  // the last point: one frame before the end of the media
      {2, Sec(1), Sec(3, 1)},
  };
  for (const Case& c : cases) {
    const CTimeStamp before = Point(c.index)->GetTime();
    ASSERT_EQ(audio->OnLButtonDown(0, AtPoint(c.index)), 1);
    EXPECT_EQ(audio->IsDraggingControlPoint(), 1);
    line->DragControlPoint(At(c.to, 0));
    EXPECT_TRUE(SameTime(Point(c.index)->GetTime(), c.want)) << c.index;
    EXPECT_EQ(Point(c.index)->GetPercent(), 500) << "the top of the clip";
    audio->EndControlPointDrag();
    EXPECT_EQ(audio->IsDraggingControlPoint(), 0);
    CUndoManager::GetInstance()->Undo();
    EXPECT_TRUE(SameTime(Point(c.index)->GetTime(), before)) << c.index;
    CUndoManager::GetInstance()->Redo();
    EXPECT_TRUE(SameTime(Point(c.index)->GetTime(), c.want)) << c.index;
    CUndoManager::GetInstance()->Undo();
  }
}

TEST_F(EnvelopeDragTest, ATrimmedClipKeepsItsLastPointInsideItsSource) {
  audio->SetInternalEnd(Sec(6));
  audio->SetEnd(Sec(6));
  LayoutAll();
  audio->LayoutVolumeLine();
  ASSERT_EQ(audio->OnLButtonDown(0, AtPoint(2)), 1);
  line->DragControlPoint(At(Sec(9), 0));
  EXPECT_TRUE(SameTime(Point(2)->GetTime(), Sec(6)));
}

TEST_F(EnvelopeDragTest, TheFirstPointMovesInVolumeOnly) {
  const int h = Height();
  struct Case {
    int y;
    int percent;
  } cases[] = {{0, 500}, {h * 2 / 10, 300}, {h * 4 / 10, 100}, {h, 0}, {h + 40, 0}, {-40, 500}};
  for (const Case& c : cases) {
    ASSERT_EQ(audio->OnLButtonDown(0, AtPoint(0)), 1);
    line->DragControlPoint(At(Sec(2), c.y));
    EXPECT_TRUE(SameTime(Point(0)->GetTime(), Sec(0)));
    EXPECT_EQ(Point(0)->GetPercent(), c.percent) << c.y;
    audio->EndControlPointDrag();
  }
}

TEST_F(EnvelopeDragTest, APressWithoutMovementIssuesNoCommand) {
  ASSERT_EQ(audio->OnLButtonDown(0, AtPoint(1)), 1);
  audio->EndControlPointDrag();
  EXPECT_EQ(Undos(), 0);
  // The line grabbed and let go.
  ASSERT_EQ(audio->OnLButtonDown(0, At(Sec(4), line->PercentToY(line->GetVolumeAt(Sec(4))))), 1);
  audio->EndControlPointDrag();
  EXPECT_EQ(Undos(), 0);
  audio->SetSelected(0);
  EXPECT_EQ(audio->HitControlPoint(AtPoint(1)), 0) << "an unselected clip grabs nothing";
}

TEST_F(EnvelopeDragTest, ASegmentMovesBothPointsUntilOneReachesTheLimit) {
  // Between 80 % and 50 %: at 4 s the line stands at 65 %. Down by 60 % stops when the lower
  // point reaches 0 %.
  const int yLine = line->PercentToY(line->GetVolumeAt(Sec(4)));
  ASSERT_EQ(audio->OnLButtonDown(0, At(Sec(4), yLine)), 1);
  EXPECT_EQ(audio->IsDraggingVolumeLine(), 1);
  line->DragLine(At(Sec(4), line->PercentToY(line->GetVolumeAt(Sec(4)) - 60)));
  EXPECT_EQ(Point(1)->GetPercent(), 30);
  EXPECT_EQ(Point(2)->GetPercent(), 0);
  audio->EndControlPointDrag();
  EXPECT_EQ(Undos(), 1);
  CUndoManager::GetInstance()->Undo();
  EXPECT_EQ(Point(1)->GetPercent(), 80);
  EXPECT_EQ(Point(2)->GetPercent(), 50);
  CUndoManager::GetInstance()->Redo();
  EXPECT_EQ(Point(1)->GetPercent(), 30);
  EXPECT_EQ(Point(2)->GetPercent(), 0);

  // After the last point only that point moves.
  CUndoManager::GetInstance()->Undo();
  ASSERT_EQ(audio->OnLButtonDown(0, At(Sec(8), Point(2)->GetPosition().y)), 1);
  line->DragLine(At(Sec(8), line->PercentToY(150)));
  EXPECT_EQ(Point(1)->GetPercent(), 80);
  EXPECT_EQ(Point(2)->GetPercent(), 150);
  audio->EndControlPointDrag();
  EXPECT_EQ(Undos(), 1);
}

namespace {

// The viewer's client area starts shift pixels into the timeline; it has no window, so client
// and screen positions are the same.
class CEnvelopeTipViewer : public CTestViewer {
 public:
  POINT TimelineToClient(POINT pt) override { return POINT{pt.x - shift, pt.y}; }
  int shift = 0;
};

class EnvelopeTipTest : public EnvelopeDragTest {
 protected:
  void SetUp() override {
    EnvelopeDragTest::SetUp();
    CreateSkinFonts();
    for (auto& tip : tips) {
      tip = std::make_unique<CToolTipDlg>();
      ASSERT_TRUE(tip->Create(IDD_TOOL_TIP, nullptr));
    }
    m_app.SetValue(AppEnvelopeToolTips, CEnvelopeToolTips{tips[0].get(), tips[1].get()});
    doc->SetViewer(&tipViewer);
  }
  void TearDown() override {
    m_app.Clear(AppEnvelopeToolTips);
    for (auto& tip : tips)
      if (tip && tip->GetSafeHwnd()) tip->DestroyWindow();
    for (auto& tip : tips) tip.reset();
    CWnd::DeleteTempMap();
    DeleteSkinFonts();
    EnvelopeDragTest::TearDown();
  }
  CRect TipRect(int i) const {
    CRect rc;
    tips[i]->GetWindowRect(&rc);
    return rc;
  }
  bool Shown(int i) const { return ::IsWindowVisible(tips[i]->GetSafeHwnd()) != FALSE; }

  std::unique_ptr<CToolTipDlg> tips[2];
  CEnvelopeTipViewer tipViewer;
};

}  // namespace

TEST_F(EnvelopeTipTest, TheDraggedPointsVolumeFollowsItInsideTheView) {
  // Where the point's tip starts: beside the point, left of the view, or pulled inside its right edge.
  const POINT at = AtPoint(1);
  const int tipX = at.x + 8;
  struct Case {
    int shift;
    int wantLeft;  // -1: the tip's own width to the left of 0; -2: pulled inside the right edge
  } cases[] = {{0, tipX}, {tipX + 20, -1}, {tipX - 520, -2}};
  for (const Case& c : cases) {
    tipViewer.shift = c.shift;
    ASSERT_EQ(audio->OnLButtonDown(0, at), 1);
    EXPECT_EQ(tips[0]->GetText(), CString(u"80%"));
    ASSERT_TRUE(Shown(0));
    const CRect rc = TipRect(0);
    const int want = c.wantLeft == -1 ? -tips[0]->GetWidth() : c.wantLeft == -2 ? 500 - tips[0]->GetWidth() - 3 : c.wantLeft;
    EXPECT_EQ(rc.left, want) << c.shift;
    EXPECT_EQ(rc.top, at.y + 14) << c.shift;
    EXPECT_EQ(rc.Width(), tips[0]->GetWidth());
    audio->EndControlPointDrag();
    EXPECT_FALSE(Shown(0));
  }
  tipViewer.shift = 0;
  ASSERT_EQ(audio->OnLButtonDown(0, at), 1);
  line->DragControlPoint(At(Point(1)->GetTime(), 0));
  EXPECT_EQ(tips[0]->GetText(), CString(u"500%"));
  audio->EndControlPointDrag();
}

TEST_F(EnvelopeTipTest, ASegmentShowsBothItsPointsVolumes) {
  ASSERT_EQ(audio->OnLButtonDown(0, At(Sec(4), line->PercentToY(line->GetVolumeAt(Sec(4))))), 1);
  EXPECT_EQ(tips[0]->GetText(), CString(u"80%"));
  EXPECT_EQ(tips[1]->GetText(), CString(u"50%"));
  EXPECT_TRUE(Shown(0));
  EXPECT_TRUE(Shown(1));
  EXPECT_EQ(TipRect(1).left, AtPoint(2).x + 8);
  audio->EndControlPointDrag();
  EXPECT_FALSE(Shown(0));
  EXPECT_FALSE(Shown(1));
  // After the last point: only its volume.
  ASSERT_EQ(audio->OnLButtonDown(0, At(Sec(8), Point(2)->GetPosition().y)), 1);
  EXPECT_EQ(tips[0]->GetText(), CString(u"50%"));
  EXPECT_TRUE(Shown(0));
  EXPECT_FALSE(Shown(1));
  audio->EndControlPointDrag();
  // A right press selects a point for its menu: no drag, no tooltip.
  ASSERT_EQ(audio->OnRButtonDown(0, AtPoint(1)), 1);
  EXPECT_EQ(Point(1)->IsSelected(), 1);
  EXPECT_EQ(audio->IsDraggingControlPoint(), 0);
  EXPECT_FALSE(Shown(0));
}
