/*
 * Gives media code its video engine and its interface texts from the application's services, with
 * the Editor engine and the caller's default text as fallbacks.
 */
#include "MediaEngine.h"

#include "AppServices.h"
#include "MultiLanguage.h"

QELVE::IQELVideoEngine* GetMediaVideoEngine() {
  if (std::shared_ptr<QELVE::IQELVideoEngine> engine = GetAppService(AppVideoEngine)) return engine.get();
  return QELVE::GetQELVedioEngine(QELVE::EngineModel::Editor);
}

CString GetMediaText(LPCWSTR section, LPCWSTR key, LPCWSTR defaultText) {
  if (std::shared_ptr<CMultiLanguage> language = GetAppLanguage())
    return language->GetString(section, key, defaultText);
  return CString(defaultText);
}
