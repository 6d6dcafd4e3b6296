// CDocumentCommandSink: the document's edit operations reach the command factory through it. The
// program puts one into its context at start-up (Register), before any document is edited.
#pragma once

#include "EditCommandSink.h"

// Receives the document's edits, one call for each kind of edit, with the objects and values an
// undoable command needs to go back and forth. Where a drag has already changed the clips, as with
// a move or resize, the caller passes the earlier values, because they can no longer be read from
// the clips. Lists that belong together are matched by index, so they must keep the same order and
// length. CreateClipboard stands apart: it returns an object instead of recording an edit.
class CDocumentCommandSink : public IEditCommandSink {
 public:
  static void Register(CAppContext& context);

  void TrackAdd(CTElementHandle track, int32_t position) override;
  void TrackInsert(CTElementHandle track, int32_t position, int32_t above) override;
  void TrackRemove(CTElementHandle track, int32_t position) override;
  // positions[i] belongs to tracks[i]; sorting one list without the other would put tracks back in
  // the wrong places.
  void TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions) override;
  void AdjustTrackHeight(CTElement* track, int32_t height) override;
  void AdjustAllTrackHeights(int32_t height) override;
  void SetTrackEnable(CTElement* track, int32_t enabled) override;
  void SetTrackLock(CTElement* track, int32_t locked) override;
  void AddMediaElement(CTTrack* track, const CTElementList& elements) override;
  void AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements) override;
  // A clip that is only partly removed appears whole in removed, and its remaining parts appear in
  // added. Taking 4 s to 6 s out of a clip from 0 s to 10 s gives one removed clip and two added
  // ones, 0 to 4 and 6 to 10.
  void RemoveMediaElement(const CTElementList& removed, const CTElementList& added) override;
  void RippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                             const CTElementList& shifted) override;
  // Each shifted clip has its own amount, since it depends on how much was removed before it. With
  // a 2 s and a later 3 s clip removed, a clip between them moves by 2 s and one after both by 5
  // s.
  void RippleRemoveMediaElementWithoutSelection(const CTElementList& removed, const CTElementList& shifted,
                                                const std::vector<CTimeStamp>& amounts) override;
  // One amount serves the whole shifted list, unlike the ripple removal without selection.
  void InsertTime(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                  const CTimeStamp& amount) override;
  void SplitElement(const CTElementList& originals, const CTElementList& pieces) override;
  void AdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration) override;
  // The clips already lie at their new places here, so oldBegins and oldTrackIndices are the way
  // back for an undo.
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
  void EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after,
                       int32_t kind) override;
  // The range may cross paragraphs, so each end is a paragraph and a position within it. The
  // meaning of newValue depends on kind.
  void EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition, int32_t lastParagraph,
                         int32_t lastPosition, int32_t newValue, int32_t kind, const CCaptionInfo* before) override;
  void ModifyCaptionInfoProperty(const CCaptionInfo& before) override;
  void AudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) override;
  void AudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) override;
  void AudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points) override;
  // Both states are passed in full, so neither direction has to be worked out from the point's
  // current values.
  void AudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                               const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent) override;
  void AudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first, CAudioControlPointHandle second,
                              int32_t oldFirst, int32_t oldSecond, int32_t newFirst, int32_t newSecond) override;
  void AudioEffectAdd(CTAudioStream* clip, int32_t effect) override;
  void SeparateAudioFromVideo(const std::vector<std::pair<int32_t, CTElementHandle>>& newTracks,
                              const CTElementList& audioElements) override;
  void ImageRotationUpdate(CTElement* element, float oldValue, float newValue) override;
  void ImageTransformUpdate(CTElement* element, const CImageMatrix& oldValue, const CImageMatrix& newValue) override;
  // Cut and paste on the returned clipboard come back to the project as undoable commands.
  ITimelineClipboard* CreateClipboard(CTDocument* document) override;
};
