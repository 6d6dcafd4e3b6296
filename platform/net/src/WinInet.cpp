// The WinINet functions: the handle table, sessions, connections, requests, options and the
// connection state.
#include <ifaddrs.h>
#include <net/if.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include "NetPrivate.h"
#include "Utf.h"
#include "WinBase.h"

// Offers the WinINet calls over a table that maps numeric handles to shared session, connection
// and request objects. A session is opened first, a connection is made from it and a request from
// that, with each child taking over its parent's time-outs. The request calls look the handle up,
// check its kind and arguments, and pass the work to CNetRequest. The table's lock is held for the
// lookup and not during network work, so the shared pointer is what keeps an object alive if
// another thread closes its handle. Closing a handle also closes those opened beneath it.
std::string NetUtf8(const std::u16string& text) { return Utf16ToUtf8(text); }
std::u16string NetUtf16(const std::string& text) { return Utf8ToUtf16(text); }

namespace {

// Folds the letters A to Z and leaves other characters alone, so comparisons do not depend on the
// locale.
char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? (char16_t)(c - u'A' + u'a') : c; }

}  // namespace

bool NetEqualsNoCase(const std::u16string& a, const char16_t* b) {
  size_t n = std::char_traits<char16_t>::length(b);
  if (a.size() != n) return false;
  for (size_t i = 0; i < n; ++i) {
    if (Lower(a[i]) != Lower(b[i])) return false;
  }
  return true;
}

bool NetEqualsNoCaseA(const std::string& a, const std::string& b) {
  // Comparing sizes first keeps a prefix from matching: "Accept" is not "Accept-Language".
  return a.size() == b.size() && strncasecmp(a.c_str(), b.c_str(), a.size()) == 0;
}

void NetTrace(const char* format, ...) {
  // Read once, at the first call; changing the variable later in the process has no effect.
  static const bool enabled = getenv("ORVANE_TRACE") != nullptr;
  if (!enabled) return;
  va_list args;
  va_start(args, format);
  vfprintf(stderr, format, args);
  va_end(args);
  fputc('\n', stderr);
}

namespace {

// Lock and table are allocated and not destroyed, so calls made while the process shuts down still
// find them.
std::mutex& g_tableLock = *new std::mutex;
std::map<uintptr_t, std::shared_ptr<CNetObject>>& g_table = *new std::map<uintptr_t, std::shared_ptr<CNetObject>>;
// Guarded by g_tableLock. Numbers go up by 4 and are not handed back, so a stale handle does not
// come to mean a newer object.
uintptr_t g_nextHandle = 0xCC0004;

// Numbering, storing and linking to the parent happen under one lock, so other threads do not see
// a half-linked object.
HINTERNET Insert(const std::shared_ptr<CNetObject>& object, HINTERNET parent) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  uintptr_t id = g_nextHandle;
  g_nextHandle += 4;
  object->m_handle = (HINTERNET)id;
  object->m_parent = parent;
  g_table[id] = object;
  // A session passes a null parent, which is not in the table, and so gets no owner.
  auto owner = g_table.find((uintptr_t)parent);
  if (owner != g_table.end()) owner->second->m_children.push_back(object->m_handle);
  return object->m_handle;
}

// Returns a shared pointer taken under the lock. The caller's copy keeps the object valid even if
// the handle is closed right afterwards.
std::shared_ptr<CNetObject> Lookup(HINTERNET handle) {
  std::lock_guard<std::mutex> lock(g_tableLock);
  auto it = g_table.find((uintptr_t)handle);
  if (it == g_table.end()) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return it->second;
}

// The kind must be the one that T's constructor sets, because the cast relies on that comparison
// alone. A session handle passed where a request is due fails with the wrong-type error.
template <class T>
std::shared_ptr<T> LookupAs(HINTERNET handle, NetKind kind) {
  std::shared_ptr<CNetObject> object = Lookup(handle);
  if (!object) return nullptr;
  if (object->Kind() != kind) {
    SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
    return nullptr;
  }
  return std::static_pointer_cast<T>(object);
}

// Removes a handle and its descendants from the table; the objects end with their last user.
void RemoveTree(uintptr_t id, std::vector<std::shared_ptr<CNetObject>>& removed) {
  // The caller must hold g_tableLock; taking it here would deadlock, as the mutex is not
  // recursive.
  auto it = g_table.find(id);
  if (it == g_table.end()) return;
  std::shared_ptr<CNetObject> object = it->second;
  // Tells a call still running in Drive on another thread to stop.
  object->m_closed = true;
  g_table.erase(it);
  // Keeps a reference, so that erasing the table entry does not run the object's destructor under
  // the lock.
  removed.push_back(object);
  // Works down the levels: closing a session takes its connections and their requests with it.
  for (HINTERNET child : object->m_children) RemoveTree((uintptr_t)child, removed);
}

// A null pointer becomes an empty string, so optional arguments need no test at the call.
std::string Narrow(LPCWSTR text) { return text ? NetUtf8(text) : std::string(); }

// Values are copied when the child is created. Changing a parent's time-out later affects children
// opened after that, not those that exist.
void Inherit(CNetObject& child, const CNetObject& parent) {
  child.m_connectTimeout = parent.m_connectTimeout;
  child.m_sendTimeout = parent.m_sendTimeout;
  child.m_receiveTimeout = parent.m_receiveTimeout;
}

// Looks for an interface that is up, running, not the loopback and has an IPv4 or IPv6 address. It
// sends nothing, so it does not show that a host can be reached.
bool HasNetworkInterface() {
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return false;
  bool found = false;
  for (ifaddrs* a = list; a && !found; a = a->ifa_next) {
    // An interface may be listed without an address, so the pointer is tested before its family is
    // read.
    if (!a->ifa_addr || (a->ifa_flags & IFF_LOOPBACK) || !(a->ifa_flags & IFF_UP) || !(a->ifa_flags & IFF_RUNNING)) continue;
    found = a->ifa_addr->sa_family == AF_INET || a->ifa_addr->sa_family == AF_INET6;
  }
  freeifaddrs(list);
  return found;
}

}  // namespace

BOOL WINAPI InternetGetConnectedState(LPDWORD lpdwFlags, DWORD) {
  // The variable can force either answer. A value other than "offline" or "online" is ignored and
  // the interfaces decide.
  const char* state = getenv("ORVANE_NET_STATE");
  bool online;
  DWORD flags;
  if (state && strcmp(state, "offline") == 0) {
    online = false;
    flags = INTERNET_CONNECTION_OFFLINE;
  } else if (state && strcmp(state, "online") == 0) {
    online = true;
    flags = INTERNET_CONNECTION_LAN;
  } else {
    online = HasNetworkInterface();
    flags = online ? INTERNET_CONNECTION_LAN : 0;
  }
  if (lpdwFlags) *lpdwFlags = flags;
  return online ? TRUE : FALSE;
}

HINTERNET WINAPI InternetOpenW(LPCWSTR lpszAgent, DWORD dwAccessType, LPCWSTR lpszProxy, LPCWSTR lpszProxyBypass,
                               DWORD dwFlags) {
  static std::once_flag once;
  // curl's global set-up has to run before its other functions are used. Requests descend from a
  // session, so doing it here comes early enough, and call_once covers sessions opened at the same
  // time by several threads.
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (dwFlags & INTERNET_FLAG_ASYNC) {
    // Asynchronous handles need status callbacks, which nothing here uses.
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto session = std::make_shared<CNetSession>();
  session->m_agent = Narrow(lpszAgent);
  session->m_accessType = dwAccessType;
  if (dwAccessType == INTERNET_OPEN_TYPE_PROXY) {
    session->m_proxy = Narrow(lpszProxy);
    std::string bypass = Narrow(lpszProxyBypass);
    // The bypass list may be split by semicolons or blanks, while curl is given commas: "a;b c"
    // becomes "a,b,c".
    for (char& c : bypass) {
      if (c == ';' || c == ' ') c = ',';
    }
    session->m_proxyBypass = bypass;
  }
  SetLastError(ERROR_SUCCESS);
  return Insert(session, nullptr);
}

// Records where to connect and contacts nobody; the network is first used when a request is sent.
// A port of 0 is kept and resolved to the scheme's default in BaseUrl.
HINTERNET WINAPI InternetConnectW(HINTERNET hInternet, LPCWSTR lpszServerName, INTERNET_PORT nServerPort,
                                  LPCWSTR lpszUserName, LPCWSTR lpszPassword, DWORD dwService, DWORD, DWORD_PTR) {
  auto session = LookupAs<CNetSession>(hInternet, NetKind::Session);
  if (!session) return nullptr;
  if (!lpszServerName || !*lpszServerName) {
    SetLastError(ERROR_INTERNET_INVALID_URL);
    return nullptr;
  }
  if (dwService != INTERNET_SERVICE_HTTP && dwService != INTERNET_SERVICE_FTP) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto connection = std::make_shared<CNetConnection>();
  Inherit(*connection, *session);
  // A connection shares ownership of its session, and a request of its connection, so settings
  // that Start reads stay valid after the outer handles are closed.
  connection->m_session = session;
  connection->m_server = lpszServerName;
  connection->m_port = nServerPort;
  // A missing name becomes empty, which Start takes as having no credentials to offer.
  connection->m_user = lpszUserName ? lpszUserName : u"";
  connection->m_password = lpszPassword ? lpszPassword : u"";
  connection->m_service = dwService;
  SetLastError(ERROR_SUCCESS);
  return Insert(connection, hInternet);
}

HINTERNET WINAPI HttpOpenRequestW(HINTERNET hConnect, LPCWSTR lpszVerb, LPCWSTR lpszObjectName, LPCWSTR lpszVersion,
                                  LPCWSTR lpszReferrer, LPCWSTR* lplpszAcceptTypes, DWORD dwFlags, DWORD_PTR) {
  auto connection = LookupAs<CNetConnection>(hConnect, NetKind::Connection);
  if (!connection) return nullptr;
  std::string verb = lpszVerb && *lpszVerb ? Narrow(lpszVerb) : std::string("GET");
  // FTP requests can download and nothing else, so another verb is refused before an object is
  // made.
  if (connection->m_service == INTERNET_SERVICE_FTP && verb != "GET") {
    SetLastError(ERROR_INTERNET_INVALID_OPERATION);
    return nullptr;
  }
  std::string accept;
  // The array ends with a null entry. Two types "text/html" and "image/png" become "text/html,
  // image/png".
  for (LPCWSTR* type = lplpszAcceptTypes; type && *type; ++type) {
    if (!accept.empty()) accept += ", ";
    accept += Narrow(*type);
  }
  // Version strings other than HTTP/1.0, including none, lead to HTTP/1.1.
  bool http10 = lpszVersion && NetEqualsNoCase(lpszVersion, u"HTTP/1.0");
  auto request = std::make_shared<CNetRequest>(connection, verb, Narrow(lpszObjectName), http10, Narrow(lpszReferrer),
                                               accept, dwFlags);
  Inherit(*request, *connection);
  SetLastError(ERROR_SUCCESS);
  return Insert(request, hConnect);
}

BOOL WINAPI HttpAddRequestHeadersW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, DWORD dwModifiers) {
  auto request = LookupAs<CNetRequest>(hRequest, NetKind::Request);
  if (!request) return FALSE;
  if (!lpszHeaders) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // A length of -1 means the text ends at its terminating zero. A length of 0 gives empty text
  // here, which adds nothing and succeeds.
  std::u16string text = dwHeadersLength == (DWORD)-1 ? std::u16string(lpszHeaders) : std::u16string(lpszHeaders, dwHeadersLength);
  return request->AddHeaders(text, dwModifiers) ? TRUE : FALSE;
}

BOOL WINAPI HttpSendRequestW(HINTERNET hRequest, LPCWSTR lpszHeaders, DWORD dwHeadersLength, LPVOID lpOptional,
                             DWORD dwOptionalLength) {
  auto request = LookupAs<CNetRequest>(hRequest, NetKind::Request);
  if (!request) return FALSE;
  std::u16string headers;
  if (lpszHeaders) {
    // Here 0 is treated like -1, so headers passed without a length are read up to their
    // terminating zero.
    headers = dwHeadersLength == (DWORD)-1 || dwHeadersLength == 0 ? std::u16string(lpszHeaders)
                                                                   : std::u16string(lpszHeaders, dwHeadersLength);
  }
  if (!request->Send(headers, lpOptional, dwOptionalLength)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

// Starts a streamed upload, to be followed by InternetWriteFile and then HttpEndRequestW. Without
// an input structure the announced total is 0.
BOOL WINAPI HttpSendRequestExW(HINTERNET hRequest, LPINTERNET_BUFFERSW lpBuffersIn, LPINTERNET_BUFFERSW, DWORD,
                               DWORD_PTR) {
  auto request = LookupAs<CNetRequest>(hRequest, NetKind::Request);
  if (!request) return FALSE;
  std::u16string headers;
  uint64_t total = 0;
  if (lpBuffersIn) {
    // The size field shows that the caller filled in the structure layout this code reads.
    if (lpBuffersIn->dwStructSize != sizeof(INTERNET_BUFFERSW)) {
      SetLastError(ERROR_INVALID_PARAMETER);
      return FALSE;
    }
    if (lpBuffersIn->lpcszHeader) {
      DWORD length = lpBuffersIn->dwHeadersLength;
      headers = length == (DWORD)-1 || length == 0 ? std::u16string(lpBuffersIn->lpcszHeader)
                                                   : std::u16string(lpBuffersIn->lpcszHeader, length);
    }
    // This field is 32 bits wide; a Content-Length header given with the request overrides it in
    // SendEx for longer bodies.
    total = lpBuffersIn->dwBufferTotal;
  }
  if (!request->SendEx(headers, total)) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI InternetWriteFile(HINTERNET hFile, LPCVOID lpBuffer, DWORD dwNumberOfBytesToWrite,
                              LPDWORD lpdwNumberOfBytesWritten) {
  auto request = LookupAs<CNetRequest>(hFile, NetKind::Request);
  if (!request) return FALSE;
  // A null buffer is accepted when there are 0 bytes to write. The count pointer is required
  // because Write stores to it without testing it.
  if (!lpdwNumberOfBytesWritten || (!lpBuffer && dwNumberOfBytesToWrite)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return request->Write(lpBuffer, dwNumberOfBytesToWrite, lpdwNumberOfBytesWritten) ? TRUE : FALSE;
}

BOOL WINAPI HttpEndRequestW(HINTERNET hRequest, LPINTERNET_BUFFERSW, DWORD, DWORD_PTR) {
  auto request = LookupAs<CNetRequest>(hRequest, NetKind::Request);
  if (!request) return FALSE;
  if (!request->EndRequest()) return FALSE;
  SetLastError(ERROR_SUCCESS);
  return TRUE;
}

BOOL WINAPI HttpQueryInfoW(HINTERNET hRequest, DWORD dwInfoLevel, LPVOID lpBuffer, LPDWORD lpdwBufferLength,
                           LPDWORD lpdwIndex) {
  auto request = LookupAs<CNetRequest>(hRequest, NetKind::Request);
  if (!request) return FALSE;
  return request->QueryInfo(dwInfoLevel, lpBuffer, lpdwBufferLength, lpdwIndex) ? TRUE : FALSE;
}

BOOL WINAPI InternetQueryDataAvailable(HINTERNET hFile, LPDWORD lpdwNumberOfBytesAvailable, DWORD, DWORD_PTR) {
  auto request = LookupAs<CNetRequest>(hFile, NetKind::Request);
  if (!request) return FALSE;
  // Collected in a local, so the caller's variable stays untouched on failure and may be null.
  DWORD available = 0;
  if (!request->QueryDataAvailable(&available)) return FALSE;
  if (lpdwNumberOfBytesAvailable) *lpdwNumberOfBytesAvailable = available;
  return TRUE;
}

BOOL WINAPI InternetReadFile(HINTERNET hFile, LPVOID lpBuffer, DWORD dwNumberOfBytesToRead,
                             LPDWORD lpdwNumberOfBytesRead) {
  auto request = LookupAs<CNetRequest>(hFile, NetKind::Request);
  if (!request) return FALSE;
  // Read stores the count at once, so the pointer must be checked before the call.
  if (!lpdwNumberOfBytesRead || (!lpBuffer && dwNumberOfBytesToRead)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  return request->Read(lpBuffer, dwNumberOfBytesToRead, lpdwNumberOfBytesRead) ? TRUE : FALSE;
}

BOOL WINAPI InternetCloseHandle(HINTERNET hInternet) {
  // Declared outside the locked block so that the references outlast it. A request in use by
  // another thread has a further reference and is destroyed when that call lets go.
  std::vector<std::shared_ptr<CNetObject>> removed;
  {
    std::lock_guard<std::mutex> lock(g_tableLock);
    auto it = g_table.find((uintptr_t)hInternet);
    if (it == g_table.end()) {
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
    }
    auto parent = g_table.find((uintptr_t)it->second->m_parent);
    if (parent != g_table.end()) {
      auto& siblings = parent->second->m_children;
      // Takes the handle off its parent's list, which would otherwise keep growing as requests are
      // opened and closed on one connection.
      siblings.erase(std::remove(siblings.begin(), siblings.end(), hInternet), siblings.end());
    }
    RemoveTree((uintptr_t)hInternet, removed);
  }
  removed.clear();  // transfers end outside the table's lock
  return TRUE;
}

BOOL WINAPI InternetSetOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, DWORD dwBufferLength) {
  std::shared_ptr<CNetObject> object = Lookup(hInternet);
  if (!object) return FALSE;
  // Points at one of the three time-outs, or is null for an option that is not supported. Handles
  // of the three kinds accept them.
  DWORD* target = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT   ? &object->m_connectTimeout
                  : dwOption == INTERNET_OPTION_SEND_TIMEOUT    ? &object->m_sendTimeout
                  : dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT ? &object->m_receiveTimeout
                                                                : nullptr;
  if (!target) {
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
  // The size must match exactly, unlike in InternetQueryOptionW, where a larger buffer will do.
  if (!lpBuffer || dwBufferLength != sizeof(DWORD)) {
    SetLastError(ERROR_INTERNET_BAD_OPTION_LENGTH);
    return FALSE;
  }
  *target = *(const DWORD*)lpBuffer;
  return TRUE;
}

BOOL WINAPI InternetQueryOptionW(HINTERNET hInternet, DWORD dwOption, LPVOID lpBuffer, LPDWORD lpdwBufferLength) {
  std::shared_ptr<CNetObject> object = Lookup(hInternet);
  if (!object) return FALSE;
  const DWORD* source = dwOption == INTERNET_OPTION_CONNECT_TIMEOUT   ? &object->m_connectTimeout
                        : dwOption == INTERNET_OPTION_SEND_TIMEOUT    ? &object->m_sendTimeout
                        : dwOption == INTERNET_OPTION_RECEIVE_TIMEOUT ? &object->m_receiveTimeout
                                                                      : nullptr;
  if (!source) {
    SetLastError(ERROR_INTERNET_INVALID_OPTION);
    return FALSE;
  }
  if (!lpdwBufferLength) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  // Reports the size needed, so a caller can ask with a null buffer first and then call again.
  if (!lpBuffer || *lpdwBufferLength < sizeof(DWORD)) {
    *lpdwBufferLength = sizeof(DWORD);
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
  }
  *(DWORD*)lpBuffer = *source;
  *lpdwBufferLength = sizeof(DWORD);
  return TRUE;
}
