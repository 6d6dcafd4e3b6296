// CCanvasPaneLink: the properties pane's way to the canvas pane the frame holds. A repaint
// invalidates the canvas and its children without erasing; the move tool's value relay goes to the
// canvas window (dropped while the frame has no canvas of that kind).
#pragma once

#include "PropertyCanvas.h"

class CWnd;

class CCanvasPaneLink : public IPropertyCanvas {
 public:
  explicit CCanvasPaneLink(CWnd* canvas) : m_pCanvas(canvas) {}
  virtual ~CCanvasPaneLink() = default;
  void Repaint() override;
  void ApplyToolValue(int operation, int value, int final) override;

 private:
  CWnd* m_pCanvas;
};
