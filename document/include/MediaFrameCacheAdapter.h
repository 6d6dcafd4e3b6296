// CMediaFrameCacheAdapter: the preview's frame cache seen as the media bin's thumbnail cache, so
// that the bin's items and the frame request worker store frames where the timeline reads them.
#pragma once

#include <memory>

#include "MediaFrameCache.h"
#include "MediaFrameCacheManager.h"

class CMediaFrameCacheAdapter : public IMediaFrameCache {
 public:
  explicit CMediaFrameCacheAdapter(std::shared_ptr<CMediaFrameCacheManager> cache) : m_cache(std::move(cache)) {}

  // A thumbnail made again replaces the old one.
  bool PutFrame(uint64_t key, const CDIBHandle& frame) override;
  void SetFrameSize(SIZE size, bool clear) override;
  int32_t CacheFrame(uint64_t key, SIZE& size) override;
  bool GetFrame(uint64_t key, CDIBHandle& out) override;
  CMediaFrameCacheManager* GetCache() const { return m_cache.get(); }

 private:
  std::shared_ptr<CMediaFrameCacheManager> m_cache;
};
