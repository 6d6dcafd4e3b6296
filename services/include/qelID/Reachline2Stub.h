// qelID::Reachline2Stub: the editor's view of the service program's message centre: the unread
// count and last message time it keeps in the registry, the message centre and the program's
// start, the notification permission, and the update check.
#pragma once

#include <cstdint>
#include <string>

#include "WinDef.h"

namespace qelID {

struct MessageTime {
  int32_t year;
  int32_t month;
  int32_t day;
  int32_t hour;
  int32_t minute;
  int32_t second;
};

class IQelIDReachline {
 public:
  virtual MessageTime GetLastMessageTime() = 0;
  // At once (two registry reads): non-zero lights the message button.
  virtual int64_t GetUnreadMessageCount() = 0;
  // Starts the service program with "/showui"; does not wait for it.
  virtual bool ShowMessageCenter() = 0;
  virtual bool SetNotificationPermission(bool allowed) = 0;

 protected:
  ~IQelIDReachline() = default;
};

class Reachline2Stub final : public IQelIDReachline {
 public:
  Reachline2Stub(std::u16string registryKey, std::u16string productId, std::u16string displayName,
                 std::u16string servicePath);
  Reachline2Stub(const Reachline2Stub&) = delete;
  Reachline2Stub& operator=(const Reachline2Stub&) = delete;
  ~Reachline2Stub() = default;

  MessageTime GetLastMessageTime() override;
  int64_t GetUnreadMessageCount() override;
  bool ShowMessageCenter() override;
  bool SetNotificationPermission(bool allowed) override;
  // Starts the service program with "/start".
  bool StartService();
  // Mode 1 interactive, else silent; true only when the user chose to download.
  bool RunUpdateCheck(int32_t mode, bool showAll, HWND owner);

  const std::u16string& GetRegistryKey() const { return m_registryKey; }
  const std::u16string& GetProductId() const { return m_productId; }

 private:
  const std::u16string m_registryKey;
  const std::u16string m_productId;
  const std::u16string m_displayName;
  const std::u16string m_servicePath;
};

}  // namespace qelID
