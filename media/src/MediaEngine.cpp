#include "MediaEngine.h"

#include <atomic>

#include "AppServices.h"
#include "MultiLanguage.h"

namespace {
std::atomic<QELVE::IQELVideoEngine*> g_mediaEngine{nullptr};
}

void SetMediaVideoEngine(QELVE::IQELVideoEngine* engine) { g_mediaEngine = engine; }

QELVE::IQELVideoEngine* GetMediaVideoEngine() {
  QELVE::IQELVideoEngine* engine = g_mediaEngine.load();
  if (engine == nullptr) {
    engine = QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
    g_mediaEngine = engine;
  }
  return engine;
}

CString GetMediaText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  if (std::shared_ptr<CMultiLanguage> language = GetAppLanguage())
    return language->GetString(section, key, defaultText);
  return CString(defaultText);
}
