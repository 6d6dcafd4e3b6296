// CTrackTitleWnd: the column of track headers left of the track viewer. Each track paints its own
// header (name, enable and lock buttons); this window double-buffers them, turns clicks on the
// buttons into the document's enable and lock commands, lets the boundary between two headers be
// dragged to change the lower track's height (55 to 205 pixels at 96 dpi), shows a balloon tip
// once when the pointer enters a button, and opens the track menu on a right click.
// Client coordinates are the timeline's (the headers' rectangles) moved up by the vertical scroll
// offset. UI thread only.
#pragma once

#include "OleDropTargetEx.h"
#include "afxwin.h"

class CTDocument;
class CTTrack;
class CTTrackTitle;
class CTrackViewer;
class CXTPTipWindow;

class CTrackTitleWnd : public CWnd {
  DECLARE_DYNAMIC(CTrackTitleWnd)
 public:
  CTrackTitleWnd();
  ~CTrackTitleWnd() override;

  BOOL Create(LPCWSTR className, CWnd* parent, const RECT& rect, UINT id, DWORD style);
  // The viewer whose document the headers show (and whose track menu a right click opens).
  void SetTrackViewer(CTrackViewer* viewer) { m_pViewer = viewer; }
  void SetTipWindow(CXTPTipWindow* tip) { m_pTipWindow = tip; }
  // Invalidates the rectangle (all when empty) with erase and updates at once.
  void Repaint(const RECT& rect);

  // The track whose enable (lock) button is under a client point; null when none.
  CTTrack* EnableButtonAt(POINT point) const;
  CTTrack* LockButtonAt(POINT point) const;
  // The track whose height a drag at the point changes; null when none.
  CTTrack* HeightEdgeAt(POINT point) const;
  CTTrack* GetResizeTrack() const { return m_pResizeTrack; }
  COleDropTargetEx& GetDropTarget() { return m_dropTarget; }

 protected:
  afx_msg void OnSize(UINT type, int cx, int cy);
  afx_msg BOOL OnEraseBkgnd(CDC* dc);
  afx_msg void OnPaint();
  afx_msg BOOL OnSetCursor(CWnd* wnd, UINT hit, UINT message);
  afx_msg void OnLButtonDown(UINT flags, CPoint point);
  afx_msg void OnLButtonUp(UINT flags, CPoint point);
  afx_msg void OnMouseMove(UINT flags, CPoint point);
  afx_msg void OnRButtonUp(UINT flags, CPoint point);
  DECLARE_MESSAGE_MAP()

 private:
  CTDocument* Document() const;
  CTTrack* ButtonAt(RECT CTTrackTitle::*button, POINT point) const;
  void ResizeTrackHeight(POINT point);
  void ShowButtonTip(CTTrack* track, bool enableButton);
  // Drops (TrackTitleWndDrop.cpp): the same drops as the viewer's, placed at the header's row.
  void RegisterDropTarget();
  DROPEFFECT DropEnter(COleDataObject* data, DWORD keyState, CPoint point);
  DROPEFFECT DropOver(COleDataObject* data, DWORD keyState, CPoint point);
  DROPEFFECT DropCommit(COleDataObject* data, CPoint point);
  void DropLeave();

  CTrackViewer* m_pViewer = nullptr;
  CXTPTipWindow* m_pTipWindow = nullptr;
  CTTrack* m_pResizeTrack = nullptr;
  BOOL m_bCaptured = FALSE;
  BOOL m_bHeightDragged = FALSE;
  RECT m_rcPress{0, 0, 0, 0};
  COleDropTargetEx m_dropTarget;
};
