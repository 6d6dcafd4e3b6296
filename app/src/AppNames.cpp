#include "AppNames.h"

#include "MultiLanguage.h"

const CString g_strAppName = u"Orvane Montrix 3";
const CString g_strAppVersion = u"3.0";

CString GetAppName() {
  static const CString name = [] {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    return language ? language->GetString(u"Common", u"IDS_APP_NAME", g_strAppName) : g_strAppName;
  }();
  return name;
}
