// IEditCommandSink: where the document's edit operations send the changes they gathered. The
// command library implements it (each call makes, runs and records one undoable command) and the
// program puts it into its context at start-up (AppEditCommandSink, CDocumentCommandSink::Register);
// without one, an edit operation traces the missing sink and changes nothing.
#pragma once

#include <utility>
#include <vector>

#include "AppContext.h"
#include "AudioControlLine.h"
#include "TElement.h"

// These types appear below only behind pointers, references or handles, so declarations are
// enough; an implementation needs the full headers.
class CCaptionInfo;
struct CImageMatrix;
class CImageProperty;
class CMediaInfo;
class CLayerProperty;
class CTAudioStream;
class CTCaption;
class CTDocument;
class CTTrack;
class ITimelineClipboard;

// Callers gather the clips, tracks or values first and pass them in one call, so that one user
// action stays one undo step. An implementation must override every pure virtual member; the two
// image updates have empty bodies and may be left out.
class IEditCommandSink {
 public:
  virtual void TrackAdd(CTElementHandle track, int32_t position) = 0;
  virtual void TrackInsert(CTElementHandle track, int32_t position, int32_t above) = 0;
  virtual void TrackRemove(CTElementHandle track, int32_t position) = 0;
  // The signature does not tie the lengths of the two lists together, so the caller has to fill
  // them in step, one position per track.
  virtual void TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions) = 0;
  virtual void AdjustTrackHeight(CTElement* track, int32_t height) = 0;
  virtual void AdjustAllTrackHeights(int32_t height) = 0;
  virtual void SetTrackEnable(CTElement* track, int32_t enabled) = 0;
  virtual void SetTrackLock(CTElement* track, int32_t locked) = 0;
  virtual void AddMediaElement(CTTrack* track, const CTElementList& elements) = 0;
  virtual void AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements) = 0;
  // A clip only partly inside the removed range goes into removed whole, and its remaining parts
  // come as new clips in added. Cutting 4 s to 6 s out of a clip at 0 s to 10 s leaves pieces 0 to
  // 4 and 6 to 10.
  virtual void RemoveMediaElement(const CTElementList& removed, const CTElementList& added) = 0;
  virtual void RippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                                     const CTElementList& shifted) = 0;
  // Takes a list of amounts because clips can shift by different distances; InsertTime has a
  // single amount for all its shifted clips.
  virtual void RippleRemoveMediaElementWithoutSelection(const CTElementList& removed, const CTElementList& shifted,
                                                        const std::vector<CTimeStamp>& amounts) = 0;
  virtual void InsertTime(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                          const CTimeStamp& amount) = 0;
  virtual void SplitElement(const CTElementList& originals, const CTElementList& pieces) = 0;
  virtual void AdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration) = 0;
  // A drag changes the tree live, so the clips already stand at their new places when this is
  // called. Only the old begins and track indices are passed; they must be saved before the first
  // move, since the clips no longer hold them.
  virtual void MoveElement(const CTElementList& elements, int32_t addedTrackCount,
                           const std::vector<CTimeStamp>& oldBegins, const std::vector<int32_t>& oldTrackIndices) = 0;
  virtual void ResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time,
                             const CTimeStamp& internalTime) = 0;
  virtual void TransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                             const CTElementList& elements) = 0;
  virtual void TransitionRemove(const CTransitionList& transitions) = 0;
  virtual void TransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration) = 0;
  virtual void AddFilterLayerProperty(CTElement* subject, const CTElementList& clips,
                                      const CLayerPropertyList& properties) = 0;
  virtual void RemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties) = 0;
  virtual void RemoveAllFilterLayerProperties(const CTElementList& clips) = 0;
  virtual void MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin) = 0;
  virtual void ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge, const CTimeStamp& time) = 0;
  virtual void AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) = 0;
  virtual void RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) = 0;
  virtual void PasteProperties(const CTElementList& elements, const CImageProperty* source) = 0;
  virtual void EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after,
                               int32_t kind) = 0;
  virtual void EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition,
                                 int32_t lastParagraph, int32_t lastPosition, int32_t newValue, int32_t kind,
                                 const CCaptionInfo* before) = 0;
  virtual void ModifyCaptionInfoProperty(const CCaptionInfo& before) = 0;
  virtual void AudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) = 0;
  virtual void AudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) = 0;
  virtual void AudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points) = 0;
  // The point has already moved by the end of a drag, so both old and new values are passed. For
  // the first point, which moves in volume only, the two times are equal.
  virtual void AudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                                       const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent) = 0;
  // No times are passed, because dragging a segment changes volumes only. Both ends move by the
  // same amount until one meets a limit: 100 and 480 percent dragged up by 50 stop at 120 and 500.
  virtual void AudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first,
                                      CAudioControlPointHandle second, int32_t oldFirst, int32_t oldSecond,
                                      int32_t newFirst, int32_t newSecond) = 0;
  virtual void AudioEffectAdd(CTAudioStream* clip, int32_t effect) = 0;
  // Each new track travels with its number in one pair, so the two cannot get out of step as
  // separate lists could.
  virtual void SeparateAudioFromVideo(const std::vector<std::pair<int32_t, CTElementHandle>>& newTracks,
                                      const CTElementList& audioElements) = 0;
  // A new clipboard for the document; the document owns it.
  virtual ITimelineClipboard* CreateClipboard(CTDocument* document) = 0;
  // A picture turned or placed on the canvas (the change is already made); a sink without them
  // records nothing.
  virtual void ImageRotationUpdate(CTElement* element, float oldValue, float newValue) {
    (void)element, (void)oldValue, (void)newValue;
  }
  // The casts to void only mark the parameters as used, which avoids unused-parameter warnings;
  // CImageMatrix can stay incomplete because nothing reads it.
  virtual void ImageTransformUpdate(CTElement* element, const CImageMatrix& oldValue, const CImageMatrix& newValue) {
    (void)element, (void)oldValue, (void)newValue;
  }

 protected:
  // Protected and not virtual: code holding an IEditCommandSink pointer cannot delete it, so
  // whoever created the concrete sink must destroy it as its own type.
  ~IEditCommandSink() = default;
};

// Only a declaration; a single definition elsewhere gives all users of this header the same slot.
extern const CAppServiceSlot<IEditCommandSink> AppEditCommandSink;
