/*
 * Answers questions about messages from the per-user registry values and starts the service
 * program with a switch for showing its window or just running. The constructor's strings are kept
 * for these calls, and message values are read anew each time.
 */
#include "qelID/Reachline2Stub.h"

#include "PrivateValues.h"
#include "qelID/ServiceConstants.h"
#include "windows.h"

namespace qelID {

Reachline2Stub::Reachline2Stub(std::u16string registryKey, std::u16string productId, std::u16string displayName,
                               std::u16string servicePath)
    : m_registryKey(std::move(registryKey)),
      m_productId(std::move(productId)),
      m_displayName(std::move(displayName)),
      m_servicePath(std::move(servicePath)) {}

MessageTime Reachline2Stub::GetLastMessageTime() {
  int64_t time = 0;
  ReadMessageState(m_registryKey, nullptr, &time);
  // Zero means no time was read, and is reported as the start of 1970.
  if (time == 0) return MessageTime{1970, 1, 1, 0, 0, 0};
  __time64_t seconds = time;
  tm local{};
  // A time that can't be converted gives zeros and -1s, distinct from the 1970 result above.
  if (_localtime64_s(&local, &seconds) != 0) return MessageTime{0, 0, 0, -1, -1, -1};
  return MessageTime{local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

int64_t Reachline2Stub::GetUnreadMessageCount() {
  int64_t count = 0;
  // An unreadable state also counts as 0 unread messages.
  return ReadMessageState(m_registryKey, &count, nullptr) ? count : 0;
}

bool Reachline2Stub::ShowMessageCenter() {
  return StartServiceProgram(m_productId, m_servicePath, ServiceConstants::ShowUiSwitch);
}

bool Reachline2Stub::StartService() { return StartServiceProgram(m_productId, m_servicePath, ServiceConstants::StartSwitch); }

bool Reachline2Stub::SetNotificationPermission(bool allowed) { return StoreNotificationPermission(m_registryKey, allowed); }

}  // namespace qelID
