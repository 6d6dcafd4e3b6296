// CEditWnd: the lower pane of the main window (sizing edge on its top side). It hosts the track
// viewer with the ruler in its top band and lays out the player toolbar, the places of the edit
// toolbar, the "Add Track" strip and the track headers (those windows join as they are built). It
// turns the viewer's wheel notches into vertical scrolling (no key), horizontal timeline
// scrolling (Shift) or zooming (Ctrl, through the edit toolbar's zoom slider), runs undo and
// redo, answers whether a dragged library item may be dropped at a screen point, and reports the
// drag of its top edge to the frame (WM_MX_EDIT_SPLITTER_MOVED). UI thread only.
#pragma once

#include <cstdint>

#include "CustomWnd.h"
#include "TrackViewer.h"

class CEditToolbarWnd;
class CPlayerToolBarWnd;
class CTDocument;
class CUpdateNotificationData;
class CTrackTitleWnd;
class CTrackViewerAccessory;
class CTrackViewer;

enum {
  IDC_EDIT_PLAYER_TOOLBAR = 2044,
  IDC_EDIT_TOOLBAR = 2016,
  IDC_EDIT_TRACK_VIEWER = 2018,
  IDC_EDIT_ADD_TRACK = 2019,
  IDC_EDIT_TRACK_TITLES = 2036,
  IDC_EDIT_ZOOM_SLIDER = 2017,  // the edit toolbar's
};

class CEditWnd : public CCustomWnd, public ITrackViewerHost {
  DECLARE_DYNAMIC(CEditWnd)
 public:
  CEditWnd();
  ~CEditWnd() override;

  void BeginEdgeDrag() override;
  void EndEdgeDrag() override;

  CTrackViewer* GetTrackViewer() const { return m_pTrackViewer; }
  CTrackTitleWnd* GetTrackTitles() const { return m_pTrackTitles; }
  CTrackViewerAccessory* GetAddTrackStrip() const { return m_pAddTrack; }
  // The frame's document notifications: the viewer's scroll adjustments after track changes and
  // the headers' repaint.
  void OnDocumentChanged(const CUpdateNotificationData& data);
  // Repaints the headers' rectangle (all when empty).
  void RepaintTrackTitles(const RECT& rect);
  CEditToolbarWnd* GetEditToolbarWnd() const { return m_pOwnToolbar; }
  // The transport strip above the edit toolbar (control 2044).
  CPlayerToolBarWnd* GetPlayerToolBar() const { return m_pPlayerToolbar; }
  // The window the Ctrl+wheel zoom goes to (its child 2017 is the zoom slider): the edit toolbar,
  // or another window standing in for it.
  void SetEditToolbar(CWnd* toolbar) { m_pEditToolbar = toolbar; }
  CWnd* GetEditToolbar() const { return m_pEditToolbar; }
  // Refreshes the edit toolbar's buttons.
  void UpdateEditToolbar();
  // The document the viewer shows (set at creation and when the project is replaced).
  void SetDocument(CTDocument* document);
  // The rectangles of the children as the last layout placed them (client coordinates).
  enum Child { TrackViewer = 0, TrackTitles, PlayerToolbar, EditToolbar, AddTrack, ChildCount };
  const CRect& GetChildRect(int child) const { return m_rcChildren[child]; }
  void GetTrackTitleRect(RECT& rect) const;
  // kind: the first field of the dragged "MX_DRAGDROP" record; point in screen coordinates.
  bool AcceptsDrop(int32_t kind, POINT point);

  // ITrackViewerHost: what the viewer's menu commands ask of the main frame.
  void RepaintTrackTitles() override { RepaintTrackTitles(RECT{0, 0, 0, 0}); }
  void ShowPropertyPane(BOOL show) override;
  void ProduceSelection() override;
  void RefreshPlayerToolbar() override;

 protected:
  afx_msg int OnCreate(LPCREATESTRUCT cs);
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg void OnPaint();
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg LRESULT OnEditUndo(WPARAM, LPARAM);
  afx_msg LRESULT OnEditRedo(WPARAM, LPARAM);
  afx_msg LRESULT OnTrackWheel(WPARAM wParam, LPARAM lParam);
  DECLARE_MESSAGE_MAP()

 private:
  CEditToolbarWnd* m_pOwnToolbar = nullptr;
  CPlayerToolBarWnd* m_pPlayerToolbar = nullptr;
  CWnd* m_pEditToolbar = nullptr;  // the owned toolbar unless replaced
  CTrackViewer* m_pTrackViewer = nullptr;
  CTrackTitleWnd* m_pTrackTitles = nullptr;
  CTrackViewerAccessory* m_pAddTrack = nullptr;
  CRect m_rcChildren[ChildCount];
};
