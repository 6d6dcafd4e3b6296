// Scan conversion of GDI shapes into regions, and painting regions and pixels with brushes and
// binary raster operations.
#include "GdiShapes.h"

#include <algorithm>
#include <cmath>

typedef std::vector<std::pair<int, int>> Spans;

namespace {

// Pixels whose centres lie in [xa, xb).
void AddSpan(double xa, double xb, Spans& spans) {
  // ceil(x - 0.5) is the first pixel whose centre is at or right of x. [1.2, 3.5) gives 1 and 3,
  // so pixels 1 and 2 are taken, and pixel 3, whose centre is exactly 3.5, is left out.
  int x0 = (int)std::ceil(xa - 0.5);
  int x1 = (int)std::ceil(xb - 0.5);
  if (x1 <= x0) return;
  spans.emplace_back(x0, x1);
}

// Sorts and joins overlapping or touching spans, as AppendBand expects: [4,8), [0,3), [3,5) become
// [0,8).
void NormaliseSpans(Spans& spans) {
  std::sort(spans.begin(), spans.end());
  Spans merged;
  for (auto& s : spans) {
    if (!merged.empty() && s.first <= merged.back().second)
      merged.back().second = std::max(merged.back().second, s.second);
    else
      merged.push_back(s);
  }
  spans.swap(merged);
}

// A filled circle of diameter d centred at (cx, cy).
CRegion CircleRegion(double cx, double cy, double d) {
  CRegion out;
  double r = d / 2;
  int y0 = (int)std::floor(cy - r), y1 = (int)std::ceil(cy + r);
  Spans spans;
  for (int y = y0; y < y1; ++y) {
    double dy = y + 0.5 - cy;
    spans.clear();
    // Rows whose centre misses the circle are skipped, which also keeps the root's argument
    // positive. With d = 3 around the centre of pixel 0, the rows -1 to 1 each give pixels -1 to
    // 1.
    if (std::fabs(dy) < r) {
      double dx = std::sqrt(r * r - dy * dy);
      AddSpan(cx - dx, cx + dx, spans);
    }
    out.AppendBand(y, y + 1, spans);
  }
  return out;
}

const DWORD kHatch[6][8] = {
    {0x00, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00},  // HS_HORIZONTAL
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // HS_VERTICAL
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // HS_FDIAGONAL
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // HS_BDIAGONAL
    {0x08, 0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08},  // HS_CROSS
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // HS_DIAGCROSS
};

// Rows [y0, y1) clamped to the limit and to what any surface can hold.
void ClampRows(int& y0, int& y1, const RECT* limit) {
  const int kMax = 1 << 20;
  y0 = std::max(y0, limit ? (int)limit->top : -kMax);
  y1 = std::min(y1, limit ? (int)limit->bottom : kMax);
  // Applied even when a limit is given, so a huge limit cannot cause a huge loop. If the rows miss
  // the limit, y0 ends up at or above y1 and the caller's loop does not run.
  y0 = std::max(y0, -kMax);
  y1 = std::min(y1, kMax);
}

}  // namespace

CRegion GdiRoundRectRegion(const RECT& r, int w, int h, const RECT* limit) {
  CRegion out;
  int width = r.right - r.left, height = r.bottom - r.top;
  if (width <= 0 || height <= 0) return out;
  if (w <= 0 || h <= 0) return CRegion(r);
  // Corners larger than the rectangle are capped, so that opposite corners meet in the middle and
  // do not cross.
  if (w > width) w = width;
  if (h > height) h = height;
  double rx = w / 2.0, ry = h / 2.0;
  double cyTop = r.top + ry, cyBottom = r.bottom - ry;
  double cxLeft = r.left + rx, cxRight = r.right - rx;
  Spans spans;
  int rowTop = r.top, rowBottom = r.bottom;
  ClampRows(rowTop, rowBottom, limit);
  for (int y = rowTop; y < rowBottom; ++y) {
    double yc = y + 0.5;
    // dy is the distance into the corner zone, and 0 in the straight part between the corners,
    // where the full width is used.
    double dy = yc < cyTop ? cyTop - yc : yc > cyBottom ? yc - cyBottom : 0;
    spans.clear();
    if (dy < ry) {
      // Half-width of the corner ellipse at this height. With rx = 10, ry = 5 and dy = 3 it is 10
      // * sqrt(1 - 0.36) = 8, so the row starts 2 pixels in from the left edge.
      double dx = rx * std::sqrt(1 - (dy / ry) * (dy / ry));
      AddSpan(cxLeft - dx, cxRight + dx, spans);
    }
    out.AppendBand(y, y + 1, spans);
  }
  return out;
}

CRegion GdiPolygonRegionF(const std::vector<std::vector<std::pair<double, double>>>& polys, bool winding,
                          const RECT* limit) {
  struct Edge {
    double x0, y0, x1, y1;
    int dir;
  };
  std::vector<Edge> edges;
  double ymin = 1e300, ymax = -1e300;
  for (auto& poly : polys) {
    size_t n = poly.size();
    for (size_t i = 0; i < n; ++i) {
      auto a = poly[i], b = poly[(i + 1) % n];
      // A horizontal edge crosses no row and would divide by zero in the interpolation below.
      if (a.second == b.second) continue;
      Edge e{a.first, a.second, b.first, b.second, b.second > a.second ? 1 : -1};
      edges.push_back(e);
      ymin = std::min({ymin, a.second, b.second});
      ymax = std::max({ymax, a.second, b.second});
    }
  }
  CRegion out;
  if (edges.empty()) return out;
  // Clamped while still double, because converting an out-of-range double to int is undefined.
  ymin = std::max(ymin, -1048576.0);
  ymax = std::min(ymax, 1048576.0);
  int y0 = (int)std::floor(ymin), y1 = (int)std::ceil(ymax);
  ClampRows(y0, y1, limit);
  std::vector<std::pair<double, int>> xs;
  Spans spans;
  for (int y = y0; y < y1; ++y) {
    double yc = y + 0.5;
    xs.clear();
    for (auto& e : edges) {
      double lo = std::min(e.y0, e.y1), hi = std::max(e.y0, e.y1);
      // Half-open in y, so a vertex shared by two edges counts once: where edges 0-2.5 and 2.5-5
      // meet, the row centre 2.5 belongs only to the second.
      if (yc < lo || yc >= hi) continue;
      xs.emplace_back(e.x0 + (yc - e.y0) * (e.x1 - e.x0) / (e.y1 - e.y0), e.dir);
    }
    std::sort(xs.begin(), xs.end());
    spans.clear();
    if (winding) {
      // A span runs from where the winding number leaves zero to where it returns. Two nested
      // squares drawn in the same direction count 1, 2, 1, 0 and fill solid, while the even-odd
      // branch leaves the inner one as a hole.
      int wind = 0;
      double start = 0;
      for (auto& x : xs) {
        int before = wind;
        wind += x.second;
        if (before == 0 && wind != 0) start = x.first;
        else if (before != 0 && wind == 0) AddSpan(start, x.first, spans);
      }
    } else {
      for (size_t i = 0; i + 1 < xs.size(); i += 2) AddSpan(xs[i].first, xs[i + 1].first, spans);
    }
    // Separate crossings can round to touching spans, which must be joined to keep the region in
    // its merged form.
    NormaliseSpans(spans);
    out.AppendBand(y, y + 1, spans);
  }
  return out;
}

CRegion GdiPolygonRegion(const std::vector<std::vector<POINT>>& polys, bool winding, const RECT* limit) {
  std::vector<std::vector<std::pair<double, double>>> f;
  for (auto& p : polys) {
    f.emplace_back();
    for (auto& q : p) f.back().emplace_back((double)q.x, (double)q.y);
  }
  return GdiPolygonRegionF(f, winding, limit);
}

void GdiLinePixels(POINT a, POINT b, std::vector<POINT>& out, const RECT* limit) {
  // Widened to 64 bits because the difference of two far-apart coordinates may not fit in 32.
  int64_t dx = std::llabs((int64_t)b.x - a.x), dy = std::llabs((int64_t)b.y - a.y);
  int sx = a.x < b.x ? 1 : -1, sy = a.y < b.y ? 1 : -1;
  bool xMajor = dx >= dy;
  int64_t major = xMajor ? dx : dy, minor = xMajor ? dy : dx;
  // The last pixel is excluded, so a line of length zero draws nothing.
  if (major == 0) return;
  // Steps [i0, i1) of the line that can reach the limit (with a margin): Bresenham positions are
  // computed directly at i0, so a line far longer than the surface costs only its visible part.
  int64_t i0 = 0, i1 = major;
  if (limit) {
    double t0 = 0, t1 = 1;
    double ax = a.x, ay = a.y, ddx = (double)b.x - a.x, ddy = (double)b.y - a.y;
    // Narrows [t0, t1], the part of the line inside the limit, by one side at a time. p == 0 means
    // the line runs parallel to that side, and then q alone tells whether it is inside.
    auto clip = [&](double p, double q) {
      if (p == 0) return q >= 0;
      double t = q / p;
      if (p < 0) t0 = std::max(t0, t);
      else t1 = std::min(t1, t);
      return t0 <= t1;
    };
    double l = limit->left - 2.0, r = limit->right + 2.0, t = limit->top - 2.0, bt = limit->bottom + 2.0;
    if (!clip(-ddx, ax - l) || !clip(ddx, r - ax) || !clip(-ddy, ay - t) || !clip(ddy, bt - ay)) return;
    // One extra step at each end makes up for rounding in t0 and t1; the pixels outside the limit
    // are clipped when painted.
    i0 = std::max<int64_t>(0, (int64_t)std::floor(t0 * major) - 1);
    i1 = std::min<int64_t>(major, (int64_t)std::ceil(t1 * major) + 1);
  }
  int64_t e0 = major / 2;
  // Computes how many minor steps a walk from 0 would have taken by i0. With major 10, minor 4 and
  // i0 = 5, e0 is 5, k is (20 - 5 + 9) / 10 = 2 and err is 5 - 20 + 20 = 5, the same as after five
  // steps of the loop below.
  int64_t k = i0 * minor > e0 ? (i0 * minor - e0 + major - 1) / major : 0;  // minor steps taken so far
  int64_t err = e0 - i0 * minor + k * major;
  int64_t x = a.x + (xMajor ? i0 : k) * sx, y = a.y + (xMajor ? k : i0) * sy;
  for (int64_t i = i0; i < i1; ++i) {
    out.push_back({(LONG)x, (LONG)y});
    if (xMajor) x += sx;
    else y += sy;
    err -= minor;
    if (err < 0) {
      if (xMajor) y += sy;
      else x += sx;
      err += major;
    }
  }
}

CRegion GdiWideStrokeRegion(const std::vector<POINT>& pts, bool closed, int width, DWORD style, const RECT* limit) {
  CRegion out;
  if (pts.empty() || width <= 0) return out;
  double hw = width / 2.0;
  DWORD cap = style & PS_ENDCAP_MASK;
  size_t n = pts.size();
  // A closed shape has one more segment, from the last point back to the first; a single open
  // point has none.
  size_t segments = closed ? n : n - 1;
  // Pixel (x, y) covers [x, x+1); the pen's centre line runs through pixel centres.
  auto cx = [&](size_t i) { return pts[i % n].x + 0.5; };
  auto cy = [&](size_t i) { return pts[i % n].y + 0.5; };
  for (size_t i = 0; i < segments; ++i) {
    double ax = cx(i), ay = cy(i), bx = cx(i + 1), by = cy(i + 1);
    double len = std::hypot(bx - ax, by - ay);
    // Repeated points have no direction, and the division below would fail for them.
    if (len == 0) continue;
    double ux = (bx - ax) / len, uy = (by - ay) / len;
    // Perpendicular to the segment, half the pen wide: for a horizontal segment and width 4 it is
    // (0, 2), so the quad reaches 2 above and 2 below the centre line.
    double nx = -uy * hw, ny = ux * hw;
    if (cap == PS_ENDCAP_SQUARE && !closed) {
      // Only the outer ends of the whole line are moved out by half the width; inner segment ends
      // stay at their points.
      if (i == 0) {
        ax -= ux * hw;
        ay -= uy * hw;
      }
      if (i + 1 == segments) {
        bx += ux * hw;
        by += uy * hw;
      }
    }
    std::vector<std::vector<std::pair<double, double>>> quad = {
        {{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}}};
    out = CRegion::Combine(out, GdiPolygonRegionF(quad, true, limit), RGN_OR);
  }
  // Round joins always; round caps at the ends unless the pen asks for square or flat ones.
  for (size_t i = 0; i < n; ++i) {
    bool end = !closed && (i == 0 || i + 1 == n);
    if (end && cap != PS_ENDCAP_ROUND) continue;
    if (!end && (style & PS_JOIN_MASK) != PS_JOIN_ROUND && n > 2) continue;
    out = CRegion::Combine(out, CircleRegion(cx(i), cy(i), width), RGN_OR);
  }
  if (segments == 0 && cap != PS_ENDCAP_FLAT) out = CircleRegion(cx(0), cy(0), width);
  return out;
}

DWORD GdiRop2(int rop, DWORD p, DWORD d) {
  DWORD r;
  switch (rop) {
    case R2_BLACK: r = 0; break;
    case R2_NOTMERGEPEN: r = ~(d | p); break;
    case R2_MASKNOTPEN: r = d & ~p; break;
    case R2_NOTCOPYPEN: r = ~p; break;
    case R2_MASKPENNOT: r = p & ~d; break;
    case R2_NOT: r = ~d; break;
    case R2_XORPEN: r = d ^ p; break;
    case R2_NOTMASKPEN: r = ~(d & p); break;
    case R2_MASKPEN: r = d & p; break;
    case R2_NOTXORPEN: r = ~(d ^ p); break;
    // Returned before the mask at the end, so the target pixel keeps all its bits.
    case R2_NOP: return d;
    case R2_MERGENOTPEN: r = d | ~p; break;
    case R2_MERGEPEN: r = d | p; break;
    case R2_MERGEPENNOT: r = p | ~d; break;
    case R2_WHITE: r = 0xFFFFFF; break;
    // R2_COPYPEN and unknown modes write the pen colour.
    default: r = p; break;
  }
  // GDI leaves the unused byte of 32-bit pixels at zero.
  return r & 0x00FFFFFF;
}

COLORREF GdiPenColor(const CGdiDC& dc, const CGdiPen& pen) {
  return dc.ResolveColor(pen.m_dcPen ? dc.m_state.dcPenColor : pen.m_color);
}

void GdiPaintRegion(CGdiDC& dc, const CRegion& shape, const CGdiBrush& brush) {
  if (brush.m_style == BS_NULL) return;
  CPixelView v = dc.Target();
  if (!v.Valid()) return;
  // From here on each rectangle lies inside the clip, so the row loops need no clip test per
  // pixel.
  CRegion r = CRegion::Combine(shape, dc.Clip(), RGN_AND);
  if (r.Empty()) return;
  const CDCState& s = dc.m_state;
  int rop = s.rop2;
  bool solid = brush.m_style == BS_SOLID;
  DWORD solidPixel = PixelFromColorRef(dc.ResolveColor(brush.m_dcBrush ? s.dcBrushColor : brush.m_color), 0);
  DWORD fore = PixelFromColorRef(dc.ResolveColor(brush.m_style == BS_HATCHED ? brush.m_color : s.textColor), 0);
  DWORD back = PixelFromColorRef(dc.ResolveColor(s.bkColor), 0);
  bool hatchTransparent = brush.m_style == BS_HATCHED && s.bkMode == TRANSPARENT;
  // Patterns are anchored at the DC's origin plus its brush origin, not at the shape, so
  // neighbouring fills line up.
  int orgX = dc.m_origin.x + s.brushOrg.x, orgY = dc.m_origin.y + s.brushOrg.y;
  std::vector<DWORD> line, dst;
  std::vector<BYTE> skip;
  for (const RECT& rc : r.Rects()) {
    int n = rc.right - rc.left;
    line.resize(n);
    dst.resize(n);
    skip.assign(n, 0);
    // A solid brush's row is the same on every line (a ROP writes into a copy).
    if (solid) std::fill(line.begin(), line.end(), solidPixel);
    for (int y = rc.top; y < rc.bottom; ++y) {
      bool anySkip = false;
      if (solid) {
        // The ROP below overwrites line with its result, so the brush colour has to be put back
        // for each row.
        if (rop != R2_COPYPEN) std::fill(line.begin(), line.end(), solidPixel);
      } else {
        int pw = brush.m_style == BS_HATCHED ? 8 : brush.m_patternWidth;
        int ph = brush.m_style == BS_HATCHED ? 8 : brush.m_patternHeight;
        if (pw <= 0 || ph <= 0) return;
        // The remainder is made non-negative for rows above the origin: for -3 and a height of 8,
        // -3 % 8 is -3, and adding 8 gives row 5.
        int py = ((y - orgY) % ph + ph) % ph;
        for (int i = 0; i < n; ++i) {
          int px = ((rc.left + i - orgX) % pw + pw) % pw;
          if (brush.m_style == BS_HATCHED) {
            // The highest bit of a hatch row is its leftmost pixel, so px = 0 tests bit 7.
            bool on = (kHatch[brush.m_hatch % 6][py] >> (7 - px)) & 1;
            line[i] = on ? fore : back;
            skip[i] = !on && hatchTransparent;
            anySkip |= skip[i] != 0;
          } else if (brush.m_mono) {
            // In a monochrome pattern a non-zero entry takes the background colour and zero takes
            // the text colour.
            line[i] = brush.m_monoPattern[(size_t)py * pw + px] ? back : fore;
          } else {
            line[i] = brush.m_pattern[(size_t)py * pw + px] & 0x00FFFFFF;
          }
        }
      }
      if (rop != R2_COPYPEN || anySkip) {
        v.ReadRow(rc.left, y, n, dst.data());
        // A skipped hatch gap gets the target's own pixel back, whatever the ROP is.
        for (int i = 0; i < n; ++i) line[i] = skip[i] ? dst[i] : GdiRop2(rop, line[i], dst[i]);
      }
      v.WriteRow(rc.left, y, n, line.data());
    }
  }
}

void GdiPaintPixels(CGdiDC& dc, const std::vector<POINT>& pixels, COLORREF color) {
  CPixelView v = dc.Target();
  if (!v.Valid()) return;
  const CRegion& clip = dc.Clip();
  RECT box = clip.Box();
  DWORD p = PixelFromColorRef(dc.ResolveColor(color), 0);
  int rop = dc.m_state.rop2;
  // With a single rectangle the box test is already exact. An empty clip has the box (0, 0, 0, 0),
  // which rejects each pixel.
  bool simple = clip.Rects().size() == 1;
  for (const POINT& q : pixels) {
    if (q.x < box.left || q.x >= box.right || q.y < box.top || q.y >= box.bottom) continue;
    if (!simple && !clip.Contains(q.x, q.y)) continue;
    DWORD out = p;
    if (rop != R2_COPYPEN) out = GdiRop2(rop, p, v.ReadPixel(q.x, q.y));
    v.WritePixel(q.x, q.y, out);
  }
}
