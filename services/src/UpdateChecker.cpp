/*
 * Decides whether an update entry is due, shows it in a modal dialog and records the user's
 * choice. The entry is a copy read under the file lock, whose scope ends before the dialog opens;
 * the choice is stored under a new lock after the list is loaded again. Status 1 is an open offer,
 * 2 one put off until its reminder, 3 one the user ignored, and 0 is not shown. RunUpdateCheck
 * builds the objects for one run and closes their handles after it.
 */
#include "UpdateChecker.h"

#include "DownloadText.h"
#include "Log.h"
#include "ProductList.h"
#include "ServiceResources.h"
#include "ShellAPI.h"
#include "UpdateDisplayController.h"
#include "UpdateDisplayDlg.h"
#include "Utf.h"
#include "WinInet.h"
#include "XmlUpdateSerializer.h"
#include "qelID/Reachline2Stub.h"
#include "qelID/ServiceConstants.h"

// Goes through local calendar time: 15:30 becomes 00:00 of the same local day. Gives 0 if the time
// cannot be converted.
int64_t LocalMidnight(int64_t time) {
  __time64_t now = time;
  tm local{};
  if (_localtime64_s(&local, &now) != 0) return 0;
  local.tm_hour = 0;
  local.tm_min = 0;
  local.tm_sec = 0;
  // -1 lets _mktime64 work out daylight saving for midnight itself, which can differ from that of
  // the given time on the day the clocks change.
  local.tm_isdst = -1;
  return _mktime64(&local);
}

int64_t GetTodayMidnight() { return LocalMidnight(_time64(nullptr)); }

bool OpenWithoutActivation(const std::u16string& target) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  // Only the scheme is needed, so the other URL parts are not asked for. Other schemes must not
  // reach ShellExecuteW, which would open files and programs as well.
  if (!InternetCrackUrlW(target.c_str(), 0, 0, &parts) ||
      (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS)) {
    WriteServiceLog(u"Download address refused (not a web address): " + StripUrlCredentials(target));
    return false;
  }
  ShellExecuteW(nullptr, u"open", target.c_str(), nullptr, nullptr, SW_SHOWNOACTIVATE);
  return true;
}

bool UpdateChecker::FindEntryToShow(UpdateEntry& entry) {
  UpdateEntry found;
  {
    FileLock lock = LockFile(m_repository->GetFileMutex());
    m_repository->Load();
    if (!m_repository->FindByProduct(m_productId, found)) return false;
  }
  // With m_showAll an ignored or postponed entry counts too. Otherwise a reminder falls due once
  // today's midnight has reached it; entry is filled only when due.
  bool due = m_showAll ? found.status >= 1 && found.status <= 3
                       : found.status == 1 || (found.status == 2 && found.reminder <= GetTodayMidnight());
  if (!due) return false;
  entry = found;
  return true;
}

// Loads again first, so that what others wrote while the dialog was open is kept. An entry gone
// from the list meanwhile is no failure: there is nothing to save, and the result is true.
bool UpdateChecker::StoreEntry(const UpdateEntry& entry) {
  FileLock lock = LockFile(m_repository->GetFileMutex());
  m_repository->Load();
  if (!m_repository->StoreEntry(entry)) return true;
  return m_repository->Save();
}

bool UpdateChecker::Run(const std::u16string& productId, const std::u16string& displayName,
                        const std::u16string& servicePath) {
  m_productId = productId;
  m_displayName = displayName;
  m_servicePath = servicePath;
  UpdateEntry entry;
  if (!FindEntryToShow(entry)) {
    if (m_interactive) {
      MessageBoxW(OwnerWindow(), LoadServiceString(IDS_UPDATE_NONE_AVAILABLE).c_str(), m_displayName.c_str(),
                  MB_ICONINFORMATION | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
    }
    return false;
  }
  // Declared outside the dialog's block: the dialog holds a pointer to it, and the choice is read
  // from it after the dialog is gone.
  UpdateDisplayControllerImpl controller(entry, m_displayName);
  {
    UpdateDisplayDlg dialog(&controller, m_owner);
    dialog.DoModal();
  }
  int32_t choice = controller.GetChoice();
  bool download = choice == UpdateDisplayControllerImpl::Download;
  bool store = true;
  if (download && !OpenWithoutActivation(entry.downloadUrl)) {
    // Nothing was opened: no download was chosen after all, the entry stays as it was, and the
    // user hears of it.
    MessageBoxW(OwnerWindow(), LoadServiceString(IDS_UPDATE_DOWNLOAD_REFUSED).c_str(), m_displayName.c_str(),
                MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
    return false;
  }
  if (download) {
    // A postponed offer rests until tomorrow even when downloaded; one with status 1 or 3 keeps
    // its stored state.
    if (entry.status == 2) entry.reminder = GetTodayMidnight() + 86400;
    else store = false;
  } else if (choice == UpdateDisplayControllerImpl::Ignore) {
    entry.status = 3;
  } else {
    entry.status = 2;
    // On a 24-hour day this is the next local midnight: a choice made at 15:00 on the 10th is due
    // from 00:00 on the 11th.
    entry.reminder = GetTodayMidnight() + 86400;
  }
  if (store && !StoreEntry(entry)) {
    // The choice would be lost without a word: the user hears of it.
    WriteServiceLog(u"Update choice for " + entry.id + u" not saved: the update list cannot be written.");
    MessageBoxW(OwnerWindow(), LoadServiceString(IDS_UPDATE_CHOICE_NOT_SAVED).c_str(), m_displayName.c_str(),
                MB_ICONEXCLAMATION | MB_TASKMODAL | MB_SETFOREGROUND | MB_TOPMOST);
  }
  return download;
}

namespace qelID {

// True only if the user chose the download and its address was accepted.
bool Reachline2Stub::RunUpdateCheck(int32_t mode, bool showAll, HWND owner) {
  if (m_productId.empty()) return false;
  CWnd* ownerWindow = owner ? CWnd::FromHandle(owner) : nullptr;
  std::u16string folder;
  if (!GetUpdateFolder(folder)) return false;
  UpdateRepositoryFile file(folder);
  ProductList products;
  HANDLE fileMutex = OpenUpdateFileMutex();
  UpdateRepository repository(&file, &products, std::make_unique<XmlUpdateSerializer>(), fileMutex);
  HANDLE event = CreateEventW(nullptr, TRUE, TRUE, ServiceConstants::SilentCheckEvent);
  // GetLastError has to be read straight after CreateEventW, before another call can change it.
  int state = !event ? 2 : GetLastError() == ERROR_ALREADY_EXISTS ? 1 : 0;
  if (IsServiceLogEnabled()) {
    WriteServiceLog(u"Silent check for updates: Event opened by client with state: " + Utf8ToUtf16(std::to_string(state)) +
                    u" (0=Created, 1=Existed, 2=Failed).");
  }
  bool result;
  {
    // The block ends the checker's life before the event it was given is closed.
    UpdateChecker checker(&repository, mode == 1, showAll, ownerWindow, event);
    result = checker.Run(m_productId, m_displayName, m_servicePath);
  }
  if (event) CloseHandle(event);
  if (fileMutex) CloseHandle(fileMutex);
  return result;
}

}  // namespace qelID
