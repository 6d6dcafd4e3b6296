// Start-up, the trace, matrices, brushes and pens.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "KernelExtras.h"
#include "GdipPrivate.h"

namespace Gdiplus {

namespace {
// Hands out start-up tokens, does the affine arithmetic for 2D transforms, and holds the settings
// that brushes and pens carry; no drawing happens here. Matrix operations funnel through Combine,
// and both gradient and texture brushes pass their transform calls to a Matrix of their own. A
// gradient brush reduces its constructor arguments to an axis and a list of colour stops, which
// later setters replace. A pen owns a private clone of its brush, and a texture brush a private
// clone of its image, so callers may free what they passed in. Bad arguments are mostly both
// returned and remembered as a status on the object.
std::atomic<ULONG_PTR> g_nextToken{1};
}  // namespace

// The variable arguments go on as a va_list, so fmt must match them in number and type just as for
// printf.
void GpTrace(const char* fmt, ...) {
  va_list args;
  va_start(args, fmt);
  KernelTraceV("gdiplus", fmt, args);
  va_end(args);
}

// The checks run before anything is written, so a refused call leaves token and output untouched.
// Tokens count up from 1, and the counter is atomic so that two threads starting up at once get
// different values.
Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 2) {
    GpTrace("GdiplusStartup: version %u refused", input->GdiplusVersion);
    return UnsupportedGdiplusVersion;
  }
  // A caller that suppresses the background thread must supply output, since that is where the
  // hook pointers are returned.
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
    // Both hooks are cleared, so a caller that tests them finds null rather than leftover memory.
    output->NotificationHook = nullptr;
    output->NotificationUnhook = nullptr;
  }
  *token = g_nextToken++;
  return Ok;
}

// Nothing is held per start-up: every object owns its own resources.
void WINAPI GdiplusShutdown(ULONG_PTR) {}

// ---------------------------------------------------------------------------------------------
// Matrix
// ---------------------------------------------------------------------------------------------

Matrix::Matrix() : m_{1, 0, 0, 1, 0, 0} {}
// The elements are stored as doubles in the order m11, m12, m21, m22, dx, dy. A point maps as x' =
// x*m11 + y*m21 + dx and y' = x*m12 + y*m22 + dy.
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_{m11, m12, m21, m22, dx, dy} {}

// Delegating to the default constructor first means that a refused call still leaves a usable
// identity matrix.
Matrix::Matrix(const RectF& rect, const PointF* dstplg) : Matrix() {
  // The sides are divisors below, so a zero width or height has to be refused here.
  if (!dstplg || rect.Width == 0 || rect.Height == 0) {
    lastStatus_ = InvalidParameter;
    return;
  }
  // Maps the rectangle's corners to the parallelogram's first three points.
  double m11 = (dstplg[1].X - dstplg[0].X) / rect.Width, m12 = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
  // Point 1 fixes where the top edge goes and point 2 the left edge. For the rectangle (10, 20,
  // 100, 50) and points (0,0), (200,0), (0,50), the scale is 200/100 = 2 across and 50/50 = 1
  // down.
  double m21 = (dstplg[2].X - dstplg[0].X) / rect.Height, m22 = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
  m_[0] = m11, m_[1] = m12, m_[2] = m21, m_[3] = m22;
  // The offset is whatever brings the rectangle's origin onto point 0 after the linear part. In
  // the same example dx = 0 - 10*2 - 20*0 = -20, so the corner x = 110 lands on 220 - 20 = 200.
  m_[4] = dstplg[0].X - rect.X * m11 - rect.Y * m21;
  m_[5] = dstplg[0].Y - rect.X * m12 - rect.Y * m22;
}

// Null is tested here because the points are read for conversion; a zero-sized rectangle is left
// to the float constructor to refuse.
Matrix::Matrix(const Rect& rect, const Point* dstplg) : Matrix() {
  if (!dstplg) {
    lastStatus_ = InvalidParameter;
    return;
  }
  PointF p[3] = {PointF((REAL)dstplg[0].X, (REAL)dstplg[0].Y), PointF((REAL)dstplg[1].X, (REAL)dstplg[1].Y),
                 PointF((REAL)dstplg[2].X, (REAL)dstplg[2].Y)};
  *this = Matrix(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height), p);
}

// The caller owns the returned matrix.
Matrix* Matrix::Clone() const { return new Matrix(*this); }

// m must have room for six values. They are narrowed from double to REAL, so reading them out and
// setting them again can lose precision.
Status Matrix::GetElements(REAL* m) const {
  if (!m) return lastStatus_ = InvalidParameter;
  for (int i = 0; i < 6; ++i) m[i] = (REAL)m_[i];
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  m_[0] = m11, m_[1] = m12, m_[2] = m21, m_[3] = m22, m_[4] = dx, m_[5] = dy;
  return Ok;
}

// Only the six elements go back to identity; a remembered error status stays until GetLastStatus
// reads it.
Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

// Prepend: other applies first (other * this); append: this first (this * other).
void Matrix::Combine(const double* o, MatrixOrder order) {
  // The left operand a acts on points first. With this = scale by 2 and o = translate by 10,
  // prepending gives dx = 10*2 = 20, while appending gives dx = 0*1 + 10 = 10.
  const double* a = order == MatrixOrderPrepend ? o : m_;
  const double* b = order == MatrixOrderPrepend ? m_ : o;
  double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3],        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  // The product is built in r because a or b points at m_ itself; writing in place would feed new
  // elements into later sums.
  std::copy(r, r + 6, m_);
}

// Passing the matrix itself works, since its six values are copied out before Combine writes the
// result.
Status Matrix::Multiply(const Matrix* matrix, MatrixOrder order) {
  if (!matrix) return lastStatus_ = InvalidParameter;
  double o[6];
  std::copy(matrix->m_, matrix->m_ + 6, o);
  Combine(o, order);
  return Ok;
}

Status Matrix::Translate(REAL x, REAL y, MatrixOrder order) {
  double o[6] = {1, 0, 0, 1, x, y};
  Combine(o, order);
  return Ok;
}

Status Matrix::Scale(REAL x, REAL y, MatrixOrder order) {
  double o[6] = {x, 0, 0, y, 0, 0};
  Combine(o, order);
  return Ok;
}

// The angle is in degrees. At 90 the point (1, 0) goes to (0, 1), which is clockwise when y grows
// downwards.
Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  double r = angle * kPi / 180, c = std::cos(r), s = std::sin(r);
  double o[6] = {c, s, -s, c, 0, 0};
  Combine(o, order);
  return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
  // A prepended step acts before those already present, so the three calls are written in reverse.
  // Either branch moves the centre to the origin, rotates, and moves it back.
  if (order == MatrixOrderPrepend) {
    Translate(center.X, center.Y, order);
    Rotate(angle, order);
    Translate(-center.X, -center.Y, order);
  } else {
    Translate(-center.X, -center.Y, order);
    Rotate(angle, order);
    Translate(center.X, center.Y, order);
  }
  return Ok;
}

// x shifts points sideways in proportion to their y, and y shifts them vertically in proportion to
// their x. Shear(2, 0) moves (0, 1) to (2, 1).
Status Matrix::Shear(REAL x, REAL y, MatrixOrder order) {
  double o[6] = {1, y, x, 1, 0, 0};
  Combine(o, order);
  return Ok;
}

Status Matrix::Invert() {
  double det = m_[0] * m_[3] - m_[1] * m_[2];
  // A matrix that flattens the plane, or whose determinant overflows or is NaN, is refused and
  // keeps its elements. IsInvertible applies the same test.
  if (det == 0 || !std::isfinite(det)) return lastStatus_ = InvalidParameter;
  double r[6] = {m_[3] / det, -m_[1] / det, -m_[2] / det, m_[0] / det, 0, 0};
  // The new offset undoes the old one through the already inverted linear part, so r[0] to r[3]
  // must be ready. For scale 2 with dx = 10, r[0] is 0.5 and r[4] is -(10*0.5) = -5, which takes
  // 2x + 10 back to x.
  r[4] = -(m_[4] * r[0] + m_[5] * r[2]);
  r[5] = -(m_[4] * r[1] + m_[5] * r[3]);
  std::copy(r, r + 6, m_);
  return Ok;
}

// Points are changed in place. A count of 0 succeeds, but pts must still be non-null.
Status Matrix::TransformPoints(PointF* pts, INT count) const {
  if (!pts || count < 0) return lastStatus_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    // Both coordinates are read before either is written, because the new Y also depends on the
    // old X.
    double x = pts[i].X, y = pts[i].Y;
    pts[i].X = (REAL)(x * m_[0] + y * m_[2] + m_[4]);
    pts[i].Y = (REAL)(x * m_[1] + y * m_[3] + m_[5]);
  }
  return Ok;
}

Status Matrix::TransformPoints(Point* pts, INT count) const {
  if (!pts || count < 0) return lastStatus_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = pts[i].X, y = pts[i].Y;
    // lround goes to the nearest integer with halves away from zero, so 2.5 becomes 3 and -2.5
    // becomes -3; a plain cast would cut both towards zero.
    pts[i].X = (INT)std::lround(x * m_[0] + y * m_[2] + m_[4]);
    pts[i].Y = (INT)std::lround(x * m_[1] + y * m_[3] + m_[5]);
  }
  return Ok;
}

// Vectors are directions or distances, so the offset m_[4], m_[5] is left out: a pure translation
// does not change them.
Status Matrix::TransformVectors(PointF* pts, INT count) const {
  if (!pts || count < 0) return lastStatus_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = pts[i].X, y = pts[i].Y;
    pts[i].X = (REAL)(x * m_[0] + y * m_[2]);
    pts[i].Y = (REAL)(x * m_[1] + y * m_[3]);
  }
  return Ok;
}

Status Matrix::TransformVectors(Point* pts, INT count) const {
  if (!pts || count < 0) return lastStatus_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
    double x = pts[i].X, y = pts[i].Y;
    pts[i].X = (INT)std::lround(x * m_[0] + y * m_[2]);
    pts[i].Y = (INT)std::lround(x * m_[1] + y * m_[3]);
  }
  return Ok;
}

BOOL Matrix::IsInvertible() const {
  double det = m_[0] * m_[3] - m_[1] * m_[2];
  return det != 0 && std::isfinite(det);
}

// The comparison is exact. A matrix that was turned and turned back can miss identity by a
// rounding error and then yields false.
BOOL Matrix::IsIdentity() const {
  return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 && m_[5] == 0;
}

// A null argument compares as unequal rather than as an error. The elements are compared exactly,
// without a tolerance.
BOOL Matrix::Equals(const Matrix* matrix) const { return matrix && std::equal(m_, m_ + 6, matrix->m_); }

// Reading the status clears it, so a second call returns Ok unless something failed in between.
Status Matrix::GetLastStatus() const {
  Status s = lastStatus_;
  lastStatus_ = Ok;
  return s;
}

// ---------------------------------------------------------------------------------------------
// Brushes
// ---------------------------------------------------------------------------------------------

Status SolidBrush::GetColor(Color* color) const {
  if (!color) return SetStatus(InvalidParameter);
  *color = color_;
  return Ok;
}

Status SolidBrush::SetColor(const Color& color) {
  color_ = color;
  return Ok;
}

LinearGradientBrush::LinearGradientBrush(const PointF& p1, const PointF& p2, const Color& c1, const Color& c2)
    : Brush(BrushTypeLinearGradient) {
  start_ = p1;
  end_ = p2;
  colors_[0] = c1, colors_[1] = c2;
  // The stops pair a position from 0 to 1 with an ARGB value. The two colours are also kept in
  // colors_, because SetBlend mixes from them even after the stops have been replaced.
  stops_ = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
  // The rectangle is the bounding box of the two points, whichever way the axis runs: (30,10) to
  // (10,50) gives x 10, y 10, width 20, height 40.
  rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
  if (p1.X == p2.X && p1.Y == p2.Y) SetStatus(OutOfMemory);  // what the system returns for a null axis
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
    : LinearGradientBrush(PointF((REAL)p1.X, (REAL)p1.Y), PointF((REAL)p2.X, (REAL)p2.Y), c1, c2) {}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient) {
  // Indexed by the mode value: horizontal, vertical, forward diagonal, backward diagonal.
  static const REAL kAngles[4] = {0, 90, 45, 135};
  // The cast to unsigned turns a negative mode into a large number, so one comparison catches both
  // ends. An invalid mode borrows angle 0 so that the fields still get filled, and the status is
  // set afterwards.
  InitRect(rect, c1, c2, kAngles[(unsigned)mode < 4 ? mode : 0], TRUE);
  if ((unsigned)mode >= 4) SetStatus(InvalidParameter);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, LinearGradientMode mode)
    : LinearGradientBrush(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height), c1, c2, mode) {}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2, REAL angle,
                                         BOOL scalable)
    : Brush(BrushTypeLinearGradient) {
  InitRect(rect, c1, c2, angle, scalable);
}

LinearGradientBrush::LinearGradientBrush(const Rect& rect, const Color& c1, const Color& c2, REAL angle,
                                         BOOL scalable)
    : LinearGradientBrush(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height), c1, c2, angle,
                          scalable) {}

// The axis runs through the rectangle's centre at the angle, long enough that the rectangle's
// corners lie exactly on the first and last colours.
void LinearGradientBrush::InitRect(const RectF& rect, const Color& c1, const Color& c2, REAL angle, BOOL scalable) {
  rect_ = rect;
  colors_[0] = c1, colors_[1] = c2;
  stops_ = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
  // A flat rectangle is reported but not abandoned: the axis is still computed, and the scaling
  // below is skipped.
  if (rect.Width == 0 || rect.Height == 0) SetStatus(OutOfMemory);
  double a = std::fmod((double)angle, 360.0) * kPi / 180;
  double dx = std::cos(a), dy = std::sin(a);
  // For a 200 by 100 rectangle at 45 degrees the direction becomes atan2(100, 200), about 26.6
  // degrees, which is the rectangle's own diagonal.
  if (scalable && rect.Width != 0 && rect.Height != 0) {
    // The angle is measured in the rectangle's own proportions.
    double t = std::atan2(dy * rect.Height, dx * rect.Width);
    dx = std::cos(t), dy = std::sin(t);
  }
  double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
  // Half the rectangle's extent along the axis; the absolute values make it hold in all four
  // quadrants. For 200 by 100 with the scaled 45 degree angle it is (0.894*200 + 0.447*100)/2,
  // about 111.8, so with its origin at (0,0) the axis runs from (0,0) to (200,100).
  double half = (std::fabs(dx) * rect.Width + std::fabs(dy) * rect.Height) / 2.0;
  start_ = PointF((REAL)(cx - dx * half), (REAL)(cy - dy * half));
  end_ = PointF((REAL)(cx + dx * half), (REAL)(cy + dy * half));
}

// The copy is made field by field onto a default-constructed brush, so a field added to the class
// must be added here too or clones lose it. The caller owns the result.
Brush* LinearGradientBrush::Clone() const {
  auto* b = new LinearGradientBrush();
  b->start_ = start_, b->end_ = end_, b->stops_ = stops_, b->transform_ = transform_, b->wrap_ = wrap_;
  b->rect_ = rect_, b->colors_[0] = colors_[0], b->colors_[1] = colors_[1];
  return b;
}

// Replacing the stops also discards an earlier SetBlend or SetInterpolationColors.
Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
  colors_[0] = c1, colors_[1] = c2;
  stops_ = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
  return Ok;
}

// colors must have room for two entries.
Status LinearGradientBrush::GetLinearColors(Color* colors) const {
  if (!colors) return SetStatus(InvalidParameter);
  colors[0] = colors_[0], colors[1] = colors_[1];
  return Ok;
}

// For a brush built from two points this is their bounding box; otherwise it is the rectangle that
// was passed in.
Status LinearGradientBrush::GetRectangle(RectF* rect) const {
  if (!rect) return SetStatus(InvalidParameter);
  *rect = rect_;
  return Ok;
}

// The positions must start at exactly 0 and end at exactly 1. The checks come before the old stops
// are cleared, so a refused call keeps the previous gradient.
Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
  if (!colors || !positions || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
    return SetStatus(InvalidParameter);
  // colors_ is left alone, so GetLinearColors and a later SetBlend still work with the two linear
  // colours.
  stops_.clear();
  for (INT i = 0; i < count; ++i) stops_.push_back({positions[i], colors[i].GetValue()});
  return Ok;
}

// Blend factors mix the two linear colours: factor 0 is the first colour, 1 the second.
Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, INT count) {
  if (!factors || !positions || count < 1) return SetStatus(InvalidParameter);
  auto mix = [&](REAL f) {
    auto ch = [&](int shift) {
      // Each 8-bit channel, alpha included, is blended separately. From 0x00 to 0xff with factor
      // 0.5 the result is lround(127.5) = 128, or 0x80, shifted back into place.
      double a = (colors_[0].GetValue() >> shift) & 0xff, b = (colors_[1].GetValue() >> shift) & 0xff;
      return (ARGB)std::lround(a + (b - a) * f) << shift;
    };
    return ch(24) | ch(16) | ch(8) | ch(0);
  };
  stops_.clear();
  for (INT i = 0; i < count; ++i) stops_.push_back({positions[i], mix(factors[i])});
  return Ok;
}

Status LinearGradientBrush::SetWrapMode(WrapMode wrapMode) {
  // Clamping is refused for gradient brushes, and the previous wrap mode stays in force.
  if (wrapMode == WrapModeClamp) return SetStatus(InvalidParameter);
  wrap_ = wrapMode;
  return Ok;
}

// Colours are interpolated in sRGB only.
// Gradients are interpolated in the stored colour space only; asking for gamma correction is refused
// rather than reported as done.
Status LinearGradientBrush::SetGammaCorrection(BOOL useGammaCorrection) {
  return useGammaCorrection ? SetStatus(NotImplemented) : Ok;
}

Status LinearGradientBrush::SetTransform(const Matrix* matrix) {
  if (!matrix) return SetStatus(InvalidParameter);
  transform_ = *matrix;
  return Ok;
}

Status LinearGradientBrush::GetTransform(Matrix* matrix) const {
  if (!matrix) return SetStatus(InvalidParameter);
  *matrix = transform_;
  return Ok;
}

// The transform calls return the matrix's own result; the default meaning of order is
// Matrix::Combine's, with prepended steps acting first.
Status LinearGradientBrush::ResetTransform() { return transform_.Reset(); }
Status LinearGradientBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return transform_.Translate(dx, dy, order);
}
Status LinearGradientBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) {
  return transform_.Scale(sx, sy, order);
}
Status LinearGradientBrush::RotateTransform(REAL angle, MatrixOrder order) { return transform_.Rotate(angle, order); }

// Texture brushes keep their own copy of the (part of the) image.
TextureBrush::TextureBrush(Image* image, WrapMode wrapMode) : Brush(BrushTypeTextureFill) {
  // The negative width tells Init to take the whole image.
  Init(image, wrapMode, 0, 0, -1, -1);
}
TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const RectF& r) : Brush(BrushTypeTextureFill) {
  Init(image, wrapMode, r.X, r.Y, r.Width, r.Height);
}
TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, const Rect& r) : Brush(BrushTypeTextureFill) {
  Init(image, wrapMode, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
TextureBrush::TextureBrush(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h)
    : Brush(BrushTypeTextureFill) {
  Init(image, wrapMode, x, y, w, h);
}
// This form has no wrap argument, so the brush tiles.
TextureBrush::TextureBrush(Image* image, const RectF& r, const ImageAttributes*) : Brush(BrushTypeTextureFill) {
  Init(image, WrapModeTile, r.X, r.Y, r.Width, r.Height);
}
TextureBrush::TextureBrush(Image* image, const Rect& r, const ImageAttributes*) : Brush(BrushTypeTextureFill) {
  Init(image, WrapModeTile, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}

void TextureBrush::Init(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h) {
  wrap_ = wrapMode;
  // Without a surface there are no pixels to copy; the brush then has no image but keeps its wrap
  // mode.
  if (!image || !image->Surface()) {
    SetStatus(InvalidParameter);
    return;
  }
  // The cast relies on an Image that has a surface being a Bitmap.
  auto* bitmap = static_cast<Bitmap*>(image);
  if (w < 0) {
    image_ = bitmap->Clone(0, 0, (INT)image->GetWidth(), (INT)image->GetHeight(), image->GetPixelFormat());
  } else {
    // The casts drop fractions, so a left edge of 10.7 starts at pixel 10.
    image_ = bitmap->Clone((INT)x, (INT)y, (INT)w, (INT)h, image->GetPixelFormat());
  }
  // A clone can come back without a surface. It is deleted and the pointer cleared, so that the
  // destructor does not delete it again and GetImage returns null.
  if (!image_ || !image_->Surface()) {
    delete image_;
    image_ = nullptr;
    SetStatus(OutOfMemory);
  }
}

TextureBrush::~TextureBrush() { delete image_; }

// The image is cloned rather than shared, because each brush deletes its own in the destructor.
Brush* TextureBrush::Clone() const {
  auto* b = new TextureBrush();
  b->wrap_ = wrap_;
  b->transform_ = transform_;
  if (image_) b->image_ = image_->Clone();
  return b;
}

// Unlike the gradient brush, this one accepts clamping.
Status TextureBrush::SetWrapMode(WrapMode wrapMode) {
  wrap_ = wrapMode;
  return Ok;
}

Status TextureBrush::SetTransform(const Matrix* matrix) {
  if (!matrix) return SetStatus(InvalidParameter);
  transform_ = *matrix;
  return Ok;
}

Status TextureBrush::GetTransform(Matrix* matrix) const {
  if (!matrix) return SetStatus(InvalidParameter);
  *matrix = transform_;
  return Ok;
}

Status TextureBrush::ResetTransform() { return transform_.Reset(); }
Status TextureBrush::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) {
  return transform_.Translate(dx, dy, order);
}
Status TextureBrush::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return transform_.Scale(sx, sy, order); }
Status TextureBrush::RotateTransform(REAL angle, MatrixOrder order) { return transform_.Rotate(angle, order); }
// Returns a new copy that the caller must delete, or null when the brush has no image.
Image* TextureBrush::GetImage() const { return image_ ? image_->Clone() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Pen
// ---------------------------------------------------------------------------------------------

Pen::Pen(const Color& color, REAL width) : width_(width), brush_(new SolidBrush(color)) {}

// brush_ is set on both paths, even for a null argument, because GetColor and Clone use it without
// testing it.
Pen::Pen(const Brush* brush, REAL width) : width_(width) {
  if (brush) {
    brush_ = brush->Clone();
  } else {
    brush_ = new SolidBrush(Color());
    lastResult_ = InvalidParameter;
  }
}

Pen::~Pen() { delete brush_; }

// The constructor clones brush_, so the two pens share nothing they would both delete. The
// remaining settings are copied by hand, and a new pen setting has to be added to this list.
Pen* Pen::Clone() const {
  auto* p = new Pen(brush_, width_);
  p->startCap_ = startCap_, p->endCap_ = endCap_, p->join_ = join_, p->miterLimit_ = miterLimit_;
  p->dash_ = dash_, p->dashPattern_ = dashPattern_, p->dashOffset_ = dashOffset_, p->alignment_ = alignment_;
  return p;
}

Status Pen::SetWidth(REAL width) {
  width_ = width;
  return Ok;
}

// Whatever kind of brush the pen had, a solid one takes its place.
Status Pen::SetColor(const Color& color) {
  delete brush_;
  brush_ = new SolidBrush(color);
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  // Only a solid brush has a single colour to report. This test is also what makes the cast on the
  // next line valid.
  if (!color || brush_->GetType() != BrushTypeSolidColor) return lastResult_ = InvalidParameter;
  return static_cast<SolidBrush*>(brush_)->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush) {
  if (!brush) return lastResult_ = InvalidParameter;
  // Cloning comes before the delete so that passing the pen's own brush works.
  Brush* copy = brush->Clone();
  delete brush_;
  brush_ = copy;
  return Ok;
}

Status Pen::SetLineCap(LineCap startCap, LineCap endCap, INT) {
  startCap_ = startCap, endCap_ = endCap;
  return Ok;
}
Status Pen::SetStartCap(LineCap cap) {
  startCap_ = cap;
  return Ok;
}
Status Pen::SetEndCap(LineCap cap) {
  endCap_ = cap;
  return Ok;
}
Status Pen::SetLineJoin(LineJoin join) {
  join_ = join;
  return Ok;
}
Status Pen::SetMiterLimit(REAL limit) {
  // Limits below 1 are raised to 1, so 0.5 is stored as 1.
  miterLimit_ = std::max(1.0f, limit);
  return Ok;
}

// Dash lengths are in multiples of the pen width.
Status Pen::SetDashStyle(DashStyle style) {
  // The pattern alternates dash and gap: {3, 1} with a pen 4 wide means 12 drawn and 4 skipped.
  switch (style) {
    case DashStyleSolid: dashPattern_.clear(); break;
    case DashStyleDash: dashPattern_ = {3, 1}; break;
    case DashStyleDot: dashPattern_ = {1, 1}; break;
    case DashStyleDashDot: dashPattern_ = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: dashPattern_ = {3, 1, 1, 1, 1, 1}; break;
    // Custom keeps the pattern already stored, normally one from SetDashPattern.
    case DashStyleCustom: break;
    // Returning here skips the assignment below, so an unknown style changes neither the style nor
    // the pattern.
    default: return lastResult_ = InvalidParameter;
  }
  dash_ = style;
  return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count) {
  if (!dashArray || count <= 0) return lastResult_ = InvalidParameter;
  // All lengths are checked before any is stored; a zero or negative one leaves the old pattern
  // and style in place.
  for (INT i = 0; i < count; ++i)
    if (dashArray[i] <= 0) return lastResult_ = InvalidParameter;
  dashPattern_.assign(dashArray, dashArray + count);
  // The style has to follow the pattern, since the two are stored separately.
  dash_ = DashStyleCustom;
  return Ok;
}

Status Pen::SetDashOffset(REAL offset) {
  dashOffset_ = offset;
  return Ok;
}

Status Pen::SetAlignment(PenAlignment alignment) {
  alignment_ = alignment;
  return Ok;
}

}  // namespace Gdiplus
