// IDragDropRender: everything that can be dragged from a library pane or the media bin paints
// its own drag image.
#pragma once

#include "windows.h"

class IDragDropRender {
 public:
  // Draws at the device context's origin. viewFlag 1: the drag started in the thumbnail view,
  // 0: the list view. itemCount: how many items are dragged.
  virtual void RenderDragImage(HDC dc, int viewFlag, int itemCount) = 0;

 protected:
  ~IDragDropRender() = default;
};
