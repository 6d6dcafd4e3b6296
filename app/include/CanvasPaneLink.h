// CCanvasPaneLink: the properties pane's way to the canvas pane the frame holds. A repaint
// invalidates the canvas and its children without erasing; the move tool's value relay has no
// receiver until the canvas window has its move tool, and is dropped.
#pragma once

#include "PropertyCanvas.h"

class CWnd;

class CCanvasPaneLink : public IPropertyCanvas {
 public:
  explicit CCanvasPaneLink(CWnd* canvas) : m_pCanvas(canvas) {}
  virtual ~CCanvasPaneLink() = default;
  void Repaint() override;
  void ApplyToolValue(int, int, int) override {}

 private:
  CWnd* m_pCanvas;
};
