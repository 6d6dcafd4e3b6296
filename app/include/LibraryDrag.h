// The drag of one library item (a transition, an image filter or an audio effect) to the
// timeline: its "MX_DRAGDROP" block {kind, 1, value}, the drag state around the OLE drag loop and
// the document's drag notices. UI thread only.
#pragma once

#include <cstdint>
#include <functional>

#include "windows.h"

class IDragDropRender;

// Runs the drag loop of one block under the registered "MX_DRAGDROP" format and returns the drop
// effect; the runner owns the block.
using LibraryDragRunner = std::function<DWORD(HGLOBAL block, UINT format)>;

// Replaces the OLE drag loop (tests); an empty runner restores it.
void SetLibraryDragRunner(LibraryDragRunner runner);
// The movable 12-byte block {kind, 1, value}; null when memory runs out.
HGLOBAL CreateLibraryDragBlock(int32_t kind, int32_t value);
// The whole drag: drag state (item, its screen rectangle, kind), notice, loop, state cleared,
// notice. Returns the drop effect (0 when the block could not be made).
DWORD DoLibraryDrag(int32_t kind, int32_t value, IDragDropRender* item, const RECT& screenRect);
