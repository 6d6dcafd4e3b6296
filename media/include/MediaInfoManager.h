// CMediaInfoManager: the media bin model of one document. Only the list and the lookup by id that
// the project model uses so far; both take the list lock, so a worker may look items up.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "MediaInfo.h"
#include "RefHandle.h"

class CMediaInfoManager {
 public:
  CMediaInfoManager() = default;
  virtual ~CMediaInfoManager() = default;

  void AddItems(const std::vector<CRefHandle<CMediaInfo>>& items);
  void RemoveItems(const std::vector<CRefHandle<CMediaInfo>>& items);
  // Empty when no item has that id.
  CRefHandle<CMediaInfo> FindById(int32_t mediaId) const;

 private:
  mutable std::mutex m_lock;
  std::vector<CRefHandle<CMediaInfo>> m_items;
};
