// The rounded, antialiased shapes of the timeline, painted through GDI+ on a device context:
// clip and caption bodies, outlines, layer bars, the volume envelope's line, area and points, the
// missing-media pattern. They hold no state; each makes and frees its own GDI+ objects, and a null
// DC draws nothing. Colours are COLORREFs; an alpha byte applies where a function takes one.
#pragma once

#include "afxwin.h"

namespace Gdiplus {
class GraphicsPath;
}

// The GDI+ ARGB value of a COLORREF with that alpha.
inline uint32_t TimelineColorToArgb(COLORREF colour, BYTE alpha) {
  return static_cast<uint32_t>(alpha) << 24 | static_cast<uint32_t>(GetRValue(colour)) << 16 |
         static_cast<uint32_t>(GetGValue(colour)) << 8 | static_cast<uint32_t>(GetBValue(colour));
}

// Adds the rounded rectangle's outline (arcs and edges) to the path.
void AddRoundRectPath(Gdiplus::GraphicsPath* path, int x, int y, int width, int height, int rx, int ry);
void DrawClippedLine(CDC* dc, const RECT& clip, COLORREF colour, int width, POINT from, POINT to);
void DrawRectOutline(CDC* dc, const RECT& rect, COLORREF colour, int width, BYTE alpha);
void DrawRoundedRectOutline(CDC* dc, const RECT& rect, int rx, int ry, COLORREF colour, int width, BYTE alpha);
void FillUpperHalfEllipse(CDC* dc, const RECT& rect, COLORREF colour);
void FillClippedEllipse(CDC* dc, const RECT& clip, COLORREF colour, int x, int y, int width, int height);
// fillMode: 0 alternate, 1 winding.
void FillGdiplusPolygon(CDC* dc, const RECT& clip, COLORREF colour, const POINT* points, int count, BYTE alpha,
                        int fillMode);
void FillRectPolygon(CDC* dc, const RECT& rect, COLORREF colour, BYTE alpha);
void FillRoundedRect(CDC* dc, const RECT& rect, int rx, int ry, COLORREF colour, BYTE alpha);
// Side flags: 1 left, 2 right, 4 top, 8 bottom; the corners of each flagged side are rounded.
void FillRectRoundedSides(CDC* dc, COLORREF colour, const RECT& rect, int sides);
void FillSmallRoundedRect(CDC* dc, COLORREF colour, const RECT& rect);
// Tiles the bitmap over (0, 0, width, height) of rect, clipped to a rounded rectangle; the
// rectangle's position is not used (callers paint into a memory DC of its size).
void FillRoundedRectWithTexture(CDC* dc, const RECT& rect, HBITMAP bitmap);
