// CSkinIconRenderer: finds an icon of the icon theme by name and renders it, anti-aliased, into a
// square of a cairo picture; SkinTintState recolours one rendered state picture in place.
//
// Reads: <icon folder>/<category>/<size>/<name>.svg for the categories and design sizes below; the
// design size taken is the smallest one at least as large as the square, else the largest there is.
#pragma once

#include <cairo.h>

#include <string>

// How one state picture of a button looks; every state is a tint of the same icon, so the shape
// (the alpha channel) is the same in all of them.
enum SkinLook { SkinLookNormal, SkinLookHover, SkinLookPressed, SkinLookDisabled };

class CSkinIconRenderer {
 public:
  explicit CSkinIconRenderer(std::string iconFolder) : m_strFolder(std::move(iconFolder)) {}

  // The SVG file of the icon for a square of `pixels`, or "" when the theme has no such icon.
  std::string FindIcon(const std::string& name, int pixels) const;
  // Renders the icon into the square (x, y, pixels, pixels) of the surface; false with `error`
  // set when the icon is missing or cannot be rendered.
  bool Render(cairo_surface_t* surface, const std::string& name, int x, int y, int pixels,
              std::string& error) const;

 private:
  std::string m_strFolder;
};

// Recolours the rectangle (x, y, w, h) of a premultiplied ARGB32 surface to `look`; alpha stays.
void SkinTintState(cairo_surface_t* surface, int x, int y, int w, int h, SkinLook look);
