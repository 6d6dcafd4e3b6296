/*
 * Supplies small geometry, tone, CPU and GDI helpers. The point, rectangle and curve functions
 * work on what the caller passes in and keep no state. The mask mapping reads its object's
 * rectangle and returns results through optional pointers. The screen font object holds a device
 * context and a font from construction to destruction.
 */
#include "ImageMath.h"

#include <cpuid.h>

#include <algorithm>
#include <cmath>

#include "WinGdi.h"

float GetAngleF(POINTF a, POINTF b) { return std::atan2(b.y - a.y, b.x - a.x); }
// The result is in radians, from -pi to pi, and two equal points give 0.
double GetAngle(POINT a, POINT b) { return std::atan2(double(b.y - a.y), double(b.x - a.x)); }
float GetDistanceF(POINTF a, POINTF b) { return std::sqrt((a.y - b.y) * (a.y - b.y) + (a.x - b.x) * (a.x - b.x)); }
POINTF GetMidpointF(POINTF a, POINTF b) { return POINTF{a.x + (b.x - a.x) * 0.5f, a.y + (b.y - a.y) * 0.5f}; }
// t is not clamped, so values outside 0 to 1 extrapolate.
float LerpF(float a, float b, float t) { return (b - a) * t + a; }

// right and bottom receive the largest coordinates themselves, not one past them.
RECT* GetQuadBounds(RECT* out, POINT a, POINT b, POINT c, POINT d) {
  out->left = std::min({a.x, b.x, c.x, d.x});
  out->top = std::min({a.y, b.y, c.y, d.y});
  out->right = std::max({a.x, b.x, c.x, d.x});
  out->bottom = std::max({a.y, b.y, c.y, d.y});
  return out;
}

bool IsPointNearRect(POINT p, const RECT& r, int radius) {
  // Clamping gives the rectangle's nearest point, so a point inside has distance 0. The inner max
  // keeps the clamp range valid when right is less than left.
  int64_t dx = p.x - std::clamp(p.x, r.left, std::max(r.left, r.right));
  int64_t dy = p.y - std::clamp(p.y, r.top, std::max(r.top, r.bottom));
  // The test is strict: offsets 3 and 4 give 25, which is not near for radius 5.
  return dx * dx + dy * dy < int64_t(radius) * radius;
}

// Disjoint bounds are not normalised, so left can end up greater than right.
void IntersectRectBounds(RECT* rect, LONG left, LONG right, LONG top, LONG bottom) {
  rect->left = std::max(rect->left, left);
  rect->right = std::min(rect->right, right);
  rect->top = std::max(rect->top, top);
  rect->bottom = std::min(rect->bottom, bottom);
}

void ScalePoint(POINT* p, double sx, double sy) {
  if (!p) return;
  // Adding 0.5 before the truncating cast rounds a non-negative product to nearest: 3 * 1.5 = 4.5
  // becomes 5.
  p->x = LONG(p->x * sx + 0.5);
  p->y = LONG(p->y * sy + 0.5);
}

void ScaleRect(RECT* r, double sx, double sy) {
  if (!r) return;
  r->left = LONG(r->left * sx + 0.5);
  r->right = LONG(r->right * sx + 0.5);
  r->top = LONG(r->top * sy + 0.5);
  r->bottom = LONG(r->bottom * sy + 0.5);
}

void DensifyPolyline(std::vector<POINT>& points) {
  size_t k = 0;
  while (k + 1 < points.size()) {
    // Copies, because the insert below may reallocate the vector.
    POINT a = points[k], b = points[k + 1];
    double dx = double(a.x - b.x), dy = double(a.y - b.y);
    double d = std::sqrt(dx * dx + dy * dy);
    // The limit is the square root of 2, so horizontal, vertical and diagonal neighbours get
    // nothing between them.
    if (d <= 1.4142135623730951) {
      ++k;
      continue;
    }
    double ux = (b.x - a.x) / d, uy = (b.y - a.y) / d;
    std::vector<POINT> inserted;
    // Steps one unit of length at a time with truncated offsets: (0,0) to (3,0) inserts (1,0),
    // (2,0) and (3,0).
    for (int h = 1; h <= d; ++h) inserted.push_back(POINT{a.x + LONG(h * ux), a.y + LONG(h * uy)});
    points.insert(points.begin() + std::ptrdiff_t(k + 1), inserted.begin(), inserted.end());
    // Lands on the old b, so the inserted points are not subdivided again.
    k += inserted.size() + 1;
  }
}

void SoftClipRGB(int& c1, int& c2, int& c3, int target, int lowerLimit, int upperLimit) {
  // The upper limit takes precedence; channels at the lower limit count only when none has reached
  // the upper one.
  int k = (c1 >= upperLimit) + (c2 >= upperLimit) + (c3 >= upperLimit);
  if (k == 0) k = (c1 <= lowerLimit) + (c2 <= lowerLimit) + (c3 <= lowerLimit);
  if (k == 0) return;
  const float third = 0.33333334f;
  // With limits 0 and 255 and target 128, (255, 100, 40) has k = 1, so each channel keeps two
  // thirds and gains 42.67, giving (213, 109, 69).
  float f = 1.0f - float(k) * third;
  float pull = float(target) * float(k) * third;
  // Every channel moves toward the target, so a fully clipped pixel becomes the neutral target
  // instead of a pure primary.
  c1 = int(std::nearbyint(float(c1) * f + pull));
  c2 = int(std::nearbyint(float(c2) * f + pull));
  c3 = int(std::nearbyint(float(c3) * f + pull));
}

void FillGaussianCurve(float centre, float offset, float amplitude, float sigma, float* values, int count) {
  if (count < 1) return;
  // sigma must not be zero, since its square divides the exponent.
  float divisor = 2.0f * sigma * sigma;
  for (int i = 0; i < count; ++i) {
    float d = float(i) - centre;
    values[i] = offset + amplitude * std::exp(-(d * d) / divisor);
  }
}

// An unknown index or an unsupported CPUID leaf reports the feature as absent, because the
// registers then stay zero.
bool HasCPUFeature(int feature) {
  if (feature < 0 || feature > 12) return false;
  unsigned a = 0, b = 0, c1 = 0, d1 = 0, c8 = 0, d8 = 0;
  if (!__get_cpuid(1, &a, &b, &c1, &d1)) c1 = d1 = 0;
  if (static_cast<unsigned>(__get_cpuid_max(0x80000000, &a)) >= 0x80000001u) {
    if (!__get_cpuid(0x80000001, &a, &b, &c8, &d8)) c8 = d8 = 0;
  }
  static const struct {
    bool extended;
    bool edx;
    int bit;
  } kTable[13] = {{false, true, 23}, {false, true, 25}, {false, true, 26}, {false, false, 0}, {false, false, 9},
                  {false, false, 19}, {false, false, 20}, {true, false, 6}, {false, false, 28}, {true, false, 11},
                  {false, false, 12}, {true, false, 16}, {true, true, 29}};
  // Each entry picks leaf, register and bit: feature 3 reads bit 0 of ECX from leaf 1.
  const auto& e = kTable[feature];
  unsigned reg = e.extended ? (e.edx ? d8 : c8) : (e.edx ? d1 : c1);
  return (reg >> e.bit) & 1;
}

void CMaskRect::MapMaskROI(const RECT& region, RECT* regionOut, const RECT& reference, SIZE sizeA, SIZE sizeB,
                           int imageWidth, SIZE maskSize, bool clamp, int baseHeight, int* heightOut, int baseWidth,
                           int* xOffset, int* bottomOffset, int* widthOut, int* maskRow, int* maskColumn,
                           double* scale) const {
  auto isEmpty = [](const RECT& r) { return r.right <= r.left || r.bottom <= r.top; };
  double s = 1.0;
  // Without a mask or image width the scale stays 1, which also avoids dividing by zero.
  if (maskSize.cx != 0 && imageWidth != 0) s = double(maskSize.cx) / double(imageWidth);
  if (scale) *scale = s;
  RECT clamped{0, 0, 0, 0};
  if (clamp)
    clamped = RECT{std::max(m_rect.left, LONG(0)), std::max(m_rect.top, LONG(0)), std::min(m_rect.right, LONG(maskSize.cx - 1)),
                   std::min(m_rect.bottom, LONG(maskSize.cy - 1))};
  if (!isEmpty(region)) {
    if (regionOut) *regionOut = region;
    if (sizeA.cx != sizeB.cx || sizeA.cy != sizeB.cy) {
      int x = region.left - reference.left;
      int bottom = std::max(0, int(reference.bottom - region.bottom));
      int height = region.bottom - region.top;
      // Trims the height to what fits above the bottom offset: offset 20 and height 60 in a
      // sizeB.cy of 70 leave 50.
      if (bottom + height > sizeB.cy) height = sizeB.cy - bottom;
      if (xOffset) *xOffset = x;
      if (bottomOffset) *bottomOffset = bottom;
      if (widthOut) *widthOut = baseWidth + (region.right - region.left);
      if (heightOut) *heightOut = baseHeight + height;
    }
  }
  if (!isEmpty(clamped)) {
    if (maskColumn) *maskColumn = clamped.left;
    // Rows count from the bottom: for a mask 100 high, bottom 99 maps to row 0.
    if (maskRow) *maskRow = maskSize.cy - clamped.bottom - 1;
  } else if (!isEmpty(reference)) {
    if (maskColumn) *maskColumn = int(reference.left * s);
    // A reference that reaches the mask's full height would give -1, hence the max.
    if (maskRow) *maskRow = std::max(0, maskSize.cy - int(reference.bottom * s) - 1);
  }
}

CScreenFontDC::CScreenFontDC(int first, int second) : m_first(first), m_second(second) {
  m_dc = CreateDCW(u"DISPLAY", nullptr, nullptr, nullptr);
  m_font = CreateFontW(8, 5, 0, 0, 200, FALSE, FALSE, FALSE, 0, 0, 15, 4, 0, nullptr);
  SelectObject(m_dc, m_font);
}

CScreenFontDC::~CScreenFontDC() {
  if (m_dc) {
    // GDI objects must leave a device context before deletion. The font deleted is whichever one
    // was selected, so other code must reselect m_font after using its own.
    HGDIOBJ previous = SelectObject(m_dc, GetStockObject(SYSTEM_FONT));
    DeleteObject(previous);
    DeleteDC(m_dc);
  }
}
