/*
 * Holds a clip's volume envelope as points in time order, together with the sound levels from
 * which its waveform is shaped. Points are guarded by m_pointLock and levels by m_levelLock; the
 * locks are not recursive, so no locking method may be called while its lock is held. Looking up a
 * volume relies on the time order, which is why adding, replacing and loading points end in a
 * sort. Deleting the selected point goes through the document, while the plain add and remove
 * methods change the list directly.
 */
#include "AudioControlLine.h"

#include <algorithm>
#include <cmath>

#include "TAudioStream.h"
#include "TDocument.h"

// Starts with one default point at time 0 and 100 %, which alone gives 100 % over the whole clip.
CAudioControlLine::CAudioControlLine(CTAudioStream* owner) : m_pOwner(owner) {
  CAudioControlPointHandle point(new CAudioControlPoint(CTimeStamp(0, 0, 30), 100, 0));
  point->SetDefault(1);
  m_points.push_back(point);
}

// The caller holds m_pointLock. The stable sort keeps points of equal time in their previous
// order.
void CAudioControlLine::SortLocked() {
  std::stable_sort(m_points.begin(), m_points.end(),
                   [](const CAudioControlPointHandle& a, const CAudioControlPointHandle& b) {
                     return a->GetTime() < b->GetTime();
                   });
}

// Deselects the points already listed but leaves the new point's own flag as the caller set it.
void CAudioControlLine::AddPoint(const CAudioControlPointHandle& point) {
  if (!point) return;
  std::lock_guard<std::mutex> hold(m_pointLock);
  for (const auto& p : m_points) p->SetSelected(0);
  m_points.push_back(point);
  SortLocked();
}

// Null handles are dropped here because the other loops dereference every entry unchecked.
void CAudioControlLine::SetPoints(const CAudioControlPointList& points) {
  std::lock_guard<std::mutex> hold(m_pointLock);
  m_points.clear();
  for (const auto& p : points)
    if (p) m_points.push_back(p);
  SortLocked();
}

// Appends without clearing, so pass an empty list to get just this line's points.
void CAudioControlLine::GetPoints(CAudioControlPointList& out) const {
  std::lock_guard<std::mutex> hold(m_pointLock);
  out.insert(out.end(), m_points.begin(), m_points.end());
}

// Matches the point object itself, not its time or percent; an unknown point changes nothing.
void CAudioControlLine::RemovePoint(const CAudioControlPointHandle& point) {
  std::lock_guard<std::mutex> hold(m_pointLock);
  auto found = std::find_if(m_points.begin(), m_points.end(),
                            [&](const CAudioControlPointHandle& p) { return p.Get() == point.Get(); });
  if (found != m_points.end()) m_points.erase(found);
}

void CAudioControlLine::RemoveNonDefaultPoints() {
  std::lock_guard<std::mutex> hold(m_pointLock);
  m_points.erase(std::remove_if(m_points.begin(), m_points.end(),
                                [](const CAudioControlPointHandle& p) { return !p->IsDefault(); }),
                 m_points.end());
  SortLocked();
}

int32_t CAudioControlLine::CanDeleteSelectedPoint() const {
  std::lock_guard<std::mutex> hold(m_pointLock);
  for (const auto& p : m_points)
    if (p->IsSelected()) return p->IsDefault() ? 0 : 1;
  return 0;
}

void CAudioControlLine::DeleteSelectedPoint() {
  CAudioControlPointHandle selected;
  {
    std::lock_guard<std::mutex> hold(m_pointLock);
    for (const auto& p : m_points)
      if (p->IsSelected()) {
        selected = p;
        break;
      }
  }
  // The lock is released by now, so the document's command can call methods that take it again.
  if (!selected || selected->IsDefault() || !m_pOwner) return;
  if (CTDocument* doc = m_pOwner->GetDocument()) doc->DeleteControlPoint(m_pOwner, selected);
}

int32_t CAudioControlLine::HasSeveralPoints() const {
  std::lock_guard<std::mutex> hold(m_pointLock);
  return m_points.size() >= 2 ? 1 : 0;
}

int32_t CAudioControlLine::IsTimeFree(const CTimeStamp& time) const {
  std::lock_guard<std::mutex> hold(m_pointLock);
  for (const auto& p : m_points) {
    const CTimeStamp t = p->GetTime();
    if (t.seconds == time.seconds && t.frame == time.frame && t.rate == time.rate) return 0;
  }
  return 1;
}

// Makes new point objects, so that later edits to one clip leave the other alone. The two locks
// are held one after the other, never together, so two lines copying each other cannot deadlock.
void CAudioControlLine::CopyFrom(const CAudioControlLine& source) {
  if (&source == this) return;
  CAudioControlPointList copies;
  {
    std::lock_guard<std::mutex> hold(source.m_pointLock);
    for (const auto& p : source.m_points) {
      CAudioControlPointHandle copy(new CAudioControlPoint(p->GetTime(), p->GetPercent(), 0));
      copy->SetDefault(p->IsDefault());
      copies.push_back(copy);
    }
  }
  std::lock_guard<std::mutex> hold(m_pointLock);
  m_points.swap(copies);
}

// Takes a source time and interpolates linearly: with 100 % at 0 s and 200 % at 10 s, 4 s gives
// 140 %. Past the last point its level holds.
int32_t CAudioControlLine::GetVolumeAt(const CTimeStamp& time) const {
  std::lock_guard<std::mutex> hold(m_pointLock);
  if (m_points.empty()) return 100;
  const double t = time.ToSeconds();
  if (t >= m_points.back()->GetTime().ToSeconds()) return m_points.back()->GetPercent();
  for (size_t i = 0; i + 1 < m_points.size(); ++i) {
    const double a = m_points[i]->GetTime().ToSeconds();
    const double b = m_points[i + 1]->GetTime().ToSeconds();
    if (a <= t && t <= b) {
      const double pa = m_points[i]->GetPercent(), pb = m_points[i + 1]->GetPercent();
      // Two points at the same time would otherwise divide by zero.
      if (b <= a) return m_points[i]->GetPercent();
      return static_cast<int32_t>(pa + (pb - pa) / (b - a) * (t - a));
    }
  }
  return m_points.front()->GetPercent();  // before the first point
}

void CAudioControlLine::ToSourceTime(const CTimeStamp& timelineTime, CTimeStamp& out) const {
  if (!m_pOwner) {
    out = timelineTime;
    return;
  }
  // With the clip at 10 s and its in-point at 2 s, timeline time 13 s becomes source time 5 s.
  out = CTimeStamp::Add(m_pOwner->GetInternalBegin(), CTimeStamp::Subtract(timelineTime, m_pOwner->GetBegin()));
}

// Appends to the existing levels; counter carries the numbering on from one batch to the next.
// ResetLevels starts afresh.
void CAudioControlLine::SetLevels(const std::vector<double>& values, double scale, int32_t maximum,
                                  int32_t& counter) {
  std::lock_guard<std::mutex> hold(m_levelLock);
  for (double v : values) {
    const double scaled = std::trunc(v * scale);
    // Limited while still a double, since converting an out-of-range double to an integer is
    // undefined.
    const int32_t level = static_cast<int32_t>(std::min<double>(maximum, std::max(0.0, scaled)));
    m_levels.push_back(CAudioLevelSample{counter++, level});
  }
}

void CAudioControlLine::ResetLevels() {
  std::lock_guard<std::mutex> hold(m_levelLock);
  m_levels.clear();
}

std::vector<CAudioLevelSample> CAudioControlLine::GetLevels() const {
  std::lock_guard<std::mutex> hold(m_levelLock);
  return m_levels;
}

void CAudioControlLine::SaveJson(Json::Value& array) const {
  array = Json::Value(Json::arrayValue);
  std::lock_guard<std::mutex> hold(m_pointLock);
  for (const auto& p : m_points) {
    Json::Value entry(Json::objectValue);
    entry["percent"] = p->GetPercent();
    entry["timestamp"] = p->GetTime().ToFrames();
    entry["default"] = p->IsDefault() ? 1 : 0;
    array.append(entry);
  }
}

// Replaces all points, the default one included: anything but an array leaves the line empty,
// which plays at 100 %.
void CAudioControlLine::LoadJson(const Json::Value& array) {
  CAudioControlPointList points;
  if (array.isArray()) {
    for (const Json::Value& entry : array) {
      if (!entry.isObject()) continue;
      // Kept within what the editor can set: a negative or huge volume would invert or blow up
      // the sound, and a point before the media's start cannot be reached.
      const int32_t percent = std::clamp(entry["percent"].isNumeric() ? entry["percent"].asInt() : 0, 0, 500);
      const int32_t frames = std::max(entry["timestamp"].isNumeric() ? entry["timestamp"].asInt() : 0, 0);
      const Json::Value& flag = entry["default"];
      const bool isDefault = flag.isBool() ? flag.asBool() : (flag.isNumeric() && flag.asDouble() != 0);
      CAudioControlPointHandle point(new CAudioControlPoint(CTimeStamp::FromFrames(frames), percent, 0));
      point->SetDefault(isDefault ? 1 : 0);
      points.push_back(point);
    }
  }
  SetPoints(points);
}
