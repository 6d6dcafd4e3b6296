// Between an update check and its dialog: the name shown, the change log, and the user's choice.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string>
#include <thread>

#include "UpdateRepository.h"
#include "WinUser.h"

// Posted by the dialog to itself once it is shown: fetch the change log.
#define WM_UPDATE_LOAD_CHANGE_LOG (WM_USER + 1)
// lParam: a new[] UTF-16 text the dialog takes over: the change log to show.
#define WM_UPDATE_CHANGE_LOG_TEXT (WM_USER + 2)

class UpdateDisplayController {
 public:
  virtual ~UpdateDisplayController() = default;
  virtual std::u16string GetAppName() = 0;
  virtual void LoadChangeLog(HWND dialog) = 0;
  virtual void ChooseDownload() = 0;
  virtual void ChooseRemindLater() = 0;
  virtual void ChooseIgnore() = 0;
};

class UpdateDisplayControllerImpl : public UpdateDisplayController {
 public:
  enum Choice : int32_t { Download = 0, RemindLater = 1, Ignore = 2, None = -1 };

  // The most of a change log read and shown; the rest of a longer one is left unread.
  static constexpr size_t kChangeLogLimit = 256 * 1024;

  UpdateDisplayControllerImpl(UpdateEntry entry, std::u16string displayName)
      : m_entry(std::move(entry)), m_displayName(std::move(displayName)) {}
  // A change log still on its way is given up (between reads) and waited for.
  ~UpdateDisplayControllerImpl() override;

  std::u16string GetAppName() override { return m_displayName; }
  // The change log when on line and the download succeeds (a reply holding "<Error><Code>" does
  // not count), else the text that it cannot be had; posted to the dialog. It is fetched on a
  // thread of its own: the dialog keeps answering and painting meanwhile.
  void LoadChangeLog(HWND dialog) override;
  void ChooseDownload() override { m_choice = Download; }
  void ChooseRemindLater() override { m_choice = RemindLater; }
  void ChooseIgnore() override { m_choice = Ignore; }
  int32_t GetChoice() const { return m_choice; }
  // What LoadChangeLog posts, without a window.
  std::u16string FetchChangeLog();

 private:
  UpdateEntry m_entry;
  std::u16string m_displayName;
  int32_t m_choice = None;
  std::atomic<bool> m_closing{false};
  std::thread m_fetch;
};
