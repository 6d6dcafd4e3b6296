// The main frame's part in library drags: it is never a drop destination (both answers are "no
// effect"), but keeps the floating drag image right wherever no other target takes the drag: made
// and shown on entering, hidden over a place of the edit pane that takes the item, else centred
// on the pointer. The media bin's views forward their library drags here too.
#include "DragDropState.h"
#include "EditWnd.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "MontrixFrame.h"
#include "TDocument.h"

namespace {

// The kind and the count of the drag's "MX_DRAGDROP" record; false without one.
bool ReadLibraryDragHeader(WPARAM wParam, int32_t& kind, int32_t& count) {
  auto* data = reinterpret_cast<COleDataObject*>(wParam);
  const auto format = static_cast<CLIPFORMAT>(CMediaInfoManager::GetDragDropFormat());
  if (!data || !data->IsDataAvailable(format)) return false;
  HGLOBAL block = data->GetGlobalData(format);
  if (!block) return false;
  bool ok = false;
  if (const auto* fields = static_cast<const int32_t*>(GlobalLock(block))) {
    if (GlobalSize(block) >= 2 * sizeof(int32_t)) {
      kind = fields[0];
      count = fields[1];
      ok = true;
    }
    GlobalUnlock(block);
  }
  GlobalFree(block);
  return ok;
}

}  // namespace

LRESULT CMontrixFrame::OnMxDragEnter(WPARAM wParam, LPARAM) {
  int32_t kind = 0, count = 0;
  if (!ReadLibraryDragHeader(wParam, kind, count) || kind == 0) return DROPEFFECT_NONE;
  if (kind == 1 || kind == 2) {
    // The dragged items are the bin's selection: decode them first.
    CMontrixApp* app = GetMontrixApp();
    CTDocument* document = app ? app->GetDocument() : nullptr;
    CMediaInfoManager* media = document ? document->GetMediaInfoManager() : nullptr;
    if (media && media->GetDecodeQueue()) {
      CMediaInfoVector selected;
      media->GetSelectedItems(selected);
      media->GetDecodeQueue()->Reprioritize(selected, 1, 0);
    }
  }
  CDragDropState* state = CDragDropState::GetInstance();
  if (state->CreateDragWindow(this, kind, count)) state->ShowDragWindow(SW_SHOW);
  return DROPEFFECT_NONE;
}

LRESULT CMontrixFrame::OnMxDragOver(WPARAM wParam, LPARAM lParam) {
  int32_t kind = 0, count = 0;
  const auto* record = reinterpret_cast<const MX_DROP_EVENT*>(lParam);
  if (!record || !ReadLibraryDragHeader(wParam, kind, count)) return DROPEFFECT_NONE;
  CPoint screen(record->x, record->y);
  ClientToScreen(&screen);
  CDragDropState* state = CDragDropState::GetInstance();
  auto* pane = dynamic_cast<CEditWnd*>(GetEditWnd());
  if (pane && pane->AcceptsDrop(kind, screen))
    state->ShowDragWindow(SW_HIDE);  // the timeline shows its own drop feedback there
  else
    state->MoveDragWindow(screen);
  return DROPEFFECT_NONE;
}
