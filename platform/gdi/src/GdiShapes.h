// Scan conversion with GDI's rules: a pixel belongs to a shape when its centre lies inside, so
// right and bottom edges are excluded; lines leave out their last pixel.
#pragma once

#include <vector>

#include "GdiPrivate.h"

// The pixels of a rectangle with elliptic corners of width w and height h (an ellipse when w and
// h span the rectangle).
// `limit` (optional) bounds the work to the rows and pixels that can be drawn.
CRegion GdiRoundRectRegion(const RECT& r, int w, int h, const RECT* limit = nullptr);
// Polygons filled with the even-odd or the winding rule; coordinates are pixel corners.
CRegion GdiPolygonRegion(const std::vector<std::vector<POINT>>& polys, bool winding, const RECT* limit = nullptr);
// Floating-point polygons, for strokes.
CRegion GdiPolygonRegionF(const std::vector<std::vector<std::pair<double, double>>>& polys, bool winding,
                          const RECT* limit = nullptr);
// The pixels of a cosmetic line from a to b, the last pixel excluded.
void GdiLinePixels(POINT a, POINT b, std::vector<POINT>& out, const RECT* limit = nullptr);
// The area a geometric pen of width w covers along a polyline, with the pen's end cap and join.
CRegion GdiWideStrokeRegion(const std::vector<POINT>& pts, bool closed, int width, DWORD style,
                            const RECT* limit = nullptr);

// Fills shape (target pixels) clipped to the DC's clip with the DC's brush (or brush), with ROP2.
void GdiPaintRegion(CGdiDC& dc, const CRegion& shape, const CGdiBrush& brush);
// Draws pixels (target pixels) in one colour with the DC's ROP2, clipped.
void GdiPaintPixels(CGdiDC& dc, const std::vector<POINT>& pixels, COLORREF color);
// The colour a pen draws with (DC_PEN follows the DC's pen colour).
COLORREF GdiPenColor(const CGdiDC& dc, const CGdiPen& pen);
// Applies a binary raster operation to the colour bits.
DWORD GdiRop2(int rop, DWORD pen, DWORD dst);
