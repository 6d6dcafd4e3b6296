// Windows of this user's other processes. Every process that has a top-level window listens on a
// socket "<pid>.sock" in the per-user folder; FindWindowW that finds nothing here asks the others,
// and answers with a stand-in handle through which SendMessageW, SendMessageTimeoutW, PostMessageW,
// IsWindow and GetWindowThreadProcessId reach the window. Messages carry numbers only, except
// WM_COPYDATA, whose data travel with it (bounded). Both ends check that the other runs as this user.
#include <errno.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "UserPrivate.h"
#include "Utf.h"

namespace {

// Opens each request and each reply; an end that reads another value drops the exchange.
const uint32_t kMagic = 0x3157504F;  // "OPW1"
// Entry i of g_proxies has the handle kProxyBase + 4 * i, so the third one is 0x60000008.
const uintptr_t kProxyBase = 0x60000000;
const size_t kMaxText = 1024;  // class and window names, in UTF-16 units

// These values travel between processes, so changing one breaks the exchange with a process that
// still uses the old numbering.
enum PeerOp : uint32_t { kFind = 1, kSend = 2, kPost = 3, kIsWindow = 4 };
enum FindFlags : uint32_t { kHasClass = 1, kClassAtom = 2, kHasName = 4 };

// Sent as raw bytes, so both ends need the same layout. The class name, the window name and the
// data follow it in that order, with the lengths given here.
struct PeerRequest {
  uint32_t magic = kMagic;
  uint32_t op = 0;
  uint64_t target = 0;
  uint32_t msg = 0;
  uint32_t flags = 0;
  // For kFind with kClassAtom this holds the class atom.
  uint64_t wParam = 0;
  int64_t lParam = 0;
  uint64_t dwData = 0;
  uint32_t classLength = 0;
  uint32_t nameLength = 0;
  // In bytes, while the two lengths above count UTF-16 units.
  uint32_t dataLength = 0;
  uint32_t timeout = INFINITE;
};

// ok decides whether the rest counts. A refused send or post puts a Win32 error code in error;
// kFind and kIsWindow fill threadId.
struct PeerReply {
  uint32_t magic = kMagic;
  uint32_t ok = 0;
  int64_t result = 0;
  uint32_t error = 0;
  uint32_t threadId = 0;
};

struct CProxy {
  pid_t pid;
  // The window's handle value in its own process, which means nothing in this one.
  uint64_t remote;
  DWORD threadId;
};

std::mutex g_proxyLock;
// Entries are only appended: the handles given out are indexes into this list, so removing one
// would make later handles point to other windows.
std::vector<CProxy> g_proxies;

// Turns a session name into one folder name; "a/b" becomes "a_b", so no slash gets into the path.
// A result over 40 characters is cut to 24 plus a hash of the full text, at most 35 in all, which
// keeps the socket path short and long names with the same start apart.
std::string Encode(const std::string& text) {
  std::string out;
  for (unsigned char c : text)
    out += (isalnum(c) || c == '-' || c == '_') ? std::string(1, (char)c) : std::string("_");
  if (out.size() > 40) out = out.substr(0, 24) + "-" + std::to_string(std::hash<std::string>()(text) % 1000000007u);
  return out;
}

// 0700 and ours, created when missing; false for a folder someone else could reach.
bool PrivateFolder(const std::string& path) {
  // The result is ignored because the folder may already exist; the check below decides. lstat
  // does not follow a symbolic link, so a link fails as not being a folder. Mode 0750 fails too,
  // since 0750 & 077 is 050.
  mkdir(path.c_str(), 0700);
  struct stat st;
  return lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid() && (st.st_mode & 077) == 0;
}

// One send may take only part of the data, so it loops. A size of 0 succeeds without touching
// data, which may then be null.
bool WriteAll(int fd, const void* data, size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    // MSG_NOSIGNAL turns a closed connection into an error; without it SIGPIPE would by default
    // end the process.
    ssize_t n = send(fd, p, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

bool ReadAll(int fd, void* data, size_t size) {
  char* p = static_cast<char*>(data);
  while (size > 0) {
    ssize_t n = recv(fd, p, size, 0);
    if (n < 0 && errno == EINTR) continue;
    // 0 means that the other end closed before everything had arrived.
    if (n <= 0) return false;
    p += n;
    size -= (size_t)n;
  }
  return true;
}

// The kernel supplies the user id of the other end, so the peer cannot simply state another one in
// its request.
bool PeerIsUs(int fd) {
  struct ucred cred;
  socklen_t length = sizeof cred;
  return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length) == 0 && cred.uid == getuid();
}

sockaddr_un AddressOf(const std::string& path, bool* fits) {
  sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  *fits = path.size() < sizeof address.sun_path;
  // The path must be shorter than the field, so that a zero from the memset still ends it.
  if (*fits) memcpy(address.sun_path, path.c_str(), path.size());
  return address;
}

// Both ends apply this test: the sender before connecting, the listener before delivering. Other
// messages below WM_USER may carry pointers, which mean nothing in another process.
bool MessageCrosses(UINT msg) { return msg >= WM_USER || msg == WM_COPYDATA || msg == WM_NULL || msg == WM_CLOSE; }

// The same window gets the same handle each time, so handles can be compared. A threadId of 0
// means unknown and keeps the one already stored.
HWND ProxyFor(pid_t pid, uint64_t remote, DWORD threadId) {
  std::lock_guard<std::mutex> lock(g_proxyLock);
  for (size_t i = 0; i < g_proxies.size(); ++i)
    if (g_proxies[i].pid == pid && g_proxies[i].remote == remote) {
      g_proxies[i].threadId = threadId ? threadId : g_proxies[i].threadId;
      return reinterpret_cast<HWND>(kProxyBase + 4 * i);
    }
  g_proxies.push_back({pid, remote, threadId});
  return reinterpret_cast<HWND>(kProxyBase + 4 * (g_proxies.size() - 1));
}

// 0x60000008 gives index 2, and 0x60000006 is refused because 6 is no multiple of 4. The entry is
// copied out under the lock, as the vector may move when it grows.
bool ProxyOf(HWND hwnd, CProxy* out) {
  uintptr_t value = reinterpret_cast<uintptr_t>(hwnd);
  if (value < kProxyBase || (value - kProxyBase) % 4) return false;
  std::lock_guard<std::mutex> lock(g_proxyLock);
  size_t index = (value - kProxyBase) / 4;
  if (index >= g_proxies.size()) return false;
  *out = g_proxies[index];
  return true;
}

// ---- the listening side ----

class CPeerListener {
 public:
  ~CPeerListener() { Stop(); }

  void Start() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_started) return;
    // Set before the first step that can fail, so a failed start is not tried again.
    m_started = true;
    std::string folder = UserPeerFolder();
    if (folder.empty()) return;
    m_path = folder + "/" + std::to_string(getpid()) + ".sock";
    bool fits;
    sockaddr_un address = AddressOf(m_path, &fits);
    if (!fits) return;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(m_path.c_str());  // left by an earlier process of the same id
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 16) != 0) {
      close(fd);
      return;
    }
    chmod(m_path.c_str(), 0600);
    // Both are set before the thread exists, since Run uses m_fd from its first line.
    m_fd = fd;
    m_running = true;
    m_thread = std::thread([this] { Run(); });
  }

  // Does nothing if the listener never got going. Otherwise it sets m_stop, wakes accept4 by
  // shutting the socket down, removes the socket file and waits up to 2 seconds for Run to end.
  void Stop() {
    std::unique_lock<std::mutex> lock(m_lock);
    if (m_fd < 0) return;
    m_stop = true;
    shutdown(m_fd, SHUT_RDWR);
    unlink(m_path.c_str());
    // A listener caught in a send to a thread that is leaving may never come back: it is left.
    bool ended = m_ended.wait_for(lock, std::chrono::seconds(2), [this] { return !m_running; });
    // Run needs this lock on its way out, so it must be free before the thread is joined or left.
    lock.unlock();
    if (ended)
      m_thread.join();
    else
      m_thread.detach();
    close(m_fd);
    m_fd = -1;
  }

 private:
  // Serves one client after another on this thread; while a kSend waits for its window, later
  // clients wait in the socket's queue.
  void Run() {
    for (;;) {
      int client = accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
      if (client < 0) {
        // An interrupted call or a client that gave up early concerns that one connection only.
        // Other errors, such as the one after Stop's shutdown, end the loop.
        if (errno == EINTR || errno == ECONNABORTED) continue;
        break;
      }
      {
        std::lock_guard<std::mutex> lock(m_lock);
        // A connection that arrives while Stop is under way is closed without an answer.
        if (m_stop) {
          close(client);
          break;
        }
      }
      if (PeerIsUs(client)) Serve(client);
      close(client);
    }
    std::lock_guard<std::mutex> lock(m_lock);
    m_running = false;
    m_ended.notify_all();
  }

  // Handles one request per connection. A malformed request or unknown op gets no reply: the
  // connection closes and the asker's read fails.
  static void Serve(int fd) {
    PeerRequest request;
    if (!ReadAll(fd, &request, sizeof request) || request.magic != kMagic) return;
    // Checked before the buffers below are made, so that a request cannot ask for more memory than
    // these limits.
    if (request.classLength > kMaxText || request.nameLength > kMaxText || request.dataLength > USER_PEER_MAX_DATA)
      return;
    std::u16string className(request.classLength, 0), name(request.nameLength, 0);
    std::vector<char> data(request.dataLength);
    if (!ReadAll(fd, className.data(), className.size() * 2) || !ReadAll(fd, name.data(), name.size() * 2) ||
        !ReadAll(fd, data.data(), data.size()))
      return;
    struct ucred cred;
    socklen_t length = sizeof cred;
    getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &length);
    PeerReply reply;
    HWND target = reinterpret_cast<HWND>((uintptr_t)request.target);
    switch (request.op) {
      case kFind: {
        LPCWSTR cls = (request.flags & kClassAtom) ? MAKEINTATOM((WORD)request.wParam)
                      : (request.flags & kHasClass) ? className.c_str()
                                                    : nullptr;
        HWND found = UserFindLocalWindow(nullptr, nullptr, cls, (request.flags & kHasName) ? name.c_str() : nullptr);
        reply.ok = found != nullptr;
        reply.result = (int64_t)(uintptr_t)found;
        if (found) reply.threadId = GetWindowThreadProcessId(found, nullptr);
        break;
      }
      case kSend: {
        if (!IsWindow(target) || !MessageCrosses(request.msg)) {
          reply.error = ERROR_INVALID_WINDOW_HANDLE;
          break;
        }
        WPARAM wParam = (WPARAM)request.wParam;
        LPARAM lParam = (LPARAM)request.lParam;
        // Rebuilt here because the sender's pointers mean nothing in this process. It points into
        // data, which lasts only until the message is handled, so a receiver that wants to keep it
        // must copy it.
        COPYDATASTRUCT copy{(ULONG_PTR)request.dwData, (DWORD)data.size(), data.empty() ? nullptr : data.data()};
        if (request.msg == WM_COPYDATA) {
          wParam = wParam ? (WPARAM)ProxyFor(cred.pid, wParam, 0) : 0;
          lParam = (LPARAM)&copy;
        }
        DWORD_PTR result = 0;
        if (request.timeout == INFINITE) {
          reply.result = SendMessageW(target, request.msg, wParam, lParam);
          reply.ok = 1;
        } else if (SendMessageTimeoutW(target, request.msg, wParam, lParam, SMTO_NORMAL, request.timeout, &result)) {
          reply.result = (int64_t)result;
          reply.ok = 1;
        } else {
          reply.error = GetLastError();
        }
        break;
      }
      case kPost:
        // WM_COPYDATA cannot be posted, as its data would be gone by the time the message is
        // handled.
        reply.ok = MessageCrosses(request.msg) && request.msg != WM_COPYDATA &&
                   PostMessageW(target, request.msg, (WPARAM)request.wParam, (LPARAM)request.lParam);
        if (!reply.ok) reply.error = ERROR_INVALID_WINDOW_HANDLE;
        break;
      case kIsWindow:
        reply.ok = IsWindow(target);
        if (reply.ok) reply.threadId = GetWindowThreadProcessId(target, nullptr);
        break;
      default:
        return;
    }
    WriteAll(fd, &reply, sizeof reply);
  }

  std::mutex m_lock;
  std::condition_variable m_ended;
  std::thread m_thread;
  std::string m_path;
  // -1 while not listening, which is what Stop checks.
  int m_fd = -1;
  bool m_started = false, m_running = false, m_stop = false;
};

CPeerListener& Listener() {
  static CPeerListener listener;
  return listener;
}

// ---- the asking side ----

// One request and its reply. While waiting, the calling thread keeps handling messages sent to
// it, so that two processes sending to each other's windows do not wait for each other.
// A look-up or post waits at most this long for an answer (a process that stopped answering does
// not hold the asker up); a send waits as long as its own time-out.
const int kAnswerMs = 3000;

bool Ask(pid_t pid, const PeerRequest& request, const std::u16string& className, const std::u16string& name,
         const void* data, PeerReply* reply) {
  std::string folder = UserPeerFolder();
  if (folder.empty()) return false;
  std::string path = folder + "/" + std::to_string(pid) + ".sock";
  bool fits;
  sockaddr_un address = AddressOf(path, &fits);
  int fd = fits ? socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0) : -1;
  if (fd < 0) return false;
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
    // A refused connection means a socket file with nobody listening. Only when kill reports that
    // no such process exists is the file removed; that of a live process stays.
    if (errno == ECONNREFUSED && kill(pid, 0) != 0 && errno == ESRCH) unlink(path.c_str());  // a dead process's
    close(fd);
    return false;
  }
  // The user check comes first, so nothing is written to another user's process. The first failure
  // skips the remaining writes.
  bool ok = PeerIsUs(fd) && WriteAll(fd, &request, sizeof request) &&
            WriteAll(fd, className.data(), className.size() * 2) && WriteAll(fd, name.data(), name.size() * 2) &&
            WriteAll(fd, data, request.dataLength);
  // Only a send with an INFINITE time-out waits without limit. A kFind also carries INFINITE by
  // default but gets kAnswerMs, while a send with 500 gets 500 ms.
  const bool bounded = request.op != kSend || request.timeout != INFINITE;
  const auto deadline = std::chrono::steady_clock::now() +
                        std::chrono::milliseconds(request.op == kSend && bounded ? (int64_t)request.timeout : kAnswerMs);
  while (ok) {
    pollfd p{fd, POLLIN, 0};
    // Waits in slices of 20 ms, so that messages sent to this thread are handled in between.
    int ready = poll(&p, 1, 20);
    if (ready < 0 && errno == EINTR) continue;
    // Either a reply or a closed connection or an error; the ReadAll below tells them apart.
    if (ready != 0) break;
    if (bounded && std::chrono::steady_clock::now() > deadline) ok = false;
    UserHandleIncomingSends();
  }
  ok = ok && ReadAll(fd, reply, sizeof *reply) && reply->magic == kMagic;
  close(fd);
  return ok;
}

std::vector<pid_t> Peers() {
  std::vector<pid_t> pids;
  std::string folder = UserPeerFolder();
  if (DIR* dir = folder.empty() ? nullptr : opendir(folder.c_str())) {
    while (dirent* entry = readdir(dir)) {
      char* end = nullptr;
      long pid = strtol(entry->d_name, &end, 10);
      // "123.sock" gives 123, while "123.sock.old" and this process's own file are left out.
      if (pid > 0 && pid != getpid() && end && strcmp(end, ".sock") == 0) pids.push_back((pid_t)pid);
    }
    closedir(dir);
  }
  // Gives a fixed order whatever order the folder is read in, so of several matching windows the
  // one in the lowest pid is found.
  std::sort(pids.begin(), pids.end());
  return pids;
}

}  // namespace

// Gives the folder where processes meet, or an empty string, on which the listener does not start
// and Ask fails. The runtime folder is used only if it belongs to this user, otherwise one under
// /tmp named by user id. With a session set, processes meet only within its subfolder.
std::string UserPeerFolder() {
  std::string base;
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  struct stat st;
  if (runtime && *runtime && stat(runtime, &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == getuid())
    base = std::string(runtime) + "/orvane-windows";
  else
    base = "/tmp/orvane-windows-" + std::to_string(getuid());
  if (!PrivateFolder(base)) return std::string();
  const char* session = getenv("ORVANE_SESSION");
  if (!session || !*session) return base;
  std::string folder = base + "/" + Encode(session);
  return PrivateFolder(folder) ? folder : std::string();
}

void UserPeerPublish() { Listener().Start(); }

// Looks only at the local table: true does not mean that the window still exists.
bool UserIsPeerWindow(HWND hwnd) {
  CProxy proxy;
  return ProxyOf(hwnd, &proxy);
}

HWND UserPeerFindWindow(LPCWSTR className, LPCWSTR name) {
  PeerRequest request;
  request.op = kFind;
  std::u16string cls, text;
  if (className && IS_INTRESOURCE(className)) {
    request.flags |= kClassAtom;
    // A class given as an atom is no pointer to text, so its number is sent instead of a string.
    request.wParam = (uint64_t)(uintptr_t)className;
  } else if (className) {
    request.flags |= kHasClass;
    cls = std::u16string(className).substr(0, kMaxText);
  }
  if (name) {
    request.flags |= kHasName;
    // Cut to the length that Serve accepts; a longer name would make it drop the request.
    text = std::u16string(name).substr(0, kMaxText);
  }
  request.classLength = (uint32_t)cls.size();
  request.nameLength = (uint32_t)text.size();
  // The first process that reports a window wins. One that fails or does not answer in time is
  // passed over.
  for (pid_t pid : Peers()) {
    PeerReply reply;
    if (Ask(pid, request, cls, text, nullptr, &reply) && reply.ok && reply.result)
      return ProxyFor(pid, (uint64_t)reply.result, reply.threadId);
  }
  return nullptr;
}

bool UserPeerSend(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam, DWORD timeout, bool post, LRESULT* result) {
  CProxy proxy;
  if (!ProxyOf(hwnd, &proxy)) return false;
  if (!MessageCrosses(msg) || (post && msg == WM_COPYDATA)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  PeerRequest request;
  request.op = post ? kPost : kSend;
  request.target = proxy.remote;
  request.msg = msg;
  request.wParam = wParam;
  request.lParam = lParam;
  request.timeout = timeout;
  const void* data = nullptr;
  if (msg == WM_COPYDATA) {
    const COPYDATASTRUCT* copy = reinterpret_cast<const COPYDATASTRUCT*>(lParam);
    if (!copy || copy->cbData > USER_PEER_MAX_DATA || (copy->cbData && !copy->lpData)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return false;
    }
    request.dwData = copy->dwData;
    request.dataLength = copy->cbData;
    // The pointer stays behind; the listener builds its own structure from dwData and the bytes
    // sent.
    request.lParam = 0;
    data = copy->lpData;
  }
  PeerReply reply;
  if (!Ask(proxy.pid, request, std::u16string(), std::u16string(), data, &reply)) {
    // A process that cannot be reached and one that did not answer in time both end up here, with
    // the same error.
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (!reply.ok) {
    SetLastError(reply.error ? reply.error : ERROR_INVALID_WINDOW_HANDLE);
    return false;
  }
  if (result) *result = (LRESULT)reply.result;
  return true;
}

// Asks the owning process each time, so a window destroyed since gives false. The outputs are
// written only on success.
bool UserPeerIsWindow(HWND hwnd, DWORD* processId, DWORD* threadId) {
  CProxy proxy;
  if (!ProxyOf(hwnd, &proxy)) return false;
  PeerRequest request;
  request.op = kIsWindow;
  request.target = proxy.remote;
  PeerReply reply;
  if (!Ask(proxy.pid, request, std::u16string(), std::u16string(), nullptr, &reply) || !reply.ok) return false;
  if (processId) *processId = (DWORD)proxy.pid;
  if (threadId) *threadId = reply.threadId;
  return true;
}
