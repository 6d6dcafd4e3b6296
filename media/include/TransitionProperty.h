// CTransitionProperty: one transition on a clip: its type (0-12), side (direction 0 = the clip's
// start, 1 = its end), the timeline time it covers, its rectangles on the timeline and, at a joint
// of two touching clips, the connection key that pairs it with the neighbour's facing transition.
// Saved as {"type", "direction", "begintimestamp", "endtimestamp" (frames from the clip's begin),
// "connectionkey" (only when a key exists and is not broken)}. UI thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "CommonProperty.h"
#include "TimeStamp.h"
#include "TransitionConnectionKey.h"
#include "windows.h"

class ITimelineElement;

class CTimelineUnit;
class CDC;

class CTransitionProperty : public CCommonProperty {
 public:
  CTransitionProperty(ITimelineElement* owner, int32_t type, int32_t direction);
  ~CTransitionProperty() override = default;

  CString GetName() const override { return CString(u"Transition"); }
  void WriteJson(Json::Value& object) const override;
  // Reads the times and the key; "type" and "direction" are the clip's, given at construction.
  void ReadJson(const Json::Value& object) override;

  int32_t GetType() const { return m_nType; }
  int32_t GetDirection() const { return m_nDirection; }
  CTimeStamp GetBegin() const { return m_begin; }
  CTimeStamp GetEnd() const { return m_end; }
  CTimeStamp GetDuration() const { return CTimeStamp::Subtract(m_end, m_begin); }
  // Re-anchors at the owner's edge: direction 0 starts at its begin, 1 ends at its end.
  void SetDuration(const CTimeStamp& duration);
  CTimeStamp GetBeginInElement() const;
  CTimeStamp GetEndInElement() const;
  CString GetDurationText() const { return CTimeStamp::Format(GetDuration()); }

  CTransitionConnectionKey* GetConnectionKey() const { return m_pKey.get(); }
  // Takes ownership; a key held before is deleted.
  void SetConnectionKey(CTransitionConnectionKey* key);
  // Same type, different directions and exactly equal durations.
  bool CanConnectWith(const CTransitionProperty& other) const;
  CTransitionProperty* GetConnectedTransition() const;
  ITimelineElement* GetConnectedElement() const;
  void SyncDurationWithConnected(BOOL shorterWins);
  CTransitionProperty* SyncSelectionWithConnected();

  // Lays the area and the handle out in the clip's timeline rectangle at the view's scale.
  void SetRect(const RECT& clipRect, const CTimelineUnit* unit);
  RECT GetArea() const { return m_area; }
  RECT GetHandleRect() const { return m_handle; }
  BOOL HitTestArea(POINT pt) const { return PtInRect(&m_area, pt); }
  BOOL HitTestHandle(POINT pt);
  // The grabbed handle dragged to timeline x, at the view's scale.
  void DragHandle(int x, const CTimelineUnit* unit);
  void GetViewRect(RECT& out) const;
  // Paints the transition into a DC whose top left is the viewer's client point origin.
  void Draw(CDC* dc, POINT origin) const;

  int32_t IsSelected() const { return m_bSelected; }
  void SetSelected(int32_t selected) { m_bSelected = selected; }
  int32_t IsHovered() const { return m_bHovered; }
  void SetHovered(int32_t hovered) { m_bHovered = hovered; }
  int32_t IsPreview() const { return m_bPreview; }
  void SetPreview(int32_t preview) { m_bPreview = preview; }
  int32_t IsGrabbed() const { return m_bGrabbed; }

 private:
  int32_t m_nType;
  int32_t m_nDirection;
  int32_t m_bPreview = 1;
  int32_t m_bSelected = 0;
  int32_t m_bGrabbed = 0;
  int32_t m_bHovered = 0;
  CTimeStamp m_begin;
  CTimeStamp m_end;
  RECT m_area{0, 0, 0, 0};
  RECT m_handle{0, 0, 0, 0};
  std::unique_ptr<CTransitionConnectionKey> m_pKey;
  int32_t m_nDragOffset = 0;
};

// The transition's tooltip: name, start time, duration and media type, labels padded alike.
CString BuildMediaToolTipText(const CTransitionProperty& transition);
