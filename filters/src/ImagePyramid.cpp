/*
 * Splits an 8-bit or 16-bit plane into levels of halving size and puts it back together. Building
 * first smooths and halves repeatedly, then subtracts from each level the enlarged next one,
 * leaving differences around a middle value, while the smallest level stays a plain image.
 * Collapsing adds the levels back from the smallest up. Level 0 shares the caller's pixels, so
 * building overwrites the plane with differences and collapsing writes the result there.
 */
#include "ImagePyramid.h"

#include <algorithm>

#include "DibFactory.h"
#include "FilterSupport.h"

namespace {

// The weights add up to 20, so a 5 x 5 sum is divided by 400.
const int kTaps[5] = {1, 5, 8, 5, 1};

bool IsPlane(const CDIBHandle& h) {
  return !h.IsNull() && (h->GetBitCount() == 8 || h->GetBitCount() == 16) && h->GetWidth() > 0 &&
         h->GetHeight() > 0;
}

// Coarse sample (x, y) is centred on fine sample (2x, 2y), and positions outside repeat the edge:
// for y = 0 the rows read are 0, 0, 0, 1, 2.
template <class T>
bool Reduce(const CDIBHandle& fine, const CDIBHandle& coarse, FilterProgressCallback progress, void* data, double lo,
            double hi) {
  const int w = fine->GetWidth(), h = fine->GetHeight(), cw = coarse->GetWidth(), ch = coarse->GetHeight();
  return filters::ForRows(cw, ch, progress, data, lo, hi, [&](int y) {
    const T* rows[5];
    for (int a = 0; a < 5; ++a)
      rows[a] = reinterpret_cast<const T*>(fine->GetScanLine(std::clamp(2 * y - 2 + a, 0, h - 1)));
    T* out = reinterpret_cast<T*>(coarse->GetScanLine(y));
    for (int x = 0; x < cw; ++x) {
      int cols[5];
      for (int b = 0; b < 5; ++b) cols[b] = std::clamp(2 * x - 2 + b, 0, w - 1);
      int64_t sum = 0;
      for (int a = 0; a < 5; ++a) {
        int64_t line = 0;
        for (int b = 0; b < 5; ++b) line += kTaps[b] * rows[a][cols[b]];
        sum += kTaps[a] * line;
      }
      // Adding half the divisor rounds to nearest; a flat 100 gives 40200 / 400 = 100.
      out[x] = T((sum + 200) / 400);
    }
  });
}

// The rows or columns of the coarse level an expanded sample reads, with their weights.
struct Taps {
  int count;
  int index[3];
  int weight[3];
};

// An even position sits on a coarse sample and uses weights 1, 8, 1; an odd one lies between two
// and uses 5, 5. Both add up to 10, which is why the expanded sum is always divided by 100.
Taps TapsAt(int i, int size) {
  const int c = i / 2;
  auto at = [&](int k) { return std::clamp(k, 0, size - 1); };
  if (i % 2 == 0) return {3, {at(c - 1), at(c), at(c + 1)}, {kTaps[0], kTaps[2], kTaps[4]}};
  return {2, {at(c), at(c + 1), 0}, {kTaps[1], kTaps[3], 0}};
}

template <class T>
bool Expand(const CDIBHandle& coarse, const CDIBHandle& fine, int mode, FilterProgressCallback progress, void* data,
            double lo, double hi) {
  const bool wide = sizeof(T) == 2;
  // The middle value stands for no difference, and top is twice that, leaving equal room on both
  // sides; larger differences are clamped.
  const int mid = wide ? 32767 : 127, top = wide ? 65534 : 254;
  const int w1 = coarse->GetWidth(), h1 = coarse->GetHeight(), w2 = fine->GetWidth(), h2 = fine->GetHeight();
  // The column taps are the same for every row, so they are worked out once.
  std::vector<Taps> columns(static_cast<size_t>(w2));
  for (int x = 0; x < w2; ++x) columns[size_t(x)] = TapsAt(x, w1);
  return filters::ForRows(w2, h2, progress, data, lo, hi, [&](int y) {
    const Taps rows = TapsAt(y, h1);
    const T* source[3];
    for (int a = 0; a < rows.count; ++a) source[a] = reinterpret_cast<const T*>(coarse->GetScanLine(rows.index[a]));
    T* out = reinterpret_cast<T*>(fine->GetScanLine(y));
    for (int x = 0; x < w2; ++x) {
      const Taps& col = columns[size_t(x)];
      int64_t s = 0;
      for (int a = 0; a < rows.count; ++a)
        for (int b = 0; b < col.count; ++b) s += rows.weight[a] * col.weight[b] * (source[a][col.index[b]] - mid);
      const int64_t e = (s + 50) / 100;
      // Mode 1 adds, any other mode subtracts, in place. Where fine and coarse are both a flat
      // 200, e is 73: subtracting stores 127, adding later restores 200. Both modes round e alike,
      // so they cancel if the coarse level is unchanged and nothing was clamped.
      const int64_t v = mode == 1 ? out[x] + e : out[x] - e;
      out[x] = T(std::clamp<int64_t>(v, 0, top));
    }
  });
}

}  // namespace

CDIBHandle ReducePyramidLevel(const CDIBHandle& level, FilterProgressCallback progress, void* data, double lo,
                              double hi) {
  if (!IsPlane(level) || level->GetWidth() < 2 || level->GetHeight() < 2) return {};
  const int bits = level->GetBitCount();
  // Rounding up gives each even position its own coarse sample: width 5 becomes 3, centred on 0, 2
  // and 4.
  CDIBHandle coarse = filters::NewDIB((level->GetWidth() + 1) / 2, (level->GetHeight() + 1) / 2, bits, 0, nullptr,
                                      bits == 16);
  if (coarse.IsNull()) return {};
  const bool ok = bits == 8 ? Reduce<BYTE>(level, coarse, progress, data, lo, hi)
                            : Reduce<WORD>(level, coarse, progress, data, lo, hi);
  return ok ? coarse : CDIBHandle();
}

bool ExpandAndCombine(const CDIBHandle& coarse, const CDIBHandle& fine, int mode, FilterProgressCallback progress,
                      void* data, double lo, double hi) {
  if (!IsPlane(coarse) || !IsPlane(fine) || coarse->GetBitCount() != fine->GetBitCount()) return false;
  return fine->GetBitCount() == 8 ? Expand<BYTE>(coarse, fine, mode, progress, data, lo, hi)
                                  : Expand<WORD>(coarse, fine, mode, progress, data, lo, hi);
}

void CImagePyramid::Clear() { m_levels.clear(); }

bool CImagePyramid::BuildGaussianLevels(const CDIBHandle& plane, int levels, FilterProgressCallback progress,
                                        void* data, double lo, double hi) {
  Clear();
  if (levels <= 0 || !IsPlane(plane)) return false;
  // Level 0 is a view of the plane's pixels: what the collapse writes lands in the plane.
  CDIBHandle first;
  CDIBFactory::GetInstance()->CreateView(first, plane->GetWidth(), plane->GetHeight(), plane->GetBitCount(), 0,
                                         nullptr, plane->GetBitCount() == 16 ? TRUE : FALSE, plane, 0);
  if (first.IsNull()) return false;
  m_levels.push_back(first);
  const double f = levels > 1 ? (hi - lo) / (levels - 1) : 0.0;
  // A level with a side of 1 cannot be halved, so asking for too many levels fails: a shorter side
  // of 8 allows four (8, 4, 2, 1).
  for (int i = 1; i < levels; ++i) {
    CDIBHandle next = ReducePyramidLevel(m_levels.back(), progress, data, lo + (i - 1) * f, lo + i * f);
    if (next.IsNull()) {
      Clear();
      return false;
    }
    m_levels.push_back(next);
  }
  return true;
}

bool CImagePyramid::MakeDetailLevels(FilterProgressCallback progress, void* data, double lo, double hi) {
  const int count = GetCount();
  if (count < 2) return true;
  const double f = (hi - lo) / (count - 1);
  // Finest first: each level needs the next one still smoothed, before that one is turned into
  // differences itself.
  for (int i = 0; i + 1 < count; ++i)
    if (!ExpandAndCombine(m_levels[size_t(i) + 1], m_levels[size_t(i)], 0, progress, data, lo + i * f,
                          lo + (i + 1) * f)) {
      // This drops the levels only; what was already subtracted stays in the caller's plane.
      Clear();
      return false;
    }
  return true;
}

bool CImagePyramid::Build(const CDIBHandle& plane, int levels, FilterProgressCallback progress, void* data, double lo,
                          double hi) {
  const double half = lo + (hi - lo) / 2;
  return BuildGaussianLevels(plane, levels, progress, data, lo, half) &&
         MakeDetailLevels(progress, data, half, hi);
}

CDIBHandle CImagePyramid::GetLevel(int i) const {
  if (i < 0 || i >= GetCount()) return {};
  return m_levels[size_t(i)];
}

// The size and depth of the new level are not checked here. Replacing level 0 detaches the pyramid
// from the caller's plane, so the collapse then writes into the replacement.
bool CImagePyramid::SetLevel(int i, const CDIBHandle& level) {
  if (i < 0 || i >= GetCount()) return false;
  m_levels[size_t(i)] = level;
  return true;
}

// Adds the smallest level into the one below it, then drops it, so the returned level is the new
// top, changed in place.
CDIBHandle CImagePyramid::CollapseTop(FilterProgressCallback progress, void* data, double lo, double hi) {
  const int count = GetCount();
  if (count < 2) return {};
  if (!ExpandAndCombine(m_levels[size_t(count) - 1], m_levels[size_t(count) - 2], 1, progress, data, lo, hi))
    return {};
  m_levels.pop_back();
  return m_levels.back();
}

CDIBHandle CImagePyramid::Collapse(FilterProgressCallback progress, void* data, double lo, double hi) {
  if (GetCount() < 2) return GetLevel(0);
  // Fixed before the loop, because each step removes a level.
  const int steps = GetCount() - 1;
  const double f = (hi - lo) / steps;
  for (int i = 0; i < steps; ++i)
    if (CollapseTop(progress, data, lo + i * f, lo + (i + 1) * f).IsNull()) {
      Clear();
      return {};
    }
  return GetLevel(0);
}
