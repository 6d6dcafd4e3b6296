#include "MediaInfoManager.h"

#include <algorithm>

void CMediaInfoManager::AddItems(const std::vector<CRefHandle<CMediaInfo>>& items) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& item : items)
    if (item) m_items.push_back(item);
}

void CMediaInfoManager::RemoveItems(const std::vector<CRefHandle<CMediaInfo>>& items) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& item : items) {
    auto it = std::find_if(m_items.begin(), m_items.end(), [&](const auto& h) { return h.Get() == item.Get(); });
    if (it != m_items.end()) m_items.erase(it);
  }
}

CRefHandle<CMediaInfo> CMediaInfoManager::FindById(int32_t mediaId) const {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& item : m_items)
    if (item->GetMediaId() == mediaId) return item;
  return {};
}
