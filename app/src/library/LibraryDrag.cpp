/*
 * Runs a drag from the library: it packs the kind and value into a global memory block, records
 * the item in the shared drag state and starts the drag loop. The document is notified once after
 * the state begins and once after it ends. A runner set through SetLibraryDragRunner takes the
 * place of the OLE loop.
 */
#include "LibraryDrag.h"

#include "DragDropState.h"
#include "MediaInfoManager.h"
#include "MontrixApp.h"
#include "OleDataSourceEx.h"
#include "OleDropSourceEx.h"
#include "TDocument.h"

namespace {

LibraryDragRunner& Runner() {
  static LibraryDragRunner runner;
  return runner;
}

// The OLE drag loop with the program's drop source, which ends the drag image and sets the
// cursors; an empty start rectangle starts it at once.
DWORD RunOleDrag(HGLOBAL block, UINT format) {
  COleDataSourceEx* source = new COleDataSourceEx;
  source->CacheGlobalData(static_cast<CLIPFORMAT>(format), block);
  CRect start(0, 0, 0, 0);
  const DROPEFFECT effect = DoOleDragDrop(source, DROPEFFECT_COPY, &start);
  // Gives up this function's reference once the drag loop has returned.
  source->InternalRelease();
  return effect;
}

void NotifyDragState() {
  CMontrixApp* app = GetMontrixApp();
  if (CTDocument* document = app ? app->GetDocument() : nullptr) document->NotifyDragStateChanged();
}

}  // namespace

void SetLibraryDragRunner(LibraryDragRunner runner) { Runner() = std::move(runner); }

HGLOBAL CreateLibraryDragBlock(int32_t kind, int32_t value) {
  // Twelve bytes hold three 32-bit fields: the kind, a constant 1 and the value.
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, 12);
  if (!block) return nullptr;
  auto* fields = static_cast<int32_t*>(GlobalLock(block));
  fields[0] = kind;
  fields[1] = 1;
  fields[2] = value;
  GlobalUnlock(block);
  return block;
}

DWORD DoLibraryDrag(int32_t kind, int32_t value, IDragDropRender* item, const RECT& screenRect) {
  HGLOBAL block = CreateLibraryDragBlock(kind, value);
  if (!block) return 0;
  CDragDropState* state = CDragDropState::GetInstance();
  // The state is complete before the loop starts, since DoLibraryDrag regains control only when
  // the drag is over.
  state->SetItemRect(screenRect);
  state->SetItem(item);
  state->BeginDrag(kind);
  NotifyDragState();
  const UINT format = CMediaInfoManager::GetDragDropFormat();
  const DWORD effect = Runner() ? Runner()(block, format) : RunOleDrag(block, format);
  state->EndDrag();
  NotifyDragState();
  return effect;
}
