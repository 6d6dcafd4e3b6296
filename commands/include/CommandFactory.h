// CCommandFactory: the one place where edits are made, executed and recorded. Every method builds
// its command, clears the redo list, executes the command, pushes it on the undo list and tells
// the main window that undo and redo may have changed (WM_MX_UNDO_CHANGED). The two track-height
// methods execute without recording. The whole sequence runs under the undo manager's lock, so a
// call from another thread cannot interleave with the UI thread's edits.
#pragma once

#include <memory>
#include <utility>
#include <vector>

#include "AppContext.h"
#include "AudioControlLine.h"
#include "Command.h"
#include "TElement.h"

class CAdjustmentLayerSettings;
class CCaptionInfo;
class CMediaInfo;
class CImageProperty;
struct CImageMatrix;
class CTAudioStream;
class CTCaption;
class CTTrack;

// What tells the program the undo stack changed; without one in the context the factory posts
// WM_MX_UNDO_CHANGED to the application's main window.
typedef void (*UndoChangedSignal)();
extern const CAppServiceSlot<UndoChangedSignal> AppUndoChangedSignal;

class CCommandFactory {
 public:
  static CCommandFactory* GetInstance();
  static void DestroyInstance();

  // Tracks.
  void TrackAdd(CTElementHandle track, int32_t position);
  void TrackInsert(CTElementHandle track, int32_t position, int32_t above);
  void TrackRemove(CTElementHandle track, int32_t position);
  void TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions);
  void AdjustTrackHeight(CTElement* track, int32_t height);
  void AdjustAllTrackHeights(int32_t height);
  void SetTrackEnable(CTElement* track, int32_t enabled);
  void SetTrackLock(CTElement* track, int32_t locked);

  // Media bin.
  void AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items);
  void RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items);

  // Clips.
  void AddMediaElement(CTTrack* track, const CTElementList& elements);
  void AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements);
  void RemoveMediaElement(const CTElementList& removed, const CTElementList& added);
  void RippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                             const CTElementList& shifted);
  void RippleRemoveMediaElementWithoutSelection(const CTElementList& removed, const CTElementList& shifted,
                                                const std::vector<CTimeStamp>& amounts);
  void MoveElement(const CTElementList& elements, int32_t addedTrackCount, const std::vector<CTimeStamp>& oldBegins,
                   const std::vector<int32_t>& oldTrackIndices);
  void SplitElement(const CTElementList& originals, const CTElementList& pieces);
  void ResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time, const CTimeStamp& internalTime);
  void AdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration);
  void InsertTime(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                  const CTimeStamp& amount);

  // Clipboard.
  void PasteElement(int32_t newTrackCount, int32_t bottomTrackIndex, const CTElementList& elements,
                    const std::vector<int32_t>& trackOffsets);
  void CutElement(const CTElementList& removed, const CTElementList& added, const CTElementList& shifted,
                  const CTimeStamp& rangeStart, const CTimeStamp& rangeEnd);

  // Transitions.
  void TransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                     const CTElementList& elements);
  void TransitionRemove(const CTransitionList& transitions);
  void TransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration);

  // Image properties.
  void UpdateImageBlendMode(CTElement* element, int32_t oldValue, int32_t newValue);
  void UpdateImageOpacity(CTElement* element, int32_t oldValue, int32_t newValue);
  void UpdateImageRotation(CTElement* element, float oldValue, float newValue);
  void UpdateImageTransform(CTElement* element, const CImageMatrix& oldValue, const CImageMatrix& newValue);
  void PasteProperties(const CTElementList& elements, const CImageProperty* source);

  // Adjustment layers.
  void AddFilterLayerProperty(CTElement* subject, const CTElementList& clips, const CLayerPropertyList& properties);
  void RemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties);
  void RemoveAllFilterLayerProperties(const CTElementList& clips);
  void ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge, const CTimeStamp& time);
  void MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin);
  void UpdateFilterLayerPropertySetting(const CLayerPropertyList& properties,
                                        std::shared_ptr<CAdjustmentLayerSettings> before,
                                        std::shared_ptr<CAdjustmentLayerSettings> after);

  // Captions.
  void EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after, int32_t kind);
  // before: the caption's text as it was, so that undo restores each character's own value.
  void EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition, int32_t lastParagraph,
                         int32_t lastPosition, int32_t newValue, int32_t kind, const CCaptionInfo* before = nullptr);
  void ModifyCaptionInfoProperty(const CCaptionInfo& before);

  // Volume envelope and audio effects.
  void AudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void AudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void AudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points);
  void AudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                               const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent);
  void AudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first, CAudioControlPointHandle second,
                              int32_t oldFirst, int32_t oldSecond, int32_t newFirst, int32_t newSecond);
  void AudioEffectAdd(CTAudioStream* clip, int32_t effect);

  // Separated sound: the tracks to insert with their positions, and the new audio clips.
  void SeparateAudioFromVideo(const std::vector<std::pair<int32_t, CTElementHandle>>& newTracks,
                              const CTElementList& audioElements);

  // Runs and records a command made elsewhere (the same protocol as the methods above).
  void Record(CCommand* command);

 private:
  CCommandFactory() = default;
  void RunOnly(CCommand* command);
};
