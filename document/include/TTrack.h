// CTTrack: one row of the timeline; its children are the clips, always in order of their begin
// time (stable: equal begins keep their order). A virtual track is the empty row at the top that
// stands for a new track.
#pragma once

#include <memory>

#include "TContainer.h"
#include "TTrackTitle.h"

class CTTrack : public CTContainer {
 public:
  explicit CTTrack(CTElement* parent);
  ~CTTrack() override;

  void Draw(CDC* dc, const RECT& area) override;
  // A new empty track with the same parent and the root document's next id.
  CTElementHandle Clone() override;
  void Layout(const RECT& rect) override;

  CTElementHandle FindElementById(int32_t id) override;
  void CollectElements(CTElementList& list) override;
  void CollectSplittable(CTElementList& list, const CTimeStamp& time, const CTimeStamp& margin) override;
  void CollectLinkedTransitionElements(CTElementList& list) override;
  bool AddChild(CTElementHandle child) override;
  // A clip taken off the track stops its background work first (its worker reads the clip).
  bool RemoveChildAt(int32_t index) override;
  CTElementHandle GetPreviousElement(const CTElement* clip) const override;
  CTElementHandle GetNextElement(const CTElement* clip) const override;

  void CollectInRange(CTElementList& list, const CTimeStamp& from, const CTimeStamp& to, int32_t onlyUsable);
  void SortChildren();
  void SortClips() { SortChildren(); }
  void SetVirtual(int32_t flag);
  int32_t IsVirtual() const { return m_bVirtual; }
  void SetTemporary(int32_t flag) { m_bTemporary = flag; }
  int32_t IsTemporary() const { return m_bTemporary; }
  void SetDefaultName(const CString& name) { m_strDefaultName = name; }
  const CString& GetDefaultName() const { return m_strDefaultName; }
  bool HasCustomName() const { return m_strName != m_strDefaultName; }
  bool IsRenamed() const { return HasCustomName(); }
  void SetDropTarget(int32_t flag) { m_bDropTarget = flag; }
  int32_t IsDropTarget() const { return m_bDropTarget; }
  CTTrackTitle* GetTitle() const { return m_pTitle.get(); }
  int32_t IsEnableButtonHovered() const { return m_bEnableHovered; }
  int32_t IsLockButtonHovered() const { return m_bLockHovered; }
  void SetEnableButtonHovered(int32_t flag) { m_bEnableHovered = flag; }
  void SetLockButtonHovered(int32_t flag) { m_bLockHovered = flag; }
  void ClearTitleHover() { m_bEnableHovered = m_bLockHovered = 0; }
  void SetShowsMovingElements(int32_t flag) { m_bShowsMovingElements = flag; }

  // The track object of the project file and its clips (TTrackJson.cpp).
  void SaveJson(Json::Value& object, int32_t isZip) const override;
  void LoadJson(const Json::Value& object, const CProjectLoadProgress* progress, const CString& path) override;

  void DrawTitle(CDC* dc);
  bool HitResizeStrip(POINT pt, int32_t& isTop) const;
  bool CanResizeAt(POINT pt) const;
  bool HitEnableButton(POINT pt) const;
  bool HitLockButton(POINT pt) const;
  bool HitRow(POINT pt) const;
  bool TitleContains(POINT pt) const;

 protected:
  void OnChildrenChangedLocked() override;

 private:
  POINT Unscrolled(POINT pt) const;

  int32_t m_bVirtual = 0;
  int32_t m_bTemporary = 0;
  int32_t m_bEnableHovered = 0;
  int32_t m_bLockHovered = 0;
  int32_t m_bShowsMovingElements = 0;
  int32_t m_bDropTarget = 0;
  CString m_strDefaultName;
  std::unique_ptr<CTTrackTitle> m_pTitle;
  BLENDFUNCTION m_lockBlend{AC_SRC_OVER, 0, 120, 0};
};
