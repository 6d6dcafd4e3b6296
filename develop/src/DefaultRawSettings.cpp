#include "DefaultRawSettings.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "DevelopGroupMask.h"
#include "DevelopParams.h"
#include "DevelopSettings.h"
#include "DualRegKey.h"

namespace {

struct DefaultRawSettingsEntry {
  DevelopGroupMask mask;
  std::unique_ptr<CDevelopParams> params;  // null while the entry is being loaded
};

// The process-wide cache. The lock is held over a load, so another thread asking for a name
// waits for it; the loading thread itself comes back in only through a nested request.
struct DefaultRawSettingsCache {
  std::recursive_mutex lock;
  std::map<std::u16string, DefaultRawSettingsEntry> entries;
};

DefaultRawSettingsCache& Cache() {
  static DefaultRawSettingsCache* cache = new DefaultRawSettingsCache();  // lives until exit
  return *cache;
}

// The stored text of camera, taken up to its first NUL; empty when there is none.
std::u16string ReadStoredText(LPCWSTR camera) {
  CDualRegKey key;
  if (key.OpenReadOnly(HKEY_CURRENT_USER, DEFAULT_RAW_SETTINGS_KEY) != ERROR_SUCCESS)
    return std::u16string();
  DWORD size = 0;
  if (key.QueryBinary(camera, nullptr, &size) != ERROR_SUCCESS || size == 0)
    return std::u16string();
  // Room for every byte and a terminator after them, an odd byte count included.
  std::vector<WCHAR> text(size / sizeof(WCHAR) + 2, 0);
  DWORD read = size;
  if (key.QueryBinary(camera, text.data(), &read) != ERROR_SUCCESS)
    return std::u16string();
  return std::u16string(text.data());
}

void LoadEntry(LPCWSTR camera, DefaultRawSettingsEntry& entry) {
  auto params = std::make_unique<CDevelopParams>(0);
  DevelopGroupMask mask;
  mask.SetAll(0);
  const std::u16string text = ReadStoredText(camera);
  if (!text.empty() && !ReadDevelopSettings(CString(text.c_str()), *params, mask))
    mask.SetAll(0);
  entry.mask = mask;
  entry.params = std::move(params);
}

}  // namespace

bool GetDefaultRawSettings(LPCWSTR camera, DevelopGroupMask& mask, CDevelopParams& params) {
  DefaultRawSettingsCache& cache = Cache();
  std::lock_guard<std::recursive_mutex> hold(cache.lock);
  const std::u16string name = camera ? camera : u"";
  auto found = cache.entries.find(name);
  if (found == cache.entries.end()) {
    found = cache.entries.emplace(name, DefaultRawSettingsEntry()).first;
    try {
      LoadEntry(name.c_str(), found->second);
    } catch (...) {
      cache.entries.erase(found);
      throw;
    }
  } else if (!found->second.params) {
    mask.SetAll(0);  // nested request for the name being loaded: nothing to copy
    return true;
  }
  mask.IntersectWith(found->second.mask);
  CopySelectedGroups(*found->second.params, params, mask);
  return true;
}

bool ApplyGenericDefaultRawSettings(DevelopGroupMask& mask, CDevelopParams& params) {
  return GetDefaultRawSettings(DEFAULT_RAW_SETTINGS_GENERIC, mask, params);
}

void ResetDefaultRawSettingsCache() {
  DefaultRawSettingsCache& cache = Cache();
  std::lock_guard<std::recursive_mutex> hold(cache.lock);
  cache.entries.clear();
}
