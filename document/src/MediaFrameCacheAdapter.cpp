/*
 * Passes frame storage, sizing and lookup on to the cache in m_cache; without one, the calls
 * return false or 0, or do nothing.
 */
#include "MediaFrameCacheAdapter.h"

bool CMediaFrameCacheAdapter::PutFrame(uint64_t key, const CDIBHandle& frame) {
  return m_cache && m_cache->PutReplacing(key, frame);
}

void CMediaFrameCacheAdapter::SetFrameSize(SIZE size, bool clear) {
  if (m_cache) m_cache->SetFrameSize(MXLayerSize{size.cx, size.cy}, clear ? 1 : 0);
}

int32_t CMediaFrameCacheAdapter::CacheFrame(uint64_t key, SIZE& size) {
  if (!m_cache) return 0;
  MXLayerSize asked{size.cx, size.cy};
  const int result = m_cache->CacheFrame(key, asked);
  // The caller's size changes only on a nonzero result; until then the cache works on a local
  // copy.
  if (result != 0) size = SIZE{asked.width, asked.height};
  return result;
}

bool CMediaFrameCacheAdapter::GetFrame(uint64_t key, CDIBHandle& out) {
  return m_cache && m_cache->GetFrame(key, out, 1);
}
