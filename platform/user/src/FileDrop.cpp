// Outside file drops: each one is a private posted message to the window under the point, whose
// dispatch runs the installed handler on that window's thread.
#include <atomic>
#include <map>
#include <mutex>

#include "UserFileDrop.h"
#include "UserPrivate.h"

namespace {

// Keeps each outside drop's point and file list in a table under an id and posts only that id,
// since a message cannot carry the list itself. Injecting stores the entry, queues the message
// under the user lock, then wakes the target; dispatch takes the entry out by id and calls the
// handler with no lock held. The table lock and the user lock are taken one after the other, never
// nested.
struct CFileDrops {
  std::mutex lock;
  std::map<UINT_PTR, std::pair<POINT, std::vector<std::u16string>>> pending;
  UINT_PTR next = 1;
};

CFileDrops& Drops() {
  static CFileDrops* drops = new CFileDrops;  // lives to the process's end (queues may hold ids)
  return *drops;
}

std::atomic<USER_FILE_DROP_HANDLER> g_handler{nullptr};
std::atomic<UINT> g_message{0};

}  // namespace

void UserSetFileDropHandler(USER_FILE_DROP_HANDLER handler) { g_handler = handler; }

void UserInjectFileDrop(POINT pt, const std::vector<std::u16string>& files) {
  if (!g_message) g_message = RegisterWindowMessageW(u"OrvaneOutsideFileDrop");
  UINT_PTR id;
  {
    // Stored before posting, as the target thread may dispatch the message as soon as it is
    // queued.
    CFileDrops& d = Drops();
    std::lock_guard<std::mutex> g(d.lock);
    id = d.next++;
    d.pending[id] = {pt, files};
  }
  bool queued = false;
  {
    auto lock = UserLock();
    CUserState& s = UserState();
    CUserWindow* target = UserWindowFromPointLocked(s.desktop, pt, true);
    if (target && target->queue && target->queue->alive) {
      target->queue->posted.push_back(MSG{target->hwnd, g_message, 0, static_cast<LPARAM>(id),
                                          static_cast<DWORD>(UserTicks()), pt, 0});
      UserWakeQueueLocked(*target->queue, QS_POSTMESSAGE);
      queued = true;
    }
  }
  if (queued) {
    UserAfterWake();
    return;
  }
  // No message carries this id, so nothing else would remove the entry.
  CFileDrops& d = Drops();
  std::lock_guard<std::mutex> g(d.lock);
  d.pending.erase(id);
}

bool UserDispatchFileDrop(const MSG* msg) {
  UINT m = g_message;
  // Zero means no drop was injected yet; without this test WM_NULL would match.
  if (!m || msg->message != m) return false;
  std::pair<POINT, std::vector<std::u16string>> drop;
  {
    CFileDrops& d = Drops();
    std::lock_guard<std::mutex> g(d.lock);
    auto it = d.pending.find(static_cast<UINT_PTR>(msg->lParam));
    if (it == d.pending.end()) return true;
    drop = std::move(it->second);
    d.pending.erase(it);
  }
  if (USER_FILE_DROP_HANDLER handler = g_handler) handler(drop.first, drop.second);
  return true;
}
