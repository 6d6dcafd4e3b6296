// CMediaInfoManager: the media bin model of one document. Only the list and the lookup by id that
// the project model uses so far; both take the list lock, so a worker may look items up.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

namespace Json {
class Value;
}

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
  // The item with that full path, letter case ignored; null when none.
  CMediaInfo* FindByPath(const CString& path);

  // The project file's "mediabin" array. Until the media bin's own item keys exist, the save
  // writes an empty array and the load reads nothing.
  void SaveMediaBin(Json::Value& root, int32_t exportFlag);
  void LoadMediaBin(const Json::Value& mediaBin, MediaLoadProgressCallback progress, void* context,
                    const CString& projectPath);

 private:
  mutable std::mutex m_lock;
  std::vector<CRefHandle<CMediaInfo>> m_items;
};
