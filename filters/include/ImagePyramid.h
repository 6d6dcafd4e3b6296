// CImagePyramid: a Laplacian pyramid of one grey plane (8 or 16 bits per sample). Level 0 is the
// finest and shares the memory of the plane it was built from, so a collapse writes its result
// straight into that plane; each further level halves the size (rounding up) by the 5-tap binomial
// kernel 1 5 8 5 1. After Build every level but the top holds detail around the mid value (127 or
// 32767, clamped to 0 .. 254 or 0 .. 65534) and the top is the low-pass residual. Levels are
// counted handles, so one handed out stays valid after the pyramid is cleared. Progress arguments
// are a callback with its data and a sub-range lo .. hi of 0 .. 1, reported as percent of 100.
#pragma once

#include <vector>

#include "Dib.h"
#include "FilterParams.h"

class CImagePyramid {
 public:
  CImagePyramid() = default;
  ~CImagePyramid() { Clear(); }
  CImagePyramid(const CImagePyramid&) = delete;
  CImagePyramid& operator=(const CImagePyramid&) = delete;

  void Clear();
  // `levels` levels of the plane; on failure the pyramid is empty.
  bool Build(const CDIBHandle& plane, int levels, FilterProgressCallback progress, void* data, double lo, double hi);
  bool BuildGaussianLevels(const CDIBHandle& plane, int levels, FilterProgressCallback progress, void* data, double lo,
                           double hi);
  bool MakeDetailLevels(FilterProgressCallback progress, void* data, double lo, double hi);
  int GetCount() const { return int(m_levels.size()); }
  // A new reference to level i, empty outside 0 .. count - 1.
  CDIBHandle GetLevel(int i) const;
  bool SetLevel(int i, const CDIBHandle& level);
  // Adds the expanded top into the level below it and drops the top; the new top, or empty (count
  // unchanged) with fewer than two levels or a failed expansion.
  CDIBHandle CollapseTop(FilterProgressCallback progress, void* data, double lo, double hi);
  // Collapses every level into level 0 and returns it; a failure clears the pyramid.
  CDIBHandle Collapse(FilterProgressCallback progress, void* data, double lo, double hi);

 private:
  std::vector<CDIBHandle> m_levels;
};

// The next coarser level: (w + 1) / 2 x (h + 1) / 2, each sample the 5x5 binomial mean around
// (2x, 2y) with edge replication. Empty for sides below 2, other bit counts or a cancel.
CDIBHandle ReducePyramidLevel(const CDIBHandle& level, FilterProgressCallback progress, void* data, double lo,
                              double hi);
// Expands `coarse` (taken around the mid value) to the size of `fine` and adds it (mode 1) or
// subtracts it (mode 0) in place, clamped to 0 .. 254 (0 .. 65534). False for other bit counts or
// a cancel.
bool ExpandAndCombine(const CDIBHandle& coarse, const CDIBHandle& fine, int mode, FilterProgressCallback progress,
                      void* data, double lo, double hi);
