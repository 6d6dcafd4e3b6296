// IViewer: the part of the track viewer that the project model calls: repaint, re-layout and the
// visible rectangle. The track viewer implements it; tests use a small fake.
#pragma once

#include "windows.h"

class IViewer {
 public:
  // An empty rectangle repaints everything.
  virtual void Redraw(const RECT& rect) = 0;
  virtual void Invalidate(const RECT& rect) = 0;
  virtual void RelayoutDocument() = 0;
  virtual void GetViewRect(RECT& rect) = 0;

 protected:
  ~IViewer() = default;
};
