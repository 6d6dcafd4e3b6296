// The Internet functions against the loopback servers: URL splitting, HTTP, HTTPS with verified
// certificates, FTP, redirects, header queries, errors and handle lifetimes.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/LoopbackServer.h"
#include "Utf.h"
#include "WinBase.h"
#include "WinInet.h"

namespace {

class CEnvironment {
 public:
  CEnvironment(const char* name, const char* value) : m_name(name) {
    const char* old = getenv(name);
    if (old) m_old = old;
    m_had = old != nullptr;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~CEnvironment() {
    if (m_had) {
      setenv(m_name.c_str(), m_old.c_str(), 1);
    } else {
      unsetenv(m_name.c_str());
    }
  }

 private:
  std::string m_name, m_old;
  bool m_had = false;
};

struct SFetch {
  bool sent = false;
  DWORD error = 0;
  DWORD status = 0;
  std::string body;
};

// One request as the services make it: crack, connect, open, send with one header, read.
SFetch Fetch(const std::u16string& url, const char16_t* verb = u"GET", DWORD extraFlags = 0,
             const std::string& body = "") {
  SFetch result;
  URL_COMPONENTSW parts{};
  char16_t scheme[64], host[256], user[64], password[64], path[1024], extra[1024];
  parts.dwStructSize = sizeof(parts);
  parts.lpszScheme = scheme;
  parts.dwSchemeLength = 64;
  parts.lpszHostName = host;
  parts.dwHostNameLength = 256;
  parts.lpszUserName = user;
  parts.dwUserNameLength = 64;
  parts.lpszPassword = password;
  parts.dwPasswordLength = 64;
  parts.lpszUrlPath = path;
  parts.dwUrlPathLength = 1024;
  parts.lpszExtraInfo = extra;
  parts.dwExtraInfoLength = 1024;
  if (!InternetCrackUrlW(url.c_str(), 0, 0, &parts)) {
    result.error = GetLastError();
    return result;
  }
  HINTERNET session = InternetOpenW(u"Test Agent", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  bool ftp = parts.nScheme == INTERNET_SCHEME_FTP;
  HINTERNET connection = InternetConnectW(session, host, parts.nPort, user, password,
                                          ftp ? INTERNET_SERVICE_FTP : INTERNET_SERVICE_HTTP, 0, 0);
  LPCWSTR accept[] = {u"application/xml", u"*/*", nullptr};
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_UI | extraFlags;
  if (parts.nScheme == INTERNET_SCHEME_HTTPS) flags |= INTERNET_FLAG_SECURE;
  std::u16string object = std::u16string(path) + extra;
  HINTERNET request = HttpOpenRequestW(connection, verb, object.c_str(), u"HTTP/1.1", nullptr, accept, flags, 0);
  const char16_t* header = u"Content-Type: application/json";
  result.sent = HttpSendRequestW(request, header, (DWORD)-1, body.empty() ? nullptr : (void*)body.data(),
                                 (DWORD)body.size()) != FALSE;
  if (!result.sent) {
    result.error = GetLastError();
  } else {
    DWORD size = sizeof(result.status);
    if (!ftp) HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &result.status, &size, nullptr);
    for (;;) {
      DWORD available = 0;
      if (!InternetQueryDataAvailable(request, &available, 0, 0) || available == 0) break;
      std::string chunk(std::min<DWORD>(available, 7), '\0');  // small reads: the body streams
      DWORD read = 0;
      if (!InternetReadFile(request, chunk.data(), (DWORD)chunk.size(), &read) || read == 0) break;
      result.body.append(chunk.data(), read);
    }
  }
  InternetCloseHandle(session);  // takes the connection and the request with it
  return result;
}

TEST(InternetCrackUrl, SplitsEveryPartIntoBuffers) {
  struct SCase {
    const char16_t* url;
    INTERNET_SCHEME scheme;
    const char16_t* host;
    INTERNET_PORT port;
    const char16_t* user;
    const char16_t* password;
    const char16_t* path;
    const char16_t* extra;
  } cases[] = {
      {u"http://example.org/a/b.xml", INTERNET_SCHEME_HTTP, u"example.org", 80, u"", u"", u"/a/b.xml", u""},
      {u"https://me:secret@host:8443/p?x=1#top", INTERNET_SCHEME_HTTPS, u"host", 8443, u"me", u"secret", u"/p", u"?x=1#top"},
      {u"ftp://anon@files.example/log.txt", INTERNET_SCHEME_FTP, u"files.example", 21, u"anon", u"", u"/log.txt", u""},
      {u"HTTPS://host", INTERNET_SCHEME_HTTPS, u"host", 443, u"", u"", u"", u""},
      {u"http://[::1]:81/x", INTERNET_SCHEME_HTTP, u"::1", 81, u"", u"", u"/x", u""},
      {u"http://h#frag", INTERNET_SCHEME_HTTP, u"h", 80, u"", u"", u"", u"#frag"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(Utf16ToUtf8(c.url));
    char16_t host[64], user[64], password[64], path[64], extra[64];
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof(parts);
    parts.lpszHostName = host;
    parts.dwHostNameLength = 64;
    parts.lpszUserName = user;
    parts.dwUserNameLength = 64;
    parts.lpszPassword = password;
    parts.dwPasswordLength = 64;
    parts.lpszUrlPath = path;
    parts.dwUrlPathLength = 64;
    parts.lpszExtraInfo = extra;
    parts.dwExtraInfoLength = 64;
    ASSERT_TRUE(InternetCrackUrlW(c.url, 0, 0, &parts));
    EXPECT_EQ(parts.nScheme, c.scheme);
    EXPECT_EQ(std::u16string(host), c.host);
    EXPECT_EQ(parts.dwHostNameLength, std::char_traits<char16_t>::length(c.host));
    EXPECT_EQ(parts.nPort, c.port);
    EXPECT_EQ(std::u16string(user), c.user);
    EXPECT_EQ(std::u16string(password), c.password);
    EXPECT_EQ(std::u16string(path), c.path);
    EXPECT_EQ(std::u16string(extra), c.extra);
  }
}

TEST(InternetCrackUrl, PointsIntoTheUrlRefusesBadOnesAndShortBuffers) {
  const char16_t* url = u"http://host:8080/path?q";
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof(parts);
  parts.dwHostNameLength = 1;  // no buffer, non-zero length: a pointer into the URL
  parts.dwUrlPathLength = 1;
  ASSERT_TRUE(InternetCrackUrlW(url, 0, 0, &parts));
  EXPECT_EQ(parts.lpszHostName, url + 7);
  EXPECT_EQ(parts.dwHostNameLength, 4u);
  EXPECT_EQ(parts.lpszUrlPath, url + 16);
  EXPECT_EQ(parts.dwUrlPathLength, 5u);
  EXPECT_EQ(parts.lpszScheme, nullptr);  // both 0: skipped

  char16_t small[4];
  URL_COMPONENTSW tight{};
  tight.dwStructSize = sizeof(tight);
  tight.lpszHostName = small;
  tight.dwHostNameLength = 4;
  EXPECT_FALSE(InternetCrackUrlW(url, 0, 0, &tight));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(tight.dwHostNameLength, 5u);

  char16_t path[32];
  URL_COMPONENTSW decoded{};
  decoded.dwStructSize = sizeof(decoded);
  decoded.lpszUrlPath = path;
  decoded.dwUrlPathLength = 32;
  ASSERT_TRUE(InternetCrackUrlW(u"http://h/a%20b%C3%A9", 0, ICU_DECODE, &decoded));
  EXPECT_EQ(std::u16string(path), u"/a b\u00e9");

  struct SBad {
    const char16_t* url;
    DWORD error;
  } bad[] = {{u"no scheme here", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
             {u"://host", ERROR_INTERNET_UNRECOGNIZED_SCHEME},
             {u"http://host:99999/", ERROR_INTERNET_INVALID_URL},
             {u"http://host:8x/", ERROR_INTERNET_INVALID_URL},
             {u"http:///path", ERROR_INTERNET_INVALID_URL}};
  for (const auto& b : bad) {
    URL_COMPONENTSW p{};
    p.dwStructSize = sizeof(p);
    EXPECT_FALSE(InternetCrackUrlW(b.url, 0, 0, &p)) << Utf16ToUtf8(b.url);
    EXPECT_EQ(GetLastError(), b.error) << Utf16ToUtf8(b.url);
  }
  URL_COMPONENTSW wrongSize{};
  wrongSize.dwStructSize = 12;
  EXPECT_FALSE(InternetCrackUrlW(url, 0, 0, &wrongSize));
}

TEST(InternetHttp, GetSendsItsHeadersAndStreamsTheBodyWhateverTheStatus) {
  CLoopbackServer server;
  ASSERT_TRUE(server.Started());
  std::string log = "Version 2.0\nSome fixes, \xE4\xB8\xAD\xE6\x96\x87 too.\n";
  server.Serve("/log.txt", 200, log);
  server.Serve("/missing", 404, "<html>not here</html>", "text/html");

  SFetch ok = Fetch(server.UrlW("/log.txt?lang=zh"));
  ASSERT_TRUE(ok.sent) << ok.error;
  EXPECT_EQ(ok.status, 200u);
  EXPECT_EQ(ok.body, log);
  std::vector<SLoopbackRequest> seen = server.Requests();
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].method, "GET");
  EXPECT_EQ(seen[0].path, "/log.txt");
  EXPECT_EQ(seen[0].query, "lang=zh");
  EXPECT_EQ(seen[0].version, "HTTP/1.1");
  EXPECT_EQ(seen[0].Header("User-Agent"), "Test Agent");
  EXPECT_EQ(seen[0].Header("Accept"), "application/xml, */*");
  EXPECT_EQ(seen[0].Header("Content-Type"), "application/json");

  SFetch missing = Fetch(server.UrlW("/missing"));
  ASSERT_TRUE(missing.sent);  // a status is no failure of the transfer
  EXPECT_EQ(missing.status, 404u);
  EXPECT_EQ(missing.body, "<html>not here</html>");

  SFetch posted = Fetch(server.UrlW("/log.txt"), u"POST", 0, "{\"a\":1}");
  ASSERT_TRUE(posted.sent);
  EXPECT_EQ(server.Requests().back().method, "POST");
  EXPECT_EQ(server.Requests().back().body, "{\"a\":1}");
}

TEST(InternetHttp, QueriesReplyHeadersByNumberTextNameAndIndex) {
  CLoopbackServer server;
  server.Route("GET", "/h", [](const SLoopbackRequest&) {
    return SLoopbackReply{201, "abc", {{"Content-Type", "text/plain"}, {"X-Twice", "one"}, {"X-Twice", "two"}}};
  });
  HINTERNET session = InternetOpenW(u"a", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectW(session, u"127.0.0.1", server.Port(), nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connection, nullptr, u"/h", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  DWORD size = 64;
  char16_t text[64];
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE, text, &size, nullptr));  // nothing sent yet
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  ASSERT_TRUE(HttpAddRequestHeadersW(request, u"X-Mine: 1\r\nX-Other: 2\r\n", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD));
  EXPECT_FALSE(HttpAddRequestHeadersW(request, u"X-Mine: 3", (DWORD)-1, HTTP_ADDREQ_FLAG_ADD_IF_NEW));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_ALREADY_EXISTS);
  ASSERT_TRUE(HttpAddRequestHeadersW(request, u"X-Other:", (DWORD)-1, HTTP_ADDREQ_FLAG_REPLACE));  // removes it
  ASSERT_TRUE(HttpSendRequestW(request, nullptr, 0, nullptr, 0));
  EXPECT_EQ(server.Requests()[0].Header("X-Mine"), "1");
  EXPECT_EQ(server.Requests()[0].Header("X-Other"), "");
  EXPECT_EQ(server.Requests()[0].Header("Accept"), "");  // no accepted types, no Accept header

  DWORD number = 0;
  size = sizeof(number);
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &number, &size, nullptr));
  EXPECT_EQ(number, 201u);
  size = sizeof(text);
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, text, &size, nullptr));
  EXPECT_EQ(std::u16string(text), u"text/plain");
  EXPECT_EQ(size, 20u);  // bytes, without the terminator
  size = 4;
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_CONTENT_TYPE, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INSUFFICIENT_BUFFER);
  EXPECT_EQ(size, 22u);
  DWORD index = 0;
  for (const char16_t* expected : {u"one", u"two"}) {
    std::u16string name = u"x-twice";
    std::vector<char16_t> buffer(name.begin(), name.end());
    buffer.resize(32);
    size = 64;
    ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, buffer.data(), &size, &index));
    EXPECT_EQ(std::u16string(buffer.data()), expected);
  }
  EXPECT_EQ(index, 2u);
  std::u16string name = u"X-Twice";
  std::vector<char16_t> buffer(name.begin(), name.end());
  buffer.resize(32);
  size = 64;
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_CUSTOM, buffer.data(), &size, &index));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);
  size = sizeof(text);
  EXPECT_FALSE(HttpQueryInfoW(request, HTTP_QUERY_LOCATION, text, &size, nullptr));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_HTTP_HEADER_NOT_FOUND);

  EXPECT_TRUE(InternetCloseHandle(session));
  EXPECT_FALSE(InternetCloseHandle(request));  // went with its session
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  EXPECT_EQ(HttpOpenRequestW(session, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0), nullptr);
}

TEST(InternetHttp, FollowsRedirectsButNeverFromHttpsToHttp) {
  CLoopbackServer plain;
  plain.Serve("/final", 200, "arrived");
  plain.Route("GET", "/moved", [](const SLoopbackRequest&) {
    return SLoopbackReply{302, "", {{"Location", "/final"}}};
  });
  SFetch followed = Fetch(plain.UrlW("/moved"));
  ASSERT_TRUE(followed.sent);
  EXPECT_EQ(followed.status, 200u);
  EXPECT_EQ(followed.body, "arrived");

  SFetch kept = Fetch(plain.UrlW("/moved"), u"GET", INTERNET_FLAG_NO_AUTO_REDIRECT);
  ASSERT_TRUE(kept.sent);
  EXPECT_EQ(kept.status, 302u);

  CLoopbackServer secure(CLoopbackServer::Https);
  CEnvironment ca("ORVANE_NET_CA_FILE", secure.CaFile().c_str());
  std::string target = plain.Url("/final");
  secure.Route("GET", "/down", [target](const SLoopbackRequest&) {
    return SLoopbackReply{301, "", {{"Location", target}}};
  });
  SFetch down = Fetch(secure.UrlW("/down"));
  EXPECT_FALSE(down.sent);
  EXPECT_EQ(down.error, (DWORD)ERROR_INTERNET_HTTPS_TO_HTTP_ON_REDIR);
}

TEST(InternetHttps, VerifiesTheServerAgainstTheTrustedAuthorities) {
  CLoopbackServer server(CLoopbackServer::Https);
  ASSERT_TRUE(server.Started());
  server.Serve("/log", 200, "secure text");
  {
    CEnvironment none("ORVANE_NET_CA_FILE", nullptr);
    SFetch untrusted = Fetch(server.UrlW("/log"));
    EXPECT_FALSE(untrusted.sent);
    EXPECT_EQ(untrusted.error, (DWORD)ERROR_INTERNET_INVALID_CA);
  }
  CEnvironment ca("ORVANE_NET_CA_FILE", server.CaFile().c_str());
  SFetch trusted = Fetch(server.UrlW("/log"));
  ASSERT_TRUE(trusted.sent) << trusted.error;
  EXPECT_EQ(trusted.body, "secure text");
  // The certificate names 127.0.0.1 only; the flags that would skip the check change nothing.
  SFetch wrongName = Fetch(Utf8ToUtf16("https://localhost:" + std::to_string(server.Port()) + "/log"), u"GET",
                           INTERNET_FLAG_IGNORE_CERT_CN_INVALID);
  EXPECT_FALSE(wrongName.sent);
  EXPECT_EQ(wrongName.error, (DWORD)ERROR_INTERNET_SEC_CERT_CN_INVALID);
}

TEST(InternetFtp, FetchesAFileWithTheUrlsCredentials) {
  CLoopbackFtpServer server("reader", "pw");
  ASSERT_TRUE(server.Started());
  server.AddFile("/notes/log.txt", "ftp change log\n");
  SFetch got = Fetch(Utf8ToUtf16("ftp://reader:pw@127.0.0.1:" + std::to_string(server.Port()) + "/notes/log.txt"));
  ASSERT_TRUE(got.sent) << got.error;
  EXPECT_EQ(got.body, "ftp change log\n");
  std::vector<std::string> commands = server.Commands();
  ASSERT_FALSE(commands.empty());
  EXPECT_EQ(commands[0], "USER reader");

  SFetch missing = Fetch(Utf8ToUtf16("ftp://reader:pw@127.0.0.1:" + std::to_string(server.Port()) + "/none.txt"));
  EXPECT_FALSE(missing.sent);
  EXPECT_EQ(missing.error, (DWORD)ERROR_INTERNET_EXTENDED_ERROR);
  SFetch refused = Fetch(Utf8ToUtf16("ftp://reader:wrong@127.0.0.1:" + std::to_string(server.Port()) + "/notes/log.txt"));
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.error, (DWORD)ERROR_INTERNET_LOGIN_FAILURE);
}

TEST(InternetErrors, ConnectionStateHandlesAndUnreachableServers) {
  DWORD flags = 0;
  {
    CEnvironment offline("ORVANE_NET_STATE", "offline");
    EXPECT_FALSE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, (DWORD)INTERNET_CONNECTION_OFFLINE);
  }
  {
    CEnvironment online("ORVANE_NET_STATE", "online");
    EXPECT_TRUE(InternetGetConnectedState(&flags, 0));
    EXPECT_EQ(flags, (DWORD)INTERNET_CONNECTION_LAN);
  }

  unsigned short freePort;
  {
    CLoopbackServer gone;
    freePort = gone.Port();
  }
  SFetch refused = Fetch(Utf8ToUtf16("http://127.0.0.1:" + std::to_string(freePort) + "/x"));
  EXPECT_FALSE(refused.sent);
  EXPECT_EQ(refused.error, (DWORD)ERROR_INTERNET_CANNOT_CONNECT);

  EXPECT_FALSE(InternetReadFile((HINTERNET)0x12345, nullptr, 0, &flags));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_HANDLE);
  HINTERNET session = InternetOpenW(u"a", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
  DWORD read = 0;
  EXPECT_FALSE(InternetReadFile(session, &flags, 4, &read));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
  DWORD timeout = 1234, size = sizeof(timeout);
  ASSERT_TRUE(InternetSetOptionW(session, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, sizeof(timeout)));
  HINTERNET connection = InternetConnectW(session, u"127.0.0.1", 1, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0);
  timeout = 0;
  ASSERT_TRUE(InternetQueryOptionW(connection, INTERNET_OPTION_RECEIVE_TIMEOUT, &timeout, &size));
  EXPECT_EQ(timeout, 1234u);  // handles take their parent's time-outs
  HINTERNET request = HttpOpenRequestW(connection, nullptr, u"/", nullptr, nullptr, nullptr, 0, 0);
  EXPECT_FALSE(InternetReadFile(request, &flags, 4, &read));  // not sent yet
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  InternetCloseHandle(session);
}

}  // namespace

TEST(InternetHttp, StreamsABodyPieceByPieceAndChecksItsLength) {
  CLoopbackServer server;
  server.Route("POST", "/put", [](const SLoopbackRequest& request) {
    return SLoopbackReply{201, "got " + std::to_string(request.body.size()), {}};
  });
  HINTERNET session = InternetOpenW(u"streamer", INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0);
  HINTERNET connection = InternetConnectW(session, u"127.0.0.1", server.Port(), nullptr, nullptr,
                                          INTERNET_SERVICE_HTTP, 0, 0);
  HINTERNET request = HttpOpenRequestW(connection, u"POST", u"/put", nullptr, nullptr, nullptr, 0, 0);
  ASSERT_NE(request, nullptr);
  // Writing before the beginning, or ending early, is out of order.
  DWORD written = 0;
  EXPECT_FALSE(InternetWriteFile(request, "x", 1, &written));
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  INTERNET_BUFFERSW buffers{};
  buffers.dwStructSize = sizeof(buffers);
  buffers.dwBufferTotal = 25000;
  ASSERT_TRUE(HttpSendRequestExW(request, &buffers, nullptr, HSR_INITIATE, 0)) << GetLastError();
  const std::string piece(10000, 'p');
  for (DWORD size : {10000u, 10000u, 0u}) {
    ASSERT_TRUE(InternetWriteFile(request, piece.data(), size, &written));
    EXPECT_EQ(written, size);
  }
  EXPECT_FALSE(HttpEndRequestW(request, nullptr, 0, 0));  // 5000 bytes are missing
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INTERNET_INCORRECT_HANDLE_STATE);
  EXPECT_FALSE(InternetWriteFile(request, piece.data(), 5001, &written));  // past the length
  EXPECT_EQ(GetLastError(), (DWORD)ERROR_INVALID_PARAMETER);
  ASSERT_TRUE(InternetWriteFile(request, piece.data(), 5000, &written));
  ASSERT_TRUE(HttpEndRequestW(request, nullptr, 0, 0)) << GetLastError();
  DWORD status = 0, size = sizeof(status);
  ASSERT_TRUE(HttpQueryInfoW(request, HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, nullptr));
  EXPECT_EQ(status, 201u);
  char answer[64] = {};
  DWORD read = 0;
  ASSERT_TRUE(InternetReadFile(request, answer, sizeof(answer) - 1, &read));
  EXPECT_EQ(std::string(answer, read), "got 25000");
  InternetCloseHandle(session);
}
