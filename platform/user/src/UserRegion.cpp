// Update and visible regions as lists of disjoint rectangles.
#include <algorithm>

#include "UserPrivate.h"
#include "WinGdi.h"

namespace {

bool Valid(const RECT& r) { return r.left < r.right && r.top < r.bottom; }

// Appends the parts of a that lie outside b.
void Cut(const RECT& a, const RECT& b, std::vector<RECT>& out) {
  // Rectangles that merely touch do not overlap: with a.right = 10 and b.left = 10, a is kept
  // whole.
  if (b.left >= a.right || b.right <= a.left || b.top >= a.bottom || b.bottom <= a.top) {
    out.push_back(a);
    return;
  }
  // The full-width strips above and below b come first, then the left and right pieces limited to
  // the shared rows, so no two pieces overlap. For a = {0,0,10,10} and b = {3,4,6,8} this gives
  // {0,0,10,4}, {0,8,10,10}, {0,4,3,8} and {6,4,10,8}; a b that covers a gives nothing.
  if (b.top > a.top) out.push_back({a.left, a.top, a.right, b.top});
  if (b.bottom < a.bottom) out.push_back({a.left, b.bottom, a.right, a.bottom});
  LONG top = std::max(a.top, b.top), bottom = std::min(a.bottom, b.bottom);
  if (b.left > a.left) out.push_back({a.left, top, b.left, bottom});
  if (b.right < a.right) out.push_back({b.right, top, a.right, bottom});
}

}  // namespace

void CUserRegion::Add(const RECT& r) {
  if (!Valid(r)) return;
  std::vector<RECT> pieces{r};
  // Only what no stored rectangle covers is appended, which keeps the list disjoint. An empty
  // remainder means that r was already covered.
  for (const RECT& have : m_rects) {
    std::vector<RECT> next;
    for (const RECT& p : pieces) Cut(p, have, next);
    pieces.swap(next);
    if (pieces.empty()) return;
  }
  m_rects.insert(m_rects.end(), pieces.begin(), pieces.end());
}

void CUserRegion::Add(const CUserRegion& r) {
  for (const RECT& x : r.m_rects) Add(x);
}

void CUserRegion::Subtract(const RECT& r) {
  if (!Valid(r)) return;
  std::vector<RECT> next;
  for (const RECT& have : m_rects) Cut(have, r, next);
  m_rects.swap(next);
}

void CUserRegion::Subtract(const CUserRegion& r) {
  for (const RECT& x : r.m_rects) Subtract(x);
}

void CUserRegion::Intersect(const RECT& r) {
  std::vector<RECT> next;
  for (const RECT& have : m_rects) {
    RECT x{std::max(have.left, r.left), std::max(have.top, r.top), std::min(have.right, r.right),
           std::min(have.bottom, r.bottom)};
    if (Valid(x)) next.push_back(x);
  }
  m_rects.swap(next);
}

void CUserRegion::Intersect(const CUserRegion& r) {
  CUserRegion result;
  for (const RECT& x : r.m_rects) {
    // Both operands are disjoint, so the pairwise overlaps are too and can be appended without
    // going through Add.
    CUserRegion part = *this;
    part.Intersect(x);
    result.m_rects.insert(result.m_rects.end(), part.m_rects.begin(), part.m_rects.end());
  }
  m_rects.swap(result.m_rects);
}

void CUserRegion::Offset(int dx, int dy) {
  for (RECT& r : m_rects) {
    r.left += dx;
    r.right += dx;
    r.top += dy;
    r.bottom += dy;
  }
}

RECT CUserRegion::Box() const {
  if (m_rects.empty()) return RECT{0, 0, 0, 0};
  RECT b = m_rects[0];
  for (const RECT& r : m_rects) {
    b.left = std::min(b.left, r.left);
    b.top = std::min(b.top, r.top);
    b.right = std::max(b.right, r.right);
    b.bottom = std::max(b.bottom, r.bottom);
  }
  return b;
}

bool CUserRegion::Contains(POINT pt) const {
  for (const RECT& r : m_rects)
    if (pt.x >= r.left && pt.x < r.right && pt.y >= r.top && pt.y < r.bottom) return true;
  return false;
}

// The caller owns the returned handle and must delete it. An empty list gives an empty region, not
// null.
HRGN CUserRegion::ToHrgn() const {
  HRGN rgn = CreateRectRgn(0, 0, 0, 0);
  if (!rgn) return nullptr;
  for (const RECT& r : m_rects) {
    HRGN part = CreateRectRgn(r.left, r.top, r.right, r.bottom);
    CombineRgn(rgn, rgn, part, RGN_OR);
    DeleteObject(part);
  }
  return rgn;
}

// Asks for the size first, then fetches the data; if either call fails the result is an empty
// region.
CUserRegion CUserRegion::FromHrgn(HRGN hrgn) {
  CUserRegion result;
  DWORD size = GetRegionData(hrgn, 0, nullptr);
  if (size < sizeof(RGNDATAHEADER)) return result;
  std::vector<BYTE> buffer(size);
  auto* data = reinterpret_cast<RGNDATA*>(buffer.data());
  if (GetRegionData(hrgn, size, data) == 0) return result;
  const RECT* rects = reinterpret_cast<const RECT*>(data->Buffer);
  // The count is capped by what the buffer can hold, so the loop never reads past it.
  DWORD count = std::min<DWORD>(data->rdh.nCount, (size - sizeof(RGNDATAHEADER)) / sizeof(RECT));
  for (DWORD i = 0; i < count; ++i) result.Add(rects[i]);
  return result;
}
