// Regions (intersections of paths, or a GDI region's rectangles) and image attributes.
#include <algorithm>
#include <cmath>

#include "GdipPrivate.h"

namespace Gdiplus {

// ---------------------------------------------------------------------------------------------
// Region: an intersection of paths
// ---------------------------------------------------------------------------------------------

Region::Region() {}
// A fresh region is infinite, so intersecting it with the rectangle leaves exactly that rectangle.
Region::Region(const RectF& rect) { Intersect(rect); }
Region::Region(const Rect& rect) { Intersect(rect); }
Region::Region(const GraphicsPath* path) {
  if (!path) lastResult_ = InvalidParameter;
  else Intersect(path);
}

// A GDI region becomes its rectangles.
Region::Region(HRGN hRgn) {
  // With a null buffer GetRegionData returns the byte count it needs, so this call sizes the
  // buffer and the next one fills it. Zero from either means failure and leaves the region empty.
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
  // All rectangles go into one path because the entries of paths_ are intersected: separate
  // entries would keep just their common area. A rectangle with left 10 and right 30 is added with
  // X 10 and width 20.
  auto* path = new GraphicsPath(FillModeWinding);
  for (DWORD i = 0; i < data->rdh.nCount; ++i)
    path->AddRectangle(RectF((REAL)r[i].left, (REAL)r[i].top, (REAL)(r[i].right - r[i].left),
                             (REAL)(r[i].bottom - r[i].top)));
  if (data->rdh.nCount == 0) empty_ = true;
  paths_.push_back(path);
}

// The region owns the paths in both lists; a caller's path is cloned before it is stored.
Region::~Region() {
  for (auto* p : paths_) delete p;
  for (auto& c : combined_) delete c.second;
}

// The region is the intersection of paths_, to which the entries of combined_ are then applied in
// order. An intersection may therefore join paths_ only while combined_ is empty; after that it
// has to queue behind the earlier operations.
Status Region::Combine(const GraphicsPath* path, CombineMode mode) {
  if (!path || mode < CombineModeReplace || mode > CombineModeComplement) return lastResult_ = InvalidParameter;
  if (mode == CombineModeReplace) {
    MakeInfinite();
    return Intersect(path);
  }
  if (mode == CombineModeIntersect && combined_.empty()) return Intersect(path);
  // IsVisible and GetBounds return early when empty_ is set, so the flag must be cleared before a
  // path is queued. The path without points keeps the base covering nothing; with no path there at
  // all, the base would count as infinite.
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

// The path can live on the stack because Combine stores a clone of it.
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

// Deep copy: both regions delete their own paths, so none may be shared. The order of combined_ is
// kept, since it decides the result.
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

// MakeInfinite frees the paths but also clears empty_, so the flag has to be set after it.
Status Region::MakeEmpty() {
  MakeInfinite();
  empty_ = true;
  return Ok;
}

// A zero or negative width or height makes the region empty, and further intersections leave it
// so.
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
  // Operations such as union cannot be replayed as a series of intersections, so the call is
  // refused before this region is touched.
  if (!region->combined_.empty()) {
    GpTrace("Region::Intersect with a combined region not implemented");
    return lastResult_ = NotImplemented;
  }
  if (region->empty_) return MakeEmpty();
  // Intersecting with each path in turn is intersecting with their intersection.
  for (auto* p : region->paths_) Intersect(p);
  return Ok;
}

// Moves the stored paths in place. An infinite region has none and stays infinite.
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
  // Narrows b to the overlap of the bounding boxes: X ranges 0 to 10 and 5 to 20 leave 5 to 10,
  // and a third box starting at 10 then gives TRUE. The first pass compares a box with itself,
  // which catches one of zero width or height. Shapes that miss each other inside overlapping
  // boxes still give FALSE.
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
  // The order matters: each step works on the answer left by the steps before it.
  for (auto& c : combined_) {
    bool q = c.second->IsVisible(x, y, g);
    switch (c.first) {
      case CombineModeIntersect: in = in && q; break;
      case CombineModeUnion: in = in || q; break;
      case CombineModeXor: in = in != q; break;
      case CombineModeExclude: in = in && !q; break;
      // The mirror of Exclude: the new path without the area so far. A point inside both fails
      // either way; a point in the new path alone passes here and fails under Exclude.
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

// One matrix is held whatever the flags and adjust type, so the last call wins.
Status ImageAttributes::SetColorMatrix(const ColorMatrix* colorMatrix, ColorMatrixFlags, ColorAdjustType) {
  if (!colorMatrix) return InvalidParameter;
  matrix = *colorMatrix;
  hasMatrix = true;
  return Ok;
}

// Clearing drops the flag and leaves the old values in matrix, so hasMatrix must be tested before
// matrix is used.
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

// Puts back the state of a new object, so the matrix, colour key and wrap settings go together,
// whatever the adjust type.
Status ImageAttributes::Reset(ColorAdjustType) {
  *this = ImageAttributes();
  return Ok;
}

}  // namespace Gdiplus
