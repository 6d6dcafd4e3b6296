// CDragDropState: the process-wide record of a library drag (whether one runs and the kind it
// carries, read by the timeline's elements while they paint) and the owner of the drag image
// window that follows the pointer. UI thread only.
#pragma once

#include <cstdint>

#include "afxwin.h"

class CDragDropWnd;
class IDragDropRender;

class CDragDropState {
 public:
  static CDragDropState* GetInstance();
  // Frees the singleton (its drag window, if any, is left alone); the main frame's destructor.
  static void DestroyInstance();

  // Kinds as in the "MX_DRAGDROP" record: 1 and 2 media, 3 transition, 4 image filter, 5 audio effect.
  // Screen rectangle of the dragged item; the drag window takes its size.
  void SetItemRect(RECT rect) { m_itemRect = rect; }
  RECT GetItemRect() const { return m_itemRect; }
  void SetItem(IDragDropRender* item) { m_item = item; }
  IDragDropRender* GetItem() const { return m_item; }
  void BeginDrag(int32_t kind) {
    m_isDragging = 1;
    m_kind = kind;
  }
  // Forgets the item too: it may not outlive the drag.
  void EndDrag() {
    m_isDragging = 0;
    m_kind = 0;
    m_item = nullptr;
  }
  int32_t IsDragging() const { return m_isDragging; }
  int32_t GetKind() const { return m_kind; }

  // 1 at once when a window object exists; else makes one from the item rectangle and the item.
  int32_t CreateDragWindow(CWnd* parent, int32_t kind, int32_t count);
  void ShowDragWindow(int32_t showCommand);
  // Centres the window on the screen point, topmost, shown, not activated.
  void MoveDragWindow(POINT screenPoint);
  void DestroyDragWindow();
  CDragDropWnd* GetDragWindow() const { return m_window; }

 private:
  CDragDropState() = default;
  RECT m_itemRect{};
  CDragDropWnd* m_window = nullptr;
  IDragDropRender* m_item = nullptr;
  int32_t m_isDragging = 0;
  int32_t m_kind = 0;
};
