/*
 * Answers small questions for the produce code, with a fallback where an app service is not there,
 * and turns option texts into numbers.
 */
#include "ProduceServices.h"

#include "CustomBaseDlg.h"
#include "DefaultFolders.h"
#include "TDocument.h"

const CAppServiceSlot<CString> AppProfileProgramFolder{u"profile library folder"};
const CAppServiceSlot<CProduceUploadRoute> AppProduceUploadRoute{u"produce upload route"};

std::shared_ptr<CTDocument> GetProduceDocument() { return GetAppService(AppOpenDocument); }

CString GetProduceAppName() {
  // Loaded on the first call and kept, so later calls return the same text.
  static const CString name = CCustomBaseDlg::LoadText(u"Common", u"IDS_APP_NAME", u"Orvane Montrix 3");
  return name;
}

CString GetProduceProgramFolder() {
  std::shared_ptr<CString> folder = GetAppService(AppProfileProgramFolder);
  return folder && !folder->IsEmpty() ? *folder : GetProgramFolder();
}

CProduceUploadRoute GetProduceUploadRoute() {
  std::shared_ptr<CProduceUploadRoute> route = GetAppService(AppProduceUploadRoute);
  return route ? *route : CProduceUploadRoute();
}

int32_t ProduceLeadingInteger(const CString& text) { return _wtoi(text.GetString()); }

int32_t ProduceChannelCount(const CString& text) {
  // Without this case "5.1" would be read as 5; "2" gives 2.
  if (text.CompareNoCase(u"5.1") == 0) return 6;
  return ProduceLeadingInteger(text);
}
