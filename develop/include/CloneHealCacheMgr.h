// CCloneHealCacheMgr: the result of the last clone and heal replay with the stroke texts it holds,
// so that a later replay of the same strokes plus more starts after them. Held through
// CloneHealCacheRef, a counted cell {manager, count} shared by copies; the last release destroys
// the manager. One develop uses a manager at a time (no lock).
//
// Also here: the clipping of a clone step's rectangle and the conversions into and out of the
// repair space (per-channel factor and power) in which clone and heal work on RAW images.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "DibHandle.h"
#include "DibTypes.h"

class CDevelopParams;

class CCloneHealCacheMgr {
 public:
  CCloneHealCacheMgr() = default;
  virtual ~CCloneHealCacheMgr() = default;
  CCloneHealCacheMgr(const CCloneHealCacheMgr&) = delete;
  CCloneHealCacheMgr& operator=(const CCloneHealCacheMgr&) = delete;

  void AddStroke(std::u16string text) { m_strokes.push_back(std::move(text)); }
  void Clear();
  // A copy of text i; the empty text for an index outside the list.
  std::u16string GetStroke(int index) const;
  int GetStrokeCount() const { return int(m_strokes.size()); }
  CDIBHandle GetImage() const { return m_image; }
  void SetImage(CDIBHandle image) { m_image = std::move(image); }
  // Clears the cache unless its texts are, code unit by code unit, the first texts of the
  // parameters' clone and heal strokes. Null parameters change nothing.
  void Validate(const CDevelopParams* params);

 private:
  CDIBHandle m_image;
  std::vector<std::u16string> m_strokes;
};

struct CloneHealCacheCell {
  CCloneHealCacheMgr* Manager;
  std::atomic<int32_t> Count;
};

class CloneHealCacheRef {
 public:
  CloneHealCacheRef() = default;
  CloneHealCacheRef(const CloneHealCacheRef& other);
  CloneHealCacheRef& operator=(const CloneHealCacheRef& other);
  ~CloneHealCacheRef() { Release(); }

  // Drops this reference: the count goes down atomically, and the last one destroys the manager.
  void Release();
  CCloneHealCacheMgr* Get() const { return m_cell ? m_cell->Manager : nullptr; }
  CCloneHealCacheMgr* operator->() const { return Get(); }
  bool IsNull() const { return Get() == nullptr; }
  int32_t GetCount() const { return m_cell ? m_cell->Count.load() : 0; }

 private:
  friend void SetCloneHealCacheRef(CloneHealCacheRef& ref, CCloneHealCacheMgr* manager);
  CloneHealCacheCell* m_cell = nullptr;
};

// Releases ref, then makes it the first reference of a new cell holding `manager` (which it then
// owns); null leaves it empty.
void SetCloneHealCacheRef(CloneHealCacheRef& ref, CCloneHealCacheMgr* manager);

// True when the cache holds exactly the parameters' strokes, compared ignoring case. The
// reference is taken by value and released on return.
bool IsCloneHealCacheCurrent(CloneHealCacheRef ref, const CDevelopParams* params);

// r moved by (a - b), clipped to the image {w, h}: false (cut untouched) when nothing of it is
// left inside; a part cut off at the left or top is reported in cut (which the caller zeroes).
bool ClipRectToImage(const RECT& r, POINT a, POINT b, SIZE image, POINT& cut, RECT& out);

// A new 64-bit image whose channel k holds (v n_k / 65535)^p x 65535, held to 0..65535; empty for
// any other source.
CDIBHandle& ConvertToRepairSpace(CDIBHandle& out, CDIBHandle source, const double factors[4], double power);
// In place: channel k becomes (v / 65535)^p x 65535 x g_k, held to 0..65535; false for an image
// that is not 64-bit.
bool ConvertFromRepairSpace(const CDIBHandle& image, const double factors[4], double power);
