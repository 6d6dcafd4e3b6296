/*
 * Keeps an application's per-user service values below HKEY_CURRENT_USER, in a key named by the
 * application key plus a fixed suffix. The functions share no state: a registry call builds the
 * path again and uses its own handle. Readers report a missing value by returning false.
 * ReadMessageState passes its stored text through ParseMessageTime, which turns dash-separated
 * local time into seconds since 1970.
 */
#include "PrivateValues.h"

#include <ctime>
#include <vector>

#include "RegistryPrivateStorage.h"
#include "qelID/RegStorage.h"
#include "qelID/ServiceConstants.h"

namespace {

std::u16string PrivateKey(const std::u16string& appKey) { return appKey + qelID::ServiceConstants::PrivateSubKey; }

}  // namespace

void StoreLastRunTime(const std::u16string& appKey, int64_t time) {
  // Zero stands for no time, so a value stored earlier is kept.
  if (time == 0) return;
  RegistryPrivateStorage storage(HKEY_CURRENT_USER, appKey.empty() ? std::u16string() : PrivateKey(appKey));
  storage.SetInt64(qelID::ServiceConstants::LastRunTimeValue, time);
}

bool ReadLastRunTime(const std::u16string& appKey, int64_t& time) {
  return RegistryPrivateStorage(HKEY_CURRENT_USER, PrivateKey(appKey)).GetInt64(qelID::ServiceConstants::LastRunTimeValue, time);
}

bool ReadAdsManifest(const std::u16string& appKey, std::u16string& text) {
  std::u16string value;
  if (!qelID::RegStorage().GetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::AdsManifestValue,
                                     value, KEY_READ))
    return false;
  // Assigned only after a successful read, so the caller's text survives a failure.
  text = value;
  return true;
}

bool ReadBannerManifest(const std::u16string& appKey, std::u16string& text) {
  std::u16string value;
  if (!qelID::RegStorage().GetString(HKEY_CURRENT_USER, PrivateKey(appKey),
                                     qelID::ServiceConstants::BannerManifestValue, value, KEY_READ))
    return false;
  text = value;
  return true;
}

bool StoreUpdateOffer(const std::u16string& appKey, const std::u16string& version, const std::u16string& downloadUrl) {
  qelID::RegStorage storage;
  bool first = storage.SetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::UpdateVersionValue,
                                 version, KEY_ALL_ACCESS);
  // Written even when the first write failed, so a false result can still leave one of the two
  // values changed.
  bool second = storage.SetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::UpdateDownloadValue,
                                  downloadUrl, KEY_ALL_ACCESS);
  return first && second;
}

// Either pointer may be null to skip that value; with both null nothing is read and the result is
// true.
bool ReadUpdateOffer(const std::u16string& appKey, std::u16string* version, std::u16string* downloadUrl) {
  qelID::RegStorage storage;
  bool ok = true;
  // The read stands left of && so that it runs whatever ok holds; the other way round, an earlier
  // failure would skip it.
  if (version)
    ok = storage.GetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::UpdateVersionValue,
                           *version, KEY_READ) && ok;
  if (downloadUrl)
    ok = storage.GetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::UpdateDownloadValue,
                           *downloadUrl, KEY_READ) && ok;
  return ok;
}

bool ParseMessageTime(const std::u16string& text, int64_t& time) {
  std::vector<std::u16string> fields;
  size_t pos = 0;
  while (pos < text.size()) {
    size_t dash = text.find(u'-', pos);
    if (dash == std::u16string::npos) dash = text.size();
    // Empty fields are dropped, so "2024--05-17-08-30-00" yields the same six fields as
    // "2024-05-17-08-30-00".
    if (dash > pos) fields.push_back(text.substr(pos, dash - pos));
    pos = dash + 1;
  }
  if (fields.size() != 6) return false;
  long value[6];
  for (int i = 0; i < 6; ++i) {
    long n = 0;
    for (char16_t c : fields[i]) {
      // Digits count up to the first other character: "08x" gives 8 and "x" gives 0.
      if (c < u'0' || c > u'9') break;
      n = n * 10 + (c - u'0');
      // Stopping here also keeps n within a 32-bit long, since it is at most 1000009 after one
      // more digit.
      if (n > 100000) break;  // no field of a date is that large
    }
    value[i] = n;
  }
  // Zero is refused for year, month and day but is valid for hour, minute and second.
  if (value[0] == 0 || value[1] == 0 || value[2] == 0 || value[3] > 23 || value[4] > 59 || value[5] > 59) return false;
  if (value[0] < 1900 || value[1] < 1 || value[1] > 12 || value[2] < 1 || value[2] > 31) return false;
  tm local{};
  // tm counts years from 1900 and months from 0, so 2024-05 becomes 124 and 4.
  local.tm_year = (int)value[0] - 1900;
  local.tm_mon = (int)value[1] - 1;
  local.tm_mday = (int)value[2];
  local.tm_hour = (int)value[3];
  local.tm_min = (int)value[4];
  local.tm_sec = (int)value[5];
  local.tm_isdst = -1;  // daylight saving as the system decides for that date
  // Reads the fields as local time and carries surplus days over: 2023-02-31 passes the checks
  // above and becomes 3 March. Dates before 1970 give -1.
  __time64_t seconds = _mktime64(&local);
  if (seconds == -1) return false;
  time = seconds;
  return true;
}

bool ReadMessageState(const std::u16string& appKey, int64_t* unread, int64_t* time) {
  HKEY key = nullptr;
  if (RegOpenKeyExW(HKEY_CURRENT_USER, PrivateKey(appKey).c_str(), 0, KEY_READ, &key) != ERROR_SUCCESS) return false;
  DWORD size = 0;
  LONG status = RegQueryValueExW(key, qelID::ServiceConstants::UnreadMessageCountValue, nullptr, nullptr, nullptr, &size);
  int32_t count = 0;
  // Only a value of exactly four bytes is taken as the count; its registry type is not looked at.
  bool ok = (status == ERROR_SUCCESS || status == ERROR_MORE_DATA) && size == sizeof(count);
  if (ok) {
    size = sizeof(count);
    ok = RegQueryValueExW(key, qelID::ServiceConstants::UnreadMessageCountValue, nullptr, nullptr,
                          reinterpret_cast<BYTE*>(&count), &size) == ERROR_SUCCESS;
  }
  RegCloseKey(key);
  if (!ok) return false;
  std::u16string text;
  // The time text must exist even when the caller wants only the count; without it the whole call
  // fails.
  if (!qelID::RegStorage().GetString(HKEY_CURRENT_USER, PrivateKey(appKey), qelID::ServiceConstants::LastMessageTimeValue,
                                     text, KEY_READ))
    return false;
  if (unread) *unread = (int64_t)count;
  // The parse result is not passed on: for unreadable text *time keeps what the caller put there,
  // so callers set it beforehand.
  if (time) ParseMessageTime(text, *time);
  return true;
}

bool StoreNotificationPermission(const std::u16string& appKey, bool allowed) {
  return qelID::RegStorage().SetInt(HKEY_CURRENT_USER, PrivateKey(appKey),
                                    qelID::ServiceConstants::NotificationPermissionValue, allowed ? 1 : 0, KEY_ALL_ACCESS);
}
