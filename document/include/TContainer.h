// CTContainer: an element that owns an ordered list of child elements (the document's tracks, a
// track's clips) and passes most element operations on to them. Walks go over the children in
// order, depth first, holding a counted handle to the child they are in. Changes of the list take
// the document's tree lock (see CTDocument).
#pragma once

#include <mutex>
#include <shared_mutex>

#include "TElement.h"

class CTContainer : public CTElement {
 public:
  explicit CTContainer(CTElement* parent);
  ~CTContainer() override;

  virtual CTElementHandle FindElementById(int32_t id) = 0;
  virtual void CollectLayerProperties(CLayerPropertyList& list);
  virtual void CollectElements(CTElementList& list);
  virtual void CollectSelected(CTElementList& list);
  virtual void CollectSplittable(CTElementList& list, const CTimeStamp& time, const CTimeStamp& margin);
  // inside: begin < t < end; after: t <= begin.
  virtual void CollectByTime(CTElementList& inside, CTElementList& after, const CTimeStamp& time);
  virtual void CollectLinkedTransitionElements(CTElementList& list);
  virtual void CollectByType(CTElementList& list, const CString& typeName, int32_t onlySelected);
  virtual void CollectByName(const CString& name, CTElementList& list);
  virtual bool AddChild(CTElementHandle child);
  virtual bool InsertChild(CTElementHandle child, int32_t index);
  virtual bool RemoveChildAt(int32_t index);
  virtual bool RemoveChild(CTElementHandle child);
  virtual CTElementHandle GetChild(int32_t index) const;
  virtual int32_t IndexOfChild(const CTElement* element) const;
  virtual CTElementHandle GetNextChild(const CTElement* element) const;
  virtual CTElementHandle GetPreviousChild(const CTElement* element) const;
  virtual int32_t GetChildCount() const { return static_cast<int32_t>(m_children.size()); }
  virtual void GetContentEnd(CTimeStamp& end) const;
  virtual CTElementHandle GetPreviousElement(const CTElement* element) const;
  virtual CTElementHandle GetNextElement(const CTElement* element) const;

  void Draw(CDC* dc, const RECT& area) override;
  void DrawFilterDropTarget(CDC* dc, const RECT& area) override;
  void DrawFilterDropHighlight(CDC* dc, const RECT& area) override;
  void DrawAudioEffectDropTarget(CDC* dc, const RECT& area) override;
  void Layout(const RECT& rect) override;
  void SetEnabled(int32_t enabled) override;
  void SetLocked(int32_t locked) override;
  void SetSelected(int32_t selected) override;
  void SetHovered(int32_t hovered) override;
  void SetLayersExpanded(int32_t expanded) override;
  void CollectTransitions(CTransitionList& list, int32_t selectedOnly) override;
  void SetAuxFlag(int32_t flag) override;
  void SetDragging(int32_t dragging) override;
  void SetDropHighlight(int32_t flag) override;
  int32_t CanMove() const override { return 0; }
  int32_t CanResize() const override { return 0; }
  int32_t OverlapsRange(const CTimeStamp& from, const CTimeStamp& to, int32_t skipSelected) const override;
  void SelectInRect(const RECT& rect) override;
  CTElement* HitTest(POINT pt) override;
  int32_t HitResizeHandle(POINT) override { return 0; }
  CTElement* FindExpandedElement() override;
  int32_t HasName(const CString& name) const override;
  void AddSnapPoints(CAlignmentManager* manager) override;
  void ReleaseLinkedTransitions() override;
  void ClearLayerFocus(int32_t notify) override;
  void LayoutVolumeLine() override;
  void StopBackgroundWork() override;

  const CTElementList& GetChildren() const { return m_children; }

 protected:
  // Runs after every change of the list, with the tree lock still held (the track re-sorts here).
  virtual void OnChildrenChangedLocked() {}
  // The write lock of the document this container belongs to; not locked without a document.
  std::unique_lock<std::shared_mutex> LockTreeForWrite() const;
  // Keeps a container child alive while a walk is inside it (the walk may remove it).
  struct CHeldContainer {
    CTElementHandle handle;
    CTContainer* operator->() const { return static_cast<CTContainer*>(handle.Get()); }
  };
  static CHeldContainer Hold(const CTElementHandle& child) { return CHeldContainer{child}; }

  CTElementList m_children;
};
