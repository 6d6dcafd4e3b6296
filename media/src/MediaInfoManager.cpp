#include "MediaInfoManager.h"

#include <json/json.h>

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

CMediaInfo* CMediaInfoManager::FindByPath(const CString& path) {
  std::lock_guard<std::mutex> guard(m_lock);
  for (const auto& item : m_items)
    if (item->GetFilePath().CompareNoCase(path) == 0) return item.Get();
  return nullptr;
}

void CMediaInfoManager::SaveMediaBin(Json::Value& root, int32_t /*exportFlag*/) { root["mediabin"] = Json::Value(Json::arrayValue); }

void CMediaInfoManager::LoadMediaBin(const Json::Value&, MediaLoadProgressCallback, void*, const CString&) {}
