// The service's private values below HKEY_CURRENT_USER\<application key>\Reachline2, shared with
// the outside service program: what this program writes and what it reads back.
#pragma once

#include <cstdint>
#include <string>

// "lrt": seconds since 1970 (UTC); time 0 writes nothing. An empty key names the root itself.
void StoreLastRunTime(const std::u16string& appKey, int64_t time);
// False when no run has recorded one yet (the application's very first run).
bool ReadLastRunTime(const std::u16string& appKey, int64_t& time);
bool ReadAdsManifest(const std::u16string& appKey, std::u16string& text);
bool ReadBannerManifest(const std::u16string& appKey, std::u16string& text);
// "uv" and "udu"; the second is written even when the first failed. True when both were.
bool StoreUpdateOffer(const std::u16string& appKey, const std::u16string& version, const std::u16string& downloadUrl);
bool ReadUpdateOffer(const std::u16string& appKey, std::u16string* version, std::u16string* downloadUrl);
// "UnreadMessageCount" (exactly 4 bytes, sign-extended) and "LastMessageModificationTime"; true
// when both were read, also when the time text does not convert (the time is then left alone).
bool ReadMessageState(const std::u16string& appKey, int64_t* unread, int64_t* time);
bool StoreNotificationPermission(const std::u16string& appKey, bool allowed);

// "year-month-day-hour-minute-second" in local time to seconds since 1970 (UTC); false, with
// the output unchanged, for anything but six valid fields.
bool ParseMessageTime(const std::u16string& text, int64_t& time);
