// The volume envelope on its clip: vertical scale, point positions, the waveform polygon, drawing
// and hit tests.
#include <algorithm>
#include <cmath>

#include "AudioControlLine.h"
#include "DpiScale.h"
#include "LayerPropertyController.h"
#include "SkinImage.h"
#include "TrackLook.h"
#include "TAudioStream.h"
#include "TDocument.h"
#include "TimelineUnit.h"
#include "TimelinePaint.h"

namespace {

// The clip's client rectangle in the painted area.
RECT EnvelopeLocalRect(const CTAudioStream* owner, const RECT& area) {
  RECT r = owner ? owner->GetClientRect() : RECT{0, 0, 0, 0};
  OffsetRect(&r, -area.left, -area.top);
  return r;
}

}  // namespace

// Uses two linear scales: 0 to 100 % fills the lower 60 % of the height and 100 to 500 % the upper
// 40 %. In a clip 100 high, 0 % is at y 100, 50 % at 70, 100 % at 40, 300 % at 20 and 500 % at 0.
int32_t CAudioControlLine::PercentToY(int32_t percent) const {
  const double h = m_pOwner ? m_pOwner->GetHeight() : 0;
  const int32_t p = std::clamp(percent, 0, 500);
  if (p > 100) return static_cast<int32_t>(h * 0.4 / 400.0 * (500 - p));
  return static_cast<int32_t>(h - static_cast<int32_t>(h * 0.6 / 100.0 * p));
}

const CTimelineUnit* CAudioControlLine::TimeUnit() const { return m_pOwner ? m_pOwner->GetTimeUnit() : nullptr; }

const CTrackLook& CAudioControlLine::Look() const { return m_pOwner ? m_pOwner->GetTrackLook() : DefaultTrackLook(); }

// The inverse of PercentToY: at height 100, y 20 gives 300 % and y 70 gives 50 %. A y below the
// clip would give a negative percent, so the drag methods clamp y beforehand.
int32_t CAudioControlLine::YToPercent(int32_t y) const {
  const double h = m_pOwner ? m_pOwner->GetHeight() : 0;
  // Without a height there is no scale, and dividing by it must be avoided.
  if (h <= 0) return 100;
  const double x = 0.4 * h;
  // Multiplied before dividing, so that the top of any clip is exactly 500 % and 40 % of its
  // height from the top exactly 100 %.
  if (x > y) return static_cast<int32_t>((x - y) * 400.0 / x + 100);
  return static_cast<int32_t>(100.0 * (h - y) / (0.6 * h));
}

// Takes a media x, counted from the start of the source, and interpolates between stored point
// positions. These must be current, so UpdatePointPositions has to run after a change of zoom,
// height or percent. Without points the line lies at the 100 % level.
int32_t CAudioControlLine::GetLineYAt(int32_t mx) const {
  std::lock_guard<std::mutex> g(m_pointLock);
  if (m_points.empty()) return static_cast<int32_t>(0.4 * (m_pOwner ? m_pOwner->GetHeight() : 0));
  const POINT last = m_points.back()->GetPosition();
  if (mx >= last.x) return last.y;
  for (size_t i = 0; i + 1 < m_points.size(); ++i) {
    const POINT a = m_points[i]->GetPosition(), b = m_points[i + 1]->GetPosition();
    if (a.x <= mx && mx <= b.x) {
      // At coarse zooms two points can share a pixel, which would divide by zero below.
      if (a.x == b.x) return a.y;
      return static_cast<int32_t>(a.y + static_cast<double>(mx - a.x) * (b.y - a.y) / (b.x - a.x));
    }
  }
  // Left of the first point: its level.
  return m_points.front()->GetPosition().y;
}

void CAudioControlLine::UpdatePointPositions() {
  std::lock_guard<std::mutex> g(m_pointLock);
  for (const CAudioControlPointHandle& point : m_points)
    point->SetPosition(POINT{TimeToX(TimeUnit(), point->GetTime()), PercentToY(point->GetPercent())});
}

// Builds the waveform outline for the visible source range, one column every 3 pixels; s is levels
// per pixel and k pixels per level unit. It takes m_pointLock through GetVolumeAt while holding
// m_levelLock, so taking these two in the opposite order elsewhere could deadlock.
void CAudioControlLine::Layout(double s, double k) {
  if (!m_pOwner) return;
  CTimeStamp b, e;
  {
    std::lock_guard<std::mutex> g(m_levelLock);
    if (m_levels.empty()) return;
  }
  if (!m_pOwner->GetVisibleSourceRange(b, e)) return;
  const int32_t x0 = TimeToX(TimeUnit(), b);
  const int32_t w = TimeToX(TimeUnit(), e) - x0;
  const int32_t h = m_pOwner->GetHeight();
  // Rounds the start down to a multiple of 3 in media x, so scrolling keeps sampling the same
  // columns: 100 becomes 99. The second modulo is for negative values, where -1 becomes -3.
  const int32_t xa = x0 - ((x0 % 3) + 3) % 3;
  const int32_t end = x0 + w;
  // Rounds the end up in the same way: 200 becomes 201, while a multiple of 3 stays.
  const int32_t xb = end + (3 - ((end % 3) + 3) % 3) % 3;
  std::vector<POINT> polygon;
  {
    std::lock_guard<std::mutex> g(m_levelLock);
    const int64_t count = static_cast<int64_t>(m_levels.size());
    polygon.push_back(POINT{0, h});
    int32_t lastI = 0;
    for (int32_t i = 0; i < xb - xa; i += 3) {
      const int64_t si = static_cast<int64_t>((xa + i) * s);
      // Columns beyond the levels received so far are left out, and the outline closes at the last
      // one drawn.
      if (si >= count) break;
      int32_t peak = 0;
      // Takes the loudest level of the last 3 pixels, so a short peak between columns is not lost:
      // with s 2 and media x 99, samples 192 to 198 count.
      const int64_t from = std::max<int64_t>(0, static_cast<int64_t>(si - 3 * s));
      for (int64_t j = from; j <= std::min<int64_t>(si, count - 1); ++j) peak = std::max(peak, m_levels[j].level);
      const int32_t v = GetVolumeAt(CTimeStamp::Add(b, XToTime(TimeUnit(), i)));
      // The envelope scales the peak: a level of 60 at 50 % volume with k 1 stands 30 pixels high.
      polygon.push_back(POINT{i, static_cast<LONG>(h - v * peak * k * 0.01)});
      lastI = i;
    }
    polygon.push_back(POINT{lastI, h});
  }
  // The outline and its pads change together under m_drawLock, since painting needs the left pad
  // that belongs to the outline. Building it beforehand keeps the lock short.
  std::lock_guard<std::mutex> g(m_drawLock);
  m_waveformPoints.swap(polygon);
  m_nLeftPad = x0 - xa;
  m_nRightPad = xb - end;
}

std::vector<POINT> CAudioControlLine::GetWaveformPoints() const {
  std::lock_guard<std::mutex> g(m_drawLock);
  return m_waveformPoints;
}

void CAudioControlLine::DrawWaveform(CDC* dc, const RECT& area) {
  if (!m_pOwner || !dc) return;
  {
    std::lock_guard<std::mutex> g(m_levelLock);
    if (m_levels.empty()) return;
  }
  CTimeStamp b, e;
  if (!m_pOwner->GetVisibleSourceRange(b, e)) return;
  RECT target = m_pOwner->GetClientRect();
  if (const CLayerPropertyController* layers = m_pOwner->GetLayerController(); layers && layers->HasLayers()) {
    // Keeps the waveform clear of the layer strip at the bottom, and of the layer rows while they
    // are expanded.
    target.bottom -= CDpiScale::ScaleY(7);
    if (m_pOwner->IsLayersExpanded()) target.bottom -= layers->GetRowsHeight();
  }
  RECT view = m_pOwner->GetVisibleArea();
  RECT clip = target;
  // An empty visible area means no restriction; otherwise a clip wholly outside it is not painted.
  if (!IsRectEmpty(&view) && !IntersectRect(&clip, &target, &view)) return;
  OffsetRect(&clip, -area.left, -area.top);
  OffsetRect(&target, -area.left, -area.top);
  std::lock_guard<std::mutex> g(m_drawLock);
  if (m_waveformPoints.empty()) return;
  // Polygon x 0 is the media x of the visible begin less the left pad.
  const int32_t originX = target.left + (TimeToX(TimeUnit(), b) - m_pOwner->GetInternalBeginX()) - m_nLeftPad;
  // Works on a copy, because the stored outline stays relative and is placed anew at each paint.
  std::vector<POINT> points(m_waveformPoints);
  for (POINT& p : points) {
    p.x += originX;
    p.y += target.top;
  }
  FillGdiplusPolygon(dc, clip, Look().waveform, points.data(), static_cast<int>(points.size()), 255, 1);
}

// Fills the area below the envelope. The levels at the clip's left and right edges come from
// GetLineYAt, so points trimmed out of the clip still shape the slope there.
void CAudioControlLine::DrawArea(CDC* dc, const RECT& area) {
  if (!m_pOwner) return;
  const RECT r = EnvelopeLocalRect(m_pOwner, area);
  const int32_t ibx = m_pOwner->GetInternalBeginX();
  std::vector<POINT> polygon{POINT{r.left, r.bottom}, POINT{r.left, r.top + GetLineYAt(ibx)}};
  CAudioControlPointList points;
  GetPoints(points);
  for (const CAudioControlPointHandle& p : points)
    polygon.push_back(POINT{r.left + p->GetPosition().x - ibx, r.top + p->GetPosition().y});
  polygon.push_back(POINT{r.right, r.top + GetLineYAt(ibx + (r.right - r.left))});
  polygon.push_back(POINT{r.right, r.bottom});
  FillGdiplusPolygon(dc, r, Look().envelopeFill, polygon.data(), static_cast<int>(polygon.size()), 50, 0);
}

void CAudioControlLine::DrawSegments(CDC* dc, const RECT& area) {
  if (!m_pOwner) return;
  const RECT r = EnvelopeLocalRect(m_pOwner, area);
  const int32_t ibx = m_pOwner->GetInternalBeginX();
  const int width = CDpiScale::ScaleXStep(1);
  // The line starts at the level of the in-point, which need not have a point of its own.
  POINT from{r.left, r.top + GetLineYAt(ibx)};
  CAudioControlPointList points;
  GetPoints(points);
  for (const CAudioControlPointHandle& p : points) {
    const POINT to{r.left + p->GetPosition().x - ibx, r.top + p->GetPosition().y};
    DrawClippedLine(dc, r, Look().envelopeLine, width, from, to);
    from = to;
  }
  DrawClippedLine(dc, r, Look().envelopeLine, width, from, POINT{r.right, r.top + GetLineYAt(ibx + (r.right - r.left))});
}

// Draws each point as two discs, the inner smaller by one scaled pixel, so that only a ring of the
// outer colour shows whether it is selected.
void CAudioControlLine::DrawPoints(CDC* dc, const RECT& area) {
  if (!m_pOwner) return;
  const RECT r = EnvelopeLocalRect(m_pOwner, area);
  const int32_t ibx = m_pOwner->GetInternalBeginX();
  const int half = CDpiScale::ScaleX(5), ring = CDpiScale::ScaleX(1);
  CAudioControlPointList points;
  GetPoints(points);
  for (const CAudioControlPointHandle& p : points) {
    const int x = r.left + p->GetPosition().x - ibx, y = r.top + p->GetPosition().y;
    FillClippedEllipse(dc, r, p->IsSelected() ? Look().selectedPoint : Look().point, x - half, y - half, 2 * half,
                       2 * half);
    FillClippedEllipse(dc, r, Look().envelopeLine, x - half + ring, y - half + ring, 2 * (half - ring), 2 * (half - ring));
  }
}

// With both flags 0 this only tests. Either flag clears the selection even on a miss, and
// selectOnly returns before any drag values are stored. Where points overlap, the earliest in time
// wins.
int32_t CAudioControlLine::HitPoint(POINT pt, int32_t startDrag, int32_t selectOnly) {
  if (!m_pOwner) return 0;
  const RECT rect = m_pOwner->GetRect();
  // Converted to media x and clip y, the coordinates in which point positions are stored.
  const POINT local{pt.x - rect.left + m_pOwner->GetInternalBeginX(), pt.y - rect.top};
  const int half = CDpiScale::ScaleX(5);
  {
    std::lock_guard<std::mutex> g(m_pointLock);
    if (startDrag || selectOnly)
      for (const CAudioControlPointHandle& p : m_points) p->SetSelected(0);
    CAudioControlPointHandle hit;
    for (const CAudioControlPointHandle& p : m_points) {
      const POINT c = p->GetPosition();
      if (local.x < c.x - half || local.x > c.x + half || local.y < c.y - half || local.y > c.y + half) continue;
      hit = p;
      break;
    }
    if (!hit) return 0;
    if (!startDrag && !selectOnly) return 1;
    hit->SetSelected(1);
    if (selectOnly) return 1;
    // EndDrag passes these to the document as the values before the drag.
    m_dragStartTime = hit->GetTime();
    m_nDragStartPercent = hit->GetPercent();
  }
  // Called outside the lock, because the tooltips fetch the points through GetPoints.
  UpdateToolTips(1, 0, CTimeStamp());
  return 1;
}

// Tests whether the mouse is within 5 pixels above or below the line. With grab set it also
// deselects the points and remembers the segment for ApplyLineDrag.
int32_t CAudioControlLine::HitLine(POINT pt, int32_t grab) {
  if (!m_pOwner) return 0;
  const RECT rect = m_pOwner->GetRect();
  const POINT local{pt.x - rect.left + m_pOwner->GetInternalBeginX(), pt.y - rect.top};
  const int32_t yl = GetLineYAt(local.x);
  // Not scaled with the DPI.
  if (local.y < yl - 5 || local.y > yl + 5) return 0;
  if (!grab) return 1;
  CTimeStamp g;
  ToSourceTime(XToTime(TimeUnit(), pt.x), g);
  {
    std::lock_guard<std::mutex> lock(m_pointLock);
    for (const CAudioControlPointHandle& p : m_points) p->SetSelected(0);
    // Without points no segment can be grabbed.
    if (m_points.empty()) return 1;
    m_lineGrabTime = g;
    // Clears the previous grab; otherwise an old second end would move along when only the last
    // point is grabbed.
    m_lineA = {};
    m_lineB = {};
    m_nLineStartPercentB = 0;
    // The level after the last point is held by that point alone, so it is the only one to move.
    if (g > m_points.back()->GetTime()) {
      m_lineA = m_points.back();
      m_nLineStartPercentA = m_lineA->GetPercent();
    } else {
      for (size_t i = 0; i + 1 < m_points.size(); ++i) {
        // Both ends are included, so a time exactly on an inner point picks the segment before it.
        // Before the first point no segment is found and dragging does nothing.
        if (!(m_points[i]->GetTime() > g) && !(g > m_points[i + 1]->GetTime())) {
          m_lineA = m_points[i];
          m_lineB = m_points[i + 1];
          m_nLineStartPercentA = m_lineA->GetPercent();
          m_nLineStartPercentB = m_lineB->GetPercent();
          break;
        }
      }
    }
  }
  UpdateToolTips(0, 1, g);
  return 1;
}

int32_t CTAudioStream::GetInternalBeginX() const { return TimeToX(GetTimeUnit(), m_internalBegin); }

// Spreads all levels over the width of the whole source, not of the trimmed clip: 3000 levels over
// 1500 pixels give 2.
double CTAudioStream::GetSamplesPerPixel() const {
  CMediaInfo* audio = GetAudioMediaInfo();
  if (!audio || !m_pVolumeLine) return 0.0;
  const double pixels = TimeToX(GetTimeUnit(), GetSourceDuration());
  if (pixels <= 0) return 0.0;
  return static_cast<double>(m_pVolumeLine->GetLevels().size()) / pixels;
}

// Grows with the clip's height, so a taller row gets a taller waveform: height 100 with a scaled
// hundred of 200 gives 0.5.
double CTAudioStream::GetPixelsPerPercent() const {
  const int hundred = CDpiScale::ScaleY(100);
  return hundred > 0 ? static_cast<double>(m_nHeight) / hundred : 0.0;
}

// Refreshes what depends on zoom and height: the point positions used for the line and hit tests,
// then the waveform.
void CTAudioStream::LayoutVolumeLine() {
  if (!m_pVolumeLine) return;
  m_pVolumeLine->UpdatePointPositions();
  m_pVolumeLine->Layout(GetSamplesPerPixel(), GetPixelsPerPercent());
}

// Envelope editing needs a selected, unlocked and enabled clip. A hit here selects the point and
// begins its drag.
int32_t CTAudioStream::HitControlPoint(POINT pt) {
  if (!m_pVolumeLine || !m_bSelected || m_bLocked || !m_bEnabled) return 0;
  return m_pVolumeLine->HitPoint(pt, 1, 0);
}

int32_t CTAudioStream::HitVolumeLine(POINT pt) {
  if (!m_pVolumeLine || !m_bSelected || m_bLocked || !m_bEnabled) return 0;
  return m_pVolumeLine->HitLine(pt, 1);
}

// Selects the point without starting a drag.
int32_t CTAudioStream::SelectControlPoint(POINT pt) {
  if (!m_pVolumeLine || !m_bSelected || m_bLocked || !m_bEnabled) return 0;
  return m_pVolumeLine->HitPoint(pt, 0, 1);
}

// A pure test that leaves the selection and any grabbed segment unchanged.
int32_t CTAudioStream::IsOnVolumeLine(POINT pt) {
  if (!m_pVolumeLine || !m_bSelected || m_bLocked || !m_bEnabled) return 0;
  return m_pVolumeLine->HitLine(pt, 0);
}
