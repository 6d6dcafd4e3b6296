// CDocumentCommandSink: the document's edit operations reach the command factory through it. The
// program registers it once at start-up (Register), before any document is edited.
#pragma once

#include "EditCommandSink.h"

class CDocumentCommandSink : public IEditCommandSink {
 public:
  static void Register();
  static void Unregister();

  void TrackAdd(CTElementHandle track, int32_t position) override;
  void TrackInsert(CTElementHandle track, int32_t position, int32_t above) override;
  void TrackRemove(CTElementHandle track, int32_t position) override;
  void TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions) override;
  void AdjustTrackHeight(CTElement* track, int32_t height) override;
  void AdjustAllTrackHeights(int32_t height) override;
  void SetTrackEnable(CTElement* track, int32_t enabled) override;
  void SetTrackLock(CTElement* track, int32_t locked) override;
  void AddMediaElement(CTTrack* track, const CTElementList& elements) override;
  void AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements) override;
  void RemoveMediaElement(const CTElementList& removed, const CTElementList& added) override;
  void RippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                             const CTElementList& shifted) override;
  void RippleRemoveMediaElementWithoutSelection(const CTElementList& removed, const CTElementList& shifted,
                                                const std::vector<CTimeStamp>& amounts) override;
  void InsertTime(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                  const CTimeStamp& amount) override;
  void SplitElement(const CTElementList& originals, const CTElementList& pieces) override;
  void AdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration) override;
  void MoveElement(const CTElementList& elements, int32_t addedTrackCount, const std::vector<CTimeStamp>& oldBegins,
                   const std::vector<int32_t>& oldTrackIndices) override;
  void ResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time,
                     const CTimeStamp& internalTime) override;
  void TransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                     const CTElementList& elements) override;
  void TransitionRemove(const CTransitionList& transitions) override;
  void TransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration) override;
  void AddFilterLayerProperty(CTElement* subject, const CTElementList& clips,
                              const CLayerPropertyList& properties) override;
  void RemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties) override;
  void RemoveAllFilterLayerProperties(const CTElementList& clips) override;
  void MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin) override;
  void ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge, const CTimeStamp& time) override;
  void AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) override;
  void RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) override;
  void PasteProperties(const CTElementList& elements, const CImageProperty* source) override;
  ITimelineClipboard* CreateClipboard(CTDocument* document) override;
};
