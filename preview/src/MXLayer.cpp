/*
 * Holds what one layer needs to be drawn: its images, time range, placement, properties and a
 * cached GPU bitmap. m_lock guards the general state and m_bitmapMutex the bitmap with its valid
 * flag; no method here holds both. Getters copy values out under the lock, so callers work on them
 * without it. Matrix and rotation are not stored here but read from and written to the image
 * property.
 */
#include "MXLayer.h"

#include "Dib.h"
#include "ImageProperty.h"
#include "PropertyLayer.h"

void CMXLayer::SetFrame(const CDIBHandle& image, int framePending, int variant) {
  if (variant < 0 || variant >= VariantCount) return;
  std::lock_guard<std::mutex> g(m_lock);
  m_images[variant] = image;
  // The pending state belongs to the whole layer, not to the variant: the last call decides what
  // IsImageReady answers, and only 0 counts as ready.
  m_framePending = framePending;
}

CDIBHandle CMXLayer::GetImage(int variant) const {
  if (variant < 0 || variant >= VariantCount) return CDIBHandle();
  std::lock_guard<std::mutex> g(m_lock);
  return m_images[variant];
}

MXLayerSize CMXLayer::GetImageSize() const {
  std::lock_guard<std::mutex> g(m_lock);
  const CDIBHandle& image = m_images[0];
  // Without a picture in variant 0 the size must not be read through the null handle; callers get
  // the default MXLayerSize.
  if (image.IsNull()) return MXLayerSize{};
  return MXLayerSize{image->GetWidth(), image->GetHeight()};
}

bool CMXLayer::IsImageReady() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_framePending == 0;
}

void CMXLayer::SetTimeRange(const CTimeStamp& begin, const CTimeStamp& duration) {
  std::lock_guard<std::mutex> g(m_lock);
  m_begin = begin;
  m_duration = duration;
}

void CMXLayer::GetTimeRange(CTimeStamp& begin, CTimeStamp& duration) const {
  std::lock_guard<std::mutex> g(m_lock);
  begin = m_begin;
  duration = m_duration;
}

bool CMXLayer::IsActiveAt(const CTimeStamp& t) const {
  CTimeStamp begin, duration;
  // Both times are read under a single lock, so they belong together. This method must not take
  // m_lock itself, since std::mutex is not recursive.
  GetTimeRange(begin, duration);
  CTimeStamp end = CTimeStamp::Add(begin, duration);
  // The end is exclusive: a layer beginning at 2 s and lasting 3 s is active at 2 s but not at 5
  // s, so back-to-back layers do not overlap.
  return begin.ToSeconds() <= t.ToSeconds() && t.ToSeconds() < end.ToSeconds();
}

void CMXLayer::SetLayerProperties(const std::vector<CRefHandle<CPropertyLayer>>& layers) {
  std::lock_guard<std::mutex> g(m_lock);
  m_layerProperties = layers;
}

std::vector<CRefHandle<CPropertyLayer>> CMXLayer::GetLayerProperties() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_layerProperties;
}

void CMXLayer::SetTransitions(CTransitionProperty* begin, CTransitionProperty* end) {
  std::lock_guard<std::mutex> g(m_lock);
  m_beginTransition = begin;
  m_endTransition = end;
}

void CMXLayer::SetCaptionSource(const void* source) {
  std::lock_guard<std::mutex> g(m_lock);
  m_captionSource = source;
  // A null source clears the pointer but leaves the caption flag as it was.
  if (source) m_isCaption = 1;
}

void CMXLayer::SetZoom(int32_t num, int32_t den) {
  std::lock_guard<std::mutex> g(m_lock);
  m_zoomNum = num;
  m_zoomDen = den;
}

void CMXLayer::GetZoom(int32_t& num, int32_t& den) const {
  std::lock_guard<std::mutex> g(m_lock);
  num = m_zoomNum;
  den = m_zoomDen;
}

void CMXLayer::SetOffset(int32_t x, int32_t y) {
  std::lock_guard<std::mutex> g(m_lock);
  m_offsetX = x;
  m_offsetY = y;
}

void CMXLayer::GetOffset(int32_t& x, int32_t& y) const {
  std::lock_guard<std::mutex> g(m_lock);
  x = m_offsetX;
  y = m_offsetY;
}

MXLayerMatrix CMXLayer::GetMatrix() const {
  CImageProperty* property = GetImageProperty();
  if (!property) return MXLayerMatrix::Identity();
  // GetImageSize takes and releases m_lock by itself, so the property is called with no lock held.
  const MXLayerSize picture = GetImageSize();
  return ToLayerMatrix(property->GetMatrixForCanvas(picture.width, picture.height));
}

void CMXLayer::SetMatrix(const MXLayerMatrix& matrix) {
  CImageProperty* property = GetImageProperty();
  if (property) property->SetMatrix(ToImageMatrix(matrix), 0, 0);
}

float CMXLayer::GetRotation() const {
  CImageProperty* property = GetImageProperty();
  return property ? property->GetRotationData().GetAngle() : 0.0f;
}

void CMXLayer::SetRotation(float degrees) {
  CImageProperty* property = GetImageProperty();
  if (property) property->GetRotationData().SetAngle(degrees);
}

// Fields are copied one to one; the third row holds the translation, to which the renderer adds
// its offset.
MXLayerMatrix ToLayerMatrix(const CImageMatrix& m) { return MXLayerMatrix{m.m11, m.m12, m.m21, m.m22, m.m31, m.m32}; }

CImageMatrix ToImageMatrix(const MXLayerMatrix& m) { return CImageMatrix{m._11, m._12, m._21, m._22, m._31, m._32}; }

void CMXLayer::SetAlignPoints(const std::vector<MXLayerPoint>& points) {
  std::lock_guard<std::mutex> g(m_lock);
  m_alignPoints = points;
}

std::vector<MXLayerPoint> CMXLayer::GetAlignPoints() const {
  std::lock_guard<std::mutex> g(m_lock);
  return m_alignPoints;
}

CMXLayer::~CMXLayer() {
  std::lock_guard<std::mutex> g(m_bitmapMutex);
  m_cachedBitmap.Release();
}

void CMXLayer::SetCachedBitmap(CComPtr<ID2D1Bitmap1> bitmap) {
  {
    std::lock_guard<std::mutex> g(m_bitmapMutex);
    // Storing the bitmap already held skips the reassignment but still marks the cache valid.
    if (m_cachedBitmap.p != bitmap.p) m_cachedBitmap = bitmap;
    m_cachedBitmapValid = 1;
  }
  bitmap.Release();
}

CComPtr<ID2D1Bitmap1> CMXLayer::GetCachedBitmap() const {
  std::lock_guard<std::mutex> g(m_bitmapMutex);
  // The copy takes its reference under the lock, so the bitmap stays alive for the caller even if
  // SetCachedBitmap replaces it meanwhile.
  return m_cachedBitmap;
}

void CMXLayer::InvalidateCachedBitmap() {
  std::lock_guard<std::mutex> g(m_bitmapMutex);
  // Only the flag drops: the bitmap stays held, and GetCachedBitmap goes on returning it until
  // another is set.
  m_cachedBitmapValid = 0;
}

int32_t CMXLayer::GetCachedBitmapValid() const {
  std::lock_guard<std::mutex> g(m_bitmapMutex);
  return m_cachedBitmapValid;
}
