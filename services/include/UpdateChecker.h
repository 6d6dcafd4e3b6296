// One update check: the entry of the running product that is due, the update dialog, and the
// user's choice written back into the update list.
#pragma once

#include <cstdint>
#include <string>

#include "UpdateRepository.h"
#include "afxwin.h"

class UpdateChecker {
 public:
  UpdateChecker(UpdateRepository* repository, bool interactive, bool showAll, CWnd* owner, HANDLE event)
      : m_repository(repository), m_interactive(interactive), m_showAll(showAll), m_owner(owner), m_event(event) {}

  // True only when the user chose to download and the download address was opened.
  bool Run(const std::u16string& productId, const std::u16string& displayName, const std::u16string& servicePath);
  bool FindEntryToShow(UpdateEntry& entry);

 private:
  // Reloads the list and stores the entry under the file lock; false when the list could not be
  // written (an entry that vanished meanwhile is no failure).
  bool StoreEntry(const UpdateEntry& entry);
  HWND OwnerWindow() const { return AfxSafeHwnd(m_owner); }

  UpdateRepository* m_repository;
  std::u16string m_productId;
  std::u16string m_displayName;
  std::u16string m_servicePath;
  bool m_interactive;
  bool m_showAll;
  CWnd* m_owner;
  HANDLE m_event;
};

// 00:00:00 local time of the current day (daylight saving as the system decides), in seconds
// since 1970 (UTC); LocalMidnight does the same for any time.
int64_t GetTodayMidnight();
int64_t LocalMidnight(int64_t time);
// The shell's "open" of a web address without activating what opens; only http and https
// addresses are opened (the text comes from a file the user can edit). False when refused.
bool OpenWithoutActivation(const std::u16string& target);
