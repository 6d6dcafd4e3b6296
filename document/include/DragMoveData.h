// CDragMoveData: one drag-move gesture of the selected clips, which move together as a rigid block
// in time and across tracks. The tree changes live on every move; tracks made above the top get
// the temporary mark; the release records the whole gesture as one move command.
#pragma once

#include <vector>

#include "TElement.h"

class CTDocument;

class CDragMoveCell {
 public:
  CDragMoveCell() = default;
  virtual ~CDragMoveCell() = default;

  CTElementHandle element;
  int32_t isGrabbed = 0;
  int32_t startTrack = 0;
  int32_t track = -1;
  int32_t trackOffset = 0;
  CTimeStamp startBegin;
  CTimeStamp proposedBegin;
};

class CDragMoveData {
 public:
  explicit CDragMoveData(CTDocument* document) : m_pDocument(document) {}
  virtual ~CDragMoveData() = default;

  int32_t BeginMove(CTElement* grabbed, POINT point);
  int32_t DragTo(int32_t flags, POINT point);
  void EndMove();
  void RelayoutVolumeLines();
  bool IsActive() const { return m_bActive != 0; }

 private:
  void Reset();
  void ComputeProposedBegins(POINT point);
  int32_t MoveOnCurrentTracks(int32_t flags);
  void ApplyMove(bool changeTrack, int32_t flags, const CTimeStamp& offset, int32_t direction);
  bool TargetsInRange(int32_t base) const;
  bool TargetsEditable(int32_t base) const;
  int32_t IsBlocked(int32_t base);
  void FindFreeOffset(int32_t base, CTimeStamp& offset, int32_t& direction) const;
  RECT GetMovedBounds() const;
  int32_t GetGrabbedTrack() const;
  void SetGrabbedTrack(int32_t index);
  int32_t CreateTracksAbove(int32_t distance, int32_t flags, bool removeWhenNotEditable);
  void CreateTrack();
  void RemoveTracksAtTop(int32_t count);
  void NotifyTracksAdded();
  std::vector<ITimelineElement*> MovedElements() const;

  CTDocument* m_pDocument;
  CTElementList m_selected;
  std::vector<CRefHandle<CDragMoveCell>> m_cells;
  POINT m_pressPoint{0, 0};
  POINT m_lastPoint{0, 0};
  int32_t m_nGrabOffsetX = 0;
  int32_t m_nSpan = 0;
  int32_t m_nMaxOffset = 0;
  int32_t m_nMinOffset = 0;
  int32_t m_bActive = 0;
};
