// IPropertyCanvas: what the properties pane needs of the canvas pane: a repaint of the canvas
// (and its preview child) without erasing after a live change, and the move tool's value relay
// (operation 2 = rotation; final 0 while the user drags, 1 when the gesture ends). The frame
// wires the canvas it has.
#pragma once

class IPropertyCanvas {
 public:
  virtual void Repaint() = 0;
  virtual void ApplyToolValue(int operation, int value, int final) = 0;

 protected:
  ~IPropertyCanvas() = default;
};
