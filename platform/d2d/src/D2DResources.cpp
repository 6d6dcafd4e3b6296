/*
 * Gives the software renderer its shapes and pen settings on top of cairo. A geometry supplies an
 * outline through AddPath and an untransformed box through LocalBounds, and the CGeometry template
 * derives world bounds and hit tests from those two. The concrete shapes live in an unnamed
 * namespace, so other code makes them with the Create functions and gets back to their outline
 * with AsShape. Stroke styles are applied to a cairo context, whose path and matrix they leave
 * alone.
 */
#include "D2DResources.h"

#include <cmath>

namespace d2dsw {

// Both base interfaces are reached through the solid brush interface, so either id yields the same
// pointer. No reference is taken here.
bool CSolidBrush::QueryExtra(REFIID riid, void** ppv) {
  if (riid == __uuidof(ID2D1Brush) || riid == __uuidof(ID2D1Resource)) {
    *ppv = static_cast<ID2D1SolidColorBrush*>(this);
    return true;
  }
  return false;
}

bool CImageBrush::QueryExtra(REFIID riid, void** ppv) {
  if (riid == __uuidof(ID2D1Brush) || riid == __uuidof(ID2D1Resource)) {
    *ppv = static_cast<ID2D1ImageBrush*>(this);
    return true;
  }
  return false;
}

bool CStrokeStyle::QueryExtra(REFIID riid, void** ppv) {
  if (riid == __uuidof(ID2D1StrokeStyle) || riid == __uuidof(ID2D1Resource)) {
    *ppv = static_cast<ID2D1StrokeStyle1*>(this);
    return true;
  }
  return false;
}

// cairo has a single cap setting for line ends and dashes alike, so a solid line takes startCap
// and a dashed one dashCap. A solid style never touches the dash pattern, so a pattern already set
// on `cr` stays in force.
void CStrokeStyle::Apply(cairo_t* cr, float width) const {
  auto cap = [](D2D1_CAP_STYLE c) {
    switch (c) {
      case D2D1_CAP_STYLE_ROUND: return CAIRO_LINE_CAP_ROUND;
      case D2D1_CAP_STYLE_SQUARE:
      // cairo has no triangular cap; the square one also reaches past the end of the line.
      case D2D1_CAP_STYLE_TRIANGLE: return CAIRO_LINE_CAP_SQUARE;
      default: return CAIRO_LINE_CAP_BUTT;
    }
  };
  cairo_set_line_cap(cr, cap(m_p.dashStyle == D2D1_DASH_STYLE_SOLID ? m_p.startCap : m_p.dashCap));
  switch (m_p.lineJoin) {
    case D2D1_LINE_JOIN_ROUND: cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND); break;
    case D2D1_LINE_JOIN_BEVEL: cairo_set_line_join(cr, CAIRO_LINE_JOIN_BEVEL); break;
    // Every other join becomes a miter, which cairo itself turns into a bevel once the miter limit
    // is exceeded.
    default: cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
  }
  cairo_set_miter_limit(cr, m_p.miterLimit);
  std::vector<double> dashes;
  // Entries alternate between on and off lengths, in stroke widths. A dot has length 0, so its
  // whole visible size comes from the cap. With width 3, dash-dot {2, 2, 0, 2} becomes {6, 6, 0,
  // 6}.
  switch (m_p.dashStyle) {
    case D2D1_DASH_STYLE_DASH: dashes = {2, 2}; break;
    case D2D1_DASH_STYLE_DOT: dashes = {0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT: dashes = {2, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_DASH_DOT_DOT: dashes = {2, 2, 0, 2, 0, 2}; break;
    case D2D1_DASH_STYLE_CUSTOM:
      for (float d : m_dashes) dashes.push_back(d);
      break;
    default: break;
  }
  for (double& d : dashes) d *= width;
  // An empty custom list draws a solid line. cairo puts the context in an error state when all
  // dashes are zero or one is negative, so `width` must be above zero for a dashed style.
  if (!dashes.empty()) cairo_set_dash(cr, dashes.data(), static_cast<int>(dashes.size()), m_p.dashOffset * width);
}

namespace {

// Joins the COM interface `I` with the drawing side, GeometryShape, in one object; AsShape crosses
// from the first to the second.
template <class I>
class CGeometry : public CResource<I>, public GeometryShape {
 public:
  HRESULT STDMETHODCALLTYPE GetBounds(const D2D1_MATRIX_3X2_F* world, D2D1_RECT_F* bounds) override {
    if (!bounds) return E_INVALIDARG;
    D2D1_RECT_F b = LocalBounds();
    if (!world) {
      *bounds = b;
      return S_OK;
    }
    // All four corners are transformed because rotation or skew can make any of them the extreme
    // one. A quarter turn (m12 = 1, m21 = -1, m11 = m22 = 0) takes the box 0,0,4,2 to -2,0,0,4.
    // For a turned ellipse this encloses the curve but may be larger than it.
    float xs[4] = {b.left, b.right, b.left, b.right}, ys[4] = {b.top, b.top, b.bottom, b.bottom};
    // Starts inside out so that the first corner replaces all four sides.
    D2D1_RECT_F r{1e30f, 1e30f, -1e30f, -1e30f};
    for (int i = 0; i < 4; ++i) {
      float x = xs[i] * world->m11 + ys[i] * world->m21 + world->dx;
      float y = xs[i] * world->m12 + ys[i] * world->m22 + world->dy;
      r.left = std::min(r.left, x), r.right = std::max(r.right, x);
      r.top = std::min(r.top, y), r.bottom = std::max(r.bottom, y);
    }
    *bounds = r;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE FillContainsPoint(D2D1_POINT_2F point, const D2D1_MATRIX_3X2_F* world, FLOAT tolerance,
                                              BOOL* contains) override {
    if (!contains) return E_INVALIDARG;
    // The surface exists only because a cairo context needs one; cairo_in_fill ignores its size,
    // so points far outside the single pixel are tested too.
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
    cairo_t* cr = cairo_create(s);
    if (world) {
      cairo_matrix_t m = ToCairo(*world);
      cairo_set_matrix(cr, &m);
    }
    cairo_set_tolerance(cr, tolerance > 0 ? tolerance : 0.25);
    AddPath(cr);
    // cairo stores path points already transformed, so resetting the matrix leaves the outline in
    // world space and makes `point` be read there as well. Done before AddPath, it would lose the
    // world transform.
    cairo_identity_matrix(cr);
    *contains = cairo_in_fill(cr, point.x, point.y) ? TRUE : FALSE;
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return S_OK;
  }

 private:
  bool QueryExtra(REFIID riid, void** ppv) override {
    if (riid == __uuidof(ID2D1Geometry) || riid == __uuidof(ID2D1Resource)) {
      *ppv = static_cast<I*>(this);
      return true;
    }
    return false;
  }
};

class CRectangleGeometry final : public CGeometry<ID2D1RectangleGeometry> {
 public:
  explicit CRectangleGeometry(const D2D1_RECT_F& r) : m_rect(r) {}
  void STDMETHODCALLTYPE GetRect(D2D1_RECT_F* rect) override {
    if (rect) *rect = m_rect;
  }
  void AddPath(cairo_t* cr) const override {
    cairo_rectangle(cr, m_rect.left, m_rect.top, m_rect.right - m_rect.left, m_rect.bottom - m_rect.top);
  }
  D2D1_RECT_F LocalBounds() const override { return m_rect; }
  D2D1_RECT_F m_rect;
};

class CRoundedRectangleGeometry final : public CGeometry<ID2D1RoundedRectangleGeometry> {
 public:
  explicit CRoundedRectangleGeometry(const D2D1_ROUNDED_RECT& r) : m_rect(r) {}
  void STDMETHODCALLTYPE GetRoundedRect(D2D1_ROUNDED_RECT* rect) override {
    if (rect) *rect = m_rect;
  }
  void AddPath(cairo_t* cr) const override {
    const D2D1_RECT_F& r = m_rect.rect;
    double w = r.right - r.left, h = r.bottom - r.top;
    // Radii are limited to half the side: a 10 by 4 rectangle with radii 3 and 5 gets 3 and 2.
    double rx = std::min<double>(std::fabs(m_rect.radiusX), w / 2), ry = std::min<double>(std::fabs(m_rect.radiusY), h / 2);
    // Scaling by zero would put the cairo context in an error state, so square corners take the
    // plain rectangle.
    if (rx <= 0 || ry <= 0) {
      cairo_rectangle(cr, r.left, r.top, w, h);
      return;
    }
    constexpr double half = 1.5707963267948966;
    cairo_new_sub_path(cr);
    // Draws a quarter of a unit circle stretched to the radii. Restoring brings back the matrix
    // but keeps the path, so a later stroke is not stretched with the corner.
    auto corner = [&](double cx, double cy, double from) {
      cairo_save(cr);
      cairo_translate(cr, cx, cy);
      cairo_scale(cr, rx, ry);
      cairo_arc(cr, 0, 0, 1, from, from + half);
      cairo_restore(cr);
    };
    // Corners run clockwise from the top right, with y pointing down. cairo_arc joins each start
    // to the previous end with a line, which makes the sides; closing the path adds the top one.
    corner(r.right - rx, r.top + ry, -half);
    corner(r.right - rx, r.bottom - ry, 0);
    corner(r.left + rx, r.bottom - ry, half);
    corner(r.left + rx, r.top + ry, 2 * half);
    cairo_close_path(cr);
  }
  D2D1_RECT_F LocalBounds() const override { return m_rect.rect; }
  D2D1_ROUNDED_RECT m_rect;
};

class CEllipseGeometry final : public CGeometry<ID2D1EllipseGeometry> {
 public:
  explicit CEllipseGeometry(const D2D1_ELLIPSE& e) : m_ellipse(e) {}
  void STDMETHODCALLTYPE GetEllipse(D2D1_ELLIPSE* ellipse) override {
    if (ellipse) *ellipse = m_ellipse;
  }
  void AddPath(cairo_t* cr) const override {
    // A flat ellipse adds no outline, so it contains no point, though LocalBounds still reports
    // its extent.
    if (m_ellipse.radiusX == 0 || m_ellipse.radiusY == 0) return;
    cairo_new_sub_path(cr);
    cairo_save(cr);
    cairo_translate(cr, m_ellipse.point.x, m_ellipse.point.y);
    cairo_scale(cr, std::fabs(m_ellipse.radiusX), std::fabs(m_ellipse.radiusY));
    cairo_arc(cr, 0, 0, 1, 0, 6.283185307179586);
    cairo_restore(cr);
    cairo_close_path(cr);
  }
  D2D1_RECT_F LocalBounds() const override {
    float rx = std::fabs(m_ellipse.radiusX), ry = std::fabs(m_ellipse.radiusY);
    return D2D1_RECT_F{m_ellipse.point.x - rx, m_ellipse.point.y - ry, m_ellipse.point.x + rx, m_ellipse.point.y + ry};
  }
  D2D1_ELLIPSE m_ellipse;
};

}  // namespace

// Gives null for a null geometry or one that is not a GeometryShape. The result is borrowed: it
// lives only as long as the geometry.
GeometryShape* AsShape(ID2D1Geometry* geometry) { return geometry ? dynamic_cast<GeometryShape*>(geometry) : nullptr; }

// `out` must not be null in any of these three creators.
HRESULT CreateRectangleGeometryObject(const D2D1_RECT_F& r, ID2D1RectangleGeometry** out) {
  *out = new CRectangleGeometry(r);
  return S_OK;
}
HRESULT CreateRoundedRectangleGeometryObject(const D2D1_ROUNDED_RECT& r, ID2D1RoundedRectangleGeometry** out) {
  *out = new CRoundedRectangleGeometry(r);
  return S_OK;
}
HRESULT CreateEllipseGeometryObject(const D2D1_ELLIPSE& e, ID2D1EllipseGeometry** out) {
  *out = new CEllipseGeometry(e);
  return S_OK;
}

}  // namespace d2dsw
