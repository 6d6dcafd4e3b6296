// Drops on the track headers: shell files and media-bin items, placed at the row under the
// pointer from the start of the visible timeline. A drag that moves on into the viewer keeps its
// preview clips.
#include "DpiScale.h"
#include "DragDropState.h"
#include "DroppedFiles.h"
#include "MediaInfoManager.h"
#include "TDocument.h"
#include "TrackTitleWnd.h"
#include "TrackViewer.h"

// The lambdas hold this window, so the target must not be used after the window object is gone.
// Registering comes last, so the first event already finds its callbacks.
void CTrackTitleWnd::RegisterDropTarget() {
  m_dropTarget.onDragEnter = [this](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return DropEnter(data, keys, point);
  };
  m_dropTarget.onDragOver = [this](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return DropOver(data, keys, point);
  };
  m_dropTarget.onDropEx = [this](CWnd*, COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint point) {
    return DropCommit(data, point);
  };
  m_dropTarget.onDragLeave = [this](CWnd*) { DropLeave(); };
  m_dropTarget.Register(this);
}

// Prepares the preview once per entry, then lets DropOver place it, so the clips appear at the
// pointer's row without waiting for a move. The drag image is hidden because the preview takes its
// place.
DROPEFFECT CTrackTitleWnd::DropEnter(COleDataObject* data, DWORD keyState, CPoint point) {
  if (CTDocument* document = Document()) document->SetDropPreviewActive(TRUE);
  CDragDropState::GetInstance()->ShowDragWindow(SW_HIDE);
  if (!data) return DropOver(data, keyState, point);
  // Files get no preview clips here; the effect only tells whether the list could be read.
  if (data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    return GetDroppedFileList(data, files) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  if (m_pViewer && data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) {
    CDragDropRecord record;
    if (!m_pViewer->ReadDropRecord(data, record)) return DROPEFFECT_NONE;
    // The record's values feed the preview for these two kinds only. Other kinds go straight on to
    // DropOver.
    if ((record.kind == CDragDropRecord::ThumbnailItems || record.kind == CDragDropRecord::ListItems) && Document())
      Document()->CreateDropPreview(static_cast<int32_t>(record.values.size()), record.values.data());
  }
  return DropOver(data, keyState, point);
}

DROPEFFECT CTrackTitleWnd::DropOver(COleDataObject* data, DWORD keyState, CPoint point) {
  if (!data) return DROPEFFECT_COPY;
  if (data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    return GetDroppedFileList(data, files) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  if (!data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) return DROPEFFECT_COPY;
  CDragDropRecord record;
  if (!m_pViewer || !m_pViewer->ReadDropRecord(data, record)) return DROPEFFECT_NONE;
  if (CTDocument* document = Document()) {
    POINT timeline;
    // The headers count y from their first row, while ClientToTimeline expects the viewer's y and
    // subtracts the ruler, so the ruler's height is added first. With a ruler of 46, a scroll of
    // 100 and the pointer at 20, the row is 20 + 46 + 100 - 46 = 120. An x of 0 becomes the left
    // edge of what is visible.
    m_pViewer->ClientToTimeline(POINT{0, point.y + CDpiScale::ScaleYStep(46)}, timeline);
    // The document decides from the keys, the kind and the position how the preview lies, so this
    // runs on every move of an item drag.
    document->HandleDropState(static_cast<int32_t>(keyState), record.kind, timeline);
    if (ITrackViewerHost* host = m_pViewer->GetHost()) host->RefreshPlayerToolbar();
  }
  return DROPEFFECT_COPY;
}

DROPEFFECT CTrackTitleWnd::DropCommit(COleDataObject* data, CPoint point) {
  CTDocument* document = Document();
  if (data && data->IsDataAvailable(CF_HDROP)) {
    std::vector<CString> files;
    if (!m_pViewer || !GetDroppedFileList(data, files)) return DROPEFFECT_NONE;
    POINT timeline;
    m_pViewer->ClientToTimeline(POINT{point.x, point.y}, timeline);
    // Adding the ruler's height after the conversion gives the same row as adding it before, as
    // DropOver does. The pointer's x is not used, since a position on the headers says nothing
    // about time.
    timeline.y += CDpiScale::ScaleYStep(46);
    timeline.x = 0;
    return m_pViewer->HandleDroppedFiles(files, timeline) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  }
  if (data && data->IsDataAvailable(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()))) {
    CDragDropRecord record;
    if (!m_pViewer || !m_pViewer->ReadDropRecord(data, record)) return DROPEFFECT_NONE;
    if (document && (record.kind == CDragDropRecord::ThumbnailItems || record.kind == CDragDropRecord::ListItems)) {
      // The dropped media is added while the preview still exists; the preview is cleared
      // afterwards.
      document->AddDroppedMedia();
      document->ClearDropPreview();
      document->UpdateVirtualTrackName(TRUE);
    }
  }
  if (document) document->SetDropPreviewActive(FALSE);
  return DROPEFFECT_COPY;
}

// Undoes what the drag showed, but only when it has truly left the timeline area. The leave event
// has no position, so the pointer is read in screen coordinates, which match the viewer's window
// rectangle.
void CTrackTitleWnd::DropLeave() {
  CTDocument* document = Document();
  if (!document || !m_pViewer) return;
  POINT cursor;
  ::GetCursorPos(&cursor);
  RECT viewer;
  m_pViewer->GetWindowRect(&viewer);
  if (::PtInRect(&viewer, cursor)) return;  // the drag goes on in the viewer with its preview
  document->ClearDropPreview();
  document->UpdateVirtualTrackName(TRUE);
  document->SetDropPreviewActive(FALSE);
  document->MoveTo(CTimeStamp());
  if (ITrackViewerHost* host = m_pViewer->GetHost()) host->RefreshPlayerToolbar();
  // The layout is renewed after the preview clips are gone, and before the scroll message and the
  // repaint that show the result.
  m_pViewer->RelayoutDocument();
  if (HWND main = ::GetAncestor(m_hWnd, GA_ROOT); main && main != m_hWnd)
    ::SendMessageW(main, WM_MX_UPDATE_TIMELINE_SCROLL, WPARAM(document->GetScrollX()), 0);
  m_pViewer->Redraw(RECT{0, 0, 0, 0});
}
