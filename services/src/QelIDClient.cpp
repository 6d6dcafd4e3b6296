/*
 * Builds and owns the service objects of one application and offers them through a single
 * process-wide client. Initialise reads the product's installed values and creates the statistics,
 * the stub and the banners; update checks and messages then go through the stub. Shutdown stores
 * the last run time, flushes the statistics and closes the log.
 */
#include "qelID/QelIDClient.h"

#include "Log.h"
#include "PrivateValues.h"
#include "ServiceResources.h"
#include "WinUser.h"
#include "qelID/RegStorage.h"
#include "qelID/ServiceConstants.h"
#include "windows.h"

namespace qelID {

// Fails only for a null context; values missing from the registry still give true and stay empty.
bool QelIDClient::Initialise(AppContext* context) {
  if (!context) return false;
  m_context = context;
  std::u16string registryKey = context->GetRegistryKey();
  m_displayName = context->GetDisplayName();
  // The installer's values for this product: HKEY_LOCAL_MACHINE\<application key>\Reachline2.
  std::u16string installKey = registryKey + ServiceConstants::PrivateSubKey;
  RegStorage storage;
  // Cleared first so that a failed read on a repeated call can't leave the earlier product's
  // values.
  m_productId.clear();
  m_servicePath.clear();
  storage.GetString(HKEY_LOCAL_MACHINE, installKey, ServiceConstants::ProductIdValue, m_productId,
                    KEY_READ | KEY_WOW64_32KEY);
  storage.GetString(HKEY_LOCAL_MACHINE, installKey, ServiceConstants::ServiceProgramValue, m_servicePath,
                    KEY_READ | KEY_WOW64_32KEY);
  m_statistics = std::make_unique<Statistics>(installKey + ServiceConstants::StatisticsSubKey, m_productId);
  m_stub = std::make_unique<Reachline2Stub>(registryKey, m_productId, m_displayName, m_servicePath);
  StoreLastRunTime(registryKey, _time64(nullptr));
  m_banners = std::make_shared<BannerAds>(registryKey);
  m_initialised = true;
  return true;
}

void QelIDClient::Shutdown() {
  if (m_stub) {
    // The registry key comes from the stub, so the time must be stored before the stub is
    // released.
    StoreLastRunTime(m_stub->GetRegistryKey(), _time64(nullptr));
    m_stub.reset();
  }
  if (m_statistics) {
    FlushStatistics(*m_statistics);
    m_statistics.reset();
  }
  // Lines still queued in the log reach its file now.
  ShutdownServiceLog();
}

bool QelIDClient::CheckForUpdates(HWND owner, int32_t mode, bool showAll) {
  // Shutdown releases the stub but leaves m_initialised set, so both are tested.
  if (!m_initialised || !m_stub) return false;
  return m_stub->RunUpdateCheck(mode, showAll, owner);
}

bool QelIDClient::ShowMessages(HWND owner) {
  if (!m_initialised || !m_stub) return false;
  bool shown = m_stub->ShowMessageCenter();
  // The notice needs a live owner window; without one the failure shows only in the return value.
  if (!shown && owner && IsWindow(owner)) {
    MessageBoxW(owner, LoadServiceString(IDS_MESSAGE_CENTER_FAILED).c_str(), m_displayName.c_str(), MB_ICONINFORMATION);
  }
  return shown;
}

QelIDClient& GetQelIDClient() {
  static QelIDClient client;
  return client;
}

IQelIDStatistics* GetUsageStatistics() { return GetQelIDClient().GetStatistics(); }

IQelIDReachline* GetReachlineClient() {
  QelIDClient& client = GetQelIDClient();
  return client.IsInitialised() ? client.GetStub() : nullptr;
}

}  // namespace qelID
