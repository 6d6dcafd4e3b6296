// WM_DEVICECHANGE from the mount table: a watcher thread re-reads it when it changes
// (/proc/self/mounts signals POLLPRI; a table file named by $ORVANE_MOUNT_TABLE is watched with
// inotify) and tells every registered window which mount points came and went. The same thread
// watches /dev for cameras (videoN) coming and going and tells the windows registered for device
// interfaces; other stand-ins broadcast their own devices to them (UserDevices.h).
#include <errno.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Dbt.h"
#include "KernelExtras.h"
#include "UserDevices.h"
#include "UserPrivate.h"

// Carries device changes from the kernel to windows. RegisterDeviceNotificationW stores a
// registration in the single CMountWatcher; the first one starts its thread, and
// UnregisterDeviceNotification stops the thread when it removes the last. The thread compares
// successive mount snapshots and turns camera nodes into interface names, then hands the calls to
// UserNotifyCall with a shared record that outlives the sender. A separate list of callbacks
// learns when registrations for interfaces begin and end. One mutex guards registrations and
// snapshot, another the callbacks, and both are released before a callback or window is called.
const GUID USER_DEVINTERFACE_AUDIO_CAPTURE = {
    0x2eef81be, 0x33fa, 0x4800, {0x96, 0x70, 0x1c, 0xd4, 0x74, 0x97, 0x2c, 0x3f}};
const GUID USER_DEVINTERFACE_VIDEO_CAMERA = {
    0xe5323777, 0xf976, 0x4f5b, {0x9b, 0x55, 0xb9, 0x46, 0x99, 0xc4, 0x6e, 0x44}};

namespace {

// One registration, not one window: a window may appear several times, under different handles and
// filters.
struct Recipient {
  HDEVNOTIFY handle;
  HWND hwnd;
  bool interfaces;  // device-interface broadcasts: of one class, or all of them
  bool allClasses;
  // Compared only when interfaces is set and allClasses is not.
  GUID interfaceClass;
};

// A function-local static is built on first use, so a watch can be added from another file's
// static initialiser whatever the order of initialisation.
std::mutex& WatchesLock() {
  static std::mutex lock;
  return lock;
}
std::vector<USER_DEVICE_WATCH>& Watches() {
  static std::vector<USER_DEVICE_WATCH> list;
  return list;
}

// Calls a copy of the list with the lock released, so a callback may itself add a watch without
// locking the same mutex twice. A watch added during the calls waits for the next change.
void TellWatches(BOOL watching) {
  std::vector<USER_DEVICE_WATCH> list;
  {
    std::lock_guard<std::mutex> lock(WatchesLock());
    list = Watches();
  }
  for (USER_DEVICE_WATCH watch : list) watch(watching);
}

std::u16string GuidText(const GUID& g) {
  // The text takes 8+1+4+1+4+1+4+1+12 = 36 characters and a terminator. The caller adds the
  // braces.
  char text[40];
  snprintf(text, sizeof text, "%08x-%04x-%04x-%02x%02x-%02x%02x%02x%02x%02x%02x", (unsigned)g.Data1, g.Data2, g.Data3,
           g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6], g.Data4[7]);
  return std::u16string(text, text + strlen(text));
}

// A camera node's name: "video" and a number.
bool IsCameraNode(const char* name) {
  // "video0" passes; "video" alone and "video1a" do not.
  if (strncmp(name, "video", 5) != 0 || !name[5]) return false;
  for (const char* p = name + 5; *p; ++p)
    if (*p < '0' || *p > '9') return false;
  return true;
}

// The "Locked" methods that touch m_recipients expect m_lock to be held by the caller.
class CMountWatcher {
 public:
  // Runs without m_lock: the thread may be waiting for that lock in Changed, and a join made while
  // holding it would never end.
  ~CMountWatcher() { StopLocked(); }

  HDEVNOTIFY Register(HWND hwnd, bool interfaces, bool allClasses, const GUID& interfaceClass) {
    HDEVNOTIFY handle;
    bool first;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      handle = reinterpret_cast<HDEVNOTIFY>(m_next);
      m_next += 4;
      // Counted before the new entry goes in, so only the step from no interface registration to
      // one is reported.
      first = interfaces && InterfaceCountLocked() == 0;
      m_recipients.push_back({handle, hwnd, interfaces, allClasses, interfaceClass});
      // A joinable m_thread means the watcher is running. If StartLocked got no eventfd the
      // registration still stands, and the next Register tries to start again.
      if (!m_thread.joinable()) StartLocked();
    }
    // After the lock is released, since a watch may answer by broadcasting its devices, which
    // takes m_lock.
    if (first) TellWatches(TRUE);
    return handle;
  }

  bool Unregister(HDEVNOTIFY handle) {
    std::thread finished;
    bool last = false;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // An unknown handle, or one already unregistered, ends here with false.
      auto it = std::find_if(m_recipients.begin(), m_recipients.end(), [&](const auto& r) { return r.handle == handle; });
      if (it == m_recipients.end()) return false;
      last = EraseLocked(it);
      if (m_recipients.empty() && m_thread.joinable()) {
        uint64_t one = 1;
        // Writing the counter makes the eventfd readable and wakes the poll. The thread object is
        // moved to a local so that the join happens outside m_lock, which the thread may still
        // need.
        if (write(m_stop, &one, sizeof one) >= 0) finished = std::move(m_thread);
      }
    }
    if (last) TellWatches(FALSE);
    if (!finished.joinable()) return true;
    finished.join();  // the watcher never waits for a window, so this ends
    std::lock_guard<std::mutex> lock(m_lock);
    close(m_stop);
    m_stop = -1;
    return true;
  }

  // To the windows registered for interfaces of this class.
  void BroadcastInterface(WPARAM code, const GUID& interfaceClass, const std::u16string& name) {
    // Counted from the offset of dbcc_name, so the array declared in the structure is not added
    // twice. The name "ab" adds (2 + 1) * 2 = 6 bytes to the header.
    const size_t size = offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name) + (name.size() + 1) * sizeof(WCHAR);
    // Each queued call holds a reference, so the record lives until the last window has been
    // called. The zero fill covers the fields not set below.
    auto block = std::make_shared<std::vector<BYTE>>(size, 0);
    auto* record = reinterpret_cast<DEV_BROADCAST_DEVICEINTERFACE_W*>(block->data());
    record->dbcc_size = static_cast<DWORD>(size);
    record->dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    record->dbcc_classguid = interfaceClass;
    std::memcpy(record->dbcc_name, name.c_str(), (name.size() + 1) * sizeof(WCHAR));
    std::vector<HWND> windows;
    {
      std::lock_guard<std::mutex> lock(m_lock);
      // A registration for all classes matches whatever class it named. A window with several
      // matching registrations is called once.
      for (const Recipient& r : m_recipients)
        if (r.interfaces && (r.allClasses || r.interfaceClass == interfaceClass) &&
            std::find(windows.begin(), windows.end(), r.hwnd) == windows.end())
          windows.push_back(r.hwnd);
    }
    for (HWND hwnd : windows)
      UserNotifyCall(hwnd, [hwnd, code, block]() -> LRESULT {
        // Checked again when the call runs, as the window may have been destroyed since it was
        // collected.
        return IsWindow(hwnd) ? UserCallProc(hwnd, WM_DEVICECHANGE, code, reinterpret_cast<LPARAM>(block->data())) : 0;
      });
  }

 private:
  // The watch is in place before Register returns, so no change made after it is missed.
  void StartLocked() {
    m_stop = eventfd(0, EFD_CLOEXEC);
    if (m_stop < 0) return;
    // The baseline for the first comparison; without it, mounts that already exist would be
    // reported as arrivals.
    m_mounts = KernelReadMountTable();
    std::string table = KernelMountTablePath();
    bool proc = table.rfind("/proc/", 0) == 0;
    int source = -1, watch = -1;
    std::string name = table.substr(table.rfind('/') + 1);
    if (proc) {
      source = open(table.c_str(), O_RDONLY | O_CLOEXEC);
    } else {
      // A table file is watched through its directory, because a file replaced by a rename is a
      // new inode that a watch on the old one would not see. For "/tmp/t/mounts" the directory is
      // "/tmp/t/" and the name "mounts". Non-blocking mode lets Watch read until nothing is left.
      source = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
      if (source >= 0)
        watch = inotify_add_watch(source, table.substr(0, table.rfind('/') + 1).c_str(),
                                  IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
    }
    int cameras = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
    // Without the camera watch the mount watch still runs: poll ignores a descriptor of -1.
    if (cameras >= 0 && inotify_add_watch(cameras, "/dev", IN_CREATE | IN_DELETE) < 0) {
      close(cameras);
      cameras = -1;
    }
    // The thread gets its descriptors by value and closes them itself when Watch ends; m_stop
    // stays with the class.
    m_thread = std::thread([this, proc, source, watch, name, cameras] { Watch(proc, source, watch, name, cameras); });
  }

  size_t InterfaceCountLocked() const {
    return std::count_if(m_recipients.begin(), m_recipients.end(), [](const Recipient& r) { return r.interfaces; });
  }
  // True when it was the last registration for interfaces.
  bool EraseLocked(std::vector<Recipient>::iterator it) {
    // Read before the erase, which invalidates the iterator.
    const bool interfaces = it->interfaces;
    m_recipients.erase(it);
    return interfaces && InterfaceCountLocked() == 0;
  }

  void StopLocked() {
    if (!m_thread.joinable()) return;
    uint64_t one = 1;
    if (write(m_stop, &one, sizeof one) >= 0) m_thread.join();
    else m_thread.detach();
  }

  // /dev/videoN made or removed: a camera plugged in or pulled out.
  void CamerasChanged(int cameras) {
    alignas(inotify_event) char buffer[4096];
    ssize_t n;
    // The descriptor is non-blocking, so the read fails once the queue is drained and ends the
    // loop.
    while ((n = read(cameras, buffer, sizeof buffer)) > 0)
      for (char* p = buffer; p < buffer + n;) {
        const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
        if (event->len && IsCameraNode(event->name)) {
          std::string node = event->name;
          // For video0 this gives \\?\v4l#video0#{e5323777-f976-4f5b-9b55-b94699c46e44}.
          std::u16string name = u"\\\\?\\v4l#" + std::u16string(node.begin(), node.end()) + u"#{" +
                                GuidText(USER_DEVINTERFACE_VIDEO_CAMERA) + u"}";
          BroadcastInterface((event->mask & IN_CREATE) ? DBT_DEVICEARRIVAL : DBT_DEVICEREMOVECOMPLETE,
                             USER_DEVINTERFACE_VIDEO_CAMERA, name);
        }
        // Records vary in length: len counts the name with its padding, and is 0 when there is no
        // name.
        p += sizeof(inotify_event) + event->len;
      }
  }

  void Watch(bool proc, int source, int watch, const std::string& name, int cameras) {
    for (;;) {
      // Slot 0 is the stop signal, slot 1 the mount table, slot 2 the cameras; the tests below
      // rely on this order.
      pollfd fds[3] = {{m_stop, POLLIN, 0}, {source, (short)(proc ? POLLPRI : POLLIN), 0}, {cameras, POLLIN, 0}};
      int ready = poll(fds, 3, -1);
      if (ready < 0 && errno == EINTR) continue;
      // Tested before the other slots, so changes still pending when the stop arrives are dropped.
      if (ready < 0 || (fds[0].revents & POLLIN)) break;
      if (cameras >= 0 && (fds[2].revents & POLLIN)) CamerasChanged(cameras);
      bool changed = proc && (fds[1].revents & (POLLPRI | POLLERR));
      if (!proc && (fds[1].revents & POLLIN)) {
        alignas(inotify_event) char buffer[4096];
        ssize_t n;
        while ((n = read(source, buffer, sizeof buffer)) > 0)
          for (char* p = buffer; p < buffer + n;) {
            const inotify_event* event = reinterpret_cast<const inotify_event*>(p);
            // The directory watch also reports other files, which are skipped. Several events for
            // the table lead to a single Changed.
            if (event->len && name == event->name) changed = true;
            p += sizeof(inotify_event) + event->len;
          }
      }
      if (changed) Changed();
    }
    if (watch >= 0) inotify_rm_watch(source, watch);
    if (source >= 0) close(source);
    if (cameras >= 0) close(cameras);
  }

  // The root alone identifies a mount: a different type at the same root counts as neither arrival
  // nor removal.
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
      // Leaves the previous snapshot in before, so each change is measured against the last table
      // read.
      before.swap(m_mounts);
      m_mounts = now;
      for (const auto& r : m_recipients) windows.push_back(r.hwnd);
    }
    // A registration ends with its window.
    bool last = false;
    for (HWND hwnd : windows)
      if (!IsWindow(hwnd)) {
        std::lock_guard<std::mutex> lock(m_lock);
        // The list may become empty here, yet the thread goes on, as it cannot join itself. The
        // next Register finds it running.
        for (auto it = m_recipients.begin(); it != m_recipients.end();)
          if (it->hwnd == hwnd) {
            const bool interfaces = it->interfaces;
            it = m_recipients.erase(it);
            last = last || (interfaces && InterfaceCountLocked() == 0);
          } else {
            ++it;
          }
      }
    if (last) TellWatches(FALSE);
    // Arrivals go out before removals. The index is the position in the new table for an arrival
    // and in the old one for a removal.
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
    // Index 0 gives mask 1 and index 2 gives mask 4. From 32 on the mask is 0, since the shift
    // would be undefined.
    volume->dbcv_unitmask = index < 32 ? (1u << index) : 0;
    volume->dbcv_flags = KernelIsNetworkFileSystem(mount.type) ? DBTF_NET : 0;
    for (HWND hwnd : windows)
      UserNotifyCall(hwnd, [hwnd, code, volume]() -> LRESULT {
        return IsWindow(hwnd) ? UserCallProc(hwnd, WM_DEVICECHANGE, code, reinterpret_cast<LPARAM>(volume.get())) : 0;
      });
  }

  std::mutex m_lock;
  std::vector<Recipient> m_recipients;
  std::vector<KERNEL_MOUNT> m_mounts;
  std::thread m_thread;
  // Handles are counter values, not pointers: 0x4000, 0x4004 and so on.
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
  const auto* header = static_cast<const DEV_BROADCAST_HDR*>(NotificationFilter);
  // Other filter types are accepted too; such a registration gets mount changes but no interface
  // broadcasts.
  const bool interfaces = header->dbch_devicetype == DBT_DEVTYP_DEVICEINTERFACE;
  GUID interfaceClass{};
  // dbcc_name starts after the class GUID, so this size proves the caller's block contains the
  // GUID. A shorter block leaves it zeroed.
  if (interfaces && header->dbch_size >= offsetof(DEV_BROADCAST_DEVICEINTERFACE_W, dbcc_name))
    interfaceClass = static_cast<const DEV_BROADCAST_DEVICEINTERFACE_W*>(NotificationFilter)->dbcc_classguid;
  return Watcher().Register(hwnd, interfaces, (Flags & DEVICE_NOTIFY_ALL_INTERFACE_CLASSES) != 0, interfaceClass);
}

BOOL WINAPI UnregisterDeviceNotification(HDEVNOTIFY Handle) {
  if (Watcher().Unregister(Handle)) return TRUE;
  SetLastError(ERROR_INVALID_HANDLE);
  return FALSE;
}

// The watch is not told the present state, only later changes, so it should be added before
// windows register.
void UserAddDeviceWatch(USER_DEVICE_WATCH watch) {
  if (!watch) return;
  std::lock_guard<std::mutex> lock(WatchesLock());
  Watches().push_back(watch);
}

void UserBroadcastDeviceInterface(WPARAM event, const GUID& interfaceClass, LPCWSTR name) {
  // A null name becomes an empty string, so the record still carries a terminator.
  Watcher().BroadcastInterface(event, interfaceClass, name ? std::u16string(name) : std::u16string());
}
