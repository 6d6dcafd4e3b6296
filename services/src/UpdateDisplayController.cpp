/*
 * Fetches an update's change log on a worker thread and posts the text to the dialog, so the
 * window stays usable meanwhile. The text travels as a heap array that belongs to the receiver
 * once the post succeeds. Closing sets a flag that the download polls, then waits for the thread.
 */
#include "UpdateDisplayController.h"

#include <algorithm>

#include "DownloadText.h"
#include "Log.h"
#include "ServiceResources.h"
#include "WinInet.h"

std::u16string UpdateDisplayControllerImpl::FetchChangeLog() {
  std::u16string text = LoadServiceString(IDS_UPDATE_NO_CHANGE_LOG);
  DWORD flags = 0;
  bool online = InternetGetConnectedState(&flags, 0) && !(flags & INTERNET_CONNECTION_OFFLINE);
  const char16_t* outcome = u"offline";
  if (online) {
    std::u16string received;
    if (!DownloadText(u"qelID Client", m_entry.changeLogUrl, received, kChangeLogLimit,
                      [this] { return m_closing.load(); })) {
      outcome = u"failed";
    } else if (received.find(u"<Error><Code>") != std::u16string::npos) {
      outcome = u"error reply";
    } else {
      text = received;
      outcome = u"received";
    }
  }
  if (IsServiceLogEnabled())
    WriteServiceLog(u"Change log from " + StripUrlCredentials(m_entry.changeLogUrl) + u": " + outcome);
  return text;
}

// The flag must be set before the join, or the join would wait for the whole download. The thread
// uses this object, so it has to end first.
UpdateDisplayControllerImpl::~UpdateDisplayControllerImpl() {
  m_closing = true;
  if (m_fetch.joinable()) m_fetch.join();
}

void UpdateDisplayControllerImpl::LoadChangeLog(HWND dialog) {
  if (m_fetch.joinable()) return;  // one fetch a dialog
  m_fetch = std::thread([this, dialog] {
    std::u16string text = FetchChangeLog();
    if (m_closing) return;
    auto* copy = new char16_t[text.size() + 1];
    std::copy(text.begin(), text.end(), copy);
    copy[text.size()] = 0;
    // A window already gone takes no text.
    if (!PostMessageW(dialog, WM_UPDATE_CHANGE_LOG_TEXT, 0, (LPARAM)copy)) delete[] copy;
  });
}
