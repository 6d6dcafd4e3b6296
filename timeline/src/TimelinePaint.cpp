/*
 * Paints the timeline's shapes with GDI+ onto a GDI device context: lines, outlines, ellipses,
 * polygons and rectangles with rounded corners. Each drawing helper returns without painting when
 * the context is null or has no handle; otherwise it wraps the handle in a Graphics object of its
 * own, so smoothing and clip settings do not carry over to the next call. Rounded shapes and clip
 * regions share AddRoundRectPath, and colours pass through TimelinePaintColor, which adds the
 * alpha. GDI+ must have been started before any of them is called.
 */
#include "TimelinePaint.h"

#include <memory>
#include <vector>

#include "DpiScale.h"
#include "gdiplus.h"

using namespace Gdiplus;

namespace {

Color TimelinePaintColor(COLORREF colour, BYTE alpha) { return Color(TimelineColorToArgb(colour, alpha)); }

// The rounded clip rectangle the clipped helpers paint inside.
void ClipToRoundedRect(Graphics& g, const RECT& clip) {
  // Replaces whatever clip the Graphics object had, so it has to run before the drawing call it is
  // meant to limit.
  GraphicsPath path;
  const int r = CDpiScale::ScaleXStep(3);
  AddRoundRectPath(&path, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top, r, r);
  g.SetClip(&path, CombineModeReplace);
}

}  // namespace

// Goes clockwise from the left end of the top left corner. Each arc is a quarter of an ellipse
// whose box is twice the radii: for x = 0, width = 100 and rx = 3 the top line runs from 3 to 97
// and the right arc's box starts at 94. The radii are not limited here, so the caller should keep
// them within half the width and height.
void AddRoundRectPath(GraphicsPath* path, int x, int y, int width, int height, int rx, int ry) {
  if (!path) return;
  const REAL fx = static_cast<REAL>(x), fy = static_cast<REAL>(y);
  const REAL w = static_cast<REAL>(width), h = static_cast<REAL>(height);
  const REAL ax = static_cast<REAL>(rx), ay = static_cast<REAL>(ry);
  // Each step's failure is kept in the path's last status.
  path->AddArc(fx, fy, 2 * ax, 2 * ay, 180.0f, 90.0f);
  path->AddLine(fx + ax, fy, fx + w - ax, fy);
  path->AddArc(fx + w - 2 * ax, fy, 2 * ax, 2 * ay, 270.0f, 90.0f);
  path->AddLine(fx + w, fy + ay, fx + w, fy + h - ay);
  path->AddArc(fx + w - 2 * ax, fy + h - 2 * ay, 2 * ax, 2 * ay, 0.0f, 90.0f);
  path->AddLine(fx + w - ax, fy + h, fx + ax, fy + h);
  path->AddArc(fx, fy + h - 2 * ay, 2 * ax, 2 * ay, 90.0f, 90.0f);
  // Ends exactly where the first arc began, which completes the outline without a separate close
  // call.
  path->AddLine(fx, fy + h - ay, fx, fy + ay);
}

void DrawClippedLine(CDC* dc, const RECT& clip, COLORREF colour, int width, POINT from, POINT to) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  g.SetPageUnit(UnitPixel);
  ClipToRoundedRect(g, clip);
  Pen pen(TimelinePaintColor(colour, 255), static_cast<REAL>(width));
  g.DrawLine(&pen, static_cast<INT>(from.x), static_cast<INT>(from.y), static_cast<INT>(to.x), static_cast<INT>(to.y));
}

// The pen is centred on the edges, so an outline one pixel wide also covers the column at
// rect.right and the row at rect.bottom, which a RECT normally excludes.
void DrawRectOutline(CDC* dc, const RECT& rect, COLORREF colour, int width, BYTE alpha) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  Pen pen(TimelinePaintColor(colour, alpha), static_cast<REAL>(width));
  g.DrawRectangle(&pen, static_cast<INT>(rect.left), static_cast<INT>(rect.top), static_cast<INT>(rect.right - rect.left),
                  static_cast<INT>(rect.bottom - rect.top));
}

void DrawRoundedRectOutline(CDC* dc, const RECT& rect, int rx, int ry, COLORREF colour, int width, BYTE alpha) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  GraphicsPath path;
  AddRoundRectPath(&path, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rx, ry);
  Pen pen(TimelinePaintColor(colour, alpha), static_cast<REAL>(width));
  g.DrawPath(&pen, &path);
}

// GDI+ angles run clockwise from the right, so a sweep of 180 from 180 covers the top half. The
// rectangle bounds the full ellipse: one 20 pixels high is painted only in its upper 10.
void FillUpperHalfEllipse(CDC* dc, const RECT& rect, COLORREF colour) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush brush(TimelinePaintColor(colour, 255));
  g.FillPie(&brush, static_cast<INT>(rect.left), static_cast<INT>(rect.top), static_cast<INT>(rect.right - rect.left),
            static_cast<INT>(rect.bottom - rect.top), 180.0f, 180.0f);
}

void FillClippedEllipse(CDC* dc, const RECT& clip, COLORREF colour, int x, int y, int width, int height) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  ClipToRoundedRect(g, clip);
  SolidBrush brush(TimelinePaintColor(colour, 255));
  g.FillEllipse(&brush, static_cast<INT>(x), static_cast<INT>(y), static_cast<INT>(width), static_cast<INT>(height));
}

// A nonzero fillMode fills by winding, zero by alternate, which leaves holes where the outline
// overlaps itself. A null array or a count below 1 draws nothing.
void FillGdiplusPolygon(CDC* dc, const RECT& clip, COLORREF colour, const POINT* points, int count, BYTE alpha,
                        int fillMode) {
  if (!dc || !dc->GetSafeHdc() || !points || count <= 0) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeHighSpeed);
  g.SetPageUnit(UnitPixel);
  ClipToRoundedRect(g, clip);
  std::vector<Point> pts;
  pts.reserve(static_cast<size_t>(count));
  // GDI+ takes its own Point type, so the GDI points are converted one by one.
  for (int i = 0; i < count; ++i) pts.emplace_back(static_cast<INT>(points[i].x), static_cast<INT>(points[i].y));
  SolidBrush brush(TimelinePaintColor(colour, alpha));
  g.FillPolygon(&brush, pts.data(), count, fillMode ? FillModeWinding : FillModeAlternate);
}

// Four corners are enough, since FillPolygon joins the last point to the first.
void FillRectPolygon(CDC* dc, const RECT& rect, COLORREF colour, BYTE alpha) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeHighSpeed);
  const Point pts[4] = {Point(rect.left, rect.top), Point(rect.left, rect.bottom), Point(rect.right, rect.bottom),
                        Point(rect.right, rect.top)};
  SolidBrush brush(TimelinePaintColor(colour, alpha));
  g.FillPolygon(&brush, pts, 4, FillModeAlternate);
}

void FillRoundedRect(CDC* dc, const RECT& rect, int rx, int ry, COLORREF colour, BYTE alpha) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  GraphicsPath path;
  AddRoundRectPath(&path, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, rx, ry);
  SolidBrush brush(TimelinePaintColor(colour, alpha));
  g.FillPath(&brush, &path);
}

// The bits of sides choose where the two rounded corners go: 1 left, 2 right, 4 top, 8 bottom; 0
// paints nothing. Each bit fills the whole rectangle with its other two corners square, so pass a
// single bit: with 1 | 2 each block would fill in the corners the other one rounded.
void FillRectRoundedSides(CDC* dc, COLORREF colour, const RECT& rect, int sides) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  SolidBrush brush(TimelinePaintColor(colour, 255));
  const int r = CDpiScale::ScaleXStep(3);
  // The pies are slightly larger than the corner gaps, so they overlap the rectangles: r = 3 gives
  // d = 8, a radius of 4.
  const int d = 2 * r + 2;
  const int l = rect.left, t = rect.top, w = rect.right - rect.left, h = rect.bottom - rect.top;
  if (sides & 1) {
    g.FillRectangle(&brush, l, t + r, r, h - 2 * r);
    g.FillRectangle(&brush, l + r, t, w - r, h);
    g.FillPie(&brush, l, t, d, d, 180.0f, 90.0f);
    g.FillPie(&brush, l, rect.bottom - d, d, d, 90.0f, 90.0f);
  }
  if (sides & 2) {
    g.FillRectangle(&brush, rect.right - r, t + r, r, h - 2 * r);
    g.FillRectangle(&brush, l, t, w - r, h);
    g.FillPie(&brush, rect.right - d, t, d, d, 270.0f, 90.0f);
    // A start angle of 360 is the same as 0, the bottom right quarter.
    g.FillPie(&brush, rect.right - d, rect.bottom - d, d, d, 360.0f, 90.0f);
  }
  if (sides & 4) {
    g.FillRectangle(&brush, l + r, t, w - 2 * r, r);
    g.FillRectangle(&brush, l, t + r, w, h - r);
    g.FillPie(&brush, l, t, d, d, 180.0f, 90.0f);
    g.FillPie(&brush, rect.right - d, t, d, d, 270.0f, 90.0f);
  }
  if (sides & 8) {
    g.FillRectangle(&brush, l + r, rect.bottom - r, w - 2 * r, r);
    g.FillRectangle(&brush, l, t, w, h - r);
    // One pixel higher than the right side's pies.
    g.FillPie(&brush, rect.right - d, rect.bottom - 2 * r - 3, d, d, 360.0f, 90.0f);
    g.FillPie(&brush, l, rect.bottom - 2 * r - 3, d, d, 90.0f, 90.0f);
  }
}

// The two rectangles form a cross that leaves out just the four corner pixels: at 10 x 6 the first
// covers rows 1 to 4 and the second columns 1 to 8.
void FillSmallRoundedRect(CDC* dc, COLORREF colour, const RECT& rect) {
  if (!dc || !dc->GetSafeHdc()) return;
  Graphics g(dc->GetSafeHdc());
  SolidBrush brush(TimelinePaintColor(colour, 255));
  const int l = rect.left, t = rect.top, w = rect.right - rect.left, h = rect.bottom - rect.top;
  g.FillRectangle(&brush, l, t + 1, w, h - 2);
  g.FillRectangle(&brush, l + 1, t, w - 2, h);
  g.FillPie(&brush, l, t, 2, 2, 180.0f, 90.0f);
  g.FillPie(&brush, rect.right - 3, rect.bottom - 3, 2, 2, 360.0f, 90.0f);
  g.FillPie(&brush, rect.right - 3, t, 2, 2, 270.0f, 90.0f);
  g.FillPie(&brush, l, rect.bottom - 3, 2, 2, 90.0f, 90.0f);
}

// Only the size of rect is used. The shape is painted at the origin of the context, so the caller
// must have placed that origin where the shape belongs. The caller keeps ownership of the bitmap
// handle.
void FillRoundedRectWithTexture(CDC* dc, const RECT& rect, HBITMAP bitmap) {
  if (!dc || !dc->GetSafeHdc() || !bitmap) return;
  Graphics g(dc->GetSafeHdc());
  g.SetSmoothingMode(SmoothingModeAntiAlias);
  std::unique_ptr<Bitmap> image(Bitmap::FromHBITMAP(bitmap, nullptr));
  if (!image) return;
  const int w = rect.right - rect.left, h = rect.bottom - rect.top;
  const int r = 2 * CDpiScale::ScaleXStep(3);
  GraphicsPath path;
  // r is a diameter here, hence the halving: a scaled 3 gives r = 6 and corner radii of 3.
  AddRoundRectPath(&path, 0, 0, w, h, r / 2, r / 2);
  g.SetClip(&path, CombineModeReplace);
  // The brush uses the image, which is declared earlier and so outlives it.
  TextureBrush brush(image.get(), WrapModeTile);
  g.FillRectangle(&brush, 0, 0, w, h);
}
