// Paths: figures of lines, arcs, Béziers and shapes, their bounds and hit tests.
#include <algorithm>
#include <cmath>

#include "GdipPrivate.h"

namespace Gdiplus {

// ---------------------------------------------------------------------------------------------
// GraphicsPath
// ---------------------------------------------------------------------------------------------

GraphicsPath::GraphicsPath(FillMode fillMode) : fillMode_(fillMode) {}

// points_ and types_ run in parallel: entry i of one describes entry i of the other. The caller's
// type bytes are taken as they are, without a check of their sequence.
GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : fillMode_(fillMode) {
  if (!points || !types || count < 0) {
    SetStatus(InvalidParameter);
    return;
  }
  points_.assign(points, points + count);
  types_.assign(types, types + count);
  // If the last point closes its figure, or there are no points, the next segment starts a new
  // figure; otherwise it continues the last one.
  newFigure_ = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
}

GraphicsPath* GraphicsPath::Clone() const { return new GraphicsPath(*this); }

// The fill mode also returns to alternate, whatever the constructor was given.
Status GraphicsPath::Reset() {
  points_.clear();
  types_.clear();
  newFigure_ = true;
  fillMode_ = FillModeAlternate;
  return Ok;
}

Status GraphicsPath::SetFillMode(FillMode fillMode) {
  fillMode_ = fillMode;
  return Ok;
}

// Only raises a flag; the figure comes into being when AddPoint next stores a point. Repeated
// calls therefore create no empty figures.
Status GraphicsPath::StartFigure() {
  newFigure_ = true;
  return Ok;
}

// Closing is a flag on the last point, not an extra point back at the start.
Status GraphicsPath::CloseFigure() {
  if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseAllFigures() {
  // The last point of a figure is the one before a start point, or the final point of the path.
  // For types start, line, line, start, line, indexes 2 and 4 get the flag. The size test comes
  // first so that types_[i] is not read past the end.
  for (size_t i = 1; i <= types_.size(); ++i)
    if (i == types_.size() || (types_[i] & PathPointTypePathTypeMask) == PathPointTypeStart)
      types_[i - 1] |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

// The first point after newFigure_ is raised becomes a start point whatever type was asked for,
// which lets callers pass a line type throughout. Clearing the flag only when a point is stored
// means that a lowered flag implies a non-empty path; the points_.back() calls elsewhere depend on
// that.
void GraphicsPath::AddPoint(REAL x, REAL y, BYTE type) {
  if (newFigure_) {
    type = PathPointTypeStart;
    newFigure_ = false;
  }
  points_.push_back(PointF(x, y));
  types_.push_back(type);
}

Status GraphicsPath::AddLine(const PointF& a, const PointF& b) { return AddLine(a.X, a.Y, b.X, b.Y); }
Status GraphicsPath::AddLine(const Point& a, const Point& b) {
  return AddLine((REAL)a.X, (REAL)a.Y, (REAL)b.X, (REAL)b.Y);
}
Status GraphicsPath::AddLine(INT x1, INT y1, INT x2, INT y2) {
  return AddLine((REAL)x1, (REAL)y1, (REAL)x2, (REAL)y2);
}

// A line joins the open figure: its first point is skipped when it repeats the figure's last one.
Status GraphicsPath::AddLine(REAL x1, REAL y1, REAL x2, REAL y2) {
  // After (0,0)-(10,0), adding (10,0)-(10,10) stores only (10,10). The match is exact, so a start
  // that differs by a rounding error adds a short joining line. newFigure_ must be tested first,
  // since points_ may be empty then.
  if (newFigure_ || points_.back().X != x1 || points_.back().Y != y1) AddPoint(x1, y1, PathPointTypeLine);
  AddPoint(x2, y2, PathPointTypeLine);
  return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
  if (!points || count <= 0) return SetStatus(InvalidParameter);
  // A single point becomes a line of zero length.
  if (count == 1) return AddLine(points[0], points[0]);
  for (INT i = 0; i < count; ++i) {
    // Only the first point can repeat the end of the open figure; equal neighbours further on are
    // kept.
    if (i == 0 && !newFigure_ && points_.back().X == points[0].X && points_.back().Y == points[0].Y) continue;
    AddPoint(points[i].X, points[i].Y, PathPointTypeLine);
  }
  return Ok;
}

// The integer points are converted and handed to the float version, which keeps the joining rule
// in one place.
Status GraphicsPath::AddLines(const Point* points, INT count) {
  if (!points || count <= 0) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(PointF((REAL)points[i].X, (REAL)points[i].Y));
  return AddLines(f.data(), count);
}

// Arc angles are geometric (measured to the point on the ellipse), clockwise from the x-axis,
// in degrees; each quarter or less becomes one cubic Bezier.
void GraphicsPath::AppendArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle, bool connect) {
  double a = w / 2.0, b = h / 2.0, cx = x + a, cy = y + b;
  // More than a full turn in either direction is cut to one turn.
  double sweep = std::clamp((double)sweepAngle, -360.0, 360.0);
  // Turns a geometric angle into the ellipse parameter that cos and sin need. With half-axes 100
  // and 50, 45 degrees becomes atan2(2, 1), about 63.4 degrees, which gives the point (44.7, 44.7)
  // on the 45 degree line. atan2 loses whole turns, so the return line adds them back: 405 degrees
  // becomes about 423.4.
  auto param = [&](double deg) {
    double r = deg * kPi / 180;
    double t = std::atan2(a * std::sin(r), b * std::cos(r));
    return t + 2 * kPi * std::round((r - t) / (2 * kPi));
  };
  double t0 = param(startAngle), t1 = param(startAngle + sweep);
  // A full turn is set directly, so that rounding in the two param calls cannot make it slightly
  // shorter or longer.
  if (std::fabs(sweep) >= 360) t1 = t0 + (sweep > 0 ? 2 * kPi : -2 * kPi);
  // The small subtraction keeps a quarter turn that rounding pushed just above 1 from being split
  // in two. A full turn gives 4 segments, and a zero sweep still gives 1.
  int segments = std::max(1, (int)std::ceil(std::fabs(t1 - t0) / (kPi / 2) - 1e-9));
  double step = (t1 - t0) / segments;
  double px = cx + a * std::cos(t0), py = cy + b * std::sin(t0);
  // An arc that continues a figure gets a joining line unless the figure already ends at the arc's
  // start. The comparison is made in REAL because the stored points were rounded to it.
  if (connect && !newFigure_ && (points_.back().X != (REAL)px || points_.back().Y != (REAL)py))
    AddPoint((REAL)px, (REAL)py, PathPointTypeLine);
  else if (newFigure_ || !connect)
    AddPoint((REAL)px, (REAL)py, PathPointTypeStart);
  // The usual handle length for a cubic Bezier arc; a quarter turn gives about 0.5523.
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < segments; ++i) {
    double s = t0 + step * i, e = s + step;
    double ex = cx + a * std::cos(e), ey = cy + b * std::sin(e);
    // The control points lie along the tangents, forwards from the segment's start and backwards
    // from its end. For a circle of radius 100 centred on (100,100), the first quarter runs from
    // (200,100) through (200,155.2) and (155.2,200) to (100,200).
    AddPoint((REAL)(px - k * a * std::sin(s)), (REAL)(py + k * b * std::cos(s)), PathPointTypeBezier);
    AddPoint((REAL)(ex + k * a * std::sin(e)), (REAL)(ey - k * b * std::cos(e)), PathPointTypeBezier);
    AddPoint((REAL)ex, (REAL)ey, PathPointTypeBezier);
    // The next segment starts from the unrounded end, so rounding to REAL does not build up along
    // the arc.
    px = ex, py = ey;
  }
}

Status GraphicsPath::AddArc(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  AppendArc(x, y, w, h, startAngle, sweepAngle, true);
  return Ok;
}
Status GraphicsPath::AddArc(const RectF& r, REAL s, REAL w) { return AddArc(r.X, r.Y, r.Width, r.Height, s, w); }
Status GraphicsPath::AddArc(const Rect& r, REAL s, REAL w) {
  return AddArc((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height, s, w);
}
Status GraphicsPath::AddArc(INT x, INT y, INT w, INT h, REAL s, REAL sw) {
  return AddArc((REAL)x, (REAL)y, (REAL)w, (REAL)h, s, sw);
}

// The start point follows the same rule as in AddLine: it is dropped when the open figure already
// ends there, leaving three new points.
Status GraphicsPath::AddBezier(REAL x1, REAL y1, REAL x2, REAL y2, REAL x3, REAL y3, REAL x4, REAL y4) {
  if (newFigure_ || points_.back().X != x1 || points_.back().Y != y1) AddPoint(x1, y1, PathPointTypeLine);
  AddPoint(x2, y2, PathPointTypeBezier);
  AddPoint(x3, y3, PathPointTypeBezier);
  AddPoint(x4, y4, PathPointTypeBezier);
  return Ok;
}
Status GraphicsPath::AddBezier(const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
  return AddBezier(a.X, a.Y, b.X, b.Y, c.X, c.Y, d.X, d.Y);
}
Status GraphicsPath::AddBezier(const Point& a, const Point& b, const Point& c, const Point& d) {
  return AddBezier((REAL)a.X, (REAL)a.Y, (REAL)b.X, (REAL)b.Y, (REAL)c.X, (REAL)c.Y, (REAL)d.X, (REAL)d.Y);
}
Status GraphicsPath::AddBezier(INT x1, INT y1, INT x2, INT y2, INT x3, INT y3, INT x4, INT y4) {
  return AddBezier((REAL)x1, (REAL)y1, (REAL)x2, (REAL)y2, (REAL)x3, (REAL)y3, (REAL)x4, (REAL)y4);
}

Status GraphicsPath::AddRectangle(const RectF& r) {
  // Only an exact zero is skipped. A negative width or height passes and puts the far corners to
  // the left of or above the origin.
  if (r.Width == 0 || r.Height == 0) return Ok;  // nothing to add
  // Raising the flag detaches the rectangle from an open figure, which stays open.
  newFigure_ = true;
  AddPoint(r.X, r.Y, PathPointTypeStart);
  AddPoint(r.X + r.Width, r.Y, PathPointTypeLine);
  AddPoint(r.X + r.Width, r.Y + r.Height, PathPointTypeLine);
  AddPoint(r.X, r.Y + r.Height, PathPointTypeLine);
  return CloseFigure();
}
Status GraphicsPath::AddRectangle(const Rect& r) {
  return AddRectangle(RectF((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height));
}
// Empty rectangles in the list add nothing, and the call still returns Ok.
Status GraphicsPath::AddRectangles(const RectF* rects, INT count) {
  if (!rects || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}
Status GraphicsPath::AddRectangles(const Rect* rects, INT count) {
  if (!rects || count <= 0) return SetStatus(InvalidParameter);
  for (INT i = 0; i < count; ++i) AddRectangle(rects[i]);
  return Ok;
}

// The full turn yields one start point and four curves, 13 points in all, as a closed figure of
// its own.
Status GraphicsPath::AddEllipse(REAL x, REAL y, REAL w, REAL h) {
  newFigure_ = true;
  AppendArc(x, y, w, h, 0, 360, false);
  return CloseFigure();
}
Status GraphicsPath::AddEllipse(const RectF& r) { return AddEllipse(r.X, r.Y, r.Width, r.Height); }
Status GraphicsPath::AddEllipse(const Rect& r) {
  return AddEllipse((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status GraphicsPath::AddEllipse(INT x, INT y, INT w, INT h) {
  return AddEllipse((REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status GraphicsPath::AddPie(REAL x, REAL y, REAL w, REAL h, REAL startAngle, REAL sweepAngle) {
  if (w <= 0 || h <= 0) return SetStatus(InvalidParameter);
  newFigure_ = true;
  // The centre comes first, so AppendArc, told to connect, draws the first radius to the arc's
  // start, and closing the figure draws the second radius back.
  AddPoint(x + w / 2, y + h / 2, PathPointTypeStart);
  AppendArc(x, y, w, h, startAngle, sweepAngle, true);
  return CloseFigure();
}
Status GraphicsPath::AddPie(const RectF& r, REAL s, REAL w) { return AddPie(r.X, r.Y, r.Width, r.Height, s, w); }
Status GraphicsPath::AddPie(const Rect& r, REAL s, REAL w) {
  return AddPie((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height, s, w);
}
Status GraphicsPath::AddPie(INT x, INT y, INT w, INT h, REAL s, REAL sw) {
  return AddPie((REAL)x, (REAL)y, (REAL)w, (REAL)h, s, sw);
}

Status GraphicsPath::AddPolygon(const PointF* points, INT count) {
  if (!points || count < 3) return SetStatus(InvalidParameter);
  newFigure_ = true;
  // newFigure_ is raised, so AddPoint turns the first of these lines into the start point.
  for (INT i = 0; i < count; ++i) AddPoint(points[i].X, points[i].Y, PathPointTypeLine);
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count) {
  if (!points || count < 3) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(PointF((REAL)points[i].X, (REAL)points[i].Y));
  return AddPolygon(f.data(), count);
}

// Appends the other path's figures with their breaks and closures kept. connect affects only the
// first point, and only when this path has an open figure to continue.
Status GraphicsPath::AddPath(const GraphicsPath* other, BOOL connect) {
  if (!other) return SetStatus(InvalidParameter);
  for (size_t i = 0; i < other->points_.size(); ++i) {
    BYTE t = other->types_[i];
    if ((t & PathPointTypePathTypeMask) == PathPointTypeStart) {
      // Just the type bits are swapped from start to line; the flag bits of the byte survive.
      if (i == 0 && connect && !newFigure_) t = (BYTE)((t & ~PathPointTypePathTypeMask) | PathPointTypeLine);
    }
    if ((t & PathPointTypePathTypeMask) == PathPointTypeStart) newFigure_ = true;
    AddPoint(other->points_[i].X, other->points_[i].Y, t);
    // After a closed figure the next point must begin a new one. If the last figure is open,
    // segments added later continue it.
    if (t & PathPointTypeCloseSubpath) newFigure_ = true;
  }
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  // No matrix means no change, and counts as success.
  if (!matrix) return Ok;
  return matrix->TransformPoints(points_.data(), (INT)points_.size());
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return SetStatus(InvalidParameter);
  if (points_.empty()) {
    *bounds = RectF();
    return Ok;
  }
  // The transform works on a copy because the path itself must not change. Bezier control points
  // are included, so the box can be larger than the curve that is drawn.
  std::vector<PointF> p = points_;
  if (matrix) matrix->TransformPoints(p.data(), (INT)p.size());
  REAL x0 = p[0].X, y0 = p[0].Y, x1 = x0, y1 = y0;
  for (const auto& q : p) {
    x0 = std::min(x0, q.X), y0 = std::min(y0, q.Y), x1 = std::max(x1, q.X), y1 = std::max(y1, q.Y);
  }
  // Half the pen width lies on either side of the outline: a width of 4 moves each edge out by 2
  // and adds 4 to the width and height.
  REAL grow = pen ? pen->GetWidth() / 2 : 0;
  *bounds = RectF(x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow);
  return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return SetStatus(InvalidParameter);
  RectF f;
  Status s = GetBounds(&f, matrix, pen);
  // The edges are rounded outwards, floor for left and top and ceil for right and bottom. A box
  // from 1.5 to 4.5 becomes x = 1 with width 5 - 1 = 4.
  INT x = (INT)std::floor(f.X), y = (INT)std::floor(f.Y);
  *bounds = Rect(x, y, (INT)std::ceil(f.X + f.Width) - x, (INT)std::ceil(f.Y + f.Height) - y);
  return s;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
  // A null buffer gets the same status as one that is too small. A larger count is fine, and the
  // surplus entries are left as they were.
  if (!types || count < (INT)types_.size()) return SetStatus(InsufficientBuffer);
  std::copy(types_.begin(), types_.end(), types);
  return Ok;
}

Status GraphicsPath::GetPathPoints(PointF* points, INT count) const {
  if (!points || count < (INT)points_.size()) return SetStatus(InsufficientBuffer);
  std::copy(points_.begin(), points_.end(), points);
  return Ok;
}

Status GraphicsPath::GetLastPoint(PointF* lastPoint) const {
  // An empty path has no last point, so it is refused like a null pointer.
  if (!lastPoint || points_.empty()) return SetStatus(InvalidParameter);
  *lastPoint = points_.back();
  return Ok;
}

// Adds to whatever path the context already holds, so a caller that wants this path alone must
// start with an empty one.
void GpAppendPath(cairo_t* cr, const GraphicsPath& path) {
  const auto& p = path.points_;
  const auto& t = path.types_;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (t[i] & PathPointTypePathTypeMask) {
      case PathPointTypeStart: cairo_move_to(cr, p[i].X, p[i].Y); break;
      case PathPointTypeBezier:
        // A curve takes three points at once: two controls and the end. A run cut short at the end
        // of the path is not drawn.
        if (i + 2 < p.size()) {
          cairo_curve_to(cr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
          // Moving i to the curve's end point also matters for the test after the switch, because
          // the closing flag sits on that last point.
          i += 2;
        }
        break;
      default: cairo_line_to(cr, p[i].X, p[i].Y); break;
    }
    if (t[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const {
  // The hit test is pure geometry, so a 1 by 1 surface is enough: cairo_in_fill ignores the
  // surface's size.
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  GpAppendPath(cr, *this);
  // The rule must be set before the test, because it decides whether overlaps count: under
  // alternate filling, a point inside two nested rectangles is outside.
  cairo_set_fill_rule(cr, fillMode_ == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  BOOL in = cairo_in_fill(cr, x, y) ? TRUE : FALSE;
  // Both references were created here, so both are released; the answer is already held in a local
  // variable.
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return in;
}

}  // namespace Gdiplus
