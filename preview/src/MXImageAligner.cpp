/*
 * Finds where points being moved line up with the points of registered alignees, either to pull
 * them onto a match or to report the matching pairs as guides. Alignees are registered first, then
 * ComputeSnapOffset and FindGuides walk the same list, skipping null entries and the one whose id
 * is excludeId. One mutex guards the list and stays held while each alignee is asked for its id
 * and points.
 */
#include "MXImageAligner.h"

#include <cstdlib>

namespace {
int Trunc(float v) { return static_cast<int>(v); }
}  // namespace

void CMXImageAligner::AddAlignee(CMXImageAlignee* alignee) {
  std::lock_guard<std::mutex> g(m_alignLock);
  // The empty handle means no reference is held: the alignee must outlive its entry, which lasts
  // until ClearAlignees.
  m_alignees.push_back(Entry{alignee, CRefHandle<CMXLayer>()});
}

void CMXImageAligner::AddAlignee(const CRefHandle<CMXLayer>& layer) {
  if (!layer) return;
  std::lock_guard<std::mutex> g(m_alignLock);
  m_alignees.push_back(Entry{layer.Get(), layer});
}

void CMXImageAligner::ClearAlignees() {
  std::lock_guard<std::mutex> g(m_alignLock);
  m_alignees.clear();
}

size_t CMXImageAligner::GetAligneeCount() {
  std::lock_guard<std::mutex> g(m_alignLock);
  return m_alignees.size();
}

bool CMXImageAligner::ComputeSnapOffset(const std::vector<MXLayerPoint>& movingPoints, MXLayerPoint& offset,
                                        int32_t excludeId) {
  std::lock_guard<std::mutex> g(m_alignLock);
  offset = MXLayerPoint{0.0f, 0.0f};
  bool snappedX = false, snappedY = false;
  for (const Entry& entry : m_alignees) {
    if (!entry.alignee || entry.alignee->GetAlignId() == excludeId) continue;
    for (const MXLayerPoint& p : entry.alignee->GetAlignPoints()) {
      for (const MXLayerPoint& q : movingPoints) {
        // The first pair within range settles an axis, not the nearest, so registration order
        // matters. With q.y 103.7 and p.y 100.2 the whole-pixel distance is 3 and, if that is in
        // range, offset.y becomes -3.
        if (!snappedY && std::abs(Trunc(q.y) - Trunc(p.y)) <= kSnapDistance) {
          offset.y = static_cast<float>(Trunc(p.y) - Trunc(q.y));
          snappedY = true;
        }
        if (!snappedX && std::abs(Trunc(q.x) - Trunc(p.x)) <= kSnapDistance) {
          offset.x = static_cast<float>(Trunc(p.x) - Trunc(q.x));
          snappedX = true;
        }
        if (snappedX && snappedY) return true;
      }
    }
  }
  return snappedX || snappedY;
}

bool CMXImageAligner::FindGuides(const std::vector<MXLayerPoint>& movingPoints, std::vector<AlignmentGuide>& guides,
                                 int32_t excludeId) {
  std::lock_guard<std::mutex> g(m_alignLock);
  guides.clear();
  for (const Entry& entry : m_alignees) {
    if (!entry.alignee || entry.alignee->GetAlignId() == excludeId) continue;
    for (const MXLayerPoint& p : entry.alignee->GetAlignPoints()) {
      for (const MXLayerPoint& q : movingPoints) {
        if (Trunc(q.y) == Trunc(p.y)) guides.push_back(AlignmentGuide{q, p, 1});
        if (Trunc(q.x) == Trunc(p.x)) guides.push_back(AlignmentGuide{q, p, 0});
      }
    }
  }
  if (guides.size() > 1) {
    std::vector<AlignmentGuide> kept;
    for (const AlignmentGuide& guide : guides) {
      bool seen = false;
      // Keeps the first guide for each line: horizontal ones count as equal by the moving point's
      // y, others by its x.
      for (const AlignmentGuide& k : kept)
        if (k.horizontal == guide.horizontal &&
            (guide.horizontal ? k.movingPoint.y == guide.movingPoint.y : k.movingPoint.x == guide.movingPoint.x)) {
          seen = true;
          break;
        }
      if (!seen) kept.push_back(guide);
    }
    guides.swap(kept);
  }
  return !guides.empty();
}
