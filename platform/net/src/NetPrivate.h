// The stand-in's objects behind the Internet handles: sessions, connections and requests.
#pragma once

#include <curl/curl.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "WinInet.h"

std::string NetUtf8(const std::u16string& text);
std::u16string NetUtf16(const std::string& text);
bool NetEqualsNoCase(const std::u16string& a, const char16_t* b);
bool NetEqualsNoCaseA(const std::string& a, const std::string& b);
// On the stand-in's trace channel (ORVANE_TRACE). Never given credentials.
void NetTrace(const char* format, ...);

enum class NetKind { Session, Connection, Request };

class CNetObject {
 public:
  explicit CNetObject(NetKind kind) : m_kind(kind) {}
  virtual ~CNetObject() = default;
  NetKind Kind() const { return m_kind; }

  HINTERNET m_handle = nullptr;
  HINTERNET m_parent = nullptr;
  std::vector<HINTERNET> m_children;
  DWORD m_connectTimeout = 60000;
  DWORD m_sendTimeout = 30000;
  DWORD m_receiveTimeout = 30000;
  // Set when the handle is closed; a call under way on another thread then ends.
  std::atomic<bool> m_closed{false};

 private:
  NetKind m_kind;
};

class CNetSession : public CNetObject {
 public:
  CNetSession() : CNetObject(NetKind::Session) {}
  std::string m_agent;
  DWORD m_accessType = INTERNET_OPEN_TYPE_PRECONFIG;
  std::string m_proxy;
  std::string m_proxyBypass;
};

class CNetConnection : public CNetObject {
 public:
  CNetConnection() : CNetObject(NetKind::Connection) {}
  std::shared_ptr<CNetSession> m_session;
  std::u16string m_server;
  INTERNET_PORT m_port = 0;
  std::u16string m_user;
  std::u16string m_password;
  DWORD m_service = INTERNET_SERVICE_HTTP;
};

// One request: a libcurl transfer driven from the calling thread. Each call that needs the
// network runs the transfer only until what it needs has arrived (the reply's headers, some body
// bytes, the end), so the body streams through without being held whole.
class CNetRequest : public CNetObject {
 public:
  CNetRequest(std::shared_ptr<CNetConnection> connection, std::string verb, std::string object, bool http10,
              std::string referrer, std::string accept, DWORD flags);
  ~CNetRequest() override;

  // Each returns false with the last error set.
  bool AddHeaders(const std::u16string& text, DWORD modifiers);
  bool Send(const std::u16string& headers, const void* body, size_t bodySize);
  // The streamed body: headers out, pieces written, then the reply.
  bool SendEx(const std::u16string& headers, uint64_t bodyTotal);
  bool Write(const void* data, DWORD size, DWORD* written);
  bool EndRequest();
  bool QueryDataAvailable(DWORD* available);
  bool Read(void* buffer, DWORD toRead, DWORD* read);
  bool QueryInfo(DWORD level, LPVOID buffer, LPDWORD length, LPDWORD index);

 private:
  typedef std::vector<std::pair<std::string, std::string>> HeaderList;

  bool Start(const std::string& url);
  // Runs the transfer until `done` holds or it ends; false when it ended with an error (the
  // last error set then) or the server stayed silent for the receive time-out.
  bool Drive(const std::function<bool()>& done);
  bool FollowRedirect(bool* followed);
  DWORD ErrorOfResult() const;
  bool Failed(DWORD error);
  void Reset();
  std::string BaseUrl() const;
  bool IsFtp() const { return m_connection->m_service == INTERNET_SERVICE_FTP; }

  static size_t OnHeader(char* data, size_t size, size_t count, void* self);
  static size_t OnBody(char* data, size_t size, size_t count, void* self);
  static size_t OnRead(char* data, size_t size, size_t count, void* self);

  std::shared_ptr<CNetConnection> m_connection;
  std::string m_verb;
  std::string m_object;
  bool m_http10;
  std::string m_referrer;
  std::string m_accept;
  DWORD m_flags;
  HeaderList m_requestHeaders;
  std::string m_sendBody;
  bool m_hasBody = false;
  // A streamed body: its length, the bytes handed over so far, the piece being written.
  bool m_streaming = false;
  uint64_t m_streamTotal = 0;
  uint64_t m_streamGiven = 0;
  const char* m_piece = nullptr;
  size_t m_pieceLeft = 0;
  bool m_bodyAsked = false;

  CURL* m_easy = nullptr;
  CURLM* m_multi = nullptr;
  curl_slist* m_headerList = nullptr;
  std::string m_url;
  int m_redirects = 0;
  bool m_sent = false;
  bool m_headersDone = false;
  bool m_transferDone = false;
  CURLcode m_result = CURLE_OK;
  std::chrono::steady_clock::time_point m_lastProgress;

  // The reply's status line parts and header lines (the final reply's).
  std::string m_version;
  int m_status = 0;
  std::string m_statusText;
  HeaderList m_replyHeaders;
  std::string m_body;
  size_t m_bodyRead = 0;
};
