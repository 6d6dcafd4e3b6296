// CMXHeldSideCache: the adjusted pictures of transition sides whose picture holds still (the
// neighbour's held first or last frame, a still image). Such a side's picture runs through the
// same adjustment chains on every frame of the transition; its result is kept while everything
// it was made from stays the same (the picture, the adjustment settings, where and how large it
// is drawn, the target's size, its opacity) and let go once a frame draws no transition with it.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <memory>
#include <mutex>
#include <vector>

#include "AdjustmentLayerSettings.h"
#include "DibHandle.h"
#include "MXMultiLayerManager.h"

class CDirect2DContextWrapper;

class CMXHeldSideCache {
 public:
  // What a side's adjusted picture is made from. The picture and bitmap are held, so that
  // neither can be replaced by another at the same address while the entry lives.
  struct Key {
    const CDirect2DContextWrapper* context = nullptr;
    CComPtr<ID2D1DeviceContext> device;  // held: a new device never matches an old picture
    LayerId id = MakeLayerId(-1, -1);
    CDIBHandle picture;
    CComPtr<ID2D1Bitmap1> bitmap;  // the still layer's uploaded picture, when it has one
    D2D1_MATRIX_3X2_F transform{};
    float displayScale = 1.0f;
    MXLayerSize drawn{0, 0};
    MXLayerSize imageSize{0, 0};
    D2D1_SIZE_U target{0, 0};
    float opacity = 1.0f;
    std::vector<std::shared_ptr<CAdjustmentLayerSettings>> settings;  // copies, compared by value
  };

  CMXHeldSideCache() = default;
  CMXHeldSideCache(const CMXHeldSideCache&) = delete;
  CMXHeldSideCache& operator=(const CMXHeldSideCache&) = delete;

  // The side's adjusted picture made from the same inputs, or null. A hit keeps it for the frame.
  CComPtr<ID2D1Bitmap1> Find(const Key& key);
  // Keeps the side's adjusted picture, in place of one made from other inputs.
  void Store(const Key& key, ID2D1Bitmap1* adjusted);
  // A frame starts; at its end every picture the frame did not use is let go.
  void BeginFrame();
  void EndFrame();
  void Clear();
  size_t GetCount() const;
  // Off, nothing is kept and every side is adjusted afresh (on by default).
  void SetEnabled(bool enabled);
  bool IsEnabled() const;

  // Copies of the settings, so that a change made in place still tells.
  static std::vector<std::shared_ptr<CAdjustmentLayerSettings>> CopySettings(
      const std::vector<std::shared_ptr<CAdjustmentLayerSettings>>& settings);

 private:
  struct Entry {
    Key key;
    CComPtr<ID2D1Bitmap1> adjusted;
    bool used = false;
  };
  static bool SameInputs(const Key& a, const Key& b);

  mutable std::mutex m_lock;
  std::vector<Entry> m_entries;
  bool m_enabled = true;
};
