// Dragging the volume envelope of a clip: a point in time and volume, a segment in volume, the
// commands that make a finished drag undoable, and the two volume tooltips.
#include <algorithm>

#include "AudioControlLine.h"
#include "DpiScale.h"
#include "MediaInfo.h"
#include "TAudioStream.h"
#include "TDocument.h"
#include "TimelineUnit.h"
#include "ToolTipDlg.h"
#include "Viewer.h"

namespace {

// The smallest gap a dragged point is held to from its neighbours.
const CTimeStamp kEnvelopeOneFrame(0, 1, 30);

// The window must exist too, because the tips are moved through their window handle.
bool EnvelopeTipReady(const CToolTipDlg* tip) { return tip && tip->GetSafeHwnd(); }

CString EnvelopePercentText(int32_t percent) {
  CString text;
  text.Format(u"%d%%", percent);
  return text;
}

}  // namespace

const CAppServiceSlot<CEnvelopeToolTips> AppEnvelopeToolTips{u"envelope tooltips"};

void CAudioControlLine::RedrawOwner() const {
  const CTDocument* doc = m_pOwner ? m_pOwner->GetDocument() : nullptr;
  if (IViewer* viewer = doc ? doc->GetViewer() : nullptr) viewer->Redraw(m_pOwner->GetRect());
}

// Moves the selected point to the mouse, given in timeline coordinates; without a selected point
// nothing happens. The first point changes only its level, so the envelope's start stays put.
void CAudioControlLine::DragControlPoint(POINT pt) {
  if (!m_pOwner) return;
  const RECT r = m_pOwner->GetRect();
  const int32_t h = r.bottom - r.top;
  const int32_t ibx = m_pOwner->GetInternalBeginX();
  const int32_t y = std::clamp<int32_t>(pt.y - r.top, 0, h);
  // Points live in media time, so the in-point's x is added: with the clip's left at 100, the
  // in-point at 40 and the mouse at 160, the time is that of media x 100.
  CTimeStamp t = XToTime(m_pOwner->GetTimeUnit(), static_cast<int64_t>(pt.x - r.left) + ibx);
  CTimeStamp mediaEnd(0, 0, 30);
  if (CMediaInfo* media = m_pOwner->GetAudioMediaInfo()) {
    const double d = media->GetDuration();
    const auto whole = static_cast<int32_t>(d);
    // The fraction of a second is cut to whole frames, so 12.5 s becomes 12 s and 15 frames and
    // the end never lies past the media.
    mediaEnd = CTimeStamp(whole, static_cast<int32_t>((d - whole) * 30), 30);
  }
  {
    std::lock_guard<std::mutex> g(m_pointLock);
    size_t i = 0;
    while (i < m_points.size() && !m_points[i]->IsSelected()) ++i;
    if (i == m_points.size()) return;
    CAudioControlPoint& point = *m_points[i];
    if (i == 0) {
      // The first point keeps its time.
      point.SetPosition(POINT{point.GetPosition().x, y});
      point.SetPercent(YToPercent(y));
    } else {
      // Neighbours, or the media end for the last point, limit the time first. The clip's in- and
      // out-points are applied afterwards and therefore win.
      const CTimeStamp lower = CTimeStamp::Add(m_points[i - 1]->GetTime(), kEnvelopeOneFrame);
      const CTimeStamp upper = i + 1 < m_points.size() ? CTimeStamp::Subtract(m_points[i + 1]->GetTime(), kEnvelopeOneFrame)
                                                       : CTimeStamp::Subtract(mediaEnd, kEnvelopeOneFrame);
      // Records that a limit set the time; the half-pixel shift below would move it off that limit
      // again.
      bool limited = false;
      if (t < lower) t = lower, limited = true;
      if (t > upper) t = upper, limited = true;
      if (t < m_pOwner->GetInternalBegin()) t = m_pOwner->GetInternalBegin(), limited = true;
      if (t > m_pOwner->GetInternalEnd()) t = m_pOwner->GetInternalEnd(), limited = true;
      const CTimelineUnit* unit = m_pOwner->GetTimeUnit();
      // At coarse zooms a pixel spans several frames: take the middle one.
      if (!limited && unit && unit->GetFramesPerPixel() > 2)
        t = CTimeStamp::Add(t, CTimeStamp(0, static_cast<int32_t>(unit->GetFramesPerPixel()) / 2, t.rate));
      point.SetTime(t);
      point.SetPosition(POINT{TimeToX(m_pOwner->GetTimeUnit(), t), y});
      point.SetPercent(YToPercent(y));
    }
  }
  m_bPointDragActive = 1;
  // Has to run after m_pointLock is released, because Layout reads volumes through GetVolumeAt,
  // which takes that lock.
  Layout(m_pOwner->GetSamplesPerPixel(), m_pOwner->GetPixelsPerPercent());
  UpdateToolTips(1, 0, CTimeStamp());
  RedrawOwner();
}

// Shifts both ends of the grabbed segment by the same amount, which keeps its slope. The amount is
// measured from the present volume at the grab time, so each mouse move adds only what is still
// missing.
void CAudioControlLine::ApplyLineDrag(int32_t y) {
  if (!m_lineA) return;
  const int32_t delta = YToPercent(y) - GetVolumeAt(m_lineGrabTime);
  const int32_t a = m_lineA->GetPercent();
  const int32_t b = m_lineB ? m_lineB->GetPercent() : 0;
  // An end already at its limit stops the whole segment in that direction.
  if (delta > 0 && (a >= 500 || (m_lineB && b >= 500))) return;
  if (delta < 0 && (a <= 0 || (m_lineB && b <= 0))) return;
  int32_t g = delta;
  // The shift shrinks until both ends fit: from 480 % and 300 %, a shift of 40 becomes 20 and
  // gives 500 % and 320 %.
  if (a + g >= 500) g = 500 - a;
  if (a + g <= 0) g = -a;
  if (m_lineB) {
    if (b + g >= 500) g = 500 - b;
    if (b + g <= 0) g = -b;
  }
  // Only a real change makes the drag count.
  if (g == 0) return;
  m_bLineDragActive = 1;
  {
    std::lock_guard<std::mutex> lock(m_pointLock);
    m_lineA->SetPercent(a + g);
    if (m_lineB) m_lineB->SetPercent(b + g);
  }
  // The tooltips are placed by the stored positions, so these must follow the new percents first.
  UpdatePointPositions();
  UpdateToolTips(0, 1, m_lineGrabTime);
}

void CAudioControlLine::DragLine(POINT pt) {
  if (!m_pOwner) return;
  const RECT r = m_pOwner->GetRect();
  ApplyLineDrag(std::clamp<int32_t>(pt.y - r.top, 0, r.bottom - r.top));
  m_pOwner->LayoutVolumeLine();
  RedrawOwner();
}

// Hands the drag to the document as one change from start to end values. The active flags are set
// only by the drag methods, so a click without movement produces no command.
void CAudioControlLine::EndDrag() {
  if (!m_pOwner) return;
  m_pOwner->SetDraggingControlPoint(0);
  m_pOwner->SetDraggingVolumeLine(0);
  UpdateToolTips(0, 0, CTimeStamp());
  CTDocument* doc = m_pOwner->GetDocument();
  if (m_bPointDragActive) {
    m_bPointDragActive = 0;
    CAudioControlPointHandle selected;
    {
      std::lock_guard<std::mutex> g(m_pointLock);
      for (const CAudioControlPointHandle& p : m_points)
        if (p->IsSelected()) {
          selected = p;
          break;
        }
    }
    // The start time and percent were stored by HitPoint when the drag began.
    if (selected && doc)
      doc->UpdateControlPoint(m_pOwner, selected, m_dragStartTime, selected->GetTime(), m_nDragStartPercent,
                              selected->GetPercent());
    return;
  }
  if (m_bLineDragActive) {
    m_bLineDragActive = 0;
    // Past the last point there is no second end, and its start and end percents are both 0.
    if (m_lineA && doc)
      doc->UpdateControlLine(m_pOwner, m_lineA, m_lineB, m_nLineStartPercentA, m_nLineStartPercentB,
                             m_lineA->GetPercent(), m_lineB ? m_lineB->GetPercent() : 0);
    m_lineA = {};
    m_lineB = {};
  }
}

// Point mode shows the selected point's volume, line mode those at both ends of the segment around
// the given source time. With both modes 0 the tips are hidden. Must be called without
// m_pointLock, since GetPoints takes it.
void CAudioControlLine::UpdateToolTips(int32_t pointMode, int32_t lineMode, const CTimeStamp& time) {
  const std::shared_ptr<CEnvelopeToolTips> tips = GetAppService(AppEnvelopeToolTips);
  CToolTipDlg* first = tips ? tips->pointTip : nullptr;
  CToolTipDlg* second = tips ? tips->nextPointTip : nullptr;
  if (!EnvelopeTipReady(first) || !EnvelopeTipReady(second) || !m_pOwner) return;
  if (!pointMode && !lineMode) {
    HideToolTip(first);
    HideToolTip(second);
    return;
  }
  const CTDocument* doc = m_pOwner->GetDocument();
  IViewer* viewer = doc ? doc->GetViewer() : nullptr;
  const RECT r = m_pOwner->GetRect();
  const int32_t ibx = m_pOwner->GetInternalBeginX();
  // The point's place on the timeline, or false when it lies outside the clip.
  const auto timelinePos = [&](const CAudioControlPoint& p, POINT& out) {
    // The place is filled in even when the result is false. Point mode relies on that: a point at
    // 0 % sits on the bottom edge, which PtInRect counts as outside.
    out = POINT{r.left + p.GetPosition().x - ibx, r.top + p.GetPosition().y};
    return PtInRect(&r, out) != FALSE;
  };
  const auto place = [&](CToolTipDlg* tip, POINT at, HWND after, UINT flags) {
    POINT pos{at.x + CDpiScale::ScaleX(5) + CDpiScale::ScaleX(3), at.y + CDpiScale::ScaleX(5) + CDpiScale::ScaleY(9)};
    if (viewer) pos = viewer->TimelineToClient(pos);
    RECT view{0, 0, 0, 0};
    if (viewer) viewer->GetViewRect(view);
    const int viewWidth = view.right - view.left;
    // A tip that would start left of the view sits wholly left of it; near the right edge it is
    // pulled inside.
    if (pos.x < 0)
      pos.x = -tip->GetWidth();
    else if (pos.x > viewWidth)
      pos.x = viewWidth - tip->GetWidth() - CDpiScale::ScaleX(3);
    // The limits above are in the viewer's client coordinates, so the change to screen coordinates
    // comes last.
    if (HWND window = viewer ? viewer->GetViewerWindow() : nullptr) ClientToScreen(window, &pos);
    SetWindowPos(tip->GetSafeHwnd(), after, pos.x, pos.y, tip->GetWidth(), tip->GetHeight(), flags);
  };

  CAudioControlPointList points;
  GetPoints(points);
  if (pointMode) {
    for (const CAudioControlPointHandle& p : points) {
      if (!p->IsSelected()) continue;
      first->SetText(EnvelopePercentText(p->GetPercent()));
      POINT at;
      timelinePos(*p, at);
      place(first, at, HWND_TOPMOST, SWP_NOACTIVATE | SWP_SHOWWINDOW);
      return;
    }
  }
  if (!lineMode || points.empty()) return;
  // At or after the last point there is no segment, and only that point's volume is shown.
  if (time < points.back()->GetTime()) {
    for (size_t i = 0; i + 1 < points.size(); ++i) {
      if (points[i]->GetTime() > time || time > points[i + 1]->GetTime()) continue;
      first->SetText(EnvelopePercentText(points[i]->GetPercent()));
      second->SetText(EnvelopePercentText(points[i + 1]->GetPercent()));
      const UINT flags = SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW;
      POINT at;
      if (timelinePos(*points[i], at)) place(first, at, HWND_TOPMOST, flags);
      // Inserted behind the first tip, so the first stays on top where they overlap.
      if (timelinePos(*points[i + 1], at)) place(second, at, first->GetSafeHwnd(), flags);
      return;
    }
    return;
  }
  first->SetText(EnvelopePercentText(points.back()->GetPercent()));
  POINT at;
  if (timelinePos(*points.back(), at)) place(first, at, HWND_TOPMOST, SWP_NOACTIVATE | SWP_SHOWWINDOW);
}

void CTAudioStream::EndControlPointDrag() {
  if (m_pVolumeLine) m_pVolumeLine->EndDrag();
}
