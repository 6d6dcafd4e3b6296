/*
 * Fetches a text from a URL through WinINet, up to a byte limit. DownloadText opens the session;
 * HttpGetToStream splits the URL, connects, sends one GET and appends the body to a byte string,
 * which DownloadText then converts from UTF-8. Each handle sits in a CInternetHandle, so an early
 * return closes what was opened, the request before its connection and the connection before the
 * session. The caller's text is changed only on success.
 */
#include "DownloadText.h"

#include <algorithm>
#include <vector>

#include "Utf.h"
#include "windows.h"

namespace {

// Closes an Internet handle on every path.
class CInternetHandle {
 public:
  explicit CInternetHandle(HINTERNET handle) : m_handle(handle) {}
  ~CInternetHandle() {
    if (m_handle) InternetCloseHandle(m_handle);
  }
  // A copy would close the same handle twice.
  CInternetHandle(const CInternetHandle&) = delete;
  CInternetHandle& operator=(const CInternetHandle&) = delete;
  operator HINTERNET() const { return m_handle; }

 private:
  HINTERNET m_handle;
};

}  // namespace

std::u16string StripUrlCredentials(const std::u16string& url) {
  size_t scheme = url.find(u"://");
  if (scheme == std::u16string::npos) return url;
  size_t start = scheme + 3;
  size_t end = url.find_first_of(u"/?#", start);
  if (end == std::u16string::npos) end = url.size();
  // The last @ before the path counts, so one inside a password goes too, while one in the path
  // stays: after the scheme, u:p@q@h/a@b becomes h/a@b.
  size_t at = url.rfind(u'@', end);
  if (at == std::u16string::npos || at < start) return url;
  return url.substr(0, start) + url.substr(at + 1);
}

bool HttpGetToStream(HINTERNET session, const std::u16string& url, std::string& stream,
                     const std::function<bool()>& cancelled, size_t limit) {
  const DWORD kPart = 4096;
  // InternetCrackUrlW copies each part into its buffer; a part that does not fit its 4096 units
  // makes the call fail, and the download with it.
  std::vector<char16_t> scheme(kPart), host(kPart), user(kPart), password(kPart), path(kPart), extra(kPart);
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme.data();
  parts.dwSchemeLength = kPart;
  parts.lpszHostName = host.data();
  parts.dwHostNameLength = kPart;
  parts.lpszUserName = user.data();
  parts.dwUserNameLength = kPart;
  parts.lpszPassword = password.data();
  parts.dwPasswordLength = kPart;
  parts.lpszUrlPath = path.data();
  parts.dwUrlPathLength = kPart;
  parts.lpszExtraInfo = extra.data();
  parts.dwExtraInfoLength = kPart;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) return false;
  bool ftp = parts.nScheme == INTERNET_SCHEME_FTP;
  CInternetHandle connection(InternetConnectW(session, host.data(), parts.nPort, user[0] ? user.data() : nullptr,
                                              password[0] ? password.data() : nullptr,
                                              ftp ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return false;
  LPCWSTR accept[] = {u"application/xml", u"*/*", nullptr};
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  std::u16string object = std::u16string(path.data()) + extra.data();
  CInternetHandle request(HttpOpenRequestW(connection, u"GET", object.c_str(), u"HTTP/1.1", nullptr, accept, flags, 0));
  if (!request) return false;
  if (!HttpSendRequestW(request, u"Content-Type: application/json", (DWORD)-1, nullptr, 0)) return false;
  if (!ftp) {
    // An error page is no change log.
    DWORD status = 0, size = sizeof(status);
    if (!HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr) ||
        status < 200 || status > 299)
      return false;
  }
  std::vector<char> buffer(16384);
  while (!cancelled()) {
    // Reaching the limit is a success, not an error; the caller sees it from the size. What stream
    // held before the call counts too.
    if (stream.size() >= limit) return true;
    DWORD available = 0;
    if (!InternetQueryDataAvailable(request, &available, 0, 0)) return false;
    if (available == 0) return true;
    DWORD read = 0;
    const size_t room = std::min<size_t>(buffer.size(), limit - stream.size());
    if (!InternetReadFile(request, buffer.data(), std::min<DWORD>(available, (DWORD)room), &read)) return false;
    if (read == 0) return true;
    stream.append(buffer.data(), read);
  }
  // Cancelled: the result is false, though stream keeps what has arrived.
  return false;
}

bool DownloadText(const std::u16string& userAgent, const std::u16string& url, std::u16string& text, size_t limit,
                  const std::function<bool()>& cancelled) {
  CInternetHandle session(InternetOpenW(userAgent.c_str(), INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0));
  if (!session) return false;
  std::string bytes;
  const std::function<bool()> never = [] { return false; };
  // Calling an empty std::function throws, so one that answers false takes its place.
  if (!HttpGetToStream(session, url, bytes, cancelled ? cancelled : never, limit)) return false;
  if (bytes.size() >= limit) {
    // Cut at the limit: a character the cut went through is left out whole.
    size_t end = bytes.size();
    // lead ends just past the last byte that is not a continuation byte. With limit 10 and E2 82
    // at 8 and 9, lead is 9, the character would need bytes 8 to 10, and end becomes 8; with E2 82
    // AC at 7 to 9 it fits and stays.
    size_t lead = end;
    while (lead > 0 && lead + 4 > end && (static_cast<unsigned char>(bytes[lead - 1]) & 0xC0) == 0x80) --lead;
    if (lead > 0) {
      const unsigned char c = static_cast<unsigned char>(bytes[lead - 1]);
      const size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
      if (lead - 1 + length > end) end = lead - 1;
    }
    bytes.resize(end);
  }
  text = Utf8ToUtf16(bytes);
  return true;
}
