#include "DocumentCommandSink.h"

#include "CommandFactory.h"
#include "CopyPasteController.h"
#include "TDocument.h"

namespace {
CDocumentCommandSink g_documentCommandSink;
CCommandFactory* SinkFactory() { return CCommandFactory::GetInstance(); }
}  // namespace

void CDocumentCommandSink::Register() { CTDocument::SetCommandSink(&g_documentCommandSink); }
void CDocumentCommandSink::Unregister() { CTDocument::SetCommandSink(nullptr); }

void CDocumentCommandSink::TrackAdd(CTElementHandle track, int32_t position) {
  SinkFactory()->TrackAdd(std::move(track), position);
}
void CDocumentCommandSink::TrackInsert(CTElementHandle track, int32_t position, int32_t above) {
  SinkFactory()->TrackInsert(std::move(track), position, above);
}
void CDocumentCommandSink::TrackRemove(CTElementHandle track, int32_t position) {
  SinkFactory()->TrackRemove(std::move(track), position);
}
void CDocumentCommandSink::TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions) {
  SinkFactory()->TracksRemove(tracks, positions);
}
void CDocumentCommandSink::AdjustTrackHeight(CTElement* track, int32_t height) {
  SinkFactory()->AdjustTrackHeight(track, height);
}
void CDocumentCommandSink::AdjustAllTrackHeights(int32_t height) { SinkFactory()->AdjustAllTrackHeights(height); }
void CDocumentCommandSink::SetTrackEnable(CTElement* track, int32_t enabled) {
  SinkFactory()->SetTrackEnable(track, enabled);
}
void CDocumentCommandSink::SetTrackLock(CTElement* track, int32_t locked) { SinkFactory()->SetTrackLock(track, locked); }
void CDocumentCommandSink::RemoveMediaElement(const CTElementList& removed, const CTElementList& added) {
  SinkFactory()->RemoveMediaElement(removed, added);
}
void CDocumentCommandSink::RippleRemoveMediaElementWithSelection(const CTElementList& removed,
                                                                 const CTElementList& added,
                                                                 const CTElementList& shifted) {
  SinkFactory()->RippleRemoveMediaElementWithSelection(removed, added, shifted);
}
void CDocumentCommandSink::RippleRemoveMediaElementWithoutSelection(const CTElementList& removed,
                                                                    const CTElementList& shifted,
                                                                    const std::vector<CTimeStamp>& amounts) {
  SinkFactory()->RippleRemoveMediaElementWithoutSelection(removed, shifted, amounts);
}
void CDocumentCommandSink::InsertTime(const CTElementList& removed, const CTElementList& added,
                                      const CTElementList& shifted, const CTimeStamp& amount) {
  SinkFactory()->InsertTime(removed, added, shifted, amount);
}
void CDocumentCommandSink::SplitElement(const CTElementList& originals, const CTElementList& pieces) {
  SinkFactory()->SplitElement(originals, pieces);
}
void CDocumentCommandSink::AdjustDuration(CTElement* anchor, const CTElementList& elements,
                                          const CTimeStamp& duration) {
  SinkFactory()->AdjustDuration(anchor, elements, duration);
}
void CDocumentCommandSink::MoveElement(const CTElementList& elements, int32_t addedTrackCount,
                                       const std::vector<CTimeStamp>& oldBegins,
                                       const std::vector<int32_t>& oldTrackIndices) {
  SinkFactory()->MoveElement(elements, addedTrackCount, oldBegins, oldTrackIndices);
}
void CDocumentCommandSink::ResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time,
                                         const CTimeStamp& internalTime) {
  SinkFactory()->ResizeElement(element, beginEdge, time, internalTime);
}
void CDocumentCommandSink::AddMediaElement(CTTrack* track, const CTElementList& elements) {
  SinkFactory()->AddMediaElement(track, elements);
}
void CDocumentCommandSink::AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements) {
  SinkFactory()->AddMediaElementWithAddTrack(std::move(track), elements);
}
void CDocumentCommandSink::TransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                                         const CTElementList& elements) {
  SinkFactory()->TransitionAdd(oldTransitions, newTransitions, elements);
}
void CDocumentCommandSink::TransitionRemove(const CTransitionList& transitions) {
  SinkFactory()->TransitionRemove(transitions);
}
void CDocumentCommandSink::TransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration) {
  SinkFactory()->TransitionUpdateTimestamp(transition, duration);
}
void CDocumentCommandSink::AddFilterLayerProperty(CTElement* subject, const CTElementList& clips,
                                                  const CLayerPropertyList& properties) {
  SinkFactory()->AddFilterLayerProperty(subject, clips, properties);
}
void CDocumentCommandSink::RemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties) {
  SinkFactory()->RemoveFilterLayerProperties(subject, properties);
}
void CDocumentCommandSink::RemoveAllFilterLayerProperties(const CTElementList& clips) {
  SinkFactory()->RemoveAllFilterLayerProperties(clips);
}
void CDocumentCommandSink::MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin) {
  SinkFactory()->MoveFilterLayerProperty(property, begin);
}
void CDocumentCommandSink::ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge,
                                                     const CTimeStamp& time) {
  SinkFactory()->ResizeFilterLayerProperty(property, beginEdge, time);
}
void CDocumentCommandSink::PasteProperties(const CTElementList& elements, const CImageProperty* source) {
  SinkFactory()->PasteProperties(elements, source);
}
ITimelineClipboard* CDocumentCommandSink::CreateClipboard(CTDocument* document) {
  return new CCopyPasteController(document);
}
void CDocumentCommandSink::AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  SinkFactory()->AddMediaInfo(items);
}
void CDocumentCommandSink::RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  SinkFactory()->RemoveMediaInfo(items);
}
