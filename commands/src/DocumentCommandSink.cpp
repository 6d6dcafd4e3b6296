/*
 * Lets code that knows only the IEditCommandSink interface start edits, by passing each request on
 * to the command factory. Register places one sink in the application context, and callers reach
 * it there. The methods neither check nor change their arguments, so null pointers, empty lists
 * and lists of unequal length reach the factory as given. CreateClipboard is the exception: it
 * builds a copy and paste controller and does not involve the factory.
 */
#include "DocumentCommandSink.h"

#include "CommandFactory.h"
#include "CopyPasteController.h"
#include "TDocument.h"

namespace {
// The factory is fetched anew for each request, so no method here holds on to a pointer to it.
CCommandFactory* SinkFactory() { return CCommandFactory::GetInstance(); }
}  // namespace

void CDocumentCommandSink::Register(CAppContext& context) {
  // Stored under the interface type, so users of the context do not depend on this class. The
  // shared pointer keeps the sink alive for as long as the context holds it.
  context.Set<IEditCommandSink>(AppEditCommandSink, std::make_shared<CDocumentCommandSink>());
}

// Handles taken by value are moved on, which saves a second reference count change; the parameter
// must not be used after the call.
void CDocumentCommandSink::TrackAdd(CTElementHandle track, int32_t position) {
  SinkFactory()->TrackAdd(std::move(track), position);
}
void CDocumentCommandSink::TrackInsert(CTElementHandle track, int32_t position, int32_t above) {
  SinkFactory()->TrackInsert(std::move(track), position, above);
}
void CDocumentCommandSink::TrackRemove(CTElementHandle track, int32_t position) {
  SinkFactory()->TrackRemove(std::move(track), position);
}
// Nothing here compares the lengths of the two lists, so the caller has to keep them in step.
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
// Both lists have the same type, so swapping them would still compile. CCommandRemoveMediaElement
// detaches the clips of the first and attaches those of the second.
void CDocumentCommandSink::RemoveMediaElement(const CTElementList& removed, const CTElementList& added) {
  SinkFactory()->RemoveMediaElement(removed, added);
}
// No shift amount is passed. CCommandRippleRemoveMediaElementWithSelection derives it from the
// selection handles when it is constructed, so the selection must still be in place at the time of
// this call.
void CDocumentCommandSink::RippleRemoveMediaElementWithSelection(const CTElementList& removed,
                                                                 const CTElementList& added,
                                                                 const CTElementList& shifted) {
  SinkFactory()->RippleRemoveMediaElementWithSelection(removed, added, shifted);
}
// In CCommandRippleRemoveMediaElementWithoutSelection, amounts[i] belongs to shifted[i], so
// reordering one list means reordering the other.
void CDocumentCommandSink::RippleRemoveMediaElementWithoutSelection(const CTElementList& removed,
                                                                    const CTElementList& shifted,
                                                                    const std::vector<CTimeStamp>& amounts) {
  SinkFactory()->RippleRemoveMediaElementWithoutSelection(removed, shifted, amounts);
}
// Here the amount travels with the call and does not have to be read from the selection.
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
// CCommandAddMediaElementWithAddTrack keeps the track handle, so the new track survives while an
// undo has it out of the document.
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
// CCommandAddFilterLayerProperty does not add the properties when first executed; it only
// refreshes their layers. They must therefore be on their layers before this call.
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
// CCommandMoveFilterLayerProperty takes begin as the time to go back to. The bar should already be
// at its new place, and begin should be the time it had before.
void CDocumentCommandSink::MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin) {
  SinkFactory()->MoveFilterLayerProperty(property, begin);
}
// As with a move, CCommandResizeFilterLayerProperty expects the bar to be resized already and time
// to be the earlier value of the edge that beginEdge selects.
void CDocumentCommandSink::ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge,
                                                     const CTimeStamp& time) {
  SinkFactory()->ResizeFilterLayerProperty(property, beginEdge, time);
}
// CCommandPasteProperties copies the appearance out of source in its constructor and keeps no
// pointer to it.
void CDocumentCommandSink::PasteProperties(const CTElementList& elements, const CImageProperty* source) {
  SinkFactory()->PasteProperties(elements, source);
}
// The factory's name for this call, and for the transform below, has its words in another order,
// so a search for one name misses the other.
void CDocumentCommandSink::ImageRotationUpdate(CTElement* element, float oldValue, float newValue) {
  SinkFactory()->UpdateImageRotation(element, oldValue, newValue);
}
void CDocumentCommandSink::ImageTransformUpdate(CTElement* element, const CImageMatrix& oldValue,
                                                const CImageMatrix& newValue) {
  SinkFactory()->UpdateImageTransform(element, oldValue, newValue);
}
// Returns a bare new object that the caller must delete. Each controller has its own clipboard, so
// what is copied through one cannot be pasted through another.
ITimelineClipboard* CDocumentCommandSink::CreateClipboard(CTDocument* document) {
  return new CCopyPasteController(document);
}
void CDocumentCommandSink::AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  SinkFactory()->AddMediaInfo(items);
}
void CDocumentCommandSink::RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  SinkFactory()->RemoveMediaInfo(items);
}
void CDocumentCommandSink::EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after,
                                           int32_t kind) {
  SinkFactory()->EditCaptionInfo(caption, before, after, kind);
}
// Six neighbouring arguments are int32_t, so the compiler will not notice a mix-up; keep their
// order the same in both lists. Unlike in EditCaptionInfo, before is a pointer and so can be null.
void CDocumentCommandSink::EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition,
                                             int32_t lastParagraph, int32_t lastPosition, int32_t newValue,
                                             int32_t kind, const CCaptionInfo* before) {
  SinkFactory()->EditCharacterInfo(caption, firstParagraph, firstPosition, lastParagraph, lastPosition, newValue, kind,
                                   before);
}
void CDocumentCommandSink::ModifyCaptionInfoProperty(const CCaptionInfo& before) {
  SinkFactory()->ModifyCaptionInfoProperty(before);
}
void CDocumentCommandSink::AudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  SinkFactory()->AudioAddControlPoint(clip, std::move(point));
}
void CDocumentCommandSink::AudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  SinkFactory()->AudioDeleteControlPoint(clip, std::move(point));
}
void CDocumentCommandSink::AudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points) {
  SinkFactory()->AudioRemoveAllControlPoint(clip, points);
}
void CDocumentCommandSink::AudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point,
                                                   const CTimeStamp& oldTime, const CTimeStamp& newTime,
                                                   int32_t oldPercent, int32_t newPercent) {
  SinkFactory()->AudioUpdateControlPoint(clip, std::move(point), oldTime, newTime, oldPercent, newPercent);
}
// The values are grouped by old and new, not by point. Points going from 40 to 60 and from 50 to
// 70 are passed as 40, 50, 60, 70.
void CDocumentCommandSink::AudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first,
                                                  CAudioControlPointHandle second, int32_t oldFirst,
                                                  int32_t oldSecond, int32_t newFirst, int32_t newSecond) {
  SinkFactory()->AudioUpdateControlLine(clip, std::move(first), std::move(second), oldFirst, oldSecond, newFirst,
                                        newSecond);
}
void CDocumentCommandSink::AudioEffectAdd(CTAudioStream* clip, int32_t effect) {
  SinkFactory()->AudioEffectAdd(clip, effect);
}
void CDocumentCommandSink::SeparateAudioFromVideo(const std::vector<std::pair<int32_t, CTElementHandle>>& newTracks,
                                                  const CTElementList& audioElements) {
  SinkFactory()->SeparateAudioFromVideo(newTracks, audioElements);
}
