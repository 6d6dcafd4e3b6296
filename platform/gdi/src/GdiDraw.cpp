// Pixels, lines, shapes and rectangle fills with GDI's pixel rules.
#include <algorithm>
#include <cmath>

#include "GdiShapes.h"

namespace {

// Device rectangle (relative to the DC) to target pixels.
RECT ToTarget(const CGdiDC& dc, RECT r) {
  // The rectangle comes in by value, so the caller's copy stays as it was. Only the position
  // moves: with an origin of (100, 50), {0, 0, 10, 10} becomes {100, 50, 110, 60}.
  r.left += dc.m_origin.x;
  r.right += dc.m_origin.x;
  r.top += dc.m_origin.y;
  r.bottom += dc.m_origin.y;
  return r;
}

// The mapping to device units comes first and the origin is added last, because the origin is
// already in pixels and must not be scaled.
POINT TargetPoint(const CGdiDC& dc, int x, int y) {
  POINT p = dc.ToDevice(x, y);
  p.x += dc.m_origin.x;
  p.y += dc.m_origin.y;
  return p;
}

std::unique_ptr<CGdiBrush> SolidBrushPtr(COLORREF c) {
  auto b = std::make_unique<CGdiBrush>();
  b->m_style = BS_SOLID;
  b->m_color = c;
  return b;
}
// The temporary pointer lives until the end of the full expression, so the brush may be used only
// inside the call it is passed to. Keeping a reference to it for a later statement would leave it
// dangling.
#define SolidBrush(c) (*SolidBrushPtr(c))

// Cosmetic pens stay one pixel wide under any mapping, while geometric widths scale with the x
// axis and never drop below 1. A width of 3 at scale 1.5 gives 4.5, which rounds to 5.
int PenWidthPixels(const CGdiDC& dc, const CGdiPen& pen) {
  if (!pen.Geometric()) return 1;
  int w = (int)std::lround(pen.m_width * dc.ScaleX());
  return w < 1 ? 1 : w;
}

// Dash patterns of cosmetic styled pens, in pixels on / off.
const std::vector<int>& DashPattern(int kind) {
  // An empty pattern stands for a solid line, and callers test for that. The vectors are static,
  // so the returned reference stays valid.
  static const std::vector<int> none;
  static const std::vector<int> dash = {18, 6}, dot = {3, 3}, dashdot = {9, 6, 3, 6}, dashdotdot = {9, 3, 3, 3, 3, 3},
                                alternate = {1, 1};
  switch (kind) {
    case PS_DASH: return dash;
    case PS_DOT: return dot;
    case PS_DASHDOT: return dashdot;
    case PS_DASHDOTDOT: return dashdotdot;
    case PS_ALTERNATE: return alternate;
    default: return none;
  }
}

// Strokes a polyline (logical points) with the DC's pen.
void StrokePolyline(CGdiDC& dc, const std::vector<POINT>& logical, bool closed) {
  if (!dc.m_state.pen || logical.empty()) return;
  const CGdiPen& pen = *dc.m_state.pen;
  if (pen.Kind() == PS_NULL) return;
  std::vector<POINT> pts;
  for (const POINT& p : logical) pts.push_back(TargetPoint(dc, p.x, p.y));
  COLORREF color = GdiPenColor(dc, pen);
  int width = PenWidthPixels(dc, pen);
  RECT limit = dc.Clip().Box();
  // A geometric pen that comes out one pixel wide carries on to the pixel path below.
  if (pen.Geometric() && width > 1) {
    // The limit is widened by the pen width, since a segment running just outside the clip can
    // still reach into it. A clip of 0..100 with a width of 5 gives -5..105.
    RECT wide = {limit.left - width, limit.top - width, limit.right + width, limit.bottom + width};
    GdiPaintRegion(dc, GdiWideStrokeRegion(pts, closed, width, pen.m_style, &wide), SolidBrush(color));
    return;
  }
  std::vector<POINT> pixels;
  size_t n = pts.size();
  // Styled pens keep their dash phase from the start, so only solid lines are cut to the clip.
  const RECT* cut = pen.Kind() == PS_SOLID || pen.Kind() == PS_INSIDEFRAME ? &limit : nullptr;
  // A single point forms no segment, so it leaves nothing on this path. All segments append to one
  // list, which lets the dashes below run on around corners.
  for (size_t i = 0; i + 1 < n; ++i) GdiLinePixels(pts[i], pts[i + 1], pixels, cut);
  if (closed && n > 1) GdiLinePixels(pts[n - 1], pts[0], pixels, cut);
  // One branch is a temporary, so the whole expression yields a new vector, whose life the const
  // reference extends to the end of the function.
  const std::vector<int>& dash = pen.Kind() == PS_USERSTYLE ? std::vector<int>(pen.m_userStyle.begin(), pen.m_userStyle.end())
                                                            : DashPattern(pen.Kind());
  if (dash.empty()) {
    GdiPaintPixels(dc, pixels, color);
    return;
  }
  // Pixels are dealt out along the line, with even pattern entries drawn and odd ones as gaps. For
  // {18, 6}, pixels 0 to 17 go to on, 18 to 23 to off, and pixel 24 starts the pattern again.
  std::vector<POINT> on, off;
  size_t seg = 0;
  int left = dash[0];
  for (const POINT& p : pixels) {
    while (left <= 0) {
      seg = (seg + 1) % dash.size();
      left = dash[seg];
    }
    ((seg % 2 == 0) ? on : off).push_back(p);
    --left;
  }
  GdiPaintPixels(dc, on, color);
  // In transparent mode the gaps keep whatever was on the target.
  if (dc.m_state.bkMode == OPAQUE) GdiPaintPixels(dc, off, dc.m_state.bkColor);
}

const CGdiBrush* CurrentBrush(const CGdiDC& dc) { return dc.m_state.brush.get(); }

// A DC without a pen counts the same as one holding a null pen.
bool PenIsNull(const CGdiDC& dc) { return !dc.m_state.pen || dc.m_state.pen->Kind() == PS_NULL; }

// Fills a device-space shape with the DC's brush.
void FillShape(CGdiDC& dc, const CRegion& targetShape) {
  // Without a brush the shape is simply left unfilled.
  if (const CGdiBrush* b = CurrentBrush(dc)) GdiPaintRegion(dc, targetShape, *b);
}

COLORREF (*g_sysColorProvider)(int) = nullptr;

// A brush handle, or a system colour index plus one (small values are never object handles).
std::shared_ptr<CGdiBrush> BrushOf(HBRUSH hbr) {
  uintptr_t v = reinterpret_cast<uintptr_t>(hbr);
  // For example, COLOR_WINDOW + 1 is 6, which becomes index 5 and yields white from the default
  // table. Zero is outside the range and goes to the handle lookup.
  if (v >= 1 && v <= 31) {
    auto b = std::make_shared<CGdiBrush>();
    int index = (int)v - 1;
    b->m_color = g_sysColorProvider ? g_sysColorProvider(index) : GdiDefaultSysColor(index);
    return b;
  }
  return GdiLookup<CGdiBrush>(hbr);
}

}  // namespace

// The provider is consulted each time a colour index is turned into a brush, so a change applies
// from the next fill. Passing null brings back the built-in table.
void GdiSetSysColorProvider(COLORREF (*provider)(int index)) { g_sysColorProvider = provider; }

COLORREF GdiDefaultSysColor(int index) {
  static const COLORREF colors[31] = {
      RGB(200, 200, 200), RGB(0, 0, 0),       RGB(153, 180, 209), RGB(191, 205, 219), RGB(240, 240, 240),
      RGB(255, 255, 255), RGB(100, 100, 100), RGB(0, 0, 0),       RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(180, 180, 180), RGB(244, 247, 252), RGB(171, 171, 171), RGB(0, 120, 215),   RGB(255, 255, 255),
      RGB(240, 240, 240), RGB(160, 160, 160), RGB(109, 109, 109), RGB(0, 0, 0),       RGB(0, 0, 0),
      RGB(255, 255, 255), RGB(105, 105, 105), RGB(227, 227, 227), RGB(0, 0, 0),       RGB(255, 255, 225),
      RGB(0, 0, 0),       RGB(0, 102, 204),   RGB(185, 209, 234), RGB(215, 228, 242), RGB(0, 120, 215),
      RGB(240, 240, 240)};
  // An index outside 0 to 30 gives 0, which is also the value of the black entries, so callers
  // cannot tell the two apart.
  return index >= 0 && index < 31 ? colors[index] : 0;
}

// ---- pixels -----------------------------------------------------------------------------------

COLORREF GetPixel(HDC hdc, int x, int y) {
  auto dc = GdiDC(hdc);
  if (!dc) return CLR_INVALID;
  CPixelView v = dc->Target();
  POINT p = TargetPoint(*dc, x, y);
  // The bounds are tested before the read, and p is already in target pixels, the same space as
  // the view and the clip.
  if (!v.Valid() || p.x < 0 || p.y < 0 || p.x >= v.width || p.y >= v.height) return CLR_INVALID;
  if (!dc->Clip().Contains(p.x, p.y)) return CLR_INVALID;
  return ColorRefFromPixel(v.ReadPixel(p.x, p.y));
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color) {
  auto dc = GdiDC(hdc);
  if (!dc) return (COLORREF)-1;
  CPixelView v = dc->Target();
  POINT p = TargetPoint(*dc, x, y);
  if (!v.Valid() || !dc->Clip().Contains(p.x, p.y)) return (COLORREF)-1;
  v.WritePixel(p.x, p.y, PixelFromColorRef(dc->ResolveColor(color), 0));
  // The result is read back from the target, so it reports the colour as stored, which may not be
  // exactly the one asked for.
  return ColorRefFromPixel(v.ReadPixel(p.x, p.y));
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != (COLORREF)-1; }

// ---- lines ------------------------------------------------------------------------------------

BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT lppt) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  // The old position must be handed out before the next line overwrites it. It is kept in logical
  // units, so a later mapping change alters where the next line starts.
  if (lppt) *lppt = dc->m_state.curPos;
  dc->m_state.curPos = {x, y};
  return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  StrokePolyline(*dc, {dc->m_state.curPos, POINT{x, y}}, false);
  // The position advances even when a null pen drew nothing, because the stroke reports no result.
  dc->m_state.curPos = {x, y};
  return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* apt, int cpt) {
  auto dc = GdiDC(hdc);
  if (!dc || !apt || cpt < 2) return FALSE;
  StrokePolyline(*dc, std::vector<POINT>(apt, apt + cpt), false);
  return TRUE;
}

BOOL PolylineTo(HDC hdc, const POINT* apt, DWORD cpt) {
  auto dc = GdiDC(hdc);
  // One point is enough here, as the current position supplies the start of the first segment.
  if (!dc || !apt || cpt == 0) return FALSE;
  std::vector<POINT> pts = {dc->m_state.curPos};
  pts.insert(pts.end(), apt, apt + cpt);
  // Stroking everything as one polyline keeps the dash phase running across the joints.
  StrokePolyline(*dc, pts, false);
  dc->m_state.curPos = apt[cpt - 1];
  return TRUE;
}

BOOL PolyPolyline(HDC hdc, const POINT* apt, const DWORD* asz, DWORD csz) {
  auto dc = GdiDC(hdc);
  if (!dc || !apt || !asz) return FALSE;
  for (DWORD i = 0; i < csz; ++i) {
    if (asz[i] >= 2) StrokePolyline(*dc, std::vector<POINT>(apt, apt + asz[i]), false);
    // The pointer advances even for entries too short to draw. With counts {3, 1, 2} the last line
    // starts at point 4.
    apt += asz[i];
  }
  return TRUE;
}

// ---- shapes -----------------------------------------------------------------------------------

BOOL PolyPolygon(HDC hdc, const POINT* apt, const INT* asz, int csz) {
  auto dc = GdiDC(hdc);
  if (!dc || !apt || !asz || csz <= 0) return FALSE;
  std::vector<std::vector<POINT>> polys;
  const POINT* p = apt;
  for (int i = 0; i < csz; ++i) {
    // The points are gathered before any painting, so a count below 2 anywhere fails the call with
    // the target untouched.
    if (asz[i] < 2) return FALSE;
    polys.emplace_back();
    for (int k = 0; k < asz[i]; ++k) polys.back().push_back(TargetPoint(*dc, p[k].x, p[k].y));
    p += asz[i];
  }
  RECT limit = dc->Clip().Box();
  // All polygons go into one region, so the fill mode decides how overlapping ones combine, for
  // instance whether an inner one becomes a hole.
  FillShape(*dc, GdiPolygonRegion(polys, dc->m_state.polyFillMode == WINDING, &limit));
  p = apt;
  for (int i = 0; i < csz; ++i) {
    // The outline comes after the fill so that it lies on top. It takes the caller's logical
    // points, because StrokePolyline maps them itself and polys would be mapped twice.
    StrokePolyline(*dc, std::vector<POINT>(p, p + asz[i]), true);
    p += asz[i];
  }
  return TRUE;
}

// The address of the count serves as an array of one entry.
BOOL Polygon(HDC hdc, const POINT* apt, int cpt) { return PolyPolygon(hdc, apt, &cpt, 1); }

// Rectangle, RoundRect and Ellipse share one rule: the pen is drawn inside [left, right) x
// [top, bottom), the brush fills within it; a null pen leaves the shape one pixel smaller.
static BOOL DrawBoxShape(HDC hdc, int left, int top, int right, int bottom, int cw, int ch, bool ellipse) {
  auto dc = GdiDC(hdc);
  if (!dc) return FALSE;
  RECT r = ToTarget(*dc, dc->ToDeviceRect(RECT{left, top, right, bottom}));
  // Corner sizes are lengths, so they are scaled but not shifted by the origin, and their sign is
  // dropped.
  int sx = (int)std::lround(std::abs(cw) * dc->ScaleX()), sy = (int)std::lround(std::abs(ch) * dc->ScaleY());
  // Corners as large as the box itself turn the rounded rectangle into an ellipse.
  if (ellipse) {
    sx = r.right - r.left;
    sy = r.bottom - r.top;
  }
  RECT limit = dc->Clip().Box();
  if (PenIsNull(*dc)) {
    // A box from 0 to 10 therefore fills pixels 0 to 8 on each axis.
    r.right -= 1;
    r.bottom -= 1;
    FillShape(*dc, GdiRoundRectRegion(r, sx, sy, &limit));
    return TRUE;
  }
  const CGdiPen& pen = *dc->m_state.pen;
  int w = PenWidthPixels(*dc, pen);
  bool inside = pen.Kind() == PS_INSIDEFRAME || !pen.Geometric() || w == 1;
  RECT outer = r;
  if (!inside) {
    // A wide pen is centred on the outline.
    int grow = w / 2;
    // The odd pixel of an even width goes to the left and top. A width of 3 moves the edges out by
    // 1 and 1, a width of 4 by 2 and 1.
    outer = {r.left - grow, r.top - grow, r.right + (w - 1 - grow), r.bottom + (w - 1 - grow)};
  }
  // Corner sizes grow along with the box so the curve follows the outline, while a zero size stays
  // zero to keep square corners.
  CRegion outerShape = GdiRoundRectRegion(outer, sx ? sx + (outer.right - outer.left) - (r.right - r.left) : 0,
                                          sy ? sy + (outer.bottom - outer.top) - (r.bottom - r.top) : 0, &limit);
  // For a box from 0 to 10 and a one-pixel pen this is 1 to 9, so the brush covers pixels 1 to 8.
  RECT innerRect = {outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
  CRegion innerShape = GdiRoundRectRegion(innerRect, sx ? std::max(0, sx - 2 * w) : 0, sy ? std::max(0, sy - 2 * w) : 0,
                                          &limit);
  // An ellipse takes its corner sizes afresh from each box, so both outlines remain full ellipses.
  if (ellipse) {
    outerShape = GdiRoundRectRegion(outer, outer.right - outer.left, outer.bottom - outer.top, &limit);
    innerShape = GdiRoundRectRegion(innerRect, innerRect.right - innerRect.left, innerRect.bottom - innerRect.top, &limit);
  }
  FillShape(*dc, innerShape);
  // The frame leaves out everything the brush has covered, so under a mixing raster operation no
  // pixel is hit by both.
  CRegion frame = CRegion::Combine(outerShape, innerShape, RGN_DIFF);
  const std::vector<int>& dashed = DashPattern(pen.Kind());
  if (!dashed.empty() && !pen.Geometric() && !ellipse && sx == 0 && sy == 0) {
    // Styled outlines of rectangles run as four lines.
    std::vector<POINT> pts = {{left, top}, {right - 1, top}, {right - 1, bottom - 1}, {left, bottom - 1}};
    // The corners are logical points, since StrokePolyline does its own mapping. The interior has
    // already been filled above.
    StrokePolyline(*dc, pts, true);
    return TRUE;
  }
  GdiPaintRegion(*dc, frame, SolidBrush(GdiPenColor(*dc, pen)));
  return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom) {
  return DrawBoxShape(hdc, left, top, right, bottom, 0, 0, false);
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int width, int height) {
  return DrawBoxShape(hdc, left, top, right, bottom, width, height, false);
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom) {
  return DrawBoxShape(hdc, left, top, right, bottom, 0, 0, true);
}

// ---- rectangle fills --------------------------------------------------------------------------

int FillRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  auto dc = GdiDC(hDC);
  if (!dc || !lprc) return 0;
  std::shared_ptr<CGdiBrush> brush = BrushOf(hbr);
  if (!brush) return 0;
  RECT r = ToTarget(*dc, dc->ToDeviceRect(*lprc));
  int savedRop = dc->m_state.rop2;
  // The fill must not depend on the DC's drawing mode, so copy mode is set for this one paint and
  // the caller's mode is put back right after it.
  dc->m_state.rop2 = R2_COPYPEN;
  GdiPaintRegion(*dc, CRegion(r), *brush);
  dc->m_state.rop2 = savedRop;
  return 1;
}

int FrameRect(HDC hDC, const RECT* lprc, HBRUSH hbr) {
  auto dc = GdiDC(hDC);
  if (!dc || !lprc) return 0;
  auto brush = BrushOf(hbr);
  if (!brush) return 0;
  RECT r = ToTarget(*dc, dc->ToDeviceRect(*lprc));
  // An empty or inverted rectangle counts as failure here, whereas DrawFocusRect reports success
  // for one.
  if (r.right <= r.left || r.bottom <= r.top) return 0;
  CRegion outer(r);
  // The inset is taken in target pixels, after mapping, so the frame stays one pixel thick at any
  // scale.
  CRegion inner(RECT{r.left + 1, r.top + 1, r.right - 1, r.bottom - 1});
  int savedRop = dc->m_state.rop2;
  dc->m_state.rop2 = R2_COPYPEN;
  GdiPaintRegion(*dc, CRegion::Combine(outer, inner, RGN_DIFF), *brush);
  dc->m_state.rop2 = savedRop;
  return 1;
}

BOOL InvertRect(HDC hDC, const RECT* lprc) {
  auto dc = GdiDC(hDC);
  if (!dc || !lprc) return FALSE;
  RECT r = ToTarget(*dc, dc->ToDeviceRect(*lprc));
  int savedRop = dc->m_state.rop2;
  dc->m_state.rop2 = R2_NOT;
  // R2_NOT inverts the target and ignores the source, so the brush colour has no effect. A second
  // call restores the pixels.
  GdiPaintRegion(*dc, CRegion(r), SolidBrush(0));
  dc->m_state.rop2 = savedRop;
  return TRUE;
}

BOOL DrawFocusRect(HDC hDC, const RECT* lprc) {
  auto dc = GdiDC(hDC);
  if (!dc || !lprc) return FALSE;
  // A dotted frame, one pixel wide, inverted with XOR so a second call removes it.
  RECT r = ToTarget(*dc, dc->ToDeviceRect(*lprc));
  if (r.right <= r.left || r.bottom <= r.top) return TRUE;
  std::vector<POINT> pixels;
  for (int x = r.left; x < r.right; ++x) {
    // Every other pixel is taken, counted from the left edge, so a width of 5 gives offsets 0, 2
    // and 4.
    if (((x - r.left) & 1) == 0) {
      pixels.push_back({x, r.top});
      // In a frame one pixel high both edges are the same row, and listing a pixel twice would
      // make the XOR cancel itself.
      if (r.bottom - 1 != r.top) pixels.push_back({x, r.bottom - 1});
    }
  }
  // The corner rows are left out because the loop above has handled them, and a repeated pixel
  // would be inverted back.
  for (int y = r.top + 1; y < r.bottom - 1; ++y) {
    if (((y - r.top) & 1) == 0) {
      pixels.push_back({r.left, y});
      if (r.right - 1 != r.left) pixels.push_back({r.right - 1, y});
    }
  }
  int savedRop = dc->m_state.rop2;
  dc->m_state.rop2 = R2_XORPEN;
  // XOR with white flips every colour bit, so the dots show up and a second pass undoes them.
  GdiPaintPixels(*dc, pixels, RGB(255, 255, 255));
  dc->m_state.rop2 = savedRop;
  return TRUE;
}

// ---- region painting --------------------------------------------------------------------------

static CRegion RegionToTarget(const CGdiDC& dc, const CRegion& logical) {
  CRegion out;
  // Without scaling the region is copied whole. Otherwise each of its rectangles is mapped on its
  // own and the results are joined.
  if (dc.IsIdentityMapping()) {
    out = logical;
  } else {
    for (const RECT& r : logical.Rects()) out = CRegion::Combine(out, CRegion(dc.ToDeviceRect(r)), RGN_OR);
  }
  // The origin shift applies to both cases, and it acts on the copy, so the region object itself
  // is not changed.
  out.Offset(dc.m_origin.x, dc.m_origin.y);
  return out;
}

BOOL FillRgn(HDC hdc, HRGN hrgn, HBRUSH hbr) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  auto brush = BrushOf(hbr);
  if (!dc || !rgn || !brush) return FALSE;
  // Unlike FillRect, this leaves rop2 as the DC has it.
  GdiPaintRegion(*dc, RegionToTarget(*dc, rgn->m_region), *brush);
  return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN hrgn) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  if (!dc || !rgn) return FALSE;
  // The call still reports success when the DC has no brush and nothing is painted.
  FillShape(*dc, RegionToTarget(*dc, rgn->m_region));
  return TRUE;
}

BOOL InvertRgn(HDC hdc, HRGN hrgn) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  if (!dc || !rgn) return FALSE;
  int savedRop = dc->m_state.rop2;
  dc->m_state.rop2 = R2_NOT;
  GdiPaintRegion(*dc, RegionToTarget(*dc, rgn->m_region), SolidBrush(0));
  dc->m_state.rop2 = savedRop;
  return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN hrgn, HBRUSH hbr, int w, int h) {
  auto dc = GdiDC(hdc);
  auto rgn = GdiRegionOf(hrgn);
  // The brush is looked up directly, without the system colour indexes that BrushOf accepts.
  auto brush = GdiLookup<CGdiBrush>(hbr);
  if (!dc || !rgn || !brush || w <= 0 || h <= 0) return FALSE;
  // The frame is the region minus the region shrunk by w and h: pixels whose w x h
  // neighbourhood leaves the region.
  CRegion shape = RegionToTarget(*dc, rgn->m_region);
  CRegion shrunk = shape;
  // A pixel survives only if all its neighbours up to w to either side are in the region. Pixels 0
  // to 9 with w of 2 leave 2 to 7. Each shift is tried, not just the two extremes, so that narrow
  // gaps count too.
  for (int dx = -w; dx <= w; ++dx) {
    CRegion moved = shape;
    moved.Offset(dx, 0);
    shrunk = CRegion::Combine(shrunk, moved, RGN_AND);
  }
  CRegion rows = shrunk;
  // The vertical pass starts from the horizontal result, so together they test the full box around
  // each pixel. Both w and h are target pixels and are not scaled by the mapping.
  for (int dy = -h; dy <= h; ++dy) {
    CRegion moved = shrunk;
    moved.Offset(0, dy);
    rows = CRegion::Combine(rows, moved, RGN_AND);
  }
  GdiPaintRegion(*dc, CRegion::Combine(shape, rows, RGN_DIFF), *brush);
  return TRUE;
}
