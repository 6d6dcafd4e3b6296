// CAlignmentManager: the snap points of one project's timeline and the snapping of moved blocks,
// dragged ranges and resized edges onto them. A snap reaches CDpiScale::ScaleXStep(12) pixels
// (strictly less) and is sticky. Docks and the point references are set and used within one
// gesture, after the last rebuild of the points. UI thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Alignment.h"
#include "MoveDock.h"
#include "TimeStamp.h"
#include "afxwin.h"

class ITimelineElement;
class ITimelineHost;

class CAlignmentManager {
 public:
  enum { ControlKeyFlag = 8 };

  CAlignmentManager() = default;
  virtual ~CAlignmentManager() = default;
  CAlignmentManager(const CAlignmentManager&) = delete;
  CAlignmentManager& operator=(const CAlignmentManager&) = delete;

  // Takes ownership; a null point is ignored.
  void Add(CAlignment* point);
  void Clear();
  void ClearHighlights();
  void DrawHighlights(CDC* dc, const RECT& update, int scrollX);

  void RecordDocks(const std::vector<ITimelineElement*>& elements);
  BOOL AddDock(CMoveDock* dock);  // takes ownership only when it returns TRUE
  void ClearDocks();
  // Returns 0 when the block stays where it is; else the caller places element i at
  // proposedBegins[i] - delta (direction 1) or + delta (direction 0).
  int32_t SnapMovedElements(const std::vector<ITimelineElement*>& elements,
                            const std::vector<CTimeStamp>& proposedBegins, int32_t flags, CTimeStamp& delta,
                            int32_t& direction);

  void FindRangeSnapPoints(const CTimeStamp& begin, const CTimeStamp& end);
  void SnapRange(CTimeStamp& begin, CTimeStamp& end, int32_t& stuck);

  void FindResizeSnapPoint(ITimelineElement* element);
  void BeginResize(ITimelineElement* element);
  void SnapResizedEdge(ITimelineElement* element);
  void RestoreElementTimes(ITimelineElement* element);

  // documentEnd is what the next-media step reaches when no element begins later.
  void FindNextElementStart(const CTimeStamp& t, CTimeStamp& out, const CTimeStamp& documentEnd) const;
  void FindPreviousElementStart(const CTimeStamp& t, CTimeStamp& out) const;

  const std::vector<std::unique_ptr<CAlignment>>& GetPoints() const { return m_points; }
  const std::vector<std::unique_ptr<CMoveDock>>& GetDocks() const { return m_docks; }
  CAlignment* GetResizePoint() const { return m_pResizePoint; }

  // The snap reach in pixels.
  static int32_t GetThreshold();
  // Pixels between two times at the current zoom step.
  static int64_t Distance(const CTimeStamp& a, const CTimeStamp& b);

 private:
  static bool IsDragged(const CAlignment& point);

  std::vector<std::unique_ptr<CAlignment>> m_points;
  std::vector<std::unique_ptr<CMoveDock>> m_docks;
  CTimeStamp m_savedBegin, m_savedEnd, m_savedInternalBegin, m_savedInternalEnd;
  CAlignment* m_pResizePoint = nullptr;
  CAlignment* m_pRangeBeginPoint = nullptr;
  CAlignment* m_pRangeEndPoint = nullptr;
};
