/*
 * Keeps adjusted bitmaps together with the inputs they were made from, so that unchanged inputs
 * need no new adjustment. A frame is bracketed by BeginFrame and EndFrame, and entries neither
 * found nor stored in between are dropped. One mutex guards the entries and the enabled flag.
 */
#include "MXHeldSideCache.h"

#include <algorithm>

namespace {

// Compares exactly, without tolerance: the smallest change costs a new adjustment but never
// returns a bitmap made for another transform.
bool HeldSameMatrix(const D2D1_MATRIX_3X2_F& a, const D2D1_MATRIX_3X2_F& b) {
  return a.m11 == b.m11 && a.m12 == b.m12 && a.m21 == b.m21 && a.m22 == b.m22 && a.dx == b.dx && a.dy == b.dy;
}

}  // namespace

// Device, picture and bitmap are compared by identity, settings by their contents and in order.
bool CMXHeldSideCache::SameInputs(const Key& a, const Key& b) {
  if (a.context != b.context || a.device.p != b.device.p || a.id != b.id || a.picture.Get() != b.picture.Get() || a.bitmap.p != b.bitmap.p ||
      !HeldSameMatrix(a.transform, b.transform) || a.displayScale != b.displayScale ||
      a.drawn.width != b.drawn.width || a.drawn.height != b.drawn.height || a.imageSize.width != b.imageSize.width ||
      a.imageSize.height != b.imageSize.height || a.target.width != b.target.width ||
      a.target.height != b.target.height || a.opacity != b.opacity || a.settings.size() != b.settings.size())
    return false;
  for (size_t i = 0; i < a.settings.size(); ++i) {
    // A null setting matches nothing, not even another null, so a key containing one is never
    // found.
    if (!a.settings[i] || !b.settings[i]) return false;
    if (!a.settings[i]->IsEqual(*b.settings[i])) return false;
  }
  return true;
}

CComPtr<ID2D1Bitmap1> CMXHeldSideCache::Find(const Key& key) {
  std::lock_guard<std::mutex> g(m_lock);
  for (Entry& e : m_entries)
    if (SameInputs(e.key, key)) {
      // Marks the entry so that it survives the coming EndFrame.
      e.used = true;
      return e.adjusted;
    }
  return CComPtr<ID2D1Bitmap1>();
}

// A null bitmap is ignored and leaves the older entry in place. If only the opacity of a side
// changes, the entry with the old opacity is replaced.
void CMXHeldSideCache::Store(const Key& key, ID2D1Bitmap1* adjusted) {
  if (!adjusted) return;
  std::lock_guard<std::mutex> g(m_lock);
  // One picture per side: the one made from other inputs goes.
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(),
                                 [&](const Entry& e) { return e.key.context == key.context && e.key.id == key.id; }),
                  m_entries.end());
  Entry e;
  e.key = key;
  e.adjusted = adjusted;
  e.used = true;
  m_entries.push_back(e);
}

void CMXHeldSideCache::BeginFrame() {
  std::lock_guard<std::mutex> g(m_lock);
  for (Entry& e : m_entries) e.used = false;
}

void CMXHeldSideCache::EndFrame() {
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.erase(std::remove_if(m_entries.begin(), m_entries.end(), [](const Entry& e) { return !e.used; }),
                  m_entries.end());
}

void CMXHeldSideCache::Clear() {
  std::lock_guard<std::mutex> g(m_lock);
  m_entries.clear();
}

size_t CMXHeldSideCache::GetCount() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_entries.size();
}

// Cloning detaches a key from the live settings. With shared pointers, editing a setting would
// change the stored key as well, and the old bitmap would still seem to match. Nulls keep their
// places.
std::vector<std::shared_ptr<CAdjustmentLayerSettings>> CMXHeldSideCache::CopySettings(
    const std::vector<std::shared_ptr<CAdjustmentLayerSettings>>& settings) {
  std::vector<std::shared_ptr<CAdjustmentLayerSettings>> copies;
  copies.reserve(settings.size());
  for (const auto& s : settings) copies.push_back(s ? s->Clone() : nullptr);
  return copies;
}

// Disabling also releases the held bitmaps. Find and Store do not test the flag, so callers have
// to ask IsEnabled.
void CMXHeldSideCache::SetEnabled(bool enabled) {
  std::lock_guard<std::mutex> g(m_lock);
  m_enabled = enabled;
  if (!enabled) m_entries.clear();
}

bool CMXHeldSideCache::IsEnabled() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_enabled;
}
