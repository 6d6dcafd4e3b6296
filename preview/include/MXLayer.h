// CMXLayer: one visual clip on the canvas (a video, image or caption clip): its current picture,
// its time range on the timeline, its clip data (element id, adjustment layers, image property,
// transitions, caption source), its place in the display area and the GPU bitmap the renderer
// keeps of a still image or a caption. A passive record: it draws nothing itself.
// A layer guards its own fields, so it can be read on one thread while another routes frames in;
// the cached bitmap has a mutex of its own, never held together with the field lock.
#pragma once

#include <atlbase.h>
#include <d2d1_1.h>

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "DibHandle.h"
#include "MXImageAlignee.h"
#include "MXLayerGeometry.h"
#include "RefHandle.h"
#include "TimeStamp.h"
#include "afx.h"

class CImageProperty;
struct CImageMatrix;
class CPropertyLayer;
class CTransitionProperty;

class CMXLayer : public CMXImageAlignee {
 public:
  CMXLayer() = default;
  CMXLayer(const CMXLayer&) = delete;
  CMXLayer& operator=(const CMXLayer&) = delete;
  ~CMXLayer() override;

  // Variant 0 is the full picture; the other variants are reduced copies kept by the canvas.
  enum { VariantCount = 4 };
  void SetFrame(const CDIBHandle& image, int framePending, int variant);
  CDIBHandle GetImage(int variant) const;
  MXLayerSize GetImageSize() const;
  // False while the layer still waits for its first engine frame.
  bool IsImageReady() const;

  void SetTimeRange(const CTimeStamp& begin, const CTimeStamp& duration);
  void GetTimeRange(CTimeStamp& begin, CTimeStamp& duration) const;
  // begin <= t < begin + duration (the sum at the smaller rate, carrying one second).
  bool IsActiveAt(const CTimeStamp& t) const;

  void SetElementId(int32_t id) { std::lock_guard<std::mutex> g(m_lock); m_elementId = id; }
  int32_t GetElementId() const { std::lock_guard<std::mutex> g(m_lock); return m_elementId; }
  void SetLayerProperties(const std::vector<CRefHandle<CPropertyLayer>>& layers);
  std::vector<CRefHandle<CPropertyLayer>> GetLayerProperties() const;
  void SetImageProperty(CImageProperty* property) { std::lock_guard<std::mutex> g(m_lock); m_imageProperty = property; }
  CImageProperty* GetImageProperty() const { std::lock_guard<std::mutex> g(m_lock); return m_imageProperty; }
  void SetTransitions(CTransitionProperty* begin, CTransitionProperty* end);
  CTransitionProperty* GetBeginTransition() const { std::lock_guard<std::mutex> g(m_lock); return m_beginTransition; }
  CTransitionProperty* GetEndTransition() const { std::lock_guard<std::mutex> g(m_lock); return m_endTransition; }
  void SetStill(int32_t still) { std::lock_guard<std::mutex> g(m_lock); m_isStill = still; }
  bool IsStill() const { std::lock_guard<std::mutex> g(m_lock); return m_isStill != 0; }
  // A layer that keeps its image takes no frames (SetFrame of the frame distribution).
  void SetKeepImage(int32_t keep) { std::lock_guard<std::mutex> g(m_lock); m_keepImage = keep; }
  bool KeepsImage() const { std::lock_guard<std::mutex> g(m_lock); return m_keepImage != 0; }
  // A non-null caption source makes the layer a caption layer.
  void SetCaptionSource(const void* source);
  const void* GetCaptionSource() const { std::lock_guard<std::mutex> g(m_lock); return m_captionSource; }
  bool IsCaption() const { std::lock_guard<std::mutex> g(m_lock); return m_isCaption != 0; }

  // What the layer's raw pointers point into, kept alive as long as the layer.
  void SetKeepAlive(std::shared_ptr<void> owner) { std::lock_guard<std::mutex> g(m_lock); m_keepAlive = std::move(owner); }

  void SetName(const CString& name) { std::lock_guard<std::mutex> g(m_lock); m_name = name; }
  CString GetName() const { std::lock_guard<std::mutex> g(m_lock); return m_name; }
  void SetZoom(int32_t num, int32_t den);
  void GetZoom(int32_t& num, int32_t& den) const;
  void SetOffset(int32_t x, int32_t y);
  void GetOffset(int32_t& x, int32_t& y) const;
  void SetSelected(bool selected) { std::lock_guard<std::mutex> g(m_lock); m_selected = selected; }
  bool IsSelected() const { std::lock_guard<std::mutex> g(m_lock); return m_selected; }

  // Placement and rotation live in the clip's image property; without one the matrix is the
  // identity and the rotation 0. The matrix is the one for the layer's current picture: a
  // placement made for a picture of another size is rescaled (a produce job's pictures are the
  // full still or the video fitted to the output, not the canvas's reduced ones).
  MXLayerMatrix GetMatrix() const;
  void SetMatrix(const MXLayerMatrix& matrix);
  float GetRotation() const;
  void SetRotation(float degrees);

  int32_t GetAlignId() const override { return GetElementId(); }
  void SetAlignPoints(const std::vector<MXLayerPoint>& points);
  std::vector<MXLayerPoint> GetAlignPoints() const override;

  // The GPU copy of the picture the renderer keeps (an uploaded still image or a drawn caption).
  // Setting adds the layer's own reference when the pointer changes and always marks the cache
  // valid, null included; the caller's reference is released after the mutex is left.
  void SetCachedBitmap(CComPtr<ID2D1Bitmap1> bitmap);
  // With a reference added; null when there is none.
  CComPtr<ID2D1Bitmap1> GetCachedBitmap() const;
  // Marks the cache stale (the caption is drawn again) without touching the bitmap.
  void InvalidateCachedBitmap();
  int32_t GetCachedBitmapValid() const;

  // The layer view outlines and hit-tests only shown layers; nothing changes the flag.
  bool IsShown() const { return m_shown != 0; }

 private:
  mutable std::mutex m_lock;
  CDIBHandle m_images[VariantCount];
  int32_t m_framePending = 0;
  CTimeStamp m_begin{-1, 0, 30};
  CTimeStamp m_duration{-1, 0, 30};
  int32_t m_elementId = -1;
  std::vector<CRefHandle<CPropertyLayer>> m_layerProperties;
  CImageProperty* m_imageProperty = nullptr;
  CTransitionProperty* m_beginTransition = nullptr;
  CTransitionProperty* m_endTransition = nullptr;
  int32_t m_isStill = 0;
  int32_t m_keepImage = 0;
  const void* m_captionSource = nullptr;
  int32_t m_isCaption = 0;
  CString m_name;
  int32_t m_zoomNum = 1, m_zoomDen = 1;
  int32_t m_offsetX = 0, m_offsetY = 0;
  bool m_selected = false;
  std::vector<MXLayerPoint> m_alignPoints;
  int32_t m_shown = 1;
  std::shared_ptr<void> m_keepAlive;

  mutable std::mutex m_bitmapMutex;
  CComPtr<ID2D1Bitmap1> m_cachedBitmap;
  int32_t m_cachedBitmapValid = 0;
};

// The clip's stored matrix and the layer's matrix have the same six values.
MXLayerMatrix ToLayerMatrix(const CImageMatrix& matrix);
CImageMatrix ToImageMatrix(const MXLayerMatrix& matrix);
