/*
 * Keeps a transition's time span at one end of a timeline element, with its on-screen rectangles,
 * its drag handle and its stored form. Direction 0 ties the span to the element's begin, any other
 * value to its end, so a change of length moves only the free edge. Two transitions on
 * neighbouring elements count as connected when their keys carry the same text, and changes of
 * length or selection can be passed to the partner. For dragging, SetRect must come first, then
 * HitTestHandle, then DragHandle.
 */
#include "TransitionProperty.h"

#include <algorithm>

#include "AppServices.h"
#include "DpiScale.h"
#include "MultiLanguage.h"
#include "TextHelpers.h"
#include "TimelineUnit.h"
#include "TimelineElement.h"
#include "TransitionItemList.h"
#include "Utf.h"

namespace {

// The shortest length DragHandle lets a transition shrink to.
const CTimeStamp kTransitionOneFrame(0, 1, 30);

}  // namespace

CTransitionProperty::CTransitionProperty(ITimelineElement* owner, int32_t type, int32_t direction)
    : CCommonProperty(owner), m_nType(type), m_nDirection(direction) {}

// Also fetches the anchored edge from the owner again, so calling it with the present length
// realigns the transition after the element has moved. Without an owner nothing changes.
void CTransitionProperty::SetDuration(const CTimeStamp& duration) {
  if (!m_pOwner) return;
  if (m_nDirection == 0) {
    m_begin = m_pOwner->GetBegin();
    m_end = CTimeStamp::Add(m_begin, duration);
  } else {
    m_end = m_pOwner->GetEnd();
    m_begin = CTimeStamp::Subtract(m_end, duration);
  }
}

// Relative to the owner's begin, which is the form WriteJson stores; without an owner the absolute
// time is returned.
CTimeStamp CTransitionProperty::GetBeginInElement() const {
  return m_pOwner ? CTimeStamp::Subtract(m_begin, m_pOwner->GetBegin()) : m_begin;
}

CTimeStamp CTransitionProperty::GetEndInElement() const {
  return m_pOwner ? CTimeStamp::Subtract(m_end, m_pOwner->GetBegin()) : m_end;
}

// Takes ownership of key; null drops the present one. The comparison matters because resetting to
// the pointer already held would delete the key and keep a dangling pointer.
void CTransitionProperty::SetConnectionKey(CTransitionConnectionKey* key) {
  if (key != m_pKey.get()) m_pKey.reset(key);
}

// Tests only whether the two would fit: same type, opposite ends, equal length. It looks at
// neither keys nor adjacency, which GetConnectedTransition checks.
bool CTransitionProperty::CanConnectWith(const CTransitionProperty& other) const {
  return m_nType == other.m_nType && m_nDirection != other.m_nDirection &&
         IsSameTimeStamp(GetDuration(), other.GetDuration());
}

// The link is worked out afresh on each call rather than stored, so it ends by itself when the
// neighbour changes or a key breaks.
CTransitionProperty* CTransitionProperty::GetConnectedTransition() const {
  if (!m_pKey || !m_pOwner) return nullptr;
  // A start transition joins the previous clip's end transition, an end one the next clip's start.
  const int side = m_nDirection == 0 ? 1 : 0;
  ITimelineElement* neighbour = m_pOwner->GetAdjacentElement(side);
  if (!neighbour) return nullptr;
  CTransitionProperty* candidate = neighbour->GetTransition(m_nDirection == 0 ? 1 : 0);
  if (!candidate || !candidate->m_pKey) return nullptr;
  if (m_pKey->IsBroken() || candidate->m_pKey->IsBroken()) return nullptr;
  // Compared by text because each transition holds its own key object.
  return m_pKey->GetText() == candidate->m_pKey->GetText() ? candidate : nullptr;
}

ITimelineElement* CTransitionProperty::GetConnectedElement() const {
  CTransitionProperty* partner = GetConnectedTransition();
  return partner ? partner->GetOwner() : nullptr;
}

// With shorterWins the longer of the two is cut: lengths of 3 and 2 both become 2, whichever side
// is asked. Otherwise the partner takes this one's length even if that makes it longer.
void CTransitionProperty::SyncDurationWithConnected(BOOL shorterWins) {
  CTransitionProperty* partner = GetConnectedTransition();
  if (!partner) return;
  if (shorterWins && GetDuration() > partner->GetDuration())
    SetDuration(partner->GetDuration());
  else
    partner->SetDuration(GetDuration());
}

CTransitionProperty* CTransitionProperty::SyncSelectionWithConnected() {
  CTransitionProperty* partner = GetConnectedTransition();
  if (partner) partner->m_bSelected = m_bSelected;
  return partner;
}

void CTransitionProperty::SetRect(const RECT& clipRect, const CTimelineUnit* unit) {
  m_area = clipRect;
  m_area.top += CDpiScale::ScaleYStep(1);
  m_area.bottom -= CDpiScale::ScaleYStep(1);
  m_handle = m_area;
  int w = TimeToX(unit, GetDuration());
  // Keeps very short transitions visible, so the drawn width may exceed the real duration.
  w = std::max(w, CDpiScale::ScaleXStep(3));
  const int grip = CDpiScale::ScaleXStep(10);
  if (m_nDirection == 0) {
    m_area.right = m_area.left + w;
    m_handle.right = m_area.right;
    // The grip sits at the free edge. With an unscaled grip of 10, an area from 100 to 150 has its
    // handle at 140 to 150; an area only 6 wide is all handle.
    m_handle.left = w < grip ? m_area.left : m_handle.right - grip;
  } else {
    m_area.left = m_area.right - w;
    m_handle.left = m_area.left;
    m_handle.right = w < grip ? m_handle.left + w : m_handle.left + grip;
  }
}

BOOL CTransitionProperty::HitTestHandle(POINT pt) {
  m_bGrabbed = 0;
  m_nDragOffset = 0;
  if (PtInRect(&m_handle, pt)) {
    m_bGrabbed = 1;
    // Distance from the pointer to the free edge, kept so that the edge doesn't jump to the
    // pointer when the drag starts.
    m_nDragOffset = m_nDirection == 0 ? m_handle.right - pt.x : pt.x - m_handle.left;
  }
  return m_bGrabbed;
}

// Moves the free edge by the pointer's travel and keeps it within limits. SetRect has to refresh
// m_handle after each move, as the travel is measured from it and added to the time already
// changed.
void CTransitionProperty::DragHandle(int x, const CTimelineUnit* unit) {
  if (!m_pOwner) return;
  // The x where the handle was grabbed. With the right edge at 150 and a grab at 146 the offset is
  // 4 and r is 146, so x = 156 lengthens by 10 pixels.
  const int r = m_nDirection == 0 ? m_handle.right - m_nDragOffset : m_handle.left + m_nDragOffset;
  ITimelineElement* partnerOwner = GetConnectedElement();
  if (m_nDirection == 0) {
    if (x < r) {
      const CTimeStamp limit = CTimeStamp::Add(m_begin, kTransitionOneFrame);
      m_end = CTimeStamp::Subtract(m_end, XToTime(unit, r - x));
      if (limit > m_end) m_end = limit;
    } else {
      // Growth stops at the element's end or at its own end transition. A connected partner gets
      // the same length, so its element must have room too. From begin 0, with an end transition
      // at 8, a partner element of length 5 and its start transition ending 1 into it, the limits
      // are 8, 5 and 4, and 4 wins.
      CTimeStamp limit = m_pOwner->GetEnd();
      if (CTransitionProperty* other = m_pOwner->GetTransition(1)) limit = other->GetBegin();
      if (partnerOwner) {
        const CTimeStamp a = CTimeStamp::Add(m_begin, partnerOwner->GetDuration());
        if (a < limit) limit = a;
        if (CTransitionProperty* start = partnerOwner->GetTransition(0)) {
          const CTimeStamp b = CTimeStamp::Add(m_begin, CTimeStamp::Subtract(partnerOwner->GetEnd(), start->GetEnd()));
          if (b < limit) limit = b;
        }
      }
      m_end = CTimeStamp::Add(m_end, XToTime(unit, x - r));
      if (m_end > limit) m_end = limit;
    }
  } else {
    if (x >= r) {
      const CTimeStamp limit = CTimeStamp::Subtract(m_end, kTransitionOneFrame);
      m_begin = CTimeStamp::Add(m_begin, XToTime(unit, x - r));
      if (m_begin > limit) m_begin = limit;
    } else {
      // The same limits mirrored for an end transition: here the latest of the candidate times
      // wins, since the edge moves towards earlier times.
      CTimeStamp limit = m_pOwner->GetBegin();
      if (CTransitionProperty* other = m_pOwner->GetTransition(0)) limit = other->GetEnd();
      if (partnerOwner) {
        const CTimeStamp a = CTimeStamp::Subtract(m_end, partnerOwner->GetDuration());
        if (a > limit) limit = a;
        if (CTransitionProperty* endT = partnerOwner->GetTransition(1)) {
          const CTimeStamp b =
              CTimeStamp::Subtract(m_end, CTimeStamp::Subtract(endT->GetBegin(), partnerOwner->GetBegin()));
          if (b > limit) limit = b;
        }
      }
      m_begin = CTimeStamp::Subtract(m_begin, XToTime(unit, r - x));
      if (limit > m_begin) m_begin = limit;
    }
  }
  // Runs after the clamping, so the partner receives the final length and not the one the pointer
  // asked for.
  SyncDurationWithConnected(FALSE);
}

// SetRect lays the area out in the unscrolled coordinates of the clip; the difference between the
// owner's two rectangles adds the scrolling, and a fixed downward shift follows.
void CTransitionProperty::GetViewRect(RECT& out) const {
  out = m_area;
  if (m_pOwner) {
    const RECT rect = m_pOwner->GetRect();
    const RECT scrolled = m_pOwner->GetScrolledRect();
    OffsetRect(&out, scrolled.left - rect.left, scrolled.top - rect.top);
  }
  OffsetRect(&out, 0, CDpiScale::ScaleYStep(46));
}

void CTransitionProperty::WriteJson(Json::Value& object) const {
  object["type"] = m_nType;
  object["direction"] = static_cast<Json::UInt>(m_nDirection);
  object["begintimestamp"] = GetBeginInElement().ToFrames();
  object["endtimestamp"] = GetEndInElement().ToFrames();
  // A broken key is left out, so the connection doesn't come back on loading.
  if (m_pKey && !m_pKey->IsBroken()) object["connectionkey"] = Utf16ToUtf8((LPCWSTR)m_pKey->GetText());
}

// The stored times are offsets, so the owner must already have its begin time. Type and direction
// aren't read here; the constructor sets them. Without a stored key the present one stays.
void CTransitionProperty::ReadJson(const Json::Value& object) {
  const CTimeStamp origin = m_pOwner ? m_pOwner->GetBegin() : CTimeStamp();
  m_begin = CTimeStamp::Add(origin, CTimeStamp::FromFrames(object["begintimestamp"].asInt()));
  m_end = CTimeStamp::Add(origin, CTimeStamp::FromFrames(object["endtimestamp"].asInt()));
  const Json::Value& key = object["connectionkey"];
  if (!key.isNull()) SetConnectionKey(new CTransitionConnectionKey(CString(Utf8ToUtf16(key.asString()).c_str())));
  m_bPreview = 0;
}

CString BuildMediaToolTipText(const CTransitionProperty& transition) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  auto text = [&](LPCWSTR key, LPCWSTR def) {
    return language ? language->GetString(u"MediaElement", key, def) : CString(def);
  };
  CString labels[4] = {text(u"IDS_MEDIA_ELEMENT_NAME", u"Name:"), text(u"IDS_MEDIA_ELEMENT_START_TIME", u"Start time:"),
                       text(u"IDS_MEDIA_ELEMENT_DURATION", u"Duration:"),
                       text(u"IDS_MEDIA_ELEMENT_MEDIA_TYPE", u"Media type:")};
  int width = 0;
  // Pads the labels to the longest translation so the values line up by character count. With the
  // default texts the longest has 11 characters, so "Name:" gets 6 spaces, plus the two that
  // separate the columns.
  for (const CString& l : labels) width = std::max(width, l.GetLength());
  const CString values[4] = {CTransitionItemList::GetInstance()->GetNameByType(transition.GetType()),
                             CTimeStamp::Format(transition.GetBegin()), CTimeStamp::Format(transition.GetDuration()),
                             CString(u"Transition")};
  CString out;
  for (int i = 0; i < 4; ++i) {
    out += PadRight(labels[i], width);
    out += u"  ";
    out += values[i];
    if (i < 3) out += u"\n";
  }
  return out;
}
