// Graphics: drawing state and every fill, stroke and image call, on Cairo.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GdipPrivate.h"

namespace Gdiplus {

// Where a Graphics draws: an image's own surface, or a DC's pixels.
struct GpTarget {
  // Every way of building a target leaves exactly one reference here: a wrapper around the DC's
  // own memory, a private copy, or an extra reference on an image's surface. The Graphics
  // destructor drops it the same way in each case.
  cairo_surface_t* surface = nullptr;  // owned reference
  GpSurface* image = nullptr;          // drawing on an image
  int height = 0;
  // A half-open range, rowTop up to but not including rowBottom. It limits the copying in Begin
  // and the copying and alpha repair in End, all of which concern DC targets; for an image both
  // stay 0.
  int rowTop = 0, rowBottom = 0;       // rows the DC's clip can reach
  bool opaque = false;                 // window surfaces keep alpha 255
  // Begin applies this as its first translation, after the DC clip has been set, since that clip
  // is already in surface pixels.
  double originX = 0, originY = 0;     // device (0,0) in surface pixels
  // An empty list means opposite things: for a DC nothing may be drawn, for an image there is no
  // such limit. Begin tells the two apart by the image pointer.
  std::vector<RECT> dcClip;            // in surface pixels (top-down)
  // Bottom-up or 24-bit DC rows: drawn on a top-down 32-bit copy and written back.
  BYTE* shadowTop = nullptr;
  // Signed distance in bytes from one row to the next one down. It is negative for bottom-up
  // memory, so shadowTop + y * shadowPitch finds row y counted from the top in both layouts.
  ptrdiff_t shadowPitch = 0;
  // Picks how rows travel between the DC and the copy: 24-bit rows are converted, 32-bit rows are
  // copied byte for byte.
  PixelFormat shadowFormat = PixelFormat32bppPARGB;
};

// A snapshot made by Save and used up by Restore. Save fills it by position, so the order of these
// members must match the order of the values listed there.
struct Graphics::SavedState {
  GraphicsState id;
  SmoothingMode smoothing;
  CompositingMode compositing;
  CompositingQuality quality;
  InterpolationMode interpolation;
  PixelOffsetMode pixelOffset;
  Unit unit;
  REAL scale;
  Matrix transform;
  // Owned clone of the clip. This struct has no destructor, so whoever deletes a state must delete
  // the clip first, as Restore and the Graphics destructor do.
  Region* clip;
};

namespace {

// Splits a colour held as alpha, red, green, blue from the top byte down into fractions that are
// not premultiplied, as Cairo expects here. For example 0x80FF0000 becomes red 1.0, green 0, blue
// 0 and alpha 128/255, about 0.5.
void SetColour(cairo_t* cr, ARGB v) {
  cairo_set_source_rgba(cr, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0, (v & 0xff) / 255.0,
                        (v >> 24) / 255.0);
}

cairo_extend_t Extend(WrapMode wrap) {
  switch (wrap) {
    case WrapModeClamp: return CAIRO_EXTEND_NONE;
    case WrapModeTile: return CAIRO_EXTEND_REPEAT;
    default: return CAIRO_EXTEND_REFLECT;
  }
}

// The brush as the context's source; false for an unusable brush.
bool SetBrush(cairo_t* cr, const Brush* brush, InterpolationMode interpolation, double texelShift) {
  // The context takes its own reference to a pattern, so each branch destroys its local one
  // straight after setting it. Cairo fixes a pattern to the user space current when it is set, so
  // the caller must have the world transform in place before calling.
  switch (brush->GetType()) {
    case BrushTypeSolidColor: {
      Color c;
      static_cast<const SolidBrush*>(brush)->GetColor(&c);
      SetColour(cr, c.GetValue());
      return true;
    }
    case BrushTypeLinearGradient: {
      auto* b = static_cast<const LinearGradientBrush*>(brush);
      cairo_pattern_t* p = cairo_pattern_create_linear(b->start_.X, b->start_.Y, b->end_.X, b->end_.Y);
      for (const auto& s : b->stops_) {
        ARGB v = s.second;
        cairo_pattern_add_color_stop_rgba(p, s.first, ((v >> 16) & 0xff) / 255.0, ((v >> 8) & 0xff) / 255.0,
                                          (v & 0xff) / 255.0, (v >> 24) / 255.0);
      }
      cairo_pattern_set_extend(p, Extend(b->wrap_));
      // A pattern matrix maps drawing coordinates to pattern coordinates, the opposite direction
      // to a brush transform, hence the inversion. With a brush moved by 10 in x, drawing x = 10
      // has to sample the pattern at 0. A transform that cannot be inverted makes the brush
      // unusable.
      cairo_matrix_t m = GpCairoMatrix(b->transform_);
      if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(p);
        return false;
      }
      cairo_pattern_set_matrix(p, &m);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
      return true;
    }
    case BrushTypeTextureFill: {
      auto* b = static_cast<const TextureBrush*>(brush);
      if (!b->image_ || !b->image_->Surface()) return false;
      cairo_pattern_t* p = cairo_pattern_create_for_surface(b->image_->Surface()->surface);
      cairo_pattern_set_extend(p, Extend(b->wrap_));
      cairo_pattern_set_filter(p, interpolation == InterpolationModeNearestNeighbor ? CAIRO_FILTER_NEAREST
                                                                                    : CAIRO_FILTER_GOOD);
      cairo_matrix_t m = GpCairoMatrix(b->transform_);
      if (cairo_matrix_invert(&m) != CAIRO_STATUS_SUCCESS) {
        cairo_pattern_destroy(p);
        return false;
      }
      // Texels sit on the pixel grid whatever the pixel offset.
      cairo_matrix_t shift;
      cairo_matrix_init_translate(&shift, texelShift, texelShift);
      // The product applies the inverted brush transform first and the shift second, so the shift
      // is counted in texels and is not scaled by the brush. With a brush scale of 2, x = 6
      // becomes 3 and then 3 + texelShift.
      cairo_matrix_multiply(&m, &m, &shift);
      cairo_pattern_set_matrix(p, &m);
      cairo_set_source(cr, p);
      cairo_pattern_destroy(p);
      return true;
    }
    default: return false;
  }
}

}  // namespace

Status Graphics::Unsupported(const char* what, int value) const {
  GpTrace("%s %d not implemented", what, value);
  return SetStatus(NotImplemented);
}

// ---------------------------------------------------------------------------------------------
// Construction
// ---------------------------------------------------------------------------------------------

Graphics::Graphics(HDC hdc) {
  GDI_DC_TARGET t;
  // target_ is set only at the very end, so each early return leaves a Graphics without a target,
  // and the drawing calls then report an error instead of drawing.
  if (!hdc || !GdiGetDCTarget(hdc, &t) || !t.top || t.width <= 0 || t.height <= 0) {
    SetStatus(hdc ? OutOfMemory : InvalidParameter);
    return;
  }
  auto* target = new GpTarget;
  target->height = t.height;
  target->opaque = t.opaque;
  // Top-down 32-bit pixels are wrapped, not copied: Cairo writes straight into the DC's memory,
  // which must therefore stay valid for as long as this Graphics draws.
  if (t.bpp == 32 && t.pitch > 0) {
    target->surface =
        cairo_image_surface_create_for_data(t.top, CAIRO_FORMAT_ARGB32, t.width, t.height, (int)t.pitch);
  } else if (t.bpp == 32 || t.bpp == 24) {
    // Rasterising through a flip would move shapes' edge pixels, so bottom-up rows get a copy.
    target->surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, t.width, t.height);
    // A non-null shadowTop is what Begin and End test to decide whether rows must be copied in and
    // out around a drawing call.
    target->shadowTop = t.top;
    target->shadowPitch = t.pitch;
    target->shadowFormat = t.bpp == 24 ? PixelFormat24bppRGB : PixelFormat32bppPARGB;
    if (t.bpp == 24) target->opaque = true;
  } else {
    delete target;
    GpTrace("Graphics(HDC): %d-bit target not drawn", t.bpp);
    SetStatus(NotImplemented);
    return;
  }
  // Cairo reports failure through the status of the surface it returns, not through a null
  // pointer. The failed surface is still released with the normal destroy call.
  if (cairo_surface_status(target->surface) != CAIRO_STATUS_SUCCESS) {
    cairo_surface_destroy(target->surface);
    delete target;
    SetStatus(OutOfMemory);
    return;
  }
  // Translation of the DC's window and viewport origins, as GDI draws.
  POINT win = {0, 0}, view = {0, 0};
  GetWindowOrgEx(hdc, &win);
  GetViewportOrgEx(hdc, &view);
  // A logical point x lands on surface pixel x + originX. With a DC origin of 100, a viewport
  // origin of 0 and a window origin of 20, originX is 80, so logical 20 lands on pixel 100.
  target->originX = t.origin.x + view.x - win.x;
  target->originY = t.origin.y + view.y - win.y;
  RECT rects[256];
  // The stack array serves the usual case. A count above 256 is taken as the number of rectangles
  // that exist, and a second call fetches them into a vector of that size; the min there keeps the
  // copy inside the vector should the second count be larger.
  int n = GdiGetDCClipRects(hdc, rects, 256);
  if (n > 256) {
    std::vector<RECT> all(n);
    n = GdiGetDCClipRects(hdc, all.data(), n);
    target->dcClip.assign(all.begin(), all.begin() + std::min<int>(n, (int)all.size()));
  } else {
    target->dcClip.assign(rects, rects + n);
  }
  // Starting from the reversed range height..0 makes an empty clip give no rows at all. With
  // height 100 and rectangles covering rows -5..20 and 40..120, the result is 0..100: clamped to
  // the surface, with the gap between them included.
  target->rowTop = t.height;
  for (const RECT& r : target->dcClip) {
    target->rowTop = std::min(target->rowTop, std::max(0, (int)r.top));
    target->rowBottom = std::max(target->rowBottom, std::min(t.height, (int)r.bottom));
  }
  target_ = target;
}

// The handle is ignored; this behaves exactly like the constructor taking only a DC.
Graphics::Graphics(HDC hdc, HANDLE) : Graphics(hdc) {}

Graphics::Graphics(Image* image) {
  if (!image || !image->Surface()) {
    SetStatus(InvalidParameter);
    return;
  }
  auto* target = new GpTarget;
  target->image = image->Surface();
  // The extra reference keeps the Cairo surface alive, but target->image is only borrowed. End
  // calls into it after each drawing, so it has to outlive this Graphics.
  target->surface = cairo_surface_reference(target->image->surface);
  target->height = target->image->height;
  target_ = target;
}

Graphics::~Graphics() {
  // Frees the snapshots of Save calls that were never matched by a Restore.
  for (auto* s : saved_) {
    delete s->clip;
    delete s;
  }
  if (target_) {
    cairo_surface_destroy(target_->surface);
    delete target_;
  }
}

// The caller owns the result. A failed construction still returns an object, so failure shows in
// its status and not as a null pointer.
Graphics* Graphics::FromHDC(HDC hdc) { return new Graphics(hdc); }
Graphics* Graphics::FromImage(Image* image) { return new Graphics(image); }

// Nothing is ever left pending: End flushes the surface, and writes the rows back where there is a
// copy, at the close of every drawing call.
void Graphics::Flush(INT) {}

// Mixing GDI calls on the same pixels: the DC the Graphics came from is not reachable here.
HDC Graphics::GetHDC() {
  Unsupported("GetHDC", 0);
  return nullptr;
}
void Graphics::ReleaseHDC(HDC) {}

// ---------------------------------------------------------------------------------------------
// State
// ---------------------------------------------------------------------------------------------

Status Graphics::SetSmoothingMode(SmoothingMode mode) {
  // The whole range of the enum is accepted and stored. Begin decides which modes actually
  // antialias: AntiAlias, AntiAlias8x8 and HighQuality do, the others draw with hard edges.
  if (mode < SmoothingModeDefault || mode > SmoothingModeAntiAlias8x8) return SetStatus(InvalidParameter);
  smoothing_ = mode;
  return Ok;
}

Status Graphics::SetCompositingMode(CompositingMode mode) {
  if (mode != CompositingModeSourceOver && mode != CompositingModeSourceCopy) return SetStatus(InvalidParameter);
  compositing_ = mode;
  return Ok;
}

Status Graphics::SetCompositingQuality(CompositingQuality q) {
  if (q < CompositingQualityDefault || q > CompositingQualityAssumeLinear) return SetStatus(InvalidParameter);
  compositingQuality_ = q;
  return Ok;
}

Status Graphics::SetInterpolationMode(InterpolationMode mode) {
  if (mode < InterpolationModeDefault || mode > InterpolationModeHighQualityBicubic) return SetStatus(InvalidParameter);
  interpolation_ = mode;
  return Ok;
}

Status Graphics::SetPixelOffsetMode(PixelOffsetMode mode) {
  if (mode < PixelOffsetModeDefault || mode > PixelOffsetModeHalf) return SetStatus(InvalidParameter);
  pixelOffset_ = mode;
  return Ok;
}

// Only pixel units are drawn: on this display a display unit is a pixel.
Status Graphics::SetPageUnit(Unit unit) {
  // World units are an invalid argument for a page, whereas the other physical units are valid
  // requests that are answered with NotImplemented.
  if (unit == UnitWorld) return SetStatus(InvalidParameter);
  if (unit != UnitPixel && unit != UnitDisplay) return Unsupported("SetPageUnit", unit);
  pageUnit_ = unit;
  return Ok;
}

Status Graphics::SetPageScale(REAL scale) {
  // A scale of zero would give Cairo a matrix that cannot be inverted, which puts the drawing
  // context into an error state.
  if (scale <= 0) return SetStatus(InvalidParameter);
  pageScale_ = scale;
  return Ok;
}

// The origin of dithering and hatch patterns; neither exists here, so only the default origin is
// what was asked.
Status Graphics::SetRenderingOrigin(INT x, INT y) { return x == 0 && y == 0 ? Ok : NotImplemented; }
// An image answers with its own resolution. A DC, or a Graphics whose construction failed, answers
// 96.
REAL Graphics::GetDpiX() const { return target_ && target_->image ? target_->image->dpiX : 96.0f; }
REAL Graphics::GetDpiY() const { return target_ && target_->image ? target_->image->dpiY : 96.0f; }

GraphicsState Graphics::Save() {
  // Ids grow with each call and states are appended, so saved_ stays ordered from the outermost to
  // the innermost state. The clip is cloned because later clip changes alter clip_ in place.
  auto* s = new SavedState{nextState_++, smoothing_, compositing_, compositingQuality_, interpolation_,
                           pixelOffset_, pageUnit_,  pageScale_,   transform_,          clip_.Clone()};
  saved_.push_back(s);
  return s->id;
}

Status Graphics::Restore(GraphicsState state) {
  // States nest. With ids 5, 6 and 7 saved, Restore(6) brings back state 6 and discards both 6 and
  // 7, leaving 5. A later Restore(7) finds nothing, changes nothing and still returns Ok.
  auto it = std::find_if(saved_.begin(), saved_.end(), [&](SavedState* s) { return s->id == state; });
  if (it == saved_.end()) return Ok;
  SavedState* s = *it;
  smoothing_ = s->smoothing, compositing_ = s->compositing, compositingQuality_ = s->quality;
  interpolation_ = s->interpolation, pixelOffset_ = s->pixelOffset, pageUnit_ = s->unit, pageScale_ = s->scale;
  transform_ = s->transform;
  // The current clip is cleared before the saved one is added, as paths left behind would go on
  // cutting the result. The saved paths are cloned because the snapshot that owns them is deleted
  // below.
  clip_.MakeInfinite();
  clip_.empty_ = s->clip->empty_;
  for (auto* p : s->clip->paths_) clip_.paths_.push_back(p->Clone());
  for (auto& c : s->clip->combined_) clip_.combined_.push_back({c.first, c.second->Clone()});
  for (auto j = it; j != saved_.end(); ++j) {
    delete (*j)->clip;
    delete *j;
  }
  saved_.erase(it, saved_.end());
  return Ok;
}

// A new transform affects later drawing and later SetClip calls. A clip that is already set stays
// where it is, since it was converted to device pixels when it was given.
Status Graphics::SetTransform(const Matrix* m) {
  if (!m) return SetStatus(InvalidParameter);
  transform_ = *m;
  return Ok;
}
Status Graphics::GetTransform(Matrix* m) const {
  if (!m) return SetStatus(InvalidParameter);
  *m = transform_;
  return Ok;
}
Status Graphics::ResetTransform() { return transform_.Reset(); }
Status Graphics::MultiplyTransform(const Matrix* m, MatrixOrder order) {
  if (!m) return SetStatus(InvalidParameter);
  return transform_.Multiply(m, order);
}
Status Graphics::TranslateTransform(REAL dx, REAL dy, MatrixOrder order) { return transform_.Translate(dx, dy, order); }
Status Graphics::ScaleTransform(REAL sx, REAL sy, MatrixOrder order) { return transform_.Scale(sx, sy, order); }
Status Graphics::RotateTransform(REAL angle, MatrixOrder order) { return transform_.Rotate(angle, order); }

// ---------------------------------------------------------------------------------------------
// Clip: kept in device pixels
// ---------------------------------------------------------------------------------------------

namespace {

// Deep copy of a region: the empty flag, the paths that are intersected with each other, and the
// combine steps applied after them in order. A region that is not empty and has neither paths nor
// steps covers everything. dst is cleared before src is read, so they must be two different
// objects.
void CopyRegion(Region& dst, const Region& src) {
  dst.MakeInfinite();
  dst.empty_ = src.empty_;
  for (auto* p : src.paths_) dst.paths_.push_back(p->Clone());
  for (auto& c : src.combined_) dst.combined_.push_back({c.first, c.second->Clone()});
}

}  // namespace

// Combines the clip with a region already in device pixels.
Status Graphics::CombineClip(const Region& device, CombineMode mode) {
  if (mode == CombineModeReplace) {
    CopyRegion(clip_, device);
    return Ok;
  }
  if (mode == CombineModeIntersect) {
    // Everything intersected with a region is that region, so it can be copied whole, including
    // combine steps that Intersect below might refuse.
    if (clip_.IsInfinite(this)) {
      CopyRegion(clip_, device);
      return Ok;
    }
    if (clip_.Intersect(&device) != Ok) return Unsupported("SetClip intersect of a combined region", mode);
    return Ok;
  }
  // Replace and Intersect have returned by now, so this range covers the remaining modes: Union,
  // Xor, Exclude and Complement.
  if (mode < CombineModeUnion || mode > CombineModeComplement) return SetStatus(InvalidParameter);
  // One path (or everything, or nothing) combines pixel by pixel.
  GraphicsPath shape;
  if (device.empty_) {
  } else if (device.paths_.empty() && device.combined_.empty()) {
    // A region without limits is given as a square from -4194304 to 4194304 in both directions. An
    // empty region leaves shape without any area.
    shape.AddRectangle(RectF(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f));
  } else if (device.paths_.size() == 1 && device.combined_.empty()) {
    // Several paths in a region mean their intersection, which a single path cannot express, so
    // only a region of exactly one path is taken here and anything more complex is refused.
    shape = *device.paths_[0];
  } else {
    return Unsupported("SetClip combination of a complex region", mode);
  }
  // An infinite clip holds no path, so the everything square is written out to give Combine a
  // first operand.
  if (clip_.IsInfinite(this) && mode != CombineModeComplement) {
    clip_.paths_.push_back(new GraphicsPath());
    clip_.paths_.back()->AddRectangle(RectF(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f));
  }
  return clip_.Combine(&shape, mode);
}

Status Graphics::SetClip(const GraphicsPath* path, CombineMode mode) {
  if (!path) return SetStatus(InvalidParameter);
  // The transform is applied to a copy, leaving the caller's path untouched. Converting now is
  // what ties the clip to device pixels.
  GraphicsPath device(*path);
  device.Transform(&transform_);
  Region r(&device);
  return CombineClip(r, mode);
}

Status Graphics::SetClip(const RectF& rect, CombineMode mode) {
  // A rectangle without area is no error: it takes part as the empty region. With Replace the clip
  // becomes empty, Begin then returns null and drawing calls succeed without touching a pixel.
  if (rect.Width <= 0 || rect.Height <= 0) {
    Region none;
    none.MakeEmpty();
    return CombineClip(none, mode);
  }
  GraphicsPath p;
  p.AddRectangle(rect);
  return SetClip(&p, mode);
}

Status Graphics::SetClip(const Rect& rect, CombineMode mode) {
  return SetClip(RectF((REAL)rect.X, (REAL)rect.Y, (REAL)rect.Width, (REAL)rect.Height), mode);
}

Status Graphics::SetClip(const Region* region, CombineMode mode) {
  if (!region) return SetStatus(InvalidParameter);
  Region device;
  // Transform works on the paths in place, so the region is copied first to keep the caller's own
  // unchanged. The combine steps carry shapes too and need the same conversion as the plain paths.
  CopyRegion(device, *region);
  for (auto* p : device.paths_) p->Transform(&transform_);
  for (auto& c : device.combined_) c.second->Transform(&transform_);
  return CombineClip(device, mode);
}

// A GDI region is in device pixels already.
Status Graphics::SetClip(HRGN hRgn, CombineMode mode) {
  Region r(hRgn);
  if (r.GetLastStatus() != Ok) return SetStatus(r.GetLastStatus());
  return CombineClip(r, mode);
}

// The other clip is taken over in device pixels as it stands; neither Graphics' world transform is
// applied to it.
Status Graphics::SetClip(const Graphics* g, CombineMode mode) {
  if (!g) return SetStatus(InvalidParameter);
  return CombineClip(g->clip_, mode);
}

Status Graphics::IntersectClip(const RectF& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Rect& rect) { return SetClip(rect, CombineModeIntersect); }
Status Graphics::IntersectClip(const Region* region) { return SetClip(region, CombineModeIntersect); }
Status Graphics::ResetClip() { return clip_.MakeInfinite(); }

Status Graphics::TranslateClip(REAL dx, REAL dy) {
  // The clip lives in device pixels, so the world offset is converted first, as a vector, without
  // the translation part. With a scale of 2 and a translation of 100, an offset of 5 moves the
  // clip by 10, not by 110.
  PointF v(dx, dy);
  transform_.TransformVectors(&v, 1);
  return clip_.Translate(v.X, v.Y);
}

Status Graphics::GetClipBounds(RectF* rect) const {
  if (!rect) return SetStatus(InvalidParameter);
  // Starts from everything and narrows the box by the bounds of one path after another. A span of
  // 0..100 met by 60..150 becomes 60..100, and boxes that do not overlap give an empty rectangle.
  RectF b(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f);
  if (clip_.empty_) b = RectF();
  for (auto* p : clip_.paths_) {
    RectF q;
    p->GetBounds(&q);
    REAL x0 = std::max(b.X, q.X), y0 = std::max(b.Y, q.Y);
    REAL x1 = std::min(b.GetRight(), q.GetRight()), y1 = std::min(b.GetBottom(), q.GetBottom());
    b = x1 > x0 && y1 > y0 ? RectF(x0, y0, x1 - x0, y1 - y0) : RectF();
  }
  // Back into world coordinates.
  Matrix inverse = transform_;
  if (inverse.Invert() == Ok && (b.Width > 0 || b.Height > 0)) {
    // All four corners are needed, because under a rotation the extremes may come from any of
    // them. The result is an upright box in world coordinates and can be larger than the clip
    // itself.
    PointF c[4] = {PointF(b.X, b.Y), PointF(b.GetRight(), b.Y), PointF(b.X, b.GetBottom()),
                   PointF(b.GetRight(), b.GetBottom())};
    inverse.TransformPoints(c, 4);
    REAL x0 = c[0].X, y0 = c[0].Y, x1 = x0, y1 = y0;
    for (auto& q : c) x0 = std::min(x0, q.X), y0 = std::min(y0, q.Y), x1 = std::max(x1, q.X), y1 = std::max(y1, q.Y);
    b = RectF(x0, y0, x1 - x0, y1 - y0);
  }
  *rect = b;
  return Ok;
}

Status Graphics::GetClipBounds(Rect* rect) const {
  if (!rect) return SetStatus(InvalidParameter);
  RectF f;
  GetClipBounds(&f);
  // Rounds outwards so that the integer box contains the exact one: a span from 1.2 to 3.5 becomes
  // x = 1 with width 3.
  INT x = (INT)std::floor(f.X), y = (INT)std::floor(f.Y);
  *rect = Rect(x, y, (INT)std::ceil(f.GetRight()) - x, (INT)std::ceil(f.GetBottom()) - y);
  return Ok;
}

BOOL Graphics::IsClipEmpty() const { return clip_.IsEmpty(this); }

// ---------------------------------------------------------------------------------------------
// Drawing
// ---------------------------------------------------------------------------------------------

void Graphics::ApplyClip(void* context) const {
  // Begin calls this before adding the page scale and the world transform, because the clip is
  // already in device pixels. The matrix in force here holds only the device origin and the
  // half-pixel offset.
  auto* cr = static_cast<cairo_t*>(context);
  auto fillRule = [](const GraphicsPath* p) {
    return p->GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD;
  };
  if (clip_.combined_.empty()) {
    // cairo_clip narrows the clip already in force, so clipping to the paths one by one yields
    // their intersection, each under its own fill rule.
    for (auto* p : clip_.paths_) {
      cairo_new_path(cr);
      GpAppendPath(cr, *p);
      cairo_set_fill_rule(cr, fillRule(p));
      cairo_clip(cr);
    }
    cairo_new_path(cr);
    return;
  }
  // Combined regions: a whole-pixel mask over the target, clipped to as runs of pixels.
  int w = cairo_image_surface_get_width(target_->surface), h = cairo_image_surface_get_height(target_->surface);
  // mask holds the running result and shape is a scratch surface for one path at a time. Both have
  // the size of the target, so a pixel has the same position in all three.
  cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_surface_t* shape = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
  cairo_matrix_t ctm;
  cairo_get_matrix(cr, &ctm);
  // Draws one path under the same matrix as the real context, so that it covers the same pixels.
  // The scratch surface is reused, and without the clear the previous path would still be in it.
  auto draw = [&](cairo_surface_t* on, const GraphicsPath* p, cairo_operator_t op, bool clear) {
    cairo_t* m = cairo_create(on);
    cairo_set_antialias(m, CAIRO_ANTIALIAS_NONE);
    if (clear) {
      cairo_set_operator(m, CAIRO_OPERATOR_CLEAR);
      cairo_paint(m);
    }
    cairo_set_matrix(m, &ctm);
    cairo_set_operator(m, op);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    GpAppendPath(m, *p);
    cairo_set_fill_rule(m, fillRule(p));
    cairo_fill(m);
    cairo_destroy(m);
  };
  // Paints across the entire mask, not just where the shape is. The IN operator depends on this,
  // because it must also zero the mask outside the shape.
  auto combine = [&](cairo_surface_t* src, cairo_operator_t op) {
    cairo_t* m = cairo_create(mask);
    cairo_set_operator(m, op);
    cairo_set_source_surface(m, src, 0, 0);
    cairo_paint(m);
    cairo_destroy(m);
  };
  {
    // The mask starts fully set, meaning everything, so the first intersection leaves exactly the
    // first path.
    cairo_t* m = cairo_create(mask);
    cairo_set_source_rgba(m, 0, 0, 0, 1);
    cairo_paint(m);
    cairo_destroy(m);
  }
  for (auto* p : clip_.paths_) {
    draw(shape, p, CAIRO_OPERATOR_SOURCE, true);
    combine(shape, CAIRO_OPERATOR_IN);
  }
  for (const auto& c : clip_.combined_) {
    draw(shape, c.second, CAIRO_OPERATOR_SOURCE, true);
    // On pixels that are either set or clear these operators act as set operations: IN keeps what
    // is in both, OVER what is in either, DEST_OUT removes the shape. Complement wants the shape
    // without the old mask: XOR keeps pixels found in just one of the two, and IN then drops those
    // outside the shape. A pixel set in both goes to 0, one only in the shape ends as 1.
    switch (c.first) {
      case CombineModeIntersect: combine(shape, CAIRO_OPERATOR_IN); break;
      case CombineModeUnion: combine(shape, CAIRO_OPERATOR_OVER); break;
      case CombineModeXor: combine(shape, CAIRO_OPERATOR_XOR); break;
      case CombineModeExclude: combine(shape, CAIRO_OPERATOR_DEST_OUT); break;
      case CombineModeComplement: combine(shape, CAIRO_OPERATOR_XOR); combine(shape, CAIRO_OPERATOR_IN); break;
      default: break;
    }
  }
  // Cairo must finish its pending drawing before the bytes are read directly.
  cairo_surface_flush(mask);
  const BYTE* data = cairo_image_surface_get_data(mask);
  int stride = cairo_image_surface_get_stride(mask);
  // The runs below are in surface pixels, so the origin and half-pixel offset must not act on
  // them. The saved matrix is put back after the clip, since Begin goes on to build on it.
  cairo_identity_matrix(cr);
  cairo_new_path(cr);
  for (int y = 0; y < h; ++y) {
    const BYTE* row = data + (size_t)y * stride;
    for (int x = 0; x < w;) {
      if (row[x] < 128) {
        ++x;
        continue;
      }
      // Each run of set pixels in a row becomes one rectangle of height 1. A row of 0, 255, 255, 0
      // gives x0 = 1 and width 2.
      int x0 = x;
      while (x < w && row[x] >= 128) ++x;
      cairo_rectangle(cr, x0, y, x - x0, 1);
    }
  }
  cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
  // If no pixel was set, the path is empty and this clips everything away, which is right for a
  // combination that leaves nothing.
  cairo_clip(cr);
  cairo_new_path(cr);
  cairo_set_matrix(cr, &ctm);
  cairo_surface_destroy(shape);
  cairo_surface_destroy(mask);
}

// Sets up a context: DC clip, device origin, pixel offset, clip, then the world transform.
void* Graphics::Begin(double*) const {
  // Null means there is nothing to draw, and End must not be called for it. Every context that is
  // returned has to go to End, which releases it and finishes the pixels.
  if (!target_ || clip_.empty_) return nullptr;
  if (target_->shadowTop) {
    // Bring the DC's current pixels into the 32-bit copy.
    cairo_surface_flush(target_->surface);
    BYTE* data = cairo_image_surface_get_data(target_->surface);
    int stride = cairo_image_surface_get_stride(target_->surface);
    int w = cairo_image_surface_get_width(target_->surface);
    // The copy is refreshed on every call, since GDI may have drawn on the DC in between. End
    // writes back this same range of rows, so rows the clip cannot reach are neither read nor
    // written.
    for (int y = target_->rowTop; y < target_->rowBottom; ++y)
      if (target_->shadowFormat == PixelFormat24bppRGB)
        GpRowToPremultiplied(target_->shadowTop + (ptrdiff_t)y * target_->shadowPitch, PixelFormat24bppRGB,
                             data + (size_t)y * stride, w);
      else  // GDI leaves alpha 0 under its colours: the bytes are taken as they are
        std::memcpy(data + (size_t)y * stride, target_->shadowTop + (ptrdiff_t)y * target_->shadowPitch, 4 * (size_t)w);
    // Tells Cairo that the bytes were changed without its knowledge, so that it does not draw over
    // stale contents.
    cairo_surface_mark_dirty(target_->surface);
  }
  cairo_t* cr = cairo_create(target_->surface);
  // For a DC with no clip rectangles this clips to an empty path and blocks all drawing. An image
  // without rectangles skips the step and stays unrestricted.
  if (!target_->dcClip.empty() || !target_->image) {
    for (const RECT& r : target_->dcClip) cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    cairo_clip(cr);
  }
  // Cairo applies the transform added last to a point first. Seen from a point the order is
  // therefore world transform, page scale, half-pixel offset, device origin, and moving a step
  // changes where shapes land.
  cairo_translate(cr, target_->originX, target_->originY);
  bool half = pixelOffset_ == PixelOffsetModeHalf || pixelOffset_ == PixelOffsetModeHighQuality;
  if (!half) cairo_translate(cr, 0.5, 0.5);  // pixel centres sit on whole coordinates
  cairo_set_antialias(cr, CAIRO_ANTIALIAS_NONE);  // clip regions are whole pixels
  ApplyClip(cr);
  // The page scale acts on the result of the world transform: with a world translation of 10 and a
  // page scale of 2, x = 5 becomes 30.
  if (pageScale_ != 1) cairo_scale(cr, pageScale_, pageScale_);
  cairo_matrix_t m = GpCairoMatrix(transform_);
  cairo_transform(cr, &m);
  bool smooth = smoothing_ == SmoothingModeAntiAlias || smoothing_ == SmoothingModeAntiAlias8x8 ||
                smoothing_ == SmoothingModeHighQuality;
  cairo_set_antialias(cr, smooth ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
  // Source copy replaces the pixels, alpha included, instead of blending over them. End therefore
  // has to look at the same mode when it finishes an opaque surface.
  cairo_set_operator(cr, compositing_ == CompositingModeSourceCopy ? CAIRO_OPERATOR_SOURCE : CAIRO_OPERATOR_OVER);
  return cr;
}

void Graphics::End(void* context) {
  auto* cr = static_cast<cairo_t*>(context);
  // A Cairo context keeps its first error and ignores later calls, so one look at the end covers
  // the whole drawing. It has to happen before the context is destroyed.
  cairo_status_t st = cairo_status(cr);
  cairo_destroy(cr);
  cairo_surface_flush(target_->surface);
  if (st != CAIRO_STATUS_SUCCESS) SetStatus(st == CAIRO_STATUS_NO_MEMORY ? OutOfMemory : GenericError);
  if (target_->image) {
    // An image needs neither the alpha repair nor the write-back below; it is only notified after
    // its pixels were drawn on.
    target_->image->Changed();
    return;
  }
  BYTE* data = cairo_image_surface_get_data(target_->surface);
  int stride = cairo_image_surface_get_stride(target_->surface);
  int w = cairo_image_surface_get_width(target_->surface);
  if (target_->shadowTop) {
    // Source copy can store the brush's own alpha in a surface that has to stay opaque, so the
    // fourth byte of each pixel in the reachable rows is set back to 255 before the rows are
    // returned to the DC.
    if (target_->opaque && compositing_ == CompositingModeSourceCopy)
      for (int y = target_->rowTop; y < target_->rowBottom; ++y)
        for (int x = 0; x < w; ++x) data[(size_t)y * stride + 4 * x + 3] = 255;
    // The reverse of the copying in Begin, and the only point at which drawing on a copy reaches
    // the DC. Whole rows are written, and pixels outside the clip carry what Begin read from them.
    for (int y = target_->rowTop; y < target_->rowBottom; ++y)
      if (target_->shadowFormat == PixelFormat24bppRGB)
        GpRowFromPremultiplied(data + (size_t)y * stride, PixelFormat24bppRGB,
                               target_->shadowTop + (ptrdiff_t)y * target_->shadowPitch, w);
      else
        std::memcpy(target_->shadowTop + (ptrdiff_t)y * target_->shadowPitch, data + (size_t)y * stride, 4 * (size_t)w);
  } else if (target_->opaque && compositing_ == CompositingModeSourceCopy) {
    for (int y = target_->rowTop; y < target_->rowBottom; ++y)
      for (int x = 0; x < w; ++x) data[(size_t)y * stride + 4 * x + 3] = 255;
    cairo_surface_mark_dirty(target_->surface);
  }
}

// All Fill methods end here. The sequence is fixed: Begin sets up clip and transform, the brush
// becomes the source, the path is added and filled, and End publishes the pixels.
Status Graphics::FillShape(const Brush* brush, const GraphicsPath& path) {
  if (!brush) return SetStatus(InvalidParameter);
  // Without a target the recorded failure, normally the constructor's, is reported again.
  // InvalidParameter stands in if the recorded status is Ok.
  if (!target_) return SetStatus(lastResult_ == Ok ? InvalidParameter : lastResult_);
  cairo_t* cr = static_cast<cairo_t*>(Begin(nullptr));
  if (!cr) return Ok;
  // This runs with the world transform already in the context, so gradients and textures are laid
  // out in world coordinates like the path. If the brush is refused, End is still needed to
  // release the context.
  if (!SetBrush(cr, brush, interpolation_, TexelShift())) {
    End(cr);
    return SetStatus(InvalidParameter);
  }
  GpAppendPath(cr, path);
  cairo_set_fill_rule(cr, path.GetFillMode() == FillModeWinding ? CAIRO_FILL_RULE_WINDING : CAIRO_FILL_RULE_EVEN_ODD);
  cairo_fill(cr);
  End(cr);
  return Ok;
}

// The counterpart of FillShape in which all the line and outline calls end. It has the same checks
// and the same pairing of Begin and End.
Status Graphics::StrokeShape(const Pen* pen, const GraphicsPath& path) {
  if (!pen) return SetStatus(InvalidParameter);
  if (!target_) return SetStatus(lastResult_ == Ok ? InvalidParameter : lastResult_);
  cairo_t* cr = static_cast<cairo_t*>(Begin(nullptr));
  if (!cr) return Ok;
  if (!SetBrush(cr, pen->GetBrush(), interpolation_, TexelShift())) {
    End(cr);
    return SetStatus(InvalidParameter);
  }
  GpAppendPath(cr, path);
  double width = pen->GetWidth();
  // Measures one device pixel in world units, by taking a step of one pixel back through the
  // current transform. At a world scale of 4 it is 0.25, so a pen of width 0.1 or 0 is widened to
  // 0.25.
  double dx = 1, dy = 0;
  cairo_device_to_user_distance(cr, &dx, &dy);
  double onePixel = std::hypot(dx, dy);
  if (width < onePixel) width = onePixel;  // thinner pens still draw one device pixel
  cairo_set_line_width(cr, width);
  auto cap = [](LineCap c) {
    switch (c) {
      case LineCapSquare:
      case LineCapSquareAnchor: return CAIRO_LINE_CAP_SQUARE;
      case LineCapRound:
      case LineCapRoundAnchor: return CAIRO_LINE_CAP_ROUND;
      default: return CAIRO_LINE_CAP_BUTT;
    }
  };
  // Cairo has a single cap setting for both ends of a line, and the pen's start cap supplies it.
  // Cap styles the lambda does not list are drawn as flat ends.
  cairo_set_line_cap(cr, cap(pen->startCap_));
  cairo_set_line_join(cr, pen->join_ == LineJoinRound   ? CAIRO_LINE_JOIN_ROUND
                          : pen->join_ == LineJoinBevel ? CAIRO_LINE_JOIN_BEVEL
                                                        : CAIRO_LINE_JOIN_MITER);
  cairo_set_miter_limit(cr, pen->miterLimit_);
  if (!pen->dashPattern_.empty()) {
    std::vector<double> d;
    // Dash lengths are stored as multiples of the pen width while Cairo wants them in user units.
    // A pattern of 3, 1 with width 2 gives 6 drawn and 2 skipped. The widened width is used, so
    // dashes of very thin pens grow along with the line.
    for (REAL v : pen->dashPattern_) d.push_back(v * width);
    cairo_set_dash(cr, d.data(), (int)d.size(), pen->dashOffset_ * width);
  }
  cairo_stroke(cr);
  End(cr);
  return Ok;
}

Status Graphics::Clear(const Color& color) {
  if (!target_) return SetStatus(lastResult_ == Ok ? InvalidParameter : lastResult_);
  cairo_t* cr = static_cast<cairo_t*>(Begin(nullptr));
  if (!cr) return Ok;
  // Replaces whatever operator Begin chose, so the colour is stored with its alpha instead of
  // being blended. The paint still respects the DC's clip and the clip of this Graphics.
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  SetColour(cr, color.GetValue());
  cairo_paint(cr);
  // End reads compositing_ to decide on the alpha repair, so the temporary value must stay in
  // place until End has returned.
  CompositingMode saved = compositing_;
  compositing_ = CompositingModeSourceCopy;  // keeps opaque surfaces opaque
  End(cr);
  compositing_ = saved;
  return Ok;
}

Status Graphics::FillRectangle(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
  GraphicsPath p;
  p.AddRectangle(RectF(x, y, w, h));
  return FillShape(brush, p);
}
Status Graphics::FillRectangle(const Brush* b, const RectF& r) { return FillRectangle(b, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillRectangle(const Brush* b, const Rect& r) {
  return FillRectangle(b, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status Graphics::FillRectangle(const Brush* b, INT x, INT y, INT w, INT h) {
  return FillRectangle(b, (REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status Graphics::FillRectangles(const Brush* brush, const RectF* rects, INT count) {
  if (!rects || count <= 0) return SetStatus(InvalidParameter);
  // With the winding rule, an area shared by two rectangles stays filled, whereas the alternate
  // rule would leave a hole there. As all of them form one path, a translucent brush also colours
  // the shared area just once.
  GraphicsPath p(FillModeWinding);
  p.AddRectangles(rects, count);
  return FillShape(brush, p);
}

Status Graphics::FillRectangles(const Brush* brush, const Rect* rects, INT count) {
  if (!rects || count <= 0) return SetStatus(InvalidParameter);
  GraphicsPath p(FillModeWinding);
  p.AddRectangles(rects, count);
  return FillShape(brush, p);
}

Status Graphics::FillPolygon(const Brush* brush, const PointF* points, INT count, FillMode mode) {
  if (!points || count < 0) return SetStatus(InvalidParameter);
  // Fewer than three points enclose no area, so there is nothing to fill and that counts as
  // success. A null array or a negative count is still an error.
  if (count < 3) return Ok;
  GraphicsPath p(mode);
  p.AddPolygon(points, count);
  return FillShape(brush, p);
}
Status Graphics::FillPolygon(const Brush* brush, const Point* points, INT count, FillMode mode) {
  if (!points || count < 0) return SetStatus(InvalidParameter);
  if (count < 3) return Ok;
  GraphicsPath p(mode);
  p.AddPolygon(points, count);
  return FillShape(brush, p);
}
// Without an explicit mode the alternate rule applies, so an outline that crosses itself, such as
// a five-pointed star drawn in one stroke, keeps its centre unfilled.
Status Graphics::FillPolygon(const Brush* b, const PointF* p, INT n) { return FillPolygon(b, p, n, FillModeAlternate); }
Status Graphics::FillPolygon(const Brush* b, const Point* p, INT n) { return FillPolygon(b, p, n, FillModeAlternate); }

Status Graphics::FillEllipse(const Brush* brush, REAL x, REAL y, REAL w, REAL h) {
  GraphicsPath p;
  p.AddEllipse(x, y, w, h);
  return FillShape(brush, p);
}
Status Graphics::FillEllipse(const Brush* b, const RectF& r) { return FillEllipse(b, r.X, r.Y, r.Width, r.Height); }
Status Graphics::FillEllipse(const Brush* b, const Rect& r) {
  return FillEllipse(b, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status Graphics::FillEllipse(const Brush* b, INT x, INT y, INT w, INT h) {
  return FillEllipse(b, (REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status Graphics::FillPie(const Brush* brush, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GraphicsPath p;
  if (p.AddPie(x, y, w, h, start, sweep) != Ok) return SetStatus(InvalidParameter);
  return FillShape(brush, p);
}
Status Graphics::FillPie(const Brush* b, const RectF& r, REAL s, REAL w) {
  return FillPie(b, r.X, r.Y, r.Width, r.Height, s, w);
}
Status Graphics::FillPie(const Brush* b, const Rect& r, REAL s, REAL w) {
  return FillPie(b, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height, s, w);
}
Status Graphics::FillPie(const Brush* b, INT x, INT y, INT w, INT h, REAL s, REAL sw) {
  return FillPie(b, (REAL)x, (REAL)y, (REAL)w, (REAL)h, s, sw);
}

Status Graphics::FillPath(const Brush* brush, const GraphicsPath* path) {
  if (!path) return SetStatus(InvalidParameter);
  return FillShape(brush, *path);
}

Status Graphics::FillRegion(const Brush* brush, const Region* region) {
  if (!region) return SetStatus(InvalidParameter);
  if (region->empty_) return Ok;
  // Filled as a clip of its paths over everything.
  GraphicsState s = Save();
  Matrix world = transform_;
  // This has to come before the transform is reset, because SetClip uses the world transform to
  // bring the region to device pixels. Afterwards the huge rectangle is filled and only the clip
  // gives it its shape.
  SetClip(region, CombineModeIntersect);
  ResetTransform();
  GraphicsPath all;
  all.AddRectangle(RectF(-4194304.0f, -4194304.0f, 8388608.0f, 8388608.0f));
  Status st = FillShape(brush, all);
  Restore(s);
  transform_ = world;
  return st;
}

Status Graphics::DrawLine(const Pen* pen, REAL x1, REAL y1, REAL x2, REAL y2) {
  GraphicsPath p;
  p.AddLine(x1, y1, x2, y2);
  return StrokeShape(pen, p);
}
Status Graphics::DrawLine(const Pen* pen, const PointF& a, const PointF& b) { return DrawLine(pen, a.X, a.Y, b.X, b.Y); }
Status Graphics::DrawLine(const Pen* pen, INT x1, INT y1, INT x2, INT y2) {
  return DrawLine(pen, (REAL)x1, (REAL)y1, (REAL)x2, (REAL)y2);
}
Status Graphics::DrawLine(const Pen* pen, const Point& a, const Point& b) {
  return DrawLine(pen, (REAL)a.X, (REAL)a.Y, (REAL)b.X, (REAL)b.Y);
}

Status Graphics::DrawLines(const Pen* pen, const PointF* points, INT count) {
  // A line needs two points, and fewer is an error here, unlike the polygon fills, which accept
  // too few points and draw nothing.
  if (!points || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath p;
  p.AddLines(points, count);
  return StrokeShape(pen, p);
}
Status Graphics::DrawLines(const Pen* pen, const Point* points, INT count) {
  if (!points || count < 2) return SetStatus(InvalidParameter);
  GraphicsPath p;
  p.AddLines(points, count);
  return StrokeShape(pen, p);
}

Status Graphics::DrawRectangle(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
  GraphicsPath p;
  p.AddRectangle(RectF(x, y, w, h));
  return StrokeShape(pen, p);
}
Status Graphics::DrawRectangle(const Pen* pen, const RectF& r) { return DrawRectangle(pen, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawRectangle(const Pen* pen, const Rect& r) {
  return DrawRectangle(pen, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status Graphics::DrawRectangle(const Pen* pen, INT x, INT y, INT w, INT h) {
  return DrawRectangle(pen, (REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status Graphics::DrawPolygon(const Pen* pen, const PointF* points, INT count) {
  GraphicsPath p;
  // The array and the count are not checked here; the status of AddPolygon decides whether the
  // outline is drawn.
  if (p.AddPolygon(points, count) != Ok) return SetStatus(InvalidParameter);
  return StrokeShape(pen, p);
}
Status Graphics::DrawPolygon(const Pen* pen, const Point* points, INT count) {
  GraphicsPath p;
  if (p.AddPolygon(points, count) != Ok) return SetStatus(InvalidParameter);
  return StrokeShape(pen, p);
}

Status Graphics::DrawEllipse(const Pen* pen, REAL x, REAL y, REAL w, REAL h) {
  GraphicsPath p;
  p.AddEllipse(x, y, w, h);
  return StrokeShape(pen, p);
}
Status Graphics::DrawEllipse(const Pen* pen, const RectF& r) { return DrawEllipse(pen, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawEllipse(const Pen* pen, const Rect& r) {
  return DrawEllipse(pen, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status Graphics::DrawEllipse(const Pen* pen, INT x, INT y, INT w, INT h) {
  return DrawEllipse(pen, (REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status Graphics::DrawArc(const Pen* pen, REAL x, REAL y, REAL w, REAL h, REAL start, REAL sweep) {
  GraphicsPath p;
  // The status of AddArc decides here as well, so an arc the path cannot take is reported and
  // nothing is stroked.
  if (p.AddArc(x, y, w, h, start, sweep) != Ok) return SetStatus(InvalidParameter);
  return StrokeShape(pen, p);
}
Status Graphics::DrawArc(const Pen* pen, const RectF& r, REAL s, REAL w) {
  return DrawArc(pen, r.X, r.Y, r.Width, r.Height, s, w);
}
Status Graphics::DrawArc(const Pen* pen, const Rect& r, REAL s, REAL w) {
  return DrawArc(pen, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height, s, w);
}
Status Graphics::DrawArc(const Pen* pen, INT x, INT y, INT w, INT h, REAL s, REAL sw) {
  return DrawArc(pen, (REAL)x, (REAL)y, (REAL)w, (REAL)h, s, sw);
}

Status Graphics::DrawPie(const Pen* pen, const RectF& r, REAL s, REAL w) {
  GraphicsPath p;
  if (p.AddPie(r, s, w) != Ok) return SetStatus(InvalidParameter);
  return StrokeShape(pen, p);
}
Status Graphics::DrawPie(const Pen* pen, const Rect& r, REAL s, REAL w) {
  return DrawPie(pen, RectF((REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height), s, w);
}
Status Graphics::DrawPie(const Pen* pen, INT x, INT y, INT w, INT h, REAL s, REAL sw) {
  return DrawPie(pen, RectF((REAL)x, (REAL)y, (REAL)w, (REAL)h), s, sw);
}

Status Graphics::DrawBezier(const Pen* pen, const PointF& a, const PointF& b, const PointF& c, const PointF& d) {
  GraphicsPath p;
  p.AddBezier(a, b, c, d);
  return StrokeShape(pen, p);
}

Status Graphics::DrawPath(const Pen* pen, const GraphicsPath* path) {
  if (!path) return SetStatus(InvalidParameter);
  return StrokeShape(pen, *path);
}

// ---------------------------------------------------------------------------------------------
// Images
// ---------------------------------------------------------------------------------------------

namespace {

// A copy of part of the image with the attributes' colour key and colour matrix applied.
cairo_surface_t* AttributedCopy(GpSurface* s, int x0, int y0, int w, int h, const ImageAttributes* a) {
  cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
  // A failed surface is returned as it is. The caller releases it like a good one, and its error
  // passes through the pattern into the context, where End picks it up.
  if (cairo_surface_status(out) != CAIRO_STATUS_SUCCESS) return out;
  BYTE* dst = cairo_image_surface_get_data(out);
  int stride = cairo_image_surface_get_stride(out);
  std::vector<BYTE> row(4 * (size_t)w);
  for (int y = 0; y < h; ++y) {
    // Coordinates outside the image are pulled to the nearest edge pixel. For an image 10 wide
    // with x0 = -2 and w = 14, the columns -2 and -1 read column 0, and 10 and 11 read column 9.
    int sy = std::clamp(y0 + y, 0, s->height - 1);
    std::vector<BYTE> src(4 * (size_t)w);
    for (int x = 0; x < w; ++x) {
      int sx = std::clamp(x0 + x, 0, s->width - 1);
      std::memcpy(&src[4 * x], s->Data() + (size_t)sy * s->Stride() + 4 * (size_t)sx, 4);
    }
    // The key and the matrix are defined on plain colours, so the row is converted out of
    // premultiplied form first and back again after the changes.
    GpRowFromPremultiplied(src.data(), PixelFormat32bppARGB, row.data(), w);
    for (int x = 0; x < w; ++x) {
      BYTE* p = &row[4 * x];
      if (a->hasKey) {
        auto in = [&](int shift, int i) {
          // Bounds are inclusive and alpha is not compared. With a low key of 0xF0F0F0 and a high
          // key of 0xFFFFFF, a pixel with 0xF8 in all three colours is cleared, while one whose
          // blue is 0xE0 stays. The bytes lie as blue, green, red, alpha, hence shift 16 going
          // with index 2.
          int lo = (a->keyLow >> shift) & 0xff, hi = (a->keyHigh >> shift) & 0xff;
          return p[i] >= lo && p[i] <= hi;
        };
        if (in(16, 2) && in(8, 1) && in(0, 0)) {
          // A keyed pixel becomes fully transparent and skips the matrix, which could otherwise
          // give it colour or alpha again.
          std::memset(p, 0, 4);
          continue;
        }
      }
      if (a->hasMatrix) {
        double in[4] = {p[2] / 255.0, p[1] / 255.0, p[0] / 255.0, p[3] / 255.0}, o[4];
        for (int c = 0; c < 4; ++c) {
          // The pixel is a row vector of red, green, blue, alpha and a constant 1, so row 4 of the
          // matrix is a plain offset added to each channel. With 0.5 at m[3][3] and the rest as in
          // an identity matrix, alpha 255 becomes 127.5 and is rounded to 128.
          double v = a->matrix.m[4][c];
          for (int k = 0; k < 4; ++k) v += in[k] * a->matrix.m[k][c];
          // Offsets and large factors can leave the 0 to 1 range, and without the clamp the
          // conversion to a byte below would wrap round.
          o[c] = std::clamp(v, 0.0, 1.0);
        }
        p[2] = (BYTE)std::lround(o[0] * 255), p[1] = (BYTE)std::lround(o[1] * 255);
        p[0] = (BYTE)std::lround(o[2] * 255), p[3] = (BYTE)std::lround(o[3] * 255);
      }
    }
    GpRowToPremultiplied(row.data(), PixelFormat32bppARGB, dst + (size_t)y * stride, w);
  }
  cairo_surface_mark_dirty(out);
  return out;
}

}  // namespace

Status Graphics::DrawImageImpl(Image* image, const RectF& dst, const RectF& src, const ImageAttributes* attributes) {
  if (!image || !image->Surface()) return SetStatus(InvalidParameter);
  if (!target_) return SetStatus(lastResult_ == Ok ? InvalidParameter : lastResult_);
  // Besides having nothing to show, a destination without width or height would cause a division
  // by zero in the scale below.
  if (src.Width == 0 || src.Height == 0 || dst.Width == 0 || dst.Height == 0) return Ok;
  GpSurface* s = image->Surface();
  cairo_t* cr = static_cast<cairo_t*>(Begin(nullptr));
  if (!cr) return Ok;
  cairo_surface_t* source = nullptr;
  double sx = src.X, sy = src.Y;
  if (attributes && (attributes->hasKey || attributes->hasMatrix)) {
    // The copy covers whole pixels, so the source rectangle is rounded outwards. The copy begins
    // at x0, and the sampling start moves by the same amount: src.X = 2.5 gives x0 = 2 and sx =
    // 0.5.
    int x0 = (int)std::floor(src.X), y0 = (int)std::floor(src.Y);
    int x1 = (int)std::ceil(src.GetRight()), y1 = (int)std::ceil(src.GetBottom());
    source = AttributedCopy(s, x0, y0, std::max(1, x1 - x0), std::max(1, y1 - y0), attributes);
    sx -= x0, sy -= y0;
  } else {
    // Taking a reference lets both branches finish with the same destroy call.
    source = cairo_surface_reference(s->surface);
  }
  cairo_pattern_t* p = cairo_pattern_create_for_surface(source);
  // Edges repeat their pixels so a scaled image does not fade out at its border.
  cairo_pattern_set_extend(p, CAIRO_EXTEND_PAD);
  // Nearest neighbour must show hard pixels, the two high quality modes ask for Cairo's best
  // filter, and the remaining modes share the middle setting.
  cairo_filter_t filter = CAIRO_FILTER_GOOD;
  if (interpolation_ == InterpolationModeNearestNeighbor) filter = CAIRO_FILTER_NEAREST;
  else if (interpolation_ == InterpolationModeHighQualityBicubic || interpolation_ == InterpolationModeHighQuality)
    filter = CAIRO_FILTER_BEST;
  cairo_pattern_set_filter(p, filter);
  cairo_matrix_t m;
  // Maps a destination point to a source pixel; the last call acts first: subtract dst, scale, add
  // the source start. With src 100 wide from 0 and dst 50 wide from 10, x = 35 becomes 25 and then
  // 50. A negative destination width mirrors the image: from 50 with width -10, x = 50 samples the
  // source start and x = 40 its end.
  cairo_matrix_init_translate(&m, sx, sy);
  cairo_matrix_scale(&m, src.Width / dst.Width, src.Height / dst.Height);
  cairo_matrix_translate(&m, -dst.X, -dst.Y);
  cairo_pattern_set_matrix(p, &m);
  // Whole-pixel images are placed on the pixel grid (their pixels cover [x, x + 1)).
  bool half = pixelOffset_ == PixelOffsetModeHalf || pixelOffset_ == PixelOffsetModeHighQuality;
  if (!half) {
    // Takes back the half pixel that Begin added. The shift is placed outside the existing matrix,
    // so it is exactly half a device pixel whatever the world scale. The clip was set earlier and
    // does not move.
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_identity_matrix(cr);
    cairo_translate(cr, -0.5, -0.5);
    cairo_transform(cr, &ctm);
  }
  cairo_set_source(cr, p);  // the pattern takes the user space current here
  cairo_rectangle(cr, dst.X, dst.Y, dst.Width, dst.Height);
  cairo_fill(cr);
  // The context holds its own reference to the pattern, and the pattern one to the surface, so the
  // local references can go before End.
  cairo_pattern_destroy(p);
  cairo_surface_destroy(source);
  End(cr);
  return Ok;
}

// One image pixel takes one world unit; the image's resolution does not enter into the size.
Status Graphics::DrawImage(Image* image, REAL x, REAL y) {
  if (!image) return SetStatus(InvalidParameter);
  REAL w = (REAL)image->GetWidth(), h = (REAL)image->GetHeight();
  return DrawImageImpl(image, RectF(x, y, w, h), RectF(0, 0, w, h), nullptr);
}
Status Graphics::DrawImage(Image* image, const PointF& p) { return DrawImage(image, p.X, p.Y); }
Status Graphics::DrawImage(Image* image, const Point& p) { return DrawImage(image, (REAL)p.X, (REAL)p.Y); }
Status Graphics::DrawImage(Image* image, INT x, INT y) { return DrawImage(image, (REAL)x, (REAL)y); }

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL w, REAL h) {
  if (!image) return SetStatus(InvalidParameter);
  return DrawImageImpl(image, RectF(x, y, w, h), RectF(0, 0, (REAL)image->GetWidth(), (REAL)image->GetHeight()),
                       nullptr);
}
Status Graphics::DrawImage(Image* image, const RectF& r) { return DrawImage(image, r.X, r.Y, r.Width, r.Height); }
Status Graphics::DrawImage(Image* image, const Rect& r) {
  return DrawImage(image, (REAL)r.X, (REAL)r.Y, (REAL)r.Width, (REAL)r.Height);
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT w, INT h) {
  return DrawImage(image, (REAL)x, (REAL)y, (REAL)w, (REAL)h);
}

Status Graphics::DrawImage(Image* image, REAL x, REAL y, REAL srcx, REAL srcy, REAL srcw, REAL srch, Unit unit) {
  // The source rectangle is passed on as pixel coordinates, so any other unit is refused rather
  // than drawn from the wrong place.
  if (unit != UnitPixel) return Unsupported("DrawImage source unit", unit);
  // The destination takes its size from the source rectangle, so this form crops but does not
  // scale beyond the page and world transforms.
  return DrawImageImpl(image, RectF(x, y, srcw, srch), RectF(srcx, srcy, srcw, srch), nullptr);
}
Status Graphics::DrawImage(Image* image, INT x, INT y, INT srcx, INT srcy, INT srcw, INT srch, Unit unit) {
  return DrawImage(image, (REAL)x, (REAL)y, (REAL)srcx, (REAL)srcy, (REAL)srcw, (REAL)srch, unit);
}

// The last two pointers are accepted for the sake of the signature and ignored. The integer form
// and the two-rectangle form below both pass through here and so share the unit check.
Status Graphics::DrawImage(Image* image, const RectF& dst, REAL srcx, REAL srcy, REAL srcw, REAL srch, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  if (unit != UnitPixel) return Unsupported("DrawImage source unit", unit);
  return DrawImageImpl(image, dst, RectF(srcx, srcy, srcw, srch), attributes);
}
Status Graphics::DrawImage(Image* image, const Rect& dst, INT srcx, INT srcy, INT srcw, INT srch, Unit unit,
                           const ImageAttributes* attributes, void*, void*) {
  return DrawImage(image, RectF((REAL)dst.X, (REAL)dst.Y, (REAL)dst.Width, (REAL)dst.Height), (REAL)srcx, (REAL)srcy,
                   (REAL)srcw, (REAL)srch, unit, attributes);
}
Status Graphics::DrawImage(Image* image, const RectF& dst, const RectF& src, Unit unit,
                           const ImageAttributes* attributes) {
  return DrawImage(image, dst, src.X, src.Y, src.Width, src.Height, unit, attributes);
}

}  // namespace Gdiplus
