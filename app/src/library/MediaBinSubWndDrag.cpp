// The media bin views' drag and drop: the selection dragged out as an "MX_DRAGDROP" record, and
// the views' drop target (files from the file manager are imported, library drags forwarded to
// the main frame so that its drag image follows the pointer).
#include "DpiScale.h"
#include "DragDropState.h"
#include "DroppedFiles.h"
#include "MediaBinSubWnd.h"
#include "MediaInfo.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "OleDataSourceEx.h"
#include "OleDropSourceEx.h"
#include "TDocument.h"

CRect CMediaBinSubWnd::ItemScreenRect(int index) const {
  CMediaInfoManager* model = GetModel();
  CRefHandle<CMediaInfo> item = model ? model->GetItemAt(index) : CRefHandle<CMediaInfo>();
  if (!item) return CRect();
  CRect r;
  if (m_nKind == 0) {
    r = item->GetThumbnailItemRect();
    r.InflateRect(CDpiScale::ScaleXStep(1), CDpiScale::ScaleYStep(1));
  } else {
    r = item->GetListRow();
  }
  r.OffsetRect(0, -m_nScrollPos);
  ClientToScreen(&r);
  return r;
}

BOOL CMediaBinSubWnd::DragSelection() {
  CMediaInfoManager* model = GetModel();
  if (!model) return FALSE;
  const int index = model->GetCurrentIndex();
  CRefHandle<CMediaInfo> item = model->GetItemAt(index);
  if (!item) return FALSE;
  CDragDropState* state = CDragDropState::GetInstance();
  state->SetItemRect(ItemScreenRect(index));
  state->SetItem(item.Get());
  HGLOBAL block = model->CreateDragPayload(m_nKind);  // kind 2 from the list view, 1 from the grid
  if (!block) return FALSE;
  COleDataSourceEx* source = new COleDataSourceEx;
  source->CacheGlobalData(static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat()), block);
  state->BeginDrag(m_nKind ? 2 : 1);
  CRect empty(0, 0, 0, 0);
  DoOleDragDrop(source, DROPEFFECT_COPY, &empty);
  source->InternalRelease();
  state->EndDrag();
  if (CMontrixApp* app = GetMontrixApp())
    if (CTDocument* document = app->GetDocument()) document->NotifyDragStateChanged();
  return TRUE;
}

void CMediaBinSubWnd::RegisterDropTarget() {
  // Enter and over: shell files the bin accepts, or the frame's answer for library drags.
  auto dragEvent = [this](UINT message, COleDataObject* data, DWORD keyState, CPoint point) -> DROPEFFECT {
    if (!data) return DROPEFFECT_NONE;
    if (data->IsDataAvailable(CF_HDROP)) {
      std::vector<CString> files;
      return GetDroppedFileList(data, files) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    CWnd* frame = AfxGetMainWnd();
    if (!AfxSafeHwnd(frame)) return DROPEFFECT_NONE;
    // The frame reads its client coordinates: the window origins differ by its title bar.
    CPoint at = point;
    ClientToScreen(&at);
    frame->ScreenToClient(&at);
    MX_DROP_EVENT record{keyState, at.x, at.y, 0, 0};
    return static_cast<DROPEFFECT>(
        frame->SendMessage(message, reinterpret_cast<WPARAM>(data), reinterpret_cast<LPARAM>(&record)));
  };
  m_dropTarget.onDragEnter = [dragEvent](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return dragEvent(WM_MX_DRAGENTER, data, keys, point);
  };
  m_dropTarget.onDragOver = [dragEvent](CWnd*, COleDataObject* data, DWORD keys, CPoint point) {
    return dragEvent(WM_MX_DRAGOVER, data, keys, point);
  };
  m_dropTarget.onDropEx = [](CWnd*, COleDataObject* data, DROPEFFECT, DROPEFFECT, CPoint point) -> DROPEFFECT {
    std::vector<CString> files;
    if (!data || !data->IsDataAvailable(CF_HDROP) || !GetDroppedFileList(data, files)) return DROPEFFECT_NONE;
    CMontrixApp* app = GetMontrixApp();
    return app && app->ImportDroppedFiles(files, FALSE, point) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
  };
  m_dropTarget.Register(this);
}
