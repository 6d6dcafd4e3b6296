/*
 * Keeps a repaired image with the list of strokes behind it, and shares that cache through counted
 * references. Validate drops a cache that the current strokes no longer extend, while
 * IsCloneHealCacheCurrent asks whether the cache covers exactly the current strokes. The remaining
 * functions clip a shifted rectangle to an image and carry 64-bit pixels to and from the repair
 * space through lookup tables.
 */
#include "CloneHealCacheMgr.h"

#include <algorithm>
#include <cmath>

#include "Dib.h"
#include "DibFactory.h"
#include "DevelopParams.h"

void CCloneHealCacheMgr::Clear() {
  m_image.Release();
  m_strokes.clear();
}

std::u16string CCloneHealCacheMgr::GetStroke(int index) const {
  if (index < 0 || index >= int(m_strokes.size())) return std::u16string();
  return m_strokes[size_t(index)];
}

// The cached strokes must be a prefix of the current list. With A, B cached, the list A, B, C
// keeps the cache, since C can still be added, but A alone or A, X, C clears it.
void CCloneHealCacheMgr::Validate(const CDevelopParams* params) {
  if (!params) return;
  const std::vector<CString>& strokes = params->CloneHeal->Strokes;
  if (strokes.size() < m_strokes.size()) {
    Clear();
    return;
  }
  for (size_t i = 0; i < m_strokes.size(); ++i) {
    // The comparison is exact and uses the stored length, so a change of case also clears the
    // cache here.
    if (m_strokes[i] != std::u16string_view(strokes[i].GetString(), size_t(strokes[i].GetLength()))) {
      Clear();
      return;
    }
  }
}

CloneHealCacheRef::CloneHealCacheRef(const CloneHealCacheRef& other) : m_cell(other.m_cell) {
  if (m_cell) m_cell->Count.fetch_add(1);
}

CloneHealCacheRef& CloneHealCacheRef::operator=(const CloneHealCacheRef& other) {
  if (other.m_cell) other.m_cell->Count.fetch_add(1);
  Release();
  m_cell = other.m_cell;
  return *this;
}

// The handle is emptied before the count drops. fetch_sub returns the count before the decrement,
// so 1 means this was the last reference, and the cell and the manager it owns are deleted
// together.
void CloneHealCacheRef::Release() {
  CloneHealCacheCell* cell = m_cell;
  m_cell = nullptr;
  if (cell && cell->Count.fetch_sub(1) <= 1) {
    delete cell->Manager;
    delete cell;
  }
}

// Takes ownership of manager, which the last Release will delete. A null manager just leaves ref
// empty.
void SetCloneHealCacheRef(CloneHealCacheRef& ref, CCloneHealCacheMgr* manager) {
  ref.Release();
  if (!manager) return;
  ref.m_cell = new CloneHealCacheCell{manager, 0};
  ref.m_cell->Count.fetch_add(1);
}

// Unlike Validate, this demands equal stroke counts but ignores case. The reference is passed by
// value, so its own count keeps the manager alive during the comparison.
bool IsCloneHealCacheCurrent(CloneHealCacheRef ref, const CDevelopParams* params) {
  if (ref.IsNull() || !params) return false;
  const std::vector<CString>& strokes = params->CloneHeal->Strokes;
  if (int(strokes.size()) != ref->GetStrokeCount()) return false;
  for (size_t i = 0; i < strokes.size(); ++i)
    if (strokes[i].CompareNoCase(CString(ref->GetStroke(int(i)).c_str())) != 0) return false;
  return true;
}

// Shifts r by a - b and intersects it with the image. For x from 10 to 50, a shift of -30 and an
// image 100 wide, the result runs from 0 to 20 with cut.x = 20. When false is returned, out holds
// the shifted but unclipped rectangle.
bool ClipRectToImage(const RECT& r, POINT a, POINT b, SIZE image, POINT& cut, RECT& out) {
  out = r;
  out.left += a.x - b.x;
  out.right += a.x - b.x;
  out.top += a.y - b.y;
  out.bottom += a.y - b.y;
  // The right and bottom edges are exclusive: the last row and column of the image serve as well.
  if (out.bottom <= 0 || out.top >= image.cy || out.right <= 0 || out.left >= image.cx) return false;
  // cut is written only on a side that is trimmed, so the caller must set it to zero beforehand.
  if (out.left < 0) {
    cut.x = -out.left;
    out.left = 0;
  }
  if (out.top < 0) {
    cut.y = -out.top;
    out.top = 0;
  }
  out.bottom = std::min<LONG>(out.bottom, image.cy);
  out.right = std::min<LONG>(out.right, image.cx);
  return true;
}

namespace {

bool IsRGBA64(const CDIBHandle& image) { return !image.IsNull() && image->GetBitCount() == 64; }

// Four tables of 65536 entries, then every 16-bit value of the image through its channel's table.
void MapChannels(const CDIB& source, CDIB& target, const std::vector<WORD>& tables) {
  const int width = source.GetWidth(), height = source.GetHeight();
#pragma omp parallel for schedule(static)
  for (int y = 0; y < height; ++y) {
    const WORD* in = reinterpret_cast<const WORD*>(source.GetScanLine(y));
    WORD* out = reinterpret_cast<WORD*>(target.GetScanLine(y));
    // Samples are interleaved by four, so x & 3 picks the channel's table: sample 5 uses table 1.
    // Each output depends only on the input at the same place, which lets source and target be the
    // same image.
    for (int x = 0; x < width * 4; ++x) out[x] = tables[size_t(x & 3) * 65536 + in[x]];
  }
}

}  // namespace

// Applies the channel factor first and the power second. out stays null if the source is not
// 64-bit or no target image can be made.
CDIBHandle& ConvertToRepairSpace(CDIBHandle& out, CDIBHandle source, const double factors[4], double power) {
  out.Release();
  if (!IsRGBA64(source)) return out;
  CDIBFactoryRef factory = CDIBFactory::GetInstance();
  if (!factory) return out;
  factory->GetDIB(out, source->GetWidth(), source->GetHeight(), 64, 0, nullptr, nullptr, FALSE, 0,
                  source->GetAttributes());
  if (out.IsNull()) return out;
  std::vector<WORD> tables(4 * 65536);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < 4 * 65536; ++i) {
    const int k = i / 65536, v = i % 65536;
    // A negative factor makes m negative; the maximum with 0 in the next step keeps pow from
    // returning NaN for a fractional power.
    const double m = std::nearbyint(float(v * factors[k]));
    // Channels whose factor exceeds 1 are held at the top instead of wrapping.
    const double t = std::nearbyint(float(std::pow(std::max(m, 0.0) / 65535.0, power) * 65535.0));
    tables[size_t(i)] = WORD(std::clamp(t, 0.0, 65535.0));
  }
  MapChannels(*source.Get(), *out.Get(), tables);
  return out;
}

// Works in place with the steps in the opposite order, power first and factor second. It undoes
// ConvertToRepairSpace, apart from rounding and clamping, only when given the reciprocal factors
// and power.
bool ConvertFromRepairSpace(const CDIBHandle& image, const double factors[4], double power) {
  if (!IsRGBA64(image)) return false;
  std::vector<WORD> tables(4 * 65536);
#pragma omp parallel for schedule(static)
  for (int i = 0; i < 4 * 65536; ++i) {
    const int k = i / 65536, v = i % 65536;
    // With power 0.5 and factor 1, the value 16384 becomes 32768.
    const double t = std::nearbyint(float(std::pow(v / 65535.0, power) * 65535.0 * factors[k]));
    tables[size_t(i)] = WORD(std::clamp(t, 0.0, 65535.0));
  }
  MapChannels(*image.Get(), *image.Get(), tables);
  return true;
}
