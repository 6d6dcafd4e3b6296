// Start-up, matrices, brushes, pens, paths, regions and image attributes.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "GdipPrivate.h"

namespace Gdiplus {

namespace {
std::atomic<ULONG_PTR> g_nextToken{1};
constexpr double kPi = 3.14159265358979323846;
}  // namespace

void GpTrace(const char* fmt, ...) {
  static const bool enabled = std::getenv("ORVANE_TRACE") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, fmt);
  std::fputs("gdiplus: ", stderr);
  std::vfprintf(stderr, fmt, args);
  std::fputc('\n', stderr);
  va_end(args);
}

Status WINAPI GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input, GdiplusStartupOutput* output) {
  if (!token || !input) return InvalidParameter;
  if (input->GdiplusVersion < 1 || input->GdiplusVersion > 2) {
    GpTrace("GdiplusStartup: version %u refused", input->GdiplusVersion);
    return UnsupportedGdiplusVersion;
  }
  if (input->SuppressBackgroundThread && !output) return InvalidParameter;
  if (output) {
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
Matrix::Matrix(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) : m_{m11, m12, m21, m22, dx, dy} {}

Matrix::Matrix(const RectF& rect, const PointF* dstplg) : Matrix() {
  if (!dstplg || rect.Width == 0 || rect.Height == 0) {
    lastStatus_ = InvalidParameter;
    return;
  }
  // Maps the rectangle's corners to the parallelogram's first three points.
  double m11 = (dstplg[1].X - dstplg[0].X) / rect.Width, m12 = (dstplg[1].Y - dstplg[0].Y) / rect.Width;
  double m21 = (dstplg[2].X - dstplg[0].X) / rect.Height, m22 = (dstplg[2].Y - dstplg[0].Y) / rect.Height;
  m_[0] = m11, m_[1] = m12, m_[2] = m21, m_[3] = m22;
  m_[4] = dstplg[0].X - rect.X * m11 - rect.Y * m21;
  m_[5] = dstplg[0].Y - rect.X * m12 - rect.Y * m22;
}

Matrix::Matrix(const Rect& rect, const Point* dstplg) : Matrix() {
  if (!dstplg) {
    lastStatus_ = InvalidParameter;
    return;
  }
  PointF p[3] = {PointF((REAL)dstplg[0].X, (REAL)dstplg[0].Y), PointF((REAL)dstplg[1].X, (REAL)dstplg[1].Y),
                 PointF((REAL)dstplg[2].X, (REAL)dstplg[2].Y)};
  *this = Matrix(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height), p);
}

Matrix* Matrix::Clone() const { return new Matrix(*this); }

Status Matrix::GetElements(REAL* m) const {
  if (!m) return lastStatus_ = InvalidParameter;
  for (int i = 0; i < 6; ++i) m[i] = (REAL)m_[i];
  return Ok;
}

Status Matrix::SetElements(REAL m11, REAL m12, REAL m21, REAL m22, REAL dx, REAL dy) {
  m_[0] = m11, m_[1] = m12, m_[2] = m21, m_[3] = m22, m_[4] = dx, m_[5] = dy;
  return Ok;
}

Status Matrix::Reset() { return SetElements(1, 0, 0, 1, 0, 0); }

// Prepend: other applies first (other * this); append: this first (this * other).
void Matrix::Combine(const double* o, MatrixOrder order) {
  const double* a = order == MatrixOrderPrepend ? o : m_;
  const double* b = order == MatrixOrderPrepend ? m_ : o;
  double r[6] = {a[0] * b[0] + a[1] * b[2],        a[0] * b[1] + a[1] * b[3],        a[2] * b[0] + a[3] * b[2],
                 a[2] * b[1] + a[3] * b[3],        a[4] * b[0] + a[5] * b[2] + b[4], a[4] * b[1] + a[5] * b[3] + b[5]};
  std::copy(r, r + 6, m_);
}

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

Status Matrix::Rotate(REAL angle, MatrixOrder order) {
  double r = angle * kPi / 180, c = std::cos(r), s = std::sin(r);
  double o[6] = {c, s, -s, c, 0, 0};
  Combine(o, order);
  return Ok;
}

Status Matrix::RotateAt(REAL angle, const PointF& center, MatrixOrder order) {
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

Status Matrix::Shear(REAL x, REAL y, MatrixOrder order) {
  double o[6] = {1, y, x, 1, 0, 0};
  Combine(o, order);
  return Ok;
}

Status Matrix::Invert() {
  double det = m_[0] * m_[3] - m_[1] * m_[2];
  if (det == 0 || !std::isfinite(det)) return lastStatus_ = InvalidParameter;
  double r[6] = {m_[3] / det, -m_[1] / det, -m_[2] / det, m_[0] / det, 0, 0};
  r[4] = -(m_[4] * r[0] + m_[5] * r[2]);
  r[5] = -(m_[4] * r[1] + m_[5] * r[3]);
  std::copy(r, r + 6, m_);
  return Ok;
}

Status Matrix::TransformPoints(PointF* pts, INT count) const {
  if (!pts || count < 0) return lastStatus_ = InvalidParameter;
  for (INT i = 0; i < count; ++i) {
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
    pts[i].X = (INT)std::lround(x * m_[0] + y * m_[2] + m_[4]);
    pts[i].Y = (INT)std::lround(x * m_[1] + y * m_[3] + m_[5]);
  }
  return Ok;
}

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

BOOL Matrix::IsIdentity() const {
  return m_[0] == 1 && m_[1] == 0 && m_[2] == 0 && m_[3] == 1 && m_[4] == 0 && m_[5] == 0;
}

BOOL Matrix::Equals(const Matrix* matrix) const { return matrix && std::equal(m_, m_ + 6, matrix->m_); }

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
  stops_ = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
  rect_ = RectF(std::min(p1.X, p2.X), std::min(p1.Y, p2.Y), std::fabs(p2.X - p1.X), std::fabs(p2.Y - p1.Y));
  if (p1.X == p2.X && p1.Y == p2.Y) SetStatus(OutOfMemory);  // what the system returns for a null axis
}

LinearGradientBrush::LinearGradientBrush(const Point& p1, const Point& p2, const Color& c1, const Color& c2)
    : LinearGradientBrush(PointF((REAL)p1.X, (REAL)p1.Y), PointF((REAL)p2.X, (REAL)p2.Y), c1, c2) {}

LinearGradientBrush::LinearGradientBrush(const RectF& rect, const Color& c1, const Color& c2,
                                         LinearGradientMode mode)
    : Brush(BrushTypeLinearGradient) {
  static const REAL kAngles[4] = {0, 90, 45, 135};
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
  if (rect.Width == 0 || rect.Height == 0) SetStatus(OutOfMemory);
  double a = std::fmod((double)angle, 360.0) * kPi / 180;
  double dx = std::cos(a), dy = std::sin(a);
  if (scalable && rect.Width != 0 && rect.Height != 0) {
    // The angle is measured in the rectangle's own proportions.
    double t = std::atan2(dy * rect.Height, dx * rect.Width);
    dx = std::cos(t), dy = std::sin(t);
  }
  double cx = rect.X + rect.Width / 2.0, cy = rect.Y + rect.Height / 2.0;
  double half = (std::fabs(dx) * rect.Width + std::fabs(dy) * rect.Height) / 2.0;
  start_ = PointF((REAL)(cx - dx * half), (REAL)(cy - dy * half));
  end_ = PointF((REAL)(cx + dx * half), (REAL)(cy + dy * half));
}

Brush* LinearGradientBrush::Clone() const {
  auto* b = new LinearGradientBrush();
  b->start_ = start_, b->end_ = end_, b->stops_ = stops_, b->transform_ = transform_, b->wrap_ = wrap_;
  b->rect_ = rect_, b->colors_[0] = colors_[0], b->colors_[1] = colors_[1];
  return b;
}

Status LinearGradientBrush::SetLinearColors(const Color& c1, const Color& c2) {
  colors_[0] = c1, colors_[1] = c2;
  stops_ = {{0.0f, c1.GetValue()}, {1.0f, c2.GetValue()}};
  return Ok;
}

Status LinearGradientBrush::GetLinearColors(Color* colors) const {
  if (!colors) return SetStatus(InvalidParameter);
  colors[0] = colors_[0], colors[1] = colors_[1];
  return Ok;
}

Status LinearGradientBrush::GetRectangle(RectF* rect) const {
  if (!rect) return SetStatus(InvalidParameter);
  *rect = rect_;
  return Ok;
}

Status LinearGradientBrush::SetInterpolationColors(const Color* colors, const REAL* positions, INT count) {
  if (!colors || !positions || count < 2 || positions[0] != 0 || positions[count - 1] != 1)
    return SetStatus(InvalidParameter);
  stops_.clear();
  for (INT i = 0; i < count; ++i) stops_.push_back({positions[i], colors[i].GetValue()});
  return Ok;
}

// Blend factors mix the two linear colours: factor 0 is the first colour, 1 the second.
Status LinearGradientBrush::SetBlend(const REAL* factors, const REAL* positions, INT count) {
  if (!factors || !positions || count < 1) return SetStatus(InvalidParameter);
  auto mix = [&](REAL f) {
    auto ch = [&](int shift) {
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
TextureBrush::TextureBrush(Image* image, const RectF& r, const ImageAttributes*) : Brush(BrushTypeTextureFill) {
  Init(image, WrapModeTile, r.X, r.Y, r.Width, r.Height);
}
TextureBrush::TextureBrush(Image* image, const Rect& r, const ImageAttributes*) : Brush(BrushTypeTextureFill) {
  Init(image, WrapModeTile, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}

void TextureBrush::Init(Image* image, WrapMode wrapMode, REAL x, REAL y, REAL w, REAL h) {
  wrap_ = wrapMode;
  if (!image || !image->Surface()) {
    SetStatus(InvalidParameter);
    return;
  }
  auto* bitmap = static_cast<Bitmap*>(image);
  if (w < 0) {
    image_ = bitmap->Clone(0, 0, (INT)image->GetWidth(), (INT)image->GetHeight(), image->GetPixelFormat());
  } else {
    image_ = bitmap->Clone((INT)x, (INT)y, (INT)w, (INT)h, image->GetPixelFormat());
  }
  if (!image_ || !image_->Surface()) {
    delete image_;
    image_ = nullptr;
    SetStatus(OutOfMemory);
  }
}

TextureBrush::~TextureBrush() { delete image_; }

Brush* TextureBrush::Clone() const {
  auto* b = new TextureBrush();
  b->wrap_ = wrap_;
  b->transform_ = transform_;
  if (image_) b->image_ = image_->Clone();
  return b;
}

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
Image* TextureBrush::GetImage() const { return image_ ? image_->Clone() : nullptr; }

// ---------------------------------------------------------------------------------------------
// Pen
// ---------------------------------------------------------------------------------------------

Pen::Pen(const Color& color, REAL width) : width_(width), brush_(new SolidBrush(color)) {}

Pen::Pen(const Brush* brush, REAL width) : width_(width) {
  if (brush) {
    brush_ = brush->Clone();
  } else {
    brush_ = new SolidBrush(Color());
    lastResult_ = InvalidParameter;
  }
}

Pen::~Pen() { delete brush_; }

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

Status Pen::SetColor(const Color& color) {
  delete brush_;
  brush_ = new SolidBrush(color);
  return Ok;
}

Status Pen::GetColor(Color* color) const {
  if (!color || brush_->GetType() != BrushTypeSolidColor) return lastResult_ = InvalidParameter;
  return static_cast<SolidBrush*>(brush_)->GetColor(color);
}

Status Pen::SetBrush(const Brush* brush) {
  if (!brush) return lastResult_ = InvalidParameter;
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
  miterLimit_ = std::max(1.0f, limit);
  return Ok;
}

// Dash lengths are in multiples of the pen width.
Status Pen::SetDashStyle(DashStyle style) {
  switch (style) {
    case DashStyleSolid: dashPattern_.clear(); break;
    case DashStyleDash: dashPattern_ = {3, 1}; break;
    case DashStyleDot: dashPattern_ = {1, 1}; break;
    case DashStyleDashDot: dashPattern_ = {3, 1, 1, 1}; break;
    case DashStyleDashDotDot: dashPattern_ = {3, 1, 1, 1, 1, 1}; break;
    case DashStyleCustom: break;
    default: return lastResult_ = InvalidParameter;
  }
  dash_ = style;
  return Ok;
}

Status Pen::SetDashPattern(const REAL* dashArray, INT count) {
  if (!dashArray || count <= 0) return lastResult_ = InvalidParameter;
  for (INT i = 0; i < count; ++i)
    if (dashArray[i] <= 0) return lastResult_ = InvalidParameter;
  dashPattern_.assign(dashArray, dashArray + count);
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

// ---------------------------------------------------------------------------------------------
// GraphicsPath
// ---------------------------------------------------------------------------------------------

GraphicsPath::GraphicsPath(FillMode fillMode) : fillMode_(fillMode) {}

GraphicsPath::GraphicsPath(const PointF* points, const BYTE* types, INT count, FillMode fillMode)
    : fillMode_(fillMode) {
  if (!points || !types || count < 0) {
    SetStatus(InvalidParameter);
    return;
  }
  points_.assign(points, points + count);
  types_.assign(types, types + count);
  newFigure_ = count == 0 || (types[count - 1] & PathPointTypeCloseSubpath);
}

GraphicsPath* GraphicsPath::Clone() const { return new GraphicsPath(*this); }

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

Status GraphicsPath::StartFigure() {
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseFigure() {
  if (!types_.empty()) types_.back() |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

Status GraphicsPath::CloseAllFigures() {
  for (size_t i = 1; i <= types_.size(); ++i)
    if (i == types_.size() || (types_[i] & PathPointTypePathTypeMask) == PathPointTypeStart)
      types_[i - 1] |= PathPointTypeCloseSubpath;
  newFigure_ = true;
  return Ok;
}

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
  if (newFigure_ || points_.back().X != x1 || points_.back().Y != y1) AddPoint(x1, y1, PathPointTypeLine);
  AddPoint(x2, y2, PathPointTypeLine);
  return Ok;
}

Status GraphicsPath::AddLines(const PointF* points, INT count) {
  if (!points || count <= 0) return SetStatus(InvalidParameter);
  if (count == 1) return AddLine(points[0], points[0]);
  for (INT i = 0; i < count; ++i) {
    if (i == 0 && !newFigure_ && points_.back().X == points[0].X && points_.back().Y == points[0].Y) continue;
    AddPoint(points[i].X, points[i].Y, PathPointTypeLine);
  }
  return Ok;
}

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
  double sweep = std::clamp((double)sweepAngle, -360.0, 360.0);
  auto param = [&](double deg) {
    double r = deg * kPi / 180;
    double t = std::atan2(a * std::sin(r), b * std::cos(r));
    return t + 2 * kPi * std::round((r - t) / (2 * kPi));
  };
  double t0 = param(startAngle), t1 = param(startAngle + sweep);
  if (std::fabs(sweep) >= 360) t1 = t0 + (sweep > 0 ? 2 * kPi : -2 * kPi);
  int segments = std::max(1, (int)std::ceil(std::fabs(t1 - t0) / (kPi / 2) - 1e-9));
  double step = (t1 - t0) / segments;
  double px = cx + a * std::cos(t0), py = cy + b * std::sin(t0);
  if (connect && !newFigure_ && (points_.back().X != (REAL)px || points_.back().Y != (REAL)py))
    AddPoint((REAL)px, (REAL)py, PathPointTypeLine);
  else if (newFigure_ || !connect)
    AddPoint((REAL)px, (REAL)py, PathPointTypeStart);
  double k = 4.0 / 3.0 * std::tan(step / 4);
  for (int i = 0; i < segments; ++i) {
    double s = t0 + step * i, e = s + step;
    double ex = cx + a * std::cos(e), ey = cy + b * std::sin(e);
    AddPoint((REAL)(px - k * a * std::sin(s)), (REAL)(py + k * b * std::cos(s)), PathPointTypeBezier);
    AddPoint((REAL)(ex + k * a * std::sin(e)), (REAL)(ey - k * b * std::cos(e)), PathPointTypeBezier);
    AddPoint((REAL)ex, (REAL)ey, PathPointTypeBezier);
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
  if (r.Width == 0 || r.Height == 0) return Ok;  // nothing to add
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
  for (INT i = 0; i < count; ++i) AddPoint(points[i].X, points[i].Y, PathPointTypeLine);
  return CloseFigure();
}

Status GraphicsPath::AddPolygon(const Point* points, INT count) {
  if (!points || count < 3) return SetStatus(InvalidParameter);
  std::vector<PointF> f;
  for (INT i = 0; i < count; ++i) f.push_back(PointF((REAL)points[i].X, (REAL)points[i].Y));
  return AddPolygon(f.data(), count);
}

Status GraphicsPath::AddPath(const GraphicsPath* other, BOOL connect) {
  if (!other) return SetStatus(InvalidParameter);
  for (size_t i = 0; i < other->points_.size(); ++i) {
    BYTE t = other->types_[i];
    if ((t & PathPointTypePathTypeMask) == PathPointTypeStart) {
      if (i == 0 && connect && !newFigure_) t = (BYTE)((t & ~PathPointTypePathTypeMask) | PathPointTypeLine);
    }
    if ((t & PathPointTypePathTypeMask) == PathPointTypeStart) newFigure_ = true;
    AddPoint(other->points_[i].X, other->points_[i].Y, t);
    if (t & PathPointTypeCloseSubpath) newFigure_ = true;
  }
  return Ok;
}

Status GraphicsPath::Transform(const Matrix* matrix) {
  if (!matrix) return Ok;
  return matrix->TransformPoints(points_.data(), (INT)points_.size());
}

Status GraphicsPath::GetBounds(RectF* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return SetStatus(InvalidParameter);
  if (points_.empty()) {
    *bounds = RectF();
    return Ok;
  }
  std::vector<PointF> p = points_;
  if (matrix) matrix->TransformPoints(p.data(), (INT)p.size());
  REAL x0 = p[0].X, y0 = p[0].Y, x1 = x0, y1 = y0;
  for (const auto& q : p) {
    x0 = std::min(x0, q.X), y0 = std::min(y0, q.Y), x1 = std::max(x1, q.X), y1 = std::max(y1, q.Y);
  }
  REAL grow = pen ? pen->GetWidth() / 2 : 0;
  *bounds = RectF(x0 - grow, y0 - grow, x1 - x0 + 2 * grow, y1 - y0 + 2 * grow);
  return Ok;
}

Status GraphicsPath::GetBounds(Rect* bounds, const Matrix* matrix, const Pen* pen) const {
  if (!bounds) return SetStatus(InvalidParameter);
  RectF f;
  Status s = GetBounds(&f, matrix, pen);
  INT x = (INT)std::floor(f.X), y = (INT)std::floor(f.Y);
  *bounds = Rect(x, y, (INT)std::ceil(f.X + f.Width) - x, (INT)std::ceil(f.Y + f.Height) - y);
  return s;
}

Status GraphicsPath::GetPathTypes(BYTE* types, INT count) const {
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
  if (!lastPoint || points_.empty()) return SetStatus(InvalidParameter);
  *lastPoint = points_.back();
  return Ok;
}

void GpAppendPath(cairo_t* cr, const GraphicsPath& path) {
  const auto& p = path.points_;
  const auto& t = path.types_;
  for (size_t i = 0; i < p.size(); ++i) {
    switch (t[i] & PathPointTypePathTypeMask) {
      case PathPointTypeStart: cairo_move_to(cr, p[i].X, p[i].Y); break;
      case PathPointTypeBezier:
        if (i + 2 < p.size()) {
          cairo_curve_to(cr, p[i].X, p[i].Y, p[i + 1].X, p[i + 1].Y, p[i + 2].X, p[i + 2].Y);
          i += 2;
        }
        break;
      default: cairo_line_to(cr, p[i].X, p[i].Y); break;
    }
    if (t[i] & PathPointTypeCloseSubpath) cairo_close_path(cr);
  }
}

BOOL GraphicsPath::IsVisible(REAL x, REAL y, const Graphics*) const {
  cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_A8, 1, 1);
  cairo_t* cr = cairo_create(s);
  GpAppendPath(cr, *this);
  cairo_set_fill_rule(cr, fillMode_ == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  BOOL in = cairo_in_fill(cr, x, y) ? TRUE : FALSE;
  cairo_destroy(cr);
  cairo_surface_destroy(s);
  return in;
}

// ---------------------------------------------------------------------------------------------
// Region: an intersection of paths
// ---------------------------------------------------------------------------------------------

Region::Region() {}
Region::Region(const RectF& rect) { Intersect(rect); }
Region::Region(const Rect& rect) { Intersect(rect); }
Region::Region(const GraphicsPath* path) {
  if (!path) lastResult_ = InvalidParameter;
  else Intersect(path);
}

// A GDI region becomes its rectangles.
Region::Region(HRGN hRgn) {
  DWORD size = GetRegionData(hRgn, 0, nullptr);
  if (!size) {
    lastResult_ = InvalidParameter;
    empty_ = true;
    return;
  }
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (!GetRegionData(hRgn, size, data)) {
    lastResult_ = GenericError;
    empty_ = true;
    return;
  }
  const RECT* r = reinterpret_cast<const RECT*>(data->Buffer);
  auto* path = new GraphicsPath(FillModeWinding);
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    path->AddRectangle(RectF((REAL)r[i].left, (REAL)r[i].top, (REAL)(r[i].right - r[i].left),
                             (REAL)(r[i].bottom - r[i].top)));
  if (data->rdh.nCount == 0) empty_ = true;
  paths_.push_back(path);
}

Region::~Region() {
  for (auto* p : paths_) delete p;
  for (auto& c : combined_) delete c.second;
}

Status Region::Combine(const GraphicsPath* path, CombineMode mode) {
  if (!path || mode < CombineModeReplace || mode > CombineModeComplement) return lastResult_ = InvalidParameter;
  if (mode == CombineModeReplace) {
    MakeInfinite();
    return Intersect(path);
  }
  if (mode == CombineModeIntersect && combined_.empty()) return Intersect(path);
  if (empty_ && combined_.empty()) {
    // Nothing combined with an empty region: start from an empty rectangle list.
    empty_ = false;
    auto* none = new GraphicsPath();
    for (auto* p : paths_) delete p;
    paths_.assign(1, none);
  }
  combined_.push_back({mode, path->Clone()});
  return Ok;
}

Status Region::Union(const GraphicsPath* path) { return Combine(path, CombineModeUnion); }
Status Region::Exclude(const GraphicsPath* path) { return Combine(path, CombineModeExclude); }
Status Region::Xor(const GraphicsPath* path) { return Combine(path, CombineModeXor); }
Status Region::Complement(const GraphicsPath* path) { return Combine(path, CombineModeComplement); }

namespace {
GraphicsPath RectPath(const RectF& r) {
  GraphicsPath p;
  p.AddRectangle(r);
  return p;
}
RectF ToF(const Rect& r) { return RectF((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height); }
}  // namespace

Status Region::Union(const RectF& r) {
  GraphicsPath p = RectPath(r);
  return Union(&p);
}
Status Region::Union(const Rect& r) { return Union(ToF(r)); }
Status Region::Exclude(const RectF& r) {
  GraphicsPath p = RectPath(r);
  return Exclude(&p);
}
Status Region::Exclude(const Rect& r) { return Exclude(ToF(r)); }
Status Region::Xor(const RectF& r) {
  GraphicsPath p = RectPath(r);
  return Xor(&p);
}
Status Region::Xor(const Rect& r) { return Xor(ToF(r)); }
Status Region::Complement(const RectF& r) {
  GraphicsPath p = RectPath(r);
  return Complement(&p);
}
Status Region::Complement(const Rect& r) { return Complement(ToF(r)); }

Region* Region::FromHRGN(HRGN hRgn) { return new Region(hRgn); }

Region* Region::Clone() const {
  auto* r = new Region();
  r->empty_ = empty_;
  for (auto* p : paths_) r->paths_.push_back(p->Clone());
  for (auto& c : combined_) r->combined_.push_back({c.first, c.second->Clone()});
  return r;
}

Status Region::MakeInfinite() {
  for (auto* p : paths_) delete p;
  paths_.clear();
  for (auto& c : combined_) delete c.second;
  combined_.clear();
  empty_ = false;
  return Ok;
}

Status Region::MakeEmpty() {
  MakeInfinite();
  empty_ = true;
  return Ok;
}

Status Region::Intersect(const RectF& rect) {
  if (!combined_.empty()) {
    GraphicsPath q = RectPath(rect);
    return Combine(&q, CombineModeIntersect);
  }
  auto* p = new GraphicsPath();
  p->AddRectangle(rect);
  if (rect.Width <= 0 || rect.Height <= 0) empty_ = true;
  paths_.push_back(p);
  return Ok;
}

Status Region::Intersect(const Rect& rect) {
  return Intersect(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height));
}

Status Region::Intersect(const GraphicsPath* path) {
  if (!path) return lastResult_ = InvalidParameter;
  if (!combined_.empty()) return Combine(path, CombineModeIntersect);
  paths_.push_back(path->Clone());
  if (path->GetPointCount() == 0) empty_ = true;
  return Ok;
}

Status Region::Intersect(const Region* region) {
  if (!region) return lastResult_ = InvalidParameter;
  if (!region->combined_.empty()) {
    GpTrace("Region::Intersect with a combined region not implemented");
    return lastResult_ = NotImplemented;
  }
  if (region->empty_) return MakeEmpty();
  // Intersecting with each path in turn is intersecting with their intersection.
  for (auto* p : region->paths_) Intersect(p);
  return Ok;
}

Status Region::Translate(REAL dx, REAL dy) {
  Matrix m(1, 0, 0, 1, dx, dy);
  for (auto* p : paths_) p->Transform(&m);
  for (auto& c : combined_) c.second->Transform(&m);
  return Ok;
}

BOOL Region::IsInfinite(const Graphics*) const { return !empty_ && paths_.empty() && combined_.empty(); }

BOOL Region::IsEmpty(const Graphics*) const {
  if (empty_) return TRUE;
  if (paths_.empty() || !combined_.empty()) return FALSE;
  // Empty when the intersection of the paths' areas covers nothing.
  RectF b;
  paths_[0]->GetBounds(&b);
  for (auto* p : paths_) {
    RectF q;
    p->GetBounds(&q);
    REAL x0 = std::max(b.X, q.X), y0 = std::max(b.Y, q.Y);
    REAL x1 = std::min(b.GetRight(), q.GetRight()), y1 = std::min(b.GetBottom(), q.GetBottom());
    if (x1 <= x0 || y1 <= y0) return TRUE;
    b = RectF(x0, y0, x1 - x0, y1 - y0);
  }
  return FALSE;
}

BOOL Region::IsVisible(REAL x, REAL y, const Graphics* g) const {
  if (empty_) return FALSE;
  bool in = true;
  for (auto* p : paths_) in = in && p->IsVisible(x, y, g);
  for (auto& c : combined_) {
    bool q = c.second->IsVisible(x, y, g);
    switch (c.first) {
      case CombineModeIntersect: in = in && q; break;
      case CombineModeUnion: in = in || q; break;
      case CombineModeXor: in = in != q; break;
      case CombineModeExclude: in = in && !q; break;
      case CombineModeComplement: in = q && !in; break;
      default: break;
    }
  }
  return in ? TRUE : FALSE;
}

// ---------------------------------------------------------------------------------------------
// ImageAttributes
// ---------------------------------------------------------------------------------------------

ImageAttributes::ImageAttributes() {}
ImageAttributes* ImageAttributes::Clone() const { return new ImageAttributes(*this); }

Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags, ColorAdjustType) {
  if (!colorMatrix) return InvalidParameter;
  matrix = *colorMatrix;
  hasMatrix = true;
  return Ok;
}

Status ImageAttributes::ClearColorMatrix(ColorAdjustType) {
  hasMatrix = false;
  return Ok;
}

Status ImageAttributes::SetColorKey(const Color& low, const Color& high, ColorAdjustType) {
  keyLow = low.GetValue(), keyHigh = high.GetValue();
  hasKey = true;
  return Ok;
}

Status ImageAttributes::ClearColorKey(ColorAdjustType) {
  hasKey = false;
  return Ok;
}

Status ImageAttributes::SetWrapMode(WrapMode w, const Color& color, BOOL) {
  wrap = w;
  wrapColor = color.GetValue();
  return Ok;
}

Status ImageAttributes::Reset(ColorAdjustType) {
  *this = ImageAttributes();
  return Ok;
}

}  // namespace Gdiplus
