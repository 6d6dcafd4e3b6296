// Brushes, geometries and stroke styles of the software renderer.
#pragma once

#include <cairo.h>

#include "D2DInternal.h"

namespace d2dsw {

// Shared base of the brushes, geometries and stroke styles, which all report the same factory.
template <class I>
class CResource : public OrvaneComObject<I> {
 public:
  void STDMETHODCALLTYPE GetFactory(ID2D1Factory** factory) override {
    if (!factory) return;
    *factory = GetResourceFactory();
    // The caller receives its own reference and must release it; without a factory it gets null.
    if (*factory) (*factory)->AddRef();
  }
};

// Value initialization zeroes the matrix, so only the diagonal needs setting. A matrix left all
// zero would collapse everything to one point.
inline D2D1_MATRIX_3X2_F IdentityTransform() {
  D2D1_MATRIX_3X2_F m{};
  m.m11 = m.m22 = 1.0f;
  return m;
}

// Holds the state common to both brush kinds. Opacity is stored as given, without clamping to
// 0..1.
template <class I>
class CBrushBase : public CResource<I> {
 public:
  void STDMETHODCALLTYPE SetOpacity(FLOAT opacity) override { m_opacity = opacity; }
  void STDMETHODCALLTYPE SetTransform(const D2D1_MATRIX_3X2_F* transform) override {
    // A null transform keeps the current one; it does not reset to identity.
    if (transform) m_transform = *transform;
  }
  FLOAT STDMETHODCALLTYPE GetOpacity() override { return m_opacity; }
  void STDMETHODCALLTYPE GetTransform(D2D1_MATRIX_3X2_F* transform) override {
    if (transform) *transform = m_transform;
  }
  float m_opacity = 1.0f;
  D2D1_MATRIX_3X2_F m_transform = IdentityTransform();
};

class CSolidBrush final : public CBrushBase<ID2D1SolidColorBrush> {
 public:
  explicit CSolidBrush(const D2D1_COLOR_F& color) : m_color(color) {}
  void STDMETHODCALLTYPE SetColor(const D2D1_COLOR_F* color) override {
    if (color) m_color = *color;
  }
  D2D1_COLOR_F STDMETHODCALLTYPE GetColor() override { return m_color; }
  D2D1_COLOR_F m_color;

 private:
  bool QueryExtra(REFIID riid, void** ppv) override;
};

class CImageBrush final : public CBrushBase<ID2D1ImageBrush> {
 public:
  // The smart pointer takes a reference to the new image and releases the old one, so the brush
  // keeps its image alive. Null clears it.
  void STDMETHODCALLTYPE SetImage(ID2D1Image* image) override { m_image = image; }
  void STDMETHODCALLTYPE SetExtendModeX(D2D1_EXTEND_MODE mode) override { m_extendX = mode; }
  void STDMETHODCALLTYPE SetExtendModeY(D2D1_EXTEND_MODE mode) override { m_extendY = mode; }
  void STDMETHODCALLTYPE SetInterpolationMode(D2D1_INTERPOLATION_MODE mode) override { m_interpolation = mode; }
  void STDMETHODCALLTYPE SetSourceRectangle(const D2D1_RECT_F* rect) override {
    if (rect) m_source = *rect;
  }
  void STDMETHODCALLTYPE GetImage(ID2D1Image** image) override {
    // CopyTo adds a reference for the caller, and writes null when no image is set.
    if (image) m_image.CopyTo(image);
  }
  D2D1_EXTEND_MODE STDMETHODCALLTYPE GetExtendModeX() override { return m_extendX; }
  D2D1_EXTEND_MODE STDMETHODCALLTYPE GetExtendModeY() override { return m_extendY; }
  D2D1_INTERPOLATION_MODE STDMETHODCALLTYPE GetInterpolationMode() override { return m_interpolation; }
  void STDMETHODCALLTYPE GetSourceRectangle(D2D1_RECT_F* rect) override {
    if (rect) *rect = m_source;
  }
  CComPtr<ID2D1Image> m_image;
  D2D1_EXTEND_MODE m_extendX = D2D1_EXTEND_MODE_CLAMP, m_extendY = D2D1_EXTEND_MODE_CLAMP;
  D2D1_INTERPOLATION_MODE m_interpolation = D2D1_INTERPOLATION_MODE_LINEAR;
  // Empty until SetSourceRectangle is called with a rectangle.
  D2D1_RECT_F m_source{0, 0, 0, 0};

 private:
  bool QueryExtra(REFIID riid, void** ppv) override;
};

// Nothing changes the style after construction: it has getters only, and Apply is const.
class CStrokeStyle final : public CResource<ID2D1StrokeStyle1> {
 public:
  CStrokeStyle(const D2D1_STROKE_STYLE_PROPERTIES1& p, const FLOAT* dashes, UINT32 count) : m_p(p) {
    // The dashes are copied, so the caller's array may go away afterwards. They are kept and
    // reported for any dash style, but Apply reads them only for the custom one.
    if (dashes) m_dashes.assign(dashes, dashes + count);
  }
  D2D1_CAP_STYLE STDMETHODCALLTYPE GetStartCap() override { return m_p.startCap; }
  D2D1_CAP_STYLE STDMETHODCALLTYPE GetEndCap() override { return m_p.endCap; }
  D2D1_CAP_STYLE STDMETHODCALLTYPE GetDashCap() override { return m_p.dashCap; }
  FLOAT STDMETHODCALLTYPE GetMiterLimit() override { return m_p.miterLimit; }
  D2D1_LINE_JOIN STDMETHODCALLTYPE GetLineJoin() override { return m_p.lineJoin; }
  FLOAT STDMETHODCALLTYPE GetDashOffset() override { return m_p.dashOffset; }
  D2D1_DASH_STYLE STDMETHODCALLTYPE GetDashStyle() override { return m_p.dashStyle; }
  UINT32 STDMETHODCALLTYPE GetDashesCount() override { return static_cast<UINT32>(m_dashes.size()); }
  void STDMETHODCALLTYPE GetDashes(FLOAT* dashes, UINT32 count) override {
    // Stops at the shorter of the two lengths. With 4 stored dashes and a `count` of 6, the last
    // two entries of the caller's array stay untouched.
    for (UINT32 i = 0; i < count && i < m_dashes.size(); ++i) dashes[i] = m_dashes[i];
  }
  D2D1_STROKE_TRANSFORM_TYPE STDMETHODCALLTYPE GetStrokeTransformType() override { return m_p.transformType; }
  // Applies caps, joins and dashes (in multiples of the stroke width) to a cairo context.
  void Apply(cairo_t* cr, float width) const;
  D2D1_STROKE_STYLE_PROPERTIES1 m_p;
  // On and off lengths in multiples of the stroke width; Apply scales them.
  std::vector<float> m_dashes;

 private:
  bool QueryExtra(REFIID riid, void** ppv) override;
};

// Geometries describe their outline as a cairo path.
class GeometryShape {
 public:
  virtual ~GeometryShape() = default;
  // Appends the outline to the current path under the context's current matrix, and must leave
  // that matrix as it was, since the caller goes on using the context. It neither fills nor
  // strokes, and may add nothing for a degenerate shape.
  virtual void AddPath(cairo_t* cr) const = 0;
  // The box before any world transform; GetBounds transforms its corners.
  virtual D2D1_RECT_F LocalBounds() const = 0;
};
// Takes no reference on the geometry.
GeometryShape* AsShape(ID2D1Geometry* geometry);

HRESULT CreateRectangleGeometryObject(const D2D1_RECT_F& r, ID2D1RectangleGeometry** out);
HRESULT CreateRoundedRectangleGeometryObject(const D2D1_ROUNDED_RECT& r, ID2D1RoundedRectangleGeometry** out);
HRESULT CreateEllipseGeometryObject(const D2D1_ELLIPSE& e, ID2D1EllipseGeometry** out);

// Both libraries compute x' = m11*x + m21*y + dx and y' = m12*x + m22*y + dy, and
// cairo_matrix_init takes the coefficients in this same order, so nothing is transposed.
inline cairo_matrix_t ToCairo(const D2D1_MATRIX_3X2_F& m) {
  cairo_matrix_t c;
  cairo_matrix_init(&c, m.m11, m.m12, m.m21, m.m22, m.dx, m.dy);
  return c;
}

}  // namespace d2dsw
