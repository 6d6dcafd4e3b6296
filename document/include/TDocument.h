// CTDocument: the open project, root of the element tree: its children are the tracks (the first
// is the virtual track), theirs the clips. It owns the ruler handles, the timeline's snap points
// and the media bin model, lays the timeline out and notifies its observer of every change.
//
// Lock rule of the tree. Only the UI thread changes the tree. Every change of a children list
// (add, insert, remove, re-sort) holds the tree lock exclusively (CTContainer does it); nothing
// else does. A worker thread never walks the tree bare: it calls FindElementById, which holds the
// lock shared and hands back a counted handle that keeps the element alive after the lock is
// gone, or it holds LockTreeForRead() for a longer walk and copies the handles it needs. The UI
// thread reads without the lock, since nobody else writes. A worker reads an element's own values
// (times, flags) only through such a handle and must not change them. Its handle may be the last
// one, so an element may be destroyed on a worker: element destructors touch no window.
//
// Element ids come from this document's counter and are unique within it for its life; a lookup
// walks this document's tree only.
#pragma once

#include <memory>
#include <shared_mutex>
#include <vector>

#include "AlignmentManager.h"
#include "AppContext.h"
#include "AudioControlLine.h"
#include "Observable.h"
#include "TContainer.h"
#include "TimelineHost.h"
#include "TimelinePlayheadItem.h"
#include "TimelineSelectionLeftItem.h"
#include "TimelineSelectionRightItem.h"
#include "UpdateNotificationData.h"
#include "Viewer.h"

class CCanvasDimensionSettings;
class CCaptionInfo;
class CTAudioStream;
class IEditCommandSink;
class CMediaInfo;
class CDragMoveData;
class ITimelineClipboard;
class CImageProperty;
class CLayerProperty;
class CMediaInfoManager;
class COptions;
class CTCaption;
class CTTrack;
class CMXMultiLayerManager;
struct CProduceCompositor;
class CMXLayerRenderer;
struct ProduceParameters;
namespace QELVE {
class QELVELayerPlayOption;
class QELVETranscoderCallback;
}

#ifndef WM_MX_UPDATE_TIMELINE_SCROLL
#define WM_MX_UPDATE_TIMELINE_SCROLL (WM_USER + 225)
#endif

class CTDocument : public CTContainer, public CObservable, public ITimelineHost {
 public:
  struct DetachedTag {};
  enum { HandleStart = 1, HandleEnd = 2, HandlePlayhead = 4 };

  explicit CTDocument(COptions* options);
  // The clipboard's private document: no options, handles, snap manager or tick.
  explicit CTDocument(DetachedTag);
  ~CTDocument() override;

  // Element slots.
  void Draw(CDC* dc, const RECT& area) override;
  CTElementHandle Clone() override { return {}; }
  void Layout(const RECT& view) override;
  void MoveTo(const CTimeStamp& time) override;
  void SetWidth(int32_t width) override;
  void ClearLayerFocus(int32_t notify) override;
  CTElementHandle FindElementById(int32_t id) override;
  bool AddChild(CTElementHandle child) override;
  bool InsertChild(CTElementHandle child, int32_t index) override;
  bool RemoveChildAt(int32_t index) override;
  bool RemoveChild(CTElementHandle child) override;

  // ITimelineHost.
  int GetScrollX() const override { return m_nScrollX; }
  RECT GetVisibleArea() const override;
  CTimelinePlayheadItem* GetPlayhead() const override { return m_pPlayhead.get(); }

  std::shared_mutex& GetTreeLock() const { return m_treeLock; }
  std::shared_lock<std::shared_mutex> LockTreeForRead() const { return std::shared_lock<std::shared_mutex>(m_treeLock); }

  // Accessors.
  IViewer* GetViewer() const { return m_pViewer; }
  void SetViewer(IViewer* viewer) { m_pViewer = viewer; }
  // The viewer's scale; null without a viewer.
  const CTimelineUnit* GetTimeUnit() const { return m_pViewer ? m_pViewer->GetTimeUnit() : nullptr; }
  // Tells this document's messages from those of a document the viewer showed before.
  uint32_t GetCreationTick() const { return m_nCreationTick; }
  COptions* GetOptions() const { return m_pOptions; }
  CMediaInfoManager* GetMediaInfoManager() const { return m_pMediaManager.get(); }
  // Takes ownership.
  void SetMediaInfoManager(CMediaInfoManager* manager);
  // Whether clips read their sound's waveform levels in the background (on by default). A
  // producer without a view turns it off before loading: nothing draws the levels there.
  void SetWaveformLevelsRead(bool read) { m_bWaveformLevelsRead = read ? 1 : 0; }
  bool GetWaveformLevelsRead() const { return m_bWaveformLevelsRead != 0; }
  // A media bin for this document with its thumbnail frame cache (120 x 90 scaled pixels, decoding
  // the bin's media through the engine) and its started frame request worker; the caller owns it.
  // A new project and a loaded one get theirs this way.
  CMediaInfoManager* CreateMediaInfoManager();
  CAlignmentManager* GetSnapManager() const { return m_pSnapManager.get(); }
  void SetScrollX(int x) { m_nScrollX = x; }
  int GetScrollY() const { return m_nScrollY; }
  void SetScrollY(int y) { m_nScrollY = y; }
  int GetScrollWidth() const { return m_nScrollWidth; }
  void SetScrollWidth(int width) { m_nScrollWidth = width; }
  int32_t GetTrackSizeOption() const { return m_nTrackSizeOption; }
  void SetTrackSizeOption(int32_t factor) { m_nTrackSizeOption = factor; }
  void SetDropPreviewActive(int32_t active) { m_bDropPreviewActive = active; }
  // The kind of the library item being dragged (3 transition, 4 filter, 5 audio effect), 0 with
  // no drag; the viewer sets it before it paints the document.
  void SetLibraryDragKind(int32_t kind) { m_nLibraryDragKind = kind; }
  int32_t GetLibraryDragKind() const { return m_nLibraryDragKind; }
  int32_t IsDropPreviewActive() const { return m_bDropPreviewActive; }
  int32_t NextElementId() { return ++m_nElementIdCounter; }
  void GetViewRect(RECT& rect) const;
  const CString& GetVersion() const { return m_strVersion; }
  // Set by every edit, cleared when the project is saved.
  void SetModified(int32_t modified) { m_bModified = modified; }
  int32_t IsModified() const { return m_bModified; }

  // The document's share of the project file (TDocumentPersistence.cpp): "mediabin" and
  // "timeline" on save; the whole root on load.
  void SaveJson(Json::Value& root, int32_t zipped) const override;
  void LoadJson(const Json::Value& root, const CProjectLoadProgress* progress, const CString& path) override;
  int32_t IsZipped() const { return m_bZipped; }
  CCanvasDimensionSettings* GetCanvasSettings() const { return m_pCanvasSettings.get(); }
  // Shared with the renderers that read the background while a job runs.
  std::shared_ptr<CCanvasDimensionSettings> GetCanvasDimensionSettings() const { return m_pCanvasSettings; }

  // Lifecycle (TDocumentLifecycle.cpp).
  void InitNew();
  // False (the document unusable) when the tree has members of the wrong JSON type.
  bool LoadProject(const Json::Value& root, const CProjectLoadProgress* progress, const CString& path);
  // After an opened project is shown: the video clips' thumbnail requests, and the sound of the
  // video and audio clips queued for its levels with their waveform workers started.
  void StartMediaDecoding();
  void SetFilePath(const CString& path);
  CString GetFilePath() const;
  const CString& GetFolder() const { return m_strProjectFolder; }
  const CString& GetAutoSaveFileName() const { return m_strAutosaveName; }
  void SetAutoSave(int32_t flag);
  int32_t IsAutoSave() const { return m_bAutoSave; }
  void SetUntitled(int32_t flag) { m_bUntitled = flag; }
  int32_t IsUntitled() const { return m_bUntitled; }
  void SetConvertedFromOlderFormat(int32_t flag) { m_bConverted = flag; }
  int32_t IsConvertedFromOlderFormat() const { return m_bConverted; }
  void AppendNewFormatSuffix(CString& name) const;
  void ApplyCanvasDefaults();

  // Tracks.
  void CreateTrack(CTElementHandle& out, int32_t isVirtual);
  int32_t GetDefaultTrackHeight(int32_t isVirtual) const;
  void SetAllTrackHeights(int32_t height);
  void RenumberTracks();
  CString MakeDefaultTrackName(int32_t lessOne) const;
  CTTrack* GetVirtualTrack() const;
  void UpdateVirtualTrackName(int32_t clear);
  void SortTracks();
  int32_t CountFlaggedTracks() const;
  int32_t GetTracksHeight() const;
  CTTrack* GetTrack(int32_t index) const;

  // Elements.
  void CreateElement(CTElementHandle& out, CTElement* parent, int32_t mediaId);
  void MakeElementKey(CString& out, const CTElement* a, const CTElement* b) const;

  // Lookups.
  CTElementHandle FindTrackOf(POINT pt) const;
  bool FindTrackByTitlePoint(CTElementHandle& out, POINT pt) const;
  bool FindTrackByRowPoint(CTElementHandle& out, POINT pt) const;
  bool HasElementNamed(const CString& name) const { return HasName(name) != 0; }
  int32_t CountClips() const;
  // An empty range: 0 s long, whatever its rate.
  bool IsEmpty() const;
  bool HasContent() const;
  CString GetMediaFileName(int32_t mediaId) const;
  int32_t GetMediaKind(int32_t mediaId) const;

  void ClearTrackTitleHover();
  CTElement* HitTestExpanded(POINT pt);

  // Captions.
  void CollectCaptions(CTElementList& list, int32_t onlySelected) { CollectByType(list, u"CAPTION", onlySelected); }
  CTCaption* FindCaptionAt(const CTimeStamp& time, int32_t flag) const;
  CTCaption* FindCurrentCaption(int32_t flag);
  void ClearActiveCaptions();
  void DeselectCaptions();
  // The area to repaint: the old and the new active caption.
  RECT UpdateCaptionAtPlayhead();
  bool IsCaptionShownAt(int32_t id, const CTimeStamp& time);
  void UpdateCaptionVisibility(int32_t firstTrack);
  void UpdateCaptionVisibilityOf(CTCaption* caption);

  // Selection.
  void SelectAllElements(int32_t flag);
  bool SelectElementById(int32_t id);
  int32_t GetSelectedCount();

  // Geometry.
  int32_t ComputeContentHeight(const RECT& view) const;
  int32_t ComputeLayoutWidth(const RECT& view) const;
  int32_t ComputeTimelineWidth(const RECT& view) const;

  // Notifications.
  void NotifyKind(int32_t kind);
  void NotifyPlayheadMoved();
  void NotifySelectionChanged(int32_t value);
  void NotifyTransitionsChanged(const CTElementList& clips);
  void NotifyDragStateChanged() { NotifyKind(CUpdateNotificationData::DragStateChanged); }
  void NotifyElementActivated(CTElement* element);
  void NotifyLayersChanged(CTElement* element, const CTElementList& clips);
  void NotifyImagePropertiesChanged(const CTElementList& clips);
  void NotifyAudioLineChanged(CTElement* clip);
  void NotifyPlayheadTime();

  // Edit operations (TDocumentEdit.cpp): each gathers what a change concerns and hands it to the
  // context's command sink, which makes the change undoable. Without a sink the operation traces
  // it and changes nothing.
  static IEditCommandSink* GetCommandSink();
  void AddTrack(int32_t flag);
  void InsertTrack(int32_t index, int32_t above);
  void RemoveTrack(const CTElementHandle& track);
  void RemoveEmptyTracks();
  void SetTrackEnabled(CTElement* track, int32_t flag);
  void SetTrackLocked(CTElement* track, int32_t flag);
  void AdjustTrackHeight(CTElement* track, int32_t height);
  void AdjustAllTrackHeights();
  void Delete();
  void ForwardDelete();
  void InsertTime();
  void Split();
  void RemoveAllFromTimeline();
  void RemoveAllCaptions(int32_t onlySelected);
  void AdjustDuration(CTElement* clip, const CTElementList& clips, const CTimeStamp& duration);
  void MoveElements(const CTElementList& clips, int32_t addedTrackCount, const std::vector<CTimeStamp>& oldBegins,
                    const std::vector<int32_t>& oldTrackIndices);
  void ResizeElement(CTElement* clip, int32_t beginEdge, const CTimeStamp& oldTime, const CTimeStamp& oldInternalTime);
  void CollectInTimeSelection(CTElementList& list, int32_t onlyUsable);
  void RemoveAllTransitions();
  void RemoveTransitions(const CTransitionList& transitions);
  void UpdateTransitionTime(CTransitionProperty* transition, const CTimeStamp& duration);
  void DropTransition();
  void RemoveAllFilters();
  void RemoveFilterLayers(CTElement* clip, const CLayerPropertyList& layers);
  void MoveFilterLayer(CLayerProperty* layer, const CTimeStamp& begin);
  void ResizeFilterLayer(CLayerProperty* layer, int32_t beginEdge, const CTimeStamp& time);
  void AddMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items);
  void RemoveMediaInfo(const std::vector<CRefHandle<CMediaInfo>>& items);
  void CollectAllLayerProperties(const CTElementList& clips, CLayerPropertyList& layers) const;
  bool CanRemoveAllFilters();
  bool CanRemoveAllTransitions();
  // Caption, volume envelope and audio effect edits: the callers applied or gathered the change;
  // each is passed on to the command sink as it is. before: the caption's text as it was.
  void EditCaptionInfo(CTCaption* caption, const CCaptionInfo& before, const CCaptionInfo& after, int32_t kind);
  void EditCharacterInfo(CTCaption* caption, int32_t firstParagraph, int32_t firstPosition, int32_t lastParagraph,
                         int32_t lastPosition, int32_t newValue, int32_t kind, const CCaptionInfo* before);
  void ModifyCaptionProperty(const CCaptionInfo& before);
  void AddAudioEffect(CTAudioStream* clip, int32_t effect);
  void AddControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void DeleteControlPoint(CTAudioStream* clip, CAudioControlPointHandle point);
  void RemoveAllControlPoints(CTAudioStream* clip, const CAudioControlPointList& points);
  void UpdateControlLine(CTAudioStream* clip, CAudioControlPointHandle first, CAudioControlPointHandle second,
                         int32_t oldFirst, int32_t oldSecond, int32_t newFirst, int32_t newSecond);
  void UpdateControlPoint(CTAudioStream* clip, CAudioControlPointHandle point, const CTimeStamp& oldTime,
                          const CTimeStamp& newTime, int32_t oldPercent, int32_t newPercent);
  // The sound of the selected video clips moves to audio clips of their own, each on the track
  // above its video's, or on a new track there when that one is the virtual track or is occupied.
  void SeparateAudioFromVideo();
  // Every video clip that is not selected leaves its audio editing mode.
  void ResetVideoAudioEdit();
  // Queues the sound of the clips whose audio is editable for waveform decoding.
  void EnqueueAudioDecode(const CTElementList& clips);
  // Drag-moving of the selected clips (TDocumentDrop.cpp, DragMoveData.h).
  void BeginMoveElements(CTElement* grabbed, POINT point);
  int32_t DragMoveElements(int32_t flags, POINT point);
  void EndMoveElements();
  void RelayoutMovedVolumeLines();

  // Clipboard and property copy (TDocumentClipboard.cpp).
  void Copy();
  void Cut();
  void Paste(int32_t atPoint, CTElement* track, int x);
  bool CanCopy();
  bool CanCut();
  bool CanPaste();
  bool AnyTrackOverlaps(const CTimeStamp& from, const CTimeStamp& to, int32_t count, int32_t startIndex) const;
  bool CanCopyProperties();
  void CopyProperties();
  bool CanPasteProperties();
  void PasteProperties();
  void CopyFilters(int32_t selectedOnly);
  const CLayerPropertyList& GetCopiedFilters() const { return m_copiedFilters; }

  // Drops of media (TDocumentDrop.cpp): preview clips that follow a drag, the target track, the drop.
  void CreateDropPreview(int32_t count, const int32_t* mediaIds);
  const CTElementList& GetDropPreviewClips() const { return m_dropPreviewClips; }
  void HandleDropState(int32_t flags, int32_t kind, POINT position);
  CTTrack* GetDropTargetTrack() const;
  void ClearDropTargetTracks();
  CTTrack* PickDropTargetTrack(POINT position);
  void ArrangeDropPreview(int32_t flags, CTTrack* target, POINT position);
  void AddDroppedMedia();
  void ClearDropPreview();
  void AddMediaElementsWithNewTrack(const CTElementList& clips);
  CTTrack* GetFirstTrackIfUsable() const;
  // Files dropped from the shell; only the files the media bin already holds become clips.
  void InsertDroppedFiles(const std::vector<CString>& paths, POINT position);
  void AddSelectedMediaAtPlayhead();
  // A caption of the default caption length at time, on track when it is free there, else on a
  // new track; with movePlayhead the playhead goes to time.
  void AddCaptionAt(CTElementHandle& out, CTTrack* track, const CTimeStamp& time, int32_t movePlayhead);
  void CollectTransitionTargets(CTElement* clip, CTElementList& out);
  void CollectFilterTargets(CTElement* clip, CTElementList& out);
  void FilterDragOver(CTElement* clip, int32_t filterIndex, int x);
  void TransitionDragOver(CTElement* clip, int32_t transitionIndex, POINT position);
  void DropFilter(CTElement* clip);
  // Enable rules of the edit operations.
  bool CanDelete();
  bool HasSelection();
  bool CanSplit();
  bool CanSelectAll();
  bool CanDeselectAll();
  bool CanRemoveAllFromTimeline() const { return CountClips() > 0; }
  bool CanRemoveAllCaptions();
  bool CanRemoveEmptyTracks() const;

  // Ruler handles.
  CTimelineSelectionLeftItem* GetSelectionStartItem() const { return m_pSelectionStart.get(); }
  CTimelineSelectionRightItem* GetSelectionEndItem() const { return m_pSelectionEnd.get(); }
  void GetPlayheadTime(CTimeStamp& out) const;
  RECT GetPlayheadLabelRect() const;
  int32_t GetHandleOverlapState() const { return m_nHandleOverlap; }
  bool SetPlayheadTime(const CTimeStamp& time);
  RECT MovePlayhead(int32_t setTime, const CTimeStamp& time);
  void RefreshPlayhead();
  void UpdateHandleOverlap();
  void RelayoutToolItems();
  void ScrollToToolItem(int32_t which);
  bool HasTimeSelection() const;
  bool IsInTimeSelectionX(POINT pt) const;
  void GetTimeSelectionLength(CTimeStamp& out) const;
  void GetPlayRange(CTimeStamp& restart, CTimeStamp& end) const;
  bool CanStepForward() const;
  bool CanStepBack() const;
  // Commands 2038 and 2039 on the canvas's controller; false (traced) without one, and Play also
  // false for an empty project.
  bool Play();
  bool StopPlayback();
  void StepForwardFrame();
  void StepBackFrame();
  void StepToNextSnapPoint();
  void StepToPreviousSnapPoint();
  void RebuildSnapPoints();
  void HitTestToolItems(POINT pt);
  int32_t DragToolItem(POINT pt, RECT& out, int32_t press);
  bool MoveSelectionStartTo(int32_t flag, int32_t x, RECT& out);
  bool MoveSelectionEndTo(int32_t flag, int32_t x, RECT& out);
  bool MovePlayheadTo(int32_t flag, int32_t x, RECT& out);
  void EndToolItemDrag();
  int32_t DragPlayhead(POINT pt, RECT& out);
  int32_t DragSelectionStart(POINT pt, RECT& out);
  int32_t DragSelectionEnd(POINT pt, RECT& out);

  // Engine graphs (TDocumentPreviewGraph.cpp, TDocumentProduceGraph.cpp): the layer play option
  // of the canvas preview, and the produce job with its range, layers and compositor.
  // Hands the canvas's controller a new play option; false (traced) without a controller.
  bool StartPreview();
  // The option StartPreview hands over (one reference for the caller) and the clip to focus (-1).
  QELVE::QELVELayerPlayOption* BuildPreviewOption(int32_t& focusElementId);
  void RefreshMediaAvailability();
  // A media item of the bin finished decoding: the video clips of that file take their thumbnail
  // again (from the frame cache, else asked of the bin), then the timeline is laid out and
  // repainted; nothing when no clip shows the file.
  void RefreshMediaClips(const CString& path);
  void SetProduceRange(bool selectionOnly);
  void GetProduceRange(CTimeStamp& start, CTimeStamp& end) const;
  bool HasProducibleContent();
  bool Produce(const ProduceParameters& params, QELVE::QELVETranscoderCallback* callback);
  // Why a produce of this project cannot make the frames it asks for, one line each; empty when
  // nothing stops it: a still of the project that no decoder reads (the decoders are the
  // plug-ins of the PlugIns folder beside the program), a shader file an effect could not read
  // (those of the D2DCustomEffects folder beside it). Produce fails in either case.
  CString GetProduceBlockers();
  // The compositor's layers: one group per non-virtual track, last track first, as the engine's.
  std::shared_ptr<CMXMultiLayerManager> CreateProduceLayerStack();
  // A renderer of its own on a new stack of those layers, for one produce run.
  std::shared_ptr<CMXLayerRenderer> CreateProduceRenderer();

 private:
  enum class Mover { Start, End, Playhead };
  ITimelineClipboard* Clipboard();
  void AfterChildrenChanged(bool changed);
  void StepPlayheadTo(const CTimeStamp& time, int32_t kind);
  RECT HandlesArea() const;
  RECT ViewRect() const;
  bool MoveHandleTo(Mover which, int32_t flag, int32_t x, RECT& out);
  int32_t DragHandle(Mover which, POINT pt, RECT& out);
  void SendTimelineScroll(int offset);
  void Redraw(const RECT& rect);
  void UpdateAutoSaveName();
  void EnsureVirtualTrackFirst();

  mutable std::shared_mutex m_treeLock;
  IViewer* m_pViewer = nullptr;
  COptions* m_pOptions = nullptr;
  std::unique_ptr<CMediaInfoManager> m_pMediaManager;
  int32_t m_nElementIdCounter = 0;
  int32_t m_bModified = 0;
  uint32_t m_nCreationTick = 0;
  int32_t m_bWaveformLevelsRead = 1;
  CString m_strVersion{u"3.0"};
  CString m_strProjectFolder;
  CString m_strAutosaveName;
  int32_t m_bZipped = 0;
  int32_t m_bUntitled = 0;
  int32_t m_bAutoSave = 0;
  int32_t m_bConverted = 0;
  uint32_t m_nUntitledTag = 0;
  std::shared_ptr<CCanvasDimensionSettings> m_pCanvasSettings;
  int32_t m_nTrackSizeOption = 30;
  int m_nScrollX = 0;
  int m_nScrollY = 0;
  int32_t m_nHandleOverlap = 0;
  std::unique_ptr<CTimelineSelectionLeftItem> m_pSelectionStart;
  std::unique_ptr<CTimelineSelectionRightItem> m_pSelectionEnd;
  std::unique_ptr<CTimelinePlayheadItem> m_pPlayhead;
  CTElementList m_dropPreviewClips;
  int32_t m_bDropPreviewActive = 0;
  int32_t m_nLibraryDragKind = 0;
  std::unique_ptr<CAlignmentManager> m_pSnapManager;
  // Made on first use through the command sink.
  std::shared_ptr<ITimelineClipboard> m_pClipboard;
  std::shared_ptr<CImageProperty> m_pCopiedProperty;
  std::shared_ptr<CDragMoveData> m_pDragMove;
  CLayerPropertyList m_copiedFilters;
  int m_nScrollWidth = 0;
  int m_nTimelineWidth = 0;
  CTimeStamp m_produceStart{0, 0, 30};
  CTimeStamp m_produceEnd{0, 0, 30};
};

// The project open in the program, which the commands act on (set when a project is opened or
// created, cleared before it goes).
extern const CAppServiceSlot<CTDocument> AppOpenDocument;
