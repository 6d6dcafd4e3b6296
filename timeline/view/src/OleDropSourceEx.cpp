// The library drags' drop source: it ends the drag image with the drag and sets the cursors.
#include "OleDropSourceEx.h"

#include "DragDropState.h"
#include "OleDataSourceEx.h"

namespace {

// Takes the drag image off the screen before its window is destroyed. QueryContinueDrag calls it
// on both paths that end a drag.
void EndDragImage() {
  CDragDropState* state = CDragDropState::GetInstance();
  state->ShowDragWindow(SW_HIDE);
  state->DestroyDragWindow();
}

}  // namespace

SCODE COleDropSourceEx::QueryContinueDrag(BOOL bEscapePressed, DWORD dwKeyState) {
  SCODE base = COleDropSource::QueryContinueDrag(bEscapePressed, dwKeyState);
  // Escape or the right button is tested before the left one, so it cancels even while the left
  // button is still held.
  if (bEscapePressed || (dwKeyState & MK_RBUTTON)) {
    EndDragImage();
    m_bDragStarted = FALSE;
    return DRAGDROP_S_CANCEL;
  }
  if (dwKeyState & MK_LBUTTON) return base;
  EndDragImage();
  // Releasing the button before the drag has really started is a plain click, which must not drop
  // anything.
  return m_bDragStarted ? DRAGDROP_S_DROP : DRAGDROP_S_CANCEL;
}

SCODE COleDropSourceEx::GiveFeedback(DROPEFFECT dropEffect) {
  SCODE base = COleDropSource::GiveFeedback(dropEffect);
  if (!m_bDragStarted) return base;
  // The scroll flag can accompany another effect: COPY with SCROLL is treated as COPY. A pure LINK
  // matches neither branch and leaves the cursor as it is.
  DROPEFFECT effect = dropEffect & ~DROPEFFECT_SCROLL;
  if (effect == DROPEFFECT_NONE) {
    SetCursor(LoadCursorW(nullptr, IDC_SIZEALL));
  } else if (effect & (DROPEFFECT_COPY | DROPEFFECT_MOVE)) {
    if (HCURSOR cursor = LoadCursorW(AfxGetResourceHandle(), MAKEINTRESOURCEW(IDC_MX_DRAG_COPY))) SetCursor(cursor);
  }
  return S_OK;
}

BOOL COleDropSourceEx::OnBeginDrag(CWnd* pWnd) { return COleDropSource::OnBeginDrag(pWnd); }

DROPEFFECT DoOleDragDrop(COleDataSourceEx* source, DWORD effects, LPCRECT startRect) {
  if (!source) return DROPEFFECT_NONE;
  // The drop source can live on the stack because DoDragDrop is modal and returns after the drag
  // has ended.
  COleDropSourceEx dropSource;
  return source->DoDragDrop(effects, startRect, &dropSource);
}
