// qelID::QelIDClient: the editor's one service client (update checks, the message centre and its
// unread count, usage statistics, the banner list), alive for the whole process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "WinDef.h"
#include "qelID/AppContext.h"
#include "qelID/BannerAds.h"
#include "qelID/Reachline2Stub.h"
#include "qelID/Statistics.h"

namespace qelID {

class IQelIDClient {
 public:
  virtual bool Initialise(AppContext* context) = 0;
  virtual void Shutdown() = 0;
  // Mode 1 interactive (a message when nothing is offered), else silent; true only when the
  // user chose to download.
  virtual bool CheckForUpdates(HWND owner, int32_t mode, bool showAll) = 0;
  // Opens the message centre; a failure is shown in a message box owned by a valid owner.
  virtual bool ShowMessages(HWND owner) = 0;

 protected:
  ~IQelIDClient() = default;
};

class QelIDClient final : public IQelIDClient {
 public:
  QelIDClient() = default;
  ~QelIDClient() = default;
  QelIDClient(const QelIDClient&) = delete;
  QelIDClient& operator=(const QelIDClient&) = delete;

  bool Initialise(AppContext* context) override;
  void Shutdown() override;
  bool CheckForUpdates(HWND owner, int32_t mode, bool showAll) override;
  bool ShowMessages(HWND owner) override;

  bool IsInitialised() const { return m_initialised; }
  Statistics* GetStatistics() const { return m_statistics.get(); }
  Reachline2Stub* GetStub() const { return m_stub.get(); }
  std::shared_ptr<IQelIDBannerAds> GetBanners() const { return m_banners; }
  // The installation values Initialise found (product identifier, service program path).
  const std::u16string& GetProductId() const { return m_productId; }
  const std::u16string& GetServicePath() const { return m_servicePath; }

 private:
  bool m_initialised = false;
  AppContext* m_context = nullptr;
  std::unique_ptr<Reachline2Stub> m_stub;
  std::shared_ptr<IQelIDBannerAds> m_banners;
  std::unique_ptr<Statistics> m_statistics;
  std::u16string m_displayName;
  std::u16string m_productId;
  std::u16string m_servicePath;
};

// The process's client.
QelIDClient& GetQelIDClient();
// The statistics while the client runs, else null.
IQelIDStatistics* GetUsageStatistics();
// The message stub while the client is initialised and has one, else null.
IQelIDReachline* GetReachlineClient();

}  // namespace qelID
