#include "ProduceServices.h"

#include <atomic>
#include <mutex>

#include "CustomBaseDlg.h"
#include "DefaultFolders.h"

namespace {

std::atomic<CTDocument*> g_document{nullptr};
std::mutex g_lock;
CString g_programFolder;
CProduceUploadRoute g_route;

}  // namespace

void SetProduceDocument(CTDocument* document) { g_document = document; }
CTDocument* GetProduceDocument() { return g_document; }

CString GetProduceAppName() {
  static const CString name = CCustomBaseDlg::LoadText(u"Common", u"IDS_APP_NAME", u"Orvane Montrix 3");
  return name;
}

void SetProduceProgramFolder(const CString& folder) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_programFolder = folder;
}

CString GetProduceProgramFolder() {
  {
    std::lock_guard<std::mutex> guard(g_lock);
    if (!g_programFolder.IsEmpty()) return g_programFolder;
  }
  return GetProgramFolder();
}

void SetProduceUploadRoute(const CProduceUploadRoute& route) {
  std::lock_guard<std::mutex> guard(g_lock);
  g_route = route;
}

CProduceUploadRoute GetProduceUploadRoute() {
  std::lock_guard<std::mutex> guard(g_lock);
  return g_route;
}

int32_t ProduceLeadingInteger(const CString& text) { return _wtoi(text.GetString()); }

int32_t ProduceChannelCount(const CString& text) {
  if (text.CompareNoCase(u"5.1") == 0) return 6;
  return ProduceLeadingInteger(text);
}
