// CTrackViewer: the window that shows the project's tracks and clips on the timeline. Its top band
// (Sy(46)) is the ruler with the time ticks and the ruler handles; below it the document draws its
// tracks. The viewer owns the vertical scrolling of the track area (a skinned scroll bar, id 2046);
// horizontal scrolling is the main frame's, asked for with WM_MX_UPDATE_TIMELINE_SCROLL.
// Mouse input becomes edits of the document: ruler handle drags, the selection band, trims, moves
// and volume envelope drags, each ending on release in one undoable command; the wheel goes to the
// parent (the edit pane) as WM_MX_TRACK_WHEEL, one message a notch and a final code 8.
// The viewer observes the timeline scale (zoom changes, kind 2) and detaches on destruction; the
// scale itself belongs to the application. UI thread only.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "DragDropRecord.h"
#include "MXScrollControl.h"
#include "OleDropTargetEx.h"
#include "TElement.h"
#include "TimeStamp.h"
#include "TrackLook.h"
#include "Viewer.h"
#include "afxwin.h"

class CTDocument;
class CTElement;
class CToolTipDlg;
class CMenu;

// What the viewer's menu commands need of the windows around it (the edit pane passes them on to
// the main frame).
class ITrackViewerHost {
 public:
  // Repaints the track headers (after a rename).
  virtual void RepaintTrackTitles() = 0;
  // Sets the title bar's properties toggle to show and has the frame show or hide the pane.
  virtual void ShowPropertyPane(BOOL show) = 0;
  // Produces only the timeline selection.
  virtual void ProduceSelection() = 0;
  // The player toolbar's time text and slider range follow the document's length (a media drag
  // makes the timeline longer while it lasts).
  virtual void RefreshPlayerToolbar() = 0;

 protected:
  ~ITrackViewerHost() = default;
};

// Messages of the edit pane and the main frame the viewer sends or receives (same values as the
// frame's table).
#ifndef WM_MX_TRACK_WHEEL
#define WM_MX_TRACK_WHEEL 1247
#endif
#ifndef WM_MX_REDRAW_TRACK_VIEWER
#define WM_MX_REDRAW_TRACK_VIEWER 1255
#endif
#ifndef WM_MX_PLAYBACK_POSITION
#define WM_MX_PLAYBACK_POSITION 1264
#endif

enum { IDC_TRACK_VIEWER_SCROLL = 2046 };

class CTrackViewer : public CWnd, public IViewer {
  DECLARE_DYNAMIC(CTrackViewer)
 public:
  CTrackViewer();
  ~CTrackViewer() override;

  // Creates the window ("OrvaneMXTrackViewer") as a child of the parent with the control id.
  BOOL Create(CWnd* parent, UINT id);
  // The document shown; the viewer becomes its viewer. Null detaches.
  void SetDocument(CTDocument* document);
  CTDocument* GetDocument() const { return m_pViewerDocument; }
  // The skin DCs holding the whole scroll bar images (the main frame's).
  void PrepareScrollImages(CDC* horizontal, CDC* vertical);
  // The application's timeline tooltip (a CToolTipDlg); none: no time tips.
  void SetTimeToolTip(CToolTipDlg* tip) { m_pTimeTip = tip; }
  // Whether the preview is playing (following the playhead only then); none: never.
  void SetPlayingQuery(BOOL (*isPlaying)(void*), void* context) {
    m_pIsPlaying = isPlaying;
    m_pIsPlayingContext = context;
  }

  // IViewer
  void Update(CObservable* subject, CUpdateNotificationData* data) override;
  void RelayoutDocument() override;
  void Redraw(const RECT& rect) override;
  void Invalidate(const RECT& rect) override;
  void GetViewRect(RECT& rect) override;
  const CTimelineUnit* GetTimeUnit() override;
  const CTrackLook& GetTrackLook() override;
  HWND GetViewerWindow() override { return m_hWnd; }
  POINT TimelineToClient(POINT pt) override;

  void ClientToTimeline(POINT client, POINT& timeline) const;
  void TimelineToClient(POINT timeline, POINT& client) const;
  void SetVerticalScrollPos(int pos);
  void ScrollAfterTrackAdded();
  void ScrollAfterTrackInserted(BOOL keep, int height);
  void ScrollAfterTrackHeightChanged(int delta);
  void ScrollAfterAllTrackHeightsChanged();
  void ScrollAfterTrackRemoved(int height);
  HWND GetScrollBarWindow() const;
  CMXScrollControl& GetScrollBar() { return m_scrollBar; }

  void SetDraggedLayerProperty(CLayerProperty* layer) override { m_pDraggedLayer = layer; }
  void SetDraggedTransition(CTransitionProperty* transition) override { m_pDraggedTransition = transition; }
  void ShowTransitionTimeTip(CTransitionProperty* transition, BOOL follow);
  void SetCursorKind(int kind) { m_nCursorKind = kind; }
  int GetCursorKind() const { return m_nCursorKind; }
  BOOL IsMovingElements() const { return m_bMoving; }
  BOOL IsBandActive() const { return m_bBandActive; }
  const RECT& GetBandRect() const { return m_rcBand; }
  void ShowElementTimeTip(CTElement* element, BOOL follow);

  // Context menus (TrackViewerMenus.cpp), tracked at the cursor. ShowTrackMenu takes a timeline
  // point (timelinePoint TRUE) or a track header's client point; a header's menu has no Paste.
  void SetHost(ITrackViewerHost* host) { m_pHost = host; }
  ITrackViewerHost* GetHost() const { return m_pHost; }
  void ShowContextMenu(int32_t kind, POINT point) override;
  void ShowTrackMenu(BOOL timelinePoint, POINT point);
  void ShowElementMenu();
  void ShowTransitionMenu();
  void ShowLayerMenu();
  void ShowControlPointMenu();
  void ShowTimeSelectionMenu();
  BOOL IsMenuOpen() const { return m_bMenuOpen; }
  // The menus as they would be tracked now, for the element and track of the last right click;
  // each returns FALSE when nothing would be shown.
  BOOL BuildTrackMenu(CMenu& menu, BOOL fromHeader);
  BOOL BuildElementMenu(CMenu& menu);
  BOOL BuildSimpleMenu(CMenu& menu, UINT resource);
  // The element and the track of the last right click (null when gone from the document).
  CTElement* GetMenuElement() const;
  CTElement* GetMenuTrack() const;
  // The element and track the next menu command acts on, as a right click would set them.
  void SetMenuTarget(CTElement* element, POINT context);

  BOOL PreTranslateMessage(MSG* pMsg) override;

  // Drops (TrackViewerDrop.cpp). Shell files go to the handler (import, then placement at the
  // timeline point); the sizes of the lists that the indices of library drags refer to.
  void SetDroppedFilesHandler(std::function<BOOL(const std::vector<CString>&, POINT)> handler) {
    m_onDroppedFiles = std::move(handler);
  }
  void SetDropLimits(const CDragDropLimits& limits) { m_dropLimits = limits; }
  // The track headers' window: a drag that leaves the viewer onto it keeps its preview clips.
  void SetTrackTitleWindow(HWND titles) { m_hTrackTitles = titles; }
  COleDropTargetEx& GetDropTarget() { return m_dropTarget; }
  // The library record of a drag's data, checked against the drop limits; the shell files handler.
  bool ReadDropRecord(COleDataObject* data, CDragDropRecord& record) const;
  BOOL HandleDroppedFiles(const std::vector<CString>& files, POINT timeline) const {
    return m_onDroppedFiles ? m_onDroppedFiles(files, timeline) : FALSE;
  }

  static int RulerHeight();

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnDestroy();
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg void OnVScroll(UINT code, UINT pos, CScrollBar* bar);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnLButtonDblClk(UINT flags, CPoint point);
  afx_msg void OnRButtonDown(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseLeave();
  afx_msg BOOL OnMouseWheel(UINT flags, short delta, CPoint point);
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  afx_msg LRESULT OnRedrawViewer(WPARAM, LPARAM);
  afx_msg LRESULT OnLevelsReady(WPARAM wParam, LPARAM lParam);
  afx_msg LRESULT OnPlaybackPosition(WPARAM wParam, LPARAM lParam);
  afx_msg void OnMenuCommand(UINT id);
  afx_msg void OnUpdateMenuCommand(CCmdUI* ui, UINT id);
  DECLARE_MESSAGE_MAP()

 private:
  // Paints the client rectangle `update` into dc (origin at update's top-left).
  void PaintInto(CDC* dc, const RECT& update);
  CTElement* HitTestElement(POINT timeline);
  void RulerDrag(POINT point);
  void BandDrag(POINT point);
  void ElementDrag(UINT flags, POINT client);
  void TrimDrag(UINT flags, POINT client, POINT timeline);
  void LayerDrag(POINT timeline);
  void TransitionDrag(POINT timeline);
  void ShowSelectionHandleTip(BOOL follow);
  void AutoScrollVertically(POINT client, const RECT& view);
  void SendTimelineScroll(int pos, int useScrollWidth);
  void RedrawHandlesArea(RECT area);
  void Hover(POINT client);
  HWND MainWindow() const;
  void RegisterDropTarget();
  DROPEFFECT DropEnter(COleDataObject* data, DWORD keyState, CPoint point);
  DROPEFFECT DropOver(COleDataObject* data, DWORD keyState, CPoint point);
  DROPEFFECT DropCommit(COleDataObject* data, CPoint point);
  void DropLeave();
  void EndDropFeedback();
  void TrackMenu(CMenu& menu);
  BOOL IsMenuCommandEnabled(UINT id);
  void RunTrackCommand(UINT id, CTElement* track);
  void RunElementCommand(UINT id, CTElement* element);
  void DeleteSelection();
  void RenameTrack(CTElement* track);
  void EditDuration(CTElement* element);
  void PostUndoChanged();

  CMXScrollControl m_scrollBar;
  CTrackLook m_look;
  BOOL m_bLookTaken = FALSE;
  POINT m_ptPress{0, 0};
  POINT m_ptContext{0, 0};
  POINT m_ptLastMove{0, 0};
  POINT m_ptBandAnchor{0, 0};
  POINT m_ptRuler{0, 0};
  BOOL m_bLeaveTracking = FALSE;
  BOOL m_bBandActive = FALSE;
  BOOL m_bMenuOpen = FALSE;
  BOOL m_bTrimming = FALSE;
  BOOL m_bMoving = FALSE;
  BOOL m_bPressInRuler = FALSE;
  CTimeStamp m_dragStartTime{0, 0, 30};
  CTimeStamp m_dragStartInternalTime{0, 0, 30};
  CTElement* m_pPressedElement = nullptr;
  CLayerProperty* m_pDraggedLayer = nullptr;
  CTransitionProperty* m_pDraggedTransition = nullptr;
  BOOL m_bLayerResizing = FALSE;
  BOOL m_bLayerMoving = FALSE;
  BOOL m_bTransitionResizing = FALSE;
  BOOL m_bLayerLeftEdge = FALSE;
  int32_t m_nMenuElementId = 0;
  CTElementHandle m_menuTrack;
  ITrackViewerHost* m_pHost = nullptr;
  CTElement* m_pHoveredElement = nullptr;
  RECT m_rcBand{0, 0, 0, 0};
  BLENDFUNCTION m_bandBlend{AC_SRC_OVER, 0, 30, 0};
  int m_nCursorKind = 4;
  int m_nScrollMaximum = 0;
  HACCEL m_hAccel = nullptr;
  CToolTipDlg* m_pTimeTip = nullptr;
  BOOL (*m_pIsPlaying)(void*) = nullptr;
  void* m_pIsPlayingContext = nullptr;
  BOOL m_bObserving = FALSE;
  COleDropTargetEx m_dropTarget;
  CTElement* m_pFilterDropElement = nullptr;
  CDragDropLimits m_dropLimits;
  HWND m_hTrackTitles = nullptr;
  std::function<BOOL(const std::vector<CString>&, POINT)> m_onDroppedFiles;
  // The back buffer a paint draws into before it is shown, kept between paints: making one the
  // size of the view each time cost more than a fifth of a full repaint. Every paint covers its
  // whole update area, so nothing of the last one shows.
  CBitmap m_backBuffer;
  SIZE m_backBufferSize{0, 0};
};
