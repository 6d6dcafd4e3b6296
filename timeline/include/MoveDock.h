// CMoveDock: an edge of a moved element that sat exactly on a snap point when the move began.
#pragma once

#include <cstdint>

class CAlignment;
class ITimelineElement;

class CMoveDock {
 public:
  CMoveDock(CAlignment* point, ITimelineElement* element, int32_t atBegin)
      : m_pPoint(point), m_pElement(element), m_bAtBegin(atBegin) {}
  virtual ~CMoveDock() = default;

  CAlignment* m_pPoint;           // not owned: an entry of the manager's points
  ITimelineElement* m_pElement;   // not owned
  int32_t m_bAtBegin;
};
