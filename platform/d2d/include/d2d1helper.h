// Small constructors of drawing values.
#pragma once

#include "d2d1.h"

namespace D2D1 {

// Builds Direct2D value structs by brace initialisation, so arguments are placed by the field
// order of each struct and reordering fields would silently swap values. The functions hold no
// state and check no ranges. ColorF and Matrix3x2F derive from the plain structs without adding
// data members or virtual functions, so they can be passed wherever the base struct is expected.
// Matrices act on row vectors, which means that in a product the left operand is applied first.
inline D2D1_POINT_2F Point2F(FLOAT x = 0.0f, FLOAT y = 0.0f) { return D2D1_POINT_2F{x, y}; }
inline D2D1_POINT_2U Point2U(UINT32 x = 0, UINT32 y = 0) { return D2D1_POINT_2U{x, y}; }
inline D2D1_SIZE_F SizeF(FLOAT width = 0.0f, FLOAT height = 0.0f) { return D2D1_SIZE_F{width, height}; }
inline D2D1_SIZE_U SizeU(UINT32 width = 0, UINT32 height = 0) { return D2D1_SIZE_U{width, height}; }
inline D2D1_RECT_F RectF(FLOAT left = 0.0f, FLOAT top = 0.0f, FLOAT right = 0.0f, FLOAT bottom = 0.0f) {
  return D2D1_RECT_F{left, top, right, bottom};
}
inline D2D1_RECT_U RectU(UINT32 left = 0, UINT32 top = 0, UINT32 right = 0, UINT32 bottom = 0) {
  return D2D1_RECT_U{left, top, right, bottom};
}
inline D2D1_VECTOR_2F Vector2F(FLOAT x = 0.0f, FLOAT y = 0.0f) { return D2D1_VECTOR_2F{x, y}; }
inline D2D1_VECTOR_4F Vector4F(FLOAT x = 0.0f, FLOAT y = 0.0f, FLOAT z = 0.0f, FLOAT w = 0.0f) {
  return D2D1_VECTOR_4F{x, y, z, w};
}
inline D2D1_ELLIPSE Ellipse(D2D1_POINT_2F center, FLOAT radiusX, FLOAT radiusY) {
  return D2D1_ELLIPSE{center, radiusX, radiusY};
}
inline D2D1_ROUNDED_RECT RoundedRect(const D2D1_RECT_F& rect, FLOAT radiusX, FLOAT radiusY) {
  return D2D1_ROUNDED_RECT{rect, radiusX, radiusY};
}
inline D2D1_PIXEL_FORMAT PixelFormat(DXGI_FORMAT format = DXGI_FORMAT_UNKNOWN,
                                     D2D1_ALPHA_MODE alphaMode = D2D1_ALPHA_MODE_UNKNOWN) {
  return D2D1_PIXEL_FORMAT{format, alphaMode};
}
// The options come first here but fourth in the struct, so the initialiser reorders them. At the
// default 96 dpi one device-independent pixel equals one physical pixel. The colour context
// pointer is stored without an AddRef here.
inline D2D1_BITMAP_PROPERTIES1 BitmapProperties1(D2D1_BITMAP_OPTIONS options = D2D1_BITMAP_OPTIONS_NONE,
                                                 D2D1_PIXEL_FORMAT pixelFormat = PixelFormat(), FLOAT dpiX = 96.0f,
                                                 FLOAT dpiY = 96.0f, ID2D1ColorContext* colorContext = nullptr) {
  return D2D1_BITMAP_PROPERTIES1{pixelFormat, dpiX, dpiY, options, colorContext};
}
// The source rectangle is the one argument without a default, because an all-zero rectangle would
// select nothing of the image to paint with.
inline D2D1_IMAGE_BRUSH_PROPERTIES ImageBrushProperties(
    D2D1_RECT_F sourceRectangle, D2D1_EXTEND_MODE extendModeX = D2D1_EXTEND_MODE_CLAMP,
    D2D1_EXTEND_MODE extendModeY = D2D1_EXTEND_MODE_CLAMP,
    D2D1_INTERPOLATION_MODE interpolationMode = D2D1_INTERPOLATION_MODE_LINEAR) {
  return D2D1_IMAGE_BRUSH_PROPERTIES{sourceRectangle, extendModeX, extendModeY, interpolationMode};
}
// Differs from StrokeStyleProperties only by the trailing transform type, so a change to a shared
// default belongs in both functions.
inline D2D1_STROKE_STYLE_PROPERTIES1 StrokeStyleProperties1(
    D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT,
    D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER,
    FLOAT miterLimit = 10.0f, D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID, FLOAT dashOffset = 0.0f,
    D2D1_STROKE_TRANSFORM_TYPE transformType = D2D1_STROKE_TRANSFORM_TYPE_NORMAL) {
  return D2D1_STROKE_STYLE_PROPERTIES1{startCap, endCap, dashCap, lineJoin, miterLimit, dashStyle, dashOffset,
                                       transformType};
}
inline D2D1_STROKE_STYLE_PROPERTIES StrokeStyleProperties(
    D2D1_CAP_STYLE startCap = D2D1_CAP_STYLE_FLAT, D2D1_CAP_STYLE endCap = D2D1_CAP_STYLE_FLAT,
    D2D1_CAP_STYLE dashCap = D2D1_CAP_STYLE_FLAT, D2D1_LINE_JOIN lineJoin = D2D1_LINE_JOIN_MITER,
    FLOAT miterLimit = 10.0f, D2D1_DASH_STYLE dashStyle = D2D1_DASH_STYLE_SOLID, FLOAT dashOffset = 0.0f) {
  return D2D1_STROKE_STYLE_PROPERTIES{startCap, endCap, dashCap, lineJoin, miterLimit, dashStyle, dashOffset};
}

class ColorF : public D2D1_COLOR_F {
 public:
  // The values are packed as 0xRRGGBB without alpha. The enum is unscoped, so a name converts
  // implicitly to the UINT32 constructor argument. Green is 0x008000, which becomes 128 / 255,
  // about 0.502, and not full intensity.
  enum Enum : UINT32 { Black = 0x000000, White = 0xFFFFFF, Red = 0xFF0000, Green = 0x008000, Blue = 0x0000FF };
  // Bits 24 to 31 are masked away and opacity comes from the second argument alone: 0x80FF0000
  // still gives opaque red. For 0xFF8000 the result is r = 1, g = 128 / 255, b = 0.
  ColorF(UINT32 rgb, FLOAT alpha = 1.0f) {  // NOLINT: converting as the drawing library's helper does
    r = static_cast<FLOAT>((rgb >> 16) & 0xFF) / 255.0f;
    g = static_cast<FLOAT>((rgb >> 8) & 0xFF) / 255.0f;
    b = static_cast<FLOAT>(rgb & 0xFF) / 255.0f;
    a = alpha;
  }
  // Chosen when three or four arguments are given; a call with two numbers goes to the packed form
  // instead. Components are stored as passed, without clamping to 0..1.
  ColorF(FLOAT red, FLOAT green, FLOAT blue, FLOAT alpha = 1.0f) {
    r = red;
    g = green;
    b = blue;
    a = alpha;
  }
};

class Matrix3x2F : public D2D1_MATRIX_3X2_F {
 public:
  Matrix3x2F() : Matrix3x2F(1, 0, 0, 1, 0, 0) {}
  Matrix3x2F(FLOAT a11, FLOAT a12, FLOAT a21, FLOAT a22, FLOAT a31, FLOAT a32) {
    _11 = a11;
    _12 = a12;
    _21 = a21;
    _22 = a22;
    _31 = a31;
    _32 = a32;
  }
  static Matrix3x2F Identity() { return Matrix3x2F(); }
  static Matrix3x2F Translation(FLOAT x, FLOAT y) { return Matrix3x2F(1, 0, 0, 1, x, y); }
  static Matrix3x2F Translation(D2D1_SIZE_F size) { return Translation(size.width, size.height); }
  // The offset centre - scale * centre keeps the centre fixed. Scaling by 2 about (10, 5) gives
  // the offset (-10, -5), so (10, 5) maps to (20 - 10, 10 - 5), which is (10, 5) again.
  static Matrix3x2F Scale(FLOAT x, FLOAT y, D2D1_POINT_2F center = Point2F()) {
    return Matrix3x2F(x, 0, 0, y, center.x - x * center.x, center.y - y * center.y);
  }
  // The angle is in degrees, as D2D1MakeRotateMatrix takes it, and the matrix is filled through
  // its base struct.
  static Matrix3x2F Rotation(FLOAT angle, D2D1_POINT_2F center = Point2F()) {
    Matrix3x2F m;
    D2D1MakeRotateMatrix(angle, center, &m);
    return m;
  }
  // No copy is made: the result points at the caller's matrix, so writes through it change that
  // matrix and it must not outlive it. The cast relies on the class having the same layout as its
  // base.
  static Matrix3x2F* ReinterpretBaseType(D2D1_MATRIX_3X2_F* m) { return static_cast<Matrix3x2F*>(m); }
  static const Matrix3x2F* ReinterpretBaseType(const D2D1_MATRIX_3X2_F* m) {
    return static_cast<const Matrix3x2F*>(m);
  }
  // Compares exactly, without a tolerance, so a matrix that is only close to identity after
  // rounding returns false.
  bool IsIdentity() const { return _11 == 1 && _12 == 0 && _21 == 0 && _22 == 1 && _31 == 0 && _32 == 0; }
  bool IsInvertible() const { return D2D1IsMatrixInvertible(this) != 0; }
  // Overwrites this matrix with its inverse, so keep a copy if the forward transform is still
  // needed. A false result means the matrix could not be inverted.
  bool Invert() { return D2D1InvertMatrix(this) != 0; }
  D2D1_POINT_2F TransformPoint(D2D1_POINT_2F p) const {
    return D2D1_POINT_2F{p.x * _11 + p.y * _21 + _31, p.x * _12 + p.y * _22 + _32};
  }
  // The product is built in a local first, so either operand may be this same object. The left
  // operand applies first: Scale(2, 2) times Translation(10, 0) sends x = 1 to 12, while the
  // reverse order sends it to 22.
  void SetProduct(const Matrix3x2F& a, const Matrix3x2F& b) {
    Matrix3x2F r(a._11 * b._11 + a._12 * b._21, a._11 * b._12 + a._12 * b._22, a._21 * b._11 + a._22 * b._21,
                 a._21 * b._12 + a._22 * b._22, a._31 * b._11 + a._32 * b._21 + b._31,
                 a._31 * b._12 + a._32 * b._22 + b._32);
    *this = r;
  }
  Matrix3x2F operator*(const Matrix3x2F& other) const {
    Matrix3x2F r;
    r.SetProduct(*this, other);
    return r;
  }
};

inline D2D1_MATRIX_3X2_F IdentityMatrix() { return Matrix3x2F::Identity(); }

}  // namespace D2D1
