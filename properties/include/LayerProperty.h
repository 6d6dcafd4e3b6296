// One adjustment-layer bar of a clip: the time range within the clip during which one adjustment
// applies, the dock flags that tie its ends to the clip's ends, the bar's rectangles on the
// timeline, its hit testing and the dragging of the whole bar or of one edge. Held by counted
// handle by its row (CPropertyLayer) and, while a filter drop is pending, by the controller.
//
// Coordinates are timeline coordinates before scrolling. Times use the timeline's current scale
// (GetLayerTimeScale). No locks: filled on the project-load thread while a project opens,
// changed on the UI thread otherwise.
#pragma once

#include <cstdint>

#include "TimeStamp.h"
#include "afxwin.h"

namespace Json {
class Value;
}

class CLayerPropertyController;
class CPropertyLayer;
class CFilterProperty;

class CLayerProperty {
public:
  // Drag widths in timeline pixels (not scaled for DPI).
  enum { MinimumWidthPixels = 16, NarrowBarPixels = 20, NarrowGripPixels = 10 };

  CLayerProperty();
  CLayerProperty(const CLayerProperty&) = delete;
  CLayerProperty& operator=(const CLayerProperty&) = delete;
  virtual ~CLayerProperty();

  virtual CString GetName() const = 0;
  virtual void CalcLayout(const RECT& row) = 0;
  virtual void Draw(CDC* dc, const RECT& paint) = 0;
  virtual void WriteJson(Json::Value& object) const;
  // False when a member held a value of the wrong type (it then reads as 0).
  virtual bool ReadJson(const Json::Value& object);
  virtual void CopyFrom(const CFilterProperty& source);

  int32_t GetId() const { return m_nId; }
  int32_t GetFilterId() const { return m_nFilterId; }
  CLayerPropertyController* GetController() const { return m_pController; }
  CPropertyLayer* GetLayer() const { return m_pLayer; }
  // Stores the row and takes the row's controller as the property's.
  void SetLayer(CPropertyLayer* layer);
  // id = owner clip's id x 100 + the controller's next serial; needs SetLayer first.
  void AssignId();

  void GetBeginTime(CTimeStamp& begin) const { begin = m_tBegin; }
  void GetEndTime(CTimeStamp& end) const { end = m_tEnd; }
  void GetTimeRange(CTimeStamp& begin, CTimeStamp& end) const;
  // No checks: callers keep begin <= end.
  void SetTimeRange(const CTimeStamp& begin, const CTimeStamp& end);
  CTimeStamp GetDuration() const { return m_tEnd - m_tBegin; }
  void ShiftBy(const CTimeStamp& offset);
  // The clip's range changed: docked ends follow it.
  void FollowTrim(const CTimeStamp& clipBegin, const CTimeStamp& clipEnd);
  // Each dock flag = that end equals the row's end exactly (seconds, frame and rate).
  void UpdateDockFlags();

  BOOL IsSelected() const { return m_bSelected; }
  void SetSelected(int32_t selected) { m_bSelected = selected; }
  BOOL IsActive() const { return m_bActive; }
  void SetActive(int32_t active) { m_bActive = active; }
  BOOL IsPending() const { return m_bPending; }
  void SetPending(int32_t pending) { m_bPending = pending; }
  bool IsDraggingEdge() const { return m_bDraggingLeftEdge || m_bDraggingRightEdge; }
  bool IsDraggingLeftEdge() const { return m_bDraggingLeftEdge != 0; }
  BOOL IsLeftDocked() const { return m_bLeftDock; }
  BOOL IsRightDocked() const { return m_bRightDock; }

  // This property when the point lies in its span, else null.
  CLayerProperty* HitTest(POINT point);
  // Decides whether a press grabs an edge, and which.
  bool HitTestEdges(POINT point);
  void SetMouseDownPoint(POINT point) { m_ptLastMouse = point; }
  // One step of moving the whole bar (duration kept) or of dragging the grabbed edge.
  void DragMove(POINT point);
  void DragResize(POINT point);

  const RECT& GetSpanRect() const { return m_rcSpan; }
  const RECT& GetBarRect() const { return m_rcBar; }
  const RECT& GetLabelRect() const { return m_rcLabel; }
  const RECT& GetLeftGripRect() const { return m_rcLeftGrip; }
  const RECT& GetRightGripRect() const { return m_rcRightGrip; }

protected:
  // The bounds a moved or widened bar stays within: the neighbours in the row, else the clip.
  void GetDragBounds(CTimeStamp& lower, CTimeStamp& upper) const;
  void GetClipRange(CTimeStamp& begin, CTimeStamp& end) const;

  int32_t m_nId = 0;
  int32_t m_nFilterId = 0;
  CLayerPropertyController* m_pController = nullptr;
  CPropertyLayer* m_pLayer = nullptr;
  CFont* m_pFont = nullptr;  // the theme's Tahoma 13; not owned
  CTimeStamp m_tBegin;
  CTimeStamp m_tEnd;
  RECT m_rcSpan{};
  RECT m_rcBar{};
  RECT m_rcLabel{};
  RECT m_rcLeftGrip{};
  RECT m_rcRightGrip{};
  int32_t m_bDraggingLeftEdge = 0;
  int32_t m_bDraggingRightEdge = 0;
  int32_t m_nGrabOffset = 0;
  POINT m_ptLastMouse{};
  int32_t m_bSelected = 0;
  int32_t m_bActive = 0;
  int32_t m_bLeftDock = 0;
  int32_t m_bRightDock = 0;
  int32_t m_bPending = 0;
};
