/*
 * Keeps a clip's place on the timeline as begin and end times and derives from them its pixel box,
 * hit tests, edge drags, splits and joins. The root of the parent chain supplies document services
 * such as scroll position and time scale, so a clip outside a document falls back to defaults.
 * Committed transitions sit in one pair of slots, while a transition being added is first built in
 * a second, linked pair. For that, AddTransition fills the clip's own linked slots,
 * MirrorLinkedTransition copies them to touching neighbours, and PrepareLinkedTransitions keys the
 * joints and lists old and new side by side. Layout must run again after times change, because the
 * pixel box does not follow by itself.
 */
#include "TElement.h"

#include "AlignmentManager.h"
#include "DpiScale.h"
#include "ImageProperty.h"
#include "LayerPropertyController.h"
#include "LayerPropertyOwner.h"
#include "QelVideoEngine.h"
#include "TrackLook.h"
#include "TContainer.h"
#include "TDocument.h"
#include "TimelineUnit.h"
#include "TransitionProperty.h"

namespace {

// Seconds, frame, rate: one frame at 30 per second, the length that trimming and resizing leave
// when an edge would reach or cross the other.
const CTimeStamp kElementOneFrame(0, 1, 30);

bool CoversWholeClip(const CTransitionProperty* t, const CTimeStamp& clipDuration) {
  return t != nullptr && IsSameTimeStamp(t->GetDuration(), clipDuration);
}

// Halves a length counted in frames of its own rate, truncating.
CTimeStamp HalfLength(const CTimeStamp& length) {
  // A zero rate would divide by zero below, so such a length goes back unhalved.
  if (length.rate <= 0) return length;
  // Counted in 64 bits so that a long time at a high rate cannot overflow. For example 2 s 15
  // frames at 30 is 75 frames, half is 37, and the result is 1 s 7 frames.
  const int64_t frames = static_cast<int64_t>(length.rate) * length.seconds + length.frame;
  const int64_t half = frames / 2;
  return CTimeStamp(static_cast<int32_t>(half / length.rate), static_cast<int32_t>(half % length.rate), length.rate);
}

CTimeStamp LimitedTo(const CTimeStamp& length, const CTimeStamp& limit) { return length > limit ? limit : length; }

}  // namespace

CTElement::CTElement(CTElement* parent) : m_pParent(parent) {}

namespace {

// What the adjustment-layer model asks of the clip that owns it.
class CTElementLayerOwner : public ILayerPropertyOwner {
 public:
  explicit CTElementLayerOwner(CTElement* clip) : m_pClip(clip) {}
  int32_t GetId() const override { return m_pClip->GetId(); }
  void GetBegin(CTimeStamp& begin) const override { begin = m_pClip->GetBegin(); }
  void GetEnd(CTimeStamp& end) const override { end = m_pClip->GetEnd(); }
  void GetClientRect(RECT& rect) const override { rect = m_pClip->GetClientRect(); }
  void GetVisibleArea(RECT& rect) const override {
    const CTDocument* doc = m_pClip->GetDocument();
    rect = doc ? doc->GetVisibleArea() : RECT{0, 0, 0, 0};
  }
  int32_t GetScrollX() const override {
    const CTDocument* doc = m_pClip->GetDocument();
    return doc ? doc->GetScrollX() : 0;
  }
  int32_t GetScrollY() const override {
    const CTDocument* doc = m_pClip->GetDocument();
    return doc ? doc->GetScrollY() : 0;
  }
  // Removal goes through the document, which is told the clip as well; outside a document the
  // request is dropped.
  void RemoveFilterLayers(const std::vector<CRefHandle<CLayerProperty>>& properties) override {
    if (CTDocument* doc = m_pClip->GetDocument()) doc->RemoveFilterLayers(m_pClip, properties);
  }

 private:
  // Not owned. The clip itself holds this adapter in m_pLayerOwner.
  CTElement* m_pClip;
};

}  // namespace

CTElement::~CTElement() = default;

// Builds the controller on first use and returns the same one afterwards. The other methods test
// m_pLayerController for null instead of calling this, so a clip without layers does not gain a
// controller just by being asked about them.
CLayerPropertyController* CTElement::CreateLayerController() {
  if (!m_pLayerController) {
    // The owner has to exist first, since the controller is handed a plain pointer to it.
    m_pLayerOwner = std::make_unique<CTElementLayerOwner>(this);
    m_pLayerController = std::make_unique<CLayerPropertyController>(m_pLayerOwner.get());
  }
  return m_pLayerController.get();
}

const CTimelineUnit* CTElement::GetTimeUnit() const {
  const CTDocument* doc = GetDocument();
  return doc ? doc->GetTimeUnit() : nullptr;
}

const CTrackLook& CTElement::GetTrackLook() const {
  const CTDocument* doc = GetDocument();
  IViewer* viewer = doc ? doc->GetViewer() : nullptr;
  return viewer ? viewer->GetTrackLook() : DefaultTrackLook();
}

// Only the vertical extent comes from the given row; the horizontal one comes from the times. With
// an inset of 2, a row from 100 to 150 gives a top of 102 and a height of 46.
void CTElement::Layout(const RECT& rect) {
  const CTimelineUnit* unit = GetTimeUnit();
  const int32_t left = TimeToX(unit, m_begin);
  const int32_t right = TimeToX(unit, m_end);
  m_nX = left;
  // Taken as the difference of two converted edges, not as a converted duration, so clips that
  // share a time also share a pixel and rounding leaves no gap.
  m_nWidth = right - left;
  const int inset = CDpiScale::ScaleYStep(2);
  m_nY = rect.top + inset;
  m_nHeight = rect.bottom - rect.top - 2 * inset;
  LayoutHandles();
}

void CTElement::FillEngineCell(QELVE::QELVECell* cell) {
  if (!cell) return;
  cell->SetId(m_nId);
  cell->SetStart(&m_begin);
  const CTimeStamp duration = GetDuration();
  cell->SetDuration(&duration);
}

void CTElement::MoveTo(const CTimeStamp& time) {
  // Read before m_begin changes, because the duration depends on it. The internal times stay as
  // they are.
  const CTimeStamp duration = GetDuration();
  m_begin = time;
  m_end = CTimeStamp::Add(time, duration);
}

void CTElement::SetSelected(int32_t selected) {
  // A locked or disabled clip cannot be selected. Asking for it counts as deselecting, which also
  // clears the selection of its transitions and layers below.
  m_bSelected = (selected && !m_bLocked && m_bEnabled) ? 1 : 0;
  if (m_bSelected) return;
  if (m_beginTransition) m_beginTransition->SetSelected(0);
  if (m_endTransition) m_endTransition->SetSelected(0);
  if (m_pLayerController) m_pLayerController->SelectAllProperties(0);
}

void CTElement::SetHovered(int32_t hovered) {
  m_bHovered = hovered;
  if (hovered) return;
  m_nHoverDetail = 0;
  if (m_beginTransition) m_beginTransition->SetHovered(0);
  if (m_endTransition) m_endTransition->SetHovered(0);
}

void CTElement::CollectTransitions(CTransitionList& list, int32_t selectedOnly) {
  for (const CTransitionHandle* t : {&m_beginTransition, &m_endTransition}) {
    if (*t && (!selectedOnly || (*t)->IsSelected())) list.push_back(*t);
  }
}

// Removes the direct parent's origin only, not those of further ancestors.
RECT CTElement::GetRectInParent() const {
  RECT r = GetRect();
  if (m_pParent) OffsetRect(&r, -m_pParent->m_nX, -m_pParent->m_nY);
  return r;
}

RECT CTElement::GetScrolledRect() const {
  RECT r = GetRect();
  if (const CTDocument* doc = GetDocument()) OffsetRect(&r, -doc->GetScrollX(), -doc->GetScrollY());
  return r;
}

RECT CTElement::GetClientRect() const {
  RECT r = GetScrolledRect();
  OffsetRect(&r, 0, CDpiScale::ScaleYStep(46));
  return r;
}

void CTElement::SetRect(const RECT& rect) {
  m_nX = rect.left;
  m_nY = rect.top;
  m_nWidth = rect.right - rect.left;
  m_nHeight = rect.bottom - rect.top;
}

CString CTElement::GetTypeName() const {
  CString type = m_strTypeName;
  type.Trim();
  return type;
}

// A non-zero flag moves the begin, zero moves the end. A time at or beyond the opposite edge is
// replaced: with the end at 5 s, trimming the begin to 6 s puts it at 4 s 29 frames.
void CTElement::TrimEdge(int flag, const CTimeStamp& time) {
  if (flag != 0) {
    m_begin = m_end > time ? time : CTimeStamp::Subtract(m_end, kElementOneFrame);
    m_internalBegin = CTimeStamp(0, 0, 30);
  } else {
    m_end = time > m_begin ? time : CTimeStamp::Add(m_begin, kElementOneFrame);
    m_internalEnd = CTimeStamp::Subtract(m_end, m_end);
  }
}

// Applies the distance between the mouse and the grabbed point of the box to the current time. The
// box is not updated here, so without a Layout between calls the same mouse position would move
// the edge again.
void CTElement::DragResize(int mouseX) {
  auto* parent = dynamic_cast<CTContainer*>(m_pParent);
  if (m_bResizingLeft) {
    const int reference = m_nX + m_nGrabOffset;
    if (mouseX < reference) {
      // Growing to the left stops at time zero, or at the end of the previous element if there is
      // one.
      CTimeStamp limit(0, 0, 30);
      if (parent)
        if (CTElementHandle previous = parent->GetPreviousElement(this)) limit = previous->GetEnd();
      m_begin = CTimeStamp::Subtract(m_begin, XToTime(GetTimeUnit(), reference - mouseX));
      if (limit > m_begin) m_begin = limit;
    } else {
      m_begin = CTimeStamp::Add(m_begin, XToTime(GetTimeUnit(), mouseX - reference));
      if (!(m_end > m_begin)) m_begin = CTimeStamp::Subtract(m_end, kElementOneFrame);
    }
    m_internalBegin = m_begin;
  } else if (m_bResizingRight) {
    // The grab offset counts inwards from the right edge. With x 100, width 200 and offset 5 the
    // reference is 295, so a mouse at 315 adds the time of 20 pixels.
    const int reference = m_nX + m_nWidth - m_nGrabOffset;
    if (mouseX < reference) {
      m_end = CTimeStamp::Subtract(m_end, XToTime(GetTimeUnit(), reference - mouseX));
      if (!(m_end > m_begin)) m_end = CTimeStamp::Add(m_begin, kElementOneFrame);
    } else {
      // Without a next element the end may still not pass this bound of 360000 seconds, which is
      // 100 hours, and 30 frames.
      CTimeStamp limit(360000, 30, 30);
      if (parent)
        if (CTElementHandle next = parent->GetNextElement(this)) limit = next->GetBegin();
      m_end = CTimeStamp::Add(m_end, XToTime(GetTimeUnit(), mouseX - reference));
      if (m_end > limit) m_end = limit;
    }
    m_internalEnd = m_end;
  }
}

int32_t CTElement::TakesAudioEffectDrop() const {
  if (!CanAcceptAudioEffect()) return 0;
  // Stops before the root, whose own lock and enabled state are therefore not consulted. One
  // locked or disabled container in between is enough to refuse.
  for (const CTElement* e = GetParent(); e && e->GetParent(); e = e->GetParent())
    if (e->IsLocked() || !e->IsEnabled()) return 0;
  return 1;
}

// Ranges that only touch do not overlap: for a clip from 2 s to 5 s, both 0–2 s and 5–7 s give 0.
// An empty range lying exactly on either edge does count.
int32_t CTElement::OverlapsRange(const CTimeStamp& from, const CTimeStamp& to, int32_t skipSelected) const {
  if (skipSelected && m_bSelected) return 0;
  if (m_begin > from && !(to > m_begin)) return 0;
  if (!(m_end > from) && to > m_end) return 0;
  return 1;
}

// Replaces the selection state instead of adding to it, so a clip outside the rectangle becomes
// deselected.
void CTElement::SelectInRect(const RECT& rect) {
  const RECT own = GetRect();
  RECT meet;
  SetSelected(IntersectRect(&meet, &rect, &own) ? 1 : 0);
}

CTElement* CTElement::HitTest(POINT pt) {
  const RECT r = GetRect();
  // PtInRect leaves out the right and bottom edges, so at the pixel where two clips meet the later
  // one is hit.
  return PtInRect(&r, pt) ? this : nullptr;
}

CTElement* CTElement::FindExpandedElement() { return m_bLayersExpanded ? this : nullptr; }

// Works on two clones and leaves this clip unchanged. The time is not checked here; CanSplitAt is
// the test for it. If either clone is missing, the list stays as it was.
void CTElement::Split(const CTimeStamp& time, CTElementList& list) {
  CTElementHandle first = Clone();
  CTElementHandle second = Clone();
  if (!first || !second) return;
  first->SetEnd(time);
  second->SetBegin(time);
  list.push_back(first);
  list.push_back(second);
}

void CTElement::SplitAndShift(CTElementList& list, const CTimeStamp& time, const CTimeStamp& insertTime) {
  const size_t before = list.size();
  Split(time, list);
  // The last entry is the second half only if Split added exactly two. A clip from 0 to 10 s split
  // at 4 s with an insert time of 7 s gives 0–4 s and 7–13 s.
  if (list.size() == before + 2) list.back()->MoveTo(insertTime);
}

// Does nothing unless the other element begins exactly where this one ends.
void CTElement::JoinWith(const CTElementHandle& other) {
  if (!other || !IsSameTimeStamp(other->GetBegin(), m_end)) return;
  m_end = other->GetEnd();
  // Derived from the new duration; the other element's internal times are not used. With an
  // internal begin of 1 s, a clip grown from 4 s to 10 s ends internally at 11 s.
  m_internalEnd = CTimeStamp::Add(m_internalBegin, GetDuration());
}

int32_t CTElement::CanSplitAt(const CTimeStamp& time, const CTimeStamp& margin) const {
  // Both pieces must be strictly longer than the margin: with a margin of 1 s, a clip from 0 to 10
  // s cannot be split at 9 s.
  return CTimeStamp::Subtract(m_end, time) > margin && CTimeStamp::Subtract(time, m_begin) > margin ? 1 : 0;
}

// Pairs current times with the pixel positions of the last Layout, so it needs an up-to-date box.
void CTElement::AddSnapPoints(CAlignmentManager* manager) {
  if (!manager) return;
  manager->Add(new CAlignment(this, 1, 0, m_nX, m_begin));
  manager->Add(new CAlignment(this, 0, 0, m_nX + m_nWidth, m_end));
}

void CTElement::ReleaseLinkedTransitions() {
  m_linkedBeginTransition.Release();
  m_linkedEndTransition.Release();
}

void CTElement::ClearLayerFocus(int32_t notify) {
  if (m_pLayerController) m_pLayerController->ClearFocus(notify);
}

CTElement* CTElement::GetRoot() const {
  const CTElement* node = this;
  while (node->m_pParent) node = node->m_pParent;
  return const_cast<CTElement*>(node);
}

// Null when the topmost ancestor is not a document, which is why callers here check the result.
CTDocument* CTElement::GetDocument() const { return dynamic_cast<CTDocument*>(GetRoot()); }

void CTElement::GetLayerProperties(CLayerPropertyList& list) const {
  if (m_pLayerController) m_pLayerController->GetAllProperties(list);
}

// Side 0 is the begin slot and any other value the end slot.
CTransitionProperty* CTElement::GetTransition(int side) const {
  return side == 0 ? m_beginTransition.Get() : m_endTransition.Get();
}

CTransitionProperty* CTElement::GetLinkedTransition(int side) const {
  return side == 0 ? m_linkedBeginTransition.Get() : m_linkedEndTransition.Get();
}

void CTElement::SetTransition(int side, const CTransitionHandle& transition) {
  (side == 0 ? m_beginTransition : m_endTransition) = transition;
}

// The side names the neighbour's slot that faces this clip, the reverse of GetTransition: 1 finds
// the previous element, whose end touches this begin, and 0 finds the next. The neighbour must
// accept transitions and meet this clip without a gap.
CTElement* CTElement::GetAdjacentElement(int side) const {
  auto* parent = dynamic_cast<CTContainer*>(m_pParent);
  if (!parent) return nullptr;
  CTElementHandle other = side == 1 ? parent->GetPreviousElement(this) : parent->GetNextElement(this);
  if (!other || !other->CanAcceptTransition()) return nullptr;
  const bool touches = side == 1 ? IsSameTimeStamp(other->GetEnd(), m_begin) : IsSameTimeStamp(other->GetBegin(), m_end);
  // The container still holds the neighbour, so the pointer stays valid.
  return touches ? other.Get() : nullptr;
}

void CTElement::SetResizing(int32_t left, int32_t right, int32_t grabOffset) {
  m_bResizingLeft = left;
  m_bResizingRight = right;
  m_nGrabOffset = grabOffset;
}

// Returns the new transition without storing it; the caller chooses the slot, possibly one on a
// neighbour.
CTransitionHandle CTElement::MakeLinkedTransition(int32_t kind, int32_t direction, const CTimeStamp& length) {
  CTransitionHandle t(new CTransitionProperty(this, kind, direction));
  t->SetDuration(length);
  // Above the layer rows when they are shown, as the committed ones.
  RECT rect = GetRect();
  if (m_bLayersExpanded && !IsRectEmpty(&m_rcLayerRows)) rect.bottom = m_rcLayerRows.top;
  t->SetRect(rect, GetTimeUnit());
  return t;
}

CTimeStamp CTElement::GetMaxTransitionLength(const CTimeStamp& length, int32_t side) const {
  // Side 1 is the end; side 0 mirrors it with begin and end, previous and next exchanged.
  const int own = side == 0 ? 0 : 1;
  const int other = 1 - own;
  // A transition already on this side sets the length, and the requested one is ignored.
  if (CTransitionProperty* existing = GetTransition(own)) return existing->GetDuration();
  CTimeStamp result = length;
  CTElement* neighbour = GetAdjacentElement(side == 0 ? 1 : 0);
  // A touching neighbour with a free facing slot will share the transition, so each clip takes
  // half. A request of 2 s becomes 1 s here.
  if (neighbour && !neighbour->GetTransition(other)) {
    result = HalfLength(result);
    // The transition at the neighbour's far side also takes up room. If the neighbour lasts 3 s
    // and that one 2 s 15 frames, only 15 frames remain, and the half of 1 s is cut to that.
    const CTransitionProperty* far = neighbour->GetTransition(own);
    const CTimeStamp limit =
        far ? CTimeStamp::Subtract(neighbour->GetDuration(), far->GetDuration()) : neighbour->GetDuration();
    result = LimitedTo(result, limit);
  }
  // The same limit applied to this clip, so its own two transitions cannot overlap.
  const CTransitionProperty* opposite = GetTransition(other);
  const CTimeStamp limit = opposite ? CTimeStamp::Subtract(GetDuration(), opposite->GetDuration()) : GetDuration();
  return LimitedTo(result, limit);
}

// Zone 0 asks for the begin, 1 for the end and 2 for both; other values do nothing. Only linked
// slots are written, and a slot not chosen keeps its content, so leftovers must be cleared with
// ReleaseLinkedTransitions first.
void CTElement::AddTransition(int32_t kind, int32_t zone, const CTimeStamp& length) {
  const CTimeStamp duration = GetDuration();
  const bool endCovers = CoversWholeClip(m_endTransition.Get(), duration);
  const bool beginCovers = CoversWholeClip(m_beginTransition.Get(), duration);
  switch (zone) {
    case 0:
      // An end transition as long as the clip leaves no room at the begin, so the request goes to
      // the end instead.
      if (endCovers)
        m_linkedEndTransition = MakeLinkedTransition(kind, 1, GetMaxTransitionLength(length, 1));
      else
        m_linkedBeginTransition = MakeLinkedTransition(kind, 0, GetMaxTransitionLength(length, 0));
      break;
    case 1:
      if (beginCovers)
        m_linkedBeginTransition = MakeLinkedTransition(kind, 0, GetMaxTransitionLength(length, 0));
      else
        m_linkedEndTransition = MakeLinkedTransition(kind, 1, GetMaxTransitionLength(length, 1));
      break;
    case 2:
      if (endCovers || beginCovers) {
        m_linkedBeginTransition = MakeLinkedTransition(kind, 0, GetMaxTransitionLength(length, 0));
      } else {
        m_linkedBeginTransition = MakeLinkedTransition(kind, 0, GetMaxTransitionLength(length, 0));
        m_linkedEndTransition = MakeLinkedTransition(kind, 1, GetMaxTransitionLength(length, 1));
      }
      break;
    default:
      break;
  }
}

// Needs the linked slots already filled by AddTransition with the same zone, since it copies their
// durations. Without it there is nothing to mirror.
void CTElement::MirrorLinkedTransition(int32_t kind, int32_t zone) {
  CTElement* previous = GetAdjacentElement(1);
  CTElement* next = GetAdjacentElement(0);
  // Facing transitions allow a mirror when neither exists, or both do and are one joint.
  auto allows = [this](CTElement* neighbour, int ownSide) {
    CTransitionProperty* mine = GetTransition(ownSide);
    CTransitionProperty* theirs = neighbour->GetTransition(1 - ownSide);
    if (!mine && !theirs) return true;
    return mine && theirs && mine->GetConnectedTransition() == theirs;
  };
  // The neighbour builds the copy, so it gets that clip's rectangle and belongs to it. Direction 1
  // is used for the previous element and 0 for the next, the slot facing this clip.
  auto mirrorOnto = [kind](CTElement* neighbour, int direction, const CTransitionHandle& source) {
    CTransitionHandle& slot = direction == 0 ? neighbour->m_linkedBeginTransition : neighbour->m_linkedEndTransition;
    slot = neighbour->MakeLinkedTransition(kind, direction, source->GetDuration());
  };
  const bool hasBegin = !m_linkedBeginTransition.IsEmpty();
  const bool hasEnd = !m_linkedEndTransition.IsEmpty();
  switch (zone) {
    case 0:
      if (hasBegin) {
        if (previous && allows(previous, 0)) mirrorOnto(previous, 1, m_linkedBeginTransition);
      } else if (hasEnd && next && !next->GetTransition(0)) {
        mirrorOnto(next, 0, m_linkedEndTransition);
      }
      break;
    case 1:
      if (hasEnd) {
        if (next && allows(next, 1)) mirrorOnto(next, 0, m_linkedEndTransition);
      } else if (hasBegin && previous && !previous->GetTransition(1)) {
        mirrorOnto(previous, 1, m_linkedBeginTransition);
      }
      break;
    case 2:
      if (hasBegin && hasEnd) {
        // With both ends in play, a facing slot that is already filled is also respected, so a
        // linked transition placed there earlier is not overwritten.
        if (previous && allows(previous, 0) && !previous->m_linkedEndTransition)
          mirrorOnto(previous, 1, m_linkedBeginTransition);
        if (next && allows(next, 1) && !next->m_linkedBeginTransition) mirrorOnto(next, 0, m_linkedEndTransition);
      } else if (hasBegin) {
        if (previous && !previous->GetTransition(1) && !previous->m_linkedEndTransition)
          mirrorOnto(previous, 1, m_linkedBeginTransition);
      } else if (hasEnd) {
        if (next && !next->GetTransition(0) && !next->m_linkedBeginTransition)
          mirrorOnto(next, 0, m_linkedEndTransition);
      }
      break;
    default:
      break;
  }
}

// Fills two lists in step: each entry of committed is what the same entry of linked would replace.
// Neighbours' linked slots must be filled beforehand, or no joint is found.
void CTElement::PrepareLinkedTransitions(CTransitionList& committed, CTransitionList& linked) {
  auto link = [this](CTransitionProperty* mine, CTElement* neighbour, CTransitionProperty* theirs) {
    // Both halves of a joint get their keys together, so when the neighbour's turn comes its half
    // already has one and is not keyed again.
    if (!neighbour || !theirs || mine->GetConnectionKey() || !mine->CanConnectWith(*theirs)) return;
    CString text;
    // Both ids and the tick count go into the text, for example 7:5000:8, and the two halves
    // receive separate key objects with equal text.
    text.Format(u"%d:%d:%d", m_nId, static_cast<int>(GetTickCount()), neighbour->GetId());
    mine->SetConnectionKey(new CTransitionConnectionKey(text));
    theirs->SetConnectionKey(new CTransitionConnectionKey(text));
  };
  if (m_linkedBeginTransition) {
    CTElement* previous = GetAdjacentElement(1);
    link(m_linkedBeginTransition.Get(), previous, previous ? previous->m_linkedEndTransition.Get() : nullptr);
    // Added even when empty, as this keeps the positions in both lists matched.
    committed.push_back(m_beginTransition);
    linked.push_back(m_linkedBeginTransition);
  }
  if (m_linkedEndTransition) {
    CTElement* next = GetAdjacentElement(0);
    link(m_linkedEndTransition.Get(), next, next ? next->m_linkedBeginTransition.Get() : nullptr);
    committed.push_back(m_endTransition);
    linked.push_back(m_linkedEndTransition);
  }
}
