// Text layouts as the device context draws them.
#pragma once

#include <cairo.h>

#include <dwrite.h>

namespace d2dsw {

class TextLayoutSource {
 public:
  virtual ~TextLayoutSource() = default;
  // Draws the layout's glyphs (any colour: the alpha is the coverage) with the box at (x, y).
  virtual void DrawOn(cairo_t* cr, double x, double y) = 0;
  // The box the glyphs may cover, relative to its corner.
  virtual void GetBox(float* width, float* height) = 0;
};

TextLayoutSource* AsTextLayout(IDWriteTextLayout* layout);

}  // namespace d2dsw
