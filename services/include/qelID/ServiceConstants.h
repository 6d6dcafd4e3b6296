// The names under which the in-app services and the outside Reachline service program meet, and
// the rule for starting that program.
#pragma once

#include <string>

#include "WinDef.h"

namespace qelID {

namespace ServiceConstants {
inline constexpr LPCWSTR SilentCheckEvent = u"Global\\rl2_silent_check_for_updates";
inline constexpr LPCWSTR ServiceDataFolder = u"Qel Systems\\qelIDReachline2\\20";
inline constexpr LPCWSTR UpdateFolder = u"update";
inline constexpr LPCWSTR PrivateSubKey = u"\\Reachline2";
inline constexpr LPCWSTR BannerManifestValue = u"BannerManifest2";
inline constexpr LPCWSTR AdsManifestValue = u"AdsManifest2";
inline constexpr LPCWSTR UpdateVersionValue = u"uv";
inline constexpr LPCWSTR UpdateDownloadValue = u"udu";
inline constexpr LPCWSTR LastRunTimeValue = u"lrt";
inline constexpr LPCWSTR UnreadMessageCountValue = u"UnreadMessageCount";
inline constexpr LPCWSTR LastMessageTimeValue = u"LastMessageModificationTime";
inline constexpr LPCWSTR NotificationPermissionValue = u"CanDisplayMessageNotification";
inline constexpr LPCWSTR ServiceProgramValue = u"exe";
inline constexpr LPCWSTR BuildNumberValue = u"BuildNumber";
inline constexpr LPCWSTR ProductsKey = u"Software\\Qel Systems\\qelIDReachline2\\20\\Products";
inline constexpr LPCWSTR ProductNameValue = u"name";
inline constexpr LPCWSTR ProductRegPathValue = u"reg_path";
inline constexpr LPCWSTR ProductConlyValue = u"conly";
inline constexpr LPCWSTR ProductControlsNotificationsValue = u"controlsNotifications";
inline constexpr LPCWSTR ProductControlsUpdatesValue = u"controlsUpdates";
inline constexpr LPCWSTR ServiceSettingsKey = u"SOFTWARE\\Qel Systems\\qelIDReachline2\\20";
inline constexpr LPCWSTR EnableLogValue = u"EnableLog";
inline constexpr LPCWSTR StartSwitch = u"/start";
inline constexpr LPCWSTR ShowUiSwitch = u"/showui";

// The installation values of a product, in the sub-key "Reachline2" of its installation key
// (HKEY_LOCAL_MACHINE\<the product's registry key path>): the service program's path, the build
// number, and the product identifier the update list knows it by.
inline constexpr LPCWSTR ProductIdValue = u"pid";
// Below the service settings key (machine, then user): the key of the statistics cipher; the
// product identifier written twice when it is not set.
inline constexpr LPCWSTR StatisticsKeyValue = u"StatisticsKey";
// Below the application's private key: where the usage statistics are kept.
inline constexpr LPCWSTR StatisticsSubKey = u"\\Statistics";
}  // namespace ServiceConstants

// Starts the service program with one switch through the shell's "open" verb, without waiting for
// it; false (nothing started) when the product identifier or the path is empty, or the shell
// reports 32 or less.
bool StartServiceProgram(const std::u16string& productId, const std::u16string& servicePath,
                         const std::u16string& switchText);

}  // namespace qelID
