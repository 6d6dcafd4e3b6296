/*
 * Keeps an ordered list of child elements and passes calls down the tree through them. The
 * collecting methods go into child containers and append matching leaf elements to the caller's
 * list without emptying it first. Adding, inserting and removing a child change the list under the
 * document's tree lock and call OnChildrenChangedLocked before letting it go. The reading methods
 * take no lock themselves, so a caller on another thread has to hold it.
 */
#include "TContainer.h"

#include "TDocument.h"
#include "LayerPropertyController.h"

CTContainer::CTContainer(CTElement* parent) : CTElement(parent) { m_bContainer = 1; }

CTContainer::~CTContainer() {
  // Released in order; the children's parent pointers stay as they are.
  for (auto& child : m_children) child.Release();
}

// Returns the held lock, which lets go when the caller's variable ends. A container that has no
// document gets an empty lock, and its change runs unlocked.
std::unique_lock<std::shared_mutex> CTContainer::LockTreeForWrite() const {
  if (CTDocument* doc = GetDocument()) return std::unique_lock<std::shared_mutex>(doc->GetTreeLock());
  return {};
}

void CTContainer::CollectLayerProperties(CLayerPropertyList& list) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    // Containers are searched further down; a leaf contributes through its layer controller, if it
    // has one.
    if (child->IsContainer())
      CTContainer::Hold(child)->CollectLayerProperties(list);
    else if (CLayerPropertyController* controller = child->GetLayerController())
      controller->GetSelectedProperties(list);
  }
}

void CTContainer::CollectElements(CTElementList& list) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    // Leaf children are passed over here, so this level adds nothing itself.
    if (child->IsContainer()) CTContainer::Hold(child)->CollectElements(list);
  }
}

void CTContainer::CollectSelected(CTElementList& list) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    if (child->IsContainer())
      CTContainer::Hold(child)->CollectSelected(list);
    else if (child->IsSelected())
      list.push_back(child);
  }
}

void CTContainer::CollectSplittable(CTElementList& list, const CTimeStamp& time, const CTimeStamp& margin) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    // A leaf has to be selected and also accept a cut at this time with the given margin.
    if (child->IsContainer())
      CTContainer::Hold(child)->CollectSplittable(list, time, margin);
    else if (child->IsSelected() && child->CanSplitAt(time, margin))
      list.push_back(child);
  }
}

// Sorts leaf elements around a time. At 5 seconds an element from 3 to 8 goes inside and one from
// 5 to 9 goes after. One from 2 to 5 goes into neither list, because an end on the time does not
// count as inside.
void CTContainer::CollectByTime(CTElementList& inside, CTElementList& after, const CTimeStamp& time) {
  const double t = time.ToSeconds();
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    if (child->IsContainer()) {
      CTContainer::Hold(child)->CollectByTime(inside, after, time);
      continue;
    }
    const double b = child->GetBegin().ToSeconds();
    const double e = child->GetEnd().ToSeconds();
    if (b < t && t < e)
      inside.push_back(child);
    else if (t <= b)
      after.push_back(child);
  }
}

void CTContainer::CollectLinkedTransitionElements(CTElementList& list) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    if (child->IsContainer()) CTContainer::Hold(child)->CollectLinkedTransitionElements(list);
  }
}

void CTContainer::CollectByType(CTElementList& list, const CString& typeName, int32_t onlySelected) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    // The type and selection tests apply to leaves; a container is searched whether or not it is
    // selected.
    if (child->IsContainer())
      CTContainer::Hold(child)->CollectByType(list, typeName, onlySelected);
    else if (child->GetTypeName() == typeName && (!onlySelected || child->IsSelected()))
      list.push_back(child);
  }
}

void CTContainer::CollectByName(const CString& name, CTElementList& list) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    if (child->IsContainer())
      CTContainer::Hold(child)->CollectByName(name, list);
    else if (child->HasName(name))
      list.push_back(child);
  }
}

bool CTContainer::AddChild(CTElementHandle child) {
  if (!child) return false;
  child->SetParent(this);
  std::unique_lock<std::shared_mutex> lock = LockTreeForWrite();
  m_children.push_back(child);
  // Runs with the tree lock still held. The lock is not recursive, so whatever this calls must not
  // take it again.
  OnChildrenChangedLocked();
  return true;
}

bool CTContainer::InsertChild(CTElementHandle child, int32_t index) {
  if (!child || index < 0) return false;
  child->SetParent(this);
  std::unique_lock<std::shared_mutex> lock = LockTreeForWrite();
  // An index past the end appends: with 3 children, both 3 and 10 put the new one last. Negative
  // indexes were refused above.
  if (static_cast<size_t>(index) >= m_children.size())
    m_children.push_back(child);
  else
    m_children.insert(m_children.begin() + index, child);
  OnChildrenChangedLocked();
  return true;
}

bool CTContainer::RemoveChildAt(int32_t index) {
  if (index < 0 || index >= GetChildCount()) return false;
  // Declared outside the block so that it outlives the lock.
  CTElementHandle removed;
  {
    std::unique_lock<std::shared_mutex> lock = LockTreeForWrite();
    removed = m_children[index];
    m_children.erase(m_children.begin() + index);
    OnChildrenChangedLocked();
  }
  // The element may go with the last handle here, outside the lock.
  return true;
}

bool CTContainer::RemoveChild(CTElementHandle child) {
  if (!child) return false;
  // The index is looked up while the handle is still held. The handle is then dropped, so that it
  // does not keep the element alive past RemoveChildAt.
  const int32_t index = IndexOfChild(child.Get());
  child.Release();
  return index >= 0 && RemoveChildAt(index);
}

CTElementHandle CTContainer::GetChild(int32_t index) const {
  // Out of range gives an empty handle, so callers can step past either end and test the result.
  if (index < 0 || index >= GetChildCount()) return {};
  return m_children[index];
}

// Compares addresses, whereas GetNextChild and GetPreviousChild compare ids. Returns -1 for an
// element that is not a direct child.
int32_t CTContainer::IndexOfChild(const CTElement* element) const {
  for (size_t i = 0; i < m_children.size(); ++i)
    if (m_children[i].Get() == element) return static_cast<int32_t>(i);
  return -1;
}

CTElementHandle CTContainer::GetNextChild(const CTElement* element) const {
  if (!element) return {};
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i]->GetId() != element->GetId()) continue;
    // The last child has no successor. That gives the same empty handle as an element that isn't
    // found.
    return i + 1 < m_children.size() ? m_children[i + 1] : CTElementHandle();
  }
  return {};
}

CTElementHandle CTContainer::GetPreviousChild(const CTElement* element) const {
  if (!element) return {};
  for (size_t i = 0; i < m_children.size(); ++i) {
    if (m_children[i]->GetId() != element->GetId()) continue;
    return i > 0 ? m_children[i - 1] : CTElementHandle();
  }
  return {};
}

// Finds the latest end in the whole subtree: children ending at 4, 9 and 6 seconds give 9. An
// empty container gives zero.
void CTContainer::GetContentEnd(CTimeStamp& end) const {
  end = CTimeStamp(0, 0, 30);
  for (const CTElementHandle& child : m_children) {
    CTimeStamp childEnd = child->GetEnd();
    // For a child container the end of its content replaces its own end, since the call resets the
    // value before it searches.
    if (child->IsContainer()) static_cast<const CTContainer*>(child.Get())->GetContentEnd(childEnd);
    if (childEnd.ToSeconds() > end.ToSeconds()) end = childEnd;
  }
}

// At this level there are no neighbours to offer, whatever element is passed.
CTElementHandle CTContainer::GetPreviousElement(const CTElement*) const { return {}; }
CTElementHandle CTContainer::GetNextElement(const CTElement*) const { return {}; }

void CTContainer::Draw(CDC* dc, const RECT& area) {
  // Children are drawn in list order, so where two overlap the later one paints over the earlier.
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    child->Draw(dc, area);
  }
}
void CTContainer::DrawFilterDropTarget(CDC* dc, const RECT& area) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    child->DrawFilterDropTarget(dc, area);
  }
}
void CTContainer::DrawFilterDropHighlight(CDC* dc, const RECT& area) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    child->DrawFilterDropHighlight(dc, area);
  }
}
void CTContainer::DrawAudioEffectDropTarget(CDC* dc, const RECT& area) {
  for (size_t i = 0; i < m_children.size(); ++i) {
    const CTElementHandle& child = m_children[i];
    child->DrawAudioEffectDropTarget(dc, area);
  }
}
void CTContainer::Layout(const RECT& rect) {
  // Each child receives the same full rectangle; nothing is divided between them here.
  for (const CTElementHandle& child : m_children) child->Layout(rect);
}
void CTContainer::SetEnabled(int32_t enabled) {
  m_bEnabled = enabled;
  // Overwrites the state of each child, so a child disabled on its own is enabled again along with
  // its container.
  for (const CTElementHandle& child : m_children) child->SetEnabled(enabled);
}
void CTContainer::SetLocked(int32_t locked) {
  m_bLocked = locked;
  for (const CTElementHandle& child : m_children) child->SetLocked(locked);
}
void CTContainer::SetSelected(int32_t selected) {
  // Just passes the state on; the container's own selected flag is not touched.
  for (const CTElementHandle& child : m_children) child->SetSelected(selected);
}
void CTContainer::SetHovered(int32_t hovered) {
  // A container can be told to clear the hover but not to set it, so hovering never spreads to all
  // children.
  if (hovered) return;
  CTElement::SetHovered(0);
  for (const CTElementHandle& child : m_children) child->SetHovered(0);
}
void CTContainer::SetLayersExpanded(int32_t expanded) {
  for (const CTElementHandle& child : m_children) child->SetLayersExpanded(expanded);
}
void CTContainer::CollectTransitions(CTransitionList& list, int32_t selectedOnly) {
  for (const CTElementHandle& child : m_children) child->CollectTransitions(list, selectedOnly);
}
void CTContainer::SetAuxFlag(int32_t flag) {
  // As with hovering, clearing goes down the tree and setting is ignored.
  if (flag) return;
  m_bAuxFlag = 0;
  for (const CTElementHandle& child : m_children) child->SetAuxFlag(0);
}
void CTContainer::SetDragging(int32_t dragging) {
  m_bDragging = dragging;
  for (const CTElementHandle& child : m_children) child->SetDragging(dragging);
}
void CTContainer::SetDropHighlight(int32_t flag) {
  m_bDropHighlight = flag;
  for (const CTElementHandle& child : m_children) child->SetDropHighlight(flag);
}
int32_t CTContainer::OverlapsRange(const CTimeStamp& from, const CTimeStamp& to, int32_t skipSelected) const {
  for (const CTElementHandle& child : m_children)
    if (child->OverlapsRange(from, to, skipSelected)) return 1;
  return 0;
}
void CTContainer::SelectInRect(const RECT& rect) {
  for (const CTElementHandle& child : m_children) child->SelectInRect(rect);
}
CTElement* CTContainer::HitTest(POINT pt) {
  // Children are asked before the container, so the innermost element under the point is found.
  // Among children the first hit in list order wins.
  for (const CTElementHandle& child : m_children)
    if (CTElement* hit = child->HitTest(pt)) return hit;
  return CTElement::HitTest(pt);
}
CTElement* CTContainer::FindExpandedElement() {
  for (const CTElementHandle& child : m_children)
    if (CTElement* hit = child->FindExpandedElement()) return hit;
  // The container's own expanded state counts when no child below reports one.
  return m_bLayersExpanded ? this : nullptr;
}
int32_t CTContainer::HasName(const CString& name) const {
  // The container's own name is not compared; it answers for its children.
  for (const CTElementHandle& child : m_children)
    if (child->HasName(name)) return 1;
  return 0;
}
void CTContainer::AddSnapPoints(CAlignmentManager* manager) {
  for (const CTElementHandle& child : m_children) child->AddSnapPoints(manager);
}
void CTContainer::ReleaseLinkedTransitions() {
  // The container's own links are released first, then those of the children.
  CTElement::ReleaseLinkedTransitions();
  for (const CTElementHandle& child : m_children) child->ReleaseLinkedTransitions();
}
void CTContainer::ClearLayerFocus(int32_t notify) {
  for (const CTElementHandle& child : m_children) child->ClearLayerFocus(notify);
}
void CTContainer::LayoutVolumeLine() {
  for (const CTElementHandle& child : m_children) child->LayoutVolumeLine();
}
void CTContainer::StopBackgroundWork() {
  for (const CTElementHandle& child : m_children) child->StopBackgroundWork();
}
