/*
 * Supplies the program's name, its translated texts and its message boxes, falling back to the
 * built-in texts when there is no language object.
 */
#include "AppNames.h"

#include "CustomMsgBox.h"
#include "MultiLanguage.h"

const CString g_strAppName = u"Orvane Montrix 3";
const CString g_strAppVersion = u"3.0";

CString GetAppName() {
  // Looked up once and kept: a fallback taken before the language object exists stays for the
  // whole run.
  static const CString name = [] {
    std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
    return language ? language->GetString(u"Common", u"IDS_APP_NAME", g_strAppName) : g_strAppName;
  }();
  return name;
}

CString AppText(const char16_t* section, const char16_t* key, const char16_t* defaultText) {
  std::shared_ptr<CMultiLanguage> language = GetAppLanguage();
  return language ? language->GetString(section, key, defaultText) : CString(defaultText);
}

int AppMessageBox(CWnd* parent, const CString& text, int buttonSet, int iconKind, int heightLevel) {
  CCustomMsgBox box(parent);
  box.SetMessage(GetAppName(), text, buttonSet, iconKind);
  if (heightLevel >= 0) box.SetHeightLevel(heightLevel);
  return (int)box.DoModal();
}

bool IsWebAddress(const CString& text) {
  CString lower = text;
  lower.MakeLower();
  return lower.Find(u"https://") == 0 || lower.Find(u"http://") == 0;
}
