// Regions as banded rectangle lists, their set operations, and DC clipping.
#include <algorithm>
#include <cmath>
#include <cstring>

#include "GdiPrivate.h"
#include "GdiShapes.h"

// Stores a region as rectangles sorted into horizontal bands and builds GDI region handles and DC
// clipping on that list. Combine cuts its two operands into strips at their tops and bottoms,
// merges the x spans of a strip and passes the result to AppendBand, which needs strips from top
// to bottom. The handle functions look up a shared object and work on its m_region. The clip
// functions edit the clip in the DC's state, which is relative to the DC's origin, and must call
// InvalidateClip before they read dc.Clip(), which is in target pixels.
typedef std::vector<std::pair<int, int>> Spans;

namespace {

// Takes the region by value, so a caller's temporary is moved into the new shared object rather
// than copied.
HRGN Register(CRegion r) {
  auto obj = std::make_shared<CGdiRegion>();
  obj->m_region = std::move(r);
  return static_cast<HRGN>(GdiRegisterObject(obj));
}

// Sorts the corners so that left <= right and top <= bottom: (10, 20, 0, 5) becomes (0, 5, 10,
// 20).
RECT Normal(int x1, int y1, int x2, int y2) {
  RECT r = {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
  return r;
}

// The spans of the band of `r` that covers row y (rects are banded, so at most one band).
void SpansAt(const std::vector<RECT>& rects, int y, Spans& out) {
  out.clear();
  for (const RECT& r : rects) {
    // The list is ordered by top, so the first rectangle that starts below y ends the search.
    if (r.top > y) break;
    if (y < r.bottom) out.emplace_back(r.left, r.right);
  }
}

// RGN_COPY falls to the default and keeps a, though Combine has already returned for that mode.
bool Inside(bool a, bool b, int mode) {
  switch (mode) {
    case RGN_AND: return a && b;
    case RGN_OR: return a || b;
    case RGN_XOR: return a != b;
    case RGN_DIFF: return a && !b;
    default: return a;
  }
}

// Sweeps the intervals between neighbouring edges of both lists. With a = [0,10), b = [5,15) and
// RGN_XOR the edges are 0, 5, 10, 15 and the result is [0,5) and [10,15). Both inputs must be
// sorted and disjoint, because the two indexes move only forward.
void CombineSpans(const Spans& a, const Spans& b, int mode, Spans& out) {
  out.clear();
  std::vector<int> xs;
  xs.reserve((a.size() + b.size()) * 2);
  for (auto& s : a) xs.insert(xs.end(), {s.first, s.second});
  for (auto& s : b) xs.insert(xs.end(), {s.first, s.second});
  std::sort(xs.begin(), xs.end());
  xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
  size_t ia = 0, ib = 0;
  // Written as i + 1 < size so that an empty edge list does not wrap the unsigned size.
  for (size_t i = 0; i + 1 < xs.size(); ++i) {
    int x = xs[i];
    while (ia < a.size() && a[ia].second <= x) ++ia;
    while (ib < b.size() && b[ib].second <= x) ++ib;
    // The skipping above leaves the first span that ends right of x, so testing its start is
    // enough. No edge lies inside the interval, so the answer at x holds up to xs[i + 1].
    bool inA = ia < a.size() && a[ia].first <= x;
    bool inB = ib < b.size() && b[ib].first <= x;
    if (!Inside(inA, inB, mode)) continue;
    // Joins touching results, so the OR of [0,5) and [5,9) is one span [0,9). AppendBand and
    // operator== compare spans one by one and depend on this merged form.
    if (!out.empty() && out.back().second == x)
      out.back().second = xs[i + 1];
    else
      out.emplace_back(x, xs[i + 1]);
  }
}

}  // namespace

// ---- CRegion ----------------------------------------------------------------------------------

void CRegion::SetRect(const RECT& r) {
  m_rects.clear();
  // Rectangles are half-open; one without area is not stored, which leaves the region empty.
  if (r.left < r.right && r.top < r.bottom) m_rects.push_back(r);
}

RECT CRegion::Box() const {
  RECT b = {0, 0, 0, 0};
  if (m_rects.empty()) return b;
  b = m_rects.front();
  // The top needs no minimum, since the first rectangle of the ordered list has the smallest one.
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool CRegion::Contains(int x, int y) const {
  for (const RECT& r : m_rects) {
    if (r.top > y) return false;
    if (y < r.bottom && x >= r.left && x < r.right) return true;
  }
  return false;
}

// Edges that merely touch do not count as overlap. The query must have left < right and top <
// bottom, which is why RectInRegion normalises its argument first.
bool CRegion::Intersects(const RECT& q) const {
  for (const RECT& r : m_rects) {
    if (r.top >= q.bottom) return false;
    if (r.bottom > q.top && r.left < q.right && r.right > q.left) return true;
  }
  return false;
}

// Moving each rectangle by the same amount keeps the order and the banding, so nothing has to be
// rebuilt.
void CRegion::Offset(int dx, int dy) {
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

// Compares the lists, not the areas. That works because equal areas have equal lists once
// AppendBand has joined equal bands and CombineSpans has joined touching spans.
bool CRegion::operator==(const CRegion& o) const {
  if (m_rects.size() != o.m_rects.size()) return false;
  for (size_t i = 0; i < m_rects.size(); ++i)
    if (std::memcmp(&m_rects[i], &o.m_rects[i], sizeof(RECT)) != 0) return false;
  return true;
}

// Bands must be appended from top to bottom, with spans sorted and disjoint. A band without spans
// or height adds nothing and leaves a gap.
void CRegion::AppendBand(int top, int bottom, const Spans& spans) {
  if (spans.empty() || top >= bottom) return;
  // Extend the previous band when it ends here with the same spans.
  size_t n = spans.size();
  if (m_rects.size() >= n) {
    size_t start = m_rects.size() - n;
    const RECT& first = m_rects[start];
    // The last n rectangles must be a whole band that ends at top. If the last band has three
    // spans and the new one two, the rectangle before start shares the same top, and extending
    // only the tail would break the banding.
    bool same = first.bottom == top && (start == 0 || m_rects[start - 1].top != first.top);
    for (size_t i = 0; same && i < n; ++i) {
      const RECT& r = m_rects[start + i];
      same = r.top == first.top && r.bottom == top && r.left == spans[i].first && r.right == spans[i].second;
    }
    if (same) {
      // Rows 0-1 and 1-2 with the same span [3,8) end up as one rectangle (3, 0, 8, 2), which
      // keeps regions built row by row small.
      for (size_t i = 0; i < n; ++i) m_rects[start + i].bottom = bottom;
      return;
    }
  }
  for (auto& s : spans) m_rects.push_back(RECT{s.first, top, s.second, bottom});
}

CRegion CRegion::Combine(const CRegion& a, const CRegion& b, int mode) {
  if (mode == RGN_COPY) return a;
  if (mode == RGN_AND && (a.Empty() || b.Empty())) return CRegion();
  if (b.Empty() && mode != RGN_AND) return a;
  // RGN_DIFF with an empty a is not shortcut here; the loop below finds no row inside a and
  // returns an empty region.
  if (a.Empty() && (mode == RGN_OR || mode == RGN_XOR)) return b;
  std::vector<int> ys;
  for (auto& r : a.m_rects) ys.insert(ys.end(), {(int)r.top, (int)r.bottom});
  for (auto& r : b.m_rects) ys.insert(ys.end(), {(int)r.top, (int)r.bottom});
  std::sort(ys.begin(), ys.end());
  ys.erase(std::unique(ys.begin(), ys.end()), ys.end());
  CRegion out;
  Spans sa, sb, sr;
  // No rectangle starts or ends between two neighbouring ys, so the row at ys[i] stands for the
  // whole strip. Operands covering rows 0-10 and 5-15 give the strips 0-5, 5-10 and 10-15.
  for (size_t i = 0; i + 1 < ys.size(); ++i) {
    SpansAt(a.m_rects, ys[i], sa);
    SpansAt(b.m_rects, ys[i], sb);
    CombineSpans(sa, sb, mode, sr);
    out.AppendBand(ys[i], ys[i + 1], sr);
  }
  return out;
}

// The mask has one byte per pixel, and any non-zero byte is inside. With x0 = 10 the row 0 1 1 0 1
// gives the spans [11,13) and [14,15).
CRegion CRegion::FromMask(const BYTE* mask, int stride, int width, int height, int x0, int y0) {
  CRegion out;
  Spans spans;
  for (int y = 0; y < height; ++y) {
    const BYTE* row = mask + (size_t)y * stride;
    spans.clear();
    for (int x = 0; x < width;) {
      if (!row[x]) {
        ++x;
        continue;
      }
      int s = x;
      while (x < width && row[x]) ++x;
      spans.emplace_back(x0 + s, x0 + x);
    }
    out.AppendBand(y0 + y, y0 + y + 1, spans);
  }
  return out;
}

// The shared pointer keeps the object alive while the caller works on it; callers must test it for
// null.
std::shared_ptr<CGdiRegion> GdiRegionOf(HRGN h) { return GdiLookup<CGdiRegion>(h); }

// ---- region objects ---------------------------------------------------------------------------

HRGN CreateRectRgn(int x1, int y1, int x2, int y2) { return Register(CRegion(Normal(x1, y1, x2, y2))); }

HRGN CreateRectRgnIndirect(const RECT* lprect) {
  if (!lprect) return nullptr;
  return CreateRectRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreateRoundRectRgn(int x1, int y1, int x2, int y2, int w, int h) {
  RECT r = Normal(x1, y1, x2, y2);
  return Register(GdiRoundRectRegion(r, std::abs(w), std::abs(h)));
}

// An ellipse is a rounded rectangle whose corners span all of it: a 10 by 6 box gets radii 5 and 3
// and has no straight edges left.
HRGN CreateEllipticRgn(int x1, int y1, int x2, int y2) {
  RECT r = Normal(x1, y1, x2, y2);
  return Register(GdiRoundRectRegion(r, r.right - r.left, r.bottom - r.top));
}

HRGN CreateEllipticRgnIndirect(const RECT* lprect) {
  if (!lprect) return nullptr;
  return CreateEllipticRgn(lprect->left, lprect->top, lprect->right, lprect->bottom);
}

HRGN CreatePolygonRgn(const POINT* pptl, int cPoint, int iMode) {
  // Two points pass this test but enclose no pixel centre, so they give a handle to an empty
  // region, not null.
  if (!pptl || cPoint < 2) return nullptr;
  return CreatePolyPolygonRgn(pptl, &cPoint, 1, iMode);
}

HRGN CreatePolyPolygonRgn(const POINT* pptl, const INT* pc, int cPoly, int iMode) {
  if (!pptl || !pc || cPoly <= 0 || (iMode != ALTERNATE && iMode != WINDING)) return nullptr;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = pptl;
  for (int i = 0; i < cPoly; ++i) {
    if (pc[i] < 0) return nullptr;
    // The polygons lie one after another in pptl: counts 3 and 4 use points 0-2 and 3-6. They are
    // scanned together, so the fill rule also decides where they overlap.
    polys.emplace_back(p, p + pc[i]);
    p += pc[i];
  }
  return Register(GdiPolygonRegion(polys, iMode == WINDING));
}

HRGN ExtCreateRegion(const XFORM* lpx, DWORD nCount, const RGNDATA* lpData) {
  if (!lpData || nCount < sizeof(RGNDATAHEADER) || lpData->rdh.iType != RDH_RECTANGLES) return nullptr;
  // The product is formed in size_t so that a large rectangle count cannot wrap in 32 bits and
  // slip past the size test.
  if ((size_t)nCount < sizeof(RGNDATAHEADER) + (size_t)lpData->rdh.nCount * sizeof(RECT)) return nullptr;
  const RECT* rects = reinterpret_cast<const RECT*>(lpData->Buffer);
  CRegion r;
  for (DWORD i = 0; i < lpData->rdh.nCount; ++i) {
    RECT q = rects[i];
    if (lpx) {  // translation and scaling only
      // Normal is needed because a negative scale swaps the edges: left 2 and right 5 scaled by -1
      // become -2 and -5.
      q = Normal((int)std::lround(q.left * lpx->eM11 + lpx->eDx), (int)std::lround(q.top * lpx->eM22 + lpx->eDy),
                 (int)std::lround(q.right * lpx->eM11 + lpx->eDx), (int)std::lround(q.bottom * lpx->eM22 + lpx->eDy));
    }
    // The input rectangles may overlap or come in any order; adding them one at a time with RGN_OR
    // sorts them into bands.
    r = CRegion::Combine(r, CRegion(q), RGN_OR);
  }
  return Register(std::move(r));
}

int CombineRgn(HRGN hrgnDst, HRGN hrgnSrc1, HRGN hrgnSrc2, int iMode) {
  auto dst = GdiRegionOf(hrgnDst);
  auto a = GdiRegionOf(hrgnSrc1);
  if (!dst || !a || iMode < RGN_AND || iMode > RGN_COPY) return ERROR;
  if (iMode == RGN_COPY) {
    dst->m_region = a->m_region;
  } else {
    auto b = GdiRegionOf(hrgnSrc2);
    if (!b) return ERROR;
    // Combine returns a new region before the assignment, so the destination may also be one of
    // the sources.
    dst->m_region = CRegion::Combine(a->m_region, b->m_region, iMode);
  }
  return dst->m_region.Complexity();
}

BOOL SetRectRgn(HRGN hrgn, int left, int top, int right, int bottom) {
  auto r = GdiRegionOf(hrgn);
  if (!r) return FALSE;
  r->m_region.SetRect(Normal(left, top, right, bottom));
  return TRUE;
}

int OffsetRgn(HRGN hrgn, int x, int y) {
  auto r = GdiRegionOf(hrgn);
  if (!r) return ERROR;
  r->m_region.Offset(x, y);
  return r->m_region.Complexity();
}

int GetRgnBox(HRGN hrgn, LPRECT lprc) {
  auto r = GdiRegionOf(hrgn);
  if (!r || !lprc) return ERROR;
  *lprc = r->m_region.Box();
  return r->m_region.Complexity();
}

BOOL PtInRegion(HRGN hrgn, int x, int y) {
  auto r = GdiRegionOf(hrgn);
  return r && r->m_region.Contains(x, y) ? TRUE : FALSE;
}

BOOL RectInRegion(HRGN hrgn, const RECT* lprect) {
  auto r = GdiRegionOf(hrgn);
  if (!r || !lprect) return FALSE;
  return r->m_region.Intersects(Normal(lprect->left, lprect->top, lprect->right, lprect->bottom)) ? TRUE : FALSE;
}

BOOL EqualRgn(HRGN hrgn1, HRGN hrgn2) {
  auto a = GdiRegionOf(hrgn1);
  auto b = GdiRegionOf(hrgn2);
  // ERROR is 0 in GDI, so a bad handle reads as not equal.
  if (!a || !b) return ERROR;
  return a->m_region == b->m_region ? TRUE : FALSE;
}

DWORD GetRegionData(HRGN hrgn, DWORD nCount, LPRGNDATA lpRgnData) {
  auto r = GdiRegionOf(hrgn);
  if (!r) return 0;
  const auto& rects = r->m_region.Rects();
  DWORD size = (DWORD)(sizeof(RGNDATAHEADER) + rects.size() * sizeof(RECT));
  // Callers ask for the size with a null buffer, then call again with that much room; a buffer
  // that is too small gets 0 and stays unwritten.
  if (!lpRgnData) return size;
  if (nCount < size) return 0;
  lpRgnData->rdh.dwSize = sizeof(RGNDATAHEADER);
  lpRgnData->rdh.iType = RDH_RECTANGLES;
  lpRgnData->rdh.nCount = (DWORD)rects.size();
  lpRgnData->rdh.nRgnSize = (DWORD)(rects.size() * sizeof(RECT));
  lpRgnData->rdh.rcBound = r->m_region.Box();
  if (!rects.empty()) std::memcpy(lpRgnData->Buffer, rects.data(), rects.size() * sizeof(RECT));
  return size;
}

// ---- DC clipping ------------------------------------------------------------------------------

namespace {

// The clip a DC has when none is set: its whole target in device coordinates.
CRegion DefaultClip(CGdiDC& dc) {
  CRegion r = dc.Clip();
  // Clip() is in target pixels, while the stored clip is relative to the origin: with the origin
  // at (100, 50), target pixel (120, 60) becomes (20, 10).
  r.Offset(-dc.m_origin.x, -dc.m_origin.y);
  return r;
}

// The new clip has to be stored and the old one invalidated before Clip() is read, since the
// returned complexity is that of the effective clip.
int SetClip(CGdiDC& dc, CRegion r) {
  dc.m_state.hasClip = true;
  dc.m_state.clip = std::move(r);
  dc.InvalidateClip();
  return dc.Clip().Complexity();
}

int CurrentComplexity(CGdiDC& dc) { return dc.Clip().Complexity(); }

}  // namespace

int ExtSelectClipRgn(HDC hdc, HRGN hrgn, int mode) {
  auto dc = GdiDC(hdc);
  if (!dc) return ERROR;
  if (!hrgn) {
    // A null region means "remove the clip", which makes sense only for RGN_COPY.
    if (mode != RGN_COPY) return ERROR;
    dc->m_state.hasClip = false;
    dc->m_state.clip.SetEmpty();
    dc->InvalidateClip();
    return CurrentComplexity(*dc);
  }
  auto rgn = GdiRegionOf(hrgn);
  if (!rgn || mode < RGN_AND || mode > RGN_COPY) return ERROR;
  if (mode == RGN_COPY) return SetClip(*dc, rgn->m_region);
  // Without a clip of its own the DC starts from the whole target, so that the AND and DIFF modes
  // have an area to cut.
  CRegion current = dc->m_state.hasClip ? dc->m_state.clip : DefaultClip(*dc);
  return SetClip(*dc, CRegion::Combine(current, rgn->m_region, mode));
}

int SelectClipRgn(HDC hdc, HRGN hrgn) { return ExtSelectClipRgn(hdc, hrgn, RGN_COPY); }

int GetClipRgn(HDC hdc, HRGN hrgn) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  if (!dc || !rgn) return -1;
  // 0 means that no clip is set, and the caller's region is then left unchanged.
  if (!dc->m_state.hasClip) return 0;
  rgn->m_region = dc->m_state.clip;
  return 1;
}

int GetRandomRgn(HDC hdc, HRGN hrgn, INT i) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  if (!dc || !rgn || i != SYSRGN) return -1;
  CPixelView t = dc->Target();
  CRegion r(RECT{0, 0, t.width, t.height});
  // The result stays in target pixels; unlike GetClipBox, the origin is not subtracted.
  if (dc->m_hasSystemClip) r = CRegion::Combine(r, dc->m_systemClip, RGN_AND);
  rgn->m_region = std::move(r);
  return 1;
}

int GetClipBox(HDC hdc, LPRECT lprect) {
  auto dc = GdiDC(hdc);
  if (!dc || !lprect) return ERROR;
  const CRegion& clip = dc->Clip();
  RECT b = clip.Box();
  b.left -= dc->m_origin.x;
  b.right -= dc->m_origin.x;
  b.top -= dc->m_origin.y;
  b.bottom -= dc->m_origin.y;
  // The box corners are mapped back to logical units one by one and then sorted, because the
  // mapping may flip an axis.
  POINT a = dc->ToLogical(b.left, b.top);
  POINT c = dc->ToLogical(b.right, b.bottom);
  *lprect = Normal(a.x, a.y, c.x, c.y);
  return clip.Complexity();
}

int IntersectClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GdiDC(hdc);
  if (!dc) return ERROR;
  // The rectangle is logical and is mapped here, while ExtSelectClipRgn uses its region's
  // coordinates as they are.
  CRegion r(dc->ToDeviceRect(RECT{left, top, right, bottom}));
  CRegion current = dc->m_state.hasClip ? dc->m_state.clip : DefaultClip(*dc);
  return SetClip(*dc, CRegion::Combine(current, r, RGN_AND));
}

int ExcludeClipRect(HDC hdc, int left, int top, int right, int bottom) {
  auto dc = GdiDC(hdc);
  if (!dc) return ERROR;
  CRegion r(dc->ToDeviceRect(RECT{left, top, right, bottom}));
  CRegion current = dc->m_state.hasClip ? dc->m_state.clip : DefaultClip(*dc);
  return SetClip(*dc, CRegion::Combine(current, r, RGN_DIFF));
}

int OffsetClipRgn(HDC hdc, int x, int y) {
  auto dc = GdiDC(hdc);
  if (!dc) return ERROR;
  if (dc->m_state.hasClip) {
    // Mapping both (0, 0) and (x, y) and subtracting cancels the mapping's offset. With scale 2
    // and offset 10, x = 3 maps to 16 and 0 to 10, so the clip moves by 6.
    POINT o = dc->ToDevice(0, 0);
    POINT d = dc->ToDevice(x, y);
    dc->m_state.clip.Offset(d.x - o.x, d.y - o.y);
    dc->InvalidateClip();
  }
  return CurrentComplexity(*dc);
}

BOOL PtVisible(HDC hdc, int x, int y) {
  auto dc = GdiDC(hdc);
  if (!dc) return -1;
  POINT p = dc->ToDevice(x, y);
  // The origin is added because Clip() is in target pixels and ToDevice gives positions relative
  // to the origin.
  return dc->Clip().Contains(p.x + dc->m_origin.x, p.y + dc->m_origin.y) ? TRUE : FALSE;
}

BOOL RectVisible(HDC hdc, const RECT* lprect) {
  auto dc = GdiDC(hdc);
  if (!dc || !lprect) return FALSE;
  RECT r = dc->ToDeviceRect(*lprect);
  r.left += dc->m_origin.x;
  r.right += dc->m_origin.x;
  r.top += dc->m_origin.y;
  r.bottom += dc->m_origin.y;
  return dc->Clip().Intersects(r) ? TRUE : FALSE;
}
