/*
 * Holds the time range of one bar in a timeline row and changes it when the bar is dragged,
 * resized, shifted or trimmed. HitTestEdges records which edge was grabbed and where, and
 * DragResize works from that record, so the hit test has to come first. Both drags are kept
 * between the neighbouring bars or, where there is none, the ends of the clip. The dock flags note
 * which ends coincide with the row's, and FollowTrim reads them to decide which ends move with the
 * clip.
 */
#include "LayerProperty.h"

#include <json/json.h>

#include "DpiScale.h"
#include "FilterProperty.h"
#include "LayerPropertyController.h"
#include "LayerTimeScale.h"
#include "PropertyLayer.h"
#include "SkinLoader.h"

namespace {

// Right and bottom edges are excluded, so a pixel on the border of two rows belongs to one of
// them.
bool LayerPropertyPointIn(const RECT& r, POINT p) {
  return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Compares the fields one by one, so the same moment at two different rates counts as different.
bool LayerPropertySameTime(const CTimeStamp& a, const CTimeStamp& b) {
  return a.seconds == b.seconds && a.frame == b.frame && a.rate == b.rate;
}

CTimeStamp LayerPropertyPixelsToTime(int64_t pixels) {
  CTimeStamp time;
  GetLayerTimeScale().PixelsToTime(time, pixels, 0);
  return time;
}

// A saved time: a whole number of frames; anything else reads as 0.
int32_t LayerPropertyJsonFrames(const Json::Value& object, const char* key, bool& ok) {
  const Json::Value& value = object[key];
  if (value.isNull())
    return 0;
  // The convertibility test keeps asInt from throwing on a whole number too large for an int.
  if (!value.isIntegral() || !value.isConvertibleTo(Json::intValue)) {
    ok = false;
    return 0;
  }
  return value.asInt();
}

// Takes a boolean or a number, where anything but 0 is true. WriteJson saves 0 or 1.
bool LayerPropertyJsonFlag(const Json::Value& object, const char* key, bool& ok) {
  const Json::Value& value = object[key];
  if (value.isNull())
    return false;
  if (!value.isBool() && !value.isNumeric()) {
    ok = false;
    return false;
  }
  return value.isBool() ? value.asBool() : value.asDouble() != 0.0;
}

}  // namespace

CLayerProperty::CLayerProperty() : m_pFont(SkinFontTahoma13) {}

CLayerProperty::~CLayerProperty() = default;

// The controller is taken from the layer, so this must run before AssignId, which does nothing
// without a controller.
void CLayerProperty::SetLayer(CPropertyLayer* layer) {
  m_pLayer = layer;
  m_pController = layer != nullptr ? layer->GetController() : nullptr;
}

void CLayerProperty::AssignId() {
  if (m_pController == nullptr)
    return;
  const int32_t owner = m_pController->GetOwner() != nullptr ? m_pController->GetOwner()->GetId() : 0;
  // Owner 7 with serial 3 gives id 703.
  m_nId = owner * 100 + m_pController->NextSerial();
}

void CLayerProperty::GetTimeRange(CTimeStamp& begin, CTimeStamp& end) const {
  begin = m_tBegin;
  end = m_tEnd;
}

void CLayerProperty::SetTimeRange(const CTimeStamp& begin, const CTimeStamp& end) {
  m_tBegin = begin;
  m_tEnd = end;
}

void CLayerProperty::ShiftBy(const CTimeStamp& offset) {
  m_tBegin = m_tBegin + offset;
  m_tEnd = m_tEnd + offset;
}

// A docked end follows the clip and a free end stays. With one docked end the result is held at
// the other end, so the range never turns around: a left-docked bar from 10 to 20 whose clip now
// begins at 25 shrinks to 20 to 20.
void CLayerProperty::FollowTrim(const CTimeStamp& clipBegin, const CTimeStamp& clipEnd) {
  if (m_bLeftDock && m_bRightDock) {
    m_tBegin = clipBegin;
    m_tEnd = clipEnd;
  } else if (m_bLeftDock) {
    m_tBegin = clipBegin;
    if (m_tBegin > m_tEnd)
      m_tBegin = m_tEnd;
  } else if (m_bRightDock) {
    m_tEnd = clipEnd;
    if (m_tBegin > m_tEnd)
      m_tEnd = m_tBegin;
  }
}

void CLayerProperty::UpdateDockFlags() {
  CTimeStamp rowBegin, rowEnd;
  if (m_pLayer != nullptr)
    m_pLayer->GetTimeRange(rowBegin, rowEnd);
  m_bLeftDock = LayerPropertySameTime(m_tBegin, rowBegin) ? 1 : 0;
  m_bRightDock = LayerPropertySameTime(m_tEnd, rowEnd) ? 1 : 0;
}

CLayerProperty* CLayerProperty::HitTest(POINT point) {
  return LayerPropertyPointIn(m_rcSpan, point) ? this : nullptr;
}

bool CLayerProperty::HitTestEdges(POINT p) {
  // Cleared first, so a miss leaves no edge from an earlier grab active.
  m_bDraggingLeftEdge = 0;
  m_bDraggingRightEdge = 0;
  m_nGrabOffset = 0;
  // A bar docked on the left is usually resized from its right end, also where the grips overlap.
  if (m_bLeftDock && LayerPropertyPointIn(m_rcRightGrip, p)) {
    m_bDraggingRightEdge = 1;
    m_nGrabOffset = m_rcRightGrip.right - p.x;
    return true;
  }
  // On a narrow bar the full left grip can cover the right end, so slim zones at both ends are
  // tried first. The full grips below still catch the rest.
  if (m_rcSpan.right - m_rcSpan.left <= NarrowBarPixels) {
    RECT left = m_rcLeftGrip;
    left.right = left.left + NarrowGripPixels;
    RECT right = m_rcRightGrip;
    right.left = right.right - NarrowGripPixels;
    if (LayerPropertyPointIn(left, p)) {
      m_bDraggingLeftEdge = 1;
      // The distance from pointer to edge, which keeps the edge from jumping to the pointer. A
      // grip starting at 100 and clicked at 104 gives 4, and DragResize then sees no movement
      // while the pointer stays at 104.
      m_nGrabOffset = p.x - m_rcLeftGrip.left;
      return true;
    }
    if (LayerPropertyPointIn(right, p)) {
      m_bDraggingRightEdge = 1;
      m_nGrabOffset = m_rcRightGrip.right - p.x;
      return true;
    }
  }
  if (LayerPropertyPointIn(m_rcLeftGrip, p)) {
    m_bDraggingLeftEdge = 1;
    m_nGrabOffset = p.x - m_rcLeftGrip.left;
    return true;
  }
  if (LayerPropertyPointIn(m_rcRightGrip, p)) {
    m_bDraggingRightEdge = 1;
    m_nGrabOffset = m_rcRightGrip.right - p.x;
    return true;
  }
  return false;
}

void CLayerProperty::GetClipRange(CTimeStamp& begin, CTimeStamp& end) const {
  begin = CTimeStamp();
  end = CTimeStamp();
  if (m_pController != nullptr && m_pController->GetOwner() != nullptr) {
    m_pController->GetOwner()->GetBegin(begin);
    m_pController->GetOwner()->GetEnd(end);
  }
}

// A neighbour's facing end replaces the clip's end as the limit, which keeps bars of one row from
// being dragged over each other.
void CLayerProperty::GetDragBounds(CTimeStamp& lower, CTimeStamp& upper) const {
  GetClipRange(lower, upper);
  if (m_pLayer == nullptr)
    return;
  if (const CLayerProperty* previous = m_pLayer->GetPrevious(this))
    previous->GetEndTime(lower);
  if (const CLayerProperty* next = m_pLayer->GetNext(this))
    next->GetBeginTime(upper);
}

void CLayerProperty::DragMove(POINT p) {
  CTimeStamp lower, upper;
  GetDragBounds(lower, upper);
  const CTimeStamp duration = m_tEnd - m_tBegin;
  const int32_t dx = m_ptLastMouse.x - p.x;
  CTimeStamp begin, end;
  // The end that leads the movement is limited, and the other follows from the saved duration, so
  // the length survives hitting a limit. A bar from 10 to 30 with lower limit 8, moved left by 5,
  // ends up at 8 to 28.
  if (dx > 0) {
    begin = m_tBegin - LayerPropertyPixelsToTime(dx);
    if (lower > begin)
      begin = lower;
    end = begin + duration;
  } else {
    // Widened before the sign change, because the lowest 32-bit value has no positive counterpart.
    end = m_tEnd + LayerPropertyPixelsToTime(-static_cast<int64_t>(dx));
    if (end > upper)
      end = upper;
    begin = end - duration;
  }
  m_tBegin = begin;
  m_tEnd = end;
  // Each call moves the bar by the distance since the previous call.
  m_ptLastMouse = p;
}

void CLayerProperty::DragResize(POINT p) {
  const CTimeStamp minimum = LayerPropertyPixelsToTime(MinimumWidthPixels);
  if (m_bDraggingLeftEdge) {
    // The pointer position at which the edge would not move. It comes from the last layout, so
    // CalcLayout must run between two calls, or the same distance is applied again.
    const int32_t anchor = m_rcBar.left + m_nGrabOffset;
    CTimeStamp begin;
    if (anchor > p.x) {
      begin = m_tBegin - LayerPropertyPixelsToTime(anchor - p.x);
      CTimeStamp lower, upper;
      GetDragBounds(lower, upper);
      if (lower > begin)
        begin = lower;
    } else {
      begin = m_tBegin + LayerPropertyPixelsToTime(p.x - anchor);
      // Inward movement stops at the minimum width, which is given in pixels and so covers more
      // time when zoomed out.
      const CTimeStamp limit = m_tEnd - minimum;
      if (!(begin < limit))
        begin = limit;
    }
    m_tBegin = begin;
  } else if (m_bDraggingRightEdge) {
    const int32_t anchor = m_rcBar.right - m_nGrabOffset;
    CTimeStamp end;
    if (anchor > p.x) {
      end = m_tEnd - LayerPropertyPixelsToTime(anchor - p.x);
      const CTimeStamp limit = m_tBegin + minimum;
      if (limit > end)
        end = limit;
    } else {
      end = m_tEnd + LayerPropertyPixelsToTime(p.x - anchor);
      CTimeStamp lower, upper;
      GetDragBounds(lower, upper);
      if (end > upper)
        end = upper;
      // An upper limit before the bar's begin would turn the range around, so the bar is left as
      // it was.
      if (m_tBegin > end)
        return;
    }
    m_tEnd = end;
  } else {
    return;
  }
  // The moved end may have reached or left the end of the row.
  UpdateDockFlags();
}

void CLayerProperty::WriteJson(Json::Value& object) const {
  object["begintimestamp"] = CTimeStamp::ToFrames(m_tBegin);
  // ReadJson looks for this exact spelling of the key.
  object["entimestamp"] = CTimeStamp::ToFrames(m_tEnd);
  object["leftdock"] = m_bLeftDock ? 1 : 0;
  object["rightdock"] = m_bRightDock ? 1 : 0;
}

// A bad member reads as 0 or false and clears ok while the others are still read, so the bar may
// have changed even when false is returned.
bool CLayerProperty::ReadJson(const Json::Value& object) {
  if (!object.isObject())
    return false;
  bool ok = true;
  CTimeStamp::FromFrames(m_tBegin, LayerPropertyJsonFrames(object, "begintimestamp", ok));
  CTimeStamp::FromFrames(m_tEnd, LayerPropertyJsonFrames(object, "entimestamp", ok));
  m_bLeftDock = LayerPropertyJsonFlag(object, "leftdock", ok) ? 1 : 0;
  m_bRightDock = LayerPropertyJsonFlag(object, "rightdock", ok) ? 1 : 0;
  return ok;
}

// Takes over the times and dock flags but not the id, layer or selection, which belong to the
// receiving bar.
void CLayerProperty::CopyFrom(const CFilterProperty& source) {
  source.GetTimeRange(m_tBegin, m_tEnd);
  m_bLeftDock = source.IsLeftDocked() ? 1 : 0;
  m_bRightDock = source.IsRightDocked() ? 1 : 0;
}
