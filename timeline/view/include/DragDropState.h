// CDragDropState: the process-wide state of a library or media drag: what is dragged (its kind),
// the item that paints the drag window and the drag window's size. UI thread only.
#pragma once

#include <cstdint>

#include "windows.h"

class IDragDropRender;

class CDragDropState {
 public:
  static CDragDropState* GetInstance();

  // Kinds as in the "MX_DRAGDROP" record: 1 and 2 media, 3 transition, 4 image filter, 5 audio effect.
  void SetItem(IDragDropRender* item) { m_pItem = item; }
  IDragDropRender* GetItem() const { return m_pItem; }
  // Screen rectangle; only its size matters (the drag window's).
  void SetItemRect(const RECT& rect) { m_rcItem = rect; }
  RECT GetItemRect() const { return m_rcItem; }
  void BeginDrag(int32_t kind) { m_nKind = kind; }
  // Forgets the item too: it may not outlive the drag.
  void EndDrag() {
    m_nKind = 0;
    m_pItem = nullptr;
  }
  int32_t GetKind() const { return m_nKind; }
  bool IsDragging() const { return m_nKind != 0; }

 private:
  CDragDropState() = default;
  IDragDropRender* m_pItem = nullptr;
  RECT m_rcItem{0, 0, 0, 0};
  int32_t m_nKind = 0;
};
