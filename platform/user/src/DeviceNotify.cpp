// WM_DEVICECHANGE from the mount table: a watcher thread re-reads it when it changes
// (/proc/self/mounts signals POLLPRI; a table file named by $ORVANE_MOUNT_TABLE is watched with
// inotify) and tells every registered window which mount points came and went.
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dbt.h"
#include "KernelExtras.h"
#include "UserPrivate.h"

namespace {

class CMountWatcher {
 public:
  ~CMountWatcher() { StopLocked(); }

  HDEVNOTIFY Register(HWND hwnd) {
    std::lock_guard<std::mutex> lock(m_lock);
    HDEVNOTIFY handle = reinterpret_cast<HDEVNOTIFY>(m_next);
    m_next += 4;
    m_recipients.push_back({handle, hwnd});
    if (!m_thread.joinable()) StartLocked();
    return handle;
  }

  bool Unregister(HDEVNOTIFY handle) {
    std::thread finished;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      auto it = std::find_if(m_recipients.begin(), m_recipients.end(), [&](const auto& r) { return r.first == handle; });
      if (it == m_recipients.end()) return false;
      m_recipients.erase(it);
      if (!m_recipients.empty() || !m_thread.joinable()) return true;
      uint64_t one = 1;
      if (write(m_stop, &one, sizeof one) < 0) return true;
      finished = std::move(m_thread);
    }
    finished.join();  // the watcher never waits for a window, so this ends
    std::lock_guard<std::mutex> lock(m_lock);
    close(m_stop);
    m_stop = -1;
    return true;
  }

 private:
  // The watch is in place before Register returns, so no change made after it is missed.
  void StartLocked() {
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) return;
    m_mounts = KernelReadMountTable();
    std::string table = KernelMountTablePath();
    bool proc = table.rfind("/proc/", 0) == 0;
    int source = -1, watch = -1;
    std::string name = table.substr(table.rfind('/') + 1);
    if (proc) {
      source = open(table.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
      source = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      if (source >= 0)
        watch = inotify_add_watch(source, table.substr(0, table.rfind('/') + 1).c_str(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    }
    m_thread = std::thread([this, proc, source, watch, name] { Watch(proc, source, watch, name); });
  }

  void StopLocked() {
    if (!m_thread.joinable()) return;
    uint64_t one = 1;
    if (write(m_stop, &one, sizeof one) >= 0) m_thread.join();
    else m_thread.detach();
  }

  void Watch(bool proc, int source, int watch, const std::string& name) {
    for (;;) {
      pollfd fds[2] = {{m_stop, POLLIN, 0}, {source, (short)(proc ? POLLPRI : POLLIN), 0}};
      int ready = poll(fds, source >= 0 ? 2 : 1, -1);
      if (ready < 0 && errno == EINTR) continue;
      if (ready < 0 || (fds[0].revents & POLLIN)) break;
      bool changed = proc;
      if (!proc && (fds[1].revents & POLLIN)) {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(source, buffer, sizeof buffer)) > 0)
          for (char* p = buffer; p < buffer + n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
            if (event->len && name == event->name) changed = true;
            p += sizeof(inotify_event) + event->len;
          }
      }
      if (changed) Changed();
    }
    if (watch >= 0) inotify_rm_watch(source, watch);
    if (source >= 0) close(source);
  }

  static bool Holds(const std::vector<KERNEL_MOUNT>& mounts, const std::string& root) {
    for (const KERNEL_MOUNT& m : mounts)
      if (m.root == root) return true;
    return false;
  }

  void Changed() {
    std::vector<KERNEL_MOUNT> now = KernelReadMountTable(), before;
    std::vector<HWND> windows;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      before.swap(m_mounts);
      m_mounts = now;
      for (const auto& r : m_recipients) windows.push_back(r.second);
    }
    // A registration ends with its window.
    for (HWND hwnd : windows)
      if (!IsWindow(hwnd)) {
        std::lock_guard<std::mutex> lock(m_lock);
        m_recipients.erase(std::remove_if(m_recipients.begin(), m_recipients.end(),
                                          [&](const auto& r) { return r.second == hwnd; }),
                           m_recipients.end());
    }
    for (size_t i = 0; i < now.size(); ++i)
      if (!Holds(before, now[i].root)) Tell(windows, DBT_DEVICEARRIVAL, i, now[i]);
    for (size_t i = 0; i < before.size(); ++i)
      if (!Holds(now, before[i].root)) Tell(windows, DBT_DEVICEREMOVECOMPLETE, i, before[i]);
  }

  static void Tell(const std::vector<HWND>& windows, WPARAM code, size_t index, const KERNEL_MOUNT& mount) {
    auto volume = std::make_shared<DEV_BROADCAST_VOLUME>();
    volume->dbcv_size = sizeof(DEV_BROADCAST_VOLUME);
    volume->dbcv_devicetype = DBT_DEVTYP_VOLUME;
    volume->dbcv_reserved = 0;
    volume->dbcv_unitmask = index < 32 ? (1u << index) : 0;
    volume->dbcv_flags = KernelIsNetworkFileSystem(mount.type) ? DBTF_NET : 0;
    for (HWND hwnd : windows)
      UserNotifyCall(hwnd, [hwnd, code, volume]() -> LRESULT {
        return IsWindow(hwnd) ? UserCallProc(hwnd, WM_DEVICECHANGE, code, reinterpret_cast<LPARAM>(volume.get())) : 0;
      });
  }

  std::mutex m_lock;
  std::vector<std::pair<HDEVNOTIFY, HWND>> m_recipients;
  std::vector<KERNEL_MOUNT> m_mounts;
  std::thread m_thread;
  uintptr_t m_next = 0x4000;
  int m_stop = -1;
};

CMountWatcher& Watcher() {
  static CMountWatcher watcher;
  return watcher;
}

}  // namespace

HDEVNOTIFY WINAPI RegisterDeviceNotificationW(HANDLE hRecipient, LPVOID NotificationFilter, DWORD Flags) {
  HWND hwnd = static_cast<HWND>(hRecipient);
  if ((Flags & DEVICE_NOTIFY_SERVICE_HANDLE) || !NotificationFilter) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  if (!IsWindow(hwnd) || UserIsPeerWindow(hwnd)) {
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
  }
  return Watcher().Register(hwnd);
}

BOOL WINAPI UnregisterDeviceNotification(HDEVNOTIFY Handle) {
  if (Watcher().Unregister(Handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}
