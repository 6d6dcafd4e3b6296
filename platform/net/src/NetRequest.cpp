// CNetRequest: one HTTP(S) or FTP request on a libcurl transfer driven from the calling thread.
#include <errno.h>
#include <stdlib.h>

#include <cstring>

#include "NetPrivate.h"
#include "WinBase.h"

namespace {

// Carries out one request by running a libcurl multi handle in short steps on the caller's thread.
// Send or SendEx builds the URL and the headers, Start turns them into a fresh transfer, and Drive
// pumps that transfer until a caller's condition holds or it ends. While Drive runs, curl calls
// OnHeader, OnBody and OnRead, which fill the reply fields and the body buffer that QueryInfo and
// Read later take from. A streamed body needs the order SendEx, Write until the announced length
// is reached, then EndRequest. Failures leave their reason in the thread's last error.
const int kMaxRedirects = 10;

// Text made up of nothing but blanks and line ends gives an empty string, which AddHeaders and
// OnHeader use to recognise a blank line.
std::string Trim(const std::string& text) {
  size_t start = text.find_first_not_of(" \t\r\n");
  if (start == std::string::npos) return {};
  size_t end = text.find_last_not_of(" \t\r\n");
  return text.substr(start, end - start + 1);
}

// Characters a URL path may not carry as they are become %xx escapes of their UTF-8 bytes.
std::string EscapePath(const std::string& path) {
  // A percent sign passes through unchanged, so a path that is already escaped is not escaped
  // twice. A space (0x20) becomes %20, and the UTF-8 bytes C3 A9 become %C3%A9.
  static const char* hex = "0123456789ABCDEF";
  std::string out;
  // The byte has to be unsigned: as a signed char, bytes from 0x80 up would be negative and would
  // index outside the hex table.
  for (unsigned char c : path) {
    if (c <= 0x20 || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' ||
        c == '{' || c == '|' || c == '}') {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += (char)c;
    }
  }
  return out;
}

// Hosts that never go through a proxy: the environment's list plus the loopback.
std::string NoProxyList() {
  std::string list = "localhost,127.0.0.1,::1";
  for (const char* name : {"no_proxy", "NO_PROXY"}) {
    const char* value = getenv(name);
    if (value && *value) {
      list = std::string(value) + "," + list;
      break;
    }
  }
  return list;
}

}  // namespace

CNetRequest::CNetRequest(std::shared_ptr<CNetConnection> connection, std::string verb, std::string object, bool http10,
                         std::string referrer, std::string accept, DWORD flags)
    : CNetObject(NetKind::Request),
      m_connection(std::move(connection)),
      m_verb(std::move(verb)),
      m_object(std::move(object)),
      m_http10(http10),
      m_referrer(std::move(referrer)),
      m_accept(std::move(accept)),
      m_flags(flags) {}

CNetRequest::~CNetRequest() { Reset(); }

// The easy handle leaves the multi handle before either is cleaned up, and the header list goes
// after the easy handle because curl keeps a pointer to it. Nulling the pointers lets Start and
// the destructor call this repeatedly.
void CNetRequest::Reset() {
  if (m_multi && m_easy) curl_multi_remove_handle(m_multi, m_easy);
  if (m_easy) curl_easy_cleanup(m_easy);
  if (m_multi) curl_multi_cleanup(m_multi);
  if (m_headerList) curl_slist_free_all(m_headerList);
  m_easy = nullptr;
  m_multi = nullptr;
  m_headerList = nullptr;
}

// Lets a caller set the last error and return false in one statement.
bool CNetRequest::Failed(DWORD error) {
  SetLastError(error);
  return false;
}

// Takes one or more "Name: value" lines and applies the same modifiers to each. A line without a
// colon, or with nothing before it, fails the call; lines handled before that one stay applied.
bool CNetRequest::AddHeaders(const std::u16string& text, DWORD modifiers) {
  std::string all = NetUtf8(text);
  size_t pos = 0;
  while (pos < all.size()) {
    size_t end = all.find('\n', pos);
    if (end == std::string::npos) end = all.size();
    std::string line = Trim(all.substr(pos, end - pos));
    // When no line end was found, end equals the size, so this moves past the text and ends the
    // loop.
    pos = end + 1;
    if (line.empty()) continue;
    size_t colon = line.find(':');
    if (colon == std::string::npos || colon == 0) return Failed(ERROR_HTTP_INVALID_HEADER);
    std::string name = Trim(line.substr(0, colon)), value = Trim(line.substr(colon + 1));
    // The end iterator stands for "not present". Names compare without regard to case and the
    // first match is taken, so later headers of the same name are left untouched by a replace.
    auto found = m_requestHeaders.end();
    for (auto it = m_requestHeaders.begin(); it != m_requestHeaders.end(); ++it) {
      if (NetEqualsNoCaseA(it->first, name)) {
        found = it;
        break;
      }
    }
    if (modifiers & HTTP_ADDREQ_FLAG_ADD_IF_NEW) {
      if (found != m_requestHeaders.end()) return Failed(ERROR_HTTP_HEADER_ALREADY_EXISTS);
      m_requestHeaders.emplace_back(name, value);
    } else if (modifiers & HTTP_ADDREQ_FLAG_REPLACE) {
      if (found != m_requestHeaders.end()) {
        // Replacing with an empty value is how a header is removed: "Accept:" drops a stored
        // Accept line.
        if (value.empty()) {
          m_requestHeaders.erase(found);
        } else {
          found->second = value;
        }
      } else if (modifiers & HTTP_ADDREQ_FLAG_ADD) {
        // Replace combined with add falls back to adding when the name is new. An empty value then
        // has nothing to remove and counts as success.
        if (!value.empty()) m_requestHeaders.emplace_back(name, value);
      } else {
        return Failed(ERROR_HTTP_HEADER_NOT_FOUND);
      }
    } else if ((modifiers & (HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA | HTTP_ADDREQ_FLAG_COALESCE_WITH_SEMICOLON)) &&
               found != m_requestHeaders.end()) {
      // Joins onto the stored value: "a" followed by "b" becomes "a, b" with the comma flag and
      // "a; b" with the semicolon flag. If both flags are set, the comma wins.
      found->second += (modifiers & HTTP_ADDREQ_FLAG_COALESCE_WITH_COMMA) ? ", " : "; ";
      found->second += value;
    } else {
      m_requestHeaders.emplace_back(name, value);
    }
  }
  return true;
}

std::string CNetRequest::BaseUrl() const {
  bool secure = !IsFtp() && (m_flags & INTERNET_FLAG_SECURE);
  INTERNET_PORT port = m_connection->m_port;
  if (port == INTERNET_INVALID_PORT_NUMBER) {
    port = IsFtp() ? INTERNET_DEFAULT_FTP_PORT : secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
  }
  std::string host = NetUtf8(m_connection->m_server);
  // A colon in the host means an IPv6 address, which a URL needs in brackets to tell it from the
  // port: "::1" becomes "[::1]".
  if (host.find(':') != std::string::npos) host = "[" + host + "]";
  return std::string(IsFtp() ? "ftp" : secure ? "https" : "http") + "://" + host + ":" + std::to_string(port);
}

// Returns once the final reply's headers are in, or the transfer has ended; the body is then
// pulled by Read. A request may be sent again after its transfer has finished, but not while one
// is still under way.
bool CNetRequest::Send(const std::u16string& headers, const void* body, size_t bodySize) {
  if (m_sent && !m_transferDone) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (!headers.empty() && !AddHeaders(headers, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) return false;
  m_hasBody = body != nullptr && bodySize > 0;
  // The body is copied into a member because curl is given a bare pointer to it and may read it at
  // different points of the transfer.
  m_sendBody.assign(m_hasBody ? (const char*)body : "", m_hasBody ? bodySize : 0);
  m_redirects = 0;
  std::string object = m_object.empty() ? "/" : m_object;
  if (object[0] != '/') object = "/" + object;
  if (!Start(BaseUrl() + EscapePath(object))) return false;
  // Each pass waits for one reply. If FollowRedirect has started a new transfer in its place, the
  // loop waits for that one's headers too.
  for (;;) {
    if (!Drive([this] { return m_headersDone; })) return false;
    bool followed = false;
    if (!FollowRedirect(&followed)) return false;
    if (!followed) return true;
  }
}

// Drops the previous transfer and its reply, then sets up a new one without running it; Drive does
// the network work. The caller must have set m_redirects, m_hasBody and the streaming fields
// first, since they decide the method used below.
bool CNetRequest::Start(const std::string& url) {
  Reset();
  m_url = url;
  m_sent = true;
  m_headersDone = false;
  m_transferDone = false;
  m_result = CURLE_OK;
  m_version.clear();
  m_status = 0;
  m_statusText.clear();
  m_replyHeaders.clear();
  m_body.clear();
  m_bodyRead = 0;

  m_easy = curl_easy_init();
  m_multi = curl_multi_init();
  if (!m_easy || !m_multi) return Failed(ERROR_NOT_ENOUGH_MEMORY);
  CURL* e = m_easy;
  curl_easy_setopt(e, CURLOPT_URL, url.c_str());
  // Keeps curl from using signals for its time-outs, which would be unsafe in a program with
  // several threads.
  curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https,ftp");
  // Redirects are left to FollowRedirect, which applies the request's flags, the limit and the
  // scheme checks.
  curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 0L);
  curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, (long)m_connectTimeout);
  curl_easy_setopt(e, CURLOPT_HEADERFUNCTION, &CNetRequest::OnHeader);
  curl_easy_setopt(e, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(e, CURLOPT_WRITEFUNCTION, &CNetRequest::OnBody);
  curl_easy_setopt(e, CURLOPT_WRITEDATA, this);
  // Certificates are always checked: the system's authorities, and the file a test names.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
  // The value 2 makes curl require that the certificate matches the host name.
  curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
  const char* caFile = getenv("ORVANE_NET_CA_FILE");
  if (caFile && *caFile) {
    // CAINFO takes the place of curl's default bundle, so the system's certificate directory is
    // named next to it to keep those authorities accepted.
    curl_easy_setopt(e, CURLOPT_CAINFO, caFile);
    curl_easy_setopt(e, CURLOPT_CAPATH, "/etc/ssl/certs");
  }
  // The session is reached through shared pointers, so it outlives its closed handle for as long
  // as this request exists.
  const CNetSession& session = *m_connection->m_session;
  if (session.m_accessType == INTERNET_OPEN_TYPE_DIRECT) {
    curl_easy_setopt(e, CURLOPT_PROXY, "");
  } else if (session.m_accessType == INTERNET_OPEN_TYPE_PROXY && !session.m_proxy.empty()) {
    curl_easy_setopt(e, CURLOPT_PROXY, session.m_proxy.c_str());
    // A bypass list given with the session replaces the one from the environment, and the loopback
    // names are added in either case.
    std::string bypass = session.m_proxyBypass.empty() ? NoProxyList() : session.m_proxyBypass + ",localhost,127.0.0.1,::1";
    curl_easy_setopt(e, CURLOPT_NOPROXY, bypass.c_str());
  } else {
    // Reached for the preconfigured access type, and also for a proxy session that names no proxy.
    // CURLOPT_PROXY stays unset here, so curl takes its proxy from the environment variables.
    curl_easy_setopt(e, CURLOPT_NOPROXY, NoProxyList().c_str());
  }
  if (!m_connection->m_user.empty()) {
    // The converted strings are temporaries; that works because curl copies string options when
    // they are set.
    curl_easy_setopt(e, CURLOPT_USERNAME, NetUtf8(m_connection->m_user).c_str());
    curl_easy_setopt(e, CURLOPT_PASSWORD, NetUtf8(m_connection->m_password).c_str());
    // HTTP credentials go only where a server asks for them, as WinINet does.
    curl_easy_setopt(e, CURLOPT_HTTPAUTH, (long)CURLAUTH_ANY);
  }

  // An FTP request skips this block and runs as curl's plain download of the URL.
  if (!IsFtp()) {
    if (!session.m_agent.empty()) curl_easy_setopt(e, CURLOPT_USERAGENT, session.m_agent.c_str());
    if (!m_referrer.empty()) curl_easy_setopt(e, CURLOPT_REFERER, m_referrer.c_str());
    curl_easy_setopt(e, CURLOPT_HTTP_VERSION, m_http10 ? (long)CURL_HTTP_VERSION_1_0 : (long)CURL_HTTP_VERSION_1_1);
    bool hasAccept = false;
    for (const auto& header : m_requestHeaders) {
      m_headerList = curl_slist_append(m_headerList, (header.first + ": " + header.second).c_str());
      // An Accept line among the added headers takes precedence over the accept types given when
      // the request was opened.
      if (NetEqualsNoCaseA(header.first, "Accept")) hasAccept = true;
    }
    if (!hasAccept) {
      // Without accepted types WinINet sends no Accept header; curl would send "*/*".
      std::string accept = m_accept.empty() ? "Accept:" : "Accept: " + m_accept;
      m_headerList = curl_slist_append(m_headerList, accept.c_str());
    }
    // A header name with nothing after the colon tells curl to leave that header out. Without
    // this, curl may announce a larger body with "Expect: 100-continue" and wait for the server's
    // go-ahead.
    m_headerList = curl_slist_append(m_headerList, "Expect:");
    // curl does not copy this list, so it must stay in m_headerList until the easy handle is
    // cleaned up.
    curl_easy_setopt(e, CURLOPT_HTTPHEADER, m_headerList);
    bool redirected = m_redirects > 0;
    // The order of these cases matters. HEAD comes first so that it stays HEAD across a redirect,
    // while a POST without a body that is answered with 302 goes on as a GET.
    if (m_verb == "HEAD") {
      curl_easy_setopt(e, CURLOPT_NOBODY, 1L);
    } else if (m_streaming) {
      // POST mode makes curl send a body of the given length and fetch it through OnRead. Another
      // verb, such as PUT, replaces just the method name in the request line.
      curl_easy_setopt(e, CURLOPT_POST, 1L);
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)m_streamTotal);
      curl_easy_setopt(e, CURLOPT_READFUNCTION, &CNetRequest::OnRead);
      curl_easy_setopt(e, CURLOPT_READDATA, this);
      if (m_verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
    } else if (m_hasBody && !redirected) {
      // The size is given explicitly, so a body containing zero bytes is sent whole. The data
      // pointer refers to m_sendBody, which must not change during the transfer.
      curl_easy_setopt(e, CURLOPT_POSTFIELDSIZE_LARGE, (curl_off_t)m_sendBody.size());
      curl_easy_setopt(e, CURLOPT_POSTFIELDS, m_sendBody.data());
      if (m_verb != "POST") curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
    } else if (m_verb == "GET" || redirected) {
      curl_easy_setopt(e, CURLOPT_HTTPGET, 1L);
    } else {
      curl_easy_setopt(e, CURLOPT_CUSTOMREQUEST, m_verb.c_str());
    }
  }
  if (curl_multi_add_handle(m_multi, m_easy) != CURLM_OK) return Failed(ERROR_INTERNET_INTERNAL_ERROR);
  // Starts the silence clock that Drive measures the receive time-out against, so the wait for the
  // first reply counts as well.
  m_lastProgress = std::chrono::steady_clock::now();
  NetTrace("net: %s %s", m_verb.c_str(), url.c_str());
  return true;
}

// Returns true with followed left false when the current reply is the one to hand to the caller.
// Returns true with followed set when a new transfer has been started and its headers are still to
// come.
bool CNetRequest::FollowRedirect(bool* followed) {
  *followed = false;
  // A request that carried a body is not repeated elsewhere; its caller gets the redirect reply
  // itself.
  if (IsFtp() || (m_flags & INTERNET_FLAG_NO_AUTO_REDIRECT) || m_hasBody) return true;
  if (m_status != 301 && m_status != 302 && m_status != 303 && m_status != 307 && m_status != 308) return true;
  std::string location;
  for (const auto& header : m_replyHeaders) {
    if (NetEqualsNoCaseA(header.first, "Location")) location = header.second;
  }
  if (location.empty()) return true;
  // Counted before the test, so ten redirects are followed and the eleventh fails.
  if (++m_redirects > kMaxRedirects) return Failed(ERROR_HTTP_REDIRECT_FAILED);
  CURLU* u = curl_url();
  curl_url_set(u, CURLUPART_URL, m_url.c_str(), 0);
  CURLUcode set = curl_url_set(u, CURLUPART_URL, location.c_str(), CURLU_NON_SUPPORT_SCHEME);
  char* next = nullptr;
  char* scheme = nullptr;
  bool ok = set == CURLUE_OK && curl_url_get(u, CURLUPART_URL, &next, 0) == CURLUE_OK &&
            curl_url_get(u, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
  // The strings are copied here because curl's own buffers are freed just below.
  std::string target = ok ? next : "", targetScheme = ok ? scheme : "";
  curl_free(next);
  curl_free(scheme);
  curl_url_cleanup(u);
  if (!ok || (targetScheme != "http" && targetScheme != "https")) return Failed(ERROR_HTTP_REDIRECT_FAILED);
  // Going from https to plain http is refused with its own error, so a caller can tell it from a
  // broken redirect.
  if (m_url.compare(0, 6, "https:") == 0 && targetScheme == "http") return Failed(ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
  // Start clears the redirect reply's status, headers and body, so none of it mixes with the next
  // reply.
  if (!Start(target)) return false;
  *followed = true;
  return true;
}

// A true result means that the condition holds or that the transfer ended without an error.
// Callers that need to know which must look at their own state afterwards.
bool CNetRequest::Drive(const std::function<bool()>& done) {
  using Clock = std::chrono::steady_clock;
  // The condition is tested before any network work, so bytes already buffered are delivered even
  // after the transfer has ended.
  while (!done() && !m_transferDone) {
    int running = 0;
    curl_multi_perform(m_multi, &running);
    int queued = 0;
    // The transfer's end and its result arrive as a message, not as the return value of
    // curl_multi_perform.
    while (CURLMsg* msg = curl_multi_info_read(m_multi, &queued)) {
      if (msg->msg == CURLMSG_DONE && msg->easy_handle == m_easy) {
        m_transferDone = true;
        m_result = msg->data.result;
      }
    }
    // Tested again before the close and time-out checks, so that progress made in this pass is not
    // turned into a failure.
    if (done() || m_transferDone) break;
    // Set by InternetCloseHandle on another thread. The transfer ends here, on the thread that
    // uses the curl handles, since they must not be used from two threads at once.
    if (m_closed) {
      curl_multi_remove_handle(m_multi, m_easy);
      m_transferDone = true;
      m_result = CURLE_ABORTED_BY_CALLBACK;
      break;
    }
    // Measures silence since the last callback, not the length of the transfer. With the default
    // of 30000 ms a long download goes on while data keeps arriving within that span.
    if (Clock::now() - m_lastProgress > std::chrono::milliseconds(m_receiveTimeout)) {
      curl_multi_remove_handle(m_multi, m_easy);
      m_transferDone = true;
      m_result = CURLE_OPERATION_TIMEDOUT;
      break;
    }
    // Waits for socket activity, but at most 100 ms, so that a closed handle or an expired
    // time-out is noticed soon.
    curl_multi_poll(m_multi, nullptr, 0, 100, nullptr);
  }
  // An error that arrives together with the awaited data is held back. The caller gets the data
  // first, and the stored result fails a later call whose condition no longer holds.
  if (m_transferDone && m_result != CURLE_OK && !done()) return Failed(ErrorOfResult());
  return true;
}

// Maps the stored curl result to a WinINet error code. Some cases ask the easy handle for details,
// so it must not have been cleaned up yet.
DWORD CNetRequest::ErrorOfResult() const {
  switch (m_result) {
    case CURLE_OK: return ERROR_SUCCESS;
    case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
    case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
    case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
    case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
    case CURLE_WEIRD_SERVER_REPLY:
    case CURLE_GOT_NOTHING: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
    case CURLE_PARTIAL_FILE:
    case CURLE_SEND_ERROR:
    case CURLE_RECV_ERROR: {
      long os = 0;
      // Curl reports a broken connection in general terms; the socket's own error separates a
      // reset by the peer from other losses.
      curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &os);
      return os == ECONNRESET ? ERROR_INTERNET_CONNECTION_RESET : ERROR_INTERNET_CONNECTION_ABORTED;
    }
    case CURLE_LOGIN_DENIED: return ERROR_INTERNET_LOGIN_FAILURE;
    case CURLE_REMOTE_ACCESS_DENIED:
    case CURLE_REMOTE_FILE_NOT_FOUND:
    case CURLE_FTP_COULDNT_RETR_FILE:
    case CURLE_FTP_ACCEPT_FAILED:
    case CURLE_FTP_WEIRD_PASV_REPLY:
    case CURLE_FTP_CANT_GET_HOST:
    case CURLE_FTP_COULDNT_SET_TYPE:
    case CURLE_FTP_PORT_FAILED:
    case CURLE_FTP_COULDNT_USE_REST: return ERROR_INTERNET_EXTENDED_ERROR;
    // Drive stores this result when the handle is closed during a call, and Write looks for the
    // resulting error code.
    case CURLE_ABORTED_BY_CALLBACK: return ERROR_INTERNET_OPERATION_CANCELLED;
    case CURLE_TOO_MANY_REDIRECTS: return ERROR_HTTP_REDIRECT_FAILED;
    case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
    case CURLE_PEER_FAILED_VERIFICATION: {
      long verify = 0;
      curl_easy_getinfo(m_easy, CURLINFO_SSL_VERIFYRESULT, &verify);
      NetTrace("net: certificate refused (verification %ld)", verify);
      // OpenSSL's verification codes; 0 or 1 (unspecified) mean the chain was good and curl's own
      // check of the name was not.
      switch (verify) {
        case 0:
        case 1: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        case 9:
        case 10: return ERROR_INTERNET_SEC_CERT_DATE_INVALID;
        case 2:
        case 18:
        case 19:
        case 20:
        case 21: return ERROR_INTERNET_INVALID_CA;
        case 62:
        case 64: return ERROR_INTERNET_SEC_CERT_CN_INVALID;
        default: return ERROR_INTERNET_SEC_INVALID_CERT;
      }
    }
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_SSL_ENGINE_NOTFOUND:
    case CURLE_SSL_ENGINE_SETFAILED:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_SHUTDOWN_FAILED:
    case CURLE_SSL_CRL_BADFILE:
    case CURLE_SSL_ISSUER_ERROR: return ERROR_INTERNET_SECURITY_CHANNEL_ERROR;
    default: return ERROR_INTERNET_INTERNAL_ERROR;
  }
}

size_t CNetRequest::OnHeader(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<CNetRequest*>(self);
  // The data curl passes has no terminating zero, so the line is built from its length. Returning
  // that same length tells curl the line was taken; another value would abort the transfer.
  std::string line(data, size * count);
  r->m_lastProgress = std::chrono::steady_clock::now();
  if (r->IsFtp()) return size * count;  // FTP's control replies are not headers
  if (line.compare(0, 5, "HTTP/") == 0) {
    // A new reply (after a 1xx one): its status line and headers replace what came before.
    r->m_replyHeaders.clear();
    std::string status = Trim(line);
    size_t space = status.find(' ');
    // "HTTP/1.1 404 Not Found" splits into "HTTP/1.1", 404 and "Not Found". A line that ends after
    // the number leaves the text empty.
    r->m_version = status.substr(0, space);
    r->m_status = space == std::string::npos ? 0 : atoi(status.c_str() + space + 1);
    size_t text = space == std::string::npos ? std::string::npos : status.find(' ', space + 1);
    r->m_statusText = text == std::string::npos ? "" : status.substr(text + 1);
    return size * count;
  }
  std::string trimmed = Trim(line);
  if (trimmed.empty()) {
    // A blank line closes a header block. After an interim reply such as 100 the flag stays false,
    // so Drive goes on waiting for the final one.
    if (r->m_status >= 200) r->m_headersDone = true;
    return size * count;
  }
  size_t colon = trimmed.find(':');
  // Repeated names are kept as separate entries in order of arrival, which lets QueryInfo step
  // through several Set-Cookie lines. A line without a colon is dropped.
  if (colon != std::string::npos) r->m_replyHeaders.emplace_back(Trim(trimmed.substr(0, colon)), Trim(trimmed.substr(colon + 1)));
  return size * count;
}

size_t CNetRequest::OnBody(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<CNetRequest*>(self);
  r->m_lastProgress = std::chrono::steady_clock::now();
  // An FTP transfer has no headers: its first bytes (or its end) count as the reply.
  r->m_headersDone = true;
  // Once the caller has read everything buffered, the buffer starts afresh, so a long body does
  // not pile up in memory.
  if (r->m_bodyRead > 0 && r->m_bodyRead == r->m_body.size()) {
    r->m_body.clear();
    r->m_bodyRead = 0;
  }
  r->m_body.append(data, size * count);
  return size * count;
}

size_t CNetRequest::OnRead(char* data, size_t size, size_t count, void* self) {
  auto* r = static_cast<CNetRequest*>(self);
  r->m_lastProgress = std::chrono::steady_clock::now();
  // Tells SendEx that curl has reached the body.
  r->m_bodyAsked = true;
  // Returning 0 instead would tell curl that the body has ended. Write lifts the pause when it has
  // a piece to offer.
  if (r->m_pieceLeft == 0) return CURL_READFUNC_PAUSE;  // until the caller writes the next piece
  // curl's buffer may be smaller than the piece. With room for 4 bytes and a piece of 10, three
  // calls hand over 4, 4 and 2.
  size_t n = std::min(size * count, r->m_pieceLeft);
  memcpy(data, r->m_piece, n);
  r->m_piece += n;
  r->m_pieceLeft -= n;
  return n;
}

bool CNetRequest::SendEx(const std::u16string& headers, uint64_t bodyTotal) {
  if (IsFtp()) return Failed(ERROR_INTERNET_INVALID_OPERATION);
  // Unlike Send, this cannot be repeated on a request that has already been sent.
  if (m_sent) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (!headers.empty() && !AddHeaders(headers, HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE)) return false;
  m_streaming = true;
  m_streamTotal = bodyTotal;
  // A length the request announces itself wins: it may pass what a DWORD holds.
  for (const auto& header : m_requestHeaders) {
    if (!NetEqualsNoCaseA(header.first, "Content-Length")) continue;
    char* end = nullptr;
    const unsigned long long length = strtoull(header.second.c_str(), &end, 10);
    // The value counts when it is a number to its last character: "5000000000", too large for 32
    // bits, is taken, while "12x" leaves the caller's total in place.
    if (end != header.second.c_str() && *end == '\0') m_streamTotal = length;
  }
  m_streamGiven = 0;
  m_piece = nullptr;
  m_pieceLeft = 0;
  m_bodyAsked = false;
  m_redirects = 0;
  std::string object = m_object.empty() ? "/" : m_object;
  if (object[0] != '/') object = "/" + object;
  if (!Start(BaseUrl() + EscapePath(object))) return false;
  // The transfer asks for the body once it is connected and the headers are out.
  if (!Drive([this] { return m_bodyAsked || m_headersDone; })) return false;
  // Drive also returns true for a transfer that ended without an error, so the lack of a reply has
  // to be checked here.
  if (m_transferDone && !m_headersDone) return Failed(ERROR_INTERNET_CONNECTION_ABORTED);
  return true;
}

bool CNetRequest::Write(const void* data, DWORD size, DWORD* written) {
  *written = 0;
  if (!m_streaming || !m_sent) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (size == 0) return true;
  // Comparing with the remainder avoids adding up to an overflow. With 10 announced and 8 given, a
  // piece of 3 exceeds the 2 left and is refused whole.
  if (size > m_streamTotal - m_streamGiven) return Failed(ERROR_INVALID_PARAMETER);  // beyond the announced length
  if (m_transferDone) return Failed(ERROR_INTERNET_CONNECTION_ABORTED);
  // The caller's buffer is borrowed, not copied. OnRead reads from it while Drive runs, and the
  // pointer is dropped before this method returns.
  m_piece = static_cast<const char*>(data);
  m_pieceLeft = size;
  curl_easy_pause(m_easy, CURLPAUSE_CONT);
  bool driven = Drive([this] { return m_pieceLeft == 0; });
  // What OnRead did not take is subtracted, so a piece cut short still reports how many bytes went
  // to curl.
  DWORD taken = (DWORD)(size - m_pieceLeft);
  m_piece = nullptr;
  m_pieceLeft = 0;
  m_streamGiven += taken;
  *written = taken;
  if (taken == size) return true;
  // The server went away before it took the piece: a dropped connection, whatever the socket
  // said, unless the handle was closed under the write.
  if (!driven && GetLastError() == ERROR_INTERNET_OPERATION_CANCELLED) return false;
  return Failed(ERROR_INTERNET_CONNECTION_ABORTED);
}

bool CNetRequest::EndRequest() {
  if (!m_streaming || !m_sent) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // A body shorter than announced would leave the server waiting.
  if (m_streamGiven < m_streamTotal) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Waits for the headers alone; the reply's body is fetched by Read. A redirect is not followed
  // here, so its reply goes to the caller.
  if (!Drive([this] { return m_headersDone; })) return false;
  if (!m_headersDone) return Failed(ERROR_HTTP_INVALID_SERVER_RESPONSE);
  return true;
}

bool CNetRequest::QueryDataAvailable(DWORD* available) {
  if (!m_sent) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  // Waits for at least one unread byte or the end of the transfer. Success with 0 available
  // therefore means the end of the body.
  if (!Drive([this] { return m_bodyRead < m_body.size(); })) return false;
  if (m_bodyRead == m_body.size() && m_transferDone && m_result != CURLE_OK) return Failed(ErrorOfResult());
  *available = (DWORD)std::min<size_t>(m_body.size() - m_bodyRead, 0xFFFFFFFFu);
  return true;
}

bool CNetRequest::Read(void* buffer, DWORD toRead, DWORD* read) {
  *read = 0;
  if (!m_sent) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  if (toRead == 0) return true;
  if (!Drive([this] { return m_bodyRead < m_body.size(); })) return false;
  // Hands out what is buffered without waiting to fill the request: asked for 100 with 40 unread,
  // it returns 40. Success with 0 bytes marks the end of the body.
  size_t n = std::min<size_t>(toRead, m_body.size() - m_bodyRead);
  if (n == 0 && m_transferDone && m_result != CURLE_OK) return Failed(ErrorOfResult());
  memcpy(buffer, m_body.data() + m_bodyRead, n);
  m_bodyRead += n;
  *read = (DWORD)n;
  return true;
}

namespace {

struct SHeaderName {
  DWORD level;
  const char* name;
};
// Maps query levels to header names for QueryInfo. A level that is neither here nor handled there
// by its own branch fails as an invalid query.
const SHeaderName kHeaderNames[] = {
    {HTTP_QUERY_CONTENT_TYPE, "Content-Type"},
    {HTTP_QUERY_CONTENT_LENGTH, "Content-Length"},
    {HTTP_QUERY_DATE, "Date"},
    {HTTP_QUERY_LAST_MODIFIED, "Last-Modified"},
    {HTTP_QUERY_CONTENT_ENCODING, "Content-Encoding"},
    {HTTP_QUERY_LOCATION, "Location"},
    {HTTP_QUERY_SERVER, "Server"},
    {HTTP_QUERY_SET_COOKIE, "Set-Cookie"},
    {HTTP_QUERY_CONTENT_DISPOSITION, "Content-Disposition"},
    {HTTP_QUERY_CACHE_CONTROL, "Cache-Control"},
    {HTTP_QUERY_ETAG, "ETag"},
    {HTTP_QUERY_TRANSFER_ENCODING, "Transfer-Encoding"},
};

}  // namespace

// The length is in bytes and goes both ways: the buffer's size on entry, the size used or needed
// on return.
bool CNetRequest::QueryInfo(DWORD level, LPVOID buffer, LPDWORD length, LPDWORD index) {
  if (!length) return Failed(ERROR_INVALID_PARAMETER);
  DWORD what = level & HTTP_QUERY_HEADER_MASK;
  bool number = (level & HTTP_QUERY_FLAG_NUMBER) != 0;
  bool requestSide = (level & HTTP_QUERY_FLAG_REQUEST_HEADERS) != 0;
  if (IsFtp()) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  if (!requestSide && !m_headersDone) return Failed(ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  const HeaderList& headers = requestSide ? m_requestHeaders : m_replyHeaders;

  std::string text;
  bool found = false;
  // Counts matches of the same name from zero; without an index the first match is meant.
  DWORD wanted = index ? *index : 0;
  auto pick = [&](const std::string& name) {
    DWORD seen = 0;
    for (const auto& header : headers) {
      if (!NetEqualsNoCaseA(header.first, name)) continue;
      // With two Set-Cookie headers, index 0 and 1 find them and index 2 finds nothing, which is
      // how a caller learns that the list has ended.
      if (seen++ == wanted) {
        text = header.second;
        found = true;
        return;
      }
    }
  };
  bool indexed = false;
  if (what == HTTP_QUERY_STATUS_CODE && !requestSide) {
    text = std::to_string(m_status);
    found = true;
  } else if (what == HTTP_QUERY_STATUS_TEXT && !requestSide) {
    text = m_statusText;
    found = true;
  } else if (what == HTTP_QUERY_VERSION && !requestSide) {
    text = m_version;
    found = true;
  } else if (what == HTTP_QUERY_RAW_HEADERS_CRLF || what == HTTP_QUERY_RAW_HEADERS) {
    // The zero separator is built by count, because a literal holding a lone zero would convert to
    // an empty string.
    std::string separator = what == HTTP_QUERY_RAW_HEADERS_CRLF ? std::string("\r\n") : std::string(1, '\0');
    if (!requestSide) text = m_version + " " + std::to_string(m_status) + (m_statusText.empty() ? "" : " " + m_statusText) + separator;
    for (const auto& header : headers) text += header.first + ": " + header.second + separator;
    // One more separator closes the block, giving a blank line in the CRLF form and a double zero
    // in the other.
    text += separator;
    found = true;
  } else if (what == HTTP_QUERY_CUSTOM) {
    if (!buffer) return Failed(ERROR_INVALID_PARAMETER);
    // For a custom query the buffer brings the header's name in and takes its value out, so the
    // name is converted before anything is written there.
    pick(NetUtf8((const char16_t*)buffer));
    indexed = true;
  } else {
    const char* name = nullptr;
    for (const auto& known : kHeaderNames) {
      if (known.level == what) name = known.name;
    }
    if (!name) return Failed(ERROR_HTTP_INVALID_QUERY_REQUEST);
    pick(name);
    indexed = true;
  }
  if (!found) return Failed(ERROR_HTTP_HEADER_NOT_FOUND);

  if (number) {
    if (*length < sizeof(DWORD) || !buffer) {
      *length = sizeof(DWORD);
      return Failed(ERROR_INSUFFICIENT_BUFFER);
    }
    *(DWORD*)buffer = (DWORD)strtoul(text.c_str(), nullptr, 10);
    *length = sizeof(DWORD);
  } else {
    std::u16string wide = NetUtf16(text);
    // The size needed includes the terminating zero, while the size reported on success does not:
    // "abc" needs 8 bytes and reports 6.
    DWORD needed = (DWORD)((wide.size() + 1) * sizeof(char16_t));
    if (*length < needed || !buffer) {
      *length = needed;
      return Failed(ERROR_INSUFFICIENT_BUFFER);
    }
    memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    ((char16_t*)buffer)[wide.size()] = 0;
    *length = (DWORD)(wide.size() * sizeof(char16_t));
  }
  // Advanced after a successful copy, so a call that failed for lack of room can be repeated with
  // the same index.
  if (indexed && index) ++*index;
  return true;
}
