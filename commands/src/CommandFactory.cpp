/*
 * Entry point for edits: each public edit method builds one command from its arguments and passes
 * it to Record or RunOnly. Record clears the redo list, executes the command and pushes it for
 * undo, all under the undo manager's lock; RunOnly executes under the same lock but leaves both
 * lists alone. Either way the change is then signalled, through a registered callback or else by a
 * message to the main window. Some commands do the edit themselves in Execute and others expect it
 * to be done already, so callers have to know which kind they are using.
 */
#include "CommandFactory.h"

#include <mutex>

#include "AudioCommands.h"
#include "CaptionCommands.h"
#include "ClipboardCommands.h"
#include "ElementCommands.h"
#include "TimingCommands.h"
#include "ImagePropertyCommands.h"
#include "LayerCommands.h"
#include "MediaCommands.h"
#include "TrackCommands.h"
#include "TransitionCommands.h"
#include "UndoManager.h"
#include "afxwin.h"

namespace {
// Guards the creation and deletion of the instance, not the use of it.
std::mutex g_factoryInstanceLock;
CCommandFactory* g_pCommandFactory = nullptr;

// Posted rather than sent, so the caller doesn't wait for the window to handle it. With no main
// window or no handle, the signal is simply dropped.
void PostUndoChangedToMainWindow() {
  CWnd* main = AfxGetMainWnd();
  HWND hwnd = main != nullptr ? main->GetSafeHwnd() : nullptr;
  if (hwnd != nullptr) ::PostMessageW(hwnd, WM_MX_UNDO_CHANGED, 0, 0);
}
// The slot is looked up for each signal, so a callback registered later takes over from the window
// message.
void SignalUndoChanged() {
  std::shared_ptr<UndoChangedSignal> signal = GetAppService(AppUndoChangedSignal);
  if (signal && *signal) (*signal)();
  else PostUndoChangedToMainWindow();
}
}  // namespace

const CAppServiceSlot<UndoChangedSignal> AppUndoChangedSignal{u"undo-changed signal"};

// Created on first use. The lock keeps two threads that arrive together from each creating one.
CCommandFactory* CCommandFactory::GetInstance() {
  std::lock_guard<std::mutex> guard(g_factoryInstanceLock);
  if (g_pCommandFactory == nullptr) g_pCommandFactory = new CCommandFactory();
  return g_pCommandFactory;
}

// Pointers handed out earlier are invalid after this. A later GetInstance builds a new factory.
void CCommandFactory::DestroyInstance() {
  std::lock_guard<std::mutex> guard(g_factoryInstanceLock);
  delete g_pCommandFactory;
  g_pCommandFactory = nullptr;
}

// Takes a newly created command. The guard spans all three steps, so no other command can come
// between the execution and the push, which keeps the undo list in the order in which the edits
// happened. ClearRedo and Push take the same lock again, which works because it is recursive.
void CCommandFactory::Record(CCommand* command) {
  CCommandHandle handle(command);
  CUndoManager* manager = CUndoManager::GetInstance();
  {
    std::lock_guard<std::recursive_mutex> guard(manager->GetLock());
    // The undone commands were made for the state before this edit; once it has run, they could no
    // longer be replayed correctly.
    manager->ClearRedo();
    handle->Execute();
    // Nothing checks whether Execute changed anything, so a command must cope with an Undo after
    // an Execute that returned early. CCommandAudioEffectAdd does so through its empty snapshots.
    manager->Push(handle);
  }
  // Signalled after the guard has ended, so the callback doesn't run under the lock taken here,
  // and it finds the lists up to date.
  SignalUndoChanged();
  handle.Release();
}

// For changes that get no undo entry. The redo list also survives, so these commands must not
// disturb what the undone commands rely on. The manager's lock still keeps them from running in
// the middle of a recorded edit.
void CCommandFactory::RunOnly(CCommand* command) {
  CCommandHandle handle(command);
  {
    std::lock_guard<std::recursive_mutex> guard(CUndoManager::GetInstance()->GetLock());
    handle->Execute();
  }
  SignalUndoChanged();
  handle.Release();
}

void CCommandFactory::TrackAdd(CTElementHandle track, int32_t position) {
  Record(new CCommandTrackAdd(std::move(track), position));
}
void CCommandFactory::TrackInsert(CTElementHandle track, int32_t position, int32_t above) {
  Record(new CCommandTrackInsert(std::move(track), position, above));
}
void CCommandFactory::TrackRemove(CTElementHandle track, int32_t position) {
  Record(new CCommandTrackRemove(std::move(track), position));
}
void CCommandFactory::TracksRemove(const CTElementList& tracks, const std::vector<int32_t>& positions) {
  Record(new CCommandTracksRemove(tracks, positions));
}
// Heights go through RunOnly: changing one can't be undone and costs the user no redo entries.
void CCommandFactory::AdjustTrackHeight(CTElement* track, int32_t height) {
  RunOnly(new CCommandAdjustTrackHeight(track, height));
}
void CCommandFactory::AdjustAllTrackHeights(int32_t height) { RunOnly(new CCommandAdjustAllTrackHeights(height)); }
// Unlike a height, enabling or locking a track is recorded, and so clears the redo list.
void CCommandFactory::SetTrackEnable(CTElement* track, int32_t enabled) {
  Record(new CCommandSetTrackEnable(track, enabled));
}
void CCommandFactory::SetTrackLock(CTElement* track, int32_t locked) { Record(new CCommandSetTrackLock(track, locked)); }

// The track is passed as a plain pointer, so no reference to it is taken here.
void CCommandFactory::AddMediaElement(CTTrack* track, const CTElementList& elements) {
  Record(new CCommandAddMediaElement(track, elements));
}
// This variant receives the track as a handle and moves it on, which gives the command its own
// hold on a new track.
void CCommandFactory::AddMediaElementWithAddTrack(CTElementHandle track, const CTElementList& elements) {
  Record(new CCommandAddMediaElementWithAddTrack(std::move(track), elements));
}
void CCommandFactory::RemoveMediaElement(const CTElementList& removed, const CTElementList& added) {
  Record(new CCommandRemoveMediaElement(removed, added));
}
void CCommandFactory::RippleRemoveMediaElementWithSelection(const CTElementList& removed, const CTElementList& added,
                                                            const CTElementList& shifted) {
  Record(new CCommandRippleRemoveMediaElementWithSelection(removed, added, shifted));
}
void CCommandFactory::RippleRemoveMediaElementWithoutSelection(const CTElementList& removed,
                                                               const CTElementList& shifted,
                                                               const std::vector<CTimeStamp>& amounts) {
  Record(new CCommandRippleRemoveMediaElementWithoutSelection(removed, shifted, amounts));
}
void CCommandFactory::MoveElement(const CTElementList& elements, int32_t addedTrackCount,
                                  const std::vector<CTimeStamp>& oldBegins,
                                  const std::vector<int32_t>& oldTrackIndices) {
  Record(new CCommandMoveElement(elements, addedTrackCount, oldBegins, oldTrackIndices));
}
void CCommandFactory::SplitElement(const CTElementList& originals, const CTElementList& pieces) {
  Record(new CCommandSplitElement(originals, pieces));
}
void CCommandFactory::ResizeElement(CTElement* element, int32_t beginEdge, const CTimeStamp& time,
                                    const CTimeStamp& internalTime) {
  Record(new CCommandResizeElement(element, beginEdge, time, internalTime));
}
void CCommandFactory::AdjustDuration(CTElement* anchor, const CTElementList& elements, const CTimeStamp& duration) {
  Record(new CCommandAdjustDuration(anchor, elements, duration));
}
void CCommandFactory::InsertTime(const CTElementList& removed, const CTElementList& added,
                                 const CTElementList& shifted, const CTimeStamp& amount) {
  Record(new CCommandInsertTime(removed, added, shifted, amount));
}
// The caption must already show the after state, because Execute only announces.
void CCommandFactory::EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after,
                                      int32_t kind) {
  Record(new CCommandEditCaptionInfo(caption, before, after, kind));
}
// Call this with the new value already applied. Paragraphs and positions count from 1 and the last
// position is included. The before text may be null, but then Undo sets one value over the whole
// range and mixed styling is lost.
void CCommandFactory::EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition,
                                        int32_t lastParagraph, int32_t lastPosition, int32_t newValue, int32_t kind,
                                        const CCaptionInfo* before) {
  Record(new CCommandEditCharacterInfo(caption, firstParagraph, firstPosition, lastParagraph, lastPosition, newValue,
                                       kind, before));
}
// Call this after the new style is in the options: the command reads it from there while it is
// being built. The argument supplies the old style.
void CCommandFactory::ModifyCaptionInfoProperty(const CCaptionInfo& before) {
  Record(new CCommandModifyCaptionInfoProperty(before));
}
// The point must not be in the line yet, since Execute adds it.
void CCommandFactory::AudioAddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  Record(new CCommandAudioAddControlPoint(clip, std::move(point)));
}
void CCommandFactory::AudioDeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point) {
  Record(new CCommandAudioDeleteControlPoint(clip, std::move(point)));
}
// Pass the full list from before the removal; Undo sets the line to exactly these points.
void CCommandFactory::AudioRemoveAllControlPoint(CTAudioStream* clip, const CAudioControlPointList& points) {
  Record(new CCommandAudioRemoveAllControlPoint(clip, points));
}
// Meant for the end of a drag, once the point has its new time and level, so that the whole drag
// becomes one undo step.
void CCommandFactory::AudioUpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point,
                                              const CTimeStamp& oldTime, const CTimeStamp& newTime,
                                              int32_t oldPercent, int32_t newPercent) {
  Record(new CCommandAudioUpdateControlPoint(clip, std::move(point), oldTime, newTime, oldPercent, newPercent));
}
// Old levels come before new ones, both in point order. A segment dragged from 80 and 60 to 70 and
// 50 is passed as 80, 60, 70, 50.
void CCommandFactory::AudioUpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first,
                                             CAudioControlPointHandle second, int32_t oldFirst, int32_t oldSecond,
                                             int32_t newFirst, int32_t newSecond) {
  Record(new CCommandAudioUpdateControlLine(clip, std::move(first), std::move(second), oldFirst, oldSecond, newFirst,
                                            newSecond));
}
// The effect must not be applied beforehand: Execute takes its snapshot of the line first and then
// applies the fade itself.
void CCommandFactory::AudioEffectAdd(CTAudioStream* clip, int32_t effect) {
  Record(new CCommandAudioEffectAdd(clip, effect));
}
// Each pair is an insert position and a track. The tracks go in one after another in list order,
// so a position has to allow for those inserted before it.
void CCommandFactory::SeparateAudioFromVideo(const std::vector<std::pair<int32_t, CTElementHandle>>& newTracks,
                                             const CTElementList& audioElements) {
  Record(new CCommandSeparateAudioFromVideo(newTracks, audioElements));
}
// Execute creates the new tracks, so the caller must not, and the bottom index is counted without
// them. Elements and offsets are matched by index; if the lists differ in length, the surplus is
// ignored.
void CCommandFactory::PasteElement(int32_t newTrackCount, int32_t bottomTrackIndex, const CTElementList& elements,
                                   const std::vector<int32_t>& trackOffsets) {
  Record(new CCommandPasteElement(newTrackCount, bottomTrackIndex, elements, trackOffsets));
}
// The caller only works out the lists; Execute detaches, attaches and shifts. The playhead must
// still be at its old place, as the command saves its time while being built.
void CCommandFactory::CutElement(const CTElementList& removed, const CTElementList& added,
                                 const CTElementList& shifted, const CTimeStamp& rangeStart,
                                 const CTimeStamp& rangeEnd) {
  Record(new CCommandCutElement(removed, added, shifted, rangeStart, rangeEnd));
}
void CCommandFactory::TransitionAdd(const CTransitionList& oldTransitions, const CTransitionList& newTransitions,
                                    const CTElementList& elements) {
  Record(new CCommandTransitionAdd(oldTransitions, newTransitions, elements));
}
void CCommandFactory::TransitionRemove(const CTransitionList& transitions) {
  Record(new CCommandTransitionRemove(transitions));
}
void CCommandFactory::TransitionUpdateTimestamp(CTransitionProperty* transition, const CTimeStamp& duration) {
  Record(new CCommandTransitionUpdateTimestamp(transition, duration));
}
// The old value comes before the new one. Both have the same type, so swapped arguments would
// compile without complaint; the opacity, rotation and transform methods share this.
void CCommandFactory::UpdateImageBlendMode(CTElement* element, int32_t oldValue, int32_t newValue) {
  Record(new CCommandUpdateImageBlendMode(element, oldValue, newValue));
}
void CCommandFactory::UpdateImageOpacity(CTElement* element, int32_t oldValue, int32_t newValue) {
  Record(new CCommandUpdateImageOpacity(element, oldValue, newValue));
}
void CCommandFactory::UpdateImageRotation(CTElement* element, float oldValue, float newValue) {
  Record(new CCommandUpdateImageRotation(element, oldValue, newValue));
}
void CCommandFactory::UpdateImageTransform(CTElement* element, const CImageMatrix& oldValue,
                                           const CImageMatrix& newValue) {
  Record(new CCommandUpdateImageTransform(element, oldValue, newValue));
}
void CCommandFactory::PasteProperties(const CTElementList& elements, const CImageProperty* source) {
  Record(new CCommandPasteProperties(elements, source));
}
void CCommandFactory::AddFilterLayerProperty(CTElement* subject, const CTElementList& clips,
                                             const CLayerPropertyList& properties) {
  Record(new CCommandAddFilterLayerProperty(subject, clips, properties));
}
void CCommandFactory::RemoveFilterLayerProperties(CTElement* subject, const CLayerPropertyList& properties) {
  Record(new CCommandRemoveFilterLayerProperties(subject, properties));
}
// Only the clips are passed, so the command has to find the properties to remove through them.
void CCommandFactory::RemoveAllFilterLayerProperties(const CTElementList& clips) {
  Record(new CCommandRemoveAllFilterLayerProperties(clips));
}
void CCommandFactory::ResizeFilterLayerProperty(CLayerProperty* property, int32_t beginEdge, const CTimeStamp& time) {
  Record(new CCommandResizeFilterLayerProperty(property, beginEdge, time));
}
void CCommandFactory::MoveFilterLayerProperty(CLayerProperty* property, const CTimeStamp& begin) {
  Record(new CCommandMoveFilterLayerProperty(property, begin));
}
// The settings travel as shared pointers that are moved on to the command; no copy of them is made
// here.
void CCommandFactory::UpdateFilterLayerPropertySetting(const CLayerPropertyList& properties,
                                                       std::shared_ptr<CAdjustmentLayerSettings> before,
                                                       std::shared_ptr<CAdjustmentLayerSettings> after) {
  Record(new CCommandUpdateFilterLayerPropertySetting(properties, std::move(before), std::move(after)));
}
// Media items use the same undo list as timeline edits, so both kinds are undone in one common
// order.
void CCommandFactory::AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  Record(new CCommandAddMediaInfo(items));
}
void CCommandFactory::RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items) {
  Record(new CCommandRemoveMediaInfo(items));
}
