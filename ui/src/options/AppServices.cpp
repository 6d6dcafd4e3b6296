/*
 * Holds the language, options and tip window that the option pages share, behind one mutex. The
 * lock covers the exchange of the pointers, not the use of the objects behind them.
 */
#include "AppServices.h"

#include <mutex>

#include "MultiLanguage.h"

namespace {

// Set from the UI thread, read from any (a language lookup may run on a worker).
struct CAppServicesState {
  std::mutex lock;
  std::shared_ptr<CMultiLanguage> language;
  COptions* options = nullptr;
  CXTPTipWindow* tipWindow = nullptr;
};

CAppServicesState& AppServices() {
  // Built on the first call, which C++ guarantees to happen once even when threads race.
  static CAppServicesState state;
  return state;
}

}  // namespace

void SetAppLanguage(std::shared_ptr<CMultiLanguage> language) {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  AppServices().language = std::move(language);
}

void SetAppOptions(COptions* options) {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  AppServices().options = options;
}

void SetAppTipWindow(CXTPTipWindow* tipWindow) {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  AppServices().tipWindow = tipWindow;
}

// The returned copy keeps the language alive for its caller even if SetAppLanguage replaces it
// meanwhile.
std::shared_ptr<CMultiLanguage> GetAppLanguage() {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  return AppServices().language;
}

COptions* GetAppOptions() {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  return AppServices().options;
}

CXTPTipWindow* GetAppTipWindow() {
  std::lock_guard<std::mutex> lock(AppServices().lock);
  return AppServices().tipWindow;
}
